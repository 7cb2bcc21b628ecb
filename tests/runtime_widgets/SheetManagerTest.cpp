/*
 * Tests the tabbed sheets that a schema describes, each showing the records of one data object.
 * The schema is filled first, then the manager builds a tab for each visible sheet, and the server
 * is asked only when a sheet is shown. A showing reads the elements for the grid's columns if the
 * grid is new and then queries the rows. The fake server records these calls, so the tests check
 * their number and contents as well as what the grid holds.
 */
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/widgets/VelSheetManager.h"

#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

namespace SheetManagerTest {

// Hands a new sheet over to the schema, which owns it from then on. Parameters is text with one
// name=value per line, the lines parted by a carriage return.
void AddSheet(TVelFunctionSchema& Schema, const QString& Caption, const QString& DataName, bool Visible,
              const QString& Parameters = QString()) {
  auto s = std::make_unique<TVelSheetInfo>();
  s->SetCaption(Caption);
  s->SetDataName(DataName);
  s->SetVisible(Visible);
  s->Parameters().SetText(Parameters);
  Schema.Sheets().Add(std::move(s));
}

// The element rows of a sheet's data object: the period name shown as 期间.
TVelCallResult Elements() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sFullName", "sCaption", "sDataType", "sInteractive"})
    rs->AddField(QString::fromUtf8(f), TVelFieldType::ftWideString, 60);
  rs->AppendRecord({QStringLiteral("sys_period_sPeriodName"), QStringLiteral("期间"), QStringLiteral("字符串"), QStringLiteral("交互")});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// Counts the recorded calls of one method, whatever the object and the case of the name. Each
// match adds the true of the comparison as 1.
int CallsOf(const TVelTestFakeServer& Server, const char* Method) {
  int n = 0;
  for (const TVelFakeCall& c : Server.Calls()) n += c.Method.compare(QString::fromLatin1(Method), Qt::CaseInsensitive) == 0;
  return n;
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
  // The answers are chosen by object and method, not by data name, so each sheet gets the same two
  // rows.
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Rows());
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetElements"), Elements());
  TVelFunctionSchema schema;
  // The lines are worked out in order, and a later one may use an earlier result: year takes 2026
  // from the session's sYear, then label turns Y$year into Y2026.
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
  // Initialize only builds the tabs. The first call to the server comes with Refresh.
  EXPECT_EQ(server.CallCount(), 0);
  ASSERT_EQ(sheets.PageControl()->count(), 2);
  EXPECT_EQ(sheets.PageControl()->tabText(1), QStringLiteral("日志"));

  // The first showing builds the record grid from the data's elements.
  sheets.Refresh();
  ASSERT_EQ(CallsOf(server, "query"), 1);
  EXPECT_EQ(CallsOf(server, "GetElements"), 1);
  // The last call is the query, so the elements were read before it. The sheet's parameters go in
  // the session part and the data name in the global part.
  TVelParameters sent(server.LastCall().Session), global(server.LastCall().Global);
  EXPECT_EQ(sent.GetValue(QStringLiteral("year")).toString(), QStringLiteral("2026"));
  EXPECT_EQ(sent.GetValue(QStringLiteral("label")).toString(), QStringLiteral("Y2026"));
  EXPECT_EQ(sent.GetValue(QStringLiteral("会话信息.操作名称")).toString(), QStringLiteral("查询"));
  EXPECT_EQ(global.GetValue(QStringLiteral("数据信息.数据名称")).toString(), QStringLiteral("sys_period"));
  // A sheet that has not been shown yet has no grid.
  EXPECT_EQ(sheets.Grid(1), nullptr);
  TVelDBGrid* first = sheets.Grid(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RowCount(), 2);
  const int column = first->FindColumnByFieldName(QStringLiteral("sys_period_sPeriodName"));
  ASSERT_GE(column, 0);
  // The title comes from the element's caption, matched to the column by the field's full name.
  EXPECT_EQ(first->Columns()[column].Title, QStringLiteral("期间"));
  TVelParameters row(sheets.RetParamStr());
  EXPECT_EQ(row.GetValue(QStringLiteral("sys_period_sPeriodName")).toString(), QStringLiteral("一月"));
  // The grid's selection column must not appear among the values of the current row.
  EXPECT_FALSE(row.Exists(QStringLiteral("selectcol")));

