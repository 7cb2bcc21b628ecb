// The card reader class and the card format, run on the simulated reader
// and on the serial reader talking to the simulator through a
// pseudo-terminal pair.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "modules/trade/VelMekVipCard.h"
#include "platform/devices/VelCardReaderPeer.h"
#include "platform/devices/VelLibraryCardReader.h"
#include "platform/devices/VelRFM1Card.h"
#include "platform/devices/VelSerialCardReader.h"
#include "platform/devices/VelSimulatedCardReader.h"
#include "VelTestErrors.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the card classes against simulated cards and checks both what they return and which reader
// calls they make. The CardReader fixture runs its cases once per back-end: the driver is either
// the simulator itself or a serial driver whose peer answers from the same simulator, so FSim
// shows the card blocks and the call log in both. A test usually makes a Reader() or Vip(), places
// a card, acts on it and looks at FSim. The later tests build their own objects for driver
// failures, the simulator's card file and the text a member card carries.
const QString kKey = QStringLiteral("A1B2C3D4E5F6");
// Opens the sectors of a new card until ChangePassword puts kKey in its place; ResetCard brings it
// back.
const QString kTransport = QStringLiteral("FFFFFFFFFFFF");

enum class TBackend { Simulated, Serial };

class CardReader : public ::testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    if (GetParam() == TBackend::Simulated) {
      // The empty deleter keeps the shared pointer from deleting FSim, which is a member of the
      // fixture.
      FDriver = std::shared_ptr<IVelCardReaderDriver>(&FSim, [](IVelCardReaderDriver*) {});
    } else {
      // The peer has to exist first: the serial driver is given the name of its pseudo-terminal as
      // the one port to use.
      FPeer = std::make_unique<TVelCardReaderPeer>(FSim);
      FDriver = std::make_shared<TVelSerialCardReader>(QStringList{FPeer->SlaveName()});
    }
  }
  // Lets go of users before what they use: the card objects were handed the driver, and the serial
  // driver talks to the peer. FSim, which the peer answers from, goes last, as a member.
  void TearDown() override {
    FCard.reset();
    FVip.reset();
    FDriver.reset();
    FPeer.reset();
  }

  // Replaces FCard, so a reference from an earlier call is dead after a second one. A failed
  // connection is recorded, but the test goes on.
  TVelRFM1Card& Reader(const QString& Key = kKey) {
    FCard = std::make_unique<TVelRFM1Card>(Key, FDriver);
    EXPECT_TRUE(FCard->TryConnect(115200));
    return *FCard;
  }
  // Replaces FVip in the same way, with the same effect on earlier references.
  TVelMekVipCard& Vip(const QString& Key = kKey) {
    FVip = std::make_unique<TVelMekVipCard>(Key, FDriver);
    FVip->Initialize();
    return *FVip;
  }
  // A new card on the reader.
  std::uint32_t PlaceNew() {
    const std::uint32_t serial = FSim.NewCard();
    FSim.Place(serial);
    return serial;
  }
  // A card on the reader that carries the sector key.
  std::uint32_t PlaceIssued() {
    // Which object does the keying depends on what the test has made so far, so a test that wants
    // its own Reader() or Vip() used calls it before this.
    const std::uint32_t serial = PlaceNew();
    if (FCard) {
      // The serial port is the reader's own: key through it.
      for (int sector = 1; sector <= 15; ++sector) EXPECT_TRUE(FCard->ChangePassword(sector, kTransport, kKey));
    } else {
      // With neither object at hand this makes a Vip(), which then stays in FVip.
      EXPECT_TRUE((FVip ? *FVip : Vip()).IssueCard(serial));
    }
    return serial;
  }
  // Matches by prefix, so "rf_write" also finds rf_write_hex, while "rf_write_hex" does not find a
  // plain rf_write.
  bool LogHas(const QString& Prefix) const {
    for (const auto& line : FSim.Log())
      if (line.startsWith(Prefix)) return true;
    return false;
  }
  // Looks at the last two log lines, so it has to run straight after the operation under test,
  // before another reader call adds lines.
  void ExpectEndsWithHaltAndReset() const {
    const QStringList log = FSim.Log();
    // Protects the index size() - 2 below. A failure leaves this helper, not the test that called
    // it.
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].startsWith(QLatin1String("rf_halt"))) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log.last().startsWith(QLatin1String("rf_reset")) && log.last().endsWith(QLatin1String(" 10")));
  }

  // Declared first and therefore destroyed last, because the peer and the simulated driver both
  // point to it.
  TVelSimulatedCardReader FSim;
  std::unique_ptr<TVelCardReaderPeer> FPeer;
  // One driver serves FCard and FVip alike, so they share its connection to the reader.
  std::shared_ptr<IVelCardReaderDriver> FDriver;
  std::unique_ptr<TVelRFM1Card> FCard;
  std::unique_ptr<TVelMekVipCard> FVip;
};

