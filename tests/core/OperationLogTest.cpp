// The parameter text the operation log keeps for a deleted record: written
// and read back, and the reasons a text cannot be read.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelOperationLog.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

namespace OperationLogTests {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives the reason a text cannot be read, or a marker when it reads without an error, so that a
// missing error also fails the comparison.
QString ReadError(const QString& xml) {
  try {
    VelReadDeletedRecord(xml);
  } catch (const EVelError& e) {
    return e.Message();
  }
  return S("<read>");
}


TEST(OperationLogTest, WrittenRecordReadsBackInOrder) {
  const TVelLoggedFields fields{{S("sys_period_rid"), S("7")},
                                {S("sys_period_sPeriodName"), S("2026年02期 <a & b>")},
                                {S("sys_period_sPeriodDescr"), QString()}};
  // Each field becomes an element named after it, with its value escaped, and the table name goes
  // into the session part, where the reader looks for it.
  const QString xml = VelDeletedRecordXml(S("sys_period"), fields);
  EXPECT_EQ(xml, S("<log><recordparam><sys_period_rid>7</sys_period_rid>"
                   "<sys_period_sPeriodName>2026年02期 &lt;a &amp; b&gt;</sys_period_sPeriodName>"
                   "<sys_period_sPeriodDescr></sys_period_sPeriodDescr></recordparam>"
                   "<sessionparam><会话信息.操作表名>sys_period</会话信息.操作表名></sessionparam></log>"));
  const TVelLoggedRecord back = VelReadDeletedRecord(xml);
  EXPECT_EQ(back.Table, S("sys_period"));
  // The null text is written as an empty element. Qt compares null and empty strings as equal, so
  // this holds even if it comes back as an empty text.
  EXPECT_EQ(back.Fields, fields);
}

// Dates are written year first, with the time added only for a date with time. A double gets
// enough digits to read back as the same number, so 0.1 shows 17 significant digits while 12.5,
// which is exact in binary, stays short. Null becomes an empty text.
TEST(OperationLogTest, ValuesAreKeptAsText) {
  EXPECT_EQ(VelLoggedValueText(QDate(2026, 2, 1)), S("2026-02-01"));
  EXPECT_EQ(VelLoggedValueText(QDateTime(QDate(2026, 2, 1), QTime(8, 5, 9))), S("2026-02-01 08:05:09"));
  EXPECT_EQ(VelLoggedValueText(12.5), S("12.5"));
  EXPECT_EQ(VelLoggedValueText(0.1), S("0.10000000000000001"));
  EXPECT_EQ(VelLoggedValueText(VarNull()), QString());
  EXPECT_EQ(VelLoggedValueText(qint64(42)), S("42"));
}

// The missing record part is reported before anything else is asked of the text, then the missing
// session part, then the table name, where absent, blank and empty count alike. Malformed XML is
// reported with the line it fails on.
TEST(OperationLogTest, UnreadableTextsGiveTheirReason) {
  const struct {
    const char* xml;
    const char* message;  // the start of the message
  } cases[] = {
      {"<log><sessionparam><会话信息.操作表名>t</会话信息.操作表名></sessionparam></log>", "未找到要恢复记录的描述信息"},
      {"<log><recordparam><t_a>1</t_a></recordparam></log>", "未找到要恢复记录的会话记录"},
      {"<log><recordparam/><sessionparam><x>1</x></sessionparam></log>", "不能确定要恢复的表"},
      {"<log><recordparam/><sessionparam><会话信息.操作表名>  </会话信息.操作表名></sessionparam></log>", "不能确定要恢复的表"},
      {"<log><recordparam/><sessionparam><会话信息.操作表名/></sessionparam></log>", "不能确定要恢复的表"},
      // A part below another element is not the log's.
      {"<log><x><recordparam/></x><sessionparam><会话信息.操作表名>t</会话信息.操作表名></sessionparam></log>",
       "未找到要恢复记录的描述信息"},
      {"删除了商品 A1", "第 1 行"},
      {"", "第 "},
      {"<log><recordparam><t_a>1</recordparam></log>", "第 1 行"},
      // No document type: no entity, inside or outside, is read.
      {"<!DOCTYPE log [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><log><recordparam><t_a>&x;</t_a></recordparam>"
       "<sessionparam><会话信息.操作表名>t</会话信息.操作表名></sessionparam></log>",
       "日志内容含有文档类型定义"},
  };
  // Only the beginning is compared, because the parser adds its own wording after the line number.
  for (const auto& c : cases)
    EXPECT_TRUE(ReadError(S(c.xml)).startsWith(S(c.message))) << c.xml << " -> " << ReadError(S(c.xml)).toStdString();
}

TEST(OperationLogTest, TooLongTextIsNotRead) {
  // The value alone already has the greatest allowed length, so the elements around it push the
  // whole text over the limit.
  const QString xml = VelDeletedRecordXml(S("t"), {{S("t_a"), QString(VelOperationLogMaxChars, QLatin1Char('x'))}});
  EXPECT_TRUE(ReadError(xml).startsWith(S("日志内容超过"))) << ReadError(xml).toStdString();
}

}  // namespace OperationLogTests
