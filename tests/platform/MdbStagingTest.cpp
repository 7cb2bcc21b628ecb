// Legacy Access files read through the staging program: every kind of
// column arrives exact in the SQLite copy, and whatever cannot be read whole
// is refused with the message, leaving no copy behind.
#include "VelTestJetWriter.h"
#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelMdbStaging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The folders the staging makes for its copies, to see none is left.
QStringList StagingFolders() {
  return QDir(QDir::tempPath()).entryList({QStringLiteral("velmor-mdb-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Runs one of the mdbtools programs; its standard output.
QByteArray MdbTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return QByteArray("failed: ") + p.readAllStandardError();
  return p.readAllStandardOutput();
}

class MdbStagingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    if (TVelMdbStaging::DefaultProgram().isEmpty()) GTEST_SKIP() << "velmor-mdbstage is not built";
  }
  QString Path(const char* name) const { return Dir.filePath(QString::fromUtf8(name)); }
  // The kinds table: every column kind, a row of Null in each, and a few
  // hundred more rows so the table spans several data pages.
  static TVelJetTable Kinds() {
    TVelJetTable t;
    t.Name = U("商品");
    t.Columns = {{U("编码"), TVelJetType::Text, 20},  {U("名称"), TVelJetType::Text, 60}, {U("说明"), TVelJetType::Memo},
                 {U("件数"), TVelJetType::Byte},      {U("箱数"), TVelJetType::Int},       {U("序号"), TVelJetType::Long},
                 {U("重量"), TVelJetType::Double},    {U("单价"), TVelJetType::Money},     {U("日期"), TVelJetType::DateTime},
                 {U("停用"), TVelJetType::Bool},      {U("图片"), TVelJetType::Ole}};
    t.UniqueIndex = {U("编码")};
    const QString longMemo(100000, QChar(0x6c49));  // 汉 × 100,000
    QByteArray blob(1 << 20, '\0');
    for (int i = 0; i < blob.size(); ++i) blob[i] = char(i * 7 + i / 251);
    t.Rows.append({U("A001"), U("红茶礼盒"), longMemo, 255, -32768, 2147483647, 0.1, U("99999999999.9999"),
                   QDateTime(QDate(2038, 1, 20), QTime(3, 14, 8)), true, blob});
    t.Rows.append({U("A002"), U("绿茶"), U("短说明"), 0, 32767, -2147483647 - 1, -1.5e300, U("-0.0001"),
                   QDateTime(QDate(1899, 12, 30), QTime(0, 0)), false, QByteArray("\x00\x01\x02", 3)});
    t.Rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                   false, QVariant()});
    for (int i = 0; i < 400; ++i)
      t.Rows.append({U("B%1").arg(i, 4, 10, QChar(u'0')), U("散装茶%1").arg(i), U("第%1行").arg(i), i % 256, i, i * 1000, i / 4.0,
                     U("%1.25").arg(i), QDateTime(QDate(2020, 1, 1).addDays(i), QTime(12, 30)), i % 2 == 0, QVariant()});
    return t;
  }
  QString WriteKinds() {
    TVelTestJetWriter w;
    w.AddTable(Kinds());
    TVelJetTable empty;
    empty.Name = U("空表");
    empty.Columns = {{U("编码"), TVelJetType::Text, 10}};
    w.AddTable(empty);
    const QString file = Path("kinds.mdb");
    QString error;
    EXPECT_TRUE(w.Write(file, &error)) << error.toStdString();
    return file;
  }

  QTemporaryDir Dir;
};

TEST_F(MdbStagingTest, TheWriterFixtureReadsWithTheMdbtoolsPrograms) {
  // The fixture is checked by the reference reader first, so a writer fault
  // is not taken for a staging fault.
  if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()) GTEST_SKIP() << "mdbtools not installed";
  const QString file = WriteKinds();
  EXPECT_EQ(MdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}), U("商品\n空表\n").toUtf8());
  EXPECT_EQ(MdbTool(QStringLiteral("mdb-count"), {file, U("商品")}), QByteArray("403\n"));
  const QString csv = QString::fromUtf8(MdbTool(QStringLiteral("mdb-export"), {QStringLiteral("-b"), QStringLiteral("strip"), file, U("商品")}));
  EXPECT_TRUE(csv.contains(U("\"A002\",\"绿茶\",\"短说明\",0,32767,-2147483648"))) << csv.left(300).toStdString();
}

