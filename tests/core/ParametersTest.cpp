/*
 * Checks a set of named values kept as rows of a recordset, with one column for the name and one
 * for each kind of value. A paramstr is such a recordset inside a variant: Str hands out a copy,
 * SetStr and the constructor adopt the rows and share them, and AddParamstr merges them as texts.
 * Names are matched without regard to capitals, and setting a name again moves it to the end. The
 * later tests compare the bulk operations with a set built by one SetValue after another, down to
 * types, cursor and saved bytes.
 */
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "core/VelZlib.h"
#include "VelTestClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Count has to be read first, because GetName works on the count that was last read and gives an
// empty name beyond it.
QStringList ParamNamesByPosition(const TVelParameters& p) {
  QStringList out;
  const int n = p.Count();
  for (int i = 0; i < n; ++i) out << p.GetName(i);
  return out;
}

// Reads the names straight from the rows, so the order inside a handed-out paramstr is seen
// without going through a set.
QStringList ParamNamesOfParamstr(const QVariant& v) {
  QStringList out;
  auto rs = VarToRecordset(v);
  for (int i = 0; i < rs->RecordCount(); ++i) out << rs->ValueAt(i, TVelParameters::pcName).toString();
  return out;
}

}  // namespace

TEST(Parameters, NamesIgnoreCapitalsAndAreStoredLowerCased) {
  TVelParameters p;
  p.SetValue(QStringLiteral("运行信息.IP地址"), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(p.GetValue(QStringLiteral("运行信息.ip地址")).toString(), QStringLiteral("10.0.0.1"));
  EXPECT_TRUE(p.Exists(QStringLiteral("运行信息.Ip地址")));
  EXPECT_EQ(ParamNamesByPosition(p), QStringList{QStringLiteral("运行信息.ip地址")});
  // A name matches as a whole; its beginning alone is not found.
  EXPECT_FALSE(p.Exists(QStringLiteral("运行信息.IP")));
}

// Letters beyond ASCII and the common ideographs fold as Qt folds them, in
// names that mix them with ideographs and ASCII.
TEST(Parameters, NamesBeyondAsciiIgnoreCapitalsToo) {
  // The cases cover an umlaut, Greek, a full-width letter, an ideograph outside the common block
  // next to ASCII letters, and plain ASCII after common ideographs.
  const struct {
    const char16_t* set;
    const char16_t* look;
  } cases[] = {
      {u"ÄRGER", u"ärger"}, {u"ΣΟΦΙΑ.值", u"σοφια.值"}, {u"Ａ码", u"ａ码"}, {u"㐀Kx", u"㐀kX"}, {u"用户Abc", u"用户aBC"},
  };
  for (const auto& k : cases) {
    const QString set = QString::fromUtf16(k.set);
    const QString look = QString::fromUtf16(k.look);
    TVelParameters p;
    p.SetValue(set, 7);
    EXPECT_EQ(p.GetValue(look).toInt(), 7) << set.toStdString();
    EXPECT_EQ(ParamNamesByPosition(p), QStringList{set.toLower()}) << set.toStdString();
    // EntriesStr makes its rows without a SetValue call here, so folding is checked on that way in
    // too.
    const TVelParameters row(TVelParameters::EntriesStr({set}, {8}));
    EXPECT_EQ(row.GetValue(look).toInt(), 8) << set.toStdString();
  }
}

// Setting Empty removes an entry, while setting Null keeps the name without a value. GetValue
// gives Empty both for a Null entry and for a missing one, so only Exists can tell them apart.
TEST(Parameters, EmptyRemovesNullKeeps) {
  TVelParameters p;
  p.SetValue("x", 1);
  p.SetValue("x", VarEmpty());
  EXPECT_FALSE(p.Exists("x"));
  EXPECT_EQ(p.Count(), 0);

  p.SetValue("y", 1);
  p.SetValue("y", VarNull());
  EXPECT_TRUE(p.Exists("y"));
  EXPECT_TRUE(VarIsEmpty(p.GetValue("y")));
  EXPECT_TRUE(VarIsEmpty(p.GetValue("missing")));
}

TEST(Parameters, ValuesReadBackAsText) {
  struct Case {
    QVariant in;
    QString out;
    int column;
  };
  // A value is stored in the column of its kind but read back as text. The date column holds no
  // time, so 14:30 is dropped from the first date. A null QString counts as an empty text, not as
  // Null.
  const Case cases[] = {
      {5, "5", TVelParameters::pcInteger},
      {qlonglong(-7), "-7", TVelParameters::pcInteger},
      {true, "True", TVelParameters::pcBoolean},
      {false, "False", TVelParameters::pcBoolean},
      {QDateTime(QDate(2013, 3, 25), QTime(14, 30)), "2013-03-25", TVelParameters::pcDateTime},
      {QDate(2013, 3, 25), "2013-03-25", TVelParameters::pcDateTime},
      {0.5, "0.5", TVelParameters::pcFloat},
      {1234.56, "1234.56", TVelParameters::pcFloat},
      {1e20, "1E20", TVelParameters::pcFloat},
      {1.5e-7, "1.5E-7", TVelParameters::pcFloat},
      {QStringLiteral("文本"), "文本", TVelParameters::pcString},
      {QString(), "", TVelParameters::pcString},
  };
  for (const auto& c : cases) {
    TVelParameters p;
    p.SetValue("v", c.in);
    const QVariant got = p.GetValue("v");
    EXPECT_EQ(got.metaType().id(), QMetaType::QString) << c.in.toString().toStdString();
    EXPECT_EQ(got.toString(), c.out) << c.in.toString().toStdString();
    auto rs = p.Recordset();
    // Column 0 is the name, so the check starts at 1: exactly the column of the value's kind may
    // be filled, and the others must be Null.
    for (int col = 1; col < TVelParameters::ParamColumnCount; ++col)
      EXPECT_EQ(!VarIsNull(rs->ValueAt(0, col)), col == c.column) << c.out.toStdString() << " column " << col;
  }
}

// Up to 255 characters go to the text column and 256 or more to the memo column. The bound counts
// characters and not bytes: the character used here takes three bytes in UTF-8, so a limit in
// bytes would send the shorter text to the memo as well.
TEST(Parameters, LongTextsGoToMemoAndReadBackWhole) {
  TVelParameters p;
  const QString s255(255, QChar(0x4E2D));
  const QString s256(256, QChar(0x4E2D));
  p.SetValue("a", s255);
  p.SetValue("b", s256);
  auto rs = p.Recordset();
  EXPECT_FALSE(VarIsNull(rs->ValueAt(0, TVelParameters::pcString)));
  EXPECT_TRUE(VarIsNull(rs->ValueAt(0, TVelParameters::pcMemo)));
  EXPECT_TRUE(VarIsNull(rs->ValueAt(1, TVelParameters::pcString)));
  EXPECT_FALSE(VarIsNull(rs->ValueAt(1, TVelParameters::pcMemo)));
  EXPECT_EQ(p.GetValue("a").toString(), s255);
  EXPECT_EQ(p.GetValue("b").toString(), s256);
}

TEST(Parameters, BytesStayBytes) {
  TVelParameters p;
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end. Bytes are the exception to reading back as text.
  const QByteArray bytes("\x00\x01\xff", 3);
  p.SetValue("blob", bytes);
  const QVariant v = p.GetValue("blob");
  EXPECT_EQ(v.metaType().id(), QMetaType::QByteArray);
  EXPECT_EQ(v.toByteArray(), bytes);
}

// The name has 85 characters. Its first 30 must not be found, which would happen if names were cut
// when stored.
TEST(Parameters, LongNamesAreStoredWhole) {
  TVelParameters p;
  const QString longName = QStringLiteral("数据信息.") + QString(80, QLatin1Char('n'));
  p.SetValue(longName, "v");
  EXPECT_EQ(p.GetValue(longName).toString(), "v");
  EXPECT_FALSE(p.Exists(longName.left(30)));
}

// Whole numbers must fit 32 bits: 2147483648 raises, while -2147483648 is the lowest value
// accepted. A list has no column to go to. Since a successful set moves the entry to the end, the
// unchanged order shows that the old row was not touched before the new value proved storable.
TEST(Parameters, FailingSetKeepsTheOldEntry) {
  TVelParameters p;
  p.SetValue("a", "old");
  p.SetValue("b", 1);
  EXPECT_THROW(p.SetValue("a", qlonglong(std::numeric_limits<qint32>::max()) + 1), EVelConvertError);
  EXPECT_THROW(p.SetValue("a", QVariant::fromValue(QStringList{"x"})), EVelConvertError);
  EXPECT_THROW(p.SetValue("a", qulonglong(1) << 40), EVelConvertError);
  EXPECT_EQ(p.GetValue("a").toString(), "old");
  EXPECT_EQ(ParamNamesByPosition(p), (QStringList{"a", "b"}));
  p.SetValue("a", qlonglong(std::numeric_limits<qint32>::min()));
  EXPECT_EQ(p.GetValue("a").toString(), "-2147483648");
}

TEST(Parameters, SettingAgainMovesTheEntryToTheEnd) {
  TVelParameters p;
  p.SetValue("a", 1);
  p.SetValue("b", 2);
  // Replacing removes the old row and adds a new one at the end, with the name in lower case.
  p.SetValue("A", 3);
  EXPECT_EQ(ParamNamesByPosition(p), (QStringList{"b", "a"}));
  EXPECT_EQ(ParamNamesOfParamstr(p.Str()), (QStringList{"b", "a"}));
  // This reads position 1 against the count that ParamNamesByPosition refreshed above.
  EXPECT_EQ(p.GetValueAt(1).toString(), "3");
}

TEST(Parameters, PositionalAccessWorksOnTheLastCount) {
  TVelParameters p;
  p.SetValue("a", 1);
  ASSERT_EQ(p.Count(), 1);
  p.SetValue("b", 2);
  EXPECT_EQ(p.GetName(1), QString());  // not seen until Count is read again
  EXPECT_TRUE(VarIsEmpty(p.GetValueAt(1)));
  // A negative position raises, unlike one past the counted end, which just gives an empty result.
  EXPECT_THROW(p.GetName(-1), EVelListError);
  EXPECT_THROW(p.GetValueAt(-1), EVelListError);
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.GetName(1), "b");
}

