// The data accessor against a fake business server that records each call:
// the operation word it adds (or keeps), the defaults of "参数绑定.", the
// conversions of the schema's elements (sections "内部" and "扩展" left
// alone), an over-long text refused before any call, the silence of the
// proxy set before or after it exists, and the data-dictionary string.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "actions/VelDataAccessor.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct TElementRow {
  const char* field;
  const char* caption;
  const char* type;
  const char* section;
  const char* dic;
  int maxLength;
  int precision;
};

class DataAccessorTest : public ::testing::Test {
protected:
  void SetUp() override {
    AddData(U("demo_goods"), {{"sName", "名称", "字符串", "基本", "商品名称", 4, 0},
                              {"iQty", "数量", "整数", "基本", "", 0, 0},
                              {"nPrice", "单价", "数值", "基本", "", 0, 2},
                              {"dDate", "日期", "日期", "基本", "", 0, 0},
                              {"iInner", "内部", "整数", "内部", "", 0, 0},
                              {"iMore", "扩展", "整数", "扩展", "", 0, 0}});
    // The same field in a second data object, under another dictionary.
    AddData(U("demo_goods2"), {{"sName", "名称", "字符串", "基本", "别的字典", 4, 0}, {"sColor", "颜色", "字符串", "基本", "颜色", 0, 0}});
    Accessor = std::make_unique<TVelDataAccessor>(&Schema);
    Accessor->GlobalParam = &Global;
    Accessor->RecordParam = &Record;
    Accessor->SessionParam = &Session;
  }

  void AddData(const QString& table, std::initializer_list<TElementRow> rows) {
    auto data = std::make_unique<TVelDataInfo>();
    data->SetName(table);
    data->SetTableName(table);
    for (const TElementRow& e : rows) {
      auto el = std::make_unique<TVelElementInfo>();
      el->SetTableName(table);
      el->SetFieldName(QString::fromLatin1(e.field));
      el->SetFullName(table + QLatin1Char('_') + el->FieldName());
      el->SetCaption(U(e.caption));
      el->SetDataType(U(e.type));
      el->SetSection(U(e.section));
      el->SetDataDicName(U(e.dic));
      el->SetMaxLength(e.maxLength);
      el->SetPrecision(e.precision);
      data->AddElement(std::move(el));
    }
    Schema.Datas().Add(std::move(data));
  }

  TVelParameters LastSession() const { return TVelParameters(Fake.LastCall().Session); }

  TVelTestFakeServer Fake;
  TVelDialogRecorder Dialogs;
  TVelFunctionSchema Schema;
  TVelParameters Global, Record, Session;
  std::unique_ptr<TVelDataAccessor> Accessor;
};

TEST_F(DataAccessorTest, EachOperationSendsItsWordUnlessTheSessionNamesOne) {
  struct TCase {
    const char* op;
    const char* present;  // the session's operation name before the call
    const char* method;
    const char* sent;
  } cases[] = {
      {"insert", "", "insert", "增加"},   {"update", "", "update", "修改"},        {"delete", "", "delete", "删除"},
      {"query", "", "query", "查询"},     {"query", "记录定位", "query", "记录定位"}, {"insert", "载入", "insert", "载入"},
  };
  for (const TCase& t : cases) {
    Session.Clear();
    if (*t.present) Session.SetValue(U("会话信息.操作名称"), U(t.present));
    Record.SetValue(U("rid"), 7);
    Global.SetValue(U("功能信息.功能名称"), U("演示"));
    QVariant rows;
    const QString op = QString::fromLatin1(t.op);
    const bool ok = op == QLatin1String("insert")   ? Accessor->Insert(rows)
                    : op == QLatin1String("update") ? Accessor->Update(rows)
                    : op == QLatin1String("delete") ? Accessor->Delete(rows)
                                                    : Accessor->Query(rows);
    EXPECT_TRUE(ok) << t.op;
    EXPECT_EQ(Fake.LastCall().Object.toLower(), U("sys_data"));
    EXPECT_EQ(Fake.LastCall().Method.toLower(), QString::fromLatin1(t.method));
    EXPECT_EQ(LastSession().GetValue(U("会话信息.操作名称")).toString(), U(t.sent)) << t.op << " " << t.present;
    // The word stays in the caller's set.
    EXPECT_EQ(Session.GetValue(U("会话信息.操作名称")).toString(), U(t.sent));
    EXPECT_EQ(TVelParameters(Fake.LastCall().Record).GetValue(U("rid")).toInt(), 7);
    EXPECT_EQ(TVelParameters(Fake.LastCall().Global).GetValue(U("功能信息.功能名称")).toString(), U("演示"));
  }
}

TEST_F(DataAccessorTest, BindingsFillOnlyEmptyFieldsAndNeverWithZeroOrEmpty) {
  struct TCase {
    const char* present;  // "" = not in the session
    QVariant binding;     // invalid = no binding
    const char* sent;
  } cases[] = {
      {"甲", U("乙"), "甲"},     // a present value wins over the binding
      {"", U("乙"), "乙"},       // an empty field takes it
      {"", U("0"), ""},          // "0" is no default
      {"", U(""), ""},           // nor is an empty text
      {"", QVariant(), ""},      // no binding at all
  };
  for (const TCase& t : cases) {
    Session.Clear();
    Global.Clear();
    if (*t.present) Session.SetValue(U("sName"), U(t.present));
    if (t.binding.isValid()) Global.SetValue(U("参数绑定.sName"), t.binding);
    QVariant rows;
    ASSERT_TRUE(Accessor->Insert(rows));
    EXPECT_EQ(LastSession().GetValue(U("sName")).toString(), U(t.sent)) << t.present << "/" << t.binding.toString().toStdString();
  }
  // An update completes the values the same way; a delete and a query send
  // the set as it is.
  Session.Clear();
  Global.SetValue(U("参数绑定.sName"), U("乙"));
  QVariant rows;
  ASSERT_TRUE(Accessor->Update(rows));
  EXPECT_EQ(LastSession().GetValue(U("sName")).toString(), U("乙"));
  for (int op = 0; op < 2; ++op) {
    Session.Clear();
    Session.SetValue(U("iQty"), U("12.5"));
    ASSERT_TRUE(op == 0 ? Accessor->Delete(rows) : Accessor->Query(rows));
    EXPECT_FALSE(LastSession().Exists(U("sName")));
    EXPECT_EQ(LastSession().GetValue(U("iQty")).toString(), U("12.5"));
  }
}

