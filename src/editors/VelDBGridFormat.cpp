/*
 * Reads and writes the XML format of a grid and tests its row colour rules. VelMergeGridFormat
 * parses a saved text, appends its rules and overwrites the matching column definitions, and
 * VelGridFormatText writes rules and live columns back under the same element and attribute names,
 * so the two must change together. Sort markers are stored in the definitions' sense, not the
 * grid's. A rule works out its operator, number and field once in Satisfy and reuses them row
 * after row.
 */
#include "editors/VelDBGridFormat.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "editors/VelDBGridColumns.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

namespace VelDBGridFormatUnit {

QString FT(const char* utf8) { return QString::fromUtf8(utf8); }

// Looks only at the right and centre flags, right first; vertical flags are ignored and whatever
// remains counts as left.
TVelAlignment AlignmentOf(Qt::Alignment a) {
  if (a & Qt::AlignRight) return taRightJustify;
  if (a & Qt::AlignHCenter) return taCenter;
  return taLeftJustify;
}

}  // namespace VelDBGridFormatUnit

using namespace VelDBGridFormatUnit;

// Express and Comparer must be set before the first call: that call decides once whether the rule
// is usable, and the setters do not undo FIgnore or renew the field lookup.
bool TVelDBGridRowColorTransformer::Satisfy(const TVelRecordset& rows, int row) {
  if (!FPrepared) {
    FPrepared = true;
    if (FExpress.isEmpty() || FComparer.isEmpty()) FIgnore = true;
  }
  if (FIgnore) return false;
  try {
    // The field index is kept for as long as the recordset's address and field count stay the
    // same, which avoids a name lookup per row.
    if (FFieldOf != &rows || FFieldCount != rows.FieldCount()) {
      FFieldOf = &rows;
      FFieldCount = rows.FieldCount();
      FField = rows.FieldIndex(FExpress);
    }
    // A missing field or a row out of range only fails this test; the rule stays on and can match
    // in another recordset.
    if (FField < 0 || row < 0 || row >= rows.RecordCount()) return false;
    if (!FParsed) {
      FParsed = true;
      // The place in this list plus one is the case number in the switch below, so the two must
      // keep the same order.
      const char* const names[] = {"等于", "大于", "大于等于", "小于", "小于等于"};
      FOperator = 0;
      for (int k = 0; k < 5 && !FOperator; ++k)
        if (FComparer == FT(names[k])) FOperator = k + 1;
      bool ok = false;
      FNumber = FValue1.trimmed().toDouble(&ok);
      // A Value1 that is no number compares as 0 on numeric fields.
      if (!ok) FNumber = 0;
      FLowerValue = FValue1.toLower();
    }
    int order = 0;
    if (VelFieldTypeIsNumeric(rows.FieldDef(FField).DataType) || rows.FieldDef(FField).DataType == TVelFieldType::ftBCD) {
      // A null counts as 0 here and as an empty text below, so 等于 with Value1 "0" matches a null
      // number.
      const double f = rows.IsNullAt(row, FField) ? 0 : rows.FloatAt(row, FField);
      order = f < FNumber ? -1 : (f > FNumber ? 1 : 0);
    } else {
      const QString text = rows.IsNullAt(row, FField) ? QString() : rows.TextAt(row, FField);
      order = QString::localeAwareCompare(text.toLower(), FLowerValue);
    }
    switch (FOperator) {
      case 1: return order == 0;
      case 2: return order > 0;
      case 3: return order >= 0;
      case 4: return order < 0;
      case 5: return order <= 0;
      default: return false;
    }
  } catch (...) {
    // Switches the rule off for good, so an error is neither passed to the caller nor raised again
    // for the next row.
    FIgnore = true;
    return false;
  }
}

