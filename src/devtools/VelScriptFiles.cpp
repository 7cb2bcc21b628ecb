/*
 * Converts script files between bytes and text, passing the encoding along in a TVelTextEncoding
 * so a file can be written back the way it was read. Decoding looks for a byte-order mark, then
 * for an XML declaration, and otherwise keeps the struct's default name. Encoding follows the name
 * and mark it is handed and does not consult the declaration in the text. Both directions raise
 * EVelError on failure.
 */
#include "devtools/VelScriptFiles.h"

#include "base/VelError.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

namespace VelScriptFilesImpl {

QString SF(const char* utf8) { return QString::fromUtf8(utf8); }

// The declared encoding of the XML declaration at the start of Head (read
// as Latin-1: the declaration is ASCII), normalised; empty for none.
QString DeclaredName(const QString& head) {
  static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
  const QRegularExpressionMatch m = decl.match(head);
  if (!m.hasMatch()) return {};
  const QString name = m.captured(1).trimmed().toUpper();
  // GB18030 contains GB2312 and GBK, so one decoder reads all three.
  if (name == QLatin1String("GB2312") || name == QLatin1String("GBK") || name == QLatin1String("GB18030")) return SF("GB18030");
  if (name == QLatin1String("UTF8")) return SF("UTF-8");
  return name;
}

}  // namespace VelScriptFilesImpl

using namespace VelScriptFilesImpl;

QString VelDecodeScriptFile(const QByteArray& Bytes, TVelTextEncoding* Encoding) {
  TVelTextEncoding enc;
  QByteArray body = Bytes;
  if (Bytes.startsWith("\xEF\xBB\xBF")) {
    enc = {SF("UTF-8"), true};
    body = Bytes.mid(3);
  } else if (Bytes.startsWith("\xFF\xFE")) {
    enc = {SF("UTF-16LE"), true};
    body = Bytes.mid(2);
  } else if (Bytes.startsWith("\xFE\xFF")) {
    enc = {SF("UTF-16BE"), true};
    body = Bytes.mid(2);
  } else {
    const QString declared = DeclaredName(QString::fromLatin1(Bytes.left(200)));
    if (!declared.isEmpty()) enc.Name = declared;
  }
  QStringDecoder decoder(enc.Name.toLatin1().constData());
  if (!decoder.isValid()) throw EVelError(SF("不支持的文字编码：%1").arg(enc.Name));
  // The conversion runs when the result becomes a QString, so hasError means something only after
  // this line.
  const QString text = decoder(body);
  if (decoder.hasError()) throw EVelError(SF("文件不是 %1 编码的文字。").arg(enc.Name));
  // Set last, so the caller's struct stays untouched when decoding raises.
  if (Encoding) *Encoding = enc;
  return text;
}

QByteArray VelEncodeScriptFile(const QString& Text, const TVelTextEncoding& Encoding) {
  // CR LF is folded first; otherwise each pair would become two line breaks.
  QStringList lines =
      QString(Text).replace(SF("\r\n"), SF("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
  // "A\n" splits into "A" and an empty part; dropping that part keeps the break appended below
  // from being doubled.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QString text = lines.join(SF("\r\n")) + SF("\r\n");
  QStringEncoder encoder(Encoding.Name.toLatin1().constData(),
                         Encoding.ByteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  if (!encoder.isValid()) throw EVelError(SF("不支持的文字编码：%1").arg(Encoding.Name));
  const QByteArray bytes = encoder(text);
  if (encoder.hasError()) throw EVelError(SF("文字不能用 %1 编码写出。").arg(Encoding.Name));
  return bytes;
}

TVelTextEncoding VelDeclaredEncoding(const QString& Text) {
  TVelTextEncoding enc;
  const QString declared = DeclaredName(Text.left(200));
  if (!declared.isEmpty()) enc.Name = declared;
  return enc;
}
