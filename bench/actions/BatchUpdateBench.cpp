// 批量修改 (TVelBatchUpdate) of one column over 2,000 grid rows through the
// in-process business server, as a user runs it: the field dialog answered
// at once, one update call (its own transaction, stamp, record check) per
// row and the row shown again from the stored record. Beside it, in the
// same run, 2,000 single-row UPDATE transactions straight through sqlite3
// (and libpq). Each pass writes every row; the action's benchmarks report
// ratio_to_raw, the median of their passes over the raw median (goal: 6 or
// below on each engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "actions/widgets/VelBatchUpdate.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace {

const int Rows = VelBenchSize(2000, 100);
const int Passes = VelBenchSize(3, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

void App() {
  static int argc = 1;
  static char name[] = "bench_actions";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Answers the field dialog with 说明 ticked, every box with OK.
class TFieldAnswers : public IVelDialogHandler {
public:
  int MessageBox(const TVelMessageRequest&) override { return mrOk; }
  int ExecModal(QObject* dialog) override {
    auto* d = qobject_cast<Tfrm_sys_field_sel*>(dialog);
    if (!d) return mrCancel;
    for (int i = 0; i < d->lv_field->count(); ++i)
      if (d->lv_field->item(i)->text() == S("说明")) d->lv_field->item(i)->setCheckState(Qt::Checked);
    return mrOk;
  }
};

// The suite with 基准-条目 over bench_item (2,000 rows), served in-process.
struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_actions"), [](TVelConnection& c) {
          c.ExecuteNative("CREATE TABLE bench_item (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, sCode VARCHAR(20), "
                          "sNote VARCHAR(60), hModifier VARCHAR(30), hMDate VARCHAR(10), hSysTime VARCHAR(30), hSeqStamp INTEGER)");
          VelSuiteBuilder::InsertRow(c, "sys_data", {{"sDataName", "bench_item"}, {"sKind", S("实体")}, {"sTableName", "bench_item"}});
          VelSuiteBuilder::InsertRow(c, "sys_function",
                                     {{"sSystem", S("基准")}, {"sFunction", S("基准-条目")}, {"sDataName", "bench_item"}, {"sEnabled", S("是")}});
          c.BeginTrans();
          for (int i = 1; i <= Rows; ++i)
            c.Execute("INSERT INTO bench_item (rid, orderno, sCode, sNote, hSeqStamp) VALUES (?, ?, ?, ?, 0)",
                      {i, i, QString("IT%1").arg(i, 5, 10, QChar('0')), QString()});
          c.CommitTrans();
        }) {
    // The client proxies of the action reach a business server of their own on the same suite.
    VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(info, dir.path()));
  }

  TVelConnectionPtr Open() const { return TVelConnection::Open(info.ConnectionString, info.OpenOptions); }

  QVariant Global() const {
    TVelParameters g;
    g.SetValue(S("帐套信息.帐套名称"), info.Name);
    g.SetValue(S("帐套信息.帐套位置"), QString());
    g.SetValue(S("运行信息.运行机器"), "bench");
    g.SetValue(S("用户信息.会话令牌"), token);
    g.SetValue(S("用户信息.用户级别"), 9);
    g.SetValue(S("功能信息.功能名称"), S("基准-条目"));
    g.SetValue(S("数据信息.数据名称"), "bench_item");
    g.SetValue(S("数据信息.表名"), "bench_item");
    return g.Str();
  }

  // The rows as the maintain window lists them.
  QVariant Listed() const {
    Tcio_sys_data proxy{QString()};
    TVelParameters session;
    session.SetValue(S("会话信息.操作名称"), S("查询"));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.query(Global(), QVariant(), session.Str(), rstno, rststr, rstrs) != 1) qFatal("query: %s", qPrintable(rststr));
    return rstrs;
  }
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

double RawMedian[2] = {0, 0};

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  sqlite3* db = VelBenchOpenSqlite(s);
  std::vector<double> passes;
  int pass = 0;
  for (auto _ : state) {
    const QByteArray note = QByteArray("raw ") + QByteArray::number(++pass);
    const auto start = TVelBenchClock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE bench_item SET sNote = ? WHERE rid = ?", -1, &st, nullptr);
    for (int i = 1; i <= Rows; ++i) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_text(st, 1, note.constData(), int(note.size()), SQLITE_STATIC);
      sqlite3_bind_int(st, 2, i);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    passes.push_back(VelBenchSeconds(start));
  }
  sqlite3_close(db);
  RawMedian[0] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  PQclear(PQprepare(db, "upd", "UPDATE bench_item SET sNote = $1 WHERE rid = $2", 2, nullptr));
  std::vector<double> passes;
  int pass = 0;
  for (auto _ : state) {
    const QByteArray note = QByteArray("raw ") + QByteArray::number(++pass);
    const auto start = TVelBenchClock::now();
    for (int i = 1; i <= Rows; ++i) {
      PQclear(PQexec(db, "BEGIN"));
      const QByteArray rid = QByteArray::number(i);
      const char* values[] = {note.constData(), rid.constData()};
      PGresult* r = PQexecPrepared(db, "upd", 2, values, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
      PQclear(r);
      PQclear(PQexec(db, "COMMIT"));
    }
    passes.push_back(VelBenchSeconds(start));
  }
  PQfinish(db);
  RawMedian[1] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void BatchUpdate(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  App();
  Suite& s = TheSuite(pg);
  TFieldAnswers answers;
  IVelDialogHandler* previous = VelDialogs::SetHandler(&answers);
  TVELDBGrids grid;
  QVector<TVelGridColumn> columns;
  for (const char* field : {"bench_item_sCode", "bench_item_sNote"}) {
    TVelGridColumn c;
    c.FieldName = QString::fromLatin1(field);
    c.Title = QString::fromLatin1(field).endsWith("sNote") ? S("说明") : S("编号");
    columns << c;
  }
  grid.SetColumns(columns);
  grid.Set_RecordSet(s.Listed());
  TVelGridActionAdapter adapter(&grid);
  TVelBatchUpdate action;
  action.SetDBGrid(&adapter);
  action.SetGlobalParamstr(s.Global());
  action.ActionInfo().SetCaption(S("批量修改"));
  std::vector<double> passes;
  int pass = 0;
  for (auto _ : state) {
    grid.Set_Row(1);
    grid.SetFieldValue("bench_item_sNote", S("第 %1 遍").arg(++pass));
    TVelParameters session;
    session.SetValue(S("会话信息.操作表名"), "bench_item");
    action.SetSessionParamstr(session.Str());
    QVariant rec;
    const auto start = TVelBenchClock::now();
    action.Execute(rec);
    passes.push_back(VelBenchSeconds(start));
  }
  const QString note = S("第 %1 遍").arg(pass);
  if (s.Open()->QueryValue("SELECT COUNT(*) FROM bench_item WHERE sNote = ?", {note}).toInt() != Rows)
    state.SkipWithError("not every row was updated");
  VelDialogs::SetHandler(previous);
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

void BatchUpdateSqlite(benchmark::State& state) { BatchUpdate(state, false); }
void BatchUpdatePostgreSQL(benchmark::State& state) { BatchUpdate(state, true); }

}  // namespace

namespace {
const bool Registered = VelBenchRegisterRawFirst<Suite>(Passes, {"RawSqlite", RawSqlite, "BatchUpdateSqlite", BatchUpdateSqlite},
                                                        {"RawLibpq", RawLibpq, "BatchUpdatePostgreSQL", BatchUpdatePostgreSQL});
}  // namespace
