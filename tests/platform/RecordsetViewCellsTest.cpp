#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <QTemporaryDir>
#include <bit>
#include <gtest/gtest.h>

namespace {

// Rows (code text, qty integer, price float, ok yes/no, big integer).
TVelRecordsetPtr Rows() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 10, true);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("price"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("ok"), TVelFieldType::ftBoolean);
  rs->AddField(QStringLiteral("big"), TVelFieldType::ftLargeint);
  rs->AppendRecord({QStringLiteral("b"), 3, 1.5, true, 10});
  rs->AppendRecord({QStringLiteral("a"), QVariant(), 2.25, false, 20});
  rs->AppendRecord({QString(), 7, QVariant(), true, 30});
  rs->First();
  return rs;
}

}  // namespace

TEST(RecordsetViewCells, SumAndCountOverTheView) {
  auto rs = Rows();
  int count = -1;
  EXPECT_EQ(rs->ViewSum(1, &count), 10.0);
  EXPECT_EQ(count, 2);  // the Null cell is not counted
  EXPECT_EQ(rs->ViewSum(2, &count), 3.75);
  EXPECT_EQ(rs->ViewSum(3, &count), 2.0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rs->ViewSum(4), 60.0);
  rs->SetFilter(QStringLiteral("big > 15"));
  EXPECT_EQ(rs->ViewSum(1, &count), 7.0);
  EXPECT_EQ(count, 1);
  EXPECT_THROW(rs->ViewSum(7), EVelError);
}

TEST(RecordsetViewCells, FieldAddedToFilledRows) {
  auto rs = Rows();
  const int tick = rs->AddFilledField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean, 0, false);
  EXPECT_EQ(tick, 5);
  for (int v = 0; v < rs->RecordCount(); ++v) EXPECT_EQ(rs->ValueAt(v, tick), QVariant(false)) << v;
  const int note = rs->AddFilledField(QStringLiteral("note"), TVelFieldType::ftWideString, 20, QVariant());
  EXPECT_TRUE(VarIsNull(rs->ValueAt(2, note)));
  EXPECT_THROW(rs->AddFilledField(QStringLiteral("NOTE"), TVelFieldType::ftInteger, 0, 1), EVelError);
  EXPECT_THROW(rs->AddFilledField(QStringLiteral("n"), TVelFieldType::ftInteger, 0, QStringLiteral("x")), EVelConvertError);
  // The new fields travel with the rest.
  auto back = TVelRecordset::LoadFromBytes(rs->SaveToBytes());
  EXPECT_EQ(back->FieldNames(), rs->FieldNames());
  rs->SetCellValue(1, tick, true);
  EXPECT_EQ(rs->ValueAt(1, tick), QVariant(true));
  rs->Append();
  rs->SetValue(QStringLiteral("code"), QStringLiteral("z"));
  rs->Post();
  EXPECT_TRUE(VarIsNull(rs->Value(tick)));
}

TEST(RecordsetViewCells, CellWritesAndRequiredFlag) {
  auto rs = Rows();
  EXPECT_THROW(rs->SetCellValue(0, 0, QVariant()), EVelError);  // code is required
  rs->SetFieldRequired(0, false);
  rs->SetCellValue(0, 0, QVariant());
  EXPECT_TRUE(rs->IsNullAt(0, 0));
  rs->SetSort(QStringLiteral("qty DESC"));
  rs->SetCellValue(0, 1, 1);  // the view keeps its order until the next sort
  EXPECT_EQ(rs->FloatAt(0, 1), 1.0);
  EXPECT_THROW(rs->SetCellValue(0, 1, QStringLiteral("x")), EVelConvertError);
  EXPECT_THROW(rs->SetCellValue(5, 1, 1), EVelError);
  rs->Edit();
  EXPECT_THROW(rs->SetCellValue(0, 1, 2), EVelError);  // not while editing
  rs->Cancel();
}

TEST(RecordsetViewCells, LikeFiltersWithAndWithoutWildcardsInside) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("name"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("n"), TVelFieldType::ftInteger);
  for (const char* t : {"Abc12x", "12abc", "xx12", "ab", "a_c", "AB12"}) rs->AppendRecord({QString::fromUtf8(t), 12});
  rs->AppendRecord({QVariant(), 5});
  const struct {
    const char* filter;
    int count;
  } cases[] = {
      {"name like '%12%'", 4}, {"name like '12%'", 1},   {"name like '%12'", 2},     {"name like 'ab'", 1},
      {"name like 'AB'", 1},   {"name like 'a_c'", 1},   {"name like '%b_2%'", 1},  {"name not like '%12%'", 2},
      {"n like '1%'", 6},      {"name like '*12*'", 4},  {"name like '%'", 6},
  };
  for (const auto& c : cases) {
    rs->SetFilter(QString::fromUtf8(c.filter));
    EXPECT_EQ(rs->RecordCount(), c.count) << c.filter;
  }
}

// A number kept as text (a decimal, or text the user typed) reads as the
// current row's AsFloat reads it; text that is no number is refused the
// same way. TextViewOr gives a cell's characters in place or through the
// text it keeps.
TEST(RecordsetViewCells, NumbersKeptAsTextReadAsFloats) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("amount"), TVelFieldType::ftBCD);
  rs->AddField(QStringLiteral("note"), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({QStringLiteral("12.50"), QStringLiteral(" 3.25 ")});
  rs->AppendRecord({QVariant(), QStringLiteral("abc")});
  rs->First();
  EXPECT_EQ(rs->FloatAt(0, 0), 12.5);
  EXPECT_EQ(rs->FloatAt(0, 1), rs->AsFloat(1));
  EXPECT_EQ(rs->FloatAt(0, 1), 3.25);
  EXPECT_EQ(rs->FloatAt(1, 0), 0.0);  // Null
  EXPECT_THROW(rs->FloatAt(1, 1), EVelError);
  QString owned;
  EXPECT_EQ(rs->TextViewOr(1, 1, owned), QStringLiteral("abc"));
  EXPECT_EQ(rs->TextViewOr(1, 0, owned), QString());
}