TEST(Parameters, StrIsAnIndependentCopyWithTheEightColumns) {
  TVelParameters p;
  // Even an empty set hands out a recordset with its columns, not an Empty value.
  auto empty = VarToRecordset(p.Str());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->FieldNames(), (QStringList{"ParamName", "ParamString", "ParamInteger", "ParamFloat",
                                              "ParamDateTime", "ParamBoolean", "ParamBlob", "ParamMemo"}));
  EXPECT_EQ(empty->FieldDef(0).DataType, TVelFieldType::ftString);
  // The date column is declared as a date without time, which is why times of day do not survive
  // in it.
  EXPECT_EQ(empty->FieldDef(4).DataType, TVelFieldType::ftDate);
  EXPECT_EQ(empty->RecordCount(), 0);

  p.SetValue("a", 1);
  const QVariant copy = p.Str();
  p.SetValue("b", 2);
  EXPECT_EQ(VarToRecordset(copy)->RecordCount(), 1);
}

// Both sets adopt the same rows, so an entry set through one is seen by the other and by the
// variant. The set they came from is not involved, since Str gave a copy.
TEST(Parameters, AdoptedParamstrIsShared) {
  TVelParameters a;
  a.SetValue("x", "1");
  const QVariant shared = a.Str();
  TVelParameters b(shared);
  TVelParameters c;
  c.SetStr(shared);
  b.SetValue("y", "2");
  EXPECT_EQ(c.GetValue("y").toString(), "2");
  EXPECT_EQ(VarToRecordset(shared)->RecordCount(), 2);

  // Not a paramstr: ignored, content kept.
  c.SetStr(QStringLiteral("not a recordset"));
  // Null is ignored like other values that are no paramstr, whereas Empty further down clears the
  // set. A recordset with the wrong columns is ignored too.
  c.SetStr(VarNull());
  auto other = TVelRecordset::Create();
  other->AddField("a", TVelFieldType::ftInteger);
  c.SetStr(VarFromRecordset(other));
  EXPECT_EQ(c.GetValue("x").toString(), "1");

  // Empty and the empty text clear the set, without touching other holders.
  c.SetStr(QString());
  // Clearing this way lets go of the shared rows instead of deleting them, so the other set still
  // has its two entries.
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(b.Count(), 2);
  b.SetStr(VarEmpty());
  EXPECT_EQ(b.Count(), 0);
}

