// The framings of the transporter, byte for byte, over a loopback socket
// pair, and the value stream.
#include "core/VelCommandStream.h"
#include "base/VelError.h"
#include "core/VelTransporter.h"
#include "platform/ado/VelRecordset.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

// Two connected sockets on 127.0.0.1, used from this one thread.
class WireFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, so test runs side by side do not collide; FA then
    // asks the server which one it got.
    ASSERT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
    FA.connectToHost(QHostAddress::LocalHost, FServer.serverPort());
    ASSERT_TRUE(FA.waitForConnected(3000));
    ASSERT_TRUE(FServer.waitForNewConnection(3000));
    FB.reset(FServer.nextPendingConnection());
    A = std::make_unique<TVelTcpTransporter>(&FA);
    B = std::make_unique<TVelTcpTransporter>(FB.get());
    // Bytes that never come end a read after two seconds.
    B->SetReadTimeoutMs(2000);
  }
  // Every byte that arrived at B so far (waits briefly for them).
  QByteArray ArrivedAtB(qsizetype expected) {
    // Reads the socket itself, past B, so the raw framing is seen. The last readAll also picks up
    // surplus bytes, so a framing that is too long fails the comparison too.
    QByteArray got;
    while (got.size() < expected && FB->waitForReadyRead(2000)) got += FB->readAll();
    return got + FB->readAll();
  }
  // Writes past A, for bytes in a form the test chooses itself.
  void SendRawToB(const QByteArray& bytes) {
    FA.write(bytes);
    FA.waitForBytesWritten(2000);
  }

  QTcpServer FServer;
  QTcpSocket FA;
  // The server is the Qt parent of this socket. FB is declared after FServer and so destroyed
  // first; the other way round the socket would be deleted twice.
  std::unique_ptr<QTcpSocket> FB;
  // Last of the members and so destroyed first, since both hold plain pointers to the sockets
  // above.
  std::unique_ptr<TVelTcpTransporter> A, B;
};

TEST_F(WireFixture, FramingsAreWrittenExactly) {
  struct Case {
    const char* name;
    std::function<void(TVelTransporter&)> send;
    QByteArray bytes;
  } cases[] = {
      {"line", [](TVelTransporter& t) { t.SendCommand(QStringLiteral("FUNCTION")); }, "FUNCTION\r\n"},
      {"stream", [](TVelTransporter& t) { t.SendStream("abc"); }, "STREAM\r\n3\r\nabc"},
      {"empty stream", [](TVelTransporter& t) { t.SendStream(QByteArray()); }, "STREAM\r\n0\r\n"},
      {"Empty recordset", [](TVelTransporter& t) { t.SendRecordset(QVariant()); }, "STREAM\r\n0\r\n"},
      {"Null recordset", [](TVelTransporter& t) { t.SendRecordset(QVariant::fromValue(nullptr)); }, "STREAM\r\n0\r\n"},
      {"text", [](TVelTransporter& t) { t.SendString(QStringLiteral("abc")); }, "STRINGBEGIN\r\nabc\r\nSTRINGEND\r\n"},
      {"empty text", [](TVelTransporter& t) { t.SendString(QString()); }, "STRINGBEGIN\r\nSTRINGEND\r\n"},
      {"two lines, mixed breaks", [](TVelTransporter& t) { t.SendString(QStringLiteral("a\rb\r\n")); },
       "STRINGBEGIN\r\na\r\nb\r\nSTRINGEND\r\n"},
      {"end marker escaped", [](TVelTransporter& t) { t.SendStrings({QStringLiteral("STRINGEND"), QStringLiteral("\\STRINGEND"), QStringLiteral("\\x")}); },
       "STRINGBEGIN\r\n\\STRINGEND\r\n\\\\STRINGEND\r\n\\x\r\nSTRINGEND\r\n"},
      {"message", [](TVelTransporter& t) { t.SendMessage(QStringLiteral("hi")); }, "000003\thi"},
  };
  // All cases share one connection, so a stray byte of one would show up in the next. In the
  // message the count 3 covers the tab and the two letters. A lone "\r" also ends a line, and the
  // break at the end of a text opens no empty line. Only lines made of backslashes and the end
  // marker get one more backslash; "\x" goes as it is.
  for (const Case& c : cases) {
    c.send(*A);
    EXPECT_EQ(ArrivedAtB(c.bytes.size()), c.bytes) << c.name;
  }
}

