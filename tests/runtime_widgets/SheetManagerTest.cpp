#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelSheetManager.h"

#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

namespace SheetManagerTest {

void AddSheet(TVelFunctionSchema& Schema, const QString& Caption, const QString& DataName, bool Visible,
              const QString& Parameters = QString()) {
  auto s = std::make_unique<TVelSheetInfo>();
  s->SetCaption(Caption);
  s->SetDataName(DataName);
  s->SetVisible(Visible);
  s->Parameters().SetText(Parameters);
  Schema.Sheets().Add(std::move(s));
}

TVelCallResult Rows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sys_period_sPeriodName"), TVelFieldType::ftWideString, 60);
  rs->AppendRecord({QStringLiteral("一月")});
  rs->AppendRecord({QStringLiteral("二月")});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

TEST(SheetManager, VisibleSheetsQueryWithTheirParametersInOrder) {
  TVelTestFakeServer server;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Rows());
  TVelFunctionSchema schema;
  AddSheet(schema, QStringLiteral("期间"), QStringLiteral("sys_period"), true,
           QStringLiteral("year=$sYear\rlabel=Y$year"));
  AddSheet(schema, QStringLiteral("隐藏"), QStringLiteral("hidden"), false);
  AddSheet(schema, QStringLiteral("日志"), QStringLiteral("sys_log"), true);
  QWidget host;
  TVelSheetManager sheets(&host, schema);
  TVelParameters session;
  session.SetValue(QStringLiteral("sYear"), QStringLiteral("2026"));
  sheets.SetSessionParamStr(session.Str());
  EXPECT_FALSE(sheets.RetParamStr().isValid());
  sheets.Initialize();
  EXPECT_EQ(server.CallCount(), 0);
  ASSERT_EQ(sheets.PageControl()->count(), 2);
  EXPECT_EQ(sheets.PageControl()->tabText(1), QStringLiteral("日志"));

  sheets.Refresh();
  ASSERT_EQ(server.CallCount(), 1);
  TVelParameters sent(server.LastCall().Session), global(server.LastCall().Global);
  EXPECT_EQ(sent.GetValue(QStringLiteral("year")).toString(), QStringLiteral("2026"));
  EXPECT_EQ(sent.GetValue(QStringLiteral("label")).toString(), QStringLiteral("Y2026"));
  EXPECT_EQ(sent.GetValue(QStringLiteral("会话信息.操作名称")).toString(), QStringLiteral("查询"));
  EXPECT_EQ(global.GetValue(QStringLiteral("数据信息.数据名称")).toString(), QStringLiteral("sys_period"));
  EXPECT_EQ(sheets.Grid(1), nullptr);
  TVelParameters row(sheets.RetParamStr());
  EXPECT_EQ(row.GetValue(QStringLiteral("sys_period_sPeriodName")).toString(), QStringLiteral("一月"));

  // Tab indexes count visible sheets; every showing queries again.
  sheets.PageControl()->setCurrentIndex(1);
  EXPECT_EQ(server.CallCount(), 2);
  EXPECT_EQ(TVelParameters(server.LastCall().Global).GetValue(QStringLiteral("数据信息.数据名称")).toString(),
            QStringLiteral("sys_log"));
  EXPECT_NE(sheets.Grid(1), nullptr);
  EXPECT_EQ(sheets.ActiveSheetInfo()->Caption(), QStringLiteral("日志"));
  QTableView* first = sheets.Grid(0);
  sheets.PageControl()->setCurrentIndex(0);
  EXPECT_EQ(server.CallCount(), 3);
  EXPECT_EQ(sheets.Grid(0), first);
}

TEST(SheetManager, NoVisibleSheetGivesNoTabs) {
  TVelTestFakeServer server;
  TVelFunctionSchema schema;
  AddSheet(schema, QStringLiteral("隐藏"), QStringLiteral("hidden"), false);
  QWidget host;
  TVelSheetManager sheets(&host, schema);
  sheets.Initialize();
  sheets.Refresh();
  EXPECT_EQ(sheets.PageControl()->count(), 0);
  EXPECT_EQ(server.CallCount(), 0);
  EXPECT_FALSE(sheets.RetParamStr().isValid());
}

}  // namespace SheetManagerTest
