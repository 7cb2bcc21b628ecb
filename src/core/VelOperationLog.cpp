/*
 * Turns a deleted record into a small XML log text and reads such a text back into a table name
 * and a field list. The writer takes values already made into text, and VelLoggedValueText gives a
 * stored value that form. The reader checks size and bounds before it parses, then walks the
 * root's children once and raises EVelError when a required part is missing.
 */
#include "core/VelOperationLog.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "base/VelXmlBounds.h"

#include <QDate>
#include <QDateTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace VelOperationLogImpl {

QString OpLogText(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kOpLogRecord = QStringLiteral("recordparam");
const QString kOpLogSession = QStringLiteral("sessionparam");

// The position and message come from the reader's current state, so call this before the reader is
// used again.
[[noreturn]] void RaiseOpLogParser(const QXmlStreamReader& reader) {
  throw EVelError(OpLogText("第 %1 行第 %2 列：%3").arg(reader.lineNumber()).arg(reader.columnNumber()).arg(reader.errorString()));
}

// The text of the current element (its child elements' texts too), the
// reader left on its end.
QString OpLogElementText(QXmlStreamReader& reader) {
  const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
  if (reader.hasError()) RaiseOpLogParser(reader);
  return text;
}

}  // namespace VelOperationLogImpl

using namespace VelOperationLogImpl;

QString VelLoggedValueText(const QVariant& Value) {
  if (VarIsEmptyOrNull(Value)) return QString();
  switch (Value.typeId()) {
    case QMetaType::QDate:
      return Value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Fractions of a second are lost here: 10:20:30.456 is kept as 10:20:30.
    case QMetaType::QDateTime:
      return Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime:
      return Value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
      return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
      // Seventeen significant digits let a double be read back exactly; 0.1 becomes
      // "0.10000000000000001".
      return QString::number(Value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
      return QString::fromUtf8(Value.toByteArray());
    default:
      return Value.toString();
  }
}

QString VelDeletedRecordXml(const QString& Table, const TVelLoggedFields& Fields, const TVelLoggedFields& Session) {
  QString xml;
  QXmlStreamWriter w(&xml);
  w.writeStartElement(QStringLiteral("log"));
  w.writeStartElement(kOpLogRecord);
  for (const auto& [name, value] : Fields) w.writeTextElement(name, value);
  w.writeEndElement();
  w.writeStartElement(kOpLogSession);
  // The table goes before the Session entries because the reader takes the first element of this
  // name.
  w.writeTextElement(OpLogText("会话信息.操作表名"), Table);
  for (const auto& [name, value] : Session) w.writeTextElement(name, value);
  w.writeEndElement();
  w.writeEndElement();
  return xml;
}

TVelLoggedRecord VelReadDeletedRecord(const QString& Xml) {
  if (Xml.size() > VelOperationLogMaxChars) throw EVelError(OpLogText("日志内容超过 %1 个字符，不予读取。").arg(VelOperationLogMaxChars));
  VelRequireXmlBounds(Xml, OpLogText("日志内容"));
  QXmlStreamReader reader(Xml);
  bool root = false, hasRecord = false, hasSession = false, hasTable = false;
  TVelLoggedRecord r;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
      throw EVelError(OpLogText("日志内容含有文档类型定义，不予读取。"));
    if (token != QXmlStreamReader::StartElement) continue;
    // The first element is taken as the root whatever its name; only the elements below it are
    // matched.
    if (!root) {
      root = true;
      continue;
    }
    const QString part = reader.name().toString();
    if (part == kOpLogRecord && !hasRecord) {
      hasRecord = true;
      while (reader.readNextStartElement()) {
        // Copied before the text is read, since name() is a view that changes as the reader moves
        // on.
        const QString name = reader.name().toString();
        r.Fields.append({name, OpLogElementText(reader)});
      }
    } else if (part == kOpLogSession && !hasSession) {
      hasSession = true;
      while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        const QString text = OpLogElementText(reader);
        // The first match counts even when it is blank, which then ends in the empty table error
        // below. Other session elements are read past and not returned.
        if (name == OpLogText("会话信息.操作表名") && !hasTable) {
          hasTable = true;
          r.Table = text.trimmed();
        }
      }
    } else {
      // Unknown parts, and a repeated recordparam or sessionparam, are passed over whole.
      reader.skipCurrentElement();
    }
    if (reader.hasError()) RaiseOpLogParser(reader);
  }
  // atEnd() is also true after a parse error, so leaving the loop does not yet mean the text was
  // complete.
  if (reader.hasError() || !root) {
    if (!reader.hasError()) throw EVelError(OpLogText("日志内容不是 XML 文档。"));
    RaiseOpLogParser(reader);
  }
  if (!hasRecord) throw EVelError(OpLogText("未找到要恢复记录的描述信息"));
  if (!hasSession) throw EVelError(OpLogText("未找到要恢复记录的会话记录"));
  if (r.Table.isEmpty()) throw EVelError(OpLogText("不能确定要恢复的表"));
  return r;
}
