/*
 * Checks how a recordset moves, looks up fields, edits, filters, sorts, clones and goes through
 * its byte stream, and how the deflate and inflate calls treat good and bad input. No recordset is
 * shared between tests; several start from the same four small rows, built afresh on each call.
 * Rows come in whole, or cell by cell in field order with a closing call for each row and one for
 * the load. The stream tests save to bytes, load them back and compare with the source. Reading a
 * column moves the recordset's own cursor to the end, so tests position it again before they read
 * single cells.
 */
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Four rows the expected lists below depend on: two share the age 25, one has a Null pay, another
// a Null date, and "li" is in small letters to show that comparisons ignore capitals. The dates
// are given as texts. Changing a value or the order of the rows changes the results of the cursor,
// filter, sort and bookmark tests.
TVelRecordsetPtr People() {
  auto rs = TVelRecordset::Create();
  rs->AddField("name", TVelFieldType::ftWideString, 50);
  rs->AddField("age", TVelFieldType::ftInteger);
  rs->AddField("pay", TVelFieldType::ftCurrency);
  rs->AddField("born", TVelFieldType::ftDate);
  rs->AppendRecord({"Wang", 30, 1000.5, "1995-04-01"});
  rs->AppendRecord({"li", 25, QVariant(), "2000-01-31"});
  rs->AppendRecord({"Zhao", 41, 2500, QVariant()});
  rs->AppendRecord({"Liu", 25, 800, "1999-12-31"});
  return rs;
}

// Returns the names in the order the current sort and filter show them. The cursor ends at Eof.
QStringList Names(TVelRecordset& rs) {
  QStringList out;
  for (rs.First(); !rs.Eof(); rs.Next()) out << rs.AsString("name");
  return out;
}

}  // namespace

TEST(Recordset, CursorAndValues) {
  auto rs = People();
  EXPECT_EQ(rs->RecordCount(), 4);
  rs->First();
  // Bof is already true on the first row, while Eof becomes true only after a Next beyond the last
  // one.
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(rs->RecNo(), 1);
  EXPECT_EQ(rs->AsInteger("AGE"), 30);
  rs->Next();
  EXPECT_TRUE(VarIsNull(rs->Value("pay")));
  EXPECT_TRUE(rs->IsNull("pay"));
  rs->Last();
  EXPECT_EQ(rs->RecNo(), 4);
  rs->Next();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(Names(*rs), (QStringList{"Wang", "li", "Zhao", "Liu"}));
}

