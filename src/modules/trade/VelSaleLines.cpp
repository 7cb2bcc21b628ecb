/*
 * Keeps the totals and the key hash in step with the record set while lines are added, edited or
 * deleted here. A change to a line takes its old share out of the totals with Count(row, -1),
 * writes the fields, then puts the new share in with Count(row, 1). The sums are whole numbers, so
 * repeated adding and taking away leaves no drift. Changes made elsewhere are not noticed until
 * Reindex runs.
 */
#include "modules/trade/VelSaleLines.h"

#include "base/VelError.h"
#include "base/VelRound.h"

#include <cmath>

namespace VelSaleLinesImpl {

// Rounding to the nearest whole number absorbs binary noise from the multiplication: 3 × 1.99 =
// 5.97 becomes 597 even if the product falls just under it.
qint64 Cents(double Value) { return std::llround(VelRoundMoney(Value) * 100); }
qint64 QtyUnits(double Value) { return std::llround(VelRoundHalfEven(Value, 4) * 10000); }

// A key's values joined by a separator no value holds.
QString JoinKey(const QStringList& Values) { return Values.join(QChar(0x1F)); }

}  // namespace VelSaleLinesImpl

using namespace VelSaleLinesImpl;

TVelSaleLines::TVelSaleLines(TVelRecordsetPtr Lines, QString TableName, QStringList KeyFields)
    : FLines(std::move(Lines)), FPrefix(TableName + QLatin1Char('_')), FKeyFields(std::move(KeyFields)) {
  Reindex();
}

int TVelSaleLines::Field(const QString& Name) const {
  int i = FLines->FieldIndex(FPrefix + Name);
  if (i < 0) i = FLines->FieldIndex(Name);
  if (i < 0) throw EVelError(QStringLiteral("销售明细缺少字段“%1”。").arg(Name));
  return i;
}

QString TVelSaleLines::KeyOfRow(int Row) const {
  QStringList values;
  for (const QString& k : FKeyFields) values << FLines->TextAt(Row, Field(k));
  return JoinKey(values);
}

// Must join the same fields in the same order as KeyOfRow, or a scan would not find its line. A
// key field the product lacks gives empty text and matches a line where it is empty.
QString TVelSaleLines::KeyOfProduct(const QVariantMap& Product) const {
  QStringList values;
  for (const QString& k : FKeyFields) values << Product.value(k).toString();
  return JoinKey(values);
}

// Sign -1 has to run while the row still holds the values it was counted with. For quantity 2,
// price 5.00, actual price 4.50 and discount 1.00, Sign 1 adds 20000 to FQty, 1000 to FAmt and 900
// - 100 = 800 to FDisAmt.
void TVelSaleLines::Count(int Row, int Sign) {
  const double qty = FLines->FloatAt(Row, Field(QStringLiteral("nQty")));
  FQty += Sign * QtyUnits(qty);
  FAmt += Sign * Cents(qty * FLines->FloatAt(Row, Field(QStringLiteral("nPrice"))));
  FDisAmt += Sign * (Cents(qty * FLines->FloatAt(Row, Field(QStringLiteral("nActualPrice")))) -
                     Cents(FLines->FloatAt(Row, Field(QStringLiteral("mDiscountAmt")))));
}

void TVelSaleLines::Reindex() {
  FRows.clear();
  FQty = FAmt = FDisAmt = 0;
  for (int row = 0; row < FLines->RecordCount(); ++row) {
    // Where two rows share a key, the later one replaces the earlier in the hash. Bookmarks are
    // stored because row numbers shift when lines are deleted.
    if (!FKeyFields.isEmpty()) FRows.insert(KeyOfRow(row), FLines->BookmarkAt(row));
    Count(row, 1);
  }
}

int TVelSaleLines::Add(const QVariantMap& Product, double Price) {
  const QString key = KeyOfProduct(Product);
  if (!FKeyFields.isEmpty()) {
    const auto it = FRows.constFind(key);
    const int row = it == FRows.constEnd() ? -1 : FLines->ViewRowOf(*it);
    // A bookmark with no row in the view falls through to a new line, and the key then points at
    // that one.
    if (row >= 0) {
      Count(row, -1);
      FLines->GotoBookmark(*it);
      const double qty = FLines->AsFloat(Field(QStringLiteral("nQty"))) + 1;
      // The line's own price and rate are used; Price matters just for a new line. At price 10 and
      // rate 0.9, going from quantity 1 to 2 makes mAmt 18.00.
      const double amt =
          VelRoundMoney(FLines->AsFloat(Field(QStringLiteral("nPrice"))) * qty * FLines->AsFloat(Field(QStringLiteral("nDiscount"))));
      FLines->Edit();
      FLines->SetValue(Field(QStringLiteral("nQty")), qty);
      FLines->SetValue(Field(QStringLiteral("mAmt")), amt);
      FLines->SetValue(Field(QStringLiteral("mTotalAmt")), VelRoundMoney(amt - FLines->AsFloat(Field(QStringLiteral("mDiscountAmt")))));
      FLines->Post();
      Count(row, 1);
      return row;
    }
  }
  const int row = AppendLine(Product, Price, 1.0);
  if (!FKeyFields.isEmpty()) FRows.insert(key, FLines->BookmarkAt(row));
  return row;
}

