/*
 * Turns a grid definition into plain data that a grid can apply: columns, sort steps, a
 * missing-fields message, an expansion plan, cell paints and footer values. VelGridOrderedColumns
 * comes first, because the sort plan, the missing-fields text and the expansion plan work through
 * a list in its order. Name sets passed in must already be lower-case, since lookups lower only
 * the definition's own name. Nothing is remembered between calls; results are returned by value,
 * except that footer values are written into the caller's params.
 */
#include "editors/VelDBGridColumns.h"

#include "core/VelDataTypes.h"
#include "core/VelParameters.h"

#include <algorithm>

bool VelIsSelectColName(const QString& name) { return name.compare(QLatin1String("selectcol"), Qt::CaseInsensitive) == 0; }

QString VelGridDisplayFormat(TVelFieldType type, int dispPrecision) {
  if (type == TVelFieldType::ftCurrency) return QStringLiteral("￥0.00");
  if (type != TVelFieldType::ftFloat) return QString();
  // Zero and negative precisions both give a whole-number format.
  if (dispPrecision <= 0) return QStringLiteral("0");
  return QStringLiteral("0.") + QString(dispPrecision, QLatin1Char('0'));
}

Qt::Alignment VelGridAlignment(TVelAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

TVelGridColumn VelGridCheckColumn(bool visible) {
  TVelGridColumn c;
  c.FieldName = QStringLiteral("selectcol");
  c.Title = QStringLiteral("√");
  c.Alignment = Qt::AlignHCenter;
  c.Width = 18;
  c.DataType = TVelFieldType::ftBoolean;
  c.Visible = visible;
  c.CanBeSave = false;
  return c;
}

// Having no FieldName, this column is passed over by VelGridFooterFormulaParams.
TVelGridColumn VelGridSequenceColumn() {
  TVelGridColumn c;
  c.Title = QStringLiteral("序号");
  c.Alignment = Qt::AlignHCenter;
  c.TitleButton = false;
  c.Width = 30;
  c.DataType = TVelFieldType::ftInteger;
  c.CanBeSave = false;
  return c;
}

TVelGridColumn VelGridColumnFromInfo(const TVelGridInfo& grid, const TVelGridColumnInfo& info) {
  TVelGridColumn c;
  c.Alignment = VelGridAlignment(info.Alignment());
  c.Title = info.Caption();
  c.TitleButton = grid.AllowSort();
  c.DataType = DataTypeToFieldType(info.DataType());
  c.Precision = info.Precision();
  c.DispPrecision = info.Precision();
  c.FieldName = info.FullName();
  c.Width = info.Width();
  c.Visible = info.Visible();
  c.CanBeSave = info.CanBeSave();
  c.Footer.ValueType = info.SumType();
  c.Footer.FieldName = info.FullName();
  c.ColLength = info.Length();
  // Reads DataType and DispPrecision, so both must be set before this line. The footer shares the
  // result: a float with precision 2 shows "0.00" in its cells and in its total.
  c.DisplayFormat = VelGridDisplayFormat(c.DataType, c.DispPrecision);
  c.Footer.DisplayFormat = c.DisplayFormat;
  return c;
}

// Swapping up and down undoes itself when applied twice, which is why the opposite translation can
// simply call this one. A marker other than these two becomes smNoneEh.
TVelSortMarker VelGridMarkerFromSchema(TVelSortMarker marker) {
  return marker == smUpEh ? smDownEh : marker == smDownEh ? smUpEh : smNoneEh;
}
TVelSortMarker VelSchemaMarkerFromGrid(TVelSortMarker marker) { return VelGridMarkerFromSchema(marker); }

QVector<TVelGridColumnInfo*> VelGridOrderedColumns(const TVelGridInfo& grid) {
  QVector<TVelGridColumnInfo*> out;
  for (int i = 0; i < grid.ColumnCount(); ++i) out << grid.Column(i);
  std::stable_sort(out.begin(), out.end(), [](const TVelGridColumnInfo* a, const TVelGridColumnInfo* b) { return a->Index() < b->Index(); });
  return out;
}

QVector<TVelGridSortStep> VelGridSortPlan(const TVelGridInfo& grid, const QVector<TVelGridColumnInfo*>& ordered,
                                          const QSet<QString>& created) {
  QVector<QPair<QString, const TVelGridColumnInfo*>> marked;
  for (const TVelGridColumnInfo* info : ordered)
    if (info->SortMarker() != smNoneEh && created.contains(info->FullName().toLower()))
      marked.append({QString::number(info->SortIndex()), info});
  QVector<TVelGridSortStep> out;
  if (marked.isEmpty()) {
    if (grid.AllowSort()) return out;
    for (const TVelGridColumnInfo* info : ordered)
      if (info->FullName().endsWith(QLatin1String("_orderno"), Qt::CaseInsensitive)) {
        // The search ends at the first match even when its column was not built, so a later
        // "_orderno" definition is not tried. smDownEh is already the grid's marker and needs no
        // translation.
        if (created.contains(info->FullName().toLower())) out.append({info->FullName(), smDownEh});
        break;
      }
    return out;
  }
  // The keys are texts, so "-1" sorts before an index that starts with a digit. Equal keys keep
  // the order of the definitions, as the sort is stable.
  std::stable_sort(marked.begin(), marked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& m : marked) out.append({m.second->FullName(), VelGridMarkerFromSchema(m.second->SortMarker())});
  return out;
}

QString VelGridMissingFieldsText(const QVector<TVelGridColumnInfo*>& ordered, const QSet<QString>& shownFields,
                                 const QStringList& recordsetFields) {
  QSet<QString> fields;
  for (const QString& f : recordsetFields) fields.insert(f.toLower());
  QStringList lines;
  for (const TVelGridColumnInfo* info : ordered) {
    // A multi-column definition at any place in the list empties the whole message, including
    // lines already gathered.
    if (info->MultiColumn()) return QString();
    const QString name = info->FullName().toLower();
    if (!shownFields.contains(name) || fields.contains(name)) continue;
    // Both texts are filled in by one arg call, so a caption that itself contains "%2" is not
    // substituted again.
    lines << QStringLiteral("%1(%2)").arg(info->Caption(), info->FullName());
  }
  if (lines.isEmpty()) return QString();
  return QString::fromUtf8(kVelGridMissingFields) + lines.join(QLatin1Char('\r'));
}

QVector<TVelGridExpandedColumn> VelGridExpansionPlan(const QVector<TVelGridColumnInfo*>& ordered,
                                                    const QStringList& recordsetFields) {
  QVector<TVelGridExpandedColumn> out;
  QVector<TVelGridColumnInfo*> group;
  // Spreads the collected group and empties it. For definitions price and qty over the fields
  // price_A, qty_A and qty_B the suffixes are A and B, giving price_A, qty_A, price_B, qty_B. The
  // column price_B is made although the recordset has no such field, so that the suffixes all
  // carry the same set of columns.
  auto flush = [&] {
    if (group.isEmpty()) return;
    QStringList suffixes;
    QSet<QString> seen;
    for (const TVelGridColumnInfo* info : std::as_const(group)) {
      const QString prefix = info->FullName() + QLatin1Char('_');
      for (const QString& field : recordsetFields) {
        if (!field.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const QString suffix = field.mid(prefix.size());
        // Suffixes differing only in capitals count as one, and the first spelling found is used
        // in the field names and titles.
        if (seen.contains(suffix.toLower())) continue;
        seen.insert(suffix.toLower());
        suffixes << suffix;
      }
    }
    if (suffixes.isEmpty()) {
      for (TVelGridColumnInfo* info : std::as_const(group)) out.append({info, info->FullName(), info->Caption()});
    } else {
      for (const QString& s : std::as_const(suffixes))
        for (TVelGridColumnInfo* info : std::as_const(group))
          out.append({info, info->FullName() + QLatin1Char('_') + s,
                      group.size() == 1 ? info->Caption() + QLatin1Char('|') + s : s + QLatin1Char('|') + info->Caption()});
    }
    group.clear();
  };
  for (TVelGridColumnInfo* info : ordered) {
    if (info->MultiColumn()) {
      group << info;
      continue;
    }
    // An ordinary definition closes the group before it, which keeps the columns in definition
    // order. "selectcol" closes it too, although it adds no column itself.
    flush();
    if (!VelIsSelectColName(info->FullName())) out.append({info, info->FullName(), info->Caption()});
  }
  // A group at the end of the list has no ordinary definition after it to close it.
  flush();
  return out;
}

QString VelGridPadDecimals(const QString& text, TVelFieldType type, int dispPrecision) {
  int n = 0;
  if (type == TVelFieldType::ftFloat) n = dispPrecision;
  else if (type == TVelFieldType::ftCurrency) n = 2;
  if (n <= 0 || text.isEmpty()) return text;
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point < 0) return text + QLatin1Char('.') + QString(n, QLatin1Char('0'));
  const qsizetype have = text.size() - point - 1;
  // Only adds zeros and does not round or cut: "2.567" with 2 decimals stays as it is, while "2.5"
  // with 3 lacks two and becomes "2.500".
  return have >= n ? text : text + QString(n - have, QLatin1Char('0'));
}

namespace {

// A value of the same sign as the number a cell's text reads as (0 for a
// text that is no number; NaN stays NaN). Plain decimal texts, as the grid
// formats its numbers ("-12", "3.50"), are read here from their digits;
// any other text is read by toDouble.
double CellNumberValue(const QString& text) {
  const QStringView s = QStringView(text).trimmed();
  // Short enough that toDouble can neither overflow nor underflow.
  if (!s.isEmpty() && s.size() <= 32) {
    qsizetype i = s[0] == u'-' ? 1 : 0;
    const bool negative = i == 1;
    qsizetype whole = 0, fraction = 0;
    bool point = false, nonZero = false, plain = true;
    for (; i < s.size(); ++i) {
      const char16_t c = s[i].unicode();
      if (c >= u'0' && c <= u'9') {
        ++(point ? fraction : whole);
        nonZero = nonZero || c != u'0';
      } else if (c == u'.' && !point) {
        point = true;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && whole > 0 && (!point || fraction > 0)) return !nonZero ? 0.0 : negative ? -1.0 : 1.0;
  }
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

// Decides text, colour and underline from the definition's flags. For example "-2.5" in a float
// column with 3 decimals and RedWhenNegative becomes "-2.500" in red. Without a definition, or
// with neither a link nor a number flag in effect, Custom stays false.
TVelGridCellPaint VelGridCellPaint(const TVelGridColumnInfo* info, TVelFieldType type, int dispPrecision,
                                   const QString& displayText) {
  TVelGridCellPaint p;
  if (!info) return p;
  const bool numeric = IsNumericDataType(info->DataType());
  const bool signs = numeric && (info->BlueWhenPositive() || info->RedWhenNegative() || info->HideWhenZero());
  if (!info->IsHyperlink() && !signs) return p;
  p.Custom = true;
  p.Text = VelGridPadDecimals(displayText, type, dispPrecision);
  if (numeric) {
    // The sign comes from the text shown, not from the stored value, so a small amount displayed
    // as "0.00" counts as zero and can be hidden. NaN fails the three comparisons and keeps the
    // default colour.
    const double v = CellNumberValue(displayText);
    if (v > 0 && info->BlueWhenPositive()) p.Color = gccBlue;
    else if (v == 0 && info->HideWhenZero()) p.Text.clear();
    else if (v < 0 && info->RedWhenNegative()) p.Color = gccRed;
  }
  if (info->IsHyperlink()) {
    // Link blue is only a fallback, so a negative number already marked red stays red and is still
    // underlined.
    if (p.Color == gccDefault) p.Color = gccBlue;
    p.Underline = true;
  }
  return p;
}

void VelGridFooterFormulaParams(const QVector<TVelGridColumn>& columns, const TVelRecordset* rows, TVelParameters& params) {
  for (const TVelGridColumn& c : columns) {
    if (c.FieldName.isEmpty()) continue;
    // The footer may total another field than its column shows; the column's own field is used
    // when the footer names none. Without a recordset the index is -1 and sums and averages are
    // not computed.
    const int field = rows ? rows->FieldIndex(c.Footer.FieldName.isEmpty() ? c.FieldName : c.Footer.FieldName) : -1;
    QVariant value;
    switch (c.Footer.ValueType) {
      case fvtSum:
      case fvtAvg:
        if (field >= 0) {
          int count = 0;
          const double sum = rows->ViewSum(field, &count);
          // A count of 0 would make the average a division by zero, so it is given as 0.
          value = c.Footer.ValueType == fvtSum ? sum : (count ? sum / count : 0.0);
        }
        break;
      case fvtCount: value = rows ? rows->RecordCount() : 0; break;
      case fvtStaticText:
        if (!c.Footer.Value.isEmpty()) value = c.Footer.Value;
        break;
      default: break;
    }
    // Catches what the switch left unset, such as a sum over a missing field or an empty static
    // text, so that a formula finds a value for the column anyway. The name is the column's field,
    // even when the footer totals another one.
    if (!value.isValid()) value = VelFieldTypeIsNumeric(c.DataType) ? QVariant(0) : QVariant(QString());
    params.SetValue(c.FieldName, value);
  }
}