// Field look-up by name ignores capitals (beyond ASCII too) on every way a
// field list is made.
TEST(Recordset, FieldLookUpOnEveryFieldList) {
  // Thirteen fields, so "x9" has the index 12. "STRASSE" must not find "Straße": letters are
  // matched one for one, and ß is not expanded to two.
  auto rs = TVelRecordset::Create();
  for (const char* name : {"Id", "Ärger", "名称", "Straße", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"})
    rs->AddField(QString::fromUtf8(name), TVelFieldType::ftWideString, 10);
  // A record may give fewer values than there are fields; here only the first of thirteen is
  // given.
  rs->AppendRecord({"1"});
  const auto check = [](const TVelRecordset& r, const char* what) {
    EXPECT_EQ(r.FieldIndex("ID"), 0) << what;
    EXPECT_EQ(r.FieldIndex(QString::fromUtf8("äRGER")), 1) << what;
    EXPECT_EQ(r.FieldIndex(QString::fromUtf8("名称")), 2) << what;
    EXPECT_EQ(r.FieldIndex(QString::fromUtf8("STRASSE")), -1) << what;
    EXPECT_EQ(r.FieldIndex("X9"), 12) << what;
    EXPECT_EQ(r.FieldIndex("x10"), -1) << what;
    EXPECT_THROW(r.FieldByName("nothing"), EVelError) << what;
  };
  check(*rs, "added");
  check(*rs->Clone(), "clone");
  check(*rs->CloneStructure(), "structure");
  check(*TVelRecordset::LoadFromBytes(rs->SaveToBytes()), "loaded");
  auto other = TVelRecordset::Create();
  other->AddField("only", TVelFieldType::ftInteger);
  // The copy replaces the field list, so the names must be looked up among the new fields and no
  // longer in the list that held "only".
  other->CopyFrom(*rs);
  check(*other, "copied");
  // Copying an empty recordset takes the fields away, and a name found before must not be found
  // any more.
  rs->CopyFrom(*TVelRecordset::Create());
  EXPECT_EQ(rs->FieldIndex("id"), -1);
}

// Without rows the cursor is at both ends at once, the record number is 0, and reading a cell
// throws instead of giving Null.
TEST(Recordset, EmptyRecordsetIsBofAndEof) {
  auto rs = TVelRecordset::Create();
  rs->AddField("a", TVelFieldType::ftInteger);
  rs->First();
  EXPECT_TRUE(rs->Eof());
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(rs->RecNo(), 0);
  EXPECT_THROW(rs->Value(0), EVelError);
}

TEST(Recordset, EditPostCancelDelete) {
  auto rs = People();
  rs->First();
  rs->Edit();
  rs->SetValue("age", "31");
  // Cancel drops the pending value, so the age is 30 again and the text "31" never reaches the
  // row.
  rs->Cancel();
  EXPECT_EQ(rs->AsInteger("age"), 30);
  rs->Edit();
  rs->SetValue("age", 31);
  rs->Post();
  EXPECT_EQ(rs->AsInteger("age"), 31);
  EXPECT_THROW(rs->SetValue("age", 1), EVelError);  // not editing
  rs->Edit();
  EXPECT_THROW(rs->SetValue("age", "abc"), EVelConvertError);
  // 3000000000 is above 2147483647, the largest 32-bit integer, and is refused rather than
  // wrapped. A refused value does not end the edit: the recordset still takes this second SetValue
  // as part of it, and Cancel closes it.
  EXPECT_THROW(rs->SetValue("age", 3000000000LL), EVelConvertError);
  rs->Cancel();
  rs->SetRecNo(2);
  rs->Delete();
  EXPECT_EQ(rs->RecordCount(), 3);
  // Row 2 was "li". After the delete the cursor stands on the row that moved up into its place.
  EXPECT_EQ(rs->AsString("name"), "Zhao");
  EXPECT_EQ(Names(*rs), (QStringList{"Wang", "Zhao", "Liu"}));
}

// Texts compare without regard to capitals, and both % and * stand for any run of characters in
// LIKE. "pay = NULL" means the same as IS NULL, unlike in SQL. In "name >= 'liu'" the row "li" is
// left out because a text that is only the beginning of another sorts before it. An empty filter
// shows every row.
TEST(Recordset, FilterTexts) {
  struct Case {
    const char* filter;
    QStringList names;
  } cases[] = {
      {"age = 25", {"li", "Liu"}},
      {"name = 'LI'", {"li"}},
      {"name LIKE 'l%'", {"li", "Liu"}},
      {"name LIKE '*a*'", {"Wang", "Zhao"}},
      {"age > 25 AND pay >= 1000.5", {"Wang", "Zhao"}},
      {"(age = 25 OR age = 41) AND NOT name = 'Liu'", {"li", "Zhao"}},
      {"pay IS NULL", {"li"}},
      {"pay = NULL", {"li"}},
      {"born IS NOT NULL AND born < #2000-01-01#", {"Wang", "Liu"}},
      {"age <> 25", {"Wang", "Zhao"}},
      // Each comparison at its boundary: the equal row is in or out by the operator alone.
      {"age <= 30", {"Wang", "li", "Liu"}},
      {"age >= 30", {"Wang", "Zhao"}},
      {"age < 30", {"li", "Liu"}},
      {"age > 30", {"Zhao"}},
      {"pay <= 1000.5", {"Wang", "Liu"}},
      {"pay >= 2500", {"Zhao"}},
      {"born >= #2000-01-31#", {"li"}},
      {"born <= #1999-12-31#", {"Wang", "Liu"}},
      {"name >= 'liu'", {"Wang", "Zhao", "Liu"}},
      // A Null value matches no comparison, <> included.
      {"pay <> 1000.5", {"Zhao", "Liu"}},
      {"born <> #2000-01-31#", {"Wang", "Liu"}},
      {"", {"Wang", "li", "Zhao", "Liu"}},
  };
  for (const auto& c : cases) {
    // A new recordset for each case, so no filter or cursor position is carried over from the one
    // before.
    auto rs = People();
    rs->SetFilter(QString::fromUtf8(c.filter));
    EXPECT_EQ(Names(*rs), c.names) << c.filter;
    EXPECT_EQ(rs->RecordCount(), c.names.size()) << c.filter;
  }
}

// The new text is parsed and its fields are looked up before it takes effect: after a doubled
// operator, an unknown field and an unclosed quote, the two rows of "age = 25" are still the view.
TEST(Recordset, BadFilterKeepsTheOldOne) {
  auto rs = People();
  rs->SetFilter("age = 25");
  EXPECT_THROW(rs->SetFilter("age = = 1"), EVelError);
  EXPECT_THROW(rs->SetFilter("nosuch = 1"), EVelError);
  EXPECT_THROW(rs->SetFilter("name = 'open"), EVelError);
  EXPECT_EQ(rs->RecordCount(), 2);
}

TEST(Recordset, SortTextsAndBookmarks) {
  auto rs = People();
  rs->Locate("name", "zhao");
  const TVelBookmark bm = rs->Bookmark();
  // Spaces around the comma and at the end are accepted. Among the two rows aged 25 the second
  // key, descending, puts "Liu" before "li".
  rs->SetSort("age ASC , name DESC ");
  EXPECT_EQ(Names(*rs), (QStringList{"Liu", "li", "Wang", "Zhao"}));
  rs->SetSort("pay DESC");
  EXPECT_EQ(Names(*rs), (QStringList{"Zhao", "Wang", "Liu", "li"}));  // Null last when descending
  // A bookmark names the row and not its position: Zhao stood third when it was taken and is first
  // in this sort.
  ASSERT_TRUE(rs->GotoBookmark(bm));
  EXPECT_EQ(rs->AsString("name"), "Zhao");
  rs->SetFilter("age = 25");
  // Zhao is 41 and hidden by the filter, so the bookmark cannot be reached although the row still
  // exists.
  EXPECT_FALSE(rs->GotoBookmark(bm));
  // Clearing the sort brings back the order of insertion and leaves the filter in force.
  rs->SetSort("");
  EXPECT_EQ(Names(*rs), (QStringList{"li", "Liu"}));
}

// A sort on one numeric field alone (its own quick path) gives the order of
// the comparison sort: Null first ascending and last descending, equal
// values in the order they stood, a filtered view sorted within itself.
TEST(Recordset, SortOnOneNumericFieldKeepsTiesInOrder) {
  auto rs = TVelRecordset::Create();
  rs->AddField("id", TVelFieldType::ftInteger);
  rs->AddField("k", TVelFieldType::ftInteger);
  rs->AddField("big", TVelFieldType::ftLargeint);
  rs->AddField("x", TVelFieldType::ftFloat);
  rs->AddField("w", TVelFieldType::ftInteger);  // too wide a range to count
  // Each key has few distinct values over 60 rows, so ties are frequent and a lost order shows.
  // Shifting by 40 bits puts big beyond 32 bits, x has quarters as fractions, and w runs from
  // -2000000 to 1000009. All keys but big have Null rows.
  for (int i = 0; i < 60; ++i)
    rs->AppendRecord({i, i % 9 == 4 ? QVariant() : QVariant((i * 7) % 5), qlonglong(i % 3) << 40,
                      i % 11 == 0 ? QVariant() : QVariant(double((i * 13) % 6) / 4),
                      i % 8 == 1 ? QVariant() : QVariant((i % 4) * 1000003 - 2000000)});
  struct Case {
    const char* sort;
    const char* filter;
  } cases[] = {{"k ASC", ""}, {"k DESC", ""}, {"big DESC", ""}, {"x ASC", ""}, {"x DESC", "id > 20"}, {"k ASC", "id < 30"},
                 {"k DESC", "id > 40"}, {"w ASC", ""},        {"w DESC", "id > 9"}};
  for (const Case& c : cases) {
    // The sort of the previous case must go first: the rows are read below in insertion order, and
    // that is the order in which ties have to stay.
    rs->SetSort(QString());
    rs->SetFilter(QString::fromLatin1(c.filter));
    const QString field = QString::fromLatin1(c.sort).section(QLatin1Char(' '), 0, 0);
    const bool descending = QByteArray(c.sort).endsWith("DESC");
    struct Row {
      int id;
      bool null;
      // A double holds every key here exactly, the largest being 2 * 2^40, so the comparison below
      // loses nothing.
      double value;
    };
    std::vector<Row> expected;
    for (rs->First(); !rs->Eof(); rs->Next())
      expected.push_back({int(rs->AsInteger("id")), rs->IsNull(field), rs->IsNull(field) ? 0 : rs->Value(field).toDouble()});
    std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
      // With just one Null, ascending puts the Null row first and descending puts the other row
      // first. Two Nulls count as equal, which the strict ordering stable_sort requires, so they
      // stay as they stood.
      if (a.null != b.null) return descending ? b.null : a.null;
      if (a.null) return false;
      // Descending turns the comparison round instead of reversing an ascending result, since a
      // reversal would turn the ties round too.
      return descending ? a.value > b.value : a.value < b.value;
    });
    rs->SetSort(QString::fromLatin1(c.sort));
    std::vector<int> ids;
    for (rs->First(); !rs->Eof(); rs->Next()) ids.push_back(rs->AsInteger("id"));
    std::vector<int> want;
    for (const Row& r : expected) want.push_back(r.id);
    EXPECT_EQ(ids, want) << c.sort << " / " << c.filter;
  }
}