TEST_P(CardReader, SectorsAndBlocksOutsideTheRangesAreRefusedBeforeAnyLibraryCall) {
  auto& reader = Reader();
  // Keys sectors 1 to 15 through the reader just made, so a refusal below cannot come from a wrong
  // key.
  PlaceIssued();
  // The cases sit next to the limits: 0 and 16 around sectors 1 to 15, -1 and 3 around blocks 0 to
  // 2. Block 3 of a sector is the trailer with the keys, so writing text there would destroy them.
  struct TCase {
    int Sector, Block;
    const char* Message;
  } cases[] = {{0, 0, "扇区编号必须介于1 ~ 15之间。"}, {16, 0, "扇区编号必须介于1 ~ 15之间。"},
               {1, 3, "区块号必须介于0 ~ 2之间。"}, {1, -1, "区块号必须介于0 ~ 2之间。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    // Placing and keying the card has filled the log; without this the searches below would find
    // those calls.
    FSim.ClearLog();
    QString value;
    std::uint32_t serial = 0;
    EXPECT_EQ(VelErrorOf([&] { reader.ReadString(c.Sector, c.Block, value, serial); }), QString::fromUtf8(c.Message));
    // The range check comes before the card is even looked for, yet the closing halt and reset
    // still run.
    EXPECT_FALSE(LogHas(QStringLiteral("rf_card")));
    EXPECT_FALSE(LogHas(QStringLiteral("rf_read")));
    ExpectEndsWithHaltAndReset();
    FSim.ClearLog();
    EXPECT_EQ(VelErrorOf([&] { reader.WriteString(c.Sector, c.Block, QStringLiteral("x")); }), QString::fromUtf8(c.Message));
    EXPECT_FALSE(LogHas(QStringLiteral("rf_write")));
    ExpectEndsWithHaltAndReset();
  }
}

TEST_P(CardReader, ABlockTakesSixteenCharactersNotSeventeen) {
  auto& reader = Reader();
  const std::uint32_t serial = PlaceIssued();
  const QString sixteen = QStringLiteral("0123456789ABCDEF");
  // Sector 2, block 1 is block 2 * 4 + 1 = 9 of the card. Sixteen characters fill it exactly.
  EXPECT_TRUE(reader.WriteString(2, 1, sixteen));
  ExpectEndsWithHaltAndReset();
  QString value;
  std::uint32_t read = 0;
  EXPECT_TRUE(reader.ReadString(2, 1, value, read));
  EXPECT_EQ(value, sixteen);
  // The last argument of ReadString hands back the serial of the card that was read.
  EXPECT_EQ(read, serial);
  FSim.ClearLog();
  // The seventeenth character is an error, not cut off, and it is found before a write reaches the
  // card.
  EXPECT_EQ(VelErrorOf([&] { reader.WriteString(2, 1, sixteen + QLatin1Char('G')); }),
            QStringLiteral("每个区块最多值能容纳16个字符"));
  EXPECT_FALSE(LogHas(QStringLiteral("rf_write")));
}

TEST_P(CardReader, ChangePasswordCases) {
  auto& reader = Reader();
  const std::uint32_t serial = PlaceNew();
  // A new card: the trailer gets the new key as key A and B.
  EXPECT_TRUE(reader.ChangePassword(3, kTransport, kKey));
  // Block 15 is the trailer of sector 3: 3 * 4 + 3. In hex it is 12 digits of key, 8 digits in
  // between and 12 digits of key, together 32 digits or 16 bytes.
  EXPECT_EQ(FSim.Block(serial, 15).toHex().toUpper(), (kKey + QStringLiteral("FF078069") + kKey).toLatin1());
  ExpectEndsWithHaltAndReset();
  // Already on the new key: success, nothing written.
  FSim.ClearLog();
  // The old key no longer opens the sector, so success here depends on the new key being tried as
  // well. That makes keying repeatable after an interrupted run.
  EXPECT_TRUE(reader.ChangePassword(3, kTransport, kKey));
  EXPECT_FALSE(LogHas(QStringLiteral("rf_write_hex")));
  ExpectEndsWithHaltAndReset();
  // Neither key opens it.
  EXPECT_EQ(VelErrorOf([&] { reader.ChangePassword(3, kTransport, QStringLiteral("0102030405FF")); }),
            QStringLiteral("会员卡验证失败，请确认该卡是否已经被使用。"));
  ExpectEndsWithHaltAndReset();
  EXPECT_EQ(VelErrorOf([&] { reader.ChangePassword(0, kTransport, kKey); }), QStringLiteral("扇区编号必须介于1 ~ 15之间。"));
  // RequireChangePassword: true on a new card, false once sector 1 is keyed.
  EXPECT_TRUE(reader.RequireChangePassword());
  // Sector 3 was keyed above and the answer was still true, so sector 1 decides it.
  EXPECT_TRUE(reader.ChangePassword(1, kTransport, kKey));
  EXPECT_FALSE(reader.RequireChangePassword());
  ExpectEndsWithHaltAndReset();
}

// Poll compares what lies on the reader with what the previous call saw, and raises an event when
// that has changed. The counters below therefore move by one per change, however often Poll runs.
TEST_P(CardReader, CardEventsAreRaisedOncePerArrivalAndRemoval) {
  auto& reader = Reader();
  int arrivals = 0, removals = 0;
  // The callbacks hold the counters by reference while the reader lives on in FCard, so Poll must
  // not be called after the test body ends.
  reader.SetOnNewCard([&](TVelRFM1Card*) { ++arrivals; });
  reader.SetOnCardRemoved([&](TVelRFM1Card*) { ++removals; });
  reader.Poll();
  EXPECT_EQ(removals, 0) << "no card was there to be taken away";
  const std::uint32_t first = PlaceNew();
  reader.Poll();
  // The same card is still there, so the second call raises nothing.
  reader.Poll();
  EXPECT_EQ(arrivals, 1);
  FSim.Remove();
  reader.Poll();
  reader.Poll();
  EXPECT_EQ(removals, 1);
  // The serial is the one seen before, but the reader was empty in between, so it counts as an
  // arrival again.
  FSim.Place(first);
  reader.Poll();
  EXPECT_EQ(arrivals, 2);
  // Swapping cards is a new arrival.
  PlaceNew();
  // No Poll saw an empty reader during the swap; the changed serial alone has to tell the cards
  // apart.
  reader.Poll();
  EXPECT_EQ(arrivals, 3);
  // A card whose serial is 0 never arrives.
  FSim.AddCard(TVelSimulatedCardReader::BlankCard(0));
  // Serial 0 also stands for "no card", as PlacedSerial() shows further down.
  FSim.Place(0);
  reader.Poll();
  EXPECT_EQ(arrivals, 3);
}

// The length takes block 4, the first one of sector 1. The text then has 2 blocks left in sector 1
// and 3 in each of sectors 2 to 10, which makes 29, so the thirtieth (480 / 16 = 30) is sector 11,
// block 0: 11 * 4 = 44.
TEST_P(CardReader, FourHundredEightyCharactersEndInSectorElevenBlockZero) {
  auto& vip = Vip();
  const std::uint32_t serial = PlaceIssued();
  QString text;
  // Sixteen is no multiple of 26, so neighbouring blocks differ and a swapped pair would show. The
  // last block runs from W (464 % 26 = 22) to L (479 % 26 = 11).
  for (int i = 0; i < 480; ++i) text.append(QChar('A' + i % 26));
  EXPECT_TRUE(vip.SaveValue(serial, text));
  // The length is kept as decimal digits, not as a binary number.
  EXPECT_EQ(FSim.Block(serial, 4).left(3), QByteArray("480"));
  EXPECT_EQ(FSim.Block(serial, 44), text.right(16).toLatin1());
  EXPECT_EQ(FSim.Block(serial, 45), QByteArray(16, '\0'));
  std::uint32_t read = 0;
  QString back;
  EXPECT_TRUE(vip.ReadValue(read, back));
  EXPECT_EQ(back, text);
  FSim.ClearLog();
  // One character more than the limit is refused before the first write, so the stored text is not
  // touched.
  EXPECT_EQ(VelErrorOf([&] { vip.SaveValue(serial, text + QLatin1Char('A')); }),
            QStringLiteral("需要写入的信息长度超过了卡所允许的最大长度，无法写入。"));
  EXPECT_FALSE(LogHas(QStringLiteral("rf_write")));
}

// The transport key would open this card, but it carries no text. That separates it from the card
// in the next test, which is keyed on reading.
TEST_P(CardReader, ABlankCardIsNotOpened) {
  auto& vip = Vip();
  PlaceNew();
  std::uint32_t serial = 0;
  QString value;
  EXPECT_EQ(VelErrorOf([&] { vip.ReadValue(serial, value); }), QStringLiteral("会员卡验证失败，请确认该卡是否已经开通。"));
  EXPECT_FALSE(LogHas(QStringLiteral("rf_write_hex"))) << "a blank card is not re-keyed";
}

TEST_P(CardReader, ACardWrittenBeforeItWasKeyedIsKeyedThenRead) {
  const std::uint32_t serial = PlaceNew();
  {
    // Uses the transport key as its own key, which lets it write to a card nobody has keyed. The
    // scope ends its life before Vip() initialises another object on the same driver.
    TVelMekVipCard unkeyed(kTransport, FDriver);
    unkeyed.Initialize();
    EXPECT_TRUE(unkeyed.SaveValue(serial, QStringLiteral("12345678901234567890")));
  }
  auto& vip = Vip();
  std::uint32_t read = 0;
  QString value;
  // Reading with kKey finds sectors still on the transport key but with text in them, so the card
  // is keyed on the way and the text kept.
  EXPECT_TRUE(vip.ReadValue(read, value));
  EXPECT_EQ(value, QStringLiteral("12345678901234567890"));
  EXPECT_EQ(read, serial);
  // Block 7 is the trailer of sector 1 (1 * 4 + 3), and its first six bytes are key A.
  EXPECT_EQ(FSim.Block(serial, 7).left(6).toHex().toUpper(), kKey.toLatin1());
}

TEST_P(CardReader, AWriteFailingHalfwayLeavesTheOldTextReadable) {
  auto& vip = Vip();
  const std::uint32_t serial = PlaceIssued();
  // The new text needs 13 blocks (200 / 16 = 12.5, rounded up) and the old one 7, so a failure set
  // by 5 strikes before the new text is complete.
  QString oldText(100, QLatin1Char('o')), newText(200, QLatin1Char('n'));
  EXPECT_TRUE(vip.SaveValue(serial, oldText));
  FSim.SetFailWriteAfter(5);
  EXPECT_EQ(VelErrorOf([&] { vip.SaveValue(serial, newText); }), QStringLiteral("写入扇区数据失败。"));
  std::uint32_t read = 0;
  QString back;
  // The old text has to come back whole, not as a mix of both letters.
  EXPECT_TRUE(vip.ReadValue(read, back));
  EXPECT_EQ(back, oldText);
  // A check that fails is reported too.
  FSim.SetFailCheckWrite(true);
  EXPECT_EQ(VelErrorOf([&] { vip.SaveValue(serial, newText); }), QStringLiteral("数据写入校验失败。"));
  FSim.SetFailCheckWrite(false);
  EXPECT_TRUE(vip.ReadValue(read, back));
  EXPECT_EQ(back, oldText);
}

TEST_P(CardReader, IssueAndSaveCheckTheSerial) {
  auto& vip = Vip();
  const std::uint32_t serial = PlaceIssued();
  EXPECT_TRUE(vip.IssueCard(serial)) << "issuing twice changes nothing";
  // Guards against the card being exchanged between reading its serial and saving: the serial
  // passed in must be that of the card now on the reader.
  EXPECT_EQ(VelErrorOf([&] { vip.SaveValue(serial + 1, QStringLiteral("1")); }),
            QStringLiteral("需要写入的卡号与当前卡号不匹配。"));
  FSim.Remove();
  EXPECT_EQ(VelErrorOf([&] { vip.IssueCard(serial); }), QStringLiteral("读取卡号失败。"));
}

TEST_P(CardReader, ResetCardGivesTheTransportKeyBack) {
  auto& vip = Vip();
  const std::uint32_t serial = PlaceIssued();
  EXPECT_TRUE(vip.SaveValue(serial, QStringLiteral("hello")));
  EXPECT_TRUE(vip.ResetCard(serial));
  // Takes the reader inside vip instead of making a second one with Reader(). The reference lasts
  // as long as FVip.
  auto& reader = vip.Card();
  EXPECT_TRUE(reader.RequireChangePassword());
  // Block 5 is the first text block (sector 1, block 1). Resetting fills it with sixteen letters
  // F, not with bytes of value 255.
  EXPECT_EQ(FSim.Block(serial, 5), QByteArray(16, 'F'));
}

TEST_P(CardReader, EveryCardOperationEndsWithHaltAndReset) {
  auto& reader = Reader();
  PlaceIssued();
  QString value;
  std::uint32_t serial = 0;
  // The operations run in this order on one card. "no card" takes the card away, so it has to stay
  // last.
  const std::vector<std::pair<const char*, std::function<void()>>> operations{
      {"read", [&] { reader.ReadString(1, 1, value, serial); }},
      {"read with a wrong key", [&] { reader.ReadString(kTransport, 1, 1, value, serial); }},
      {"write", [&] { reader.WriteString(1, 1, QStringLiteral("abc")); }},
      {"require change", [&] { reader.RequireChangePassword(); }},
      {"change", [&] { reader.ChangePassword(2, kTransport, kKey); }},
      {"no card", [&] {
         FSim.Remove();
         reader.ReadString(1, 1, value, serial);
       }}};
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    FSim.ClearLog();
    // Some operations fail on purpose; their message does not matter here, just how the log ends.
    VelErrorOf(run);
    ExpectEndsWithHaltAndReset();
  }
}

