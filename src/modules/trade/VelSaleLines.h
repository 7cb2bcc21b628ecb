#pragma once
// The lines of a sale at the till, on the grid's record set: a scan finds
// its line through a hash from the key fields' values to the row (exact
// compare, capitals distinguished), and the totals are kept as lines are
// added, changed and deleted. Money is rounded to 2 decimals, halves to
// even, line by line before summing.
//
// The record set's fields may carry the sale table's prefix ("csm_sale_nQty")
// or not ("nQty"); both are found.
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

class TVelSaleLines {
public:
  // KeyFields: the key fields without prefix, in element order (for
  // example sItemCode, sRotno, sSerialNo); none makes every scan a new line.
  TVelSaleLines(TVelRecordsetPtr Lines, QString TableName, QStringList KeyFields);

  const TVelRecordsetPtr& Recordset() const { return FLines; }

  // Adds one of the product (values by field name without prefix: sItemCode,
  // sItemName, …, sRotno, sSerialNo) at Price: one more on the line with the
  // same keys, else a new line of quantity 1. Answers the line's row.
  int Add(const QVariantMap& Product, double Price);
  // A weighed product: always a line of its own of quantity Qty (kg),
  // never merged with another scan or weighing.
  int AddWeighed(const QVariantMap& Product, double Price, double Qty);
  // The line edit: quantity, discount rate, actual price and discount amount.
  void EditLine(int Row, double Qty, double Discount, double ActualPrice, double DiscountAmt);
  void DeleteLine(int Row);
  // Empties the lines.
  void Clear();
  // Rebuilds the hash and the totals after the record set was changed from
  // outside (a fetched sale loaded into it).
  void Reindex();

  int Count() const { return FLines->RecordCount(); }
  double TotalQty() const { return double(FQty) / 10000; }
  // Σ round(nQty × nPrice)
  double TotalAmt() const { return double(FAmt) / 100; }
  // Σ (round(nQty × nActualPrice) − mDiscountAmt)
  double TotalDisAmt() const { return double(FDisAmt) / 100; }

  // The lines for the business server: a copy with the prefix taken off
  // the field names.
  TVelRecordsetPtr LinesRecordset() const;

private:
  int Field(const QString& Name) const;
  int AppendLine(const QVariantMap& Product, double Price, double Qty);
  QString KeyOfRow(int Row) const;
  QString KeyOfProduct(const QVariantMap& Product) const;
  void Count(int Row, int Sign);

  TVelRecordsetPtr FLines;
  QString FPrefix;
  QStringList FKeyFields;
  QHash<QString, TVelBookmark> FRows;
  qint64 FQty = 0;     // 1/10000
  qint64 FAmt = 0;     // cents
  qint64 FDisAmt = 0;  // cents
};
