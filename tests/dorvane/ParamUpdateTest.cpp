// The update of a system parameter through the data object: sys_param has
// no record id, so its row is found by its key, and only the value of a
// row of type "参数" changes, within its value rule and over the value shown.
#include "DataFixture.h"
#include "core/VelSysParamRule.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

class ParamUpdateTest : public DataObjectFixture {
protected:
  TVelCallResult Update(const char* system, const char* name, const char* value, const char* shown,
                        const char* shownName = nullptr) {
    TVelParameters record;
    record.SetValue(S("sys_param_sSystem"), S(system));
    record.SetValue(S("sys_param_sName"), S(shownName ? shownName : name));
    record.SetValue(S("sys_param_sValue"), S(shown));
    return DataCall(S("sys_data"), S("update"),
                    {{S("会话信息.操作表名"), S("sys_param")},
                     {S("会话信息.操作名称"), S("修改")},
                     {S("sSystem"), S(system)},
                     {S("sName"), S(name)},
                     {S("sValue"), S(value)},
                     {S("sDescr"), S("ignored")}},
                    record.Str(),
                    {{S("功能信息.功能名称"), S("系统参数")},
                     {S("数据信息.数据名称"), S("sys_param")},
                     {S("数据信息.表名"), S("sys_param")}});
  }
  QString Stored(const char* system, const char* name) {
    TVelRecordsetPtr rs = Conn().Query(S("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {S(system), S(name)});
    rs->First();
    return rs->IsEmpty() ? S("<none>") : rs->AsString(0);
  }
  void SetRule(const char* system, const char* name, const char* rule) {
    Conn().Execute(S("UPDATE sys_param SET sReference = ? WHERE sSystem = ? AND sName = ?"), {S(rule), S(system), S(name)});
  }
};

TEST_P(ParamUpdateTest, OnlyTheValueOfAParameterRowChangesWithinItsRule) {
  FToken = LogOn(S("Admin"), S("admin1"));
  SetRule("系统管理", "结转日期", "i=f");
  SetRule("系统管理", "服务器地址", "s=a;b");
  struct {
    const char* system;
    const char* name;
    const char* value;
    const char* shown;
    const char* shownName;
    const char* refusal;  // nullptr: stored
  } const cases[] = {
      {"系统管理", "服务器端口号", "8801", "", nullptr, nullptr},
      {"系统管理", "服务器端口号", "88x", "8801", nullptr, "参数“服务器端口号”的值必须是整数。"},
      {"系统管理", "结转日期", "abc", "", nullptr, "参数“结转日期”的值必须是数字。"},
      {"系统管理", "结转日期", "12.5", "", nullptr, nullptr},
      {"系统管理", "服务器地址", "c", "", nullptr, "参数“服务器地址”的值必须是以下之一：a；b。"},
      {"系统管理", "服务器地址", "b", "", nullptr, nullptr},
      // the value shown is no longer the stored one
      {"系统管理", "服务器地址", "a", "", nullptr, "参数已被其他用户修改为“b”，请刷新后再修改。"},
      // a row that is no parameter, a row that does not exist, a changed key
      {"产品信息", "产品代码", "X", "Velmor", nullptr, "参数“产品信息.产品代码”不存在或不允许修改。"},
      {"系统管理", "无此参数", "1", "", nullptr, "参数“系统管理.无此参数”不存在或不允许修改。"},
      {"系统管理", "服务器端口号", "1", "8801", "服务器地址", "参数的所属系统和名称不能修改。"},
  };
  for (const auto& t : cases) {
    const QString before = Stored(t.system, t.name);
    const TVelCallResult r = Update(t.system, t.name, t.value, t.shown, t.shownName);
    if (t.refusal) {
      EXPECT_EQ(r.result, 0) << t.name << " " << t.value;
      EXPECT_EQ(r.rststr, S(t.refusal)) << t.name << " " << t.value;
      EXPECT_EQ(Stored(t.system, t.name), before) << t.name;
    } else {
      ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
      EXPECT_EQ(Stored(t.system, t.name), S(t.value));
      EXPECT_EQ(ResultColumn(r.rstrs, S("sys_param_sValue")), QStringList{S(t.value)});
    }
  }
  // Only sValue was written.
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM sys_param WHERE sHint = ?"), {S("ignored")}), 0);

  // A user below the administrator level may not.
  FToken = LogOn(S("demo"), S("demo01"));
  EXPECT_EQ(Update("系统管理", "服务器端口号", "1", "8801").result, 0);
  EXPECT_EQ(Stored("系统管理", "服务器端口号"), S("8801"));
}

VEL_INSTANTIATE_DB_TEST(ParamUpdateTest);

TEST(SysParamRuleTest, KindAndDetailChooseTheEditor) {
  using E = TVelSysParamEditor;
  struct {
    const char* reference;
    E editor;
    QStringList items;
  } const cases[] = {
      {"i=f", E::speFloat, {}},
      {"I=S", E::speString, {}},
      {"i=I", E::speInteger, {}},
      {"i=x", E::speNone, {}},
      {"=a;b", E::speList, {S("a"), S("b")}},
      {"x=a; b ;", E::speList, {S("a"), S("b")}},
      {"s=a;;b", E::speList, {S("a"), QString(), S("b")}},
      {"", E::speString, {}},
      {"free text", E::speString, {}},
  };
  for (const auto& t : cases) {
    const TVelSysParamRule rule = VelSysParamRule(S(t.reference));
    EXPECT_EQ(rule.Editor, t.editor) << t.reference;
    EXPECT_EQ(rule.Items, t.items) << t.reference;
  }
  // No editor: only the empty value; a list keeps a stored value that is no item.
  EXPECT_FALSE(VelSysParamRefusal(S("p"), S("i=x"), S("1"), QString()).isEmpty());
  EXPECT_TRUE(VelSysParamRefusal(S("p"), S("i=x"), QString(), S("old")).isEmpty());
  EXPECT_TRUE(VelSysParamRefusal(S("p"), S("s=a;b"), S("old"), S("old")).isEmpty());
  EXPECT_TRUE(VelSysParamRefusal(S("p"), S("i=f"), S("-1.5e3"), QString()).isEmpty());
}