  // The current row follows the grid; a double-click on a row is reported
  // with the grid control.
  QVector<TVELDBGrids*> clicks;
  QObject::connect(&sheets, &TVelSheetManager::DoubleClick, [&](TVELDBGrids* g) { clicks << g; });
  // Grid rows count from 1, so row 2 is 二月.
  first->Set_Row(2);
  EXPECT_EQ(TVelParameters(sheets.RetParamStr()).GetValue(QStringLiteral("sys_period_sPeriodName")).toString(),
            QStringLiteral("二月"));
  QTableView* view = first->DBGrid()->View();
  // The signal is emitted directly, because the window is never shown and a real mouse click would
  // need a laid-out view.
  Q_EMIT view->doubleClicked(view->model()->index(1, column));
  EXPECT_EQ(clicks, QVector<TVELDBGrids*>{first->DBGrid()});

  // Tab indexes count visible sheets; every showing queries again, the
  // elements are read once per grid.
  sheets.PageControl()->setCurrentIndex(1);
  EXPECT_EQ(CallsOf(server, "query"), 2);
  EXPECT_EQ(CallsOf(server, "GetElements"), 2);
  EXPECT_EQ(TVelParameters(server.LastCall().Global).GetValue(QStringLiteral("数据信息.数据名称")).toString(),
            QStringLiteral("sys_log"));
  EXPECT_NE(sheets.Grid(1), nullptr);
  EXPECT_EQ(sheets.ActiveSheetInfo()->Caption(), QStringLiteral("日志"));
  sheets.PageControl()->setCurrentIndex(0);
  EXPECT_EQ(CallsOf(server, "query"), 3);
  EXPECT_EQ(CallsOf(server, "GetElements"), 2);
  // Coming back to the tab keeps the same grid object and only fills it again.
  EXPECT_EQ(sheets.Grid(0), first);
}

// A result without the fields of the data's elements is refused by the
// grid: on a tab change the message is shown (never thrown out of the
// event loop) and the grid keeps no rows.
TEST(SheetManager, AResultMissingItsFieldsIsShownOnATabChange) {
  // Records the message box that the failing tab change opens, so the test does not wait for
  // someone to close it.
  TVelDialogRecorder boxes;
  TVelTestFakeServer server;
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetElements"), Elements());
  TVelCallResult empty;
  // The call itself reports success. Only the fields are wrong: the elements ask for
  // sys_period_sPeriodName and the recordset has just "other".
  empty.result = 1;
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("other"), TVelFieldType::ftWideString, 10);
  empty.rstrs = QVariant::fromValue(rs);
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), empty);
  TVelFunctionSchema schema;
  AddSheet(schema, QStringLiteral("一"), QStringLiteral("sys_period"), true);
  AddSheet(schema, QStringLiteral("二"), QStringLiteral("sys_period"), true);
  QWidget host;
  TVelSheetManager sheets(&host, schema);
  sheets.Initialize();
  // The tab change runs the query inside a Qt signal, where an exception must not escape, so the
  // error has to arrive as a message.
  EXPECT_NO_THROW(sheets.PageControl()->setCurrentIndex(1));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts().front().contains(QStringLiteral("sys_period_sPeriodName"))) << boxes.Texts().front().toStdString();
  // Without rows there is no current record, and the returned value is invalid rather than an
  // empty parameter string.
  EXPECT_FALSE(sheets.RetParamStr().isValid());
}

TEST(SheetManager, NoVisibleSheetGivesNoTabs) {
  TVelTestFakeServer server;
  TVelFunctionSchema schema;
  AddSheet(schema, QStringLiteral("隐藏"), QStringLiteral("hidden"), false);
  QWidget host;
  TVelSheetManager sheets(&host, schema);
  sheets.Initialize();
  // Refresh must also cope with having no active sheet: it does nothing and asks the server for
  // nothing.
  sheets.Refresh();
  EXPECT_EQ(sheets.PageControl()->count(), 0);
  EXPECT_EQ(server.CallCount(), 0);
  EXPECT_FALSE(sheets.RetParamStr().isValid());
}

}  // namespace SheetManagerTest
