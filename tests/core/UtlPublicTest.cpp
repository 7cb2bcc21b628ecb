/*
 * Checks the text, date, number, stream and system helpers one by one, mostly with tables of
 * inputs and exact results or by a round trip there and back. The tests share no state of their
 * own; where a helper depends on its surroundings, the test first puts something in their place,
 * such as an environment variable, a settings path, a temporary directory or a dialog recorder.
 * Input that cannot be converted is expected to raise EVelConvertError, and bytes that cannot be
 * unpacked EVelStreamError.
 */
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelZlib.h"
#include "core/utl_public.h"
#include "VelTestDialogs.h"

#include <QBuffer>
#include <QDomDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UtlPublic, SplitText) {
  struct Case {
    QString in;
    QStringList out;
  };
  // A separator at the very end opens no further item, so "a,b," gives two. In "a, " a blank
  // follows the separator, and that blank becomes a second item, trimmed to nothing. Empty items
  // in the middle are kept.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"  a , b ", {"a", "b"}},
      {"a,b,", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a, ", {"a", ""}},
  };
  for (const auto& c : cases) {
    // The list starts filled because SplitText appends to it and must not clear what the caller
    // already has.
    QStringList list{"kept"};
    EXPECT_TRUE(SplitText(c.in, QLatin1Char(','), list));
    EXPECT_EQ(list, QStringList{"kept"} + c.out) << c.in.toStdString();
  }
}

TEST(UtlPublic, DelimitedFieldsAndPaths) {
  // Fields count from 0, and an index past the last one gives the empty text instead of an error.
  EXPECT_EQ(GetDelimitedField("a,b,c", ',', 1), "b");
  EXPECT_EQ(GetDelimitedField("a,b,c", ',', 5), "");
  EXPECT_EQ(GetDelimitedFieldCount("a,b,c", ','), 3);
  EXPECT_EQ(GetDelimitedFieldCount("", ','), 0);
  EXPECT_EQ(GetPathDepth("\\a\\b\\"), 2);
  EXPECT_EQ(GetPathDepth(" a "), 1);
  EXPECT_EQ(GetPathDepth(""), 0);
  EXPECT_EQ(GetPathDepth("\\"), 0);
  EXPECT_EQ(GetTextAfterLastUnderscore("a_b_c"), "c");
  EXPECT_EQ(GetTextAfterLastUnderscore("abc"), "abc");
  EXPECT_EQ(ExtractNameAfterBackslash("x\\y\\z"), "z");
  EXPECT_EQ(ExtractNameAfterBackslash("z"), "z");
  // The part looked for comes first and the text second, and capitals do not matter. An empty part
  // matches nothing, unlike QString::startsWith.
  EXPECT_TRUE(StartsWithText("AB", "abc"));
  EXPECT_FALSE(StartsWithText("", "abc"));
  EXPECT_TRUE(EndsWithText("BC", "abc"));
  EXPECT_FALSE(EndsWithText("abc", ""));
  // Each Chinese character counts as two bytes and each ASCII letter as one: 2 * 2 + 2 = 6. In
  // UTF-8 the same text would take 8.
  EXPECT_EQ(AnsiByteLength(QStringLiteral("中文ab")), 6);
}

TEST(UtlPublic, ExtractVariableNames) {
  QStringList names;
  // Names come in the order of their first use, without repeats and with their capitals kept. In
  // "$客户_1$c" the second "$" ends one name and begins the next.
  ExtractVariableNames("select $a, $B from t where x=$a and y=$客户_1$c", names);
  EXPECT_EQ(names, (QStringList{"a", "B", QStringLiteral("客户_1"), "c"}));
  QStringList none;
  ExtractVariableNames("$ $", none);
  EXPECT_TRUE(none.isEmpty());
}

TEST(UtlPublic, CompareVersions) {
  struct Case {
    const char *a, *b;
    int out;
  };
  // The result is 1, 0 or -1 for the first version against the second. Parts that are no numbers
  // count as 0, which makes "x.y.z" equal to "0.0.0".
  const Case cases[] = {
      {"4.31.02", "4.31.01", 1}, {"4.11.00", "4.31.02", -1}, {"5.0", "4.31.02", 1},
      {"4.31.02", "4.31.02", 0}, {"x.y.z", "0.0.0", 0},      {"4.31", "4.0.9", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.out) << c.a << " vs " << c.b;
}

TEST(UtlPublic, NormalizeDateText) {
  EXPECT_EQ(NormalizeDateText(""), "");
  EXPECT_EQ(NormalizeDateText("2013/3/5"), "2013-03-05");
  EXPECT_EQ(NormalizeDateText(QStringLiteral("2013年3月5日")), "2013-03-05");
  // A run of separators counts as one, and month and day are padded to two digits.
  EXPECT_EQ(NormalizeDateText("2013..03--25"), "2013-03-25");
  // Refused are a day the calendar does not have, digits without separators, plain words and a
  // date without its day.
  for (const char* bad : {"2013-02-30", "20130305", "abc", "2013-3"}) {
    try {
      NormalizeDateText(bad);
      // Reached only when nothing was thrown; it records the failure and lets the loop go on to
      // the next text.
      ADD_FAILURE() << bad;
    } catch (const EVelConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("无法识别的日期格式： ") + bad);
    }
  }
}

