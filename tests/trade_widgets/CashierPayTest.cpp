// The till's payment dialogs on Qt's offscreen platform: the split of the
// amount due, the OK rule, the change, the Y/N keys, and the card check
// against a simulated card on the reader.
#include "VelTestDialogs.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "platform/devices/VelSimulatedCardReader.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives the till's dialogs by sending Qt events to their boxes and clicking their buttons, then
// reads the boxes, the result and the recorded messages. The first tests need only the payment
// dialog, where a focus event fills in what is still due and a text change updates the change and
// the OK button. The CashierPayByCard fixture adds two issued cards on a simulated reader, and its
// Pay helper answers the card dialog that opens from the payment dialog's OK. The last test goes
// through InputLotAndSerial instead.
QString PU(const char* utf8) { return QString::fromUtf8(utf8); }

// The event has the default reason, Qt::OtherFocusReason, which the dialog treats as an entry.
// sendEvent delivers it before returning, so the box can be read straight afterwards.
void Enter(QLineEdit* Box) {
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(Box, &in);
}

TEST(CashierPay, EnteringBoxesOffersTheRestAndTheChangeFollows) {
  TfrmCsmFrontCashierPay pay;
  pay.SetAmount(100);
  pay.show();
  EXPECT_FALSE(pay.btn_ok->isEnabled());
  EXPECT_EQ(pay.flt_mPayByBank->text(), QStringLiteral("0.00"));
  Enter(pay.flt_mPayByCash);
  EXPECT_EQ(pay.flt_mPayByCash->text(), QStringLiteral("100.00"));
  EXPECT_TRUE(pay.btn_ok->isEnabled());
  // Cash already covers the 100, so the rest offered here is 0.
  Enter(pay.flt_mPayByBank);
  EXPECT_EQ(pay.flt_mPayByBank->text(), QStringLiteral("0.00"));
  pay.flt_mPayByCash->clear();
  pay.flt_mPayByBank->setText(QStringLiteral("30"));
  // With 30 by bank and the cash box empty, the rest is 100 - 30 = 70.
  Enter(pay.flt_mPayByCash);
  EXPECT_EQ(pay.flt_mPayByCash->text(), QStringLiteral("70.00"));
  // 100 in cash and 30 by bank against 100 due leaves 30 as change.
  pay.flt_mPayByCash->setText(QStringLiteral("100"));
  EXPECT_EQ(pay.flt_change->text(), QStringLiteral("30.00"));
  // 99.99 against 100.00 keeps OK disabled.
  pay.flt_mPayByBank->setText(QStringLiteral("0"));
  pay.flt_mPayByCash->setText(QStringLiteral("99.99"));
  EXPECT_FALSE(pay.btn_ok->isEnabled());
  // The truncated amount counts towards the sum: 99.99 + 0.01 reaches the 100 due and enables OK.
  pay.flt_mTrunc->setText(QStringLiteral("0.01"));
  EXPECT_TRUE(pay.btn_ok->isEnabled());
}

// The focus coming back with the window (another program was in front, a
// message box closed) is no entry: the cash typed stays; a click or Tab
// into the box still offers the rest.
TEST(CashierPay, TheWindowComingBackLeavesTheTypedCashAlone) {
  TfrmCsmFrontCashierPay pay;
  pay.SetAmount(4);
  pay.show();
  Enter(pay.flt_mPayByCash);
  ASSERT_EQ(pay.flt_mPayByCash->text(), QStringLiteral("4.00"));
  // More than the 4 due, so that an unwanted refill would show as 4.00 in place of 100.
  pay.flt_mPayByCash->setText(QStringLiteral("100"));
  for (Qt::FocusReason back : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent in(QEvent::FocusIn, back);
    QApplication::sendEvent(pay.flt_mPayByCash, &in);
    EXPECT_EQ(pay.flt_mPayByCash->text(), QStringLiteral("100")) << back;
    EXPECT_EQ(pay.flt_change->text(), QStringLiteral("96.00")) << back;
  }
  QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(pay.flt_mPayByCash, &tab);
  // The rest is worked out without the box's own content, so the typed 100 is replaced by the full
  // 4.
  EXPECT_EQ(pay.flt_mPayByCash->text(), QStringLiteral("4.00"));
}

