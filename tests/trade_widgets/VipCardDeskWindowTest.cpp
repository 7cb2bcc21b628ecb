// The membership-card desk's windows on Qt's offscreen platform with the
// simulated reader: what 充值 checks before it writes a record or the card,
// a card taken away or swapped, a blacklisted card, a failed card write
// followed by a second 确定 that writes only the card, and 余额同步 with
// another member's card. The record and the queries are the window's
// callbacks here; the business server's side is tested on both engines.
#include "VelTestDialogs.h"
#include "modules/trade/widgets/VipCardDesk.h"
#include "platform/devices/VelSimulatedCardReader.h"
#include "platform/devices/VelStoreDevices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plays the desk clerk for the card dialogs: each test places or removes cards on a simulated
// reader, calls CardPlaced and OkClick itself, then compares the messages shown, the dialog's
// result and what the card holds. SetUp issues two members' cards through the same card class that
// later reads them back. The reader object is shared by fixture, window and helpers, so whichever
// of them last placed a card decides what the next step meets. Records go no further than a
// callback that counts them, which lets a test tell a booked record from a written card.
QString VdU(const char* utf8) { return QString::fromUtf8(utf8); }

// The same key issues the cards, opens them in the windows and reads them back; these three uses
// have to agree.
const QString kKey = QStringLiteral("0A1B2C3D4E5F");

// Every test starts with VIP0001 (balance 500) on the reader and VIP0002 (balance 20) issued but
// set aside as the wrong card.
class VipCardDeskWindow : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    QFile ini(FDir.filePath(QStringLiteral("devices.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Devices]\nCardReader=simulated\n");
    ini.close();
    // Both variables are set before the reader is asked for, so that whatever it looks up then
    // comes from this test's temporary folder.
    qputenv("VELMOR_DEVICES_FILE", ini.fileName().toLocal8Bit());
    qputenv("VELMOR_SIMULATED_CARDS_FILE", FDir.filePath(QStringLiteral("cards.json")).toLocal8Bit());
    FSim = VelSimulatedCardReader();
    FSim->Remove();
    FSerial = Issue(VdU("VIP0001"), 500);
    FOther = Issue(VdU("VIP0002"), 20);
    // Issue leaves its card lying on the reader, so after the second call VIP0002 is there; the
    // first card has to be put back.
    FSim->Place(FSerial);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, and FSim is still null then.
    if (FSim) {
      // The reader is held by a shared pointer and may outlive the fixture, so an armed write
      // failure is switched off and the card taken away.
      FSim->SetFailWriteAfter(-1);
      FSim->Remove();
    }
  }
  // Issues a card and leaves it on the reader. The credits 8 and the password 1234 written here
  // are what later tests expect to find, so changing them changes those tests.
  std::uint32_t Issue(const QString& cardNo, double balance) {
    const std::uint32_t serial = FSim->NewCard();
    FSim->Place(serial);
    TVelMekVipCard card(kKey, FSim);
    card.Initialize();
    card.IssueCard(serial);
    TVelMekVipCardInfo info;
    info.SetCardNo(cardNo);
    info.SetUserName(VdU("王小丽"));
    info.SetCardType(VdU("储值卡"));
    info.SetBalance(balance);
    info.SetCredits(8);
    info.SetPassword(QStringLiteral("1234"));
    card.SaveValue(serial, info.Text());
    return serial;
  }
  // The card's balance (read with a reader object of its own: only once
  // the window is done with the reader).
  double Balance(std::uint32_t serial) { return CardOn(serial).Balance(); }
  // What the card holds, put on the reader for it.
  TVelMekVipCardInfo CardOn(std::uint32_t serial) {
    FSim->Place(serial);
    TVelMekVipCard card(kKey, FSim);
    card.Initialize();
    QString text;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failed read the info is still built from whatever the text holds.
    EXPECT_TRUE(card.ReadValue(serial, text));
    TVelMekVipCardInfo info;
    info.SetText(text);
    return info;
  }
  // A top-up window whose record call answers the balance 550 and counts
  // the records written; Blacklisted makes the card check find the chip.
  void Prepare(TVelCardRecordDialog& w, bool Blacklisted = false) {
    // The answer always has its column; only the blacklist check for a listed card also gets a
    // row. No row means the card may be used.
    w.SetOnQuery([Blacklisted](const QString& operation, const QVariantMap&) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("sVipCardNo"), TVelFieldType::ftString, 20);
      if (operation == VdU("会员卡验证") && Blacklisted) rs->AppendRecord({QStringLiteral("1")});
      return rs;
    });
    w.SetOnAction([this](const QVariantMap& values) {
      ++FRecords;
      FSentAmount = values.value(VdU("mAmt")).toDouble();
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("vip_card_log_mCardRemain"), TVelFieldType::ftFloat);
      // The answer is fixed: 500 on the card plus the 50 that the top-up tests type. It is not
      // worked out from the amount sent.
      rs->AppendRecord({550.0});
      return rs;
    });
    w.Connect(kKey);
  }
  QTemporaryDir FDir;
  std::shared_ptr<TVelSimulatedCardReader> FSim;
  std::uint32_t FSerial = 0, FOther = 0;
  int FRecords = 0;
  double FSentAmount = 0;
};

