/*
 * Checks four runtime objects on small data built in memory: grant rows, data dictionaries,
 * temporary files and function information. Rows turns literal lists into a recordset that is
 * either handed to an object directly or, wrapped by Ok, returned by the fake server as a call
 * result. Only the dictionary test talks to that server, because there the number of requests
 * matters as much as the values. Each test builds its own objects, so the tests share no state and
 * can run in any order.
 */
#include "base/VelError.h"
#include "editors/VelDataDicManager.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/VelTempFileManager.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every field is made a wide string of 100, so levels and ids travel as text. The values of a row
// are matched to the fields by position.
TVelRecordsetPtr Rows(const QStringList& fields, const QList<QVariantList>& rows) {
  auto rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideString, 100);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  return rs;
}
// A result of 1 with the recordset in rstrs is the shape the tests use for a successful server
// answer.
TVelCallResult Ok(const TVelRecordsetPtr& rs) {
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}
}  // namespace

TEST(GrantManager, RowsDecideBelowLevelThree) {
  TVelDialogRecorder dialogs;
  TVelGrantManager m;
  m.SetGrantInfos(Rows({"sName", "iLevel", "sHasGrant", "sGrant", "sPersonLevel", "sOrgLevel"},
                       {{"销售\\订单", "1", "是", "新增\r\n修改", "01", ""},
                        {"销售\\发货", "1", "否", "", "", ""},
                        {"销售\\报表", "0", "否", "删除", "02", "03"}}));
  // At level 1 the row decides: 销售\发货 has 否 and is refused, while 销售\报表 also has 否 but passes
  // because its iLevel is 0. A path without a row passes too. Levels 3 and 6 pass even the row
  // with 否.
  struct Case {
    int level;
    const char* deploy;
    bool granted;
  } cases[] = {{1, "销售\\订单", true}, {1, "销售\\发货", false}, {1, "销售\\报表", true},
               {1, "没有行", true},    {3, "销售\\发货", true},  {6, "销售\\发货", true}};
  for (const auto& c : cases) {
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), c.level);
    // Only the global parameters change from case to case; the grant rows loaded above stay in the
    // manager.
    m.SetGlobalParamstr(g.Str());
    EXPECT_EQ(m.HasGrant(QString::fromUtf8(c.deploy), true), c.granted) << c.level << c.deploy;
  }
  // One of the six cases is refused, so exactly one box may have been shown.
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。")});
  TVelParameters p(m.GetGrantParamStr(QStringLiteral("销售\\订单")));
  EXPECT_EQ(p.GetValue(QStringLiteral("功能信息.功能权限")).toString(), QStringLiteral("新增\r\n修改"));
  EXPECT_EQ(p.GetValue(QStringLiteral("用户信息.用户层级")).toString(), QStringLiteral("01"));
  // The empty sOrgLevel of this row leaves the parameter out altogether instead of storing an
  // empty text.
  EXPECT_FALSE(p.Exists(QStringLiteral("用户信息.机构层级")));
  EXPECT_EQ(TVelParameters(m.GetGrantParamStr(QStringLiteral("销售\\报表"))).Count(), 0);  // iLevel 0: no grant values
}