TEST(UtlPublic, AmountToChineseText) {
  struct Case {
    double in;
    QString out;
  };
  // Gaps inside a number are read as a single 零: 1005.05 has no hundreds and no tens but gets one,
  // and 100010000 gets one between 亿 and 万. 整 closes only amounts without jiao and fen, and 0.5
  // drops the yuan part altogether. 0.125 is exact in binary, so it is a true tie for the
  // rounding.
  const Case cases[] = {
      {0, QStringLiteral("零圆整")},
      {0.001, QStringLiteral("零圆整")},
      {0.5, QStringLiteral("伍角")},
      {10, QStringLiteral("壹拾圆整")},
      {1234.56, QStringLiteral("壹仟贰佰叁拾肆圆伍角陆分")},
      {1005.05, QStringLiteral("壹仟零伍圆伍分")},
      {100000, QStringLiteral("壹拾万圆整")},
      {-100, QStringLiteral("负壹佰圆整")},
      {100000000, QStringLiteral("壹亿圆整")},
      {100010000, QStringLiteral("壹亿零壹万圆整")},
      {0.125, QStringLiteral("壹角贰分")},  // the half cent goes to the even cent
      {999999999999.99, QStringLiteral("玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分")},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountToChineseText(c.in), c.out) << c.in;
  // The limit itself is already refused, on both sides of zero, while 999999999999.99 above still
  // passes. NaN needs its own case because each ordered comparison with it is false, so a range
  // check can miss it.
  EXPECT_THROW(AmountToChineseText(1e12), EVelConvertError);
  EXPECT_THROW(AmountToChineseText(-1e12), EVelConvertError);
  EXPECT_THROW(AmountToChineseText(std::nan("")), EVelConvertError);
}

TEST(UtlPublic, Conversions) {
  EXPECT_EQ(BoolToYesNo(true), QStringLiteral("是"));
  EXPECT_TRUE(YesNoToBool(QStringLiteral("是")));
  // The match is exact, so a trailing blank already makes it no "yes".
  EXPECT_FALSE(YesNoToBool(QStringLiteral("是 ")));
  EXPECT_TRUE(VarIsNullOrEmpty(QVariant()));
  EXPECT_TRUE(VarIsNullOrEmpty(QVariant::fromValue(nullptr)));
  // Only an unset variant and one holding nullptr count as missing here; a variant holding an
  // empty QString is a value.
  EXPECT_FALSE(VarIsNullOrEmpty(QString()));
  EXPECT_EQ(VarToFloatDef("2.5"), 2.5);
  EXPECT_EQ(VarToFloatDef("x"), 0);
  EXPECT_EQ(VarToFloatDef(QVariant()), 0);
  EXPECT_EQ(VarToFloatDef(3), 3);
}

TEST(UtlPublic, MergeClauses) {
  // Each condition loses its outer blanks and its own leading keyword, whatever its capitals;
  // blank ones drop out, and the rest are joined with AND behind a single keyword.
  EXPECT_EQ(MergeWhereClause({"where a=1", "", "  b=2 "}), " WHERE a=1 AND b=2");
  EXPECT_EQ(MergeWhereClause({"", "  "}), "");
  // The keyword is recognised by where the word ends: a parenthesis ends it, but in "whereabouts"
  // the word goes on, so that condition stays whole.
  EXPECT_EQ(MergeWhereClause({"WHERE(a=1)"}), " WHERE (a=1)");
  EXPECT_EQ(MergeWhereClause({"whereabouts='x'"}), " WHERE whereabouts='x'");
  EXPECT_EQ(MergeHavingClause({"Having sum(a)>1", "count(*)>2"}), " HAVING sum(a)>1 AND count(*)>2");
}

TEST(UtlPublic, RemoveInitialCatalog) {
  // The entry goes but a semicolon stays on each side of its place, even at the end of the string
  // where none followed it.
  EXPECT_EQ(RemoveInitialCatalog("Provider=x;Initial Catalog=db;Data Source=srv"), "Provider=x;;Data Source=srv");
  EXPECT_EQ(RemoveInitialCatalog("Provider=x;initial catalog=db"), "Provider=x;;");
  EXPECT_EQ(RemoveInitialCatalog("Provider=x"), "Provider=x");
}

