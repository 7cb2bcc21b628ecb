// The till's sale lines: scans found through their keys, line edits and
// the totals kept as lines change.
#include "modules/trade/VelSaleLines.h"

#include <gtest/gtest.h>

namespace {

// The order of the fields matters, since a record appended by position further down relies on it.
TVelRecordsetPtr Grid(const QString& Prefix) {
  auto rs = TVelRecordset::Create();
  for (const char* name : {"sItemCode", "sItemName", "sRotno", "sSerialNo"})
    rs->AddField(Prefix + QLatin1String(name), TVelFieldType::ftWideString, 50);
  for (const char* name : {"nPrice", "nQty", "nDiscount", "nActualPrice", "mAmt", "mDiscountAmt", "mTotalAmt"})
    rs->AddField(Prefix + QLatin1String(name), TVelFieldType::ftFloat);
  return rs;
}

// The names carry no prefix even when the grid's columns do. All three key fields are present, the
// serial number being empty.
QVariantMap Product(const char* code, const char* lot = "") {
  return {{QStringLiteral("sItemCode"), QString::fromUtf8(code)},
          {QStringLiteral("sItemName"), QString::fromUtf8(code) + QStringLiteral("名")},
          {QStringLiteral("sRotno"), QString::fromUtf8(lot)},
          {QStringLiteral("sSerialNo"), QString()}};
}

// The fields that together identify a line; a difference in one of them is enough to start a new
// one.
const QStringList kKeys{QStringLiteral("sItemCode"), QStringLiteral("sRotno"), QStringLiteral("sSerialNo")};

TEST(SaleLines, ScanningTwiceGivesOneLineOfTwo) {
  TVelSaleLines lines(Grid(QStringLiteral("csm_sale_")), QStringLiteral("csm_sale"), kKeys);
  EXPECT_EQ(lines.Add(Product("P01"), 1.5), 0);
  // Returns the row of the existing line, whose quantity goes to 2 and amount to 3.
  EXPECT_EQ(lines.Add(Product("P01"), 1.5), 0);
  EXPECT_EQ(lines.Count(), 1);
  const auto& rs = lines.Recordset();
  EXPECT_DOUBLE_EQ(rs->FloatAt(0, rs->FieldIndex(QStringLiteral("csm_sale_nQty"))), 2);
  EXPECT_DOUBLE_EQ(rs->FloatAt(0, rs->FieldIndex(QStringLiteral("csm_sale_mAmt"))), 3);
  // Capitals and lots tell lines apart; three products give three rows.
  EXPECT_EQ(lines.Add(Product("p01"), 1.5), 1);
  // The same code with a lot is another key, so it does not join row 0.
  EXPECT_EQ(lines.Add(Product("P01", "L2401"), 1.5), 2);
  EXPECT_EQ(lines.Count(), 3);
  // Quantities 2 + 1 + 1, each at 1.5, which gives the 6 below.
  EXPECT_DOUBLE_EQ(lines.TotalQty(), 4);
  EXPECT_DOUBLE_EQ(lines.TotalAmt(), 6);
  // After a delete the remaining lines are still found.
  lines.DeleteLine(0);
  // The lot's line has moved up from row 2 to row 1, so rows remembered from before the delete
  // would point to the wrong line. Its quantity becomes 2, and 3 in total with the "p01" line.
  EXPECT_EQ(lines.Add(Product("P01", "L2401"), 1.5), 1);
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_DOUBLE_EQ(lines.TotalQty(), 3);
  EXPECT_EQ(lines.Add(Product("P01"), 1.5), 2) << "a deleted line's product starts a new line";
}

// Each weighing is a line of its own, and a later scan of the product does
// not add to a weighed line.
TEST(SaleLines, EachWeighingIsALineOfItsOwn) {
  TVelSaleLines lines(Grid(QStringLiteral("csm_sale_")), QStringLiteral("csm_sale"), kKeys);
  // The price comes before the weight.
  EXPECT_EQ(lines.AddWeighed(Product("P01"), 2.8, 1.25), 0);
  EXPECT_EQ(lines.AddWeighed(Product("P01"), 2.8, 0.375), 1);
  // The keys equal those of the two weighed lines, yet a third row starts.
  EXPECT_EQ(lines.Add(Product("P01"), 2.8), 2);
  EXPECT_EQ(lines.Count(), 3);
  const auto& rs = lines.Recordset();
  EXPECT_DOUBLE_EQ(rs->FloatAt(0, rs->FieldIndex(QStringLiteral("csm_sale_nQty"))), 1.25);
  EXPECT_DOUBLE_EQ(rs->FloatAt(1, rs->FieldIndex(QStringLiteral("csm_sale_mTotalAmt"))), 1.05);  // 0.375 × 2.8
  EXPECT_DOUBLE_EQ(lines.TotalQty(), 2.625);
  EXPECT_DOUBLE_EQ(lines.TotalDisAmt(), 3.5 + 1.05 + 2.8);
}

TEST(SaleLines, TotalsRoundEveryLineFirst) {
  // The grid has no prefix here although the table name is given, so columns must be found under
  // their bare names too.
  TVelSaleLines lines(Grid(QString()), QStringLiteral("csm_sale"), kKeys);
  lines.Add(Product("A"), 0.125);
  lines.Add(Product("B"), 0.125);
  // 0.125 rounds to 0.12 on each line, a half going to the even cent. Rounding the sum instead
  // would give 0.25.
  EXPECT_DOUBLE_EQ(lines.TotalAmt(), 0.24);
  EXPECT_DOUBLE_EQ(lines.TotalDisAmt(), 0.24);
  // Sets quantity 3 at a charged price of 9.99 with 1 taken off: 29.97 before the reduction and
  // 28.97 after. The list price stays 0.125, and TotalAmt keeps using it while TotalDisAmt follows
  // the charged one.
  lines.EditLine(0, 3, 1, 9.99, 1);
  const auto& rs = lines.Recordset();
  EXPECT_DOUBLE_EQ(rs->FloatAt(0, rs->FieldIndex(QStringLiteral("mAmt"))), 29.97);
  EXPECT_DOUBLE_EQ(rs->FloatAt(0, rs->FieldIndex(QStringLiteral("mTotalAmt"))), 28.97);
  EXPECT_DOUBLE_EQ(lines.TotalQty(), 4);
  EXPECT_DOUBLE_EQ(lines.TotalAmt(), 0.5);  // 3 × 0.125 = 0.375 → 0.38, plus 0.12
  EXPECT_DOUBLE_EQ(lines.TotalDisAmt(), 29.09);  // 29.97 − 1 + 0.12
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_DOUBLE_EQ(lines.TotalDisAmt(), 0);
}

TEST(SaleLines, TheLinesForTheServerLoseThePrefix) {
  TVelSaleLines lines(Grid(QStringLiteral("csm_sale_")), QStringLiteral("csm_sale"), kKeys);
  lines.Add(Product("P01"), 2);
  lines.Add(Product("P01"), 2);
  // A recordset of its own column names, while the grid's keep the prefix.
  const TVelRecordsetPtr out = lines.LinesRecordset();
  ASSERT_EQ(out->RecordCount(), 1);
  EXPECT_TRUE(out->HasField(QStringLiteral("nQty")));
  EXPECT_FALSE(out->HasField(QStringLiteral("csm_sale_nQty")));
  EXPECT_DOUBLE_EQ(out->FloatAt(0, out->FieldIndex(QStringLiteral("nQty"))), 2);
  EXPECT_EQ(out->TextAt(0, out->FieldIndex(QStringLiteral("sItemName"))), QStringLiteral("P01名"));
  // A sale loaded from outside is indexed again.
  TVelRecordsetPtr fetched = Grid(QStringLiteral("csm_sale_"));
  // By position in Grid's order: four texts, then price 5, quantity 2, discount 1, charged price
  // 5, amount 10, reduction 0 and total 10.
  fetched->AppendRecord({QStringLiteral("X"), QStringLiteral("X名"), QString(), QString(), 5.0, 2.0, 1.0, 5.0, 10.0, 0.0, 10.0});
  // The totals must be worked out from the rows already there, before any line is added.
  TVelSaleLines again(fetched, QStringLiteral("csm_sale"), kKeys);
  EXPECT_DOUBLE_EQ(again.TotalAmt(), 10);
  QVariantMap x = Product("X");
  // The loaded row holds null strings for lot and serial number while Product gives an empty lot.
  // Both must make the same key, or this would start row 1.
  EXPECT_EQ(again.Add(x, 5), 0);
  EXPECT_DOUBLE_EQ(again.TotalAmt(), 15);
}

}  // namespace