TEST(Recordset, CloneIsIndependent) {
  auto rs = People();
  auto copy = rs->Clone();
  copy->First();
  copy->Edit();
  copy->SetValue("name", "Changed");
  copy->Post();
  rs->First();
  EXPECT_EQ(rs->AsString("name"), "Wang");
  EXPECT_EQ(copy->RecordCount(), 4);
}

// The recordset outlives the pointer it was made with: when the inner block ends, only the variant
// still holds it.
TEST(Recordset, VariantSharesOwnership) {
  QVariant v;
  {
    auto rs = People();
    v = VarFromRecordset(rs);
  }
  auto back = VarToRecordset(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->RecordCount(), 4);
  EXPECT_FALSE(VarIsRecordset(QVariant("text")));
  EXPECT_FALSE(VarIsRecordset(QVariant()));
}

TEST(Recordset, PersistenceRoundTripEveryType) {
  auto rs = TVelRecordset::Create();
  const TVelFieldType types[] = {TVelFieldType::ftString,  TVelFieldType::ftWideString, TVelFieldType::ftSmallint,
                                 TVelFieldType::ftInteger, TVelFieldType::ftLargeint,   TVelFieldType::ftFloat,
                                 TVelFieldType::ftCurrency, TVelFieldType::ftBCD,       TVelFieldType::ftBoolean,
                                 TVelFieldType::ftDate,    TVelFieldType::ftTime,       TVelFieldType::ftDateTime,
                                 TVelFieldType::ftBlob,    TVelFieldType::ftMemo,       TVelFieldType::ftWideMemo,
                                 TVelFieldType::ftGuid};
  for (auto t : types) rs->AddField(VelFieldTypeName(t), t, VelFieldTypeIsText(t) ? 40 : 0);
  // 9007199254740993 is 2^53 + 1, and the exact decimal has 22 digits; neither survives a detour
  // through a double, so a change in the stream code that takes one fails here.
  rs->AppendRecord({"ansi", "宽字符", 7, -2147483647, 9007199254740993LL, 0.1, 12.34, "123456789012345678.1234", true,
                    "2013-03-25", "14:30:05", "2013-03-25 14:30:05", QByteArray("\0\1\2", 3), QString(300, 'm'),
                    "长文本", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"});
  rs->Append();
  rs->Post();  // all Null
  // The filter is saved along with the data and is in force after loading. It hides the Null row,
  // yet that row is written as well: the loaded recordset shows 1 row, and 2 once its filter is
  // cleared.
  rs->SetFilter("ftInteger = -2147483647");
  const QByteArray bytes = rs->SaveToBytes();
  auto back = TVelRecordset::LoadFromBytes(VelInflate(VelDeflate(bytes)));
  EXPECT_EQ(back->FieldCount(), rs->FieldCount());
  EXPECT_EQ(back->Filter(), rs->Filter());
  EXPECT_EQ(back->RecordCount(), 1);
  back->SetFilter("");
  ASSERT_EQ(back->RecordCount(), 2);
  back->First();
  // The source needs its filter cleared and its cursor set too, since the loop compares the
  // current rows of both.
  rs->SetFilter("");
  rs->First();
  for (int i = 0; i < rs->FieldCount(); ++i) {
    EXPECT_EQ(back->FieldDef(i).DataType, rs->FieldDef(i).DataType);
    EXPECT_EQ(back->Value(i), rs->Value(i)) << VelFieldTypeName(rs->FieldDef(i).DataType).toStdString();
  }
  // The fields are named after their types, so this is the exact decimal. Its text is checked
  // against the literal, because the comparison above would also pass if both sides had lost
  // digits alike.
  EXPECT_EQ(back->AsString("ftBCD"), "123456789012345678.1234");
  back->Next();
  for (int i = 0; i < back->FieldCount(); ++i) EXPECT_TRUE(back->IsNull(i));
}

// A text cell goes into the stream as the bytes QString::toUtf8 gives,
// whatever its characters, malformed UTF-16 included.
TEST(Recordset, StreamTextsAreTheirUtf8Bytes) {
  // A surrogate pair: together the two units are one character of four UTF-8 bytes, while either
  // one alone is malformed UTF-16.
  const char16_t high = 0xd83d, low = 0xde00;
  const struct {
    const char* Name;
    QString Text;
  } cases[] = {
      {"ascii", QStringLiteral("sName = 'x' <&>")},
      {"two-byte", QStringLiteral("café ÿ")},
      {"three-byte", QStringLiteral("销售订单\u20ac\uffff\ufffe")},
      {"pair", QString::fromUtf16(std::u16string{u'a', high, low, u'b'}.c_str())},
      {"lone high", QString::fromUtf16(std::u16string{u'a', high, u'b'}.c_str())},
      {"lone low", QString::fromUtf16(std::u16string{u'a', low, u'b'}.c_str())},
      {"high at the end", QString::fromUtf16(std::u16string{u'a', high}.c_str())},
      {"empty", QStringLiteral("")},
      {"long", QString(70000, QChar(0x4e2d))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("文本"), TVelFieldType::ftWideMemo, 0);
    rs->LoadText(c.Text);
    rs->LoadEndRow();
    rs->EndLoad();
    const QByteArray bytes = rs->SaveToBytes();
    const QByteArray utf8 = c.Text.toUtf8();
    const quint32 len = qToLittleEndian(quint32(utf8.size()));
    // The only cell is the last thing in the stream, stored as a 4-byte little-endian length and
    // then its bytes. The length counts bytes and not characters: the long text has 70000
    // characters of three bytes each, so 210000.
    EXPECT_TRUE(bytes.endsWith(QByteArray(reinterpret_cast<const char*>(&len), 4) + utf8));
    auto back = TVelRecordset::LoadFromBytes(bytes);
    back->First();
    // The expected text is decoded from the bytes instead of taken from the case, because a lone
    // surrogate does not survive the conversion to UTF-8.
    EXPECT_EQ(back->AsString(0), QString::fromUtf8(utf8));
  }
}

// Cells kept as the UTF-8 a database read gives are handed on as those
// bytes, and a recordset keeping them streams exactly what one holding
// their decoded texts streams; their length is told without decoding them,
// the length of the text they decode to, malformed ones too.
TEST(Recordset, KeptUtf8CellsGoOnAsTheirBytes) {
  const QByteArray cells[] = {QByteArray("sName = 'x'"), QByteArray("销售订单"), QByteArray("a\xff\xfe" "b", 4),
                              QByteArray("\xef\xbb\xbf" "bom"), QByteArray(""), QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80 规格"),
                              QByteArray("ab\x80" "cd"), QByteArray("12345678\xe4\xbd"), QByteArray("x\xc0\xaf"),
                              QByteArray("\xed\xa0\x80" "y"), QByteArray("text \xef\xbb\xbf" "inside")};
  auto kept = TVelRecordset::Create();
  auto wide = TVelRecordset::Create();
  // The list copies the pointers and not the recordsets, so both originals get the fields.
  for (const auto& rs : {kept, wide}) {
    rs->AddField(QStringLiteral("文本"), TVelFieldType::ftWideMemo, 0);
    rs->AddField(QStringLiteral("n"), TVelFieldType::ftInteger, 0);
  }
  // Asked for before the first cell is loaded. From here kept holds the bytes as they come, while
  // wide gets the same texts already decoded.
  kept->KeepUtf8Texts();
  for (const QByteArray& c : cells) {
    kept->LoadUtf8(c.constData(), c.size());
    kept->LoadInteger(1);
    kept->LoadEndRow();
    wide->LoadText(QString::fromUtf8(c));
    wide->LoadInteger(1);
    wide->LoadEndRow();
  }
  for (const auto& rs : {kept, wide}) {
    // A closing row with Null in both fields, at the index just after the last text; it is used
    // below for a cell without bytes.
    rs->LoadNull();
    rs->LoadNull();
    rs->LoadEndRow();
    rs->EndLoad();
  }
  for (int row = 0; row < int(std::size(cells)); ++row) {
    SCOPED_TRACE(row);
    QByteArrayView bytes;
    ASSERT_TRUE(kept->Utf8At(row, 0, bytes));
    EXPECT_EQ(bytes.toByteArray(), cells[row]);
    EXPECT_EQ(kept->TextAt(row, 0), QString::fromUtf8(cells[row]));
    qsizetype length = -1;
    ASSERT_TRUE(kept->Utf8TextLengthAt(row, 0, length));
    // The length counts UTF-16 units: the cell beginning with "caf" has 17 bytes but a length of
    // 10, of which the emoji takes two. For malformed bytes it is whatever Qt's decoder would
    // produce.
    EXPECT_EQ(length, QString::fromUtf8(cells[row]).size());
    // Both calls answer false for a field held as UTF-16, and Utf8At does so for a number field
    // too; a caller then has to take another way to the value.
    EXPECT_FALSE(wide->Utf8TextLengthAt(row, 0, length));
    EXPECT_FALSE(wide->Utf8At(row, 0, bytes));
    EXPECT_FALSE(kept->Utf8At(row, 1, bytes));
  }
  QByteArrayView untouched("x");
  // Row 11 is the Null row. The answer is false and the caller's view is left as it was, so the
  // result must be tested before the view is used.
  EXPECT_FALSE(kept->Utf8At(int(std::size(cells)), 0, untouched));
  EXPECT_EQ(untouched, QByteArrayView("x"));
  // Equal bytes even for the malformed cells: what kept writes must be the decoded text encoded
  // again, not the raw bytes it was given.
  EXPECT_EQ(kept->SaveToBytes(), wide->SaveToBytes());

  // A text given as UTF-16 turns the field back to UTF-16, cells kept.
  auto mixed = TVelRecordset::Create();
  mixed->AddField(QStringLiteral("文本"), TVelFieldType::ftWideMemo, 0);
  mixed->KeepUtf8Texts();
  mixed->LoadUtf8(cells[1].constData(), cells[1].size());
  mixed->LoadEndRow();
  mixed->LoadText(QStringLiteral("客户"));
  mixed->LoadEndRow();
  mixed->EndLoad();
  QByteArrayView bytes;
  // The first cell was loaded as UTF-8, but the UTF-16 text after it converted the whole field, so
  // its bytes can no longer be had and only its text remains.
  EXPECT_FALSE(mixed->Utf8At(0, 0, bytes));
  EXPECT_EQ(mixed->TextAt(0, 0), QStringLiteral("销售订单"));
  EXPECT_EQ(mixed->TextAt(1, 0), QStringLiteral("客户"));
}

// Streams whose field definitions differ only a little, read in turns:
// each gets its own names, types, sizes and flags.
TEST(Recordset, RepeatedFieldDefinitionsReadBackAsWritten) {
  // Each shape differs from the one before in few points: the name, then type and size, then both
  // again, and last only the required flag. Field definitions reused after comparing just some of
  // these would give a stream the wrong ones.
  struct TShape {
    const char* First;
    TVelFieldType Type;
    int Size;
    bool Required;
  };
  const TShape shapes[] = {{"sCode", TVelFieldType::ftWideString, 20, false},
                           {"sName", TVelFieldType::ftWideString, 20, false},
                           {"sName", TVelFieldType::ftInteger, 0, false},
                           {"sName", TVelFieldType::ftWideString, 30, false},
                           {"sName", TVelFieldType::ftWideString, 30, true}};
  std::vector<QByteArray> streams;
  for (const TShape& s : shapes) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QString::fromLatin1(s.First), s.Type, s.Size, s.Required);
    rs->AddField(QStringLiteral("备注"), TVelFieldType::ftWideMemo, 0);
    rs->AppendRecord({s.Type == TVelFieldType::ftInteger ? QVariant(7) : QVariant(QStringLiteral("A01")), QStringLiteral("x")});
    streams.push_back(rs->SaveToBytes());
  }
  // Going round three times, each stream is also read after all the others have been, and the last
  // shape is followed by the first.
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < std::size(shapes); ++i) {
      SCOPED_TRACE(testing::Message() << round << "/" << i);
      const auto back = TVelRecordset::LoadFromBytes(streams[i]);
      ASSERT_EQ(back->FieldCount(), 2);
      EXPECT_EQ(back->FieldDef(0).Name, QString::fromLatin1(shapes[i].First));
      EXPECT_EQ(back->FieldDef(0).DataType, shapes[i].Type);
      EXPECT_EQ(back->FieldDef(0).Size, shapes[i].Size);
      EXPECT_EQ(back->FieldDef(0).Required, shapes[i].Required);
      EXPECT_EQ(back->FieldIndex(QString::fromLatin1(shapes[i].First).toUpper()), 0);
      EXPECT_EQ(back->FieldIndex(QStringLiteral("备注")), 1);
      // Asks for the name the other shapes use: the second letter is "C" only in "sCode". It must
      // not be found, or a look-up table of another stream is in use.
      EXPECT_EQ(back->FieldIndex(QString::fromLatin1(shapes[i].First[1] == 'C' ? "sName" : "sCode")), -1);
      back->First();
      EXPECT_EQ(back->AsString(1), QStringLiteral("x"));
      // A field added afterwards is found, the others still are.
      auto grown = TVelRecordset::Create();
      grown->CopyFrom(*back);
      grown->EmptyDataSet();
      grown->AddField(QStringLiteral("extra"), TVelFieldType::ftInteger, 0);
      EXPECT_EQ(grown->FieldIndex(QStringLiteral("extra")), 2);
      EXPECT_EQ(grown->FieldIndex(QStringLiteral("备注")), 1);
      // Adding the field to the copy must leave the recordset it was copied from with its two
      // fields.
      EXPECT_EQ(back->FieldCount(), 2);
    }
}

