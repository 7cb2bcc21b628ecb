/*
 * Shows a recordset as a table and keeps rows, current record, selection, sort, filter and footers
 * in step with it. The grid holds the columns and their bindings to field indexes, and the model
 * reads cells straight from the recordset through them. Changes to the rows therefore run inside
 * the model's change wrappers and end with AfterRowsChanged, which realigns the current row and
 * recomputes the footers. Clicks and keys travel back through Guard to the recordset, and selected
 * rows are remembered by bookmark, as row numbers shift. The views, headers and footer reuse kept
 * pixels where a look repeats.
 */
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridRowCount.h"

#include <QMimeData>

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "editors/widgets/VelGridDelegate.h"
#include "editors/widgets/VelGridEditors.h"
#include "platform/ado/VelDataSource.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QApplication>
#include <QCommonStyle>
#include <QDir>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kSelectCol = QStringLiteral("selectcol");

bool IsSelectCol(const QString& name) { return name.compare(kSelectCol, Qt::CaseInsensitive) == 0; }

// How a column's cells become text.
enum CellKind { ckText, ckInteger, ckReal, ckBool, ckOther, ckPick };

// A date as "yyyy-MM-dd": years of four digits written directly (what the
// format gives them), others through the format.
QString IsoDateText(const QDate& date) {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);
  // The direct path below fills exactly ten characters; a year such as 12345 would need eleven,
  // and an invalid date has no digits to write.
  if (!date.isValid() || year < 1000 || year > 9999) return date.toString(QStringLiteral("yyyy-MM-dd"));
  QString text(10, Qt::Uninitialized);
  QChar* out = text.data();
  auto digits = [&](int value, int count) {
    // Digits are written from the right and padded with zeros: month 3 with a count of 2 becomes
    // "03". The output position then moves past them.
    for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = QChar(u'0' + value % 10);
    out += count;
  };
  digits(year, 4);
  *out++ = u'-';
  digits(month, 2);
  *out++ = u'-';
  digits(day, 2);
  return text;
}

// Goes by the type held in the value, not by the field's type, so one function serves date, blob
// and picked columns as well as footers.
QString DateTimeCellText(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QDate: return IsoDateText(v.toDate());
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // A time of exactly midnight is taken as no time, so the cell shows the date alone.
      if (dt.time() == QTime(0, 0)) return IsoDateText(dt.date());
      return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
  }
}

QString GroupThousands(const QString& digits) {
  // digits: an optional sign, then the integer part
  const bool negative = digits.startsWith(QLatin1Char('-'));
  QString body = negative ? digits.mid(1) : digits;
  // Works from the right, so the positions still to come are not shifted: 1234567 becomes 1234,567
  // and then 1,234,567. The sign is set aside first, or -123456 would count it as a digit place.
  for (qsizetype i = body.size() - 3; i > 0; i -= 3) body.insert(i, QLatin1Char(','));
  return negative ? QLatin1Char('-') + body : body;
}

}  // namespace

// ===================================================================
// Free helpers
// ===================================================================

TVelGridColumn VelFieldColumn(const TVelFieldDef& field) {
  TVelGridColumn column;
  column.FieldName = field.Name;
  column.Title = field.Name;
  column.DataType = field.DataType;
  column.ColLength = field.Size;
  return column;
}

// Builds the sort expression for the recordset. The order of marking is the order of priority, not
// the order of the columns.
QString VelGridSortText(const QVector<TVelGridColumn>& columns, const QList<int>& markingOrder) {
  QString text;
  bool first = true;
  for (const int c : markingOrder) {
    // Indexes may stem from columns that have since been replaced, so those out of range are
    // passed over.
    if (c < 0 || c >= columns.size()) continue;
    const TVelGridColumn& column = columns[c];
    if (column.FieldName.isEmpty() || column.SortMarker == smNoneEh) continue;
    if (!first) text += QStringLiteral(", ");
    // The marker pointing down means ascending here: column A marked smDownEh and then B marked
    // smUpEh give "A ASC , B DESC ".
    text += column.FieldName + (column.SortMarker == smDownEh ? QStringLiteral(" ASC ") : QStringLiteral(" DESC "));
    first = false;
  }
  return text;
}

QList<int> VelGridExportColumns(const QVector<TVelGridColumn>& columns, const QStringList* names) {
  QList<int> out;
  for (int c = 0; c < columns.size(); ++c) {
    const TVelGridColumn& column = columns[c];
    if (column.FieldName.isEmpty() || IsSelectCol(column.FieldName)) continue;
    // With a list of names, the names alone decide, so a hidden column can be exported and a
    // visible one left out; without a list, visibility decides. Either way the result keeps the
    // order of the columns, not that of the names.
    if (names ? names->contains(column.FieldName, Qt::CaseInsensitive) : column.Visible) out << c;
  }
  return out;
}

// A format, when there is one, overrides the decimals passed in; "#,##0.00" means thousands
// separators and two decimals. Only the first section is read, and "0" and "#" count alike after
// the point. Without a format, a negative decimals value means as many digits as needed, up to
// fifteen.
QString VelFormatGridNumber(double value, const QString& format, int decimals) {
  bool thousands = false;
  if (!format.isEmpty()) {
    const QString section = format.section(QLatin1Char(';'), 0, 0);
    thousands = section.contains(QLatin1Char(','));
    const qsizetype point = section.indexOf(QLatin1Char('.'));
    decimals = 0;
    if (point >= 0)
      for (qsizetype i = point + 1; i < section.size() && (section[i] == QLatin1Char('0') || section[i] == QLatin1Char('#')); ++i)
        ++decimals;
  }
  if (value == 0) value = 0;  // no "-0"
  QString text = decimals < 0 ? QString::number(value, 'g', 15) : QString::number(value, 'f', decimals);
  // With two decimals, -0.001 becomes "-0.00": three zeros and the point make up the four
  // characters after the sign, so the sign goes. "-0.05" has only two zeros and keeps it.
  if (decimals >= 0 && text.startsWith(QLatin1Char('-')) && text.mid(1).count(QLatin1Char('0')) + (decimals > 0 ? 1 : 0) == text.size() - 1)
    text.remove(0, 1);  // a negative that rounds to zero
  if (thousands) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Only the integer part is grouped: "1234.50" is split into "1234" and ".50" and joined again
    // as "1,234.50".
    text = GroupThousands(point < 0 ? text : text.left(point)) + (point < 0 ? QString() : text.mid(point));
  }
  return text;
}

QString VelPickText(const TVelGridColumn& column, const QString& value) {
  // The two lists run in parallel. A value without a key, or a key beyond the end of the texts, is
  // shown as it is rather than blank.
  const qsizetype k = column.KeyList.indexOf(value);
  return k >= 0 && k < column.PickList.size() ? column.PickList[k] : value;
}

// The cycle of repeated title clicks: unmarked, ascending, descending, unmarked again.
TVelSortMarker VelNextSortMarker(TVelSortMarker marker) {
  switch (marker) {
    case smNoneEh: return smDownEh;
    case smDownEh: return smUpEh;
    default: return smNoneEh;
  }
}

// ===================================================================
// Model
// ===================================================================

TVelGridModel::TVelGridModel(TVelDBGridEh* grid) : QAbstractTableModel(grid), FGrid(grid) {}

namespace {

// While the model tells the view of a change, the view's own moves of its
// current row (a removed row's neighbour, a reset) do not move the dataset:
// the grid puts the view back on the dataset's row afterwards.
class TSyncBlock {
public:
  // The former value is put back instead of false, so blocks can nest, as when RemoveRow calls
  // Reset after a failure.
  explicit TSyncBlock(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
  ~TSyncBlock() { FFlag = FWas; }

private:
  bool& FFlag;
  bool FWas;
};

}  // namespace

int TVelGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The count last announced to the views, not the live count of the recordset. During a change
  // the two differ, and Qt requires the old number until the matching end call.
  return FShownRows;
}

int TVelGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FGrid->FColumns.size());
}

int TVelGridModel::ActualRows() const {
  const TVelRecordsetPtr& rs = FGrid->FDataSet;
  // After the grid's Reset the recordset is still attached but no longer linked, and counts as
  // having no rows.
  return rs && FGrid->FLinked ? rs->RecordCount() : 0;
}

QString TVelGridModel::CellText(int row, int column) const {
  const TVelRecordsetPtr& rs = FGrid->FDataSet;
  // Row and column are checked against the recordset and the bindings, so a stale index gives an
  // empty text. Rows count in the order of the sorted and filtered view, from zero.
  if (!rs || column < 0 || column >= FGrid->FBindings.size() || row < 0 || row >= rs->RecordCount()) return QString();
  const auto& b = FGrid->FBindings[column];
  if (b.Field < 0 || rs->IsNullAt(row, b.Field)) return QString();
  const TVelGridColumn& c = FGrid->FColumns[column];
  switch (b.Kind) {
    case ckText: {
      QStringView text;
      // The text is taken as a view where the recordset can give one; otherwise TextAt builds it.
      return rs->TextViewAt(row, b.Field, text) ? text.toString() : rs->TextAt(row, b.Field);
    }
    case ckInteger:
      if (!c.DisplayFormat.isEmpty()) return VelFormatGridNumber(rs->FloatAt(row, b.Field), c.DisplayFormat, 0);
      return QString::number(rs->IntegerAt(row, b.Field));
    case ckReal: return VelFormatGridNumber(rs->FloatAt(row, b.Field), c.DisplayFormat, c.DispPrecision);
    // A boolean has no text; its state goes out through the check state role.
    case ckBool: return QString();
    // The value is turned into text before the lookup, so the keys of a pick list must be written
    // the way DateTimeCellText writes them.
    case ckPick: return VelPickText(c, DateTimeCellText(rs->ValueAt(row, b.Field)));
    default: return DateTimeCellText(rs->ValueAt(row, b.Field));
  }
}

namespace {

// One role of a cell from its style (the paint hook's answer).
QVariant StyledRole(const TVelDBGridEh* grid, const TVelCellStyle& style, int role) {
  switch (role) {
    // An empty variant, rather than an invalid colour, lets the view fall back on its own palette.
    case Qt::BackgroundRole: return style.Background.isValid() ? QVariant(style.Background) : QVariant();
    case Qt::ForegroundRole: return style.Foreground.isValid() ? QVariant(style.Foreground) : QVariant();
    case Qt::FontRole: {
      if (!style.Bold && !style.Underline) return QVariant();
      QFont f = grid->font();
      f.setBold(style.Bold);
      f.setUnderline(style.Underline);
      return f;
    }
    default: return QVariant();
  }
}

}  // namespace

// Answers everything needed to paint a cell in one call, so the style hook runs once instead of
// once for each role. On false, look is left as it was passed in.
bool TVelGridModel::CellLook(int row, int column, TVelCellLook& look) const {
  if (row < 0 || row >= ActualRows() || column < 0 || column >= FGrid->FBindings.size()) return false;
  const auto& b = FGrid->FBindings[column];
  TVelCellStyle& style = look.Style;
  if (FGrid->FCellStyleHook) FGrid->FCellStyleHook(row, column, style);
  look.Text = style.HasText ? style.Text : CellText(row, column);
  look.Alignment = Qt::Alignment(CellData(row, column, Qt::TextAlignmentRole, &style).toInt());
  look.Check = b.Kind == ckBool && b.Field >= 0;
  if (style.Bold || style.Underline) {
    look.Font = FGrid->font();
    look.Font->setBold(style.Bold);
    look.Font->setUnderline(style.Underline);
  }
  return true;
}

// Row and column must be valid and the recordset present: the bindings are indexed without a
// check, and data, multiData and CellLook test them beforehand. A null style means that no hook is
// set.
QVariant TVelGridModel::CellData(int row, int column, int role, const TVelCellStyle* style) const {
  const auto& b = FGrid->FBindings[column];
  switch (role) {
    case Qt::DisplayRole: return style && style->HasText ? style->Text : CellText(row, column);
    case Qt::EditRole:
      return b.Field < 0 ? QVariant() : FGrid->FDataSet->ValueAt(row, b.Field);
    case Qt::TextAlignmentRole: {
      // The hook's alignment comes first, then the column's, then right for numbers and left for
      // the rest. Only the horizontal part is taken over; cells are centred vertically.
      Qt::Alignment a = style && (style->Alignment & Qt::AlignHorizontal_Mask) ? style->Alignment : FGrid->FColumns[column].Alignment;
      if (!(a & Qt::AlignHorizontal_Mask)) a |= b.Numeric ? Qt::AlignRight : Qt::AlignLeft;
      return int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    case Qt::CheckStateRole:
      if (b.Kind != ckBool || b.Field < 0) return QVariant();
      return FGrid->FDataSet->BooleanAt(row, b.Field) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: return style ? StyledRole(FGrid, *style, role) : QVariant();
    default: return QVariant();
  }
}

QVariant TVelGridModel::data(const QModelIndex& index, int role) const {
  // Compared with the live count, as the recordset may already have fewer rows than the views were
  // told.
  if (!index.isValid() || index.row() >= ActualRows()) return QVariant();
  const int row = index.row(), column = index.column();
  if (column >= FGrid->FBindings.size()) return QVariant();
  if (!FGrid->FCellStyleHook) return CellData(row, column, role, nullptr);
  TVelCellStyle style;
  FGrid->FCellStyleHook(row, column, style);
  return CellData(row, column, role, &style);
}

void TVelGridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
  // The paint hook runs once for all the roles the view asks at a time.
  const bool valid = index.isValid() && index.row() < ActualRows() && index.column() < FGrid->FBindings.size();
  // Every entry has to be written: one that is skipped would keep whatever it held before the
  // call.
  if (!valid) {
    for (QModelRoleData& rd : roleDataSpan) rd.clearData();
    return;
  }
  TVelCellStyle style;
  const bool styled = bool(FGrid->FCellStyleHook);
  if (styled) FGrid->FCellStyleHook(index.row(), index.column(), style);
  for (QModelRoleData& rd : roleDataSpan) rd.setData(CellData(index.row(), index.column(), rd.role(), styled ? &style : nullptr));
}

QVariant TVelGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= FGrid->FColumns.size()) return QVariant();
  const TVelGridColumn& c = FGrid->FColumns[section];
  return c.Title.isEmpty() ? c.FieldName : c.Title;
}

Qt::ItemFlags TVelGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Editing is decided cell by cell, as a read-only column or a type without an editor can stand
  // next to editable ones.
  if (FGrid->FEditing && FGrid->CanEditCell(index.row(), index.column())) f |= Qt::ItemIsEditable;
  if (FGrid->FRowDrag) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TVelGridModel::mimeTypes() const { return {QString::fromLatin1(VelGridRowsMimeType)}; }