// The last argument names the instances, so that a failure or a test filter says Simulated or
// Serial instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, CardReader, ::testing::Values(TBackend::Simulated, TBackend::Serial),
                         [](const auto& info) {
                           return info.param == TBackend::Simulated ? std::string("Simulated") : std::string("Serial");
                         });

// ---- the serial back-end's failures -----------------------------------------

TEST(SerialCardReader, ASilentOrGarbledPeerGivesAStatusNotAHang) {
  TVelSimulatedCardReader sim;
  TVelCardReaderPeer peer(sim);
  TVelSerialCardReader serial({peer.SlaveName()});
  // The port is opened while the peer still answers normally, so the failures below hit an open
  // handle.
  const int handle = serial.rf_init(0, 115200);
  ASSERT_GE(handle, 1);
  for (auto mode : {TVelCardReaderPeer::TMode::Silent, TVelCardReaderPeer::TMode::Garbled}) {
    peer.SetMode(mode);
    QElapsedTimer clock;
    clock.start();
    QString version;
    // Silence and garbage must both come back as a non-zero status within the time checked next.
    EXPECT_NE(serial.rf_get_status(handle, version), 0);
    EXPECT_LT(clock.elapsed(), 1500);
  }
  // The same handle is used again: a failed call must not spoil the connection.
  peer.SetMode(TVelCardReaderPeer::TMode::Answer);
  QString version;
  EXPECT_EQ(serial.rf_get_status(handle, version), 0) << "a late reply of an earlier call is dropped";
  EXPECT_FALSE(version.isEmpty());
}