TEST(Recordset, MalformedStreamsFailCleanly) {
  auto rs = People();
  // The loop below cuts this stream at every length from 0 up to one byte short of the whole.
  const QByteArray good = rs->SaveToBytes();
  // Every truncation fails with a stream error, never a crash.
  for (int n = 0; n < good.size(); ++n)
    EXPECT_THROW(TVelRecordset::LoadFromBytes(good.left(n)), EVelStreamError) << n;
  QByteArray badMagic = good;
  badMagic[0] = 'X';
  EXPECT_THROW(TVelRecordset::LoadFromBytes(badMagic), EVelStreamError);
  // A huge row count in a small stream is refused before allocation.
  QByteArray huge = TVelRecordset::Create()->SaveToBytes();
  // A recordset with no fields and no rows still makes a valid stream.
  EXPECT_NO_THROW(TVelRecordset::LoadFromBytes(huge));
  auto one = TVelRecordset::Create();
  one->AddField("a", TVelFieldType::ftInteger);
  QByteArray bytes = one->SaveToBytes();
  // The recordset has a field but no rows, so there is no cell data at the end of the stream for
  // these two bytes to fall into.
  bytes[bytes.size() - 1] = char(0xff);
  bytes[bytes.size() - 2] = char(0xff);
  EXPECT_THROW(TVelRecordset::LoadFromBytes(bytes), EVelStreamError);
  // The whole input has to be used up: a single byte left over is an error as well.
  EXPECT_THROW(TVelRecordset::LoadFromBytes(good + "x"), EVelStreamError);
}