QMimeData* TVelGridModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // What travels with a drag is the grid's object name, not the rows themselves; the name tells
  // the receiver which grid the drag came from.
  data->setData(QString::fromLatin1(VelGridRowsMimeType), FGrid->objectName().toUtf8());
  return data;
}

// Guard shows an error and swallows it, so ok is set only after SetCellValue has returned, and a
// failed edit is reported as false. No dataChanged is emitted here: the edit itself announces the
// changed cells.
bool TVelGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !FGrid->CanEditCell(index.row(), index.column())) return false;
  bool ok = false;
  FGrid->Guard([&] {
    FGrid->SetCellValue(index.row(), index.column(), value);
    ok = true;
  });
  return ok;
}

// Runs a change that replaces rows or columns. Inside BeginUpdate a model reset is already open
// and a second one must not begin, so only the change runs and EndUpdate announces it.
void TVelGridModel::Reset(const std::function<void()>& change) {
  TSyncBlock block(FGrid->FSyncing);
  if (FGrid->FUpdateDepth > 0) {
    change();
    return;
  }
  beginResetModel();
  try {
    change();
  } catch (...) {
    // A reset once begun has to be ended, also on an error. The shown count is renewed first,
    // because the views ask for it while the reset ends.
    FShownRows = ActualRows();
    endResetModel();
    throw;
  }
  FShownRows = ActualRows();
  endResetModel();
}

// Runs a change that reorders or filters rows while keeping the views' persistent indexes. Each
// index is noted with its row's bookmark before the change and looked up again after it, as row
// numbers mean nothing across a sort.
void TVelGridModel::ChangeLayout(const std::function<void()>& change) {
  TSyncBlock block(FGrid->FSyncing);
  if (FGrid->FUpdateDepth > 0) {
    change();
    return;
  }
  const TVelRecordsetPtr rs = FGrid->FDataSet;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  QVector<TVelBookmark> marks;
  marks.reserve(before.size());
  for (const QModelIndex& i : before) marks << (rs ? rs->BookmarkAt(i.row()) : 0);
  // Used on both ways out, since layoutAboutToBeChanged must be followed by layoutChanged even
  // when the change throws.
  auto finish = [&] {
    // Each persistent index follows its row by bookmark (one pass over the view).
    QHash<TVelBookmark, int> where;
    for (const TVelBookmark bm : marks)
      if (bm) where.insert(bm, -1);
    const int rows = ActualRows();
    for (int v = 0; v < rows && !where.isEmpty(); ++v) {
      auto it = where.find(rs->BookmarkAt(v));
      if (it != where.end()) it.value() = v;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
      // A row that the filter has taken away is not found again, and its index becomes invalid.
      // Otherwise an index on row 5 with bookmark 17 moves to wherever 17 now stands.
      const int row = marks[k] ? where.value(marks[k], -1) : -1;
      after << (row < 0 ? QModelIndex() : index(row, before[k].column()));
    }
    changePersistentIndexList(before, after);
    FShownRows = rows;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  };
  try {
    change();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// The change must add exactly the rows first to last, at those places; callers use it only without
// a filter or sort, where new rows go to the end. An empty range runs the change without
// announcing anything.
void TVelGridModel::InsertRows(int first, int last, const std::function<void()>& change) {
  TSyncBlock block(FGrid->FSyncing);
  if (FGrid->FUpdateDepth > 0 || last < first) {
    change();
    return;
  }
  beginInsertRows(QModelIndex(), first, last);
  bool ok = true;
  try {
    change();
  } catch (...) {
    // After a failure only some of the announced rows may exist. The insertion is closed with the
    // true count, and a reset then makes the views read everything anew.
    ok = false;
    FShownRows = ActualRows();
    endInsertRows();
    beginResetModel();
    endResetModel();
    throw;
  }
  if (ok) {
    FShownRows = ActualRows();
    endInsertRows();
  }
}

// The change must remove the one row given, counted from zero in the view.
void TVelGridModel::RemoveRow(int row, const std::function<void()>& change) {
  TSyncBlock block(FGrid->FSyncing);
  if (FGrid->FUpdateDepth > 0) {
    change();
    return;
  }
  beginRemoveRows(QModelIndex(), row, row);
  try {
    change();
  } catch (...) {
    // The row was announced as gone but may still be there, so the removal is closed and an empty
    // reset lets the views start over.
    endRemoveRows();
    Reset([] {});
    throw;
  }
  FShownRows = ActualRows();
  endRemoveRows();
}

void TVelGridModel::CellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) {
  // Callers pass rows - 1 as the last row, which is -1 for an empty grid, so an empty range is
  // passed over. Within an update the closing reset covers the change.
  if (FGrid->FUpdateDepth > 0 || firstRow > lastRow || firstRow < 0) return;
  emit dataChanged(index(firstRow, std::max(firstColumn, 0)), index(lastRow, std::max(lastColumn, 0)));
}

// ===================================================================
// Style of the views
// ===================================================================

namespace {

// The style of the grid's views and their vertical scroll bar: the
// application's style, with two pieces of its painting done the cheap way
// for the same pixels (Fusion only; with the grid's own painting off, all
// of it the style's way):
// - a row's background under a cell (left to the grid's delegate) and a
//   cell's own background are the common style's fills, without Fusion's
//   colour preparations for each primitive;
// - a tall scroll bar is painted in bands of fewer rows than the raster
//   engine hands to its thread pool, so painting it never waits for other
//   threads (on a loaded machine, a scheduler's time slice each time), and
//   kept as pixels (TVelPaintCache) while it looks the same.
class TVelGridStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
    if (element == PE_PanelItemViewItem && TVelGridDelegate::FastPaint()) {
      // The qualified call goes straight to QCommonStyle and passes over Fusion's own version. The
      // cast holds because GridStyle creates this style only on top of Fusion, which derives from
      // QCommonStyle.
      static_cast<QCommonStyle*>(baseStyle())->QCommonStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    if (element == PE_PanelItemViewRow && TVelGridDelegate::FastPaint()) {
      // The grid's delegate paints the row's background under each of its
      // cells itself (into a kept cell's pixels, or before painting it).
      const auto* view = qobject_cast<const QAbstractItemView*>(widget);
      if (view && qobject_cast<const TVelGridDelegate*>(view->itemDelegate())) return;
      PaintRowBackground(option, painter, widget);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A bar shorter than the threading limit gains nothing from bands, and a transient bar is not
    // opaque, so these go the style's usual way.
    if (control != CC_ScrollBar || !bar || !TVelGridDelegate::FastPaint() || option->rect.height() < kThreadedRows ||
        styleHint(SH_ScrollBar_Transient, option, widget) || !TVelPaintCache::Usable(painter)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The slider moves with each scroll: the bar is kept without it (when
    // it lies clear of the arrow buttons, which the style paints after it)
    // and the slider painted over the kept bar.
    QStyleOptionSlider rest = *bar;
    const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    // The slider is widened by two pixels along the bar, to take in anything drawn at its edges.
    // If that area touches an arrow button or leaves the bar, the slider stays part of the kept
    // picture.
    const QRect around = slider.adjusted(vertical ? 0 : -2, vertical ? -2 : 0, vertical ? 0 : 2, vertical ? 2 : 0);
    const bool apart = (bar->subControls & SC_ScrollBarSlider) && slider.isValid() && option->rect.contains(around) &&
                       !around.intersects(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget)) &&
                       !around.intersects(subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget));
    if (apart) {
      rest.subControls &= ~SC_ScrollBarSlider;
      // With the position set to the minimum, one kept picture serves each scroll position;
      // otherwise every step would make a new key.
      rest.sliderPosition = rest.sliderValue = rest.minimum;
    }
    auto paintSlider = [&] {
      if (!apart) return;
      QStyleOptionSlider only = *bar;
      only.subControls = SC_ScrollBarSlider;
      QProxyStyle::drawComplexControl(control, &only, painter, widget);
    };
    TVelPaintCache::TKey key;
    // The key must hold everything the pixels depend on, two values packed into each number, such
    // as the width in the upper half and the height in the lower. A setting left out would bring
    // back an outdated picture. The bar's place is not part of it, only its size.
    key.Add(qint64(rest.rect.width()) << 32 | rest.rect.height())
        .Add(qint64(rest.state) << 32 | int(rest.direction) << 16 | int(rest.orientation) << 8 | int(rest.upsideDown))
        .Add(qint64(rest.subControls) << 32 | int(rest.activeSubControls))
        .Add(qint64(rest.minimum) << 32 | quint32(rest.maximum))
        .Add(qint64(rest.sliderPosition) << 32 | quint32(rest.sliderValue))
        .Add(qint64(rest.singleStep) << 32 | quint32(rest.pageStep))
        .Add(qint64(rest.palette.cacheKey()))
        .Add(qint64(reinterpret_cast<quintptr>(this)))
        .Add(qint64(painter->renderHints()) << 32 | (widget && widget->isEnabled()))
        .SetText(QStringLiteral("scrollbar"));
    if (TVelPaintCache::DrawKept(painter, key, rest.rect.topLeft())) {
      paintSlider();
      return;
    }
    // Painted band by band into one image: each band's painter ends at the
    // band's edges, which no clip set by the style can widen.
    QImage image(rest.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int top = 0; top < image.height(); top += kBand) {
      // The band is laid over the image's own memory, so painting into it fills the image without
      // a copy. A bar 150 high is painted in bands of 64, 64 and 22 rows.
      QImage band(image.scanLine(top), image.width(), std::min(kBand, image.height() - top), int(image.bytesPerLine()),
                  QImage::Format_ARGB32_Premultiplied);
      QPainter p(&band);
      // A new painter has default hints of its own, so those missing from the target painter are
      // switched off before its own are set.
      p.setRenderHints(~painter->renderHints(), false);
      p.setRenderHints(painter->renderHints(), true);
      p.setLayoutDirection(painter->layoutDirection());
      // Shifts the bar up so that row top of the picture falls on the first row of the band.
      p.translate(-rest.rect.left(), -rest.rect.top() - top);
      QProxyStyle::drawComplexControl(control, &rest, &p, widget);
    }
    // Kept only when opaque (the style's groove fills the whole bar): then
    // its pixels do not depend on what lies under it.
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(line[x]) != 255) {
          // One pixel that is not opaque is enough: the bar is then painted directly, slider
          // included, and nothing is kept.
          QProxyStyle::drawComplexControl(control, option, painter, widget);
          return;
        }
    }
    // The check above has shown full alpha throughout, so the same bytes can be read as a format
    // without alpha, which is drawn without blending.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    TVelPaintCache::Keep(key, image);
    painter->drawImage(rest.rect.topLeft(), image);
    paintSlider();
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
    // DrawKeptFrame paints as part of the test: true means the frame is already on the painter.
    if (element == CE_ShapedFrame && TVelGridDelegate::FastPaint() && qobject_cast<const QAbstractScrollArea*>(widget) &&
        TVelPaintCache::Usable(painter) && DrawKeptFrame(option, painter, widget))
      return;
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  // A row's background under a cell as the common style paints it.
  void PaintRowBackground(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    static_cast<QCommonStyle*>(baseStyle())->QCommonStyle::drawPrimitive(PE_PanelItemViewRow, option, painter, widget);
  }

private:
  // A view's frame (its outline over the whole view, which the raster
  // engine strokes pixel by pixel) as the rectangles of opaque pixels it
  // paints, learnt once per look: painted over black and over white, every
  // pixel is either the same in both (covered, opaque) or the colour under
  // it (untouched); anything else (a blended pixel) is painted by the style
  // as before.
  struct TFramePixels {
    // A look that cannot be kept is stored with false as well, so it is tried once and from then
    // on goes to the style directly.
    bool Usable = false;
    std::vector<std::pair<QRect, QImage>> Parts;
  };

  bool DrawKeptFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Learning paints two pictures of the full size at four bytes a pixel; at this limit each
    // takes 64 MB, so larger views are left to the style.
    if (!frame || option->rect.isEmpty() || qint64(option->rect.width()) * option->rect.height() > 16 * 1024 * 1024) return false;
    TVelPaintCache::TKey key;
    key.Add(qint64(frame->rect.width()) << 32 | frame->rect.height())
        .Add(qint64(frame->state) << 32 | int(frame->direction) << 16 | int(frame->features))
        .Add(qint64(frame->lineWidth) << 32 | frame->midLineWidth)
        .Add(qint64(frame->frameShape) << 32 | int(painter->renderHints()))
        .Add(qint64(reinterpret_cast<quintptr>(widget->metaObject())));
    QString colours;
    if (!PaletteColours(frame->palette, colours)) return false;
    key.SetText(colours);
    const QByteArray bytes = key.Bytes();
    auto it = FFrames.constFind(bytes);
    if (it == FFrames.constEnd()) {
      // The size is part of the key, so resizing a window leaves a new entry at each step. The
      // whole table is dropped at sixteen entries; what is still in use is learnt again at its
      // next paint.
      if (FFrames.size() >= 16) FFrames.clear();
      // The stored key gets a copy of its own of the bytes, as it outlives the local key.
      it = FFrames.insert(QByteArray(bytes.constData(), bytes.size()), LearnFrame(*frame, painter, widget));
    }
    if (!it->Usable) return false;
    // The parts were learnt with the frame at the origin and are shifted to the place of this
    // view.
    for (const auto& [rect, image] : it->Parts) painter->drawImage(rect.topLeft() + option->rect.topLeft(), image);
    return true;
  }

  // Finds out which pixels the frame covers by painting it over two different colours. Returns
  // with Usable still false as soon as one pixel turns out to be a blend.
  TFramePixels LearnFrame(const QStyleOptionFrame& frame, const QPainter* like, const QWidget* widget) const {
    QStyleOptionFrame at = frame;
    at.rect.moveTo(0, 0);
    auto paint = [&](QRgb under) {
      QImage image(at.rect.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(under);
      QPainter p(&image);
      p.setRenderHints(like->renderHints());
      p.setLayoutDirection(like->layoutDirection());
      p.setFont(like->font());
      QProxyStyle::drawControl(CE_ShapedFrame, &at, &p, widget);
      return image;
    };
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    const QImage overBlack = paint(black), overWhite = paint(white);
    TFramePixels out;
    // The covered pixels as rectangles: each line's runs, the runs of
    // following lines alike joined into one rectangle.
    std::vector<QRect> covered;
    std::vector<std::pair<int, int>> runs, before;
    std::vector<size_t> open;  // the rectangles the runs before go on in
    const int width = overBlack.width();
    for (int y = 0; y < overBlack.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(overBlack.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
      runs.clear();
      for (int x = 0; x < width;) {
        if (a[x] != b[x]) {
          // An untouched pixel is black in one picture and white in the other. Any other
          // difference means that the colour beneath shines through, which a fixed picture cannot
          // reproduce.
          if (a[x] != black || b[x] != white) return out;
          ++x;
          continue;
        }
        const int from = x;
        while (x < width && a[x] == b[x]) ++x;
        runs.emplace_back(from, x - from);
      }
      if (runs == before) {
        // A line with the same runs as the one above only lengthens the open rectangles. A
        // one-pixel outline of 100 by 50 gives four: the top line, two sides of 48 rows and the
        // bottom line.
        for (const size_t r : open) covered[r].setBottom(y);
        continue;
      }
      open.clear();
      for (const auto& [from, length] : runs) {
        open.push_back(covered.size());
        covered.emplace_back(from, y, length, 1);
      }
      before = runs;
    }
    // Copied in bands of fewer rows than the raster engine hands to its
    // threads (a tall copy would wait for them).
    for (const QRect& r : covered)
      for (int top = r.top(); top <= r.bottom(); top += kBand) {
        const QRect band(r.left(), top, r.width(), std::min(kBand, r.bottom() + 1 - top));
        QImage part = overBlack.copy(band);
        part.reinterpretAsFormat(QImage::Format_RGB32);
        out.Parts.emplace_back(band, part);
      }
    out.Usable = true;
    return out;
  }

  // The colours of a palette as text (a kept frame follows them, not the
  // palette's identity: each grid sets its views' palettes); false when a
  // brush is not one colour.
  static bool PaletteColours(const QPalette& palette, QString& text) {
    for (int g = 0; g < int(QPalette::NColorGroups); ++g)
      for (int r = 0; r < int(QPalette::NColorRoles); ++r) {
        if (r == int(QPalette::NoRole)) continue;
        const QBrush& brush = palette.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r));
        // A gradient or texture cannot be written as one colour, so a palette that has one is not
        // kept at all.
        if (brush.style() != Qt::SolidPattern) return false;
        const QRgba64 c = brush.color().rgba64();
        // Each 16-bit component becomes one character, so the text is compact and differs whenever
        // a colour does; it serves as a key, not for reading.
        for (const quint16 part : {c.red(), c.green(), c.blue(), c.alpha()}) text += QChar(char16_t(part));
      }
    return true;
  }

  mutable QHash<QByteArray, TFramePixels> FFrames;
  // The raster engine hands a fill of this many rows or more to its
  // threads; bands stay below it.
  static constexpr int kThreadedRows = 96;
  static constexpr int kBand = 64;
};

