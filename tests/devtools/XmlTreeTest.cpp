// The light XML tree writes exactly what the document object's writer
// writes for the same document: layout, attribute order, escapes, the
// characters XML cannot hold, and the GB18030 bytes.
#include "core/VelConfiguration.h"
#include "devtools/VelXmlTree.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

void ExpectSameAsDocument(const QDomDocument& doc) {
  const std::unique_ptr<TVelXmlNode> tree = VelXmlTreeFromDom(doc);
  ASSERT_TRUE(tree);
  EXPECT_EQ(VelXmlTreeToText(*tree).toStdString(), VelXmlToText(doc).toStdString());
  EXPECT_EQ(VelXmlTreeToBytes(*tree), VelXmlToBytes(doc));
}

TEST(XmlTree, ParsedDocumentsAreWrittenAsTheDocumentObjectWritesThem) {
  const char* const cases[] = {
      "<F/>",
      "<F><A/><B><C/></B><D>text</D><E></E></F>",
      // Attributes: Name first, then by name, also names alike in their
      // first characters, and names that are not Latin.
      "<F Zeta=\"1\" Name=\"n\" MasterTable=\"t\" MasterField=\"f\" Mast=\"m\" Ma=\"a\" 名称=\"中\" Alpha=\"\"/>",
      // Mixed content, text after child elements, white space kept in text.
      "<F>one<A/>two<B>x</B>three\n\tfour</F>",
      // Comments, CDATA (with its end marker inside), instructions.
      "<?xml version=\"1.0\"?><!--top--><F><!--c1--><A><!--c2--></A><B><![CDATA[a]]]]><![CDATA[>b<&]]></B>"
      "<?pi data?><?bare?><C>t<!--after text--></C></F><!--end-->",
      // Escapes in text and attributes, line breaks in attributes.
      "<F A=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13;\">&lt;&gt;&amp;\"'\t\r\n</F>",
      // Characters beyond the basic plane, Chinese text.
      "<F A=\"\xF0\x9F\x98\x80\">\xE4\xB8\xAD\xE6\x96\x87\xF0\xA0\x80\x80</F>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(T(text)));
    ExpectSameAsDocument(doc);
  }
}

TEST(XmlTree, CharactersXmlCannotHoldAreLeftOutAlike) {
  // Control characters, U+FFFE and U+FFFF, and a lone surrogate can only
  // come from code; both writers must give the same text for them.
  const QString nasty = QString::fromUtf16(u"a\u0001b\u000Bc\u000Cd\u001Fe\uFFFEf\uFFFFg\t\n\rh") + QChar(0xD800) + T("i");
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(T("F"));
  doc.appendChild(root);
  root.setAttribute(T("A"), nasty);
  root.appendChild(doc.createTextNode(nasty));
  QDomElement child = doc.createElement(T("C"));
  child.setAttribute(T("Name"), T("x"));
  root.appendChild(child);
  ExpectSameAsDocument(doc);

  // A pair of surrogates split over two text nodes written one after the
  // other is one character of the written text.
  QDomDocument split = CreateXmlDocument();
  QDomElement e = split.createElement(T("F"));
  split.appendChild(e);
  e.appendChild(split.createTextNode(T("a") + QChar(0xD83D)));
  e.appendChild(split.createTextNode(QString(QChar(0xDE00)) + T("b")));
  ExpectSameAsDocument(split);
}

TEST(XmlTree, EmptyDocumentGivesTheDeclarationAlone) {
  // The declaration a new document holds is not written twice.
  ExpectSameAsDocument(CreateXmlDocument());
}

TEST(XmlTree, BorrowedAndOwnedValuesAndTextChildren) {
  const QString kept = T("借用的值");
  TVelXmlNode root(T("F"));
  TVelXmlNode& a = root.Add(T("A"));
  a.SetAttributeView(T("B"), kept);
  a.SetAttribute(T("Name"), T("自己的值"));
  root.AddText(T("Empty"), QString());
  root.AddText(T("Full"), T("x<y"));
  EXPECT_THROW(root.AddText(T("1bad"), T("x")), std::exception);
  EXPECT_EQ(a.Attribute(u"B"), kept);
  EXPECT_TRUE(a.Attribute(u"C").isNull());
  EXPECT_EQ(VelXmlTreeToText(root), T("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<F>\n\t<A Name=\"自己的值\" B=\"借用的值\"/>\n"
                                      "\t<Empty/>\n\t<Full>x&lt;y</Full>\n</F>\n"));
}

}  // namespace