TEST(SerialCardReader, WithNoDeviceNoPortAnswers) {
  auto serial = std::make_shared<TVelSerialCardReader>(QStringList{QStringLiteral("/nonexistent/ttyVEL0")});
  TVelRFM1Card reader(kKey, serial);
  // TryConnect reports failure by its result, Connect by an exception.
  EXPECT_FALSE(reader.TryConnect(115200));
  EXPECT_FALSE(reader.Connected());
  EXPECT_THROW(reader.Connect(0, 115200), EVelError);
}

TEST(LibraryCardReader, AMissingLibraryCannotConnect) {
  // The second and third names lead to the C library by a path; they must leave Loaded() false
  // just like a name that does not exist.
  for (const QString& name : {QStringLiteral("libnoreader.so"), QStringLiteral("../libc.so.6"),
                              QStringLiteral("/usr/lib/x86_64-linux-gnu/libc.so.6")}) {
    auto library = std::make_shared<TVelLibraryCardReader>(name);
    EXPECT_FALSE(library->Loaded());
    TVelRFM1Card reader(kKey, library);
    try {
      reader.Connect(0, 115200);
      ADD_FAILURE() << name.toStdString();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("连接读卡器失败。"));
    }
  }
}

// ---- the simulated cards are kept ---------------------------------------------

