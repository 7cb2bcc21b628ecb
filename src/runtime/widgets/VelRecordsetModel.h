#pragma once
// A read-only table model over a recordset's view: cells are read when the
// view paints them, no item per cell.
#include "platform/ado/VelRecordset.h"

#include <QAbstractTableModel>

class QTableView;
class TVelDataInfo;

class TVelRecordsetModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit TVelRecordsetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetRecordset(TVelRecordsetPtr Rows);
  // Column captions by field name (fields not named keep their own name).
  void SetCaptions(const QHash<QString, QString>& Captions);
  const TVelRecordsetPtr& Recordset() const { return FRows; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  TVelRecordsetPtr FRows;
  QHash<QString, QString> FCaptions;
};

// Columns of Grid (showing Model) as the data object's elements describe
// them: their captions, widths and order; columns of hidden elements and of
// no element stay out of sight (all columns show when no element matches
// or Data is null).
void VelApplyElementColumns(QTableView* Grid, TVelRecordsetModel* Model, const TVelDataInfo* Data);
