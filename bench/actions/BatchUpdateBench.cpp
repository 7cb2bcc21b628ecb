// 批量修改 (TVelBatchUpdate) of one column over 2,000 grid rows through the
// in-process business server, as a user runs it: the field dialog answered
// at once, one update call (its own transaction, stamp, record check) per
// row and the row shown again from the stored record. Beside it, in the
// same run, the same rows written by single-row UPDATE transactions
// straight through sqlite3 (and libpq), the statement prepared once.
//
// The rows are split into parts of 250, each part in a grid of its own, and
// the two sides take turns part by part, the side going first changing
// every part and every round (VelBenchTakeTurnsInParts): a pass of the raw
// side is a few hundred milliseconds of round trips, and on a shared
// machine its time swings several-fold from one pass to the next, so sides
// timed one after the other (all raw passes, then all of ours) met
// different loads. Every round starts, outside the times, from a vacuumed
// and checkpointed table (PostgreSQL; autovacuum is off for it, so it never
// lands in one side's part) or a checkpointed log (SQLite); a part of each
// side runs untimed first. Five rounds; each benchmark reports the medians
// of the passes (a pass: the sum of its parts), ratio_to_raw, their ratio
// (goal: 6 or below on each engine), the same ratio of the client thread's
// processor times (cpu_ratio) and the load average.
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchMedians.h"
#include "../BenchScratchSuite.h"
#include "actions/widgets/VelBatchUpdate.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const int Rows = VelBenchSize(2000, 100);
const int PartRows = VelBenchSize(250, 50);
const int Parts = (Rows + PartRows - 1) / PartRows;
const int Rounds = VelBenchSize(5, 1);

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
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_actions"), [pg](TVelConnection& c) {
          c.ExecuteNative("CREATE TABLE bench_item (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, sCode VARCHAR(20), "
                          "sNote VARCHAR(60), hModifier VARCHAR(30), hMDate VARCHAR(10), hSysTime VARCHAR(30), hSeqStamp INTEGER)");
          // Vacuumed between rounds instead, where it falls on neither side.
          if (pg) c.ExecuteNative("ALTER TABLE bench_item SET (autovacuum_enabled = false)");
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

int FirstRow(int part) { return part * PartRows + 1; }
int LastRow(int part) { return std::min(Rows, (part + 1) * PartRows); }

// The grid columns the action offers to change.
QVector<TVelGridColumn> Columns() {
  QVector<TVelGridColumn> columns;
  for (const char* field : {"bench_item_sCode", "bench_item_sNote"}) {
    TVelGridColumn c;
    c.FieldName = QString::fromLatin1(field);
    c.Title = QString::fromLatin1(field).endsWith("sNote") ? S("说明") : S("编号");
    columns << c;
  }
  return columns;
}

// A part of the rows in a grid of its own, with the action on it.
struct TPart {
  TVELDBGrids grid;
  TVelGridActionAdapter adapter{&grid};
  TVelBatchUpdate action;
  int passes = 0;

  // Shows the rows First..Last of the listed ones.
  TPart(const TVelRecordset& Listed, int First, int Last, const QVariant& Global) {
    const TVelRecordsetPtr rows = Listed.Clone();
    rows->SetFilter(QString("bench_item_rid < %1 OR bench_item_rid > %2").arg(First).arg(Last));
    std::vector<int> others(size_t(rows->RecordCount()));
    std::iota(others.begin(), others.end(), 0);
    rows->DeleteRows(others);
    rows->SetFilter(QString());
    if (rows->RecordCount() != Last - First + 1) qFatal("part %d..%d: %d rows listed", First, Last, rows->RecordCount());
    grid.SetColumns(Columns());
    grid.Set_RecordSet(VarFromRecordset(rows));
    action.SetDBGrid(&adapter);
    action.SetGlobalParamstr(Global);
    action.ActionInfo().SetCaption(S("批量修改"));
  }

  // Runs the action over the part, the note of its next pass typed into
  // its first row; the seconds of the action alone.
  double Run() {
    grid.Set_Row(1);
    grid.SetFieldValue("bench_item_sNote", Note(++passes));
    TVelParameters session;
    session.SetValue(S("会话信息.操作表名"), "bench_item");
    action.SetSessionParamstr(session.Str());
    QVariant rec;
    const auto start = TVelBenchClock::now();
    action.Execute(rec);
    return VelBenchSeconds(start);
  }

  static QString Note(int pass) { return S("第 %1 遍").arg(pass); }
};