TEST(Zlib, InflateErrors) {
  const QByteArray data(10000, 'a');
  const QByteArray z = VelDeflate(data);
  EXPECT_EQ(VelInflate(z), data);
  // Half a stream must throw rather than hand back the part that could be inflated.
  EXPECT_THROW(VelInflate(z.left(z.size() / 2)), EVelStreamError);
  EXPECT_THROW(VelInflate(QByteArray("not zlib at all")), EVelStreamError);
  // The second argument limits the inflated size. The data would grow to 10000 bytes, over the
  // limit of 100, so a small input cannot claim any amount of memory.
  EXPECT_THROW(VelInflate(z, 100), EVelStreamError);
}

// Exact decimal fields keep a canonical text; a value that is no number is
// refused.
TEST(Recordset, DecimalTextsAreCanonicalAndNonNumbersRefused) {
  // The canonical form has no plus sign, no outer spaces, no needless zeros and no exponent, but a
  // zero before the point: "2.5E-1" becomes "0.25", and "-0.0" loses its sign.
  const struct {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {{"-12.50", "-12.5"}, {"+007", "7"},   {"5.", "5"},     {".25", "0.25"},  {" 3.0 ", "3"},    {"-0.0", "0"},
               {"1e2", "100"},      {"2.5E-1", "0.25"}, {"abc", nullptr}, {".", nullptr}, {"1e", nullptr}, {"1.2.3", nullptr},
               {"--1", nullptr},    {"", nullptr},   {"1 2", nullptr}, {"e5", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto rs = TVelRecordset::Create();
    rs->AddField("n", TVelFieldType::ftBCD);
    // Append opens a new row for editing, without which SetValue would throw for the wrong reason.
    // The row is not posted; the text is read back from the pending values.
    rs->Append();
    if (!c.out) {
      if (QString::fromUtf8(c.in).trimmed().isEmpty()) continue;  // empty is Null
      EXPECT_THROW(rs->SetValue("n", QString::fromUtf8(c.in)), EVelConvertError);
      continue;
    }
    rs->SetValue("n", QString::fromUtf8(c.in));
    EXPECT_EQ(rs->AsString("n"), QString::fromUtf8(c.out));
  }
}