// The grids' style when the application paints with Fusion and no style
// sheet (null otherwise: the application's own style).
QStyle* GridStyle() {
  // One style is shared by the grids of the application. The pointer turns null when the
  // application deletes its children. While there is no style yet, the conditions are tested again
  // for each new grid.
  static QPointer<QStyle> style;
  if (style) return style;
  QStyle* app = QApplication::style();
  if (!app || app->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 || !qApp->styleSheet().isEmpty())
    return nullptr;
  // Built from the style's name, so it gets a base style of its own; a proxy given the
  // application's style object would take ownership of it.
  style = new TVelGridStyle(app->name());
  // The row numbers recognise this style by its name and look through it to the style beneath.
  style->setObjectName(QString::fromLatin1(TVelGridDelegate::RowBackgroundStyleName));
  style->setParent(qApp);
  return style;
}

}  // namespace

// ===================================================================
// Row numbers
// ===================================================================

TVelRowNumbers::TVelRowNumbers(QWidget* parent) : QHeaderView(Qt::Vertical, parent), FFontKey(std::make_unique<TVelFontKey>()) {}

TVelRowNumbers::~TVelRowNumbers() = default;

// Returns false where the text could come out differently from the style's own painting; the
// caller then lets the style draw the label.
bool TVelRowNumbers::PaintLabelFromGlyphs(QPainter& painter, const QStyleOptionHeaderV2& label) const {
  // Fusion (or the grid's style over it) paints a plain label as its text
  // elided to the label's width in the section's font, drawn in the
  // palette's button text colour: the same text set from its characters'
  // learnt glyphs, when nothing else (bold, an icon, a drag mark, a font of
  // the section's own) comes into it.
  const QStyle* paints = style();
  if (const auto* proxy = qobject_cast<const QProxyStyle*>(paints);
      proxy && proxy->objectName() == QLatin1String(TVelGridDelegate::RowBackgroundStyleName))
    paints = proxy->baseStyle();
  if (!paints || paints->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return false;
  if (!label.icon.isNull() || (label.state & QStyle::State_On) || !(label.state & QStyle::State_Enabled) ||
      label.isSectionDragTarget || label.text.isEmpty())
    return false;
  if (painter.font() != font() || label.fontMetrics.fontDpi() != QFontMetrics(font()).fontDpi()) return false;
  QString text = label.text;
  if (label.textElideMode == Qt::ElideRight) {
    // On success text holds the label shortened to the width; without learnt glyphs for it, the
    // style has to do the work.
    if (!TVelGridDelegate::ElideFromGlyphs(label.text, painter.font(), label.rect.width(), text)) return false;
  } else if (label.textElideMode != Qt::ElideNone) {
    return false;
  }
  // Only the colour changes, the pen's width is kept, and the pen is put back whether or not the
  // text could be drawn.
  const QPen pen = painter.pen();
  painter.setPen(QPen(label.palette.brush(QPalette::ButtonText), pen.widthF()));
  const bool drawn = TVelGridDelegate::DrawTextFromGlyphs(painter, label.rect, label.textAlignment, text);
  painter.setPen(pen);
  return drawn;
}

void TVelRowNumbers::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // An invalid colour stands for not being able to keep pixels, either because the fast painting
  // does not apply or because the ground under the section is not known.
  const QColor under = TVelGridDelegate::FastPaint() && rect.isValid() && TVelPaintCache::Usable(painter)
                           ? TVelPaintCache::ViewportFill(painter, this)
                           : QColor();
  if (!under.isValid()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The section's pixels follow from what the style is given for it and
  // the painter's font (a highlighted section's own font).
  QStyleOptionHeaderV2 opt;
  initStyleOption(&opt);
  initStyleOptionForIndex(&opt, logicalIndex);
  if (!opt.icon.isNull()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // A section without a sort arrow is painted as its section without a
  // number (kept apart: each number is new as the rows scroll) with its
  // number over it as the style paints a section's label (its own clip,
  // the label's room); the section with its number is kept too, for the
  // paint that follows at once (a render of the page the event loop has
  // just painted).
  const bool apart = opt.sortIndicator == QStyleOptionHeader::None && !opt.text.isEmpty();
  // The kind keeps the pictures apart: 0 is a section painted in one go, 1 the section without its
  // number, 2 the section with it. The rest of the key is what the style and the font contribute.
  auto keyOf = [&](int kind, const QString& text) {
    TVelPaintCache::TKey key;
    key.Add(qint64(rect.width()) << 32 | rect.height())
        .Add(qint64(opt.state) << 32 | int(opt.textAlignment))
        .Add(qint64(opt.position) << 32 | int(opt.selectedPosition) << 16 | int(opt.sortIndicator) << 8 | int(opt.orientation))
        .Add(qint64(opt.palette.cacheKey()))
        .Add(qint64(reinterpret_cast<quintptr>(style())))
        .Add(qint64(under.rgba()) << 32 | int(painter->renderHints()) << 8 | int(opt.direction))
        .Add(qint64(kind) << 32 | int(opt.textElideMode))
        .SetText(FFontKey->Of(painter->font()) + QLatin1Char('|') + text);
    return key;
  };
  if (!apart) {
    TVelPaintCache::Draw(painter, keyOf(0, opt.text), rect, under, [&](QPainter& p) { QHeaderView::paintSection(&p, rect, logicalIndex); });
    return;
  }
  const TVelPaintCache::TKey whole = keyOf(2, opt.text);
  if (TVelPaintCache::DrawKept(painter, whole, rect.topLeft())) return;
  opt.rect = rect;
  const TVelPaintCache::TKey blankKey = keyOf(1, QString());
  QStyleOptionHeaderV2 blank = opt;
  blank.text.clear();
  QStyleOptionHeaderV2 label = opt;
  label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
  auto paintBlank = [&](QPainter& p) { style()->drawControl(QStyle::CE_Header, &blank, &p, this); };
  // The empty section is made ready before the numbered one is put together, so rows scrolled into
  // sight share it and add only their number.
  TVelPaintCache::Prepare(painter, blankKey, rect, under, paintBlank);
  // Without room for a label, nothing is drawn over the empty section, so the result goes under
  // that section's key.
  TVelPaintCache::Draw(painter, label.rect.isValid() ? whole : blankKey, rect, under, [&](QPainter& p) {
    if (!TVelPaintCache::DrawKept(&p, blankKey, rect.topLeft())) paintBlank(p);
    if (!label.rect.isValid()) return;
    p.save();
    p.setClipRect(opt.rect);
    if (!PaintLabelFromGlyphs(p, label)) style()->drawControl(QStyle::CE_HeaderLabel, &label, &p, this);
    p.restore();
  });
}

// ===================================================================
// Title row
// ===================================================================

TVelGridTitle::TVelGridTitle(TVelDBGridEh* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), FGrid(grid), FPainterFont(std::make_unique<TVelFontKey>()), FOwnFont(std::make_unique<TVelFontKey>()) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
  setDefaultAlignment(Qt::AlignCenter);
}

QSize TVelGridTitle::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  // Each title line gets the font's height and eight pixels: three lines of a font 16 high make
  // 72.
  s.setHeight(FGrid->TitleLines() * (fontMetrics().height() + 8));
  return s;
}

TVelGridTitle::~TVelGridTitle() = default;

void TVelGridTitle::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const QVector<TVelGridColumn>& columns = FGrid->Columns();
  if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= columns.size()) return;
  const TVelGridColumn& column = columns[logicalIndex];
  const QString title = column.Title.isEmpty() ? column.FieldName : column.Title;
  // A title with "|" may paint a cell that spans its neighbours, so its pixels do not follow from
  // its own column and it is painted afresh.
  const QColor under = TVelGridDelegate::FastPaint() && !title.contains(QLatin1Char('|')) && TVelPaintCache::Usable(painter)
                           ? TVelPaintCache::ViewportFill(painter, this)
                           : QColor();
  if (!under.isValid()) {
    PaintTitle(painter, rect, logicalIndex);
    return;
  }
  // A one-line title paints its own section only: its pixels follow from
  // the section's size, what the style is given, the fonts and the column's
  // title, colour, alignment and marker.
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  // The place is drawn only when several columns are marked. With a single one it stays 0 in the
  // key, so that the same picture is found again.
  const int place = column.SortMarker != smNoneEh && FGrid->SortMarkedColumns().size() > 1 ? FGrid->SortIndex(logicalIndex) : 0;
  TVelPaintCache::TKey key;
  key.Add(qint64(rect.width()) << 32 | rect.height())
      .Add(qint64(opt.state) << 32 | int(opt.direction) << 16 | int(opt.orientation))
      .Add(qint64(opt.palette.cacheKey()))
      .Add(qint64(reinterpret_cast<quintptr>(style())))
      .Add(qint64(under.rgba()) << 32 | int(painter->renderHints()))
      .Add(qint64(column.TitleColor) << 32 | int(column.TitleAlignment))
      .Add(qint64(column.SortMarker) << 32 | place)
      .SetText(FPainterFont->Of(painter->font()) + QLatin1Char('|') + FOwnFont->Of(font()) + QLatin1Char('|') + title);
  TVelPaintCache::Draw(painter, key, rect, under, [&](QPainter& p) { PaintTitle(&p, rect, logicalIndex); });
}

void TVelGridTitle::PaintTitle(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const QVector<TVelGridColumn>& columns = FGrid->Columns();
  const QString title = columns[logicalIndex].Title.isEmpty() ? columns[logicalIndex].FieldName : columns[logicalIndex].Title;
  const QStringList parts = title.split(QLatin1Char('|'));
  const int lines = std::max(1, FGrid->TitleLines());
  const int lineHeight = rect.height() / lines;
  // Whether a shown neighbour has the same title parts up to level.
  auto samePrefix = [&](int other, int level) {
    if (other < 0 || other >= columns.size() || isSectionHidden(other)) return false;
    const QString t = columns[other].Title.isEmpty() ? columns[other].FieldName : columns[other].Title;
    const QStringList p = t.split(QLatin1Char('|'));
    // The neighbour needs a further part below this level; a lowest part is not merged.
    if (p.size() <= level + 1) return false;
    for (int k = 0; k <= level; ++k)
      if (p[k] != parts[k]) return false;
    return true;
  };
  painter->save();
  // A merged cell is painted by each of the columns it spans, at its full width, and clipped here
  // to the section at hand. With "x|a" at 0 to 79 and "x|b" at 80 to 199, both paint "x" centred
  // in 0 to 199 and each shows its own slice, so the text runs on across the border.
  painter->setClipRect(rect);
  for (int level = 0; level < parts.size(); ++level) {
    const bool last = level == parts.size() - 1;
    const int top = rect.top() + level * lineHeight;
    // The lowest part reaches to the edge, which also takes up the rounding: 50 pixels in three
    // lines give 16 each, and the last line gets 18.
    const int bottom = last ? rect.bottom() : top + lineHeight - 1;
    int left = rect.left(), right = rect.right();
    if (!last) {
      // An upper part equal to its neighbours' is one cell over all of them.
      for (int v = visualIndex(logicalIndex) - 1; v >= 0; --v) {
        const int other = QHeaderView::logicalIndex(v);
        // A hidden column does not interrupt a merged cell; the search goes on with the next one.
        if (isSectionHidden(other)) continue;
        if (!samePrefix(other, level)) break;
        left = sectionViewportPosition(other);
      }
      for (int v = visualIndex(logicalIndex) + 1; v < count(); ++v) {
        const int other = QHeaderView::logicalIndex(v);
        if (isSectionHidden(other)) continue;
        if (!samePrefix(other, level)) break;
        right = sectionViewportPosition(other) + sectionSize(other) - 1;
      }
    }
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = QRect(QPoint(left, top), QPoint(right, bottom));
    opt.section = logicalIndex;
    opt.text = parts[level];
    opt.textAlignment = Qt::AlignCenter;
    if (last && (columns[logicalIndex].TitleAlignment & Qt::AlignHorizontal_Mask))
      opt.textAlignment = (columns[logicalIndex].TitleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    // The colour has red in its lowest byte, so 0x0000FF is pure red. A negative value leaves the
    // palette's colour.
    if (const int bgr = columns[logicalIndex].TitleColor; bgr >= 0)
      opt.palette.setColor(QPalette::ButtonText, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
  }
  const TVelSortMarker marker = columns[logicalIndex].SortMarker;
  if (marker != smNoneEh) {
    // A small triangle at the right of the lowest line (up: ascending),
    // with the marker's place when several columns are marked.
    const int bottomTop = rect.top() + (parts.size() - 1) * lineHeight;
    const int cy = (bottomTop + rect.bottom()) / 2;
    const int cx = rect.right() - 8;
    QPainterPath path;
    if (marker == smDownEh) {
      path.moveTo(cx - 4, cy + 2);
      path.lineTo(cx + 4, cy + 2);
      path.lineTo(cx, cy - 3);
    } else {
      path.moveTo(cx - 4, cy - 2);
      path.lineTo(cx + 4, cy - 2);
      path.lineTo(cx, cy + 3);
    }
    path.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, QColor(0x60, 0x60, 0x60));
    if (FGrid->SortMarkedColumns().size() > 1) {
      QFont f = painter->font();
      // Three quarters of the title's font, but not under six points, so that the place stays
      // legible beside the triangle.
      f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.75));
      painter->setFont(f);
      painter->setPen(QColor(0x60, 0x60, 0x60));
      painter->drawText(QRect(cx - 16, bottomTop, 10, rect.bottom() - bottomTop), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(FGrid->SortIndex(logicalIndex)));
    }
  }
  painter->restore();
}