TEST_F(DataAccessorTest, ValuesAreConvertedByTheirElementsAndInnerSectionsAreLeftAlone) {
  struct TCase {
    const char* field;
    const char* value;
    const char* sent;
  } cases[] = {
      {"iQty", "12.5", "12"},              // integers round halves to even
      {"iQty", "13.5", "14"},
      {"nPrice", "3.14159", "3.14"},       // the element's precision
      {"dDate", "2026/3/1", "2026-03-01"},  // dates as yyyy-MM-dd
      {"sName", "四个字符", "四个字符"},    // exactly the maximum length
      {"iInner", "12.5", "12.5"},          // "内部": neither defaulted nor converted
      {"iMore", "abc", "abc"},             // "扩展" likewise
  };
  Global.SetValue(U("参数绑定.iInner"), 5);
  Global.SetValue(U("参数绑定.iMore"), 6);
  for (const TCase& t : cases) {
    Session.Clear();
    Session.SetValue(QString::fromLatin1(t.field), U(t.value));
    QVariant rows;
    ASSERT_TRUE(Accessor->Insert(rows)) << t.field;
    EXPECT_EQ(LastSession().GetValue(QString::fromLatin1(t.field)).toString(), U(t.sent)) << t.field << " " << t.value;
    EXPECT_EQ(Session.GetValue(QString::fromLatin1(t.field)).toString(), U(t.sent));  // written back into the caller's set
  }
  Session.Clear();
  QVariant rows;
  ASSERT_TRUE(Accessor->Insert(rows));
  EXPECT_FALSE(LastSession().Exists(U("iInner")));
  EXPECT_FALSE(LastSession().Exists(U("iMore")));

  // An over-long text: the conversion's message, and no call at all.
  const int calls = Fake.CallCount();
  Session.Clear();
  Session.SetValue(U("sName"), U("五个字符了"));
  try {
    Accessor->Insert(rows);
    ADD_FAILURE() << "an over-long text was sent";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("当前字符串的长度为 5, 超过字段 名称(sName) 的最大长度 4"));
  }
  EXPECT_EQ(Fake.CallCount(), calls);
}

TEST_F(DataAccessorTest, WithoutASchemaTheValuesGoAsTheyAre) {
  TVelDataAccessor plain;
  plain.GlobalParam = &Global;
  plain.RecordParam = &Record;
  plain.SessionParam = &Session;
  Global.SetValue(U("参数绑定.sName"), U("乙"));
  Session.SetValue(U("iQty"), U("12.5"));
  Session.SetValue(U("sColor"), U("很长很长的颜色名称"));
  QVariant rows;
  ASSERT_TRUE(plain.Insert(rows));
  EXPECT_EQ(LastSession().GetValue(U("iQty")).toString(), U("12.5"));
  EXPECT_FALSE(LastSession().Exists(U("sName")));
  EXPECT_EQ(LastSession().GetValue(U("sColor")).toString(), U("很长很长的颜色名称"));
  EXPECT_EQ(plain.DataDicString(), QString());
}

TEST_F(DataAccessorTest, SilenceReachesTheProxyBeforeAndAfterItIsMade) {
  Fake.SetDefault([](const TVelFakeCall&) {
    TVelCallResult r;
    r.result = 0;
    r.rststr = U("记录被拒绝");
    return r;
  });
  int rstno = 0;
  QString rststr;
  QVariant rows;
  // Set before the first call: no box, the message in rststr.
  TVelDataAccessor early(&Schema);
  early.GlobalParam = &Global;
  early.RecordParam = &Record;
  early.SessionParam = &Session;
  early.SetSilenceMode(true);
  EXPECT_FALSE(early.Query(rstno, rststr, rows));
  EXPECT_EQ(rststr, U("记录被拒绝"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  // Not silent: the proxy's box. Switched on afterwards: no more boxes.
  EXPECT_FALSE(Accessor->Query(rstno, rststr, rows));
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("记录被拒绝")});
  Accessor->SetSilenceMode(true);
  EXPECT_TRUE(Accessor->SilenceMode());
  EXPECT_FALSE(Accessor->Delete(rstno, rststr, rows));
  EXPECT_EQ(rststr, U("记录被拒绝"));
  EXPECT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Fake.CallCount(), 3);
}

TEST_F(DataAccessorTest, DataDicStringTakesTheFirstDictionaryOfAField) {
  Session.SetValue(U("sName"), U("螺丝"));
  EXPECT_EQ(Accessor->DataDicString(), U("商品名称=螺丝\r\n颜色="));
  // The map is built once; the values are read at each call.
  Session.SetValue(U("sColor"), U("红"));
  EXPECT_EQ(Accessor->GetDataDicString(), U("商品名称=螺丝\r\n颜色=红"));
}

}  // namespace
