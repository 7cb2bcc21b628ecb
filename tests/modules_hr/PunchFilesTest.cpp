// The terminal export files read without widgets: which lines become
// punches and what each gives, and how the bytes are decoded and bounded.
#include "base/VelError.h"
#include "modules/hr/VelPunchFiles.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QString PU(const char* text) { return QString::fromUtf8(text); }

// Flattens each punch to line|code|name|date|time, so a whole file is compared as one list. The
// line number counts from 1 and includes the header.
QStringList Punches(const QList<TVelPunchLine>& lines) {
  QStringList out;
  // The four strings are filled in by a single arg call, so a percent sign inside a name is not
  // taken for another placeholder.
  for (const TVelPunchLine& p : lines) out << QStringLiteral("%1|%2|%3|%4|%5").arg(p.Line).arg(p.sEmpCode, p.sEmpName, p.dTrxDate, p.tTrxTime);
  return out;
}

TEST(PunchFiles, HanvonLinesGiveTheirFirstThreeQuotedFields) {
  struct TCase {
    const char* Name;
    QStringList Lines;
    QStringList Expected;
  };
  // In the first case the fourth line is well formed and still dropped, because the last line is
  // skipped whatever it holds. A two-line file therefore yields nothing. Commas or blanks between
  // the quoted fields make no difference.
  const std::vector<TCase> cases{
      {"first and last line skipped",
       {PU("汉王考勤记录"), PU("\"2013-03-01 08:01:15\",\"0012\",\"王芳\",\"1\""), PU("  \"2013-03-01 17:30:00\" \"0012\" \"王芳\"\t"),
        PU("\"2013-03-02 08:00:00\",\"0012\",\"王芳\"")},
       {PU("2|0012|王芳|2013-03-01|08:01:15"), PU("3|0012|王芳|2013-03-01|17:30:00")}},
      {"a two-line file", {PU("头"), PU("\"2013-03-01 08:01:15\",\"0012\",\"王芳\"")}, {}},
      {"no closing quote empties that field and the later ones",
       {PU("头"), PU("\"2013-03-01 08:01:15\",\"0012,王芳"), PU("尾")}, {PU("2|||2013-03-01|08:01:15")}},
      {"a time without seconds stays short", {PU("头"), PU("\"2013-03-01 08:01\",\"0012\",\"王芳\""), PU("尾")},
       {PU("2|0012|王芳|2013-03-01|08:01")}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(Punches(VelReadHanvonLines(t.Lines)), t.Expected);
  }
}

// Empty items count: the E002 line has blanks in three places but still seven items. The E003 line
// has only six and is dropped, as is the empty line.
TEST(PunchFiles, ZKLinesNeedSevenTabSeparatedItems) {
  const QStringList lines{PU("工号\t日期时间\t机号\t状态\t姓名\t验证方式"), PU("E001\t2013-03-01 08:26:11\t1\t0\t王芳\t指纹\t0"),
                          PU("E002\t2013-03-01 12:55:02\t\t\t李娜\t\t0"), PU(""), PU("E003\t2013-03-01 08:00:00\t1\t0\t张伟\t指纹")};
  EXPECT_EQ(Punches(VelReadZKLines(lines)),
            (QStringList{PU("2|E001|王芳|2013-03-01|08:26:11"), PU("3|E002|李娜|2013-03-01|12:55:02")}));
}

TEST(PunchFiles, BytesAreDecodedAndBounded) {
  const QString text = PU("工号\t姓名\r\nE001\t王芳\r\n");
  QStringEncoder gb("GB18030");
  ASSERT_TRUE(gb.isValid());
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  // UTF-8, GB18030, UTF-16 with a byte order mark and UTF-8 with one must all give the same two
  // lines, with no empty line after the final line end.
  for (const QByteArray& bytes : {text.toUtf8(), QByteArray(gb(text)), QByteArray(utf16(text)), QByteArray("\xEF\xBB\xBF") + text.toUtf8()})
    EXPECT_EQ(VelDecodePunchFile(bytes), (QStringList{PU("工号\t姓名"), PU("E001\t王芳")}));
  const QByteArray longLine = QByteArray("a\n") + QByteArray(VelPunchLineMaxChars + 1, 'x') + "\n";
  try {
    VelDecodePunchFile(longLine);
    ADD_FAILURE() << "a line over the bound was read";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), PU("考勤文件第 2 行超过 4096 个字符，不能导入。"));
  }
  EXPECT_EQ(VelDecodePunchFile(QByteArray(VelPunchLineMaxChars, 'x')).size(), 1);
}

// Each line held costs far more than its bytes: 16 MiB of bare line ends
// would take gigabytes. Lines are counted before any is made.
TEST(PunchFiles, LinesAreBounded) {
  // Bare LF, bare CR and CRLF each have to be counted as line ends.
  for (const QByteArray& bomb : {QByteArray(16 * 1024 * 1024, '\n'), QByteArray(16 * 1024 * 1024, '\r'),
                                 QByteArray("x\r\n").repeated(VelPunchFileMaxLines + 1)}) {
    try {
      VelDecodePunchFile(bomb);
      ADD_FAILURE() << "a file over the line bound was read";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), PU("考勤文件超过 500000 行，不能导入。"));
    }
  }
  // Exactly 500000 lines are still accepted. This also shows that CRLF counts once, since counting
  // both characters would give 1000000.
  EXPECT_EQ(VelDecodePunchFile(QByteArray("x\r\n").repeated(VelPunchFileMaxLines)).size(), VelPunchFileMaxLines);
}

}  // namespace