TEST(CashierPay, YAndNPressTheButtonsOnlyOutsideTextBoxes) {
  TfrmCsmFrontCashierPay pay;
  pay.SetAmount(10);
  pay.show();
  pay.flt_mPayByCash->setText(QStringLiteral("10"));
  QKeyEvent typedY(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  pay.edt_sSalesman->setFocus();
  QApplication::sendEvent(pay.edt_sSalesman, &typedY);
  EXPECT_TRUE(pay.isVisible()) << "a y typed into the salesman box is text";
  // With the focus on the cancel button, Accepted can only come from the key and not from the
  // focused button.
  pay.btn_cancel->setFocus();
  QApplication::sendEvent(&pay, &typedY);
  EXPECT_EQ(pay.result(), int(QDialog::Accepted));
  TfrmCsmFrontCashierPay other;
  other.SetAmount(10);
  other.show();
  other.btn_cancel->setFocus();
  QKeyEvent typedN(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
  QApplication::sendEvent(&other, &typedN);
  EXPECT_EQ(other.result(), int(QDialog::Rejected));
  // QDialog::Rejected is also the result a dialog starts with, so this check is the one that shows
  // N closed it.
  EXPECT_FALSE(other.isVisible());
}

TEST(CashierPay, EnterInTheSalesmanBoxNeverConfirms) {
  // Without a sale function (or one whose record form has no salesman edit)
  // the look-up does nothing; Enter is still not taken as 确定.
  TfrmCsmFrontCashierPay pay;
  pay.SetAmount(10);
  pay.show();
  // The amount is covered first so that OK is enabled; with OK disabled, a dialog that stays open
  // would prove nothing about Enter.
  pay.flt_mPayByCash->setText(QStringLiteral("10"));
  ASSERT_TRUE(pay.btn_ok->isEnabled());
  pay.edt_sSalesman->setText(QStringLiteral("E001"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(pay.edt_sSalesman, &enter);
  EXPECT_TRUE(pay.isVisible());
  // The typed E001 alone does not make a salesman.
  EXPECT_TRUE(pay.Salesman().isEmpty());
}

class CashierPayByCard : public ::testing::Test {
protected:
  void SetUp() override {
    FSim = std::make_shared<TVelSimulatedCardReader>();
    FCard = std::make_unique<TVelMekVipCard>(QStringLiteral("0A1B2C3D4E5F"), FSim);
    FCard->Initialize();
    FSerial = Issue(QStringLiteral("VIP0001"), 90, QStringLiteral("123456"));
    FOther = Issue(QStringLiteral("VIP0002"), 50, QStringLiteral("654321"));
    // Issuing the second card left it on the reader, so the sale's card has to be put back.
    FSim->Place(FSerial);
  }
  // Makes a new card, places it on the reader, issues it and stores number, balance and password
  // on it. The card stays on the reader afterwards, and the returned serial is what Place takes
  // later.
  std::uint32_t Issue(const QString& CardNo, double Balance, const QString& Password) {
    const std::uint32_t serial = FSim->NewCard();
    FSim->Place(serial);
    FCard->IssueCard(serial);
    TVelMekVipCardInfo info;
    info.SetCardNo(CardNo);
    info.SetBalance(Balance);
    info.SetPassword(Password);
    FCard->SaveValue(serial, info.Text());
    return serial;
  }
  // Runs the payment dialog's OK with the card amount; the card dialog is
  // driven with the password given.
  bool Pay(double Card, const QString& Password, QStringList* Messages = nullptr) {
    TVelDialogRecorder dialogs;
    // Queued before OK is clicked, because the card dialog opens within that click. The handler
    // enters the password, presses OK and passes the dialog's result back as mrOk or mrCancel.
    dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<TfrmCsmFrontCashierPayByCard*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->Start();
      d->edt_sPassword->setText(Password);
      d->btn_ok->click();
      return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    TfrmCsmFrontCashierPay pay;
    pay.VipCard = FCard.get();
    pay.VipCardNo = FSerial;
    pay.CardNo = QStringLiteral("VIP0001");
    pay.SetCardPayment(true);
    pay.SetAmount(100);
    pay.flt_mPayByCard->setText(QString::number(Card));
    // Must follow the card amount, so that cash takes up the rest: 80 by card leaves 20 in cash,
    // the 100 is covered and OK can be clicked.
    Enter(pay.flt_mPayByCash);
    pay.btn_ok->click();
    if (Messages) *Messages = dialogs.Texts();
    return pay.result() == QDialog::Accepted;
  }
  std::shared_ptr<TVelSimulatedCardReader> FSim;
  std::unique_ptr<TVelMekVipCard> FCard;
  // FSerial is the card the sale belongs to, with a balance of 90; FOther serves as the wrong
  // card.
  std::uint32_t FSerial = 0, FOther = 0;
};

TEST_F(CashierPayByCard, TheCardIsCheckedBeforeItPays) {
  QStringList messages;
  EXPECT_TRUE(Pay(80, QStringLiteral("123456"), &messages));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
  struct TCase {
    const char* Name;
    double Card;
    const char* Password;
    // Used only as a flag: any value but 0 places FOther, and the number itself is not a card
    // serial.
    std::uint32_t Placed;  // 0: the sale's card
    const char* Message;
  } cases[] = {
      {"wrong password", 80, "000000", 0, "会员卡密码错误。"},
      {"balance short", 100, "123456", 0, "会员卡余额不足。"},
      {"another card, whatever the password", 10, "654321", 1, "会员卡比对失败，请放置编号为 VIP0001 的会员卡。"},
  };
  // The balance of 90 covers 80 but not 100. The third case enters the right password of the card
  // lying on the reader and is still refused, since that is not the sale's card.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FSim->Place(c.Placed ? FOther : FSerial);
    EXPECT_FALSE(Pay(c.Card, PU(c.Password), &messages));
    EXPECT_EQ(messages, QStringList{PU(c.Message)});
  }
  FSim->Remove();
  EXPECT_FALSE(Pay(10, QStringLiteral("123456"), &messages));
  EXPECT_TRUE(messages.contains(PU("请刷会员卡")));
  // A card amount of 0 needs no card dialog.
  TVelDialogRecorder dialogs;
  TfrmCsmFrontCashierPay pay;
  pay.SetAmount(20);
  pay.flt_mPayByCash->setText(QStringLiteral("20"));
  pay.btn_ok->click();
  EXPECT_EQ(pay.result(), int(QDialog::Accepted));
  // Cash covers the 20 alone, so OK accepts without any modal dialog being opened.
  EXPECT_EQ(dialogs.ModalCount(), 0);
}

TEST(CashierInput, TheSerialNumberIsRequiredOnlyWhenManaged) {
  TVelDialogRecorder dialogs;
  // Returns the serial number, or a marker text on cancel. The marker keeps a cancelled dialog
  // apart from one confirmed with an empty number, which is the expected outcome when the number
  // is not managed.
  auto run = [&](bool managed, const QString& serial) {
    dialogs.QueueModal([serial](QObject* o) {
      auto* d = qobject_cast<TfrmCsmFrontCashierInput*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->edt_sSerialNo->setText(serial);
      d->btn_ok->click();
      return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    QString rotno, serialNo;
    const bool ok = InputLotAndSerial(managed, rotno, serialNo);
    return ok ? serialNo : QStringLiteral("<cancelled>");
  };
  EXPECT_EQ(run(true, QStringLiteral("SN-001")), QStringLiteral("SN-001"));
  EXPECT_EQ(run(true, QString()), QStringLiteral("<cancelled>"));
  EXPECT_EQ(dialogs.Texts().last(), PU("商品序列号不能为空。"));
  EXPECT_EQ(run(false, QString()), QString());
}

}  // namespace