TEST_F(MdbStagingTest, EveryKindArrivesExactAndSystemTablesStayOut) {
  const QString file = WriteKinds();
  auto staging = std::make_unique<TVelMdbStaging>();
  // This test is about what arrives, not how fast: the sanitizer build reads
  // the megabyte picture some fifty times slower than the plain one, close
  // to the reader's own minute at a loaded machine.
  staging->SetTimeLimit(10 * 60 * 1000);
  qint64 lastDone = -1, lastTotal = -1;
  const QString copy = staging->Stage(file, [&](qint64 done, qint64 total) { lastDone = done, lastTotal = total; });
  EXPECT_TRUE(copy.startsWith(QDir::tempPath()));
  EXPECT_EQ(lastDone, 403);
  EXPECT_EQ(lastTotal, 403);
  auto db = staging->Open();
  auto value = [&](const QString& sql, const QVariantList& params = {}) {
    const TVelRecordsetPtr r = db->QueryNative(sql, params);
    return r->RecordCount() ? r->ValueAt(0, 0) : QVariant();
  };

  QStringList tables;
  const TVelRecordsetPtr list = db->QueryNative(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  for (int r = 0; r < list->RecordCount(); ++r) tables << list->TextAt(r, 0);
  EXPECT_EQ(tables, QStringList({U("vel_mdb_source"), U("商品"), U("空表")}));
  EXPECT_EQ(value(U("SELECT sValue FROM vel_mdb_source WHERE sItem = 'table' AND sName = '商品'")).toString(), U("403"));
  EXPECT_EQ(value(U("SELECT sName FROM vel_mdb_source WHERE sItem = 'version'")).toString(), U("Jet4"));

  struct Case {
    const char* code;
    const char* column;
    QVariant expected;
  };
  QByteArray blob(1 << 20, '\0');
  for (int i = 0; i < blob.size(); ++i) blob[i] = char(i * 7 + i / 251);
  const Case cases[] = {
      {"A001", "名称", U("红茶礼盒")},
      {"A001", "说明", QString(100000, QChar(0x6c49))},
      {"A001", "件数", 255},
      {"A001", "箱数", -32768},
      {"A001", "序号", 2147483647},
      {"A001", "重量", 0.1},
      {"A001", "单价", 99999999999.9999},
      {"A001", "日期", QDateTime(QDate(2038, 1, 20), QTime(3, 14, 8))},
      {"A001", "停用", true},
      {"A001", "图片", blob},
      {"A002", "序号", -2147483647LL - 1},
      {"A002", "重量", -1.5e300},
      {"A002", "单价", -0.0001},
      {"A002", "日期", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {"A002", "停用", false},
      {"A002", "图片", QByteArray("\x00\x01\x02", 3)},
      {"B0399", "日期", QDateTime(QDate(2021, 2, 3), QTime(12, 30))},
      {"B0399", "单价", 399.25},
  };
  for (const Case& c : cases) {
    const QVariant v = value(U("SELECT \"%1\" FROM \"商品\" WHERE \"编码\" = ?").arg(U(c.column)), {U(c.code)});
    if (c.expected.typeId() == QMetaType::QByteArray)
      EXPECT_EQ(v.toByteArray(), c.expected.toByteArray()) << c.code << " " << c.column;
    else if (c.expected.typeId() == QMetaType::QDateTime)
      EXPECT_EQ(v.toDateTime(), c.expected.toDateTime()) << c.code << " " << c.column;
    else if (c.expected.typeId() == QMetaType::Bool)
      EXPECT_EQ(v.toBool(), c.expected.toBool()) << c.code << " " << c.column;
    else if (c.expected.typeId() == QMetaType::Double)
      EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << c.code << " " << c.column;
    else
      EXPECT_EQ(v.toString().toStdString(), c.expected.toString().toStdString()) << c.code << " " << c.column;
  }
  // The row of Nulls: Null in every kind, the yes/no column false.
  const TVelRecordsetPtr nulls = db->QueryNative(U("SELECT * FROM \"商品\" WHERE \"编码\" IS NULL"));
  ASSERT_EQ(nulls->RecordCount(), 1);
  for (int c = 0; c < nulls->FieldCount(); ++c) {
    if (nulls->FieldNames()[c] != U("停用")) { EXPECT_TRUE(nulls->ValueAt(0, c).isNull()) << nulls->FieldNames()[c].toStdString(); }
  }
  // The unique index came along: a second A001 is refused.
  EXPECT_EQ(value(U("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '商品'")).toInt(), 1);
  // Read-only: the copy takes no writes.
  EXPECT_THROW(db->ExecuteNative(U("DELETE FROM \"商品\"")), EVelError);
  db.reset();
  staging.reset();
  EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy goes with its staging";
}

// A Jet 3 file keeps its texts in a code page of its own, recorded in its
// header: a Western file (1252) reads as such, a Chinese one (936) too, and
// a file that records none is taken as Chinese (GB18030). Table names,
// column names and values alike; mdb-export reads the same fixtures.
TEST_F(MdbStagingTest, Jet3TextsArriveInTheCodePageTheFileRecords) {
  const struct Case {
    const char* name;
    int textCodePage, recorded;
    const char *table, *column, *value;
  } cases[] = {{"western", 1252, 1252, "Países", "Capital", "Bolívar"},
               {"chinese", 936, 936, "商品", "名称", "红茶礼盒"},
               {"none recorded", 936, 0, "旧商品", "规格", "四层灰色"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVelJetTable t;
    t.Name = U(c.table);
    t.Columns = {{U("Id"), TVelJetType::Long}, {U(c.column), TVelJetType::Text, 40}};
    t.Rows = {{1, U(c.value)}, {2, QVariant()}};
    TVelTestJetWriter w;
    w.SetJet3(c.textCodePage, c.recorded);
    w.AddTable(t);
    const QString file = Path(c.name) + QStringLiteral(".mdb");
    QString error;
    ASSERT_TRUE(w.Write(file, &error)) << error.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty() && c.recorded != 0) {
      EXPECT_TRUE(QString::fromUtf8(MdbTool(QStringLiteral("mdb-export"), {file, U(c.table)})).contains(U(c.value)));
    }
    TVelMdbStaging staging;
    staging.Stage(file);
    auto db = staging.Open();
    const TVelRecordsetPtr rows = db->QueryNative(QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY Id").arg(U(c.column), U(c.table)));
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->TextAt(0, 0), U(c.value));
    EXPECT_TRUE(rows->IsNullAt(1, 0));
  }
}

TEST_F(MdbStagingTest, WhatCannotBeReadWholeIsRefusedAndLeavesNoCopy) {
  const QString kinds = WriteKinds();
  QFile in(kinds);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray whole = in.readAll();
  auto write = [&](const char* name, const QByteArray& data) {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    return f.fileName();
  };
  // A data page of 商品 with a row offset beyond the page.
  QByteArray corrupt = whole;
  for (qsizetype page = 3 * 4096; page < corrupt.size(); page += 4096)
    if (corrupt[page] == 0x01 && corrupt.mid(page + 4, 4) == QByteArray("\x03\x00\x00\x00", 4)) {
      corrupt[page + 14 + 2] = char(0xff);
      corrupt[page + 14 + 3] = char(0x1f);
      break;
    }
  const QString sleeper = Path("sleeper.sh"), crasher = Path("crasher.sh");
  write("sleeper.sh", "#!/bin/sh\nsleep 30\n");
  write("crasher.sh", "#!/bin/sh\nkill -SEGV $$\n");
  QFile::setPermissions(sleeper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(crasher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  struct Case {
    const char* what;
    QString file;
    QString program;  // empty: the real reader
    int timeLimit;
    bool cancel;
    const char* reason;
  };
  const Case cases[] = {
      {"a text file named .mdb", write("text.mdb", "just some text, not a database\n"), {}, 0, false, "不是 Access 数据库文件"},
      {"a Jet file cut at 4 KB", write("cut.mdb", whole.left(4096)), {}, 0, false, ""},
      {"a corrupt row offset", write("corrupt.mdb", corrupt), {}, 0, false, "商品"},
      {"a missing program", kinds, Path("no-such-program"), 0, false, "找不到读取程序"},
      {"a crashing reader", kinds, crasher, 0, false, "异常终止"},
      {"a cancel", kinds, sleeper, 0, true, "已取消"},
      {"a run past its time limit", kinds, sleeper, 300, false, "读取超时"},
  };
  // Staging folders go into a temporary folder of this test's own, so the
  // copies of tests running beside it are not counted.
  QTemporaryDir ownTemp;
  ASSERT_TRUE(ownTemp.isValid());
  const QByteArray oldTemp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(ownTemp.path()));
  const QStringList before = StagingFolders();
  for (const Case& c : cases) {
    TVelMdbStaging staging;
    if (!c.program.isEmpty()) staging.SetProgram(c.program);
    staging.SetTimeLimit(c.timeLimit);
    try {
      staging.Stage(c.file, {}, [&] { return c.cancel; });
      ADD_FAILURE() << c.what << ": read";
    } catch (const EVelError& e) {
      const QString message = e.Message();
      EXPECT_TRUE(message.startsWith(U("无法读取 Access 数据库 ") + QDir::toNativeSeparators(c.file) + U("："))) << c.what << ": "
                                                                                                           << message.toStdString();
      EXPECT_TRUE(message.contains(U(c.reason))) << c.what << ": " << message.toStdString();
    }
    EXPECT_TRUE(staging.StagedFile().isEmpty()) << c.what;
    EXPECT_EQ(StagingFolders(), before) << c.what << ": a staging folder was left";
  }
  if (oldTemp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", oldTemp);
}

}  // namespace