TEST(Parameters, StrSurvivesPersistenceAndZlib) {
  TVelParameters p;
  p.SetValue("i", 42);
  p.SetValue("f", 2.25);
  p.SetValue("d", QDate(2013, 3, 25));
  p.SetValue("b", true);
  p.SetValue("s", QStringLiteral("中文"));
  p.SetValue("m", QString(300, QLatin1Char('m')));
  p.SetValue("blob", QByteArray("\x01\x02", 2));
  p.SetValue("n", VarNull());
  // The rows are saved and compressed, then restored in the reverse order. All eight entries must
  // come back, including the Null one, whose row holds only a name.
  const QByteArray wire = VelDeflate(VarToRecordset(p.Str())->SaveToBytes());
  TVelParameters q(VarFromRecordset(TVelRecordset::LoadFromBytes(VelInflate(wire))));
  ASSERT_EQ(q.Count(), 8);
  EXPECT_EQ(ParamNamesByPosition(q), ParamNamesByPosition(p));
  for (int i = 0; i < p.Count(); ++i) EXPECT_EQ(q.GetValueAt(i), p.GetValueAt(i)) << p.GetName(i).toStdString();
  EXPECT_TRUE(q.Exists("n"));
}

// A merge sets each entry of the source with the text it reads as, so the number 7 arrives as a
// text. Null reads as Empty, and setting Empty removes, which is why the target loses an entry
// that the source holds as Null. Bytes stay bytes. Entries the source does not name are kept.
TEST(Parameters, AddParamstrMergesValuesAsText) {
  TVelParameters source;
  source.SetValue("n", 7);
  source.SetValue("gone", VarNull());
  source.SetValue("blob", QByteArray("ab"));
  TVelParameters target;
  target.SetValue("gone", "here");
  target.SetValue("keep", 1);
  target.AddParamstr(source.Str());
  EXPECT_EQ(target.GetValue("n").metaType().id(), QMetaType::QString);
  EXPECT_EQ(target.GetValue("n").toString(), "7");
  EXPECT_FALSE(target.Exists("gone"));
  EXPECT_EQ(target.GetValue("blob").toByteArray(), QByteArray("ab"));
  EXPECT_TRUE(target.Exists("keep"));

  target.AddParamstr(VarEmpty());
  target.AddParamstr(target.Str());  // merging its own content changes nothing
  EXPECT_EQ(target.Count(), 3);
  // AddParamstr raises for a text that is no paramstr, where SetStr ignores it.
  EXPECT_THROW(target.AddParamstr(QStringLiteral("x")), EVelConvertError);
}

