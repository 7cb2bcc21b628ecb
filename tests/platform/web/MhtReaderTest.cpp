// Web archives: parts split and decoded, charsets, references, and the
// documents the reader refuses.
#include "base/VelError.h"
#include "platform/web/VelMhtReader.h"

#include <QImage>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// GB18030 contains GB2312 and GBK, so for the texts used here the same bytes serve under all three
// names.
QByteArray Gb18030(const QString& Text) {
  QStringEncoder e("GB18030");
  return e.encode(Text);
}

// "=XX" for every byte above 127 and "=", lines folded with soft breaks.
QByteArray QuotedPrintable(const QByteArray& Bytes) {
  QByteArray out;
  int column = 0;
  for (unsigned char c : Bytes) {
    // The bytes escaped here are 3D or 80 and above, so the hexadecimal number has two digits
    // without padding.
    QByteArray piece = (c >= 128 || c == '=') ? QByteArray("=") + QByteArray::number(c, 16).toUpper() : QByteArray(1, char(c));
    // The newline itself is counted further down, which brings the column from -1 to 0 for the
    // next line.
    if (c == '\n') column = -1;
    // The break goes in front of a whole piece, so an escape is not cut in two. Lines reach at
    // most 72 characters plus the "=", within the 76 the encoding allows.
    if (column + piece.size() > 72) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += int(piece.size());
  }
  return out;
}

// A complete picture and not just any bytes, because a test has QImage load it after decoding.
QByteArray PngBytes() { return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="); }

// Builds an archive of a page and a picture. HtmlPart has to be encoded already as the part's
// headers say, quoted-printable over GB bytes. With Closed false the final delimiter is left out,
// which gives a truncated document.
QByteArray Archive(const QByteArray& HtmlPart, bool Closed = true) {
  // The lines starting with a tab continue the Content-Type header. A delimiter line is "--" plus
  // the boundary, hence two more dashes below than in the parameter.
  QByteArray d = "MIME-Version: 1.0\r\n"
                 "Content-Type: multipart/related;\r\n"
                 "\tboundary=\"----=_NextPart_01\";\r\n"
                 "\ttype=\"text/html\"\r\n"
                 "\r\n"
                 "This is a multi-part message in MIME format.\r\n"
                 "\r\n"
                 "------=_NextPart_01\r\n"
                 "Content-Type: text/html; charset=\"gb2312\"\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n"
                 "Content-Location: file:///C:/faq/index.htm\r\n"
                 "\r\n";
  d += HtmlPart;
  // The line break before a delimiter belongs to the delimiter and not to the part. That is why
  // the page read back equals kPage with nothing after it.
  d += "\r\n------=_NextPart_01\r\n"
       "Content-Type: image/png\r\n"
       "Content-Transfer-Encoding: base64\r\n"
       "Content-Location: file:///C:/faq/images/dot.png\r\n"
       "Content-ID: <dot@velmor>\r\n"
       "\r\n";
  d += PngBytes().toBase64() + "\r\n";
  if (Closed) d += "------=_NextPart_01--\r\n";
  return d;
}

// The picture is named relative to the page, so finding it means resolving the name against the
// page's Content-Location.
const QString kPage = QStringLiteral("<html><body><p>常见问题：如何登录？</p><img src=\"images/dot.png\"></body></html>");

TEST(MhtReaderTest, ReadsGb2312QuotedPrintablePageWithBase64Picture) {
  TVelMhtDocument doc;
  doc.Parse(Archive(QuotedPrintable(Gb18030(kPage))));
  // The pointers taken below belong to doc and are used only while it lives.
  ASSERT_EQ(doc.Parts().size(), 2);
  const TVelMhtPart* root = doc.RootPart();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ContentType, QStringLiteral("text/html"));
  EXPECT_EQ(root->Charset, QStringLiteral("gb2312"));
  EXPECT_EQ(root->Text(), kPage);
  // The picture by its relative name, its full location and its id.
  for (const QString& ref : {QStringLiteral("images/dot.png"), QStringLiteral("file:///C:/faq/images/dot.png"),
                             QStringLiteral("cid:dot@velmor")}) {
    const TVelMhtPart* image = doc.FindPart(ref);
    ASSERT_NE(image, nullptr) << ref.toStdString();
    // Compared with the raw bytes: Body holds the content after the base64 has been undone.
    EXPECT_EQ(image->Body, PngBytes());
    EXPECT_FALSE(QImage::fromData(image->Body).isNull());
  }
  EXPECT_EQ(doc.FindPart(QStringLiteral("images/none.png")), nullptr);
  EXPECT_EQ(doc.FindPart(QStringLiteral("cid:none")), nullptr);
}