TEST_F(WireFixture, FramingsReadBack) {
  A->SendString(QStringLiteral("abc"));
  // Each line comes back with its break, so "abc" returns longer than it was sent. A text without
  // lines stays empty.
  EXPECT_EQ(B->ReceiveString(), QStringLiteral("abc\r\n"));
  A->SendString(QString());
  EXPECT_EQ(B->ReceiveString(), QString());
  // Lines that look like the end marker must lose exactly the one backslash added on the way, and
  // the empty last line must not get lost.
  const QStringList tricky{QStringLiteral("STRINGEND"), QStringLiteral("\\\\STRINGEND"), QStringLiteral("\\n"), QString()};
  A->SendStrings(tricky);
  // ReceiveStrings appends, so the first entry has to survive.
  QStringList got{QStringLiteral("kept")};
  B->ReceiveStrings(got);
  EXPECT_EQ(got, QStringList{QStringLiteral("kept")} + tricky);

  QString sentHex, readHex;
  A->SendMessage(QStringLiteral("hi"), sentHex);
  EXPECT_EQ(B->ReceiveMessage(readHex), QStringLiteral("hi"));
  // The hex text covers the whole frame: six digits of length, the tab as 09, then "hi" as 68 69.
  // Both sides must report the same.
  EXPECT_EQ(sentHex, QStringLiteral("30 30 30 30 30 33 09 68 69"));
  EXPECT_EQ(readHex, sentHex);

  A->SendRecordset(QVariant());
  // A missing recordset travels as a stream of length 0 and comes back as an invalid variant, not
  // as a recordset without rows.
  EXPECT_FALSE(B->ReceiveRecordset().isValid());
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({QStringLiteral("甲")});
  A->SendRecordset(VarFromRecordset(rs));
  const TVelRecordsetPtr back = VarToRecordset(B->ReceiveRecordset());
  ASSERT_TRUE(back);
  back->First();
  EXPECT_EQ(back->AsString(0), QStringLiteral("甲"));

  QByteArray stream("x");
  A->SendStream("yz");
  B->ReceiveStream(stream);
  EXPECT_EQ(stream, QByteArray("xyz"));  // appended

  TVelCommandStream cs;
  cs.WriteString(QStringLiteral("命令"));
  A->SendCommandStream(cs);
  TVelCommandStream in;
  B->ReceiveCommandStream(in);
  // Sets the stream to its start; needed between filling it and the first read.
  in.PrepareRead();
  EXPECT_EQ(in.ReadString(), QStringLiteral("命令"));
}

// The same parameter block arrives with every call; each arrival is a
// recordset of its own, whatever was done with an earlier one.
TEST_F(WireFixture, ABlockReceivedAgainIsARecordsetOfItsOwn) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({QStringLiteral("甲")});
  rs->AppendRecord({QStringLiteral("乙")});
  A->SendRecordset(VarFromRecordset(rs));
  const TVelRecordsetPtr first = VarToRecordset(B->ReceiveRecordset());
  ASSERT_TRUE(first);
  first->First();
  // The first copy is changed in its value and moved to its last row, so a second arrival that
  // shared either with it would be noticed.
  first->Edit();
  first->SetValue(0, QStringLiteral("改"));
  first->Post();
  first->Last();

  A->SendRecordset(VarFromRecordset(rs));
  const TVelRecordsetPtr second = VarToRecordset(B->ReceiveRecordset());
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->RecordCount(), 2);
  EXPECT_FALSE(second->Eof());
  EXPECT_EQ(second->AsString(0), QStringLiteral("甲"));  // on the first row, unchanged
  first->First();
  EXPECT_EQ(first->AsString(0), QStringLiteral("改"));

  // Other bytes are other rows, and a limit set since holds for a block
  // met before.
  rs->Last();
  // Changes the last row only, so the new block has the same shape and begins with the same row as
  // the one before; the check below has to look at the last row.
  rs->Edit();
  rs->SetValue(0, QStringLiteral("丙"));
  rs->Post();
  A->SendRecordset(VarFromRecordset(rs));
  const TVelRecordsetPtr third = VarToRecordset(B->ReceiveRecordset());
  ASSERT_TRUE(third);
  third->Last();
  EXPECT_EQ(third->AsString(0), QStringLiteral("丙"));
  // These bytes were read a moment ago under the old limit. Having seen them must not let them
  // past the new one.
  B->SetMaxInflatedBytes(8);
  A->SendRecordset(VarFromRecordset(rs));
  EXPECT_THROW(B->ReceiveRecordset(), EVelError);
}

