// The business server reads stored definition scripts into a small tree
// with a scanner of its own, and hands what the scanner does not take to
// QXmlStreamReader. Either way the tree must be the one the stream reader
// gives: the same tags, attributes, joined non-blank text (Null where
// there is none), and the null tree for text that is not well-formed.
#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"
#include "dorvane/objects/VelScriptTree.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

// The tree as lines: one per element (depth, tag, attributes in order,
// text with its Null marked), so that two trees compare as texts.
void Dump(const TVelScriptNode& n, int depth, QStringList& out) {
  if (n.IsNull()) {
    out << QStringLiteral("<null tree>");
    return;
  }
  QString line = QString(depth, QLatin1Char(' ')) + n.Tag.toString();
  for (const auto& [name, value] : n.Attrs) line += QStringLiteral(" %1=[%2]").arg(name.toString(), value.toString());
  line += n.OwnText.isNull() ? QStringLiteral(" text:null") : QStringLiteral(" text:[%1]").arg(n.OwnText.toString());
  out << line;
  for (const TVelScriptNode& c : n.Children) Dump(c, depth + 1, out);
}
QString Dump(const TVelScriptTree& tree) {
  QStringList lines;
  Dump(tree.Root(), 0, lines);
  return lines.join(QLatin1Char('\n'));
}

TEST(ScriptTree, ReadsAsTheStreamReaderReads) {
  struct TCase {
    const char* Xml;
    bool Scanned;  // the own scanner reads it without the stream reader
  };
  const TCase cases[] = {
      // The common form.
      {"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Function Version=\"4.31.02\">\n\t<Buttons>\n\t\t<Button Caption=\"打印\\预览\" "
       "ClassName=\"TVelPrint\" Hint=\"\"/>\n\t</Buttons>\n\t<Nodes><Node Caption='a'>\n<Parameters><K>v</K><未命名节点/></Parameters>"
       "</Node></Nodes>\n</Function>\n",
       true},
      {"<F/>", true},
      {"<?xml version='1.0' standalone='yes'?><F/>", true},
      {"<F><A></A><B/><C> </C></F>", true},
      // Text: entities and references joined into one piece, comments
      // splitting pieces, CDATA kept also when blank, line ends made LF.
      {"<F>x &lt; &gt; &amp; &quot;&apos; y</F>", true},
      {"<F>&lt; &gt;</F>", true},
      {"<F>ab<!-- c -->cd &#32; &#x41;&#x4E2D;&#128512;</F>", true},
      {"<F>  <![CDATA[  ]]>  <![CDATA[a<b]]>\t</F>", true},
      {"<F>l1\r\nl2\rl3<![CDATA[c1\r\nc2\r]]></F>", true},
      {"<F>  <!--x-->  <A/>  tail </F>", true},
      {"<F>one<A>two</A>three</F>", true},
      {"<F>a]b]]c</F>", true},
      {"<F>a&#13;b&#10;c&#9;d\r\n</F>", true},
      {"<F>x&#13;<![CDATA[&#10;]]></F>", true},
      // Attributes: line ends and tabs made blanks, references kept.
      {"<F x=\"1\r\n2\t3\n4&#10;5&#9;6\" y='\"q\"' z=\"a&amp;b&lt;c\" e=\"\"/>", true},
      {"<F\n\tA = \"1\"\r\n\tB='2' />", true},
      {"<F></F >", true},
      {"<F><!----></F><!-- after -->\n", true},
      // Left to the stream reader: well-formed, outside the common form.
      {"<!DOCTYPE F><F/>", false},
      {"<?xml version=\"1.0\"?><?pi data?><F><?pi x?>t</F>", false},
      {"<x:F xmlns:x=\"urn:a\"><x:A x:b=\"1\"/></x:F>", false},
      {"<F xmlns=\"urn:a\"><A/></F>", false},
      {"<F>&#32;</F>", false},
      {"<F>&#10;\t</F>", false},
      {"<F><![CDATA[]]></F>", false},
      {"<F\xC3\xA9 \xC3\xA9=\"1\"/>", false},
      {" <?xml version=\"1.0\"?><F/>", false},
      {"<?xml version=\"1.1\"?><F/>", false},
      // Not well-formed: the null tree.
      {"", false},
      {"   ", false},
      {"<F>", false},
      {"<F></G>", false},
      {"</F>", false},
      {"<F x='1' x='2'/>", false},
      {"<F x='1'y='2'/>", false},
      {"<F x=1/>", false},
      {"<F x='<'/>", false},
      {"<F>]]></F>", false},
      {"<F>&unknown;</F>", false},
      {"<F>&#0;</F>", false},
      {"<F>&#xD800;</F>", false},
      {"<F>&lt</F>", false},
      {"<F/><G/>", false},
      {"<F/>text", false},
      {"text<F/>", false},
      {"<F><!-- a -- b --></F>", false},
      {"<F><!-- a ---></F>", false},
      {"<F><![CDATA[a</F>", false},
      {"<F a='1'", false},
      {"<F>\x01</F>", false},
      {"<1F/>", false},
  };
  for (const TCase& c : cases) {
    const QString xml = U8(c.Xml);
    SCOPED_TRACE(c.Xml);
    EXPECT_EQ(Dump(TVelScriptTree::Read(xml)).toStdString(), Dump(TVelScriptTree::ReadByStreamReader(xml)).toStdString());
    EXPECT_EQ(TVelScriptTree::ScannerReads(xml), c.Scanned);
  }
  // A byte-order mark left in the text is left to the stream reader.
  const QString marked = QChar(0xFEFF) + U8("<F a='1'/>");
  EXPECT_FALSE(TVelScriptTree::ScannerReads(marked));
  EXPECT_EQ(Dump(TVelScriptTree::Read(marked)).toStdString(), Dump(TVelScriptTree::ReadByStreamReader(marked)).toStdString());
}

