// 数据转储 on the demo suite: tables ticked by system, stopped runs, refused
// files and suites reached through a server.
#include "VelTestDemoSession.h"
#include "VelTestJetWriter.h"
#include "admin/widgets/sys_data_transfer_frm.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelMdbStaging.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that chosen tables of a suite travel to a database file and back, table by table. SetUp
// fills three tables of known size, Tick() marks rows in the window's list, and ExportTo or
// ImportFrom does the transfer without a file dialog. Results are read from the list through
// State() and from either database through Rows(), so what the window reports is compared with
// what was stored. The window needs its parameters and FormInit before its table list can be used.
QString TW(const char* utf8) { return QString::fromUtf8(utf8); }

QString State(Tfrm_sys_data_transfer& w, const char* table) {
  QTreeWidgetItem* row = w.Row(TW(table));
  return row ? row->text(Tfrm_sys_data_transfer::colState) : TW("<none>");
}

// Returns -1 for a missing table, so it cannot be mistaken for an empty one with 0 rows.
int Rows(TVelConnection& c, const QString& table) {
  return c.TableExists(table) ? c.QueryNative(TW("SELECT COUNT(*) FROM %1").arg(table))->IntegerAt(0, 0) : -1;
}

}  // namespace

class DataTransferWindowTest : public TVelDemoSessionTest {
protected:
  void RegisterClasses() override {}
  // No function scripts are needed, as the window is built directly and its parameters come from
  // the log-on.
  QStringList ScriptFiles() const override { return {}; }

  // Runs the base setup first, because the connection used here comes from it.
  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    // GoogleTest carries on after a skip or fatal failure inside a called function, so it has to
    // be asked for before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Three tables of 250 rows each.
    for (const char* t : {"t_a", "t_b", "t_c"}) {
      Conn().ExecuteNative(TW("CREATE TABLE %1 (rid INTEGER PRIMARY KEY, sName VARCHAR(20))").arg(TW(t)));
      // The table name goes into the text because SQL cannot bind a name; the values are bound.
      for (int i = 1; i <= 250; ++i) Conn().ExecuteNative(TW("INSERT INTO %1 (rid, sName) VALUES (?, ?)").arg(TW(t)), {i, TW("n%1").arg(i)});
    }
  }

  std::unique_ptr<Tfrm_sys_data_transfer> Window(const QVariant& global) {
    auto w = std::make_unique<Tfrm_sys_data_transfer>();
    w->SetGlobalParamstr(global);
    EXPECT_TRUE(w->FormInit());
    return w;
  }

  // The ASSERT leaves Tick() and not the calling test, so a missing table is reported while the
  // test continues with the tables ticked so far.
  void Tick(Tfrm_sys_data_transfer& w, std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
      QTreeWidgetItem* row = w.Row(TW(t));
      ASSERT_NE(row, nullptr) << t;
      row->setCheckState(0, Qt::Checked);
    }
  }

  QTemporaryDir FFolder;
};

TEST_P(DataTransferWindowTest, ListAndPopupBySystemNothingTickedOnlyPrompts) {
  auto w = Window(Admin);
  // Passwords and log-ons never leave the suite.
  EXPECT_EQ(w->Row(TW("sys_credential")), nullptr);
  EXPECT_EQ(w->Row(TW("sys_logon")), nullptr);
  ASSERT_NE(w->Row(TW("sys_user")), nullptr);
  EXPECT_EQ(w->Row(TW("sys_user"))->text(Tfrm_sys_data_transfer::colSystem), TW("系统管理"));

  // With nothing ticked, both buttons stop at a prompt before a file is asked for; the two texts
  // are expected in click order.
  w->btnExport->click();
  w->btnImport->click();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{TW("请选择需要进行数据导出的表。"), TW("请选择需要进行数据导入的表。")}));

  // Ticks the tables of one system and leaves the others, seen here on t_a, which is not part of
  // it.
  w->SystemMenuItemClick(TW("系统管理"), true);
  EXPECT_EQ(w->Row(TW("sys_user"))->checkState(0), Qt::Checked);
  EXPECT_EQ(w->Row(TW("t_a"))->checkState(0), Qt::Unchecked);
  // Called by hand because no menu is opened; it brings the menu's check marks in line with the
  // ticked tables, leaving 系统管理 as the one checked entry.
  w->pmTablePopup();
  for (QAction* item : w->pmTable->actions()) EXPECT_EQ(item->isChecked(), item->text() == TW("系统管理")) << item->text().toStdString();
}