void VelMergeGridFormat(const QString& text, TVelGridInfo& grid, TVelRowColorTransformers& rules) {
  QDomDocument doc;
  QString error;
  int line = 0, column = 0;
  VelRequireXmlBounds(text, FT("表格格式"));
  if (!doc.setContent(text, &error, &line, &column))
    throw EVelError(FT("表格格式无法解析（第%1行第%2列）：%3").arg(line).arg(column).arg(error));
  const QDomElement root = doc.documentElement();
  // A missing section yields a null element, whose first child is null too, so the loop simply
  // does not run.
  for (QDomElement e = root.firstChildElement(QStringLiteral("RowColorTransformers")).firstChildElement(); !e.isNull();
       e = e.nextSiblingElement()) {
    auto rule = std::make_unique<TVelDBGridRowColorTransformer>();
    rule->SetExpress(e.attribute(QStringLiteral("Express")));
    rule->SetComparer(e.attribute(QStringLiteral("Comparer")));
    rule->SetValue1(e.attribute(QStringLiteral("Value1")));
    rule->SetValue2(e.attribute(QStringLiteral("Value2")));
    bool ok = false;
    // Read as 64 bits because colours with the top bit set do not fit an int. The cast also
    // accepts the signed form: -2147483640 and 2147483656 both become 0x80000008.
    const qint64 color = e.attribute(QStringLiteral("Color")).trimmed().toLongLong(&ok);
    rule->SetColor(ok ? quint32(color) : kVelClWindowText);
    rules.push_back(std::move(rule));
  }
  // Only matched columns use up a number: three of them get -100, -99 and -98.
  // VelGridOrderedColumns sorts by this Index, which puts them before definitions numbered from 0.
  int k = -100;
  for (QDomElement e = root.firstChildElement(QStringLiteral("Columns")).firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    TVelGridColumnInfo* info = grid.FindColumn(e.attribute(QStringLiteral("Name")));
    if (!info) continue;
    // Falls back when the attribute is absent or no whole number, so width and precision keep
    // their defined values. Caption, alignment, sort and sum kind have no such fallback and are
    // set even from an absent attribute.
    auto number = [&](const char* name, int fallback) {
      bool ok = false;
      const int v = e.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok);
      return ok ? v : fallback;
    };
    info->SetCaption(e.attribute(QStringLiteral("Caption")));
    info->SetWidth(number("Width", info->Width()));
    info->SetPrecision(number("Precision", info->Precision()));
    info->SetAlignment(StrToAlignment(e.attribute(QStringLiteral("Alignment"))));
    info->SetSortMarker(StrToSortMarker(e.attribute(QStringLiteral("Sort"))));
    info->SetSortIndex(number("SortIndex", -1));
    info->SetSumType(StrToSumType(e.attribute(QStringLiteral("SumType"))));
    info->SetIndex(k);
    // A format can hide a column but not reveal one the definition hides. Any text but 是,
    // including none, hides it.
    if (info->Visible()) info->SetVisible(e.attribute(QStringLiteral("Visible")) == FT("是"));
    ++k;
  }
}

QString VelGridFormatText(const TVelRowColorTransformers& rules, const QVector<TVelGridFormatColumn>& columns) {
  // The declaration is written by hand as plain text; the result is still a QString, and nothing
  // is encoded here.
  QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>");  // the writer breaks the line
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(-1);  // one tab per level
  w.writeStartElement(QStringLiteral("Grid"));
  w.writeStartElement(QStringLiteral("RowColorTransformers"));
  for (const auto& r : rules) {
    w.writeEmptyElement(QStringLiteral("RowColorTransformer"));
    w.writeAttribute(QStringLiteral("Express"), r->Express());
    w.writeAttribute(QStringLiteral("Comparer"), r->Comparer());
    w.writeAttribute(QStringLiteral("Value1"), r->Value1());
    w.writeAttribute(QStringLiteral("Value2"), r->Value2());
    w.writeAttribute(QStringLiteral("Color"), QString::number(r->Color()));
  }
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("Columns"));
  for (const TVelGridFormatColumn& fc : columns) {
    // Column is dereferenced unchecked, so an entry must point to a live column.
    const TVelGridColumn& c = *fc.Column;
    w.writeEmptyElement(QStringLiteral("Column"));
    w.writeAttribute(QStringLiteral("Name"), c.FieldName);
    w.writeAttribute(QStringLiteral("Caption"), c.Title);
    w.writeAttribute(QStringLiteral("Width"), QString::number(c.Width));
    w.writeAttribute(QStringLiteral("Precision"), QString::number(std::max(c.DispPrecision, 0)));
    w.writeAttribute(QStringLiteral("Alignment"), AlignmentToStr(AlignmentOf(c.Alignment)));
    // Translated back to the definitions' sense: an ascending grid column holds smDownEh and is
    // saved as smUpEh, which the next merge and sort plan turn into smDownEh again.
    w.writeAttribute(QStringLiteral("Sort"), c.SortMarker == smNoneEh ? QString() : SortMarkerToStr(VelSchemaMarkerFromGrid(c.SortMarker)));
    // An unsorted column's 0 is saved as -1, the same value the merge uses when no index is given.
    w.writeAttribute(QStringLiteral("SortIndex"), QString::number(fc.SortIndex > 0 ? fc.SortIndex : -1));
    w.writeAttribute(QStringLiteral("SumType"), c.Footer.ValueType == fvtNon ? QString() : SumTypeToStr(c.Footer.ValueType));
    w.writeAttribute(QStringLiteral("Visible"), c.Visible ? FT("是") : FT("否"));
  }
  w.writeEndElement();
  w.writeEndElement();
  out += QLatin1Char('\n');
  return out;
}
