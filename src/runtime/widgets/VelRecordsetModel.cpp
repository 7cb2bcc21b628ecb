#include "runtime/widgets/VelRecordsetModel.h"

void TVelRecordsetModel::SetRecordset(TVelRecordsetPtr Rows) {
  beginResetModel();
  FRows = std::move(Rows);
  endResetModel();
}

void TVelRecordsetModel::SetCaptions(const QHash<QString, QString>& Captions) {
  FCaptions.clear();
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