TEST(SimulatedCardReader, CardsAreKeptInTheirFile) {
  QTemporaryDir dir;
  // The subfolder does not exist yet, so SaveCards has to create it.
  const QString file = dir.filePath(QStringLiteral("Velmor/simulated-cards.json"));
  TVelSimulatedCardReader first;
  const std::uint32_t serial = first.NewCard();
  first.Place(serial);
  // The reader does not own the simulator; being declared later, it is destroyed before it.
  TVelRFM1Card reader(kKey, std::shared_ptr<IVelCardReaderDriver>(&first, [](IVelCardReaderDriver*) {}));
  ASSERT_TRUE(reader.TryConnect(115200));
  // The card is new and the reader works with kKey, so sector 1 has to be keyed before the write
  // below.
  reader.ChangePassword(1, kTransport, kKey);
  reader.WriteString(1, 2, QStringLiteral("kept"));
  first.SaveCards(file);
  TVelSimulatedCardReader second;
  second.LoadCards(file);
  ASSERT_EQ(second.Cards().size(), 1u);
  // Sector 1, block 2 is block 1 * 4 + 2 = 6.
  EXPECT_EQ(second.Block(serial, 6).left(4), QByteArray("kept"));
  EXPECT_EQ(second.PlacedSerial(), 0u) << "a loaded card lies beside the reader";
}