// ===================================================================
// View with frozen columns
// ===================================================================

namespace {

// One switch for all grids of the process. Its value takes effect at a view's next paint, where
// PaintTableView sets the matching pen style.
bool OwnGridLinesOn = true;

// The grid lines of a table view's paint event where the view itself would
// draw them (its pen set to none): a line under each shown row and at the
// end of each shown column, per dirty area, each as a one-pixel rectangle.
void PaintGridLines(QTableView* view, const QStyleOptionViewItem& option, const QRegion& region) {
  const QHeaderView* vh = view->verticalHeader();
  const QHeaderView* hh = view->horizontalHeader();
  if (!view->showGrid() || hh->count() == 0 || vh->count() == 0) return;
  QStyle* style = view->style();
  const QColor color = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, view)));
  const bool rightToLeft = view->isRightToLeft();
  // The last pixel of the last column and, below, of the last row, in viewport coordinates:
  // columns 500 wide in all, scrolled by 100, end at 399. The dirty areas are cut there, so no
  // line runs into the empty space beyond the cells.
  const int x = hh->length() - hh->offset() - (rightToLeft ? 0 : 1);
  const int y = vh->length() - vh->offset() - 1;
  const int viewportWidth = view->viewport()->width();
  const bool drawWhenHidden = style->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, view);
  QPainter painter(view->viewport());
  for (QRect dirty : region) {
    dirty.setBottom(std::min(dirty.bottom(), y));
    if (rightToLeft)
      dirty.setLeft(std::max(dirty.left(), viewportWidth - x));
    else
      dirty.setRight(std::min(dirty.right(), x));
    if (!dirty.isValid()) continue;
    int left = hh->visualIndexAt(dirty.left());
    int right = hh->visualIndexAt(dirty.right());
    if (rightToLeft) std::swap(left, right);
    // A header answers -1 for a place past its sections, so the range is widened to the outermost
    // column.
    if (left == -1) left = 0;
    if (right == -1) right = hh->count() - 1;
    int bottom = vh->visualIndexAt(dirty.bottom());
    if (bottom == -1) bottom = vh->count() - 1;
    int top = 0;
    if (view->alternatingRowColors() && vh->sectionsHidden()) {
      // The first row as the table view finds it with hidden rows.
      const int offset = vh->offset();
      for (int pos = 0; ((pos += vh->sectionSize(top)) <= offset) && (top < bottom); ++top) {
      }
    } else {
      top = vh->visualIndexAt(dirty.top());
    }
    if (top == -1 || top > bottom) continue;
    while (bottom > 0 && vh->isSectionHidden(vh->logicalIndex(bottom))) --bottom;
    for (int v = top; v <= bottom; ++v) {
      const int row = vh->logicalIndex(v);
      if (vh->isSectionHidden(row)) continue;
      // The line lies on the row's own last pixel and not between rows, so row heights need no
      // allowance for it.
      const int lineY = view->rowViewportPosition(row) + view->rowHeight(row) - 1;
      painter.fillRect(QRect(dirty.left(), lineY, dirty.width(), 1), color);
    }
    for (int h = left; h <= right; ++h) {
      const int col = hh->logicalIndex(h);
      if (hh->isSectionHidden(col)) continue;
      int lineX = view->columnViewportPosition(col);
      if (!rightToLeft) lineX += view->columnWidth(col) - 1;
      painter.fillRect(QRect(lineX, dirty.top(), 1, dirty.height()), color);
    }
    if (drawWhenHidden && hh->isHidden()) {
      const int row = vh->logicalIndex(top);
      if (!vh->isSectionHidden(row) && view->rowViewportPosition(row) == dirty.top())
        painter.fillRect(QRect(dirty.left(), dirty.top(), dirty.width(), 1), color);
    }
    if (drawWhenHidden && vh->isHidden()) {
      const int col = hh->logicalIndex(left);
      if (!hh->isSectionHidden(col)) {
        int colX = view->columnViewportPosition(col);
        if (rightToLeft) colX += view->columnWidth(left) - 1;
        if ((!rightToLeft && colX == dirty.left()) || (rightToLeft && colX == dirty.right()))
          painter.fillRect(QRect(colX, dirty.top(), 1, dirty.height()), color);
      }
    }
  }
}

// The viewport's background, which the view paints itself (its viewport
// has no fill of its own): with the grid's own painting only where no cell
// lies (a cell paints its whole rectangle: a kept cell as opaque pixels,
// any other after the delegate has filled it), else all of the region, as
// the viewport's own fill would.
void PaintViewBackground(QTableView* view, const QRegion& region) {
  QWidget* viewport = view->viewport();
  // Where the viewport fills itself, Qt has already painted the ground and a second fill would be
  // wasted.
  if (viewport->autoFillBackground() || !viewport->testAttribute(Qt::WA_OpaquePaintEvent)) return;
  QRegion bare = region;
  if (TVelGridDelegate::FastPaint() && qobject_cast<const TVelGridDelegate*>(view->itemDelegate()) && view->isLeftToRight()) {
    const QHeaderView* columns = view->horizontalHeader();
    const QHeaderView* rows = view->verticalHeader();
    // The rectangle of all the cells, moved by the scroll offsets. With rows 400 high in a
    // viewport of 600, only the lower 200 pixels, and any strip to the right of the columns,
    // remain to be filled.
    bare -= QRect(-columns->offset(), -rows->offset(), columns->length(), rows->length());
  }
  if (bare.isEmpty()) return;
  const QBrush fill = viewport->palette().brush(viewport->backgroundRole());
  QPainter painter(viewport);
  for (const QRect& r : bare) painter.fillRect(r, fill);
}

// A table view's paint event: its background, the view's own painting
// without its pen lines, then the grid lines as rectangles.
template <typename F>
void PaintTableView(QTableView* view, QPaintEvent* event, F&& paintView) {
  // Set only when it differs, as changing the pen style asks for another repaint of the view.
  if (const Qt::PenStyle pen = OwnGridLinesOn ? Qt::NoPen : Qt::SolidLine; view->gridStyle() != pen) view->setGridStyle(pen);
  // The order matters: the cells cover the ground over their whole rectangles, so lines painted
  // before them would vanish.
  PaintViewBackground(view, event->region());
  paintView();
  if (!OwnGridLinesOn) return;
  QStyleOptionViewItem option;
  option.initFrom(view);
  PaintGridLines(view, option, event->region());
}

// The frozen columns' view: the same grid lines as the main view.
class TVelFrozenView : public QTableView {
public:
  using QTableView::QTableView;

protected:
  void paintEvent(QPaintEvent* event) override {
    PaintTableView(this, event, [&] { QTableView::paintEvent(event); });
  }
};

}  // namespace

void TVelGridView::SetOwnGridLines(bool value) { OwnGridLinesOn = value; }
bool TVelGridView::OwnGridLines() { return OwnGridLinesOn; }

void TVelGridView::paintEvent(QPaintEvent* event) {
  // The frozen columns' view lies over the left of this one and paints
  // every pixel there (an opaque fill, then its cells): the cells under it
  // are not painted here.
  if (TVelGridDelegate::FastPaint() && FFrozenCount > 0 && FFrozen->isVisible()) {
    const QWidget* over = FFrozen->viewport();
    const QBrush fill = over->palette().brush(over->backgroundRole());
    const bool filled = over->autoFillBackground() || over->testAttribute(Qt::WA_OpaquePaintEvent);
    // The shortcut needs a ground that hides what is below; with a translucent or patterned fill
    // the cells underneath would show and must be painted.
    if (filled && fill.style() == Qt::SolidPattern && fill.isOpaque()) {
      const QRect covered(viewport()->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))), over->size());
      const QRegion region = event->region() - covered;
      if (region != event->region()) {
        // The view is given an event of its own with the smaller region, so cells, ground and
        // lines are all limited to what stays visible.
        QPaintEvent rest(region);
        PaintTableView(this, &rest, [&] { QTableView::paintEvent(&rest); });
        return;
      }
    }
  }
  PaintTableView(this, event, [&] { QTableView::paintEvent(event); });
}

TVelGridView::TVelGridView(TVelDBGridEh* grid) : QTableView(grid), FGrid(grid) {
  setVerticalHeader(new TVelRowNumbers(this));
  FFrozen = new TVelFrozenView(this);
  setGridStyle(Qt::NoPen);  // the lines are painted by PaintGridLines
  FFrozen->setGridStyle(Qt::NoPen);
  // The keyboard stays with the main view, where the current cell and the keys are handled.
  FFrozen->setFocusPolicy(Qt::NoFocus);
  FFrozen->verticalHeader()->hide();
  FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFrozen->setFrameShape(QFrame::NoFrame);
  FFrozen->hide();
  // The frozen view is a child of this one and has to lie above the viewport, or the scrolling
  // cells would cover it.
  viewport()->stackUnder(FFrozen);
  setHorizontalScrollMode(ScrollPerPixel);
  FFrozen->setHorizontalScrollMode(ScrollPerPixel);
  // Both viewports paint their background themselves (PaintViewBackground):
  // not under the cells, which paint every pixel of theirs.
  for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(this), static_cast<QAbstractScrollArea*>(FFrozen)}) {
    view->viewport()->setAutoFillBackground(false);
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Each vertical scroll bar drives the other. This does not go round in circles, since setting a
  // slider to the value it already has emits nothing.
  connect(FFrozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FFrozen->verticalScrollBar(), &QAbstractSlider::setValue);
}

int TVelGridView::FrozenWidth() const {
  if (FFrozenCount <= 0) return 0;
  int width = 0, shown = 0;
  for (int v = 0; v < horizontalHeader()->count() && shown < FFrozenCount; ++v) {
    const int c = horizontalHeader()->logicalIndex(v);
    // Hidden columns are passed over without using up the count: with widths 50, hidden and 80,
    // two frozen columns are 130 wide.
    if (isColumnHidden(c)) continue;
    width += columnWidth(c);
    ++shown;
  }
  return width;
}

void TVelGridView::SetFrozenCount(int count) {
  FFrozenCount = std::max(0, count);
  SyncFrozenColumns();
}

// Both views show the same model, so the frozen one holds all columns too and hides those not
// frozen. Has to run again after any change of column order, width, visibility or row height, or
// the two halves no longer match.
void TVelGridView::SyncFrozenColumns() {
  if (!model()) return;
  QHeaderView* main = horizontalHeader();
  QHeaderView* frozen = FFrozen->horizontalHeader();
  QList<int> frozenColumns;
  for (int v = 0; v < main->count() && frozenColumns.size() < FFrozenCount; ++v) {
    const int c = main->logicalIndex(v);
    if (!isColumnHidden(c)) frozenColumns << c;
  }
  for (int c = 0; c < model()->columnCount(); ++c) {
    FFrozen->setColumnHidden(c, !frozenColumns.contains(c));
    FFrozen->setColumnWidth(c, columnWidth(c));
  }
  // The frozen view's own header is brought into the main view's order, column by column from the
  // left.
  for (int i = 0; i < frozenColumns.size(); ++i) frozen->moveSection(frozen->visualIndex(frozenColumns[i]), i);
  // Setting the size walks every row's section (also when it stays the
  // same): only when it changes.
  if (FFrozen->verticalHeader()->defaultSectionSize() != verticalHeader()->defaultSectionSize())
    FFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  FFrozen->setVisible(!frozenColumns.isEmpty());
  UpdateFrozenGeometry();
}

void TVelGridView::UpdateFrozenGeometry() {
  if (FFrozenCount <= 0) return;
  // The distance from the frame to the viewport is the height of the title row. The frozen view
  // covers this as well, because it shows titles of its own.
  const int header = viewport()->y() - frameWidth();
  FFrozen->setGeometry(viewport()->x(), frameWidth(), FrozenWidth(), header + viewport()->height());
  FFrozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

void TVelGridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateFrozenGeometry();
  // Comes after the base class has laid out the viewport, as fitting divides the viewport's new
  // width.
  FGrid->FitColumns();
}

void TVelGridView::updateGeometries() {
  QTableView::updateGeometries();
  UpdateFrozenGeometry();
}

void TVelGridView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Space on the tick column works even when the grid is not being edited, while other boolean
  // cells must be editable. Both return without the base class, which would change the selection.
  if (event->key() == Qt::Key_Space && current.isValid() && FGrid->IsCheckColumn(current.column())) {
    FGrid->Guard([&] { FGrid->ToggleCheck(current.row()); });
    return;
  }
  if (event->key() == Qt::Key_Space && current.isValid() && FGrid->IsBooleanCell(current.row(), current.column())) {
    FGrid->Guard([&] { FGrid->ToggleBoolean(current.row(), current.column()); });
    return;
  }
  QTableView::keyPressEvent(event);
}

void TVelGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Moves that merely bring the view to the dataset's row are not reported. The handler runs
  // before the base class, which may open an editor on the new cell.
  if (FGrid->FOnCellEnter && current.isValid() && !FGrid->FSyncing && current != previous)
    FGrid->Guard([&] { FGrid->FOnCellEnter(current.row(), current.column()); });
  QTableView::currentChanged(current, previous);
}

QModelIndex TVelGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
  if (FFrozenCount > 0 && cursorAction == MoveLeft && current.isValid()) {
    // The base class takes a column behind the frozen ones for visible. With 100 frozen pixels and
    // a cell starting at 60, the view is scrolled back by 40.
    const int x = visualRect(current).left();
    if (x < FrozenWidth() && FFrozen->isColumnHidden(current.column()))
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - FrozenWidth());
  }
  return current;
}

void TVelGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int h = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  // A frozen column is always in sight: only the rows scroll for it.
  if (FFrozenCount > 0 && index.isValid() && !FFrozen->isColumnHidden(index.column())) horizontalScrollBar()->setValue(h);
}

// ===================================================================
// Footer row
// ===================================================================

namespace {

// The footer row. Painted again unchanged (each render of the grid), it
// is kept as pixels (TVelPaintCache) with everything it shows in its key.
class TVelGridFooter : public QWidget {
public:
  explicit TVelGridFooter(TVelDBGridEh* grid) : QWidget(grid), FGrid(grid) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TLayout layout = Layout();
    const QColor fill = FGrid->FooterColor();
    // The row is kept only when its fill is opaque, as otherwise the pixels would depend on what
    // lies beneath.
    if (!TVelGridDelegate::FastPaint() || !fill.isValid() || fill.alpha() != 255 || !TVelPaintCache::Usable(&p)) {
      Paint(p, layout);
      return;
    }
    // The whole row is filled first: its pixels follow from the fill, the
    // palette, the fonts and the cells' places, texts and alignments.
    QString text = FPainterFont.Of(p.font()) + QLatin1Char('|') + FOwnFont.Of(font());
    // Each text is preceded by its length, so a text that itself contains separators cannot be
    // mistaken for further cells and two different rows do not share a key.
    for (const TCell& c : layout.Cells)
      text += QStringLiteral("|%1,%2,%3,%4,%5:").arg(c.Left).arg(c.Width).arg(int(c.Scrolled)).arg(c.Alignment).arg(c.Text.size()) + c.Text;
    TVelPaintCache::TKey key;
    key.Add(qint64(width()) << 32 | height())
        .Add(qint64(fill.rgba()) << 32 | int(p.renderHints()) << 8 | int(layoutDirection()))
        .Add(qint64(palette().cacheKey()))
        .Add(qint64(layout.Origin) << 32 | layout.FrozenWidth)
        .Add(qint64(reinterpret_cast<quintptr>(style())))
        .SetText(text);
    TVelPaintCache::Draw(&p, key, rect(), fill, [&](QPainter& q) { Paint(q, layout); });
  }

private:
  struct TCell {
    int Left = 0, Width = 0;
    bool Scrolled = false;  // clipped to the scrolling part
    QString Text;
    int Alignment = 0;
  };
  // The cells as painted: the scrolling columns first, then the frozen
  // ones over them.
  struct TLayout {
    int Origin = 0, FrozenWidth = 0;
    QVector<TCell> Cells;
  };

  TLayout Layout() const {
    TLayout out;
    TVelGridView* view = FGrid->View();
    QHeaderView* header = view->horizontalHeader();
    // The left edge of the view's cells in the footer's own coordinates, beyond the row numbers
    // and the frame.
    out.Origin = view->x() + view->viewport()->x() - x();
    out.FrozenWidth = view->FrozenWidth();
    auto cell = [&](int column, int left, bool scrolled) {
      TCell c;
      c.Left = left;
      c.Width = header->sectionSize(column);
      c.Scrolled = scrolled;
      c.Text = FGrid->FooterText(column);
      if (!c.Text.isEmpty()) {
        Qt::Alignment a = FGrid->Columns()[column].Footer.Alignment;
        if (!(a & Qt::AlignHorizontal_Mask)) {
          // Without an alignment of its own, the footer follows the cell of the first row. An
          // empty grid has no such cell, and the kind of footer decides: numbers right, the rest
          // left.
          const QVariant own = FGrid->Model()->data(FGrid->Model()->index(0, column), Qt::TextAlignmentRole);
          const bool numeric = FGrid->Columns()[column].Footer.ValueType == fvtSum || FGrid->Columns()[column].Footer.ValueType == fvtAvg ||
                               FGrid->Columns()[column].Footer.ValueType == fvtCount;
          a = own.isValid() ? Qt::Alignment(own.toInt()) : (numeric ? Qt::AlignRight : Qt::AlignLeft);
        }
        c.Alignment = int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
      }
      out.Cells << c;
    };
    QList<int> frozen;
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (header->isSectionHidden(c)) continue;
      // The first shown columns, up to the frozen count, are put aside here and added last, so
      // they are painted over the scrolling ones.
      if (frozen.size() < view->FrozenCount() && out.FrozenWidth > 0) {
        frozen << c;
        continue;
      }
      cell(c, out.Origin + header->sectionViewportPosition(c), true);
    }
    int left = out.Origin;
    for (const int c : frozen) {
      // Frozen cells are placed side by side from the edge, whatever the scroll position.
      cell(c, left, false);
      left += header->sectionSize(c);
    }
    return out;
  }

  void Paint(QPainter& p, const TLayout& layout) const {
    p.fillRect(rect(), FGrid->FooterColor());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    bool frozenFilled = false;
    for (const TCell& c : layout.Cells) {
      if (!c.Scrolled && !frozenFilled) {
        p.fillRect(QRect(layout.Origin, 0, layout.FrozenWidth, height()), FGrid->FooterColor());
        frozenFilled = true;
      }
      if (c.Scrolled) {
        p.save();
        // Scrolling cells are cut off where the frozen part ends, so their texts and lines do not
        // run into it.
        p.setClipRect(QRect(layout.Origin + layout.FrozenWidth, 0, width(), height()));
      }
      const QRect r(c.Left, 0, c.Width, height());
      p.setPen(palette().color(QPalette::Mid));
      p.drawLine(r.right(), 0, r.right(), height());
      if (!c.Text.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(r.adjusted(3, 0, -4, 0), c.Alignment, c.Text);
      }
      if (c.Scrolled) p.restore();
    }
  }

  TVelDBGridEh* FGrid;
  TVelFontKey FPainterFont, FOwnFont;
};

TVelDBGridEh::TVelExportHandler& ExportHandler() {
  // One handler for all grids of the process, created at its first use.
  static TVelDBGridEh::TVelExportHandler handler;
  return handler;
}

}  // namespace

// ===================================================================
// Grid
// ===================================================================

TVelDBGridEh::TVelDBGridEh(QWidget* parent) : QWidget(parent) {
  // The data source, delegate and model come first, because the views are connected to them below.
  // Title and model go into each view before its header is set up further.
  FDataSource = new TVelDataSource(this);
  FDelegate = new TVelGridEditDelegate(this);
  FModel = new TVelGridModel(this);
  FView = new TVelGridView(this);
  FTitle = new TVelGridTitle(this, FView);
  FView->setHorizontalHeader(FTitle);
  FView->setModel(FModel);
  QTableView* frozen = FView->FrozenView();
  frozen->setHorizontalHeader(new TVelGridTitle(this, frozen));
  frozen->horizontalHeader()->setSectionsMovable(false);
  frozen->setModel(FModel);
  // Has to follow setModel, which gives a view a new selection model. Sharing one keeps current
  // cell and selection the same on both sides.
  frozen->setSelectionModel(FView->selectionModel());
  for (QTableView* v : {static_cast<QTableView*>(FView), frozen}) {
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setAlternatingRowColors(true);
    v->setWordWrap(false);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    v->horizontalHeader()->setMinimumSectionSize(12);
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { Guard([&] { TitleBtnClick(c); }); });
    // Each view has its own delegate: commit and close signals from a shared one would reach both
    // views, although the editor belongs to only one.
    v->setItemDelegate(v == FView ? FDelegate : new TVelGridEditDelegate(this));
    // A scroll area asks for its menu itself, in its viewport's coordinates.
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
      if (!FRowMenuHook) {
        ShowRowMenu(v->viewport()->mapToGlobal(pos));
        return;
      }
      Guard([&] {
        if (QMenu* menu = RowMenuAt(v, pos)) menu->popup(v->viewport()->mapToGlobal(pos));
      });
    });
    connect(v, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
      Guard([&] {
        // Ticks and booleans change first, so the click handler already sees the new value.
        if (IsCheckColumn(index.column())) ToggleCheck(index.row());
        else if (IsBooleanCell(index.row(), index.column())) ToggleBoolean(index.row(), index.column());
        if (FOnCellClick) FOnCellClick(index.row(), index.column());
      });
    });
  }
  // The view's own bar is hidden because a separate one sits below the footer. The hidden bar
  // still holds the range and position; the visible one mirrors them.
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (QStyle* style = GridStyle()) {
    FView->setStyle(style);
    frozen->setStyle(style);
    FView->verticalScrollBar()->setStyle(style);
  }
  FFooter = new TVelGridFooter(this);
  FHScroll = new QScrollBar(Qt::Horizontal, this);
  QScrollBar* inner = FView->horizontalScrollBar();
  connect(inner, &QAbstractSlider::rangeChanged, this, [this, inner](int min, int max) {
    FHScroll->setRange(min, max);
    FHScroll->setPageStep(inner->pageStep());
    FHScroll->setSingleStep(inner->singleStep());
    FHScroll->setVisible(max > min);
  });
  connect(inner, &QAbstractSlider::valueChanged, this, [this](int v) {
    FHScroll->setValue(v);
    FFooter->update();
  });
  // Closes the circle between the two bars; it comes to rest as soon as both hold the same value.
  connect(FHScroll, &QAbstractSlider::valueChanged, inner, &QAbstractSlider::setValue);
  FHScroll->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FView, 1);
  layout->addWidget(FFooter);
  layout->addWidget(FHScroll);
  FFooter->hide();
  // The view, the footer and the scroll bar cover the grid (no margins, no
  // spacing): nothing of the grid's own background would show.
  setAttribute(Qt::WA_OpaquePaintEvent);

  connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { OnCurrentChanged(current); });
  connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) { OnSelectionChanged(selected, deselected); });
  connect(FTitle, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    // Only widths dragged by the user are remembered. Widths set by the grid itself are left out,
    // as are a hidden column's size of zero and stretched widths, so that the columns' own widths
    // can be restored later.
    if (!FFitting && column >= 0 && column < FColumns.size() && size > 0 && !FAutoFit) FColumns[column].Width = size;
    FView->FrozenView()->setColumnWidth(column, size);
    FView->UpdateFrozenGeometry();
    FFooter->update();
  });
  // Moving a column can change which ones come first, so the frozen view is put together anew.
  connect(FTitle, &QHeaderView::sectionMoved, this, [this] {
    FView->SetFrozenCount(FFrozenCols);
    FFooter->update();
  });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FView->SetFrozenCount(FFrozenCols); });

  // The grid's colours: odd rows green-tinted, footer money green.
  SetRowColors(QColor(0xEB, 0xF2, 0xEB), palette().color(QPalette::Base));
  SetFooterColor(QColor(0xC0, 0xDC, 0xC0));
  SetRowHeight(fontMetrics().height() + 6);
}

TVelDBGridEh::~TVelDBGridEh() {
  // The views ask the model (and the model this grid's columns) while they
  // go: they go first, while the columns are still there.
  delete FView;
  delete FFooter;
  delete FModel;
}

// Wraps handlers called from Qt's event loop, through which an exception must not escape: the
// error is shown and the action ends there. Code after a Guard call therefore cannot tell whether
// the handler succeeded.
void TVelDBGridEh::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowError(QString::fromUtf8(e.what()));
  }
}

// ---- dataset ---------------------------------------------------------

QVariant TVelDBGridEh::_RecordSet() const { return FDataSet ? VarFromRecordset(FDataSet) : QVariant(); }

void TVelDBGridEh::DefaultColumns() {
  // One column per field; a marker stays with its field across datasets.
  QHash<QString, TVelSortMarker> markers;
  QStringList order;
  for (const int c : std::as_const(FSortOrder)) {
    if (c < 0 || c >= FColumns.size()) continue;  // markers of columns just replaced
    markers.insert(FColumns[c].FieldName.toLower(), FColumns[c].SortMarker);
    order << FColumns[c].FieldName.toLower();
  }
  FColumns.clear();
  FSortOrder.clear();
  if (!FDataSet) return;
  for (int f = 0; f < FDataSet->FieldCount(); ++f) {
    const TVelFieldDef& def = FDataSet->FieldDef(f);
    TVelGridColumn column = VelFieldColumn(def);
    column.SortMarker = markers.value(def.Name.toLower(), smNoneEh);
    FColumns << column;
  }
  // A second pass over the remembered names restores the order of marking. If B was marked before
  // A, B still sorts first, although A may be the earlier field. Names that the new dataset lacks
  // drop out.
  for (const QString& name : std::as_const(order)) {
    const int c = ColumnByField(name);
    if (c >= 0 && FColumns[c].SortMarker != smNoneEh) FSortOrder << c;
  }
}

// Resolves field names to indexes once, so painting needs no lookup by name. The list runs
// parallel to FColumns and must be rebuilt whenever the columns, the dataset or its fields change.
void TVelDBGridEh::BindColumns() {
  FBindings.clear();
  for (const TVelGridColumn& c : std::as_const(FColumns)) {
    ColumnBinding b;
    b.Field = FDataSet && !c.FieldName.isEmpty() ? FDataSet->FieldIndex(c.FieldName) : -1;
    // The dataset's type counts when the field exists; the type noted in the column only serves
    // unbound columns.
    const TVelFieldType type = b.Field >= 0 ? FDataSet->FieldDef(b.Field).DataType : c.DataType;
    switch (type) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger:
      case TVelFieldType::ftLargeint: b.Kind = ckInteger; break;
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency: b.Kind = ckReal; break;
      case TVelFieldType::ftBCD:
        // Without decimals or a format, a BCD value is shown from its text, which avoids the
        // detour through a double and its rounding.
        b.Kind = c.DispPrecision >= 0 || !c.DisplayFormat.isEmpty() ? ckReal : ckText;
        break;
      case TVelFieldType::ftBoolean: b.Kind = ckBool; break;
      case TVelFieldType::ftDate:
      case TVelFieldType::ftTime:
      case TVelFieldType::ftDateTime:
      case TVelFieldType::ftBlob: b.Kind = ckOther; break;
      default: b.Kind = ckText; break;
    }
    b.Numeric = VelFieldTypeIsNumeric(type);
    b.Check = b.Kind == ckBool && IsSelectCol(c.FieldName);
    // A pick list changes how the value is shown, whatever the type, except for booleans, which
    // stay check boxes. The numeric flag set above still aligns it right.
    if (!c.KeyList.isEmpty() && !c.PickList.isEmpty() && b.Kind != ckBool) b.Kind = ckPick;
    FBindings << b;
  }
}