TEST(UtlPublic, ExpandConnectionString) {
  // Takes the place of "[password]" in the connection text below.
  qputenv("VELMOR_LOCAL_DB_PASSWORD", "pw");
  TVelParameters p;
  p.SetValue(QStringLiteral("运行信息.服务目录"), "/srv/");
  p.SetValue(QStringLiteral("产品信息.产品代码"), "P1");
  // The directory brings its own closing slash, so the parts join as "/srv/" + "Account/" + "P1" +
  // "_a.mdb".
  p.SetValue("conn", "Data Source=[serverpath]Account/[productcode]_a.mdb;Password=[password]");
  p.SetValue("n", 5);
  // The function takes the text form of a whole parameter set and returns another, which has to be
  // loaded into a new set before single values can be read.
  const TVelParameters out(ExpandConnectionString(p.Str()));
  EXPECT_EQ(out.GetValue("conn").toString(), "Data Source=/srv/Account/P1_a.mdb;Password=pw");
  EXPECT_EQ(out.GetValue("n").toString(), "5");
  EXPECT_EQ(p.GetValue("conn").toString().count("[password]"), 1);  // the source is not changed
  // EXPECT checks go on after a failure, so this line is still reached and later tests in the
  // process do not see the password.
  qunsetenv("VELMOR_LOCAL_DB_PASSWORD");
}

TEST(UtlPublic, LogKinds) {
  EXPECT_EQ(LogKindFromName(QStringLiteral("警告")), 2);
  EXPECT_EQ(LogKindFromName(QStringLiteral("日志")), 0);
  // Only the Chinese names are known; any other word here falls to 5 and cannot be mistaken for
  // 日志, which is 0.
  EXPECT_EQ(LogKindFromName("warning"), 5);
  EXPECT_EQ(LogKindToName(llDebug), QStringLiteral("调试"));
}

TEST(UtlPublic, MessageBoxGoesThroughTheSeam) {
  TVelDialogRecorder recorder;
  // The answer must be waiting before the call, since ShowMessageBox returns it without a user.
  recorder.QueueAnswer(mrNo);
  EXPECT_EQ(ShowMessageBox(QStringLiteral("确定吗？"), TVelMsgIcon::Question, mbYes | mbNo), mrNo);
  // ASSERT, because the next lines read element 0 and must not run on an empty list.
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].Title, QStringLiteral("信息"));
  EXPECT_EQ(recorder.Messages()[0].Text, QStringLiteral("确定吗？"));
}

TEST(UtlPublic, RunAndWaitTakesArgumentsWithoutAShell) {
  EXPECT_EQ(RunAndWait("/bin/sh", {"-c", "exit 3"}), 3);
  // An argument with shell characters reaches the program as it stands.
  QTemporaryDir dir;
  const QString marker = dir.filePath("m");
  // /bin/true ignores its arguments and returns 0 either way, so only the missing marker file
  // shows that no shell split the text at the semicolon and ran "touch".
  EXPECT_EQ(RunAndWait("/bin/true", {"x; touch " + marker}), 0);
  EXPECT_FALSE(QFile::exists(marker));
  try {
    // A program that cannot be started raises an error; it does not come back as an exit code.
    RunAndWait("/nonexistent/program", {});
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("执行任务出错"));
  }
}

TEST(UtlPublic, SystemInformation) {
  EXPECT_TRUE(GetTempDirectory().endsWith('/'));
  EXPECT_FALSE(GetLocalHostName().isEmpty());
  // Addresses differ between machines, so only the absence of loopback is checked; without a
  // network the loop has nothing to do and the test passes.
  for (const QString& a : GetLocalIPAddresses().split(';', Qt::SkipEmptyParts)) {
    EXPECT_NE(a, "127.0.0.1");
    EXPECT_NE(a, "::1");
  }
  // Six bytes as two hex digits each, without separators.
  for (const QString& m : GetMacAddresses().split(';', Qt::SkipEmptyParts)) EXPECT_EQ(m.size(), 12);
}

TEST(UtlPublic, InstallPathInTheUserSettings) {
  QTemporaryDir dir;
  // Must come before the first settings access, or the test would write into the real settings of
  // whoever runs it. The path stays set for the rest of the process.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  WriteInstallPath("VELMOR", "1.0", "/opt/velmor/");
  EXPECT_EQ(ReadInstallPath("VELMOR"), "/opt/velmor/");
}