// Decimal texts of an ftBCD field, kept as UTF-16 and as a database read's
// UTF-8 bytes, read by FloatAt to the very bit toDouble of the trimmed text
// gives: plain decimals (read in place) beside their neighbours that are
// read the general way (signs, exponents, spaces, leading zeros, long
// digit runs, a negative zero), and a sweep of decimals whose quotient
// must round as the full conversion does.
TEST(RecordsetViewCells, DecimalTextsReadToTheSameBits) {
  QStringList texts{QStringLiteral("0"),        QStringLiteral("2"),     QStringLiteral("-3.25"), QStringLiteral("12.50"),
                    QStringLiteral("0.1"),      QStringLiteral("0.3"),   QStringLiteral("-0.0001"), QStringLiteral("999999999999999"),
                    QStringLiteral("0.000000000000001"), QStringLiteral("1234567890.12345"), QStringLiteral("1234567890123456"),
                    QStringLiteral("0.0000000000000001"), QStringLiteral("-0"),  QStringLiteral("-0.000"), QStringLiteral("+5"),
                    QStringLiteral("007"),      QStringLiteral("1e3"),   QStringLiteral(" 4.5"),  QStringLiteral("4.5 "),
                    QStringLiteral(".5"),       QStringLiteral("5."),    QStringLiteral("1,5")};
  // One to fifteen digits, up to fifteen of them decimals (and a leading
  // zero or more before the point): quotients that are no exact binary
  // fraction, up to where the plain reading leaves off.
  for (quint64 m = 1; m < 1000000000000000ULL; m = m * 7 + 3)
    for (int decimals = 0; decimals <= 15; ++decimals) {
      QString t = QString::number(m).rightJustified(decimals + 1, QLatin1Char('0'));
      if (decimals > 0) t.insert(t.size() - decimals, QLatin1Char('.'));
      texts << t << QLatin1Char('-') + t;
    }
  auto wide = TVelRecordset::Create();
  auto kept = TVelRecordset::Create();
  for (const auto& rs : {wide, kept}) rs->AddField(QStringLiteral("amount"), TVelFieldType::ftBCD);
  kept->KeepUtf8Texts();
  for (const QString& t : texts) {
    wide->LoadText(t);
    wide->LoadEndRow();
    const QByteArray bytes = t.toUtf8();
    kept->LoadUtf8(bytes.constData(), bytes.size());
    kept->LoadEndRow();
  }
  wide->EndLoad();
  kept->EndLoad();
  for (int row = 0; row < int(texts.size()); ++row) {
    bool ok = false;
    const double expected = QStringView(texts[row]).trimmed().toDouble(&ok);
    for (const auto& rs : {wide, kept}) {
      SCOPED_TRACE(texts[row].toStdString());
      if (!ok) {
        // Whatever the general reading makes of it, the same either way.
        double general = 0;
        try {
          general = rs->AsFloat(0);  // the current row's read, through a QVariant
        } catch (const EVelError&) {
          EXPECT_THROW(rs->FloatAt(row, 0), EVelError);
          rs->Next();
          continue;
        }
        EXPECT_EQ(std::bit_cast<quint64>(rs->FloatAt(row, 0)), std::bit_cast<quint64>(general));
      } else {
        EXPECT_EQ(std::bit_cast<quint64>(rs->FloatAt(row, 0)), std::bit_cast<quint64>(expected));
      }
      rs->Next();
    }
  }
}

// SameTextAt: true only for cells of a text field holding the same value,
// whether the texts are kept as the rows gave them (UTF-16) or as the
// database's UTF-8 bytes (a SQLite read).
TEST(RecordsetViewCells, SameTextTellsRepeatedCells) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 10);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  const QVariantList codes{QStringLiteral("张伟"), QStringLiteral("张伟"), QStringLiteral("王芳"), QVariant(), QVariant(), QString(QLatin1String("")),
                           QStringLiteral("张伟")};
  for (const QVariant& code : codes) rs->AppendRecord({code, 1});
  QTemporaryDir dir;
  TVelOpenOptions create;
  create.CreateFile = true;
  TVelConnectionPtr db = TVelConnection::Open(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("same.mdb") + ";Persist Security Info=False", create);
  db->ExecuteNative("CREATE TABLE t (rid INTEGER PRIMARY KEY, code TEXT(10), qty INTEGER)");
  for (int i = 0; i < codes.size(); ++i) db->ExecuteNative("INSERT INTO t (rid, code, qty) VALUES (?, ?, 1)", {i, codes[i]});
  const TVelRecordsetPtr read = db->QueryNative("SELECT code, qty FROM t ORDER BY rid");
  struct TCase {
    int A, B;
    bool Same;
  };
  const TCase cases[] = {{0, 1, true}, {1, 0, true}, {1, 2, false}, {3, 4, true}, {4, 5, false}, {5, 3, false}, {0, 6, true}, {2, 2, true}};
  for (const TVelRecordsetPtr& r : {rs, read}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.A).arg(c.B).toStdString());
      EXPECT_EQ(r->SameTextAt(c.A, c.B, 0), c.Same);
      EXPECT_FALSE(r->SameTextAt(c.A, c.B, 1));  // not a text field
    }
    EXPECT_THROW(r->SameTextAt(0, 7, 0), EVelListError);
  }
}