// Takes over a new recordset, or none when the variant holds none. The work happens inside one
// model reset, and the data source is told only afterwards, so that its listeners meet a finished
// grid.
void TVelDBGridEh::Set_RecordSet(const QVariant& recordset) {
  TVelRecordsetPtr rs = VarToRecordset(recordset);
  // The selection signals caused by the reset would look up bookmarks of one recordset in another,
  // so they are ignored for its duration.
  FSelectionBusy = true;
  FModel->Reset([&] {
    FDataSet = rs;
    FLinked = true;
    FCheckFlag = false;
    FSelected.clear();
    if (rs) {
      // A half-finished edit in the incoming recordset is dropped, not posted.
      if (rs->State() != TVelDataSetState::dsBrowse) rs->Cancel();
      for (int f = 0; f < rs->FieldCount(); ++f) rs->SetFieldRequired(f, false);
    }
    // The steps depend on each other: the columns decide whether a tick field is needed, the
    // bindings must see that field, and sorting needs the columns' markers.
    if (FDefaultColumns) DefaultColumns();
    if (rs && ShowCheckColumn() && !rs->HasField(kSelectCol)) rs->AddFilledField(kSelectCol, TVelFieldType::ftBoolean, 0, false);
    BindColumns();
    if (rs) {
      if (FFiltered && !FFilterText.trimmed().isEmpty()) rs->SetFilter(FFilterText);
      rs->SetSort(VelGridSortText(FColumns, FSortOrder));
      // After filter and sort, so the current record is the first one actually shown.
      rs->First();
    }
  });
  FSelectionBusy = false;
  FDataSource->SetDataSet(rs);
  ApplyColumnLook();
  AfterRowsChanged();
}

void TVelDBGridEh::CopyMatchingFields(const TVelRecordset& source, const QVector<int>& targets) {
  // A target of -1 marks a source field without a counterpart here, and its value is left out.
  for (int f = 0; f < targets.size(); ++f)
    if (targets[f] >= 0) FDataSet->SetValue(targets[f], source.Value(f));
}

// Appends copies of the source's rows, matched by field name, and ends on the last row added.
// Without a dataset, the grid first takes an empty one with the source's structure. When a row
// fails, the rows already posted stay and the error is passed on.
void TVelDBGridEh::_AppendRecord(const QVariant& recordset) {
  const TVelRecordsetPtr source = VarToRecordset(recordset);
  if (!source || source->IsEmpty()) return;
  if (!FDataSet) Set_RecordSet(VarFromRecordset(source->CloneStructure()));
  // The loop walks the source to its end while appending to the target; with one and the same
  // dataset, each append would disturb the walk.
  if (source == FDataSet) throw EVelError(QStringLiteral("不能把数据集追加到它自己。"));
  QVector<int> targets;
  for (int f = 0; f < source->FieldCount(); ++f) targets << FDataSet->FieldIndex(source->FieldDef(f).Name);
  const QString filter = FDataSet->Filter(), sort = FDataSet->Sort();
  const bool plain = filter.trimmed().isEmpty() && sort.trimmed().isEmpty();
  const int before = FDataSet->RecordCount();
  TVelBookmark last = 0;
  // The filter (and the sort, so that rows go to the end at once) is off
  // while the rows go in, and on again afterwards, also on an error.
  auto work = [&] {
    if (!plain) {
      FDataSet->SetFilter(QString());
      FDataSet->SetSort(QString());
    }
    auto restore = [&] {
      if (!plain) {
        FDataSet->SetSort(sort);
        FDataSet->SetFilter(filter);
      }
      // Rows can move when the sort and filter come back, so the last new row is found again by
      // bookmark.
      if (last) FDataSet->GotoBookmark(last);
    };
    try {
      for (source->First(); !source->Eof(); source->Next()) {
        FDataSet->Append();
        try {
          CopyMatchingFields(*source, targets);
          FDataSet->Post();
        } catch (...) {
          // Only the failed row is given up, which leaves the dataset out of its insert state
          // before the error goes on.
          FDataSet->Cancel();
          throw;
        }
        last = FDataSet->Bookmark();
      }
      source->First();
    } catch (...) {
      source->First();
      restore();
      throw;
    }
    restore();
  };
  FDataSource->DisableControls();
  try {
    if (plain) {
      // Ten rows before and three in the source announce rows 10 to 12. With a filter or sort the
      // final places are not known in advance, so the change is announced as a new layout instead.
      FModel->InsertRows(before, before + source->RecordCount() - 1, work);
    } else {
      ReorderRows(work, false);
    }
  } catch (...) {
    // Each DisableControls needs its EnableControls, also after an error, or the controls bound to
    // the source would stay frozen.
    FDataSource->EnableControls();
    AfterRowsChanged();
    throw;
  }
  FDataSource->EnableControls();
  AfterRowsChanged();
}

// Runs a change that may reorder and filter the rows: the view is told as a
// layout change, the selection (kept by bookmark) and, with keepCurrent,
// the current row follow their rows.
void TVelDBGridEh::ReorderRows(const std::function<void()>& change, bool keepCurrent) {
  const TVelBookmark current = keepCurrent ? FDataSet->Bookmark() : 0;
  FSelectionBusy = true;
  // The busy flag is already set, so clearing the view's selection leaves FSelected alone, and
  // RestoreSelection can rebuild the selection from it after the change.
  FView->selectionModel()->clearSelection();
  try {
    FModel->ChangeLayout([&] {
      change();
      // The bookmark is 0 without keepCurrent; the change itself then decides which row is
      // current.
      if (current) FDataSet->GotoBookmark(current);
    });
  } catch (...) {
    FSelectionBusy = false;
    RestoreSelection();
    throw;
  }
  FSelectionBusy = false;
  RestoreSelection();
}