// The raw side on one engine: BEGIN, the prepared UPDATE, COMMIT for each
// row of a part.
class TRaw {
public:
  explicit TRaw(Suite& s, bool pg) {
    if (pg) {
      FPg = PQconnectdb(s.pgConninfo.constData());
      PQclear(PQprepare(FPg, "upd", "UPDATE bench_item SET sNote = $1 WHERE rid = $2", 2, nullptr));
    } else {
      FSqlite = VelBenchOpenSqlite(s);
      sqlite3_prepare_v2(FSqlite, "UPDATE bench_item SET sNote = ? WHERE rid = ?", -1, &FStatement, nullptr);
    }
  }
  ~TRaw() {
    if (FPg) PQfinish(FPg);
    sqlite3_finalize(FStatement);
    if (FSqlite) sqlite3_close(FSqlite);
  }

  // Rows First..Last; the seconds they took, an error text in Error.
  double Part(int First, int Last, std::string& Error) {
    const QByteArray note = QByteArray("raw ") + QByteArray::number(++FWrites);
    const auto start = TVelBenchClock::now();
    for (int i = First; i <= Last; ++i) {
      if (FPg) {
        PQclear(PQexec(FPg, "BEGIN"));
        const QByteArray rid = QByteArray::number(i);
        const char* values[] = {note.constData(), rid.constData()};
        PGresult* r = PQexecPrepared(FPg, "upd", 2, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) Error = PQerrorMessage(FPg);
        PQclear(r);
        PQclear(PQexec(FPg, "COMMIT"));
      } else {
        sqlite3_exec(FSqlite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(FStatement, 1, note.constData(), int(note.size()), SQLITE_STATIC);
        sqlite3_bind_int(FStatement, 2, i);
        if (sqlite3_step(FStatement) != SQLITE_DONE) Error = sqlite3_errmsg(FSqlite);
        sqlite3_reset(FStatement);
        sqlite3_exec(FSqlite, "COMMIT", nullptr, nullptr, nullptr);
      }
    }
    return VelBenchSeconds(start);
  }

  // Before a round: the dead rows of the last one vacuumed and everything
  // checkpointed (PostgreSQL), the log checkpointed (SQLite).
  void Settle() {
    if (FPg) {
      PQclear(PQexec(FPg, "VACUUM bench_item"));
      PQclear(PQexec(FPg, "CHECKPOINT"));
    } else {
      sqlite3_exec(FSqlite, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
  }

private:
  PGconn* FPg = nullptr;
  sqlite3* FSqlite = nullptr;
  sqlite3_stmt* FStatement = nullptr;
  int FWrites = 0;
};

void BatchUpdate(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  App();
  Suite& s = TheSuite(pg);
  TFieldAnswers answers;
  IVelDialogHandler* previous = VelDialogs::SetHandler(&answers);
  const TVelRecordsetPtr listed = VarToRecordset(s.Listed());
  const QVariant global = s.Global();
  std::vector<std::unique_ptr<TPart>> parts;
  for (int part = 0; part < Parts; ++part) parts.push_back(std::make_unique<TPart>(*listed, FirstRow(part), LastRow(part), global));
  TRaw raw(s, pg);
  std::string error;
  TVelManualTimes times;
  // Processor time of each side's pass, summed over its parts.
  double rawCpu = 0, oursCpu = 0;
  auto rawPart = [&](int part) {
    const double cpu = VelBenchThreadCpuSeconds();
    const double seconds = raw.Part(FirstRow(part), LastRow(part), error);
    rawCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) times.Keep("raw_cpu", std::exchange(rawCpu, 0));
    return seconds;
  };
  auto oursPart = [&](int part) {
    const double cpu = VelBenchThreadCpuSeconds();
    const double seconds = parts[size_t(part)]->Run();
    oursCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) times.Keep("ours_cpu", std::exchange(oursCpu, 0));
    return seconds;
  };
  // A part of each untimed: the first call of either side prepares its
  // statements and reads the suite's design.
  raw.Settle();
  for (int part = 0; part < Parts; ++part) {
    rawPart(part);
    oursPart(part);
  }
  times = TVelManualTimes();
  VelBenchTakeTurnsInParts(state, times, Parts, "raw", rawPart, "ours", oursPart, [&] { raw.Settle(); });
  // Every part once more, untimed, to see that each row was written.
  for (const auto& part : parts) part->Run();
  const QString note = TPart::Note(parts.front()->passes);
  if (!error.empty()) state.SkipWithError(error.c_str());
  else if (s.Open()->QueryValue("SELECT COUNT(*) FROM bench_item WHERE sNote = ?", {note}).toInt() != Rows)
    state.SkipWithError("not every row was updated");
  VelDialogs::SetHandler(previous);
  VelBenchTurnCounters(state, times);
}

void BatchUpdateSqlite(benchmark::State& state) { BatchUpdate(state, false); }
void BatchUpdatePostgreSQL(benchmark::State& state) { BatchUpdate(state, true); }

}  // namespace

namespace {
const bool Registered = [] {
  VelBenchRegisterOnEngines<Suite>("BatchUpdateSqlite", BatchUpdateSqlite, "BatchUpdatePostgreSQL", BatchUpdatePostgreSQL, Rounds);
  return true;
}();
}  // namespace