// 取消 during the second of three tables: the first is in the file, the
// second is reported cancelled and the third is never started.
TEST_P(DataTransferWindowTest, CancelInTheSecondOfThreeLeavesTheThirdUntouched) {
  auto w = Window(Admin);
  Tick(*w, {"t_a", "t_b", "t_c"});
  // The hook queues the click instead of making it, so the cancel arrives while t_b is being
  // copied and not before its copy has begun.
  w->OnTableStart = [&](const QString& table) {
    if (table == TW("t_b")) QTimer::singleShot(0, w->btnCancel, &QPushButton::click);
  };
  const QString file = FFolder.filePath(TW("dump.mdb"));
  w->ExportTo(file);
  EXPECT_EQ(State(*w, "t_a"), TW("转储成功"));
  EXPECT_EQ(w->Row(TW("t_a"))->text(Tfrm_sys_data_transfer::colNote), TW("已转储 250 条数据"));
  EXPECT_EQ(w->Row(TW("t_a"))->foreground(0).color(), QColor(Qt::darkGreen));
  EXPECT_EQ(State(*w, "t_b"), TW("已取消"));
  EXPECT_EQ(State(*w, "t_c"), QString());
  // The cancelled table counts neither as success nor as failure: three ticked, one done, totals 1
  // and 0.
  EXPECT_EQ(Dialogs.Texts().last(), TW("数据导出完成，成功 1 笔，失败 0 笔。"));
  EXPECT_TRUE(w->btnExport->isEnabled());
  EXPECT_FALSE(w->btnCancel->isVisible());

  // Nothing is left under a temporary name.
  EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{TW("dump.mdb")});
  auto dump = TVelConnection::Open(TW("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
  EXPECT_EQ(Rows(*dump, TW("t_a")), 250);
  // The cancelled table is absent from the file, not merely empty: Rows() gives -1.
  EXPECT_EQ(Rows(*dump, TW("t_b")), -1);
  EXPECT_EQ(Rows(*dump, TW("t_c")), -1);
  // Masks out the read bits for group and others and expects none of them set, so the dump is
  // readable by neither.
  EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// An import replaces rows table by table: a file column the suite table
// lacks is refused by name (red, rows kept), a table the file lacks fails
// alone, a good one arrives.
TEST_P(DataTransferWindowTest, ImportRefusesForeignColumnsByNameAndKeepsTheRows) {
  const QString file = FFolder.filePath(TW("dump.mdb"));
  {
    // An empty file is made first, and opening it as a database lets the statements below fill it.
    // The enclosing block releases the connection before the import opens the same file.
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    auto dump = TVelConnection::Open(TW("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    // The three tables cover three outcomes: t_a has a column the suite lacks, t_b is not created
    // in the file, and t_c fits.
    dump->ExecuteNative(TW("CREATE TABLE t_a (rid INTEGER PRIMARY KEY, sName VARCHAR(20), sExtra VARCHAR(5))"));
    dump->ExecuteNative(TW("INSERT INTO t_a (rid, sName, sExtra) VALUES (1, 'x', 'y')"));
    dump->ExecuteNative(TW("CREATE TABLE t_c (rid INTEGER PRIMARY KEY, sName VARCHAR(20))"));
    dump->ExecuteNative(TW("INSERT INTO t_c (rid, sName) VALUES (7, 'seven')"));
  }
  auto w = Window(Admin);
  Tick(*w, {"t_a", "t_b", "t_c"});
  w->ImportFrom(file);
  EXPECT_EQ(State(*w, "t_a"), TW("转储失败"));
  EXPECT_TRUE(w->Row(TW("t_a"))->text(Tfrm_sys_data_transfer::colNote).contains(TW("sExtra")))
      << w->Row(TW("t_a"))->text(Tfrm_sys_data_transfer::colNote).toStdString();
  EXPECT_EQ(w->Row(TW("t_a"))->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(State(*w, "t_b"), TW("转储失败"));
  EXPECT_EQ(State(*w, "t_c"), TW("转储成功"));
  EXPECT_EQ(Dialogs.Texts().last(), TW("数据导出完成，成功 1 笔，失败 2 笔。"));
  EXPECT_EQ(Rows(Conn(), TW("t_a")), 250);
  EXPECT_EQ(Rows(Conn(), TW("t_b")), 250);
  // The single row of the file has taken the place of the 250 in the suite, while the two failed
  // tables keep theirs.
  EXPECT_EQ(Rows(Conn(), TW("t_c")), 1);

  // Not a database at all.
  QFile text(FFolder.filePath(TW("note.mdb")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("hello");
  text.close();
  // A file that is no database fails as a whole with an exception, unlike a single bad table,
  // which is marked in the list.
  EXPECT_THROW(w->ImportFrom(text.fileName()), EVelError);
}

TEST_P(DataTransferWindowTest, ADumpOfTheOldAccessFormatIsImportedFromItsCopy) {
  // The import of this format depends on a separate helper program, so the test is skipped where
  // that was not built.
  if (TVelMdbStaging::DefaultProgram().isEmpty()) GTEST_SKIP() << "velmor-mdbstage is not built";
  TVelJetTable t;
  t.Name = TW("t_b");
  t.Columns = {{TW("rid"), TVelJetType::Long}, {TW("sName"), TVelJetType::Text, 20}};
  // Thirty rows, fewer than the 250 in the suite, so the count below tells replacing (30) from
  // adding (280); the Chinese text checks the character conversion.
  for (int i = 1; i <= 30; ++i) t.Rows.append({i, TW("旧%1").arg(i)});
  TVelTestJetWriter writer;
  writer.AddTable(t);
  const QString file = FFolder.filePath(TW("旧转储.mdb"));
  QString error;
  ASSERT_TRUE(writer.Write(file, &error)) << error.toStdString();
  auto w = Window(Admin);
  Tick(*w, {"t_b"});
  w->ImportFrom(file);
  EXPECT_EQ(State(*w, "t_b"), TW("转储成功"));
  EXPECT_EQ(Rows(Conn(), TW("t_b")), 30);
  EXPECT_EQ(Conn().QueryNative(TW("SELECT sName FROM t_b WHERE rid = 30"))->TextAt(0, 0), TW("旧30"));
  EXPECT_EQ(Rows(Conn(), TW("t_a")), 250) << "only the ticked table is replaced";
}

// With a server location in its parameters the window refuses during opening: one message, both
// buttons disabled and an empty table list.
TEST_P(DataTransferWindowTest, ASuiteReachedThroughAServerIsRefused) {
  TVelParameters remote;
  remote.SetStr(Admin);
  remote.SetValue(TW("帐套信息.帐套位置"), TW("127.0.0.1:9"));
  auto w = Window(remote.Str());
  EXPECT_EQ(Dialogs.Texts(), QStringList{TW("当前功能只能在服务器端运行。")});
  EXPECT_FALSE(w->btnExport->isEnabled());
  EXPECT_FALSE(w->btnImport->isEnabled());
  EXPECT_EQ(w->lvTables->topLevelItemCount(), 0);
}

// Creates the runs of this fixture's tests for the database parameters; a new TEST_P above needs
// no further registration.
VEL_INSTANTIATE_DB_TEST(DataTransferWindowTest);
