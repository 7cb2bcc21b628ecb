/*
 * Checks the script parser by differential testing: the same decoded string goes to VelParseXml
 * and VelParseScriptXml, and the DOM's answer is the expected one, so few results are written out
 * by hand. Accepted texts go through ExpectSameAsDom, which parses both ways and hands the two
 * roots to the recursive ExpectSame. Rejected texts are compared by the message VelErrorOf
 * returns, an empty message meaning that the parse succeeded. The inputs are script files on disk,
 * hand-picked forms and pseudo-random mutations; the remaining tests cover memory use, null
 * elements and the attribute and child shorthands.
 */
#include "DesignRowsFixture.h"
#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "definitions/VelScriptXml.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

#include <malloc.h>

// The builders' script tree holds what a QDomDocument of the same text holds
// for everything they read: element names and order, attributes, the text
// of every element (null and empty alike), and the error of a bad text.
namespace ScriptXmlTest {

// The length is found from the terminating zero, so a case cannot hold a NUL character itself; the
// bad-text cases write it as the reference &#0; instead.
QString Txt(const char* utf8) { return QString::fromUtf8(utf8); }

// Walks both trees in step, depth first, with where growing into a path such as name/F/A that
// labels failures. A failed ASSERT in here leaves just this call, so the caller goes on with the
// siblings.
void ExpectSame(const TVelScriptElement& tree, const QDomElement& dom, const QString& where) {
  ASSERT_EQ(tree.isNull(), dom.isNull()) << qPrintable(where);
  if (dom.isNull()) return;
  const QString path = where + QLatin1Char('/') + dom.tagName();
  EXPECT_EQ(tree.tagName(), dom.tagName()) << qPrintable(path);
  const QString text = tree.text();
  EXPECT_EQ(text, dom.text()) << qPrintable(path);
  // QString compares a null string equal to an empty one, so the line above would pass for either;
  // nullness needs its own check.
  EXPECT_EQ(text.isNull(), dom.text().isNull()) << qPrintable(path);
  const QDomNamedNodeMap attributes = dom.attributes();
  for (int i = 0; i < attributes.count(); ++i) {
    const QDomAttr a = attributes.item(i).toAttr();
    EXPECT_TRUE(tree.hasAttribute(a.name())) << qPrintable(path + QLatin1Char('@') + a.name());
    // The default "?" separates a missing attribute from one that is present but empty: the first
    // reads as "?", the second as an empty string.
    const QString value = tree.attribute(a.name(), QStringLiteral("?"));
    EXPECT_EQ(value, a.value()) << qPrintable(path + QLatin1Char('@') + a.name());
    EXPECT_EQ(value.isNull(), dom.attribute(a.name()).isNull()) << qPrintable(path + QLatin1Char('@') + a.name());
  }
  EXPECT_FALSE(tree.hasAttribute(u"NoSuchAttribute")) << qPrintable(path);
  TVelScriptElement t = tree.firstChildElement();
  QDomElement d = dom.firstChildElement();
  // The DOM drives the loop. If the tree has fewer children, t becomes null and the nested call
  // fails its first ASSERT; stepping on from a null t is harmless because its next sibling is null
  // too. Extra children in the tree leave t non-null after the loop.
  for (; !d.isNull(); d = d.nextSiblingElement(), t = t.nextSiblingElement()) ExpectSame(t, d, path);
  EXPECT_TRUE(t.isNull()) << qPrintable(path + QStringLiteral(": more children than the DOM"));
  // A look-up by name finds the element the DOM finds.
  for (QDomElement c = dom.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
    EXPECT_EQ(tree.firstChildElement(c.tagName()).text(), dom.firstChildElement(c.tagName()).text()) << qPrintable(path);
}

void ExpectSameAsDom(const QString& xml, const QString& what) {
  const QDomDocument dom = VelParseXml(xml);
  const TVelScriptDocument tree = VelParseScriptXml(xml);
  ExpectSame(tree.documentElement(), dom.documentElement(), what);
}

TEST(ScriptXml, SameTreeAsTheDomForEveryShippedScript) {
  QStringList files;
  const QDir scripts(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data/Script"));
  for (const QString& f : scripts.entryList({QStringLiteral("*.txt")}, QDir::Files)) files << scripts.filePath(f);
  // entryList does not descend into subfolders, so the upgrade folder is listed by name beside its
  // parent.
  for (const char* folder : {"", "/upgrade"}) {
    const QDir fixtures(QStringLiteral(VEL_DEFINITIONS_FIXTURES) + QString::fromLatin1(folder));
    for (const QString& f : fixtures.entryList({QStringLiteral("*.xml")}, QDir::Files)) files << fixtures.filePath(f);
  }
  // A missing folder gives an empty list rather than an error, and the loop below would then pass
  // without comparing anything.
  ASSERT_GT(files.size(), 10);
  for (const QString& name : files) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    ExpectSameAsDom(VelDecodeXmlBytes(f.readAll()), name);
  }
}

TEST(ScriptXml, SameTreeAsTheDomForTheTextForms) {
  const struct {
    const char* Name;
    const char* Xml;
  } cases[] = {
      {"declaration, comments and instructions",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--a--><?pi x?><F><!--b--><A>x<!--c-->y</A><?pi y?></F><!--d-->"},
      {"blank texts between elements are dropped", "<F>\n  <A> </A>\n\t<B>\r\n</B></F>"},
      {"ideographic and no-break spaces count as blanks", "<F><A>\xe3\x80\x80</A><B>\xc2\xa0</B><C> \xe3\x80\x80x </C></F>"},
      {"texts of the children in document order", "<F>a<A>b<B>c</B>d</A>e<C/>f</F>"},
      {"CDATA, blank or not", "<F><A><![CDATA[ <x> & ]]></A><B><![CDATA[   ]]></B><C>a<![CDATA[b]]>c</C>"
       "<D><![CDATA[\xe3\x80\x80]]></D><E><![CDATA[]]></E></F>"},
      {"entity and character references", "<F A=\"&lt;&amp;&gt;&quot;&apos;&#x4E2D;\">&lt;x&gt; &#20013;&#x6587;</F>"},
      {"empty element, empty and blank attributes", "<F><A/><B></B><C X=\"\" Y=\"  \" Z=\"a&#10;b\"/></F>"},
      {"names with a prefix and no namespace declared", "<a:F b:X=\"1\"><c:A>t</c:A></a:F>"},
      {"the same name several times", "<F><A N=\"1\"/><B/><A N=\"2\">t</A><A/></F>"},
      {"Chinese names, references in attributes, line ends",
       "<F \xe5\x90\x8d=\"a&amp;b\r\nc\td\ne&#10;f&#13;g\" B='x\"y'>\r\n<\xe5\x8f\x82\xe6\x95\xb0>a\r\nb\rc&#13;d</\xe5\x8f\x82\xe6\x95\xb0 >"
       "<C><![CDATA[a&amp;\r\nb]]></C><D>x > y ] ]] z</D></F >"},
      {"declarations", "<?xml version='1.0' encoding='GB2312' standalone='yes' ?><F>x</F>"},
      {"declaration without encoding", "<?xml version=\"1.0\"?>\r\n<F/>\r\n<!-- end -->\r\n"},
      {"characters beyond the basic plane", "<F A=\"\xf0\x9f\x98\x80\">\xf0\xa0\x80\x80</F>"},
      {"references beyond the basic plane", "<F A=\"&#x1F600;\">&#x10000;&#65536;</F>"},
      {"a document type with an internal entity",
       "<!DOCTYPE F [<!ENTITY e \"expanded\">]><F A=\"&e;\"><B>&e; text</B></F>"},
  };
  // Both parsers must accept these texts. An error thrown here is not caught by the helper and
  // fails the test.
  for (const auto& c : cases) ExpectSameAsDom(Txt(c.Xml), QString::fromLatin1(c.Name));
}

TEST(ScriptXml, BadTextRaisesTheDomParseError) {
  const char* const cases[] = {
      "",
      "   ",
      "<F>",
      "<F><A></F>",
      "<F/><G/>",
      "<F/>text",
      "text<F/>",
      "<F>&undeclared;</F>",
      "<F A=\"1\" A=\"2\"/>",
      "<F A=\"<\"/>",
      "<F>\x01</F>",
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><F/>",
      " <?xml version=\"1.0\"?><F/>",
      "<?xml version=\"1.0\" encoding=\"9x\"?><F/>",
      "<F A=\"1\"B=\"2\"/>",
      "<F A=1/>",
      "<F>a]]>b</F>",
      "<F><!-- a -- b --></F>",
      "<F>&#0;</F>",
      "<F>&#xD800;</F>",
      "<F>&lt</F>",
      "<F>\xef\xbf\xbe</F>",
      "<F></G>",
      "<F><A></F></A>",
      "<1F/>",
      "<F><!-- x",
      "<F A=\"x",
  };
  for (const char* xml : cases) {
    const QString text = Txt(xml);
    // Both parsers get the same label as second argument, so a message that includes it can still
    // match.
    const QString expected = VelErrorOf([&] { VelParseXml(text, QStringLiteral("脚本")); });
    // Without this check a text that both parsers accept would give two empty messages, which
    // compare equal and pass.
    ASSERT_FALSE(expected.isEmpty()) << xml;
    EXPECT_EQ(VelErrorOf([&] { VelParseScriptXml(text, QStringLiteral("脚本")); }), expected) << xml;
  }
}

// Texts a few characters away from a script, good and bad alike: each gives
// the DOM's tree or the DOM's error.
TEST(ScriptXml, MutatedScriptsGiveTheDomTreeOrItsError) {
  const QString script = Txt(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n<Function Version=\"4.31.02\">\r\n"
      "\t<Attribute><Caption>\xe4\xb8\x9a\xe5\x8a\xa1 &amp; x</Caption><Level>0</Level></Attribute>\r\n"
      "\t<Buttons><B Caption=\"a&lt;b\" Visible='\xe6\x98\xaf'/><B Caption=\"c\"><Parameters><P>1</P></Parameters></B></Buttons>\r\n"
      "\t<Filters><F><WhereStr><![CDATA[a < b]]> and c</WhereStr></F></Filters>\r\n</Function>\r\n");
  // The last two characters are appended as QChar; a lone surrogate such as 0xD800 has no valid
  // UTF-8 form, so Txt could not produce it.
  const QString alphabet = Txt("<>/&;\"'= \r\n\t!-[]?#xa:\xe4\xb8\xad\xe3\x80\x80\x01") + QChar(0xFFFE) + QChar(0xD800);
  // The fixed seed gives the same 1500 texts in each run, so a failure can be repeated. Adding or
  // reordering calls to next changes the texts that follow.
  quint32 seed = 20261217;
  // Returns a number from 0 to n - 1; n must be above zero. The unsigned product wraps at 32 bits
  // by design, and the shift drops the low bits, which repeat quickly in such a generator: the
  // lowest one simply alternates.
  const auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % quint32(n));
  };
  for (int round = 0; round < 1500; ++round) {
    QString text = script;
    // One to three edits per text. The size is read again for each edit because inserts and
    // removals change it; the script is far longer than three characters, so it never reaches
    // zero.
    for (int m = 1 + next(3); m > 0; --m) {
      const int at = next(int(text.size()));
      const QChar c = alphabet.at(next(int(alphabet.size())));
      switch (next(3)) {
        case 0: text.insert(at, c); break;
        case 1: text[at] = c; break;
        default: text.remove(at, 1); break;
      }
    }
    // The DOM decides which comparison applies: a text it rejects must give the same message, a
    // text it accepts must give the same tree.
    const QString domError = VelErrorOf([&] { VelParseXml(text); });
    if (!domError.isEmpty()) {
      EXPECT_EQ(VelErrorOf([&] { VelParseScriptXml(text); }), domError) << qPrintable(text);
      continue;
    }
    // The mutated text doubles as the label, so a failure prints the input that caused it.
    ExpectSameAsDom(text, text);
  }
}

// A text is kept once however deep it stands: 250 levels around a text of
// 2 M characters hold about the text itself, not a copy for each level
// (which would be a gigabyte), and every level reads the whole text.
TEST(ScriptXml, ADeepTextIsKeptOnce) {
  const int depth = 250, length = 2 * 1024 * 1024;
  QString xml;
  for (int i = 0; i < depth; ++i) xml += QStringLiteral("<E>");
  xml += QString(length, QLatin1Char('x'));
  for (int i = 0; i < depth; ++i) xml += QStringLiteral("</E>");
  // The heap's blocks in use, the large ones the allocator maps apart included.
  const auto inUse = [] {
    // A block of several megabytes is normally mapped outside the heap arenas and counted in
    // hblkhd, not in uordblks, so the sum is needed to see the long text at all.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
  };
  // Taken after xml is built, so the input string is not counted as held by the tree.
  const qint64 before = inUse();
  const TVelScriptDocument doc = VelParseScriptXml(xml);
  // Measured before any text is read, so strings made by text() stay out of the figure.
  const qint64 held = inUse() - before;
  // QString uses 2 bytes a character, so the text takes 4 MiB and the limit of 16 MiB leaves room
  // for four copies; one copy per level would take about 1000 MiB.
  EXPECT_LT(held, qint64(length) * 2 * 4) << "bytes held by the tree";
  TVelScriptElement e = doc.documentElement();
  // The root is already level 1, so 249 steps reach the innermost of the 250 elements.
  for (int level = 1; level < depth; ++level) e = e.firstChildElement();
  ASSERT_FALSE(e.isNull());
  EXPECT_EQ(e.text().size(), length);
  EXPECT_EQ(doc.documentElement().text().size(), length);
}

TEST(ScriptXml, NullElementReadsAsNothing) {
  // Callers can chain look-ups without testing each step, and ExpectSame itself steps past the
  // last sibling this way.
  const TVelScriptElement none;
  EXPECT_TRUE(none.tagName().isEmpty());
  EXPECT_TRUE(none.text().isNull());
  EXPECT_EQ(none.attribute(u"A", QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_TRUE(none.firstChildElement().isNull());
  EXPECT_TRUE(none.nextSiblingElement().isNull());
  EXPECT_TRUE(ScriptChildren(none).isEmpty());
  EXPECT_TRUE(ScriptChildText(none, "A").isNull());
}

TEST(ScriptXml, ShorthandsReadAttributesAsTheDomShorthandsDo) {
  const QString xml = Txt("<F Y=\"是\" N=\"否\" I=\" 12 \" J=\"x\" E=\"\"><P UseIn=\"SQLite\">s</P><P>a</P><P UseIn=\"PostgreSQL\">p</P></F>");
  const TVelScriptDocument doc = VelParseScriptXml(xml);
  const TVelScriptElement tree = doc.documentElement();
  const QDomDocument dom = VelParseXml(xml);
  const QDomElement root = dom.documentElement();
  // Trying both defaults shows whether a result comes from the attribute or from the default,
  // including for the unrecognised "x", the empty value and the missing name.
  for (const char* name : {"Y", "N", "J", "E", "Missing"})
    for (bool def : {false, true}) EXPECT_EQ(ScriptFlag(tree, name, def), ScriptFlag(root, name, def)) << name;
  for (const char* name : {"I", "J", "E", "Missing"}) EXPECT_EQ(ScriptInt(tree, name, 7), ScriptInt(root, name, 7)) << name;
  // "Access" matches no UseIn in the text, so it covers the choice made when no child names the
  // requested kind.
  for (const char* kind : {"SQLite", "PostgreSQL", "Access"})
    EXPECT_EQ(ScriptChildUseIn(tree, u"P", QString::fromLatin1(kind)).text(),
              FindChildNodeUseIn(root, QStringLiteral("P"), QString::fromLatin1(kind)).text())
        << kind;
  EXPECT_EQ(ScriptChildText(tree, "P"), GetChildText(root, QStringLiteral("P")));
}

}  // namespace ScriptXmlTest