TEST(ScriptTree, NullAndEmptyTextsAsTheStreamReaderGivesThem) {
  const TVelScriptTree tree = TVelScriptTree::Read(U8("<F a=\"\"><E></E><T>x</T><M>a<B>b</B>c</M></F>"));
  const TVelScriptNode& f = tree.Root();
  ASSERT_FALSE(f.IsNull());
  EXPECT_TRUE(f.HasAttr(QLatin1StringView("a")));
  EXPECT_FALSE(f.AttrText("a").isNull());
  EXPECT_TRUE(f.AttrText("a").isEmpty());
  EXPECT_TRUE(f.AttrText("missing").isNull());
  EXPECT_FALSE(f.Attr("a").isNull());
  EXPECT_TRUE(f.Attr("missing").isNull());
  EXPECT_TRUE(f.Child("E").Text().isNull());
  EXPECT_EQ(f.Child("T").Text(), U8("x"));
  EXPECT_EQ(f.Child("M").Text(), U8("acb"));
  EXPECT_TRUE(f.Child("Missing").IsNull());
  int count = 0;
  f.Each("T", [&](const TVelScriptNode&) { ++count; });
  EXPECT_EQ(count, 1);
  // A moved tree keeps what it views.
  TVelScriptTree moved = TVelScriptTree::Read(U8("<F a=\"x&amp;y\">t&lt;u</F>"));
  const TVelScriptTree kept = std::move(moved);
  EXPECT_EQ(kept.Root().AttrText("a"), U8("x&y"));
  EXPECT_EQ(kept.Root().Text(), U8("t<u"));
}

// Every definition script the program folder and the demo carry (the
// scripts the suites store) is read by the scanner alone, into the tree
// the stream reader gives.
TEST(ScriptTree, EveryShippedScriptIsScannedAsTheStreamReaderReadsIt) {
  int files = 0;
  for (const char* folder : {"/data/Script", "/data/demo/Script"}) {
    const QDir dir(QStringLiteral(VELMOR_TEST_SOURCE_DIR) + QLatin1String(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
      const QString xml = VelDecodeXmlBytes(f.readAll());
      SCOPED_TRACE(name.toStdString());
      const TVelScriptTree byReader = TVelScriptTree::ReadByStreamReader(xml);
      ASSERT_FALSE(byReader.Root().IsNull());
      EXPECT_TRUE(TVelScriptTree::ScannerReads(xml));
      EXPECT_EQ(Dump(TVelScriptTree::Read(xml)).toStdString(), Dump(byReader).toStdString());
      ++files;
    }
  }
  EXPECT_GT(files, 100);
}

// A script nested beyond the XML bounds would be freed element by element
// down its nesting; one with an element of too many attributes would hold
// the stream reader for minutes. Both are refused before either reader
// builds anything, naming the function; at the bounds they are read.
TEST(ScriptTree, ScriptsBeyondTheXmlBoundsAreRefusedNamingTheFunction) {
  auto nested = [](int depth, const char* open) {
    return QString::fromUtf8(open).repeated(depth) + QStringLiteral("</a>").repeated(depth);
  };
  auto attributes = [](int count) {
    QString xml = QStringLiteral("<F");
    for (int i = 0; i < count; ++i) xml += QStringLiteral(" a%1=\"\"").arg(i);
    return xml + QStringLiteral("/>");
  };
  const QString wide = attributes(50000);
  struct TCase {
    const char* Name;
    QString Xml;
    const char* Message;
  };
  const TCase cases[] = {
      {"a million levels", nested(1000000, "<a>"), "XML 的嵌套超过 256 层，不能读取。"},
      // Left to the stream reader by the scanner (a reference it does not take).
      {"deep with what the scanner leaves", nested(300, "<a>&#1;"), "XML 的嵌套超过 256 层，不能读取。"},
      {"wide", wide, "XML 元素“F”的属性超过 256 个，不能读取。"},
      {"one attribute too many", attributes(VelXmlMaxAttributes + 1), "XML 元素“F”的属性超过 256 个，不能读取。"},
      {"one level too deep", nested(VelXmlMaxDepth + 1, "<a>"), "XML 的嵌套超过 256 层，不能读取。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& read : {&TVelScriptTree::Read, &TVelScriptTree::ReadByStreamReader}) {
      try {
        read(c.Xml, U8("功能“销售订单”的脚本"));
        ADD_FAILURE() << "read";
      } catch (const EVelError& e) {
        EXPECT_EQ(e.Message(), U8("功能“销售订单”的脚本：") + U8(c.Message));
      }
    }
  }
  // At the bounds: 256 open levels with an empty element inside the
  // deepest, and an element of 256 attributes, read by the scanner.
  QString deepest = nested(VelXmlMaxDepth, "<a>");
  deepest.insert(VelXmlMaxDepth * 3, QStringLiteral("<b/>"));
  EXPECT_TRUE(TVelScriptTree::ScannerReads(deepest));
  const TVelScriptTree atBound = TVelScriptTree::Read(deepest);
  int depth = 1;
  for (const TVelScriptNode* n = &atBound.Root(); !n->Children.empty(); n = &n->Children.front()) ++depth;
  EXPECT_EQ(depth, VelXmlMaxDepth + 1);
  EXPECT_TRUE(TVelScriptTree::ScannerReads(attributes(VelXmlMaxAttributes)));
  EXPECT_EQ(TVelScriptTree::Read(attributes(VelXmlMaxAttributes)).Root().Attrs.size(), size_t(VelXmlMaxAttributes));
}

}  // namespace