int TVelSaleLines::AddWeighed(const QVariantMap& Product, double Price, double Qty) { return AppendLine(Product, Price, Qty); }

int TVelSaleLines::AppendLine(const QVariantMap& Product, double Price, double Qty) {
  FLines->Append();
  // Product values go in first so that the price and amount fields set below win over entries of
  // the same name. Names the record set lacks are skipped.
  for (auto p = Product.constBegin(); p != Product.constEnd(); ++p) {
    int i = FLines->FieldIndex(FPrefix + p.key());
    if (i < 0) i = FLines->FieldIndex(p.key());
    if (i >= 0) FLines->SetValue(i, p.value());
  }
  const double amt = VelRoundMoney(Price * Qty);
  FLines->SetValue(Field(QStringLiteral("nPrice")), Price);
  FLines->SetValue(Field(QStringLiteral("nQty")), Qty);
  FLines->SetValue(Field(QStringLiteral("nDiscount")), 1.0);
  FLines->SetValue(Field(QStringLiteral("nActualPrice")), Price);
  FLines->SetValue(Field(QStringLiteral("mAmt")), amt);
  FLines->SetValue(Field(QStringLiteral("mDiscountAmt")), 0.0);
  FLines->SetValue(Field(QStringLiteral("mTotalAmt")), amt);
  FLines->Post();
  const int row = FLines->ViewRowOf(FLines->Bookmark());
  Count(row, 1);
  return row;
}

void TVelSaleLines::EditLine(int Row, double Qty, double Discount, double ActualPrice, double DiscountAmt) {
  if (Row < 0 || Row >= FLines->RecordCount()) return;
  Count(Row, -1);
  FLines->SetRecNo(Row + 1);
  // Discount is stored but not multiplied in. Quantity 3 at actual price 4.50 with discount amount
  // 1.50 gives mAmt 13.50 and mTotalAmt 12.00.
  const double amt = VelRoundMoney(Qty * ActualPrice);
  FLines->Edit();
  FLines->SetValue(Field(QStringLiteral("nQty")), Qty);
  FLines->SetValue(Field(QStringLiteral("nDiscount")), Discount);
  FLines->SetValue(Field(QStringLiteral("nActualPrice")), ActualPrice);
  FLines->SetValue(Field(QStringLiteral("mDiscountAmt")), VelRoundMoney(DiscountAmt));
  FLines->SetValue(Field(QStringLiteral("mAmt")), amt);
  FLines->SetValue(Field(QStringLiteral("mTotalAmt")), VelRoundMoney(amt - VelRoundMoney(DiscountAmt)));
  FLines->Post();
  Count(Row, 1);
}

void TVelSaleLines::DeleteLine(int Row) {
  if (Row < 0 || Row >= FLines->RecordCount()) return;
  Count(Row, -1);
  // The key is read from the row, so this has to come before the delete.
  if (!FKeyFields.isEmpty()) FRows.remove(KeyOfRow(Row));
  FLines->SetRecNo(Row + 1);
  FLines->Delete();
}

void TVelSaleLines::Clear() {
  std::vector<int> rows;
  for (int row = 0; row < FLines->RecordCount(); ++row) rows.push_back(row);
  if (!rows.empty()) FLines->DeleteRows(rows);
  Reindex();
}

TVelRecordsetPtr TVelSaleLines::LinesRecordset() const {
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const TVelFieldDef& f : FLines->FieldDefs()) {
    // Values are copied by position below, so the fields must be added in the source's order.
    const QString name = f.Name.startsWith(FPrefix, Qt::CaseInsensitive) ? f.Name.mid(FPrefix.size()) : f.Name;
    out->AddField(name, f.DataType, f.Size);
  }
  for (int row = 0; row < FLines->RecordCount(); ++row) {
    QVariantList values;
    for (int i = 0; i < FLines->FieldCount(); ++i) values << FLines->ValueAt(row, i);
    out->AppendRecord(values);
  }
  return out;
}