TEST_F(VipCardDeskWindow, ATopUpIsCheckedBeforeAnythingIsWritten) {
  // 0.004 is greater than zero yet must be refused like 0, so a plain comparison with zero would
  // fail that row.
  const struct {
    const char* Name;
    const char* Typed;
    bool Read;
    const char* Message;
  } cases[] = {
      {"no card read yet", "50", false, "请将会员卡发到读卡器上，以读取卡信息。"},
      {"nothing typed", "", true, "充值金额不能为空。"},
      {"0", "0", true, "充值金额必须为正数"},
      {"a negative amount", "-5", true, "充值金额必须为正数"},
      {"half a cent", "0.004", true, "充值金额必须为正数"},
  };
  for (const auto& c : cases) {
    TVelDialogRecorder dialogs;
    Tfrm_vip_card_charge w;
    Prepare(w);
    EXPECT_EQ(w.pnl_status->text(), VdU("已连接读卡器")) << c.Name;
    // The card has lain on the reader since SetUp, but the window knows it only after CardPlaced;
    // leaving the call out gives the first row its message.
    if (c.Read) w.CardPlaced();
    w.flt_mCharge->setText(VdU(c.Typed));
    w.OkClick();
    EXPECT_EQ(dialogs.Texts(), QStringList{VdU(c.Message)}) << c.Name;
    EXPECT_NE(w.result(), int(QDialog::Accepted)) << c.Name;
  }
  // The counter belongs to the fixture and adds up over all five windows, so one stray record in
  // any case shows here.
  EXPECT_EQ(FRecords, 0);
  EXPECT_EQ(Balance(FSerial), 500);
}

TEST_F(VipCardDeskWindow, TheCardMustStillLieOnTheReader) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_charge w;
  Prepare(w);
  w.CardPlaced();
  EXPECT_EQ(w.pnl_status->text(), VdU("成功读取会员卡信息"));
  EXPECT_EQ(w.edt_sCardNo->text(), VdU("VIP0001"));
  EXPECT_TRUE(w.flt_mCharge->isEnabled());
  w.flt_mCharge->setText(QStringLiteral("50"));
  // Taken away: no record, a message.
  FSim->Remove();
  w.OkClick();
  // Another card put down in its place.
  FSim->Place(FOther);
  w.OkClick();
  // Both refusals are compared at once, in the order of the clicks: first the empty reader, then
  // the other member's card.
  EXPECT_EQ(dialogs.Texts(), (QStringList{VdU("请将会员卡放在读卡器上。"), VdU("会员卡比对失败，请在读卡器上放置正确的会员卡。")}));
  EXPECT_EQ(FRecords, 0);
  // Back on the reader: one record, and the card takes the booked balance.
  FSim->Place(FSerial);
  // No new CardPlaced is needed: the window kept the card it had read and the typed amount through
  // both refusals.
  w.OkClick();
  EXPECT_EQ(w.result(), int(QDialog::Accepted));
  EXPECT_EQ(FRecords, 1);
  EXPECT_EQ(FSentAmount, 50);
  EXPECT_EQ(Balance(FSerial), 550);
  EXPECT_EQ(Balance(FOther), 20);
}

