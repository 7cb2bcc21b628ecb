/*
 * Works out, from a recordset and from a layout's XML, what a label run has to print.
 * VelLabelGroups yields the distinct pairs of label name and batch, and VelLabelGroupFilter turns
 * one such pair into a filter over the same two columns. VelLayoutMasterFields stands apart and
 * scans a layout definition.
 */
#include "modules/trade/VelLabelPrint.h"

#include "base/VelXmlBounds.h"
#include "platform/ado/VelRecordset.h"

#include <QXmlStreamReader>

namespace VelLabelPrintImpl {
// Inner quotes are doubled so that a value cannot end the literal early: A'B becomes 'A''B'.
QString Quoted(QString value) { return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
}  // namespace VelLabelPrintImpl

QVector<QPair<QString, QString>> VelLabelGroups(const TVelRecordset& Rows, const QString& Table) {
  QVector<QPair<QString, QString>> groups;
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    const QPair<QString, QString> pair{VelCellText(Rows, r, Table + QStringLiteral("_sLabelName")),
                                       VelCellText(Rows, r, Table + QStringLiteral("_sMakeno"))};
    if (!groups.contains(pair)) groups << pair;
  }
  return groups;
}

QString VelLabelGroupFilter(const QString& Table, const QString& LabelName, const QString& Makeno) {
  using VelLabelPrintImpl::Quoted;
  return Table + QStringLiteral("_sLabelName = ") + Quoted(LabelName) + QStringLiteral(" AND ") + Table + QStringLiteral("_sMakeno    = ") +
         Quoted(Makeno);
}

QStringList VelLayoutMasterFields(const QByteArray& Definition) {
  QStringList names;
  // A definition that fails the bounds check gives an empty list, not an error.
  if (!VelXmlBoundsError(Definition).isNull()) return names;
  QXmlStreamReader xml(Definition);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    QString text;
    if (xml.name() == QLatin1String("Memo"))
      text = xml.attributes().value(QLatin1String("Text")).toString();
    else if (xml.name() == QLatin1String("Barcode"))
      text = xml.attributes().value(QLatin1String("Expression")).toString();
    // Elements other than Memo and Barcode leave the text empty and so add no names.
    // Master."ItemNo" yields itemno.
    text = text.toLower();
    const QString mark = QStringLiteral("master.\"");
    for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + 1)) {
      const qsizetype begin = at + mark.size();
      const qsizetype end = text.indexOf(QLatin1Char('"'), begin);
      // Without a closing quote there is no name to take from this text.
      if (end < 0) break;
      const QString name = text.mid(begin, end - begin).trimmed();
      if (!name.isEmpty() && !names.contains(name)) names << name;
    }
  }
  return names;
}
