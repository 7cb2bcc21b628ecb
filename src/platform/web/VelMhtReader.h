#pragma once
// Web archives (.mht, "multipart/related"): the page and its pictures in one
// file. The reader splits the document into its parts, undoes base64 and
// quoted-printable, and finds a part by "cid:" or by its Content-Location.
// A document that breaks the format, or exceeds the limits, raises
// EVelError with a message and yields nothing.
#include <QByteArray>
#include <QString>
#include <QVector>

struct TVelMhtPart {
  QString ContentType;  // "text/html", in small letters, without parameters
  QString Charset;      // in small letters; empty when the part names none
  QString Location;     // Content-Location as written
  QString ContentId;    // Content-ID without its angle brackets
  QByteArray Body;      // decoded from its transfer encoding

  // The body as text, by its charset (VelDecodeWebText).
  QString Text() const;
};

class TVelMhtDocument {
public:
  static constexpr qint64 MaxDocumentBytes = 32 * 1024 * 1024;
  static constexpr int MaxParts = 2000;

  // Parses Data; raises EVelError on a malformed or oversize document.
  void Parse(const QByteArray& Data);
  // Reads and parses a file; raises EVelError when it cannot be read.
  void LoadFromFile(const QString& FileName);

  const QVector<TVelMhtPart>& Parts() const { return FParts; }
  // The page: the part the "start" parameter names, else the first HTML
  // part, else the first part.
  const TVelMhtPart* RootPart() const;
  // The part a reference of the page names: "cid:<id>", or a location,
  // absolute or relative to the root's location; nullptr when none.
  const TVelMhtPart* FindPart(const QString& Reference) const;

private:
  QVector<TVelMhtPart> FParts;
  QString FStart;
};

// Bytes of a web page or part as text: a byte-order mark decides; else the
// charset given (GB2312, GBK and GB18030 are read as GB18030; UTF-8); else
// UTF-8 when the bytes are valid UTF-8, else GB18030.
QString VelDecodeWebText(const QByteArray& Bytes, const QString& Charset = QString());
// The charset a page declares in a <meta> tag within its first 2 KiB ("" when none).
QString VelHtmlDeclaredCharset(const QByteArray& Bytes);
// Quoted-printable and base64 bodies; base64 raises EVelError on bad input.
QByteArray VelDecodeQuotedPrintable(const QByteArray& Data);
QByteArray VelDecodeBase64Strict(const QByteArray& Data);