// Runs an edit of the current row; the view follows a row a filter or sort moves.
void TVelDBGridEh::EditCurrent(const std::function<void()>& edit) {
  // Without a filter or sort the row stays where it is, and repainting its cells is enough.
  const bool moves = !FDataSet->Filter().trimmed().isEmpty() || !FDataSet->Sort().trimmed().isEmpty();
  const int row = FDataSet->RecNo() - 1;
  auto work = [&] {
    // Edit and Post enclose the caller's changes, so they are stored together. If anything throws,
    // the edit is cancelled and the record keeps its former values.
    FDataSet->Edit();
    try {
      edit();
      FDataSet->Post();
    } catch (...) {
      FDataSet->Cancel();
      throw;
    }
  };
  if (moves) {
    ReorderRows(work, false);
  } else {
    work();
    FModel->CellsChanged(row, row, 0, int(FColumns.size()) - 1);
  }
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

// Copies the first row of the source into one row here, by field name. Rows count from 1, and -1
// means the current one; a row out of range does nothing.
void TVelDBGridEh::_UpdateRecord(const QVariant& recordset, int row) {
  const TVelRecordsetPtr source = VarToRecordset(recordset);
  if (!source || source->IsEmpty() || !FDataSet || FDataSet->IsEmpty()) return;
  if (row != -1) {
    if (row < 1 || row > FDataSet->RecordCount()) return;
    FDataSet->SetRecNo(row);
  }
  QVector<int> targets;
  for (int f = 0; f < source->FieldCount(); ++f) targets << FDataSet->FieldIndex(source->FieldDef(f).Name);
  source->First();
  EditCurrent([&] { CopyMatchingFields(*source, targets); });
}

void TVelDBGridEh::_DeleteRow(int row) {
  if (!FDataSet || FDataSet->IsEmpty()) return;
  if (row != -1) {
    if (row < 1 || row > FDataSet->RecordCount()) return;
    FDataSet->SetRecNo(row);
  }
  // Read after the dataset has been moved to the wanted row, as Delete acts on the current record
  // and the view must be told of the same one, counted from zero.
  const int view = FDataSet->RecNo() - 1;
  FModel->RemoveRow(view, [&] { FDataSet->Delete(); });
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

void TVelDBGridEh::_ClearRows() {
  if (!FDataSet || FDataSet->IsEmpty()) return;
  // The selected rows are about to go, so the views' signals are ignored and the remembered
  // bookmarks are cleared inside the reset.
  FSelectionBusy = true;
  FModel->Reset([&] {
    if (FDataSet->Filter().trimmed().isEmpty()) {
      FDataSet->EmptyDataSet();
    } else {
      // Only the rows the filter shows go.
      while (!FDataSet->IsEmpty()) {
        FDataSet->First();
        FDataSet->Delete();
      }
    }
    FSelected.clear();
  });
  FSelectionBusy = false;
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

void TVelDBGridEh::_Append() {
  if (!FDataSet) return;
  // Only without a filter and sort is it certain that the blank row appears at the end; otherwise
  // the whole layout is announced as changed.
  const bool plain = FDataSet->Filter().trimmed().isEmpty() && FDataSet->Sort().trimmed().isEmpty();
  const int before = FDataSet->RecordCount();
  auto work = [&] {
    FDataSet->Append();
    FDataSet->Post();
  };
  if (plain)
    FModel->InsertRows(before, before, work);
  else
    FModel->ChangeLayout(work);
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

void TVelDBGridEh::_Post() {
  // Nothing is pending in browse state, so the call has no effect then.
  if (!FDataSet || FDataSet->State() == TVelDataSetState::dsBrowse) return;
  // Posting can move the row under a sort or filter, hence a layout change and not just a repaint.
  FModel->ChangeLayout([&] { FDataSet->Post(); });
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

// The common path of the record moves: the dataset goes first, then the view follows without
// moving the dataset a second time, and last the data source tells its listeners.
void TVelDBGridEh::MoveDataSet(const std::function<void()>& move) {
  if (!FDataSet || FDataSet->IsEmpty()) return;
  move();
  SyncViewFromDataSet();
  FDataSource->NotifyCurrentRowChanged();
}

void TVelDBGridEh::_Next() { _NextRecord(); }
void TVelDBGridEh::_NextRecord() {
  MoveDataSet([&] { FDataSet->Next(); });
}
void TVelDBGridEh::_PriorRecord() {
  MoveDataSet([&] { FDataSet->Prior(); });
}
void TVelDBGridEh::_First() { _FirstRecord(); }
void TVelDBGridEh::_FirstRecord() {
  MoveDataSet([&] { FDataSet->First(); });
}
void TVelDBGridEh::_LastRecord() {
  MoveDataSet([&] { FDataSet->Last(); });
}

// Builds an empty recordset from the columns, for filling in by hand. Columns without a name and
// repeated names are passed over, an unknown type becomes text, and a length is given only to text
// fields.
void TVelDBGridEh::CreateDataSet() {
  auto rs = TVelRecordset::Create();
  for (const TVelGridColumn& c : std::as_const(FColumns)) {
    if (c.FieldName.isEmpty() || rs->HasField(c.FieldName)) continue;
    const TVelFieldType type = c.DataType == TVelFieldType::ftUnknown ? TVelFieldType::ftWideString : c.DataType;
    const bool sized = type == TVelFieldType::ftString || type == TVelFieldType::ftWideString;
    rs->AddField(c.FieldName, type, sized ? c.ColLength : 0);
  }
  Set_RecordSet(VarFromRecordset(rs));
}

void TVelDBGridEh::Reset() {
  FSelectionBusy = true;
  // Shows the grid empty but keeps the dataset; the next Set_RecordSet links the grid again.
  FModel->Reset([&] { FLinked = false; });
  FSelectionBusy = false;
  AfterRowsChanged();
}

QVariant TVelDBGridEh::GetFieldValue(const QString& fieldName) const {
  if (!FDataSet || FDataSet->IsEmpty()) return QVariant();
  const int field = FDataSet->FieldIndex(fieldName);
  return field < 0 ? QVariant() : FDataSet->Value(field);
}

void TVelDBGridEh::SetFieldValue(const QString& fieldName, const QVariant& value) {
  if (!FDataSet || FDataSet->IsEmpty()) return;
  const int field = FDataSet->FieldIndex(fieldName);
  if (field < 0) return;
  EditCurrent([&] { FDataSet->SetValue(field, value); });
}

void TVelDBGridEh::SetFieldValueByColNameCH(const QString& colNameCH, const QVariant& value) {
  // Goes over a copy of the columns, because setting a value sends out notifications whose
  // handlers may change them. Each column with a matching caption is set, not just the first.
  for (const TVelGridColumn& c : QVector<TVelGridColumn>(FColumns))
    if (c.Caption().compare(colNameCH, Qt::CaseInsensitive) == 0 || c.Title.compare(colNameCH, Qt::CaseInsensitive) == 0)
      SetFieldValue(c.FieldName, value);
}

void TVelDBGridEh::SetExportHandler(TVelExportHandler handler) { ExportHandler() = std::move(handler); }

bool TVelDBGridEh::ExportToExcel(const QString& fileName, const QStringList* exportColumnNames) {
  const QList<int> columns = VelGridExportColumns(FColumns, exportColumnNames);
  // An installed handler takes the place of the built-in writer, and its result is returned as it
  // is.
  if (const TVelExportHandler& handler = ExportHandler()) return handler(this, fileName, columns);
  return VelGridExportToExcel(this, fileName, columns);
}

void TVelDBGridEh::ApplyFilter(const QString& text, bool filtered) {
  if (!FDataSet) {
    FFilterText = text;
    FFiltered = filtered;
    return;
  }
  const QString effective = filtered ? text : QString();
  // Compares what is really in force: a new text while filtering is off leaves the rows alone and
  // is only remembered. A repeated filter costs no rework either.
  if (effective.trimmed() == FDataSet->Filter().trimmed()) {
    FFilterText = text;
    FFiltered = filtered;
    return;
  }
  // A text that does not parse leaves the filter, the rows and the grid's
  // own settings as they were.
  ReorderRows([&] { FDataSet->SetFilter(effective); }, true);
  FFilterText = text;
  FFiltered = filtered;
  FDataSource->NotifyDataChanged();
  AfterRowsChanged();
}

void TVelDBGridEh::Set_Filter(const QString& filter) { ApplyFilter(filter, FFiltered); }

void TVelDBGridEh::Set_Filtered(bool filtered) { ApplyFilter(FFilterText, filtered); }

void TVelDBGridEh::Set_Refresh(bool value) {
  if (value == _Refresh()) return;
  // Switching refresh on closes all open update levels at once, however deep; switching it off
  // opens one.
  if (value) {
    while (FUpdateDepth > 0) EndUpdate();
  } else {
    BeginUpdate();
  }
}

int TVelDBGridEh::_Row() const { return FDataSet && FLinked ? FDataSet->RecNo() : 0; }

void TVelDBGridEh::Set_Row(int row) {
  if (!FDataSet || row <= 0 || row > FDataSet->RecordCount()) return;
  // Rows count from 1 here, as in the dataset, while the model counts them from 0.
  MoveDataSet([&] { FDataSet->SetRecNo(row); });
}

int TVelDBGridEh::_RowCount() const { return FDataSet ? FDataSet->RecordCount() : 0; }

void VelShowRowCountIn(TVelDBGridEh* Grid, QLabel* Label) {
  // The callback holds weak pointers, so it does nothing once either object is gone. The label is
  // also the context of the connections, which end with it.
  const QPointer<QLabel> label(Label);
  const QPointer<TVelDBGridEh> grid(Grid);
  const auto count = [grid, label] {
    if (grid && label) label->setText(QStringLiteral("共 %1 条记录").arg(grid->_RowCount()));
  };
  TVelGridModel* model = Grid->Model();
  QObject::connect(model, &QAbstractItemModel::rowsInserted, Label, count);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, Label, count);
  QObject::connect(model, &QAbstractItemModel::modelReset, Label, count);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, Label, count);
  // Shows the count straight away, as the signals report only later changes.
  count();
}

bool TVelDBGridEh::_RowIsEmpty() const {
  // Also true when the view has no current cell, even if the dataset has rows.
  return !(FDataSet && FLinked && !FDataSet->IsEmpty() && FView->currentIndex().column() != -1);
}

TVelRecordsetPtr TVelDBGridEh::EmptyCopy() const {
  if (!FDataSet) return TVelRecordset::Create();
  TVelRecordsetPtr copy = FDataSet->CloneStructure();
  // Required fields are relaxed, so rows with empty values can be copied without Post refusing
  // them.
  for (int f = 0; f < copy->FieldCount(); ++f) copy->SetFieldRequired(f, false);
  return copy;
}

void TVelDBGridEh::AppendCopy(TVelRecordset& target, int viewRow) const {
  target.Append();
  for (int f = 0; f < FDataSet->FieldCount(); ++f) target.SetValue(f, FDataSet->ValueAt(viewRow, f));
  target.Post();
}

// Returns copies of the ticked rows in the order shown, as a separate recordset; changing it does
// not touch the grid. Without a tick field it is empty.
QVariant TVelDBGridEh::_CheckedRecord() {
  TVelRecordsetPtr copy = EmptyCopy();
  if (FDataSet) {
    const int field = FDataSet->FieldIndex(kSelectCol);
    if (field >= 0)
      for (int v = 0; v < FDataSet->RecordCount(); ++v)
        if (FDataSet->BooleanAt(v, field)) AppendCopy(*copy, v);
  }
  copy->First();
  return VarFromRecordset(copy);
}

QVariant TVelDBGridEh::_SelectedRecord() {
  TVelRecordsetPtr copy = EmptyCopy();
  if (FDataSet && !FSelected.isEmpty()) {
    // One pass over the rows finds the place of each selected bookmark, instead of a search for
    // each. A row hidden by the filter keeps -1 and is left out.
    QHash<TVelBookmark, int> where;
    for (const TVelBookmark bm : std::as_const(FSelected)) where.insert(bm, -1);
    for (int v = 0; v < FDataSet->RecordCount(); ++v) {
      auto it = where.find(FDataSet->BookmarkAt(v));
      if (it != where.end()) it.value() = v;
    }
    // The result follows the order of picking: row 7 chosen before row 2 comes first.
    for (const TVelBookmark bm : std::as_const(FSelected)) {
      const int v = where.value(bm, -1);
      if (v >= 0) AppendCopy(*copy, v);
    }
  }
  copy->First();
  return VarFromRecordset(copy);
}

void TVelDBGridEh::BeginUpdate() {
  // Updates nest, and only the outermost opens the model reset. Until it ends, the model's
  // wrappers just run their changes, and footers and selection wait.
  if (FUpdateDepth++ == 0) {
    FModel->beginResetModel();
    FResetOpen = true;
  }
  FDataSource->DisableControls();
}

void TVelDBGridEh::EndUpdate() {
  // An extra call without a matching BeginUpdate is ignored, so the depth cannot go below zero.
  if (FUpdateDepth == 0) return;
  FDataSource->EnableControls();
  if (--FUpdateDepth > 0) return;
  FSelectionBusy = true;
  if (FResetOpen) {
    TSyncBlock block(FSyncing);
    FResetOpen = false;
    // The rows shown are counted again before the reset ends, because the views ask for the number
    // right then.
    FModel->FShownRows = FModel->ActualRows();
    FModel->endResetModel();
  }
  FSelectionBusy = false;
  RestoreSelection();
  AfterRowsChanged();
}

// ---- columns -------------------------------------------------------

void TVelDBGridEh::SetColumns(const QVector<TVelGridColumn>& columns) {
  FSelectionBusy = true;
  FModel->Reset([&] {
    FColumns = columns;
    // An empty list switches to one column for each field, and later datasets then bring their own
    // columns as well.
    FDefaultColumns = columns.isEmpty();
    if (FDefaultColumns) DefaultColumns();
    FSortOrder.clear();
    // The priority of markers that come with the columns follows the column order, as no clicks
    // tell otherwise.
    for (int c = 0; c < FColumns.size(); ++c)
      if (FColumns[c].SortMarker != smNoneEh) FSortOrder << c;
    if (FDataSet && ShowCheckColumn() && !FDataSet->HasField(kSelectCol))
      FDataSet->AddFilledField(kSelectCol, TVelFieldType::ftBoolean, 0, false);
    BindColumns();
    if (FDataSet) FDataSet->SetSort(VelGridSortText(FColumns, FSortOrder));
  });
  FSelectionBusy = false;
  ApplyColumnLook();
  AfterRowsChanged();
}

// For changes within existing columns, such as title, width or format. There is no model reset, so
// adding, removing or reordering entries needs SetColumns instead.
void TVelDBGridEh::ColumnsChanged() {
  BindColumns();
  ApplyColumnLook();
  RecalcFooters();
  FModel->CellsChanged(0, FModel->rowCount() - 1, 0, int(FColumns.size()) - 1);
}

void TVelDBGridEh::ApplyColumnLook() {
  // While the flag is set, the resize signals caused here do not write back into the columns, and
  // FitColumns does not start in between.
  FFitting = true;
  QHeaderView* header = FView->horizontalHeader();
  for (int c = 0; c < FColumns.size() && c < header->count(); ++c) {
    FView->setColumnHidden(c, !FColumns[c].Visible);
    // A width of zero or less leaves the view's own default width.
    if (FColumns[c].Width > 0) FView->setColumnWidth(c, FColumns[c].Width);
  }
  FFitting = false;
  header->updateGeometry();
  FView->FrozenView()->horizontalHeader()->updateGeometry();
  FView->SetFrozenCount(FFrozenCols);
  FitColumns();
  FFooter->setFixedHeight(FRowHeight + 1);
  FFooter->setVisible(FooterVisible());
  FTitle->viewport()->update();
}

int TVelDBGridEh::ColumnByField(const QString& fieldName) const {
  for (int c = 0; c < FColumns.size(); ++c)
    if (FColumns[c].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

int TVelDBGridEh::ColumnField(int column) const {
  return column >= 0 && column < FBindings.size() ? FBindings[column].Field : -1;
}

bool TVelDBGridEh::IsCheckColumn(int column) const {
  return column >= 0 && column < FBindings.size() && FBindings[column].Check;
}

bool TVelDBGridEh::ShowCheckColumn() const {
  for (const TVelGridColumn& c : FColumns)
    if (c.Visible && IsSelectCol(c.FieldName)) return true;
  return false;
}

void TVelDBGridEh::SetFrozenCols(int count) {
  FFrozenCols = std::max(0, count);
  FView->SetFrozenCount(FFrozenCols);
  FFooter->update();
}

void TVelDBGridEh::SetAutoFitColWidths(bool value) {
  FAutoFit = value;
  if (!value) {
    // The columns still hold their own widths, which fitting does not overwrite, so these can
    // simply be applied again.
    ApplyColumnLook();
    return;
  }
  FitColumns();
}

void TVelDBGridEh::FitColumns() {
  if (!FAutoFit || FFitting) return;
  const int available = FView->viewport()->width();
  int total = 0;
  for (const TVelGridColumn& c : FColumns)
    if (c.Visible) total += std::max(c.Width, 1);
  if (total <= 0 || available <= 0) return;
  FFitting = true;
  int used = 0, lastShown = -1;
  for (int c = 0; c < FColumns.size(); ++c) {
    if (!FColumns[c].Visible) continue;
    // Each column gets its share of the viewport: widths 100 and 300 in 800 pixels become 200 and
    // 600. The product is formed in 64 bits so it cannot overflow, and 12 is the least width the
    // headers allow.
    const int w = std::max(12, int(qint64(std::max(FColumns[c].Width, 1)) * available / total));
    FView->setColumnWidth(c, w);
    used += w;
    lastShown = c;
  }
  // Dividing rounds down, so the last shown column takes the rest: three equal columns in 1000
  // pixels get 333, 333 and 334. If the least widths already exceed the viewport, nothing is added
  // and the grid scrolls.
  if (lastShown >= 0 && used < available) FView->setColumnWidth(lastShown, FView->columnWidth(lastShown) + available - used);
  FFitting = false;
  FView->SetFrozenCount(FFrozenCols);
  FFooter->update();
}

void TVelDBGridEh::SetRowHeight(int height) {
  // Both views need the same height, or frozen and scrolling rows drift apart. The footer is one
  // pixel higher for the line along its top.
  FRowHeight = std::max(8, height);
  FView->verticalHeader()->setDefaultSectionSize(FRowHeight);
  FView->verticalHeader()->setMinimumSectionSize(std::min(FRowHeight, FView->verticalHeader()->minimumSectionSize()));
  FView->FrozenView()->verticalHeader()->setMinimumSectionSize(FView->verticalHeader()->minimumSectionSize());
  FView->FrozenView()->verticalHeader()->setDefaultSectionSize(FRowHeight);
  FFooter->setFixedHeight(FRowHeight + 1);
}

int TVelDBGridEh::TitleLines() const {
  int lines = 1;
  for (const TVelGridColumn& c : FColumns)
    // A "|" splits a merged title, a line break (a day's weekday over its
    // number) a title of its own: both take a line of the header.
    if (c.Visible) lines = std::max(lines, int(c.Title.count(QLatin1Char('|')) + c.Title.count(QLatin1Char('\n'))) + 1);
  return lines;
}

QList<int> TVelDBGridEh::VisualColumns() const {
  // Hidden columns are included, so callers have to test for them.
  QList<int> out;
  const QHeaderView* header = FView->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) out << header->logicalIndex(v);
  return out;
}

// ---- sorting, ticking, selection --------------------------------------

void TVelDBGridEh::SetSortMarker(int column, TVelSortMarker marker) {
  if (column < 0 || column >= FColumns.size()) return;
  FColumns[column].SortMarker = marker;
  // The column is taken out and put at the end, so changing its direction also makes it the last
  // in priority. This only records the marker; ApplySortMarkers does the sorting.
  FSortOrder.removeAll(column);
  if (marker != smNoneEh) FSortOrder << column;
}

void TVelDBGridEh::ApplySortMarkers() {
  FTitle->viewport()->update();
  FView->FrozenView()->horizontalHeader()->viewport()->update();
  // Sent before the rows are sorted, and also without a dataset, when only the markers change.
  emit SortMarkingChanged();
  if (!FDataSet || !FLinked) return;
  const QString text = VelGridSortText(FColumns, FSortOrder);
  ReorderRows([&] { FDataSet->SetSort(text); }, true);
  SyncViewFromDataSet();
  FDataSource->NotifyDataChanged();
}

void TVelDBGridEh::TitleBtnClick(int column) {
  if (FOnTitleBtnClick) FOnTitleBtnClick(column);
  if (column < 0 || column >= FColumns.size() || !FColumns[column].TitleButton) return;
  const int field = ColumnField(column);
  const TVelFieldType type = field >= 0 ? FDataSet->FieldDef(field).DataType : FColumns[column].DataType;
  if (type != TVelFieldType::ftBoolean) {
    const TVelSortMarker next = VelNextSortMarker(FColumns[column].SortMarker);
    // Without multiple sorting, the markers of the other columns go first, so only the clicked one
    // counts.
    if (!FMultiSort)
      for (int c = 0; c < FColumns.size(); ++c)
        if (c != column) SetSortMarker(c, smNoneEh);
    SetSortMarker(column, next);
    ApplySortMarkers();
    return;
  }
  if (!IsSelectCol(FColumns[column].FieldName)) return;
  // The flag turns over with each click, whatever the single ticks are: the first click ticks the
  // rows shown, the second clears them.
  FCheckFlag = !FCheckFlag;
  if (!FDataSet || field < 0) return;
  // Every shown row gets the new tick.
  const int rows = FDataSet->RecordCount();
  for (int v = 0; v < rows; ++v) FDataSet->SetCellValue(v, field, FCheckFlag);
  FModel->CellsChanged(0, rows - 1, column, column);
  FDataSource->NotifyDataChanged();
  RecalcFooters();
}

void TVelDBGridEh::ToggleCheck(int row) {
  if (!FDataSet || row < 0 || row >= FDataSet->RecordCount()) return;
  const int field = FDataSet->FieldIndex(kSelectCol);
  if (field < 0) return;
  FDataSet->SetCellValue(row, field, !FDataSet->BooleanAt(row, field));
  const int column = ColumnByField(kSelectCol);
  FModel->CellsChanged(row, row, column, column);
  FDataSource->NotifyFieldChanged(row, field);
  RecalcFooters();
}

void TVelDBGridEh::SelectRows(const QList<int>& rows) {
  QItemSelection selection;
  // Each range covers only the first column; the Rows flag below widens it to the whole row. An
  // empty list clears the selection.
  for (const int r : rows)
    if (r >= 0 && r < FModel->rowCount()) selection.select(FModel->index(r, 0), FModel->index(r, 0));
  FView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TVelDBGridEh::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (FSelectionBusy || !FDataSet) return;
  // Selected rows are kept by bookmark, in the order they were picked.
  QSet<TVelBookmark> gone;
  for (const QItemSelectionRange& range : deselected)
    for (int r = range.top(); r <= range.bottom(); ++r) gone.insert(FDataSet->BookmarkAt(r));
  if (!gone.isEmpty()) {
    // Rows still selected through another range stay.
    const QItemSelection now = FView->selectionModel()->selection();
    for (const QItemSelectionRange& range : now)
      for (int r = range.top(); r <= range.bottom(); ++r) gone.remove(FDataSet->BookmarkAt(r));
    FSelected.removeIf([&](TVelBookmark bm) { return gone.contains(bm); });
  }
  if (!selected.isEmpty()) {
    // The set makes the test for duplicates quick, while the list keeps the order of picking.
    QSet<TVelBookmark> have(FSelected.begin(), FSelected.end());
    for (const QItemSelectionRange& range : selected)
      for (int r = range.top(); r <= range.bottom(); ++r) {
        const TVelBookmark bm = FDataSet->BookmarkAt(r);
        if (bm && !have.contains(bm)) {
          have.insert(bm);
          FSelected << bm;
        }
      }
  }
}

// Turns the remembered bookmarks back into a selection. The list itself is not changed, so a
// selected row hidden by a filter is selected again when the filter goes.
void TVelDBGridEh::RestoreSelection() {
  if (!FDataSet || FSelected.isEmpty() || FUpdateDepth > 0) return;
  const QSet<TVelBookmark> wanted(FSelected.begin(), FSelected.end());
  QItemSelection selection;
  const int rows = FModel->rowCount(), last = std::max(0, int(FColumns.size()) - 1);
  int start = -1;
  // Runs one step past the last row, so a run that reaches the end is closed too. Rows 2, 3, 4 and
  // 7 make two ranges, 2 to 4 and 7.
  for (int v = 0; v <= rows; ++v) {
    const bool in = v < rows && wanted.contains(FDataSet->BookmarkAt(v));
    if (in && start < 0) start = v;
    if (!in && start >= 0) {
      selection.append(QItemSelectionRange(FModel->index(start, 0), FModel->index(v - 1, last)));
      start = -1;
    }
  }
  FSelectionBusy = true;
  FView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  FSelectionBusy = false;
}

void TVelDBGridEh::OnCurrentChanged(const QModelIndex& current) {
  if (FSyncing || !FDataSet || !current.isValid()) return;
  Guard([&] {
    // A pending edit is stored before the move. If that fails, the error is shown and the dataset
    // stays on its row.
    if (FDataSet->State() != TVelDataSetState::dsBrowse) FDataSet->Post();
    if (current.row() < FDataSet->RecordCount()) FDataSet->SetRecNo(current.row() + 1);
    FDataSource->NotifyCurrentRowChanged();
    emit CurrentRowChanged(current.row());
    if (HasFieldValueFooter()) RecalcFooters();
  });
}

void TVelDBGridEh::SyncViewFromDataSet() {
  if (!FDataSet || !FLinked || FUpdateDepth > 0 || FDataSet->IsEmpty()) return;
  const int row = FDataSet->RecNo() - 1;
  if (row < 0 || row >= FModel->rowCount()) return;
  QModelIndex current = FView->currentIndex();
  if (current.isValid() && current.row() == row) return;
  int column = current.isValid() ? current.column() : -1;
  // Without a current cell, the first shown column from the left is taken; with one, the column
  // stays and only the row changes.
  if (column < 0)
    for (const int c : VisualColumns())
      if (!FView->isColumnHidden(c)) {
        column = c;
        break;
      }
  if (column < 0) return;
  FSyncing = true;
  // NoUpdate moves the current cell without touching the selection. The flag around it keeps
  // OnCurrentChanged from moving the dataset again, which is why the signal is sent by hand
  // afterwards.
  FView->selectionModel()->setCurrentIndex(FModel->index(row, column), QItemSelectionModel::NoUpdate);
  FSyncing = false;
  emit CurrentRowChanged(row);
}

void TVelDBGridEh::AfterRowsChanged() {
  SyncViewFromDataSet();
  RecalcFooters();
}

// ---- footer --------------------------------------------------------

bool TVelDBGridEh::FooterVisible() const {
  // A negative value means nobody has decided: the footer then shows as soon as one column has a
  // footer of some kind.
  if (FFooterShown >= 0) return FFooterShown > 0;
  for (const TVelGridColumn& c : FColumns)
    if (c.Footer.ValueType != fvtNon) return true;
  return false;
}

void TVelDBGridEh::SetFooterVisible(bool value) {
  FFooterShown = value ? 1 : 0;
  FFooter->setVisible(value);
}

bool TVelDBGridEh::HasFieldValueFooter() const {
  for (const TVelGridColumn& c : FColumns)
    if (c.Footer.ValueType == fvtFieldValue) return true;
  return false;
}

QString TVelDBGridEh::FooterText(int column) const {
  return column >= 0 && column < FFooterTexts.size() ? FFooterTexts[column] : QString();
}

void TVelDBGridEh::RecalcFooters() {
  if (FUpdateDepth > 0) return;
  FFooterTexts.clear();
  const bool rows = FDataSet && FLinked;
  for (int c = 0; c < FColumns.size(); ++c) {
    const TVelGridColumn& column = FColumns[c];
    const TVelColumnFooter& footer = column.Footer;
    QString text;
    // A footer can total another field than the one its column shows; without a name of its own it
    // takes the column's field, and an unlinked grid has none.
    const int field = !rows ? -1 : footer.FieldName.isEmpty() ? ColumnField(c) : FDataSet->FieldIndex(footer.FieldName);
    const QString format = footer.DisplayFormat.isEmpty() ? column.DisplayFormat : footer.DisplayFormat;
    switch (footer.ValueType) {
      case fvtSum:
      case fvtAvg: {
        if (field < 0) break;
        int count = 0;
        const double sum = FDataSet->ViewSum(field, &count);
        const bool integral = VelFieldTypeIsNumeric(FDataSet->FieldDef(field).DataType) &&
                              (FDataSet->FieldDef(field).DataType == TVelFieldType::ftInteger ||
                               FDataSet->FieldDef(field).DataType == TVelFieldType::ftSmallint ||
                               FDataSet->FieldDef(field).DataType == TVelFieldType::ftLargeint);
        // Without decimals set, a sum of integers is shown without any and other sums with as many
        // digits as they need. An average gets two: 10 over 4 values shows as 2.50, and no values
        // at all give 0.
        if (footer.ValueType == fvtSum)
          text = VelFormatGridNumber(sum, format, column.DispPrecision >= 0 ? column.DispPrecision : (integral ? 0 : -1));
        else
          text = VelFormatGridNumber(count ? sum / count : 0, format, column.DispPrecision >= 0 ? column.DispPrecision : 2);
        break;
      }
      case fvtCount: text = QString::number(rows ? FDataSet->RecordCount() : 0); break;
      case fvtFieldValue:
        if (field >= 0 && !FDataSet->IsEmpty()) {
          // Shows the current record, which is why a change of row recomputes the footers when
          // such a footer exists.
          const QVariant v = FDataSet->Value(field);
          text = VarIsNull(v) ? QString() : DateTimeCellText(v);
        }
        break;
      case fvtStaticText: text = footer.Value; break;
      default: break;
    }
    // One text is added for each column, even an empty one, so the list stays in step with the
    // column indexes.
    FFooterTexts << text;
  }
  FFooter->update();
  emit FootersRecalculated();
}

// ---- editing in the cells ---------------------------------------------

void TVelDBGridEh::ApplyEditTriggers() {
  // The triggers depend on both flags and are therefore set again whenever one changes. They only
  // open the way; CanEditCell still decides for each cell.
  const QAbstractItemView::EditTriggers triggers =
      FEditing && !FReadOnly ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers;
  for (QTableView* v : {static_cast<QTableView*>(FView), FView->FrozenView()}) v->setEditTriggers(triggers);
  // The frozen view never opens an editor by itself on a move: its hidden
  // columns would get one.
  if (FAlwaysShowEditor && triggers != QAbstractItemView::NoEditTriggers)
    FView->setEditTriggers(triggers | QAbstractItemView::CurrentChanged);
}

void TVelDBGridEh::SetAlwaysShowEditor(bool value) {
  FAlwaysShowEditor = value;
  ApplyEditTriggers();
}

void TVelDBGridEh::SetEditing(bool value) {
  if (FEditing == value) return;
  // Closed while editing is still on, and without posting: what was typed and not committed is
  // discarded.
  if (!value) CloseEditor(false);
  FEditing = value;
  ApplyEditTriggers();
}

void TVelDBGridEh::SetRowDrag(bool value) {
  FRowDrag = value;
  for (QTableView* v : {static_cast<QTableView*>(FView), FView->FrozenView()}) {
    v->setDragEnabled(value);
    v->setDragDropMode(value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
  }
}

void TVelDBGridEh::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  if (value) CloseEditor(false);
  FReadOnly = value;
  ApplyEditTriggers();
}

void TVelDBGridEh::CloseEditor(bool post) {
  for (QTableView* v : {static_cast<QTableView*>(FView), FView->FrozenView()}) {
    // The open editor is the viewport's child that holds the focus.
    QWidget* editor = v->focusWidget();
    while (editor && editor->parentWidget() != v->viewport()) editor = editor->parentWidget();
    // Other children of the viewport can hold the focus too; the delegate's property tells a cell
    // editor from them.
    if (!editor || !editor->isVisible() || !editor->property(TVelGridEditDelegate::KindProperty).isValid()) continue;
    QAbstractItemDelegate* delegate = v->itemDelegate();
    // Committing must come first, as closing gives up the editor and its value. Both signals go
    // through the delegate, since that is where the view listens for them.
    if (post) emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
}

bool TVelDBGridEh::CanEditCell(int row, int column) const {
  if (!FEditing || FReadOnly || !FDataSet || !FLinked || row < 0 || row >= FDataSet->RecordCount()) return false;
  if (column < 0 || column >= FColumns.size() || column >= FBindings.size()) return false;
  const ColumnBinding& b = FBindings[column];
  // The tick column is excluded because it changes through ToggleCheck, outside the normal edit of
  // a record.
  if (FColumns[column].ReadOnly || b.Field < 0 || b.Check) return false;
  const TVelFieldType type = FDataSet->FieldDef(b.Field).DataType;
  return type != TVelFieldType::ftBlob && type != TVelFieldType::ftGuid;
}

bool TVelDBGridEh::IsBooleanCell(int row, int column) const {
  return CanEditCell(row, column) && FBindings[column].Kind == ckBool;
}

void TVelDBGridEh::ToggleBoolean(int row, int column) {
  if (!IsBooleanCell(row, column)) return;
  SetCellValue(row, column, !FDataSet->BooleanAt(row, FBindings[column].Field));
}

void TVelDBGridEh::SetCellValue(int row, int column, const QVariant& value) {
  if (!CanEditCell(row, column)) throw EVelError(QStringLiteral("该单元格不能编辑。"));
  const int field = FBindings[column].Field;
  const QVariant old = FDataSet->ValueAt(row, field);
  const bool oldBlank = VarIsNull(old) || VarIsEmpty(old);
  const bool newBlank = VarIsNull(value) || VarIsEmpty(value);
  // Null and empty count as the same blank, so leaving an untouched editor does not store
  // anything, and neither does an equal value. No handler runs in these cases.
  if (oldBlank && newBlank) return;
  if (!oldBlank && !newBlank && old == value) return;
  // An edit works on the current record, so the dataset moves to the cell's row first and its
  // listeners hear of it.
  if (FDataSet->RecNo() - 1 != row) {
    FDataSet->SetRecNo(row + 1);
    FDataSource->NotifyCurrentRowChanged();
  }
  EditCurrent([&] {
    FDataSet->SetValue(field, newBlank ? VarNull() : value);
    // Runs inside the edit, before Post: what the handler changes in the record is stored along
    // with the cell, and an exception from it cancels both.
    if (FOnBeforePost) FOnBeforePost(*FDataSet);
  });
  // The row number is read again, because the stored value may have moved the record under a sort.
  FDataSource->NotifyFieldChanged(FDataSet->RecNo() - 1, field);
  if (FOnCellChanged) FOnCellChanged(FDataSet->RecNo() - 1, FDataSet->FieldDef(field).Name);
}

void TVelDBGridEh::EditButtonClick(int row, int column, int button) {
  if (column < 0 || column >= FColumns.size() || button < 0 || button >= FColumns[column].EditButtons.size()) return;
  if (FOnEditButtonClick) FOnEditButtonClick(row, column, button);
}

void TVelDBGridEh::ShowRowMenu(const QPoint& globalPos) {
  Guard([&] {
    // A menu assigned to the grid comes first; otherwise the grid's own is built at the first
    // request and reused after that.
    QMenu* menu = FPopupMenu;
    if (!menu) {
      if (!FOwnMenu) {
        FOwnMenu = new QMenu(this);
        AddOwnMenuItems(FOwnMenu);
      }
      menu = FOwnMenu;
    }
    menu->popup(globalPos);
  });
}

void TVelDBGridEh::AddOwnMenuItems(QMenu* menu) {
  menu->addAction(QStringLiteral("导出到Excel..."), this, [this] {
    Guard([&] {
      QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      // Falls back on the home directory when the documents folder does not exist.
      if (!QDir(folder).exists()) folder = QDir::homePath();
      // Cancelling the file dialog returns false, so the message appears only after a finished
      // export.
      if (ExportToExcel(QDir(folder).filePath(DocumentTitle() + QStringLiteral(".xlsx"))))
        VelDialogs::ShowInfo(QStringLiteral("数据保存完毕"));
    });
  });
  menu->addAction(QStringLiteral("打印预览..."), this, [this] { Guard([&] { PrintPreview(DocumentTitle()); }); });
  menu->addAction(QStringLiteral("报表预览..."), this, [this] { Guard([&] { ReportPreview(DocumentTitle()); }); });
}

QMenu* TVelDBGridEh::RowMenuAt(QAbstractItemView* view, const QPoint& pos) {
  if (!FRowMenuHook) return FPopupMenu;
  const QModelIndex index = view->indexAt(pos);
  // The hook receives -1 for row and column when the click falls beside the cells, so it can offer
  // a menu for the empty area too.
  return FRowMenuHook(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

QString TVelDBGridEh::DocumentTitle() const {
  // The nearest caption: the list's own window inside a tab of the main
  // window names the list, the main window does not.
  QString title;
  for (const QWidget* w = this; w && title.isEmpty(); w = w->parentWidget()) title = w->windowTitle();
  return title.isEmpty() ? QStringLiteral("表格") : title;
}

void TVelDBGridEh::SetRowColors(const QColor& odd, const QColor& even) {
  FOddRowColor = odd;
  FEvenRowColor = even;
  for (QTableView* v : {static_cast<QTableView*>(FView), FView->FrozenView()}) {
    QPalette pal = v->palette();
    // Base colours the first row and every second one after it, AlternateBase those in between.
    // Both views are set, or the stripes would break at the frozen edge.
    pal.setColor(QPalette::Base, even);
    pal.setColor(QPalette::AlternateBase, odd);
    v->setPalette(pal);
  }
}

void TVelDBGridEh::SetFooterColor(const QColor& color) {
  FFooterColor = color;
  FFooter->update();
}