TEST_F(WireFixture, LinesEndAtLfWithinTheLimit) {
  // A lone "\n" and "\r\n" both end a line, and an empty line is a line. The break does not count
  // towards the limit, so exactly VelMaxLineBytes characters pass.
  SendRawToB("a\nb\r\n\r\n" + QByteArray(VelMaxLineBytes, 'x') + "\r\n");
  EXPECT_EQ(B->ReceiveCommand(-1), QStringLiteral("a"));
  EXPECT_EQ(B->ReceiveCommand(-1), QStringLiteral("b"));
  EXPECT_EQ(B->ReceiveCommand(-1), QString());
  EXPECT_EQ(B->ReceiveCommand(-1).size(), VelMaxLineBytes);
  // A line not complete in time: the empty text with an explicit time-out,
  // an error with the transporter's own.
  SendRawToB("part");
  // The empty text is also what an empty line gives, so with an explicit time-out a caller cannot
  // tell the two apart.
  EXPECT_EQ(B->ReceiveCommand(100), QString());
  B->SetReadTimeoutMs(100);
  EXPECT_THROW(B->ReceiveCommand(-1), EVelReadTimeout);
  // This line alone would be just within the limit, as shown above. It is refused because "part"
  // was kept through both time-outs and now stands in front of it, four characters too many.
  SendRawToB(QByteArray(VelMaxLineBytes, 'y') + "\n");
  EXPECT_THROW(B->ReceiveCommand(-1), EVelProtocolError);
}

// A declared length above the receiver's limit is refused from the length
// line alone, whether or not the bytes follow; one at the limit is read.
TEST_F(WireFixture, StreamLengthsAboveTheLimitAreRefused) {
  B->SetMaxStreamBytes(10);
  const auto refused = [&](const char* what) {
    QByteArray got;
    try {
      B->ReceiveStream(got);
      ADD_FAILURE() << what << ": read " << got.size() << " bytes";
    } catch (const EVelProtocolError& e) {
      // The text is checked as well, since other breaches of the protocol may raise the same type.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("超过允许的最大值"))) << what << ": " << e.Message().toStdString();
    }
  };
  // This length does not fit into 32 bits. A receiver that waited for the bytes would run into its
  // time-out instead of a protocol error.
  SendRawToB("STREAM\r\n999999999999\r\n");
  refused("far beyond, no bytes behind it");
  // Also shows that the refused length line was consumed: the next frame is read from its
  // beginning.
  SendRawToB("STREAM\r\n10\r\n0123456789");
  QByteArray got;
  B->ReceiveStream(got);
  EXPECT_EQ(got, QByteArray("0123456789"));
  SendRawToB("STREAM\r\n11\r\n0123456789A");
  refused("one past the limit, bytes there");
}

TEST_F(WireFixture, StringListsAboveTheLimitAreRefused) {
  B->SetMaxStreamBytes(10);
  // Each line counts with its line break: 8 + 2 is the limit.
  SendRawToB("STRINGBEGIN\r\n12345678\r\nSTRINGEND\r\n");
  QStringList got;
  B->ReceiveStrings(got);
  EXPECT_EQ(got, QStringList{QStringLiteral("12345678")});
  // The second line adds 1 + 2 bytes to the 10 already counted, so the total of 13 is over the
  // limit although each line is short.
  SendRawToB("STRINGBEGIN\r\n12345678\r\nx\r\nSTRINGEND\r\n");
  EXPECT_THROW(B->ReceiveStrings(got), EVelProtocolError);
}