TEST(DataDicManager, OneRequestForWhatIsMissingAndSubscribers) {
  TVelTestFakeServer fake;
  fake.Answer(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"), [](const TVelFakeCall& call) {
    // The wanted names arrive in one session value, separated by \r\n. A name other than 颜色 and 单位
    // gets no row, which is how 尺码 stays unknown.
    const QStringList names = TVelParameters(call.Session).GetValue(QStringLiteral("DataDicNames")).toString().split(QStringLiteral("\r\n"));
    QList<QVariantList> rows;
    for (const QString& n : names) {
      if (n == QStringLiteral("颜色")) rows << QVariantList{n, "红", "", "", "是", ""} << QVariantList{n, "蓝", "", "", "是", ""};
      if (n == QStringLiteral("单位")) rows << QVariantList{n, "个", "", "", "否", ""};
    }
    return Ok(Rows({"sName", "sValue", "sAutoCreateFlag", "sTree", "sNew", "sReference"}, rows));
  });
  TVelDataDicManager m;
  m.Load({QStringLiteral("颜色"), QStringLiteral("单位")});
  EXPECT_EQ(fake.CallCount(), 1);
  EXPECT_EQ(m.GetItem(QStringLiteral("颜色")).Values(), (QStringList{QStringLiteral("红"), QStringLiteral("蓝")}));
  EXPECT_TRUE(m.GetItem(QStringLiteral("颜色")).CanNew);
  EXPECT_FALSE(m.GetItem(QStringLiteral("单位")).CanNew);
  // Two of three cached: one request, for the third only.
  m.Load({QStringLiteral("颜色"), QStringLiteral("单位"), QStringLiteral("尺码")});
  EXPECT_EQ(fake.CallCount(), 2);
  EXPECT_EQ(TVelParameters(fake.LastCall().Session).GetValue(QStringLiteral("DataDicNames")).toString(), QStringLiteral("尺码"));
  // Unknown to the server: an empty dictionary that accepts new values.
  EXPECT_TRUE(m.GetItem(QStringLiteral("尺码")).CanNew);
  EXPECT_EQ(m.GetItem(QStringLiteral("尺码")).Count(), 0);

  QStringList added;
  // The returned id is the number of the subscriber's slot, counted from 0.
  const int id = m.AddSubscriber([&](TVelDataDicManager*, const QString& n, const QString& v) { added << n + QLatin1Char('=') + v; });
  EXPECT_EQ(id, 0);
  m.Add(QStringLiteral("颜色"), QStringLiteral("绿"));
  m.Add(QStringLiteral("颜色"), QStringLiteral("绿"));  // already there: nobody called
  // A blank value or a blank name is dropped without a call, so the list still holds just the
  // first 绿.
  m.Add(QStringLiteral("颜色"), QStringLiteral("  "));
  m.Add(QStringLiteral(" "), QStringLiteral("x"));
  EXPECT_EQ(added, QStringList{QStringLiteral("颜色=绿")});
  // Slot 0 is taken already, so the loop starts at 1 to fill the table exactly; the next
  // subscriber must then throw.
  for (int i = 1; i < TVelDataDicManager::kMaxSubscribers; ++i) m.AddSubscriber([](auto*, const QString&, const QString&) {});
  EXPECT_THROW(m.AddSubscriber([](auto*, const QString&, const QString&) {}), EVelError);
  // Freeing slot 3 makes it the one handed out next, so an id may be reused after its removal.
  m.RemoveSubscriber(3);
  m.RemoveSubscriber(99);
  EXPECT_EQ(m.AddSubscriber([](auto*, const QString&, const QString&) {}), 3);
}

TEST(TempFileManager, NamesStayInsideAndFilesGoAtTheEnd) {
  QTemporaryDir dir;
  QString name;
  {
    // The block ends the manager's life before the last check, since its destruction is what
    // removes the files.
    TVelTempFileManager m(dir.path() + QStringLiteral("/t"));
    name = m.GetTempFileName(QStringLiteral("a.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_EQ(m.GetTempFileName(QStringLiteral("a.txt")), name);
    EXPECT_FALSE(QFile::exists(name));  // the old file is deleted
    EXPECT_EQ(m.FileNames().size(), 1);
    for (const char* bad : {"../x", "a/b", "", ".."}) EXPECT_THROW(m.GetTempFileName(QString::fromLatin1(bad)), EVelError) << bad;
    // The file is made again so that there is something to delete at the end. Being declared after
    // the manager, g is destroyed and closed before it, so no open handle stands in the way of the
    // deletion.
    QFile g(name);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(QFile::exists(name));
}

TEST(FunctionProvider, FunctionInformation) {
  TVelFunctionProvider p;
  p.SetFunctions(Rows({"rid", "sFunction", "sClassName", "sHint"}, {{"7", "销售-订单", "TFrm", "提示"}}));
  EXPECT_TRUE(p.Exists(QStringLiteral("销售-订单")));
  TVelParameters info(p.GetFunctionParamStr(QStringLiteral("销售-订单")));
  EXPECT_EQ(info.GetValue(QStringLiteral("功能信息.功能Id")).toString(), QStringLiteral("7"));
  EXPECT_EQ(p.GetClassName(QStringLiteral("销售-订单")), QStringLiteral("TFrm"));
  EXPECT_EQ(p.GetHint(QStringLiteral("销售-订单")), QStringLiteral("提示"));
  // An unknown function gives an empty parameter string here, whereas GetClassName below throws
  // for the same name.
  EXPECT_EQ(TVelParameters(p.GetFunctionParamStr(QStringLiteral("无"))).Count(), 0);
  EXPECT_THROW(p.GetProperty(QStringLiteral("销售-订单"), QStringLiteral("功能信息.其他")), EVelError);
  EXPECT_THROW(p.GetClassName(QStringLiteral("无")), EVelError);
}