TEST(Parameters, ReplacePlaceholders) {
  // The clock stands still at 25 March 2013, which the date placeholders count from: [$+7] is
  // seven days later, 1 April.
  TVelFixedClock clock(2013, 3, 25, 14, 30);
  TVelParameters p;
  p.SetValue("k", "K");
  p.SetValue("客户", QStringLiteral("甲"));
  p.SetValue("self", "<[self]>");
  p.SetValue("double", "[double][double]");
  // Values may contain placeholders themselves, and these are replaced in turn: [chain] becomes
  // [k]! and then K!.
  p.SetValue("chain", "[k]!");
  TVelParameters session;
  session.SetValue("begdate", "2013-01-01");

  struct Case {
    QString in, out;
  };
  // A day offset that is no number counts as 0. The session prefix sends the look-up to the other
  // set. An unknown name gives an empty text, while empty brackets and brackets that form no pair
  // are left as they are.
  const Case cases[] = {
      {"[$0]", "2013-03-25"},
      {"[$-1]", "2013-03-24"},
      {"[$x]", "2013-03-25"},
      {"[$+7]", "2013-04-01"},
      {QStringLiteral("[会话参数.begdate]"), "2013-01-01"},
      {QStringLiteral("[会话参数.BEGDATE]"), "2013-01-01"},
      {QStringLiteral("x[参数会话参数.begdate]"), "x"},  // only a leading prefix names the session set
      {"[missing]", ""},
      {"[K]", "K"},
      {QStringLiteral("客户=[客户]"), QStringLiteral("客户=甲")},
      {"a]b[c", "a]b[c"},
      {"a]b[c]", "a]b[c]"},
      {"[k][k]", "KK"},
      {"[]", "[]"},
      {"[] and [k]", "[] and K"},
      {"[chain]", "K!"},
      {"no placeholders", "no placeholders"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ReplacePlaceholders(&session, c.in), c.out) << c.in.toStdString();

  // A value that brings its own placeholder back ends, with the placeholder left in.
  const QString self = p.ReplacePlaceholders(&session, "[self]");
  EXPECT_TRUE(self.contains("[self]"));
  // Two opening marks show that the value was put in at least twice before the replacing stopped.
  EXPECT_TRUE(self.startsWith("<<"));
  const QString doubled = p.ReplacePlaceholders(nullptr, "[double]");
  // Each round of this value doubles the number of placeholders, so the work must stop while the
  // text is still of a modest size.
  EXPECT_LT(doubled.size(), 100000);
  // Without a session set, a session placeholder gives an empty text.
  EXPECT_EQ(p.ReplacePlaceholders(nullptr, QStringLiteral("[会话参数.begdate]")), "");
}

TEST(Parameters, AssignDataInfoCopiesUnderTheSuffix) {
  TVelParameters global;
  global.SetValue(QStringLiteral("数据信息.数据名称"), QStringLiteral("订单"));
  global.SetValue(QStringLiteral("数据信息.表名"), "t_order");
  global.SetValue(QStringLiteral("功能信息.逻辑Xml"), "<x/>");
  TVelParameters p;
  // An entry left from an earlier assignment; the source has no such name, so copying must remove
  // it and not leave the old value behind.
  p.SetValue(QStringLiteral("数据信息.唯一字符串_F"), "stale");
  p.AssignDataInfo(global.Str(), QStringLiteral("F"), QStringLiteral("F"));
  EXPECT_EQ(p.GetValue(QStringLiteral("数据信息.数据名称_f")).toString(), QStringLiteral("订单"));
  EXPECT_EQ(p.GetValue(QStringLiteral("数据信息.表名_F")).toString(), "t_order");
  // The table name is stored under two names, once as data and once for the session, each with the
  // suffix.
  EXPECT_EQ(p.GetValue(QStringLiteral("会话信息.操作表名_F")).toString(), "t_order");
  EXPECT_EQ(p.GetValue(QStringLiteral("功能信息.功能名称_F")).toString(), "F");
  EXPECT_EQ(p.GetValue(QStringLiteral("功能信息.逻辑Xml_F")).toString(), "<x/>");
  EXPECT_FALSE(p.Exists(QStringLiteral("数据信息.唯一字符串_F")));  // missing in the source: removed
  // Five entries remain: the data name, the table name under its two names, the function name and
  // the logic XML.
  EXPECT_EQ(p.Count(), 5);
}

TEST(Parameters, ExtractParamBindings) {
  TVelParameters p;
  p.SetValue(QStringLiteral("参数绑定.客户"), QStringLiteral("甲"));
  p.SetValue(QStringLiteral("其他.客户"), QStringLiteral("乙"));
  p.SetValue(QStringLiteral("参数绑定.数量"), 3);
  TVelParameters target;
  // Only names that begin with the binding prefix are taken. They lose the prefix and keep their
  // order, so an entry with the same ending under another prefix does not interfere.
  p.ExtractParamBindings(target);
  EXPECT_EQ(ParamNamesByPosition(target), (QStringList{QStringLiteral("客户"), QStringLiteral("数量")}));
  EXPECT_EQ(target.GetValue(QStringLiteral("客户")).toString(), QStringLiteral("甲"));
  EXPECT_EQ(target.GetValue(QStringLiteral("数量")).toString(), "3");
}

// The name index must follow every change of the rows, whoever makes it.
TEST(Parameters, LookUpFollowsRenamesAndDeletesThroughTheRecordset) {
  TVelParameters a;
  a.SetValue("x", "1");
  a.SetValue("y", "2");
  a.SetValue("z", "3");
  ASSERT_EQ(a.GetValue("Y").toString(), "2");  // the index is built here
  // This is the set's live recordset and not a copy, so the changes below happen without the set
  // taking part.
  TVelRecordset& rs = *a.Recordset();

  // A rename of a row, made on the recordset itself.
  rs.SetRecNo(2);
  // Record numbers start at 1, so the row being edited is the one of y.
  rs.Edit();
  rs.SetValue(TVelParameters::pcName, QStringLiteral("w"));
  rs.Post();
  // An index built before the rename would still lead from y to this row.
  EXPECT_FALSE(a.Exists("y"));
  EXPECT_EQ(a.GetValue("W").toString(), "2");

  // A delete on the recordset: the rows behind move up.
  rs.SetRecNo(1);
  rs.Delete();
  EXPECT_FALSE(a.Exists("x"));
  // With the first row gone, w and z each stand one place further up, so remembered positions
  // would point at the wrong rows.
  EXPECT_EQ(a.GetValue("w").toString(), "2");
  EXPECT_EQ(a.GetValue("z").toString(), "3");

  // Changes through another set on the same paramstr.
  TVelParameters b;
  // Adopts the live rows of the first set instead of a copy from Str, so two sets now change the
  // same recordset and each must notice what the other did.
  b.SetStr(VarFromRecordset(a.Recordset()));
  b.SetValue("z", QVariant());
  b.SetValue("v", "4");
  EXPECT_FALSE(a.Exists("z"));
  EXPECT_EQ(a.GetValue("v").toString(), "4");
  EXPECT_EQ(ParamNamesByPosition(a), (QStringList{"w", "v"}));
}

TEST(Parameters, LookUpAfterRemovingAndReplacingEntries) {
  TVelParameters p;
  const QStringList names{"a", "b", "c", "d", "e"};
  for (int i = 0; i < names.size(); ++i) p.SetValue(names[i], i);
  p.SetValue("C", QVariant());  // removed: the rows behind it move up
  p.SetValue("A", 10);          // replaced: moves to the end
  p.SetValue("d", VarNull());   // kept without a value
  const struct {
    const char* name;
    bool exists;
    const char* value;
  } cases[] = {{"a", true, "10"}, {"B", true, "1"}, {"c", false, ""}, {"d", true, ""}, {"E", true, "4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(p.Exists(c.name), c.exists) << c.name;
    EXPECT_EQ(p.GetValue(c.name).toString(), QString::fromLatin1(c.value)) << c.name;
  }
  // The order follows the steps: a b c d e loses c, then a moves behind e, then d moves behind a,
  // which gives b e a d.
  EXPECT_EQ(ParamNamesByPosition(p), (QStringList{"b", "e", "a", "d"}));
  p.Clear();
  // Clearing must empty the name look-up as well, and the set must be usable again afterwards.
  EXPECT_FALSE(p.Exists("b"));
  p.SetValue("b", 5);
  EXPECT_EQ(p.GetValue("b").toString(), "5");
}

// A paramstr written by other code may hold the same name in other capitals,
// on either side of a merge: the outcome is that of setting every entry in turn.
TEST(Parameters, MergeOfNamesThatDifferOnlyInCapitals) {
  // Rows are appended to the recordset directly, because SetValue would store the names in lower
  // case and replace the earlier one.
  auto raw = TVelParameters::CreateParamRecordset();
  raw->AppendRecord({QStringLiteral("NAME"), QStringLiteral("x")});
  raw->AppendRecord({QStringLiteral("Other")});  // no value: removes the name
  raw->AppendRecord({QStringLiteral("name"), QStringLiteral("y")});
  raw->AppendRecord({QStringLiteral("NEW"), QStringLiteral("z")});
  TVelParameters target;
  target.SetValue("Name", "old");
  target.SetValue("OTHER", "2");
  target.SetValue("keep", "3");
  target.AddParamstr(VarFromRecordset(raw));
  // Entry by entry: NAME replaces the old entry at the end, Other removes its match, name replaces
  // the entry just set, and NEW is added, which leaves keep, name, new.
  EXPECT_EQ(ParamNamesByPosition(target), (QStringList{"keep", "name", "new"}));
  EXPECT_EQ(target.GetValue("NAME").toString(), "y");
  EXPECT_EQ(target.GetValue("New").toString(), "z");
  EXPECT_FALSE(target.Exists("other"));

  // The target itself holds one name twice: the first row is the one found,
  // and every merged value replaces one row as SetValue does.
  auto twice = TVelParameters::CreateParamRecordset();
  twice->AppendRecord({QStringLiteral("Dup"), QStringLiteral("1")});
  twice->AppendRecord({QStringLiteral("DUP"), QStringLiteral("2")});
  TVelParameters t(VarFromRecordset(twice));
  EXPECT_EQ(t.GetValue("dup").toString(), "1");
  TVelParameters source;
  source.SetValue("dup", "3");
  t.AddParamstr(source.Str());
  // The merge replaces only the first of the two rows, Dup, and its new row goes to the end. The
  // row DUP now comes first, so a look-up finds 2.
  EXPECT_EQ(ParamNamesByPosition(t), (QStringList{"DUP", "dup"}));
  EXPECT_EQ(t.GetValue("dup").toString(), "2");
  // Removing takes one row as well, the first, after which the merged 3 comes to light.
  t.SetValue("Dup", QVariant());
  EXPECT_EQ(t.GetValue("dup").toString(), "3");
}

namespace {

// Every row of a set in order, each cell with its type, and where the cursor
// of its recordset stands.
QStringList ParamRows(const TVelParameters& p) {
  const TVelRecordset& rs = *p.Recordset();
  QStringList rows;
  for (int i = 0; i < rs.RecordCount(); ++i) {
    QString row;
    // A Null cell prints as a dash and other cells with their type, so Null differs from an empty
    // text and the number 42 from the text 42.
    for (int c = 0; c < rs.FieldCount(); ++c)
      row += rs.IsNullAt(i, c) ? QStringLiteral("|-")
                               : QStringLiteral("|%1:%2").arg(QString::fromLatin1(rs.ValueAt(i, c).typeName()),
                                                              rs.ValueAt(i, c).toString());
    rows << row;
  }
  // The cursor goes in as a last line, so two sets with equal rows but another current record
  // compare as different.
  rows << QStringLiteral("cursor %1 eof %2 bof %3").arg(rs.RecNo()).arg(rs.Eof()).arg(rs.Bof());
  return rows;
}

}  // namespace

// A set taking back a changed copy of itself (as a schema takes its builder's
// global parameters back) ends as if every entry of the copy were set in
// turn with its text, whatever the copy holds, and its look-ups stay in step.
TEST(Parameters, TakingBackAChangedCopyIsSettingEveryEntryAsText) {
  struct TCase {
    const char* name;
    std::function<void(TVelParameters&)> before;  // the set
    std::function<void(TVelParameters&)> change;  // its copy
  };
  const auto texts = [](TVelParameters& p) {
    p.SetValue("帐套信息.帐套名称", "试用帐套");
    p.SetValue("用户信息.用户层级", "");
    p.SetValue("参数", "1");
  };
  // Each case first fills the set and then changes a copy of it. Typed values of the set must end
  // as texts even where the change does not touch them, because the copy holds them too.
  const TCase cases[] = {
      {"texts only", texts, [](TVelParameters& c) {
         c.SetValue("功能信息.功能名称", "业务期间");
         c.SetValue("参数", "2");
       }},
      {"numbers, dates and yes/no turn into texts", [&](TVelParameters& p) {
         texts(p);
         p.SetValue("级别", 3);
         p.SetValue("比例", 0.5);
         p.SetValue("日期", QDate(2026, 12, 14));
         p.SetValue("是否", true);
       }, [](TVelParameters& c) { c.SetValue("新", "x"); }},
      {"an entry set to Null goes", [&](TVelParameters& p) {
         texts(p);
         p.SetValue("空", VarNull());
       }, [](TVelParameters& c) { c.SetValue("后", VarNull()); }},
      {"an entry removed from the copy stays", texts, [](TVelParameters& c) {
         // A merge only works through the entries that the copy holds, so removing one there does
         // not remove it from the set.
         c.SetValue("参数", QVariant());
         c.SetValue("新", "x");
       }},
      {"long texts and bytes", [&](TVelParameters& p) {
         texts(p);
         p.SetValue("长", QString(300, QLatin1Char('a')));
         p.SetValue("字节", QByteArray("ab"));
       }, [](TVelParameters& c) {
         // At 256 characters the new text is just past the bound and stays in the memo column.
         c.SetValue("长", QString(256, QLatin1Char('b')));
         c.SetValue("空字节", QByteArray());
       }},
      {"a name written in capitals by other code", [&](TVelParameters& p) {
         texts(p);
         // Writing the row directly keeps the capitals of the name, which the set itself would
         // have lowered; the merge must still find and replace it.
         auto rs = p.Recordset();
         rs->AppendRecord({QStringLiteral("Upper.Name"), QStringLiteral("v")});
       }, [](TVelParameters& c) { c.SetValue("新", "x"); }},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    TVelParameters set;
    t.before(set);
    // Holds the rows of the set itself, not a copy, so the merge must change these rows in place
    // instead of giving the set new ones.
    const QVariant holder = VarFromRecordset(set.Recordset());  // an adopter sees the outcome too
    TVelParameters copy(set.Str());
    t.change(copy);

    // The expected set starts from a copy of its own, so the rows read in the loop below do not
    // change while it is being filled.
    TVelParameters expected(set.Str());
    const TVelRecordsetPtr rows = VarToRecordset(copy.Str());
    for (int i = 0; i < rows->RecordCount(); ++i) {
      const QString name = rows->ValueAt(i, TVelParameters::pcName).toString();
      // GetValue gives the text of the entry, or Empty for a Null one, which makes SetValue remove
      // the name.
      expected.SetValue(name, copy.GetValue(name));
    }
    // The merge leaves the cursor on the last row. ParamRows compares the cursor too, so it is
    // moved there by hand.
    expected.Recordset()->SetRecNo(expected.Recordset()->RecordCount());

    set.AddParamstr(copy.Str());
    EXPECT_EQ(ParamRows(set), ParamRows(expected));
    EXPECT_EQ(VarToRecordset(holder)->RecordCount(), expected.Recordset()->RecordCount());
    // Refreshes the count that GetName below depends on.
    expected.Count();
    for (int i = 0; i < expected.Count(); ++i)
      EXPECT_EQ(set.GetValue(expected.GetName(i)), expected.GetValue(expected.GetName(i))) << expected.GetName(i).toStdString();
    EXPECT_FALSE(set.Exists("不存在"));
    // Replacing and removing after the merge shows that the name look-up fits the new rows.
    set.SetValue("参数", "9");
    set.SetValue("帐套信息.帐套名称", QVariant());
    EXPECT_EQ(set.GetValue("参数").toString(), "9");
    EXPECT_FALSE(set.Exists("帐套信息.帐套名称"));
    EXPECT_FALSE(copy.Exists("不存在"));  // the copy keeps its own rows
  }
}

namespace {

// The entries every case below sets: each kind of value, Null, Empty and
// texts on both sides of the memo bound.
struct TEntry {
  const char* name;
  QVariant value;
};

QList<TEntry> EveryKind() {
  // There are two texts without characters, one empty and one null, and bytes of length zero. The
  // last value is Empty, which means removal and so leaves no row when set.
  return {{"整数", 42},
          {"负数", qlonglong(-7)},
          {"小数", 0.25},
          {"日期", QDate(2026, 12, 14)},
          {"时刻", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))},
          {"时间", QTime(6, 7, 8)},
          {"是否", false},
          {"文本", QStringLiteral("说明")},
          {"空文本", QString(QLatin1String(""))},
          {"无文本", QString()},
          {"长文本", QString(300, QLatin1Char('m'))},
          {"字节", QByteArray("\x01\x02", 2)},
          {"空字节", QByteArray()},
          {"Null", VarNull()},
          {"Empty", QVariant()}};
}

// The saved form of the rows, for a comparison that also covers what the printed cells do not
// show.
QByteArray Bytes(const QVariant& paramstr) { return VarToRecordset(paramstr)->SaveToBytes(); }

}  // namespace

