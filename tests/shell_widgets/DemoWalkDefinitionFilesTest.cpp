// The walk through the demo tour (docs/tour.md), the paragraph about the
// server formulas, upgrade items and function links that move to another
// suite as definition files: exported from the demo suite's windows, loaded
// into a second suite made from the seeds, whose rows then equal the demo's.
#include "DemoWalk.h"
#include "VelTestProgressSink.h"
#include "VelTestActionGrid.h"
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_work_range_sel_frm.h"
#include "devtools/widgets/ccp_group_xml.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace DemoWalkDefinitionFiles {

// The rows of a table over the columns a definition file carries, each as
// one text, sorted; a null reads as the empty text a file gives it.
QStringList RowsOf(TVelConnection& Connection, const QString& Table, const QStringList& Columns) {
  QStringList rows;
  const TVelRecordsetPtr rs = Connection.Query(QStringLiteral("SELECT %1 FROM %2").arg(Columns.join(QStringLiteral(", ")), Table));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QStringList values;
    for (int f = 0; f < Columns.size(); ++f) values << rs->AsString(f);
    rows << values.join(QLatin1Char('|'));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace DemoWalkDefinitionFiles

// 系统设计 → 服务器公式, 升级项目 and 功能链接 as Admin: 导出 → 全部 writes one
// file per formula, product or function; 装入 of those files in another
// suite gives it the same rows. A file of another kind is refused there with
// its importer's message and changes nothing.
TEST_P(DemoWalk, FormulasUpgradeItemsAndFunctionLinksMoveToAnotherSuite) {
  using namespace DemoWalkDefinitionFiles;
  QTemporaryDir dir;
  struct Case {
    const char* path;
    const char* function;
    const char* table;
    const char* loader;
    QStringList columns;  // the interactive ones, the key first
    const char* sample;   // one file the export writes
  };
  const QList<Case> cases{
      {"系统设计\\服务器公式", "系统设计-服务器公式", "sys_formula", "Tccp_formula_load_xml",
       {WU("sName"), WU("iParamCount"), WU("sSql"), WU("sHint")}, "运算公式-客户欠款.txt"},
      {"系统设计\\升级项目", "系统设计-升级项目", "sys_migration", "Tccp_migration_load_xml",
       {WU("sProductName"), WU("sSystem"), WU("sFunction"), WU("sTable"), WU("sSql"), WU("orderno")}, "数据迁移-演示商贸.txt"},
      {"系统设计\\功能链接", "系统设计-功能链接", "sys_function_link", "Tccp_function_link_load_xml",
       {WU("sFunction"), WU("sKind"), WU("sName")}, nullptr},
  };
  QList<QStringList> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QString folder = dir.filePath(WU(c.table));
    ASSERT_TRUE(QDir().mkpath(folder));
    Tfrm_sys_maintain* window = Open("Admin", "admin1", c.path);
    ASSERT_NE(window, nullptr);
    // One file per key, keys that differ in capitals only sharing one.
    QSet<QString> keys;
    const TVelRecordsetPtr rs = Conn().Query(WU("SELECT %1 FROM %2").arg(c.columns.front(), WU(c.table)));
    for (rs->First(); !rs->Eof(); rs->Next()) keys.insert(rs->AsString(0).toLower());
    const int groups = int(keys.size());
    ASSERT_GT(groups, 0);
    FDialogs.Clear();
    FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_dlg_work_range_sel*>(o) ? int(mrOk) : int(mrCancel); });
    FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(folder));
    FDialogs.QueueModal(DemoWalkExchangeFiles::RunProgress);
    EXPECT_TRUE(window->InvokeAction(WU("导出")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    QStringList written;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name)) written << QDir(folder).filePath(f);
    EXPECT_EQ(written.size(), groups);
    if (c.sample) {
      EXPECT_TRUE(QFile::exists(QDir(folder).filePath(WU(c.sample))));
    }
    files << written;
    window->close();
  }

  // The second suite: a new one from the seeds, without any of these rows.
  TVelTestDb other(GetParam());
  VelSuiteBuilder::CreateSuite(*other.Connect(), VelDemoSuiteSeeds(), true);
  const TVelConnectionPtr target = other.Connect();
  for (const Case& c : cases) target->Execute(WU("DELETE FROM %1").arg(WU(c.table)));
  TVelSuiteInfo suite = Suite();
  suite.ConnectionString = other.ConnectionString();
  suite.OpenOptions = other.OpenOptions();
  VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(suite, RunFolder()));
  TVelParameters run;
  run.SetValue(WU("运行信息.运行目录"), RunFolder());
  const QVariant admin = VelTestLogOn(run.Str(), VelDemoSuiteName(), WU("Admin"), WU("admin1"));
  ASSERT_TRUE(admin.isValid());
  VelRegisterGroupXmlClasses();
  auto loaderFor = [&](const Case& c) {
    std::unique_ptr<TVelBaseAction> made = VelClassRegistry().Create<TVelBaseAction>(WU(c.loader));
    if (auto* loader = dynamic_cast<Tccp_load_xml*>(made.get())) {
      TVelParameters global(admin);
      global.SetValue(WU("功能信息.功能名称"), WU(c.function));
      loader->SetGlobalParamstr(global.Str());
      loader->SetTableName(WU(c.table));
    }
    return made;
  };

  // A formula file offered to the upgrade items: refused, nothing stored.
  {
    FDialogs.Clear();
    FDialogs.QueueAnswer(mrNo);
    std::unique_ptr<TVelBaseAction> made = loaderFor(cases[1]);
    auto* loader = dynamic_cast<Tccp_load_xml*>(made.get());
    ASSERT_NE(loader, nullptr);
    TTestProgressSink sink;
    loader->LoadFiles(&sink, files[0]);
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前文件不是正确的产品升级定义文件。\r是否继续？")});
    EXPECT_EQ(target->QueryValue(WU("SELECT COUNT(*) FROM sys_migration")).toInt(), 0);
  }

  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.table);
    std::unique_ptr<TVelBaseAction> made = loaderFor(c);
    auto* loader = dynamic_cast<Tccp_load_xml*>(made.get());
    ASSERT_NE(loader, nullptr);
    TVelTestActionGrid grid;
    loader->SetDBGrid(&grid);
    FDialogs.Clear();
    TTestProgressSink sink;
    loader->LoadFiles(&sink, files[i]);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    const QStringList demo = RowsOf(Conn(), WU(c.table), c.columns);
    EXPECT_EQ(RowsOf(*target, WU(c.table), c.columns), demo);
    EXPECT_EQ(grid.Appended.size(), demo.size());
  }
  VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(Suite(), RunFolder()));
}