TEST_F(VipCardDeskWindow, AFailedCardWriteKeepsTheRecordAndASecondOkWritesOnlyTheCard) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_charge w;
  Prepare(w);
  w.CardPlaced();
  w.flt_mCharge->setText(QStringLiteral("50"));
  // With 0 the very next write fails. The second click below succeeds without switching this off,
  // so the failure is spent on one attempt.
  FSim->SetFailWriteAfter(0);
  w.OkClick();
  EXPECT_NE(w.result(), int(QDialog::Accepted));
  EXPECT_TRUE(w.Written());
  EXPECT_EQ(FRecords, 1);
  EXPECT_EQ(dialogs.Texts().size(), 1);
  w.OkClick();
  EXPECT_EQ(w.result(), int(QDialog::Accepted)) << dialogs.Texts().join(u'|').toStdString();
  // Still one record: the second click did not call the record callback again, so the member is
  // not booked twice. The 550 now on the card is the answer to the first call.
  EXPECT_EQ(FRecords, 1);
  EXPECT_EQ(Balance(FSerial), 550);
}

TEST_F(VipCardDeskWindow, ABlacklistedCardEmptiesTheWindow) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_charge w;
  Prepare(w, true);
  w.CardPlaced();
  EXPECT_EQ(dialogs.Texts(), QStringList{VdU("该会员卡已被列入会员卡黑名单，无法使用。")});
  EXPECT_TRUE(w.edt_sCardNo->text().isEmpty());
  EXPECT_FALSE(w.flt_mCharge->isEnabled());
  EXPECT_EQ(w.VipCardNo, 0u);
  // setText works on a disabled field too. With an amount present, the refusal that follows comes
  // from the missing card and not from an empty amount.
  w.flt_mCharge->setText(QStringLiteral("50"));
  w.OkClick();
  EXPECT_EQ(dialogs.Texts().last(), VdU("请将会员卡发到读卡器上，以读取卡信息。"));
  EXPECT_EQ(FRecords, 0);
}

TEST_F(VipCardDeskWindow, ACancellationNeedsTheCardsPasswordAndEmptiesTheCard) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_cancel w;
  Prepare(w);
  // Clicked before any card is read, yet the message is about the empty password: that check comes
  // ahead of the one for the card.
  w.OkClick();
  w.CardPlaced();
  EXPECT_EQ(w.flt_mAmt->text(), QStringLiteral("500.00"));
  w.edt_sPassword->setText(QStringLiteral("9999"));
  w.OkClick();
  EXPECT_EQ(dialogs.Texts(), (QStringList{VdU("会员卡密码不能为空。"), VdU("密码输入错误。")}));
  EXPECT_EQ(FRecords, 0);
  w.edt_sPassword->setText(QStringLiteral("1234"));
  w.OkClick();
  EXPECT_EQ(w.result(), int(QDialog::Accepted));
  EXPECT_EQ(FRecords, 1);
  EXPECT_EQ(FSentAmount, 500);
  // The record callback answers 550 here as well, but a cancelled card is left at 0, so the answer
  // is not what gets written.
  EXPECT_EQ(Balance(FSerial), 0);
}

