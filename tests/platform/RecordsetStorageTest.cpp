// The recordset keeps its cells by column (typed arrays, one text buffer per
// field); these tests hold it to giving back exactly what went in.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelRecordset.h"

#include <gtest/gtest.h>

namespace {

// Reads one field of the visible rows as texts, with "<null>" for a Null cell so that it is not
// mistaken for an empty text. It walks with the recordset's own cursor and leaves it at Eof, so a
// caller must position the cursor again before reading a cell.
QStringList Column(TVelRecordset& rs, int field) {
  QStringList out;
  for (rs.First(); !rs.Eof(); rs.Next()) out << (rs.IsNull(field) ? QStringLiteral("<null>") : rs.AsString(field));
  return out;
}

}  // namespace

// Each value stands on both sides of a Null row, so a column that loses the Null's place gives a
// wrong third row. The type is compared apart from the value because QVariant's equality converts
// between numeric types: an int 7 equals a qlonglong 7.
TEST(RecordsetStorage, ValuesComeBackWithTheirTypes) {
  const struct {
    TVelFieldType type;
    QVariant value;
  } cases[] = {
      {TVelFieldType::ftSmallint, QVariant(int(-32768))},
      {TVelFieldType::ftInteger, QVariant(int(2147483647))},
      {TVelFieldType::ftLargeint, QVariant(qlonglong(-9223372036854775807LL))},
      {TVelFieldType::ftFloat, QVariant(0.1)},
      {TVelFieldType::ftCurrency, QVariant(-12.5)},
      {TVelFieldType::ftBCD, QVariant(QStringLiteral("-0.000000000001"))},
      {TVelFieldType::ftBoolean, QVariant(true)},
      {TVelFieldType::ftDate, QVariant(QDate(2013, 2, 27))},
      {TVelFieldType::ftTime, QVariant(QTime(23, 59, 58, 7))},
      {TVelFieldType::ftDateTime, QVariant(QDateTime(QDate(2013, 2, 27), QTime(8, 0), Qt::UTC))},
      {TVelFieldType::ftBlob, QVariant(QByteArray("\0\1\2", 3))},
      {TVelFieldType::ftWideString, QVariant(QStringLiteral("物料 ü"))},
      {TVelFieldType::ftWideMemo, QVariant(QString(70000, QChar(0x4E2D)))},
      {TVelFieldType::ftGuid, QVariant(QStringLiteral("{00000000-0000-0000-0000-000000000001}"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VelFieldTypeName(c.type).toStdString());
    auto rs = TVelRecordset::Create();
    rs->AddField("f", c.type);
    rs->AppendRecord({c.value});
    rs->AppendRecord({QVariant()});
    rs->AppendRecord({c.value});
    rs->First();
    EXPECT_EQ(rs->Value(0).metaType(), c.value.metaType());
    EXPECT_EQ(rs->Value(0), c.value);
    rs->Next();
    EXPECT_TRUE(VarIsNull(rs->Value(0)));
    rs->Next();
    EXPECT_EQ(rs->Value(0), c.value);
    // Through the stream and a copy as well.
    auto back = TVelRecordset::LoadFromBytes(rs->SaveToBytes());
    auto copy = back->Clone();
    // The last row lies behind the Null, so it is right only if the stream and the clone both kept
    // the Null's place.
    copy->Last();
    EXPECT_EQ(copy->Value(0).metaType(), c.value.metaType());
    if (c.type != TVelFieldType::ftDateTime) {  // the stream keeps wall-clock date and time
      EXPECT_EQ(copy->Value(0), c.value);
    }
  }
}

// A null QString handed in is a text and not a Null cell, and it comes back as a null QString,
// distinct from an empty one.
TEST(RecordsetStorage, NullEmptyAndNullStringTextsStayApart) {
  auto rs = TVelRecordset::Create();
  rs->AddField("t", TVelFieldType::ftWideString, 10);
  rs->AppendRecord({QVariant()});
  rs->AppendRecord({QString()});
  rs->AppendRecord({QStringLiteral("")});
  rs->AppendRecord({QStringLiteral("x")});
  rs->First();
  EXPECT_TRUE(rs->IsNull(0));
  rs->Next();
  EXPECT_FALSE(rs->IsNull(0));
  EXPECT_TRUE(rs->Value(0).toString().isNull());
  rs->Next();
  EXPECT_FALSE(rs->IsNull(0));
  EXPECT_FALSE(rs->Value(0).toString().isNull());
  EXPECT_TRUE(rs->Value(0).toString().isEmpty());
  rs->SetFilter("t IS NULL");
  EXPECT_EQ(rs->RecordCount(), 1);
  // This replaces the filter before it. Rows 2 and 3 match: the comparison does not tell a null
  // QString from an empty text, and it leaves out the Null row.
  rs->SetFilter("t = ''");
  EXPECT_EQ(rs->RecordCount(), 2);
}

TEST(RecordsetStorage, ValueOfAnotherTypeThanTheFieldsIsKept) {
  // A reader may hand over a value of another type: it comes back as given,
  // and the cells before and after it are unchanged.
  auto rs = TVelRecordset::Create();
  rs->AddField("n", TVelFieldType::ftInteger);
  rs->AddField("t", TVelFieldType::ftWideString, 10);
  rs->LoadRow({QVariant(1), QVariant(QStringLiteral("a"))});
  // 5000000000 does not fit into 32 bits, so narrowing it to the field's integer type would change
  // it.
  rs->LoadRow({QVariant(qlonglong(5000000000LL)), QVariant(42)});
  rs->LoadRow({QVariant(), QVariant()});
  rs->LoadRow({QVariant(3), QVariant(QStringLiteral("c"))});
  rs->EndLoad();
  rs->SetRecNo(2);
  EXPECT_EQ(rs->Value(0).metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(rs->Value(0).toLongLong(), 5000000000LL);
  EXPECT_EQ(rs->Value(1).metaType().id(), QMetaType::Int);
  EXPECT_EQ(Column(*rs, 0), QStringList({"1", "5000000000", "<null>", "3"}));
  EXPECT_EQ(Column(*rs, 1), QStringList({"a", "42", "<null>", "c"}));
  // Column left the cursor at Eof, hence the move. The odd value in row 2 must not change the type
  // its neighbours come back with.
  rs->SetRecNo(1);
  EXPECT_EQ(rs->Value(0).metaType().id(), QMetaType::Int);
}

TEST(RecordsetStorage, EditsAndDeletesOfManyTextsKeepEveryOtherRow) {
  // Enough rewritten texts that the text buffer is compacted several times.
  auto rs = TVelRecordset::Create();
  rs->AddField("id", TVelFieldType::ftInteger);
  rs->AddField("t", TVelFieldType::ftWideMemo);
  const int rows = 300;
  for (int i = 0; i < rows; ++i) rs->AppendRecord({i, i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("same"))});
  for (int round = 0; round < 4; ++round) {
    for (rs->First(); !rs->Eof(); rs->Next()) {
      const int id = int(rs->AsInteger(0));
      // Ids divisible by 5 keep their first text. The other 240 rows are rewritten in every round,
      // one character longer each time, and end with 1003 characters.
      if (id % 5 == 0) continue;
      rs->Edit();
      rs->SetValue(1, QString(1000 + round, QChar('a' + id % 26)));
      rs->Post();
    }
  }
  // Delete leaves the cursor on the row after the deleted one, so Next is called only when nothing
  // was deleted; calling it in both cases would skip rows.
  for (rs->First(); !rs->Eof();) {
    if (rs->AsInteger(0) % 7 == 1)
      rs->Delete();
    else
      rs->Next();
  }
  int seen = 0;
  for (rs->First(); !rs->Eof(); rs->Next(), ++seen) {
    const int id = int(rs->AsInteger(0));
    ASSERT_NE(id % 7, 1);
    if (id % 5 == 0) {
      // Rows never rewritten still show the first fill: id 30 is Null, id 5 holds "same".
      if (id % 3 == 0)
        EXPECT_TRUE(rs->IsNull(1)) << id;
      else
        EXPECT_EQ(rs->AsString(1), QStringLiteral("same")) << id;
    } else {
      EXPECT_EQ(rs->AsString(1), QString(1003, QChar('a' + id % 26))) << id;
    }
  }
  // Ids 1, 8 and so on up to 295 are gone, which is (300 + 5) / 7 = 43 rows, so 257 remain.
  EXPECT_EQ(seen, rows - (rows + 5) / 7);
}

// The Load calls fill the fields from left to right, one call for each field, Null included. A row
// counts only once LoadEndRow has closed it.
TEST(RecordsetStorage, CellByCellLoading) {
  auto rs = TVelRecordset::Create();
  rs->AddField("n", TVelFieldType::ftSmallint);
  rs->AddField("x", TVelFieldType::ftFloat);
  rs->AddField("t", TVelFieldType::ftWideString, 20);
  rs->AddField("d", TVelFieldType::ftBCD);
  rs->ReserveRows(2);
  rs->LoadInteger(7);
  rs->LoadFloat(2.5);
  rs->LoadUtf8("\xE7\x89\xA9\xE6\x96\x99", 6);
  rs->LoadText(u"1.25");
  rs->LoadEndRow();
  rs->LoadNull();
  rs->LoadInteger(3);  // an integer for a float field: kept as given
  rs->LoadText(u"b");
  rs->LoadNull();
  rs->LoadEndRow();
  // A row an error broke off is dropped by EndLoad.
  rs->LoadInteger(9);
  EXPECT_THROW(rs->LoadEndRow(), EVelError);
  rs->EndLoad();
  ASSERT_EQ(rs->RecordCount(), 2);
  // EndLoad has put the cursor on the first row, so no call of First is needed here.
  EXPECT_EQ(rs->Value(0), QVariant(7));
  EXPECT_EQ(rs->Value(2), QVariant(QStringLiteral("物料")));
  EXPECT_EQ(rs->Value(3), QVariant(QStringLiteral("1.25")));
  rs->Next();
  EXPECT_TRUE(rs->IsNull(0));
  EXPECT_EQ(rs->Value(1).metaType().id(), QMetaType::LongLong);
  EXPECT_TRUE(rs->IsNull(3));
  // One call too many for a row is refused.
  for (int i = 0; i < 4; ++i) rs->LoadNull();
  // The row already has its four cells. As it was not closed, EndLoad drops it although it is
  // complete.
  EXPECT_THROW(rs->LoadNull(), EVelError);
  rs->EndLoad();
  EXPECT_EQ(rs->RecordCount(), 2);
}

// Some neighbouring texts are equal and some only begin alike, so a reader that takes a cell for a
// repeat of the one before must compare all of it. Literals are split after \xBF where a "b"
// follows, because a hex escape would swallow that letter as a further digit.
TEST(RecordsetStorage, Utf8ReadsAsQtReadsIt) {
  // Well-formed texts, and bytes Qt replaces or drops (bad sequences,
  // overlong forms, encoded surrogates, a leading byte order mark).
  const QByteArray texts[] = {
      "plain",
      "\xE7\x89\xA9\xE6\x96\x99 123",
      "\xF0\x9F\x98\x80!",
      "\xEF\xBB\xBF" "bom",
      "a\xEF\xBB\xBF" "b",
      "\xC0\x80 overlong",
      "\xED\xA0\x80 surrogate",
      "cut \xE7\x89",
      "\xFF\xFE",
      "\xF4\x90\x80\x80 beyond",
      "\xEF\xBF\xBF nonchar",
      "\xC3\xA9",  // U+00E9, then the lone byte E9 that only looks like it
      "\xE9",
      "same",
      "same",
      "\xE7\x89\xA9",
      "\xE7\x89\xA9",
      "\xE7\x89\xA9!",
      QByteArray("nul\0inside", 10),
      "",
  };
  auto rs = TVelRecordset::Create();
  rs->AddField("t", TVelFieldType::ftWideMemo);
  for (const QByteArray& t : texts) {
    // The length goes along with the pointer, so the text with a zero byte inside is loaded with
    // all its 10 bytes.
    rs->LoadUtf8(t.constData(), t.size());
    rs->LoadEndRow();
  }
  rs->EndLoad();
  int i = 0;
  for (rs->First(); !rs->Eof(); rs->Next(), ++i) EXPECT_EQ(rs->AsString(0), QString::fromUtf8(texts[i])) << i;
}

TEST(RecordsetStorage, SortAndLocateOverTypedColumns) {
  auto rs = TVelRecordset::Create();
  rs->AddField("name", TVelFieldType::ftWideString, 10);
  rs->AddField("big", TVelFieldType::ftLargeint);
  rs->AddField("amount", TVelFieldType::ftBCD);
  rs->AppendRecord({"b", 3, "10"});
  rs->AppendRecord({"A", QVariant(), "9.5"});
  rs->AppendRecord({"c", -1, QVariant()});
  rs->AppendRecord({"a", 3, "-2"});
  // Capitals do not count in the sort: "A" and "a" tie and keep the order they were appended in.
  rs->SetSort("name");
  EXPECT_EQ(Column(*rs, 0), QStringList({"A", "a", "b", "c"}));
  rs->SetSort("big DESC, name DESC");
  EXPECT_EQ(Column(*rs, 0), QStringList({"b", "a", "c", "A"}));
  // Exact decimals sort as numbers; as texts "10" would come before "9.5".
  rs->SetSort("amount");
  EXPECT_EQ(Column(*rs, 0), QStringList({"c", "a", "A", "b"}));
  EXPECT_TRUE(rs->Locate("name", "B"));
  EXPECT_EQ(rs->AsString("amount"), "10");
  EXPECT_FALSE(rs->Locate("name", "B", false));
  // Both fields must match in the same row. The row named "A" has a Null in big, so the one found
  // is "a", with the amount -2.
  EXPECT_TRUE(rs->Locate(QStringList{"big", "name"}, {3, "A"}));
  EXPECT_EQ(rs->AsString("amount"), "-2");
}

TEST(RecordsetStorage, LargeColumnsGrowCopyAndShrink) {
  // Past a mebibyte a column lives in a mapping of its own that grows in place.
  const int rows = 300000;
  auto rs = TVelRecordset::Create();
  rs->AddField("n", TVelFieldType::ftLargeint);
  rs->AddField("t", TVelFieldType::ftWideString, 20);
  for (int i = 0; i < rows; ++i) {
    // The values reach 299999 * 3000000000, far beyond 32 bits, so a narrowed or misplaced cell
    // shows.
    rs->LoadInteger(qint64(i) * 3000000000LL);
    const QByteArray t = "row " + QByteArray::number(i);
    rs->LoadUtf8(t.constData(), t.size());
    rs->LoadEndRow();
  }
  rs->EndLoad();
  auto copy = rs->Clone();
  copy->SetRecNo(rows / 2 + 1);
  copy->Delete();
  EXPECT_EQ(copy->RecordCount(), rows - 1);
  // Record numbers count from 1 and the texts from 0: the deleted record 150001 held "row 150000",
  // and the cursor now stands on "row 150001".
  EXPECT_EQ(copy->AsString(1), QStringLiteral("row %1").arg(rows / 2 + 1));
  copy->Last();
  EXPECT_EQ(copy->AsInteger(0), qint64(rows - 1) * 3000000000LL);
  rs->SetRecNo(rows / 2 + 1);
  EXPECT_EQ(rs->AsString(1), QStringLiteral("row %1").arg(rows / 2));
  EXPECT_EQ(rs->RecordCount(), rows);
  auto back = TVelRecordset::LoadFromBytes(copy->SaveToBytes());
  back->Last();
  EXPECT_EQ(back->AsString(1), QStringLiteral("row %1").arg(rows - 1));
  EXPECT_EQ(back->RecordCount(), rows - 1);
}

// Edits, deletes and inserts in any order against a plain model: shared
// texts, Null, empty and long texts, and the text buffer compacted on the
// way; sorted and filtered views and clones read the same cells.
TEST(RecordsetStorage, RandomEditsMatchAModel) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("id"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t"), TVelFieldType::ftWideString);
  std::vector<std::pair<int, QVariant>> model;  // by insertion order
  // The fixed seed gives the same steps on every run, so a failure can be repeated.
  quint32 seed = 12345;
  auto rnd = [&seed](quint32 n) {
    // Unsigned arithmetic wraps at 32 bits as intended here. The low bits of such a generator
    // repeat after few steps, so 8 of them are shifted out before the remainder is taken.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto text = [&]() -> QVariant {
    switch (rnd(6)) {
      case 0: return QVariant();
      case 1: return QVariant(QString(QLatin1String("")));
      case 2: return QVariant(QStringLiteral("same"));
      case 3: return QVariant(QString(int(5000 + rnd(40000)), QChar(0x4E00 + int(rnd(50)))));
      default: return QVariant(QStringLiteral("t%1").arg(rnd(100)));
    }
  };
  int nextId = 0;
  for (int step = 0; step < 4000; ++step) {
    const quint32 op = rnd(10);
    // Of ten draws, 0 to 3 append, 4 to 7 edit and 8 to 9 delete. An empty model forces an append,
    // which also keeps rnd from dividing by zero below.
    if (op < 4 || model.empty()) {
      const QVariant t = text();
      rs->AppendRecord({nextId, t});
      model.emplace_back(nextId++, t);
    } else {
      const size_t at = rnd(quint32(model.size()));
      // Ids are not reused after a delete, so an id names one row at most.
      ASSERT_TRUE(rs->Locate(QStringLiteral("id"), model[at].first));
      if (op < 8) {
        const QVariant t = text();
        rs->Edit();
        rs->SetValue(1, t);
        rs->Post();
        model[at].second = t;
      } else {
        rs->Delete();
        model.erase(model.begin() + qptrdiff(at));
      }
    }
  }
  // An ASSERT in here leaves only the lambda, so the later checks still run. Rows are looked up by
  // id: the cells are compared, the order of a sorted view is not.
  auto check = [&](TVelRecordset& r) {
    ASSERT_EQ(r.RecordCount(), int(model.size()));
    for (const auto& [id, t] : model) {
      ASSERT_TRUE(r.Locate(QStringLiteral("id"), id));
      ASSERT_EQ(r.IsNull(1), !t.isValid()) << id;
      if (t.isValid()) { ASSERT_EQ(r.AsString(1), t.toString()) << id; }
    }
  };
  check(*rs);
  rs->SetSort(QStringLiteral("t desc, id"));
  check(*rs);
  check(*rs->Clone());
  check(*TVelRecordset::LoadFromBytes(rs->SaveToBytes()));
}

// Large integers sort exactly, not as the nearest double.
TEST(RecordsetStorage, LargeIntegersSortExactly) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("n"), TVelFieldType::ftLargeint);
  const qint64 big = qint64(1) << 53;
  // 2^53 + 1 has no double of its own and rounds to 2^53. Compared as doubles, the first two
  // values would tie and could stay in the wrong order.
  for (qint64 v : {big + 1, big, big + 3, big + 2}) rs->AppendRecord({v});
  rs->SetSort(QStringLiteral("n"));
  EXPECT_EQ(Column(*rs, 0), (QStringList{QString::number(big), QString::number(big + 1), QString::number(big + 2),
                                         QString::number(big + 3)}));
}
