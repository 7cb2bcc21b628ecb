// The bounds every XML reader keeps to: nesting and attributes counted
// before any parser sees the text, markup that only looks like tags
// (comments, CDATA, quoted values) left alone, document types that would
// add elements or attributes refused, and the readers built on the DOM
// refusing with a message naming the file.
#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"
#include "core/VelOperationLog.h"
#include "core/VelReportConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>

namespace XmlBoundsTests {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString Nested(int depth, const QString& inner = {}) {
  QString text;
  // Seven characters a level, three for "<a>" and four for "</a>"; a million levels make seven
  // million.
  text.reserve(depth * 7 + inner.size());
  for (int i = 0; i < depth; ++i) text += QStringLiteral("<a>");
  text += inner;
  for (int i = 0; i < depth; ++i) text += QStringLiteral("</a>");
  return text;
}

QString Wide(int attributes) {
  QString text = QStringLiteral("<a");
  // The number keeps the names apart, since an attribute given twice would be an XML error of its
  // own.
  for (int i = 0; i < attributes; ++i) text += QStringLiteral(" b%1=\"x\"").arg(i);
  return text + QStringLiteral("/>");
}

// Gives the message of the error, or "<read>" when there was none, so a reader that accepts too
// much fails with a readable difference.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVelError& e) {
    return e.Message();
  }
  return S("<read>");
}

TEST(XmlBounds, TextsAtTheBoundsAreReadBeyondThemRefused) {
  struct TCase {
    const char* Name;
    QString Text;
    const char* Refusal;  // empty: within the bounds
  };
  // The inputs are built from the constants but the messages spell out 256, so a change of either
  // limit has to be made here too. Depth counts only elements still open: 100000 closed ones
  // inside "<r>" never go beyond two levels. An entity may hold plain text, but markup in it is
  // refused even as "&#60;", which is "<", because it would add elements only when expanded, after
  // the counting. The ATTLIST inside a comment does not count.
  const TCase cases[] = {
      {"as deep as allowed", Nested(VelXmlMaxDepth), ""},
      {"one level deeper", Nested(VelXmlMaxDepth + 1), "XML 的嵌套超过 256 层，不能读取。"},
      {"a million levels", Nested(1000000), "XML 的嵌套超过 256 层，不能读取。"},
      {"empty elements do not nest", QStringLiteral("<r>") + QStringLiteral("<a/>").repeated(100000) + QStringLiteral("</r>"), ""},
      {"closed elements do not nest", QStringLiteral("<r>") + QStringLiteral("<a></a>").repeated(100000) + QStringLiteral("</r>"), ""},
      {"as many attributes as allowed", Wide(VelXmlMaxAttributes), ""},
      {"one attribute more", Wide(VelXmlMaxAttributes + 1), "XML 元素“a”的属性超过 256 个，不能读取。"},
      {"a hundred thousand attributes", Wide(100000), "XML 元素“a”的属性超过 256 个，不能读取。"},
      // What only looks like markup is no element and no attribute.
      {"tags in comments, CDATA, instructions and values",
       QStringLiteral("<r v=\"a=b>c\" w='<x'><!--") + QStringLiteral("<a>").repeated(300) + QStringLiteral("--><![CDATA[") +
           QStringLiteral("<a x='1'>").repeated(300) + QStringLiteral("]]><?pi ") + QStringLiteral("<a>").repeated(300) +
           QStringLiteral("?></r>"),
       ""},
      {"equals signs in values", QStringLiteral("<a b=\"") + QStringLiteral("=").repeated(1000) + QStringLiteral("\"/>"), ""},
      {"a plain document type", QStringLiteral("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>"), ""},
      {"a text entity", QStringLiteral("<!DOCTYPE r [<!ENTITY e \"text\"><!-- <!ATTLIST r a CDATA 'x'> -->]><r>&e;</r>"), ""},
      {"an entity holding markup", QStringLiteral("<!DOCTYPE r [<!ENTITY e \"<a><a/></a>\">]><r>&e;</r>"),
       "XML 的文档类型定义中含有元素、属性或参数实体，不能读取。"},
      {"an entity holding a character reference", QStringLiteral("<!DOCTYPE r [<!ENTITY e \"&#60;a/>\">]><r>&e;</r>"),
       "XML 的文档类型定义中含有元素、属性或参数实体，不能读取。"},
      {"default attributes", QStringLiteral("<!DOCTYPE r [<!ATTLIST r a CDATA \"x\">]><r/>"),
       "XML 的文档类型定义中含有元素、属性或参数实体，不能读取。"},
      {"a parameter entity", QStringLiteral("<!DOCTYPE r [<!ENTITY % p \"x\"> %p;]><r/>"),
       "XML 的文档类型定义中含有元素、属性或参数实体，不能读取。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(VelXmlBoundsError(c.Text), S(c.Refusal));
    // Within the bounds the result must be a null QString, not merely an empty one; the comparison
    // above cannot tell them apart.
    EXPECT_EQ(VelXmlBoundsError(c.Text, S("某文件")).isNull(), !*c.Refusal);
    if (*c.Refusal) {
      EXPECT_EQ(VelXmlBoundsError(c.Text, S("某文件")), S("某文件：") + S(c.Refusal));
    }
    // The same bytes in the encodings files come in.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder gb("GB18030");
    // In UTF-16 each of these characters takes two bytes, so the bytes have to be decoded before
    // tags can be found in them.
    for (const QByteArray& bytes : {c.Text.toUtf8(), QByteArray(utf16(c.Text)), QByteArray(gb(c.Text))})
      EXPECT_EQ(VelXmlBoundsError(QByteArrayView(bytes)), S(c.Refusal));
  }
}

TEST(XmlBounds, DocumentReadersRefuseWithTheFileOrPartNamed) {
  QTemporaryDir dir;
  const QString deepFile = dir.filePath(S("深.xml"));
  QFile f(deepFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Nested(1000000).toUtf8());
  // Closing writes out what is still buffered, before VelLoadXmlFile opens the file by its name.
  f.close();
  // The cases below hold it by reference, so it has to live until the loop is done.
  const QString wide = Wide(100000);
  struct TCase {
    const char* Name;
    std::function<void()> Read;
    QString Expected;
  };
  // The readers differ in the name they put in front: the path of the file, the part named by the
  // caller, fixed words for report settings and the operation log, and none at all for bare bytes.
  const TCase cases[] = {
      {"VelLoadXmlFile", [&] { VelLoadXmlFile(deepFile); }, deepFile + S("：XML 的嵌套超过 256 层，不能读取。")},
      {"VelParseXml", [&] { VelParseXml(wide, S("功能“X”的脚本")); }, S("功能“X”的脚本：XML 元素“a”的属性超过 256 个，不能读取。")},
      {"VelParseXmlBytes", [&] { VelParseXmlBytes(Nested(300).toUtf8()); }, S("XML 的嵌套超过 256 层，不能读取。")},
      {"report settings", [&] { TVelReportConfig().SetXml(Nested(100000)); }, S("报表设置：XML 的嵌套超过 256 层，不能读取。")},
      {"operation log", [&] { VelReadDeletedRecord(QStringLiteral("<log>") + wide + QStringLiteral("</log>")); },
       S("日志内容：XML 元素“a”的属性超过 256 个，不能读取。")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorOf(c.Read), c.Expected);
  }
  // Within the bounds the document is read as before.
  EXPECT_EQ(VelParseXml(Nested(VelXmlMaxDepth, S("x"))).documentElement().text(), S("x"));
}

}  // namespace XmlBoundsTests