TEST_F(VipCardDeskWindow, APasswordIsResetOnlyOnTheChosenCard) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_reset_password w;
  w.CardNo = VdU("VIP0001");
  // Prepare is not used: this window gets no query or record callback, and the reset has to work
  // on the card alone.
  w.Connect(kKey);
  FSim->Place(FOther);
  w.CardPlaced();
  EXPECT_FALSE(w.edt_sPassword->isEnabled());
  FSim->Place(FSerial);
  w.CardPlaced();
  EXPECT_TRUE(w.edt_sPassword->isEnabled());
  EXPECT_EQ(w.pnl_status->text(), VdU("成功读取会员卡信息"));
  w.edt_sPassword->setText(QStringLiteral("5678"));
  w.edt_sConfirmPassword->setText(QStringLiteral("5679"));
  w.OkClick();
  w.edt_sConfirmPassword->setText(QStringLiteral("5678"));
  w.OkClick();
  // The first text comes from CardPlaced with VIP0002, the second from 5678 against 5679; the
  // successful click adds none.
  EXPECT_EQ(dialogs.Texts(), (QStringList{VdU("请放置卡号为 VIP0001 的会员卡."), VdU("两次输入的密码不一致。")}));
  EXPECT_EQ(w.result(), int(QDialog::Accepted));
  const TVelMekVipCardInfo info = CardOn(FSerial);
  EXPECT_TRUE(info.CheckPassword(QStringLiteral("5678")));
  EXPECT_FALSE(info.CheckPassword(QStringLiteral("1234")));
  // The password is stored in the same text as the balance, so the rewrite must carry the 500
  // over.
  EXPECT_EQ(info.Balance(), 500);
}

TEST_F(VipCardDeskWindow, SynchronisationTakesOnlyTheChosenCard) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_sync w;
  w.CardNo = VdU("vip0001");
  w.SetOnQuery([](const QString& operation, const QVariantMap& values) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("mCardRemain"), TVelFieldType::ftFloat);
    rs->AddField(QStringLiteral("nCredits"), TVelFieldType::ftFloat);
    // The comparison is case-sensitive and CardNo was given as vip0001, so a row comes back only
    // if the window asks with the number as the card holds it.
    if (operation == VdU("会员卡余额信息") && values.value(VdU("sCardNo")) == VdU("VIP0001")) rs->AppendRecord({430.0, 12.0});
    return rs;
  });
  w.Connect(kKey);
  FSim->Place(FOther);
  w.CardPlaced();
  EXPECT_EQ(dialogs.Texts(), QStringList{VdU("请放置卡号为 vip0001 的会员卡.")});
  // An item is ticked so that the missing card is the only thing left to refuse.
  w.chk_SyncAmt->setChecked(true);
  w.OkClick();
  EXPECT_EQ(dialogs.Texts().last(), VdU("请将会员卡发到读卡器上，以读取卡信息。"));
  // The right card (its number in other capitals): both figures shown.
  FSim->Place(FSerial);
  w.CardPlaced();
  EXPECT_EQ(w.flt_mDBAmt->text(), QStringLiteral("430.00"));
  EXPECT_EQ(w.flt_nDBCredits->text(), QStringLiteral("12"));
  w.chk_SyncAmt->setChecked(false);
  w.OkClick();
  EXPECT_EQ(dialogs.Texts().last(), VdU("请选择需要同步的项目。"));
  w.chk_SyncCredits->setChecked(true);
  w.OkClick();
  EXPECT_EQ(w.result(), int(QDialog::Accepted));
  // The server's 430 was shown but its box was unticked, so the card keeps 500 while the credits
  // go from 8 to 12.
  EXPECT_EQ(Balance(FSerial), 500);  // only the credits were taken
  const TVelMekVipCardInfo info = CardOn(FSerial);
  EXPECT_EQ(info.Credits(), 12);
  EXPECT_TRUE(info.CheckPassword(QStringLiteral("1234")));
}