// ---- the card text --------------------------------------------------------------

TEST(MekVipCardInfo, TheTextRoundTripsWithADifferentFillerEachTime) {
  TVelMekVipCardInfo info;
  info.SetCardNo(QStringLiteral("VIP0001"));
  info.SetUserCode(QStringLiteral("M001"));
  // The blanks around the name are gone when the text is read back below.
  info.SetUserName(QStringLiteral("  张三 "));
  info.SetBeginDate(QDateTime(QDate(2026, 3, 5), QTime(15, 30)).date());
  info.SetCardType(QStringLiteral("储值卡"));
  info.SetBalance(500.25);
  info.SetCredits(12);
  const QString first = info.Text(), second = info.Text();
  int differ = first != second;
  // Two fillers can be equal by chance, so up to five more texts are tried before the test fails.
  for (int i = 0; i < 5 && !differ; ++i) differ = info.Text() != first;
  EXPECT_TRUE(differ);
  for (const QString& text : {first, second}) {
    TVelMekVipCardInfo back;
    back.SetText(text);
    EXPECT_EQ(back.CardNo(), QStringLiteral("VIP0001"));
    EXPECT_EQ(back.UserName(), QStringLiteral("张三"));
    EXPECT_EQ(back.BeginDate(), QDate(2026, 3, 5));
    EXPECT_EQ(back.CardType(), QStringLiteral("储值卡"));
    EXPECT_DOUBLE_EQ(back.Balance(), 500.25);
    EXPECT_DOUBLE_EQ(back.Credits(), 12);
  }
  const QStringList fields = UnscrambleText(first, ScrambleKeyCard).split(QLatin1Char('\t'));
  // Stops the test before the fixed indexes below could run past the end. Field 5 is the begin
  // date, field 7 the balance.
  ASSERT_EQ(fields.size(), 10);
  EXPECT_EQ(fields[7], QStringLiteral("500.25"));
  EXPECT_EQ(fields[5], QStringLiteral("2026-03-05"));
}

