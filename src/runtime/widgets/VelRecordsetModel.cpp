/*
 * Feeds a table view straight from a recordset: the view asks for counts, cell text and headers,
 * and the model answers from the recordset at that moment, keeping no copy of the rows. Without a
 * recordset both counts are 0. SetRecordset has to come before VelApplyElementColumns, which reads
 * the fields through the model, gives it captions and then arranges the grid's header.
 */
#include "runtime/widgets/VelRecordsetModel.h"

#include "definitions/VelFunctionSchema.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

void TVelRecordsetModel::SetRecordset(TVelRecordsetPtr Rows) {
  beginResetModel();
  FRows = std::move(Rows);
  endResetModel();
}

void TVelRecordsetModel::SetCaptions(const QHash<QString, QString>& Captions) {
  FCaptions.clear();
  // Keys are lower-cased here and again in headerData, so a caption is found whatever the case of
  // the recordset's field name.
  for (auto it = Captions.begin(); it != Captions.end(); ++it) FCaptions.insert(it.key().toLower(), it.value());
  if (FRows) emit headerDataChanged(Qt::Horizontal, 0, FRows->FieldCount() - 1);
}

int TVelRecordsetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !FRows ? 0 : FRows->RecordCount();
}

int TVelRecordsetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !FRows ? 0 : FRows->FieldCount();
}

QVariant TVelRecordsetModel::data(const QModelIndex& index, int role) const {
  if (!FRows || !index.isValid()) return QVariant();
  if (role == Qt::DisplayRole)
    return VelCellText(*FRows, index.row(), FRows->FieldDef(index.column()).Name);
  if (role == Qt::TextAlignmentRole && VelFieldTypeIsNumeric(FRows->FieldDef(index.column()).DataType))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  return QVariant();
}

QVariant TVelRecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return section + 1;
  if (!FRows || section < 0 || section >= FRows->FieldCount()) return QVariant();
  const QString name = FRows->FieldDef(section).Name;
  return FCaptions.value(name.toLower(), name);
}

void VelApplyElementColumns(QTableView* Grid, TVelRecordsetModel* Model, const TVelDataInfo* data) {
  const TVelRecordsetPtr& rows = Model->Recordset();
  if (!data || !rows) return;
  QHash<QString, QString> captions;
  QVector<QPair<int, int>> shown;  // element position, column
  for (int c = 0; c < rows->FieldCount(); ++c) {
    const QString name = rows->FieldDef(c).Name;
    const TVelElementInfo* e = data->FindElement(name);
    if (!e) continue;
    captions.insert(name, e->Caption().isEmpty() ? name : e->Caption());
    // A hidden element has already added its caption, so it counts as a match: if all matched
    // elements are hidden, the grid ends up with no visible column.
    if (!e->Visible()) continue;
    int position = 0;
    while (position < data->ElementCount() && data->Element(position) != e) ++position;
    shown.append({position, c});
  }
  if (captions.isEmpty()) return;
  Model->SetCaptions(captions);
  std::sort(shown.begin(), shown.end());
  QHeaderView* header = Grid->horizontalHeader();
  for (int c = 0; c < rows->FieldCount(); ++c) Grid->setColumnHidden(c, true);
  for (int i = 0; i < shown.size(); ++i) {
    const int column = shown[i].second;
    Grid->setColumnHidden(column, false);
    // Going left to right, a move to place i leaves places 0 to i-1 alone. With columns A, B, C at
    // element positions 2, 0 and none, shown sorts to (0,1), (2,0): B moves to place 0, A to place
    // 1, and C stays hidden.
    header->moveSection(header->visualIndex(column), i);
    const int width = data->FindElement(rows->FieldDef(column).Name)->Width();
    if (width > 0) Grid->setColumnWidth(column, width);
  }
}