// 换卡: the old card's stored figures are shown, the checks come before the
// new card is keyed, the new card takes what the server booked (not what
// the window showed), and a failed card write is mended by a second 确定
// without a second replacement.
TEST_F(VipCardDeskWindow, AReplacementWritesTheNewCardWithTheBookedFigures) {
  TVelDialogRecorder dialogs;
  Tfrm_vip_card_exchange w;
  w.edt_sOldCardNo->setText(QStringLiteral("VIP0001"));
  w.edt_sType->setText(VdU("储值卡"));
  w.edt_sVipCode->setText(QStringLiteral("HY0001"));
  w.edt_sVipName->setText(VdU("王小丽"));
  w.OldVipCardNo = QString::number(FSerial);
  w.SetOnQuery([](const QString& operation, const QVariantMap& values) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("mCardRemain"), TVelFieldType::ftFloat);
    rs->AddField(QStringLiteral("nCredits"), TVelFieldType::ftFloat);
    if (operation == VdU("会员卡余额信息") && values.value(VdU("sCardNo")) == VdU("VIP0001")) rs->AppendRecord({480.0, 8.0});
    return rs;
  });
  QVariantMap sent;
  w.SetOnAction([&](const QVariantMap& values) {
    ++FRecords;
    sent = values;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("vip_card_log_mCardRemain"), TVelFieldType::ftFloat);
    rs->AddField(QStringLiteral("vip_card_log_nCreditsRemain"), TVelFieldType::ftFloat);
    // Differs on purpose from the 480 and 8 of the query, so the final card shows which of the two
    // sources was written.
    rs->AppendRecord({500.0, 9.0});
    return rs;
  });
  w.Connect(kKey);
  w.FormInit({VdU("挂失"), VdU("损坏")});
  EXPECT_EQ(w.flt_mAmt->text(), QStringLiteral("480.00"));
  EXPECT_EQ(w.flt_nCredits->text(), QStringLiteral("8"));
  w.prp_sReason->setCurrentText(VdU("损坏"));

  // Three clicks, each mending the previous complaint: no card number, then passwords that differ,
  // then no card read. None may reach the record callback.
  w.OkClick();
  w.edt_sCardNo->setText(QStringLiteral("VIP0009"));
  w.edt_sPassword->setText(QStringLiteral("4321"));
  w.OkClick();
  w.edt_sConfirmPassword->setText(QStringLiteral("4321"));
  w.OkClick();
  EXPECT_EQ(dialogs.Texts(), (QStringList{VdU("会员卡号不能为空。"), VdU("两次输入的密码不一致。"), VdU("请将会员卡发到读卡器上，以读取卡信息。")}));
  EXPECT_EQ(FRecords, 0);

  const std::uint32_t fresh = FSim->NewCard();
  FSim->Place(fresh);
  w.CardPlaced();
  EXPECT_EQ(w.pnl_status->text(), VdU("成功读取会员卡"));
  FSim->SetFailWriteAfter(0);
  w.OkClick();
  EXPECT_NE(w.result(), int(QDialog::Accepted));
  EXPECT_EQ(FRecords, 1);
  FSim->SetFailWriteAfter(-1);
  w.OkClick();
  EXPECT_EQ(w.result(), int(QDialog::Accepted)) << dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(FRecords, 1);
  EXPECT_EQ(sent.value(VdU("sOldCardNo")).toString(), QStringLiteral("VIP0001"));
  EXPECT_EQ(sent.value(VdU("sOldVipCardNo")).toString(), QString::number(FSerial));
  // The chip's serial number travels as decimal text, for the old card and the new one alike.
  EXPECT_EQ(sent.value(VdU("sVipCardNo")).toString(), QString::number(fresh));
  EXPECT_EQ(sent.value(VdU("sReason")).toString(), VdU("损坏"));

  const TVelMekVipCardInfo info = CardOn(fresh);
  EXPECT_EQ(info.CardNo(), QStringLiteral("VIP0009"));
  EXPECT_EQ(info.UserCode(), QStringLiteral("HY0001"));
  EXPECT_EQ(info.CardType(), VdU("储值卡"));
  EXPECT_EQ(info.Balance(), 500);
  EXPECT_EQ(info.Credits(), 9);
  EXPECT_TRUE(info.CheckPassword(QStringLiteral("4321")));
}

}  // namespace