TEST_F(WireFixture, BatchedFramingsLeaveTogether) {
  A->BeginBatch();
  A->SendCommand(QStringLiteral("one"));
  A->SendStream("two");
  // The wait has to run out without data; this costs the test its 100 ms.
  EXPECT_FALSE(FB->waitForReadyRead(100));  // nothing left yet
  A->EndBatch();
  EXPECT_EQ(ArrivedAtB(20), QByteArray("one\r\nSTREAM\r\n3\r\ntwo"));
}

TEST(CommandStream, ItemsAndDefaults) {
  TVelCommandStream cs;
  EXPECT_TRUE(cs.IsEmpty());
  cs.WriteInteger(12);
  // An item is its length in ten digits followed by its text: "0000000002", then "12".
  EXPECT_EQ(cs.Bytes(), QByteArray("000000000212"));
  cs.WriteString(QStringLiteral("价格"));
  cs.WriteFloat(1.5);
  cs.WriteDateTime(QDateTime(QDate(2013, 3, 25), QTime(6, 0)));
  cs.WriteStream(QByteArray());
  cs.WriteStream("raw");
  cs.WriteRecordset(QVariant());
  cs.PrepareRead();
  // The items are read in the order they were written, each with the call that matches its kind.
  EXPECT_EQ(cs.ReadInteger(0), 12);
  EXPECT_EQ(cs.ReadString(), QStringLiteral("价格"));
  EXPECT_DOUBLE_EQ(cs.ReadFloat(0), 1.5);
  EXPECT_EQ(cs.ReadDateTime(QDateTime()), QDateTime(QDate(2013, 3, 25), QTime(6, 0)));
  QByteArray bytes;
  EXPECT_FALSE(cs.ReadStream(&bytes));  // length 0: consumed, false
  EXPECT_TRUE(cs.ReadStream(&bytes));
  EXPECT_EQ(bytes, QByteArray("raw"));
  EXPECT_FALSE(cs.ReadRecordset().isValid());
  // ReadStream gives false both for an empty item and at the end, so AtEnd is what tells them
  // apart.
  EXPECT_TRUE(cs.AtEnd());
  // Reading past the end raises nothing: each call gives the default passed to it.
  EXPECT_EQ(cs.ReadInteger(7), 7);
  EXPECT_EQ(cs.ReadString(QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_FALSE(cs.ReadStream(&bytes));
  EXPECT_FALSE(cs.ReadStream(nullptr));
}

TEST(CommandStream, NotANumberGivesTheDefaultAndDaysCountFrom1899) {
  TVelCommandStream cs;
  cs.WriteString(QStringLiteral("abc"));
  cs.PrepareRead();
  // The item is complete, only its text is no number, so the default is given and nothing raised.
  EXPECT_EQ(cs.ReadInteger(-3), -3);
  // Day 0 is 30 December 1899 and the fraction is the time of day: noon is 0.5, and .25 below is
  // 6:00.
  EXPECT_DOUBLE_EQ(VelDateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0.5);
  EXPECT_DOUBLE_EQ(VelDateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 2.0);
  EXPECT_EQ(VelDaysToDateTime(41358.25), QDateTime(QDate(2013, 3, 25), QTime(6, 0)));
  // A peer's number that is no date gives the default, not a wrapped date.
  TVelCommandStream far;
  // All four texts convert to a double without error, so the range has to be checked before days
  // are counted from it.
  for (const char* v : {"1e300", "-1e20", "nan", "inf"}) far.WriteString(QString::fromLatin1(v));
  far.PrepareRead();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(far.ReadDateTime(QDateTime()).isValid()) << i;
}

TEST(CommandStream, TruncatedItemRaises) {
  TVelCommandStream cs;
  // Nine bytes are announced and three are there. Unlike the plain end of the stream this is
  // damage, so a default would hide it.
  cs.LoadFormStream("0000000009abc");
  cs.PrepareRead();
  EXPECT_THROW(cs.ReadString(), EVelStreamError);
}