// A paramstr made of entries in one go is the one SetValue of each entry in
// turn makes: same rows, cells, types, cursor and stored bytes, whether the
// names come once or in other capitals again.
TEST(Parameters, EntriesStrIsSettingEveryEntryInTurn) {
  struct TCase {
    const char* name;
    QList<TEntry> entries;
  };
  // The repeated names are the hard part for a bulk build: Name 1, b 2, NAME 3 must give the rows
  // b and name, as the later entry takes the earlier one's place at the end. A later Empty must
  // take away a row already planned, and an Empty before the value must change nothing.
  const TCase cases[] = {
      {"every kind once", EveryKind()},
      {"nothing", {}},
      {"Empty only", {{"a", QVariant()}}},
      {"texts only, short, empty, long and Empty",
       {{"Code", "C1"}, {"等级", QString(QLatin1String(""))}, {"Note", QString(300, QLatin1Char('n'))}, {"gone", QVariant()},
        {"sys_rectify_iRectifyId", "12"}}},
      {"texts and one null text", {{"a", "x"}, {"b", QString()}}},
      {"a name again in other capitals", {{"Name", "1"}, {"b", 2}, {"NAME", "3"}}},
      {"a name set and then removed", {{"a", 1}, {"b", 2}, {"A", QVariant()}}},
      {"a name removed and then set", {{"a", QVariant()}, {"A", "x"}}},
      {"Null after a value", {{"a", 1}, {"A", VarNull()}}},
      {"many names, one again at the end",
       {{"n1", 1}, {"n2", 2}, {"n3", 3}, {"n4", 4}, {"n5", 5}, {"n6", 6}, {"n7", 7}, {"n8", 8}, {"n9", 9},
        {"n10", 10}, {"n11", 11}, {"n12", 12}, {"n13", 13}, {"n14", 14}, {"n15", 15}, {"n16", 16}, {"n17", 17}, {"N3", "x"}}},
      {"many names once",
       {{"m1", 1}, {"m2", 2}, {"m3", 3}, {"m4", 4}, {"m5", 5}, {"m6", 6}, {"m7", 7}, {"m8", 8}, {"m9", 9},
        {"m10", 10}, {"m11", 11}, {"m12", 12}, {"m13", 13}, {"m14", 14}, {"m15", 15}, {"m16", 16}, {"m17", 17}}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    QStringList names;
    QVariantList values;
    TVelParameters expected;
    for (const TEntry& e : t.entries) {
      names << QString::fromUtf8(e.name);
      values << e.value;
      expected.SetValue(QString::fromUtf8(e.name), e.value);
    }
    // Takes names and values as two lists, matched by position.
    const QVariant made = TVelParameters::EntriesStr(names, values);
    const QVariant set = expected.Str();
    EXPECT_EQ(Bytes(made), Bytes(set));
    EXPECT_EQ(ParamRows(TVelParameters(made)), ParamRows(TVelParameters(set)));
    const TVelParameters read(made);
    // Names that ended as removed are asked for too; both sets must give Empty for them.
    for (const QString& name : names) EXPECT_EQ(read.GetValue(name), expected.GetValue(name)) << name.toStdString();
  }
  // A value that cannot be stored raises, as SetValue does.
  EXPECT_THROW(TVelParameters::EntriesStr({"a", "b"}, {1, qlonglong(1) << 40}), EVelConvertError);
}

// Merging into a set whose names the paramstr does not all hold is setting
// every entry of the paramstr in turn with its text; clearing a set whose
// rows a handed-out paramstr shares leaves that paramstr its rows.
TEST(Parameters, MergeAndClearOfSharedRows) {
  QStringList names;
  QVariantList values;
  for (const TEntry& e : EveryKind()) {
    names << QString::fromUtf8(e.name);
    values << e.value;
  }
  const QVariant source = TVelParameters::EntriesStr(names, values);
  // Taken before any merge, to show later that reading the source did not turn its typed cells
  // into texts.
  const QByteArray sourceBytes = Bytes(source);
  struct TCase {
    const char* name;
    std::function<void(TVelParameters&)> before;
  };
  // The last case meets the source in three ways: NULL is removed by the Null entry, empty stays
  // because an Empty value left no row in the source, and the whole number is replaced by the text
  // 42.
  const TCase cases[] = {
      {"empty", [](TVelParameters&) {}},
      {"other names", [](TVelParameters& p) {
         p.SetValue("其他", "x");
         p.SetValue("数", "5");
       }},
      {"some of the same names in other capitals", [](TVelParameters& p) {
         p.SetValue("其他", "x");
         p.SetValue("NULL", "gone");
         p.SetValue("empty", "stays");
         p.SetValue("整数", "old");
       }},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    TVelParameters set;
    t.before(set);
    TVelParameters expected;
    t.before(expected);
    const TVelParameters read(source);
    const TVelRecordsetPtr rows = VarToRecordset(source);
    for (int i = 0; i < rows->RecordCount(); ++i) {
      const QString name = rows->ValueAt(i, TVelParameters::pcName).toString();
      expected.SetValue(name, read.GetValue(name));
    }
    // Puts the cursor on the last row, where the merge leaves it, since the rows are compared
    // together with the cursor.
    expected.Recordset()->SetRecNo(expected.Recordset()->RecordCount());
    set.AddParamstr(source);
    EXPECT_EQ(ParamRows(set), ParamRows(expected));
    EXPECT_EQ(Bytes(set.Str()), Bytes(expected.Str()));
    EXPECT_EQ(Bytes(source), sourceBytes);  // the merged paramstr keeps its typed rows

    // The set's rows handed out, then the set cleared and used again.
    const QVariant handed = set.Str();
    const QByteArray handedBytes = Bytes(handed);
    set.Clear();
    // The set must look empty at once, while the handed-out rows stay as they were.
    EXPECT_EQ(set.Recordset()->RecordCount(), 0);
    EXPECT_FALSE(set.Exists("文本"));
    EXPECT_EQ(Bytes(handed), handedBytes);
    set.SetValue("文本", "新");
    set.AddParamstr(handed);
    // The entry set after clearing is replaced by the merged one and takes its place in the merged
    // order. The handed rows hold texts and bytes by now, so merging them gives back the very same
    // bytes.
    EXPECT_EQ(Bytes(set.Str()), handedBytes);
    EXPECT_EQ(set.GetValue("文本").toString(), "说明");
  }
  // A set adopting a paramstr empties it for every holder; a filtered set
  // keeps its filter.
  const QVariant adopted = TVelParameters::EntriesStr({"a", "b"}, {"1", "2"});
  TVelParameters adopter(adopted);
  // Adopted rows belong to every holder, so Clear deletes them in place. Setting an Empty
  // paramstr, in contrast, only makes the set let go of them.
  adopter.Clear();
  EXPECT_EQ(VarToRecordset(adopted)->RecordCount(), 0);
  TVelParameters filtered;
  filtered.SetValue("a", "1");
  filtered.SetValue("b", "2");
  filtered.Recordset()->SetFilter(QStringLiteral("ParamName = 'b'"));
  filtered.Clear();
  EXPECT_EQ(filtered.Recordset()->Filter(), QStringLiteral("ParamName = 'b'"));
  // The filter that remains lets the name b through, so the new entry can be found again.
  filtered.SetValue("b", "3");
  EXPECT_EQ(filtered.GetValue("b").toString(), "3");
}