TEST(MekVipCardInfo, BadTextsAreReadErrors) {
  // Three ways to be unreadable: eight fields instead of ten, a letter in the balance field, and a
  // month 13.
  const QString tooFew = ScrambleText(QStringLiteral("1\tA\t\tM\tN\t2026-01-01\t储值卡\t1"), ScrambleKeyCard);
  const QString badNumber = ScrambleText(QStringLiteral("1\tA\t\tM\tN\t2026-01-01\t储值卡\tx\t0\t5"), ScrambleKeyCard);
  const QString badDate = ScrambleText(QStringLiteral("1\tA\t\tM\tN\t2026-13-01\t储值卡\t1\t0\t5"), ScrambleKeyCard);
  for (const QString& text : {tooFew, badNumber, badDate}) {
    TVelMekVipCardInfo info;
    // Set beforehand to show that a failed SetText changes nothing: the fields are taken over
    // after the whole text has proved readable.
    info.SetCardNo(QStringLiteral("kept"));
    try {
      info.SetText(text);
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("会员卡信息读取错误。"));
    }
    EXPECT_EQ(info.CardNo(), QStringLiteral("kept"));
  }
}

TEST(MekVipCardInfo, ThePasswordIsKeptAsASaltedHash) {
  TVelMekVipCardInfo info;
  info.SetPassword(QStringLiteral("s3cret-pw"));
  EXPECT_TRUE(info.Password().startsWith(QLatin1String("H1$")));
  // After the three characters of the prefix comes Base64 of 18 bytes, which is 24 characters
  // without padding.
  EXPECT_EQ(QByteArray::fromBase64(info.Password().mid(3).toLatin1()).size(), 18);
  EXPECT_TRUE(info.CheckPassword(QStringLiteral("s3cret-pw")));
  EXPECT_FALSE(info.CheckPassword(QStringLiteral("s3cret-px")));
  // Once a password is set, an empty entry does not pass; without one, as at the end of this test,
  // it does.
  EXPECT_FALSE(info.CheckPassword(QString()));
  EXPECT_FALSE(UnscrambleText(info.Text(), ScrambleKeyCard).contains(QLatin1String("s3cret")));
  TVelMekVipCardInfo back;
  // What travels in the text is the hash, so the check still works on the object read back.
  back.SetText(info.Text());
  EXPECT_TRUE(back.CheckPassword(QStringLiteral("s3cret-pw")));
  TVelMekVipCardInfo none;
  EXPECT_TRUE(none.CheckPassword(QString()));
}

}  // namespace