TEST(UtlPublic, XmlAttributeDefault) {
  QDomDocument doc;
  doc.setContent(QStringLiteral("<a x=\"1\"/>"));
  EXPECT_EQ(GetXmlAttributeDef(doc.documentElement(), "x", "d"), "1");
  EXPECT_EQ(GetXmlAttributeDef(doc.documentElement(), "y", "d"), "d");
  // A null element has no attributes, so it gives the default as well.
  EXPECT_EQ(GetXmlAttributeDef(QDomElement(), "x", "d"), "d");
}

TEST(UtlPublic, StreamsAndCompression) {
  auto rs = TVelRecordset::Create();
  rs->AddField("a", TVelFieldType::ftInteger);
  rs->AppendRecord({7});
  QByteArray bytes = RecordsetToStream(*rs);
  // Compressing and decompressing work in place, so a copy is kept to compare with.
  const QByteArray plain = bytes;
  CompressStream(bytes);
  DecompressStream(bytes);
  EXPECT_EQ(bytes, plain);
  EXPECT_EQ(RecordsetFromStream(bytes)->ValueAt(0, 0).toInt(), 7);

  // The output grows while inflating: exactly the limit passes, one byte over does not.
  const QByteArray big(300000, 'z');
  EXPECT_EQ(VelInflate(VelDeflate(big), big.size()), big);
  EXPECT_THROW(VelInflate(VelDeflate(big), big.size() - 1), EVelStreamError);
  EXPECT_EQ(VelInflate(VelDeflate(QByteArray())), QByteArray());

  QByteArray notZlib("not zlib");
  EXPECT_THROW(DecompressStream(notZlib), EVelStreamError);
  // A failed call leaves the caller's bytes as they were.
  EXPECT_EQ(notZlib, QByteArray("not zlib"));

  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  ByteArrayToStream("abc", buffer);
  // Writing ends with the position back at the start, so the buffer can be read at once.
  EXPECT_EQ(buffer.pos(), 0);
  EXPECT_EQ(StreamToByteArray(buffer), QByteArray("abc"));
}

TEST(UtlPublic, NamedStreams) {
  struct Case {
    QString name, back;
  };
  // Long names are cut to eight letters. The four Chinese characters, eight bytes by
  // AnsiByteLength, come back whole.
  const Case cases[] = {
      {"abc", "abc"},
      {QStringLiteral("功能脚本"), QStringLiteral("功能脚本")},
      {"abcdefghijkl", "abcdefgh"},
      {"", ""},
      {QString(99, 'n'), QString(8, 'n')},
  };
  // The length is given because the content begins with a zero byte, at which a plain C string
  // would end.
  const QByteArray content("\x00\x01payload", 9);
  for (const auto& c : cases) {
    const QByteArray packed = PackNamedBytes(content, c.name);
    // The header takes 20 bytes, however long the name is.
    EXPECT_EQ(packed.size(), 20 + content.size());
    // Filled beforehand, so the case with the empty name shows that the old text is overwritten.
    QString name = "x";
    EXPECT_EQ(UnpackNamedBytes(packed, name), content);
    EXPECT_EQ(name, c.back);
  }
  // The literal is split because "\x003" would be read as one hex escape and swallow the digit 3,
  // which is the length of "abc".
  EXPECT_EQ(PackNamedBytes({}, "abc").left(4), QByteArray("0\x00" "3\x00", 4));
  // A name of 99 characters is still packed, though cut; one of 100 is refused.
  EXPECT_THROW(PackNamedBytes(content, QString(100, 'n')), EVelConvertError);
  QString name;
  // One byte short of a whole header.
  EXPECT_THROW(UnpackNamedBytes(QByteArray(19, '0'), name), EVelStreamError);
}

TEST(UtlPublic, ScramblerRoundTrip) {
  const QString texts[] = {"a", "password-like text", QStringLiteral("中文与English混合"), QString(300, 'x')};
  for (int key : {0, 1, ScrambleKeyScript, ScrambleKeyCard, 100000}) {
    for (const QString& t : texts) {
      const QString s = ScrambleText(t, key);
      // Each byte of the ANSI form becomes two characters out of a set of sixteen, the digits and
      // K to P, so each character carries half a byte. The text "a" gives two characters.
      EXPECT_EQ(s.size(), 2 * AnsiByteLength(t));
      for (QChar c : s) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'K' && c <= 'P')) << s.toStdString();
      EXPECT_EQ(UnscrambleText(s, key), t) << key;
    }
  }
  EXPECT_NE(ScrambleText("abc", 0), ScrambleText("abc", 1));
  EXPECT_EQ(ScrambleText("", 5), "");
  EXPECT_EQ(UnscrambleText("", 5), "");
  // An odd length cannot be split into pairs; "AB" has the right length but letters outside the
  // set.
  EXPECT_THROW(UnscrambleText("123", 5), EVelConvertError);
  EXPECT_THROW(UnscrambleText("AB", 5), EVelConvertError);
}