TEST(MhtReaderTest, RefusesMalformedAndOversizeDocuments) {
  const QByteArray page = QuotedPrintable(Gb18030(kPage));
  QByteArray noBoundary = Archive(page);
  // The text has to match the header in Archive byte for byte; otherwise nothing is replaced and
  // the case parses as a good archive.
  noBoundary.replace("\tboundary=\"----=_NextPart_01\";\r\n", "");
  QByteArray badBase64 = Archive(page);
  // "*" is outside the base64 alphabet, so a decoder that skips unknown characters would let this
  // through.
  badBase64.replace(PngBytes().toBase64(), "iVBORw0K*GgoAAAANSUhEUg");
  QByteArray oversize = Archive(page);
  // The padding alone is as long as the limit, so with the archive in front the document is over
  // it by the archive's length.
  oversize.append(QByteArray(TVelMhtDocument::MaxDocumentBytes, ' '));
  // Message is a fragment that the error text has to contain, so each case must fail for its own
  // reason and not just fail.
  const struct {
    const char* Name;
    QByteArray Data;
    const char* Message;
  } cases[] = {
      {"missing boundary", noBoundary, "分隔符"},
      {"truncated part", Archive(page, false), "没有结束"},
      {"bad base64", badBase64, "base64"},
      {"oversize", oversize, "超过"},
      {"no headers end", QByteArray("Content-Type: multipart/related; boundary=x"), "标头"},
      {"not an archive", QByteArray("Content-Type: application/zip\r\n\r\nPK"), "multipart"},
  };
  for (const auto& c : cases) {
    TVelMhtDocument doc;
    try {
      doc.Parse(c.Data);
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const EVelError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << c.Name << ": " << e.what();
    }
    // A failed parse leaves no parts behind, even where, as in the truncated case, the first part
    // was complete.
    EXPECT_TRUE(doc.Parts().isEmpty()) << c.Name;
  }
}

TEST(MhtReaderTest, DecodesTextByMarkCharsetOrContent) {
  const QString text = QStringLiteral("基本概念 ABC");
  QByteArray utf8Bom = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  // The names come in mixed case. Without a name the content decides: the GB bytes of this text
  // are not valid UTF-8. With a byte order mark the name is ignored, and the mark is not part of
  // the result.
  const struct {
    const char* Name;
    QByteArray Bytes;
    QString Charset;
  } cases[] = {
      {"gb2312 named", Gb18030(text), QStringLiteral("GB2312")},
      {"gbk named", Gb18030(text), QStringLiteral("gbk")},
      {"utf-8 named", text.toUtf8(), QStringLiteral("utf-8")},
      {"utf-8 unnamed", text.toUtf8(), QString()},
      {"gb18030 unnamed", Gb18030(text), QString()},
      {"mark wins over a wrong name", utf8Bom, QStringLiteral("gb2312")},
  };
  for (const auto& c : cases) EXPECT_EQ(VelDecodeWebText(c.Bytes, c.Charset), text) << c.Name;
  EXPECT_EQ(VelHtmlDeclaredCharset("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"),
            QStringLiteral("gb2312"));
  // Single quotes are accepted and the name comes back in lower case.
  EXPECT_EQ(VelHtmlDeclaredCharset("<meta charset='UTF-8'>"), QStringLiteral("utf-8"));
  // The word counts only inside a meta tag, not in the text of the page.
  EXPECT_EQ(VelHtmlDeclaredCharset("<p>charset=x</p>"), QString());
}

TEST(MhtReaderTest, QuotedPrintableKeepsStrayEqualsAndJoinsSoftBreaks) {
  // "=3D" becomes "=", and "=" at a line end joins the lines even with a space after it. "=ZZ" is
  // not hexadecimal and "=4" is cut short, so both stay as they are.
  EXPECT_EQ(VelDecodeQuotedPrintable("a=3Db=\r\nc= \r\nd=ZZ=4"), QByteArray("a=bcd=ZZ=4"));
}

TEST(MhtReaderTest, SinglePageArchiveAndStartParameter) {
  TVelMhtDocument single;
  // Without a multipart type the whole body is the one part and becomes the root.
  single.Parse("Content-Type: text/html; charset=utf-8\r\n\r\n<p>一</p>");
  ASSERT_NE(single.RootPart(), nullptr);
  EXPECT_EQ(single.RootPart()->Text(), QStringLiteral("<p>一</p>"));

  TVelMhtDocument started;
  // The start parameter names the root by its Content-ID, here the second part, so position alone
  // does not decide.
  started.Parse("Content-Type: multipart/related; boundary=b; start=\"<two>\"\r\n\r\n"
                "--b\r\nContent-Type: text/html\r\nContent-ID: <one>\r\n\r\n<p>1</p>\r\n"
                "--b\r\nContent-Type: text/html\r\nContent-ID: <two>\r\n\r\n<p>2</p>\r\n--b--\r\n");
  ASSERT_NE(started.RootPart(), nullptr);
  EXPECT_EQ(started.RootPart()->Text(), QStringLiteral("<p>2</p>"));
}

}  // namespace
