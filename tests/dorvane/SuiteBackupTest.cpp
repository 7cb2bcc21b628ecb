// Backups of suites of any size: written a chunk at a time, checked whole
// before anything changes, applied in one transaction.
#include "VelTestDemoSuite.h"
#include "base/VelVariant.h"
#include "core/VelTableSchema.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString BK(const char* utf8) { return QString::fromUtf8(utf8); }

// A designed business table bk_item: sCode its alternate key, a number and
// a picture; `rows` rows (every 500th with a picture of 10 KB).
void MakeItems(TVelConnection& c, int rows) {
  // The design rows have to exist before EnsureTable, which gets nothing but the table's name and
  // makes the table from its design.
  c.ExecuteNative(BK("INSERT INTO sys_data (rid, sDataName, sKind, sTableName) VALUES (9001, '备份测试', '单据', 'bk_item')"));
  const QVariantList elements[] = {{9001, BK("sCode"), BK("字符串"), 20, BK("是")},
                                   {9002, BK("iQty"), BK("整数"), 0, BK("否")},
                                   {9003, BK("oPhoto"), BK("图片"), 0, BK("否")}};
  // Each list binds in the order of the placeholders: rid, field name, data type, maximum length,
  // alternate key.
  for (const QVariantList& e : elements)
    c.ExecuteNative(BK("INSERT INTO sys_element (rid, sDataName, sTableName, sFieldName, sDataType, iMaxLength, sIsAK, orderno) "
                      "VALUES (?, '备份测试', 'bk_item', ?, ?, ?, ?, 0)"),
                    e);
  VelDesignedTables::EnsureTable(c, BK("bk_item"));
  // One row as the design fills it gives the other columns their values.
  VelDesignedTables::InsertRow(c, *VelDesignedTables::DesignedSchema(c, BK("bk_item")), {{BK("sCode"), BK("template")}});
  // The template row is read back to learn the value of each column, including those the design
  // adds by itself, and is then deleted so that it does not count as an item.
  TVelRecordsetPtr rs = c.QueryNative(BK("SELECT * FROM bk_item"));
  c.ExecuteNative(BK("DELETE FROM bk_item"));
  QVariantList model;
  for (int f = 0; f < rs->FieldCount(); ++f) model << rs->ValueAt(0, f);
  // The emptied recordset keeps its fields and serves as the buffer for the bulk insert, so the
  // positions looked up next match the order of the values in model.
  rs->EmptyDataSet();
  const int rid = rs->FieldByName(BK("rid")), orderno = rs->FieldByName(BK("orderno")), code = rs->FieldByName(BK("sCode")),
            qty = rs->FieldByName(BK("iQty")), photo = rs->FieldByName(BK("oPhoto"));
  const QByteArray picture(10 * 1024, '\x7f');
  for (int i = 1; i <= rows; ++i) {
    QVariantList v = model;
    v[rid] = i;
    v[orderno] = i;
    // Tab, backslash and line feed are characters a text format for bulk loading has to escape, so
    // each code also tests that path. Row 7 gets K7, a tab, a backslash and a line feed.
    v[code] = BK("K%1\t\\\n").arg(i);
    // Quantities repeat after 97 rows: rows 1 and 98 both get 1. The failure test below relies on
    // these duplicates.
    v[qty] = i % 97;
    // The row number at the end makes each picture different, so pictures restored into the wrong
    // rows would change the digest.
    v[photo] = i % 500 == 0 ? QVariant(picture + QByteArray::number(i)) : VarNull();
    rs->AppendRecord(v);
  }
  c.BulkInsert(BK("bk_item"), rs->FieldNames(), *rs);
}

// A digest of the items and of the users, and the rows of items.
QByteArray Digest(TVelConnection& c) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  // The ORDER BY makes the digest independent of the order in which rows are stored, which a
  // restore may change.
  for (const QString& sql : {BK("SELECT rid, sCode, iQty, oPhoto FROM bk_item ORDER BY rid"),
                             BK("SELECT sUserCode, sUserName, iLevel FROM sys_user ORDER BY sUserCode")}) {
    TVelRecordsetPtr rs = c.QueryNative(sql);
    for (int r = 0; r < rs->RecordCount(); ++r)
      for (int f = 0; f < rs->FieldCount(); ++f) {
        const QVariant v = rs->ValueAt(r, f);
        // NULL gets a text of its own, so a NULL that comes back as an empty value is noticed.
        // Pictures go in as raw bytes, since turning them into text could lose some.
        h.addData(VarIsNull(v) ? QByteArray("<null>") : v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
        // The separator keeps neighbouring values apart: "ab" and "c" would otherwise hash like
        // "a" and "bc".
        h.addData(QByteArray("|"));
      }
  }
  return h.result();
}

qint64 ItemCount(TVelConnection& c) { return c.QueryNative(BK("SELECT COUNT(*) FROM bk_item"))->ValueAt(0, 0).toLongLong(); }

// Reads all tables inside one snapshot transaction, so the file shows the suite at a single
// moment. Immediate is off because a backup does not write to the suite. An exception from the
// writer, such as a cancel, skips the Commit.
void WriteBackup(TVelConnection& c, const QString& file, const TVelBackupProgress& progress = {}, int rows = 4096,
                 qint64 bytes = qint64(4) * 1024 * 1024) {
  TVelBeginOptions snapshot;
  snapshot.Immediate = false;
  snapshot.Snapshot = true;
  TVelTransaction tx(c, snapshot);
  TVelSuiteBackupWriter writer(c);
  writer.SetOnProgress(progress);
  writer.SetChunkLimits(rows, bytes);
  writer.WriteFile(file);
  tx.Commit();
}

// Commits after Restore has returned, so an exception from the reader leaves the transaction
// uncommitted. The ASSERT ends this function alone; the calling test goes on and notices through
// its digest.
void RestoreFile(TVelConnection& c, const QString& file, const TVelBackupProgress& progress = {}) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  TVelTransaction tx(c);
  TVelSuiteBackupReader reader(f);
  reader.SetOnProgress(progress);
  reader.Restore(c);
  tx.Commit();
}

}  // namespace

class SuiteBackupTest : public TVelDemoSuiteTest {
protected:
  QTemporaryDir FDir;
  QString File(const char* name) const { return FDir.filePath(QString::fromUtf8(name)); }
};

// A large table with pictures comes back into the changed suite and into a
// fresh template suite, whose table is made from the restored design.
TEST_P(SuiteBackupTest, LargeTableRestoresIntoTheChangedSuiteAndAFreshOne) {
  // 300000 rows give 600 pictures of about 10 KB, roughly 6 MB, which is more than one chunk of
  // the default limits holds.
  MakeItems(Conn(), 300000);
  const QByteArray before = Digest(Conn());
  const QString file = File("big.velbak");
  WriteBackup(Conn(), file);

  // The three changes cover missing rows, changed rows and a system table: 100000 items go, 66 of
  // the remaining ones below 100 get -1, and the administrator gets another name, which the second
  // query of the digest sees.
  Conn().ExecuteNative(BK("DELETE FROM bk_item WHERE MOD(rid, 3) = 0"));
  Conn().ExecuteNative(BK("UPDATE bk_item SET iQty = -1 WHERE rid < 100"));
  Conn().ExecuteNative(BK("UPDATE sys_user SET sUserName = 'changed' WHERE lower(sUserCode) = 'admin'"));
  RestoreFile(Conn(), file);
  EXPECT_EQ(Digest(Conn()), before);
  // Next ids of the suite's tables continue after the restored rows.
  const qint64 lastLog = Conn().QueryNative(BK("SELECT MAX(rid) FROM sys_log"))->ValueAt(0, 0).toLongLong();
  Conn().ExecuteNative(BK("INSERT INTO sys_log (sUserName, sAction) VALUES ('next', 'next')"));
  EXPECT_EQ(Conn().QueryNative(BK("SELECT rid FROM sys_log WHERE sUserName = 'next'"))->ValueAt(0, 0).toLongLong(), lastLog + 1);

  TVelTestDb other(GetParam());
  TVelConnectionPtr c = other.Connect();
  // Seeded with the first seed alone, this suite has no bk_item, so the table, its columns and its
  // key must all come from the file.
  VelSuiteBuilder::CreateSuite(*c, {VelDemoSuiteSeeds().first()}, true);
  ASSERT_FALSE(c->TableExists(BK("bk_item")));
  RestoreFile(*c, file);
  EXPECT_EQ(Digest(*c), before);
  // The alternate key of the design holds.
  EXPECT_THROW(c->ExecuteNative(BK("INSERT INTO bk_item (rid, sCode) VALUES (400000, ?)"), {BK("K7\t\\\n")}), EVelDatabaseError);
}

// Progress walks the tables; a stop leaves no file and an older one as it
// was; a stop while checking and a failure while applying change nothing.
TEST_P(SuiteBackupTest, StopsAndFailuresLeaveEverythingAsItWas) {
  MakeItems(Conn(), 3000);
  // A file already stands at the target path, so the cancelled backup has something it could
  // destroy.
  const QString file = File("stop.velbak");
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older backup");
  }
  int steps = 0;
  qint64 lastDone = -1, total = 0;
  bool sawItems = false;
  // The limits of 100 rows and 64 KB split the 3000 items into many chunks, which gives the
  // callback enough steps to stop between two of them.
  EXPECT_THROW(WriteBackup(
                   Conn(), file,
                   [&](const TVelBackupStep& s) {
                     ++steps;
                     // Done counts across all tables and must not fall back when the next table
                     // begins.
                     EXPECT_GE(s.Done, lastDone);
                     lastDone = s.Done;
                     total = s.Total;
                     if (s.Table == QLatin1String("bk_item") && s.Done > 0) sawItems = true;
                     // Stops in the middle of the items.
                     return !(sawItems && s.Table == QLatin1String("bk_item") && steps > 20);
                   },
                   100, 64 * 1024),
               EVelBackupCancelled);
  EXPECT_TRUE(sawItems);
  EXPECT_GT(total, 3000);
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("older backup"));
  old.close();
  // The folder lists the older backup alone, so a partly written file under another name would
  // show up here.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{BK("stop.velbak")});

  // Small chunks (each picture a chunk of its own) read back whole.
  const QByteArray before = Digest(Conn());
  QFile::remove(file);
  WriteBackup(Conn(), file, {}, 100, 8 * 1024);
  // The mask tests the read bits of group and others, which must both be off: a backup holds the
  // data of the whole suite.
  EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

  Conn().ExecuteNative(BK("DELETE FROM bk_item WHERE rid > 10"));
  const QByteArray changed = Digest(Conn());
  // Pass 1 is the check of the file. Returning false after more than 1000 rows stops it before
  // pass 2 has applied anything.
  EXPECT_THROW(RestoreFile(Conn(), file, [](const TVelBackupStep& s) { return !(s.Pass == 1 && s.Done > 1000); }),
               EVelBackupCancelled);
  EXPECT_EQ(Digest(Conn()), changed);

  // A failure in pass 2: the file's quantities repeat, and the suite has
  // now a unique index on them.
  Conn().ExecuteNative(BK("CREATE UNIQUE INDEX ux_bk_item_qty ON bk_item (iQty)"));
  // The index can be created because the ten remaining items have the quantities 1 to 10. It
  // breaks during the restore, when rows 1 and 98 of the file both bring 1. Counting the steps of
  // pass 2 proves that the error came while applying and not from the check.
  int applied = 0;
  EXPECT_THROW(RestoreFile(Conn(), file,
                           [&](const TVelBackupStep& s) {
                             if (s.Pass == 2) ++applied;
                             return true;
                           }),
               EVelDatabaseError);
  EXPECT_GT(applied, 0);
  EXPECT_EQ(Digest(Conn()), changed);
  // With the index gone the same file restores, so neither the file nor the connection was spoiled
  // by the failed attempts.
  Conn().ExecuteNative(BK("DROP INDEX ux_bk_item_qty"));
  RestoreFile(Conn(), file);
  EXPECT_EQ(Digest(Conn()), before);
}

// A damaged, cut or foreign file is refused before anything changes.
TEST_P(SuiteBackupTest, DamagedFilesAreRefused) {
  MakeItems(Conn(), 500);
  const QString file = File("ok.velbak");
  // At 50 rows a chunk, the 500 items spread over at least ten chunks, so the cut and the changed
  // byte hit a file of many parts.
  WriteBackup(Conn(), file, {}, 50);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray good = f.readAll();
  // An empty table makes the check simple: a count other than 0 means that a refused file left
  // rows behind.
  Conn().ExecuteNative(BK("DELETE FROM bk_item"));
  QByteArray flipped = good, lastByte = good, newer = good;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
  lastByte[lastByte.size() - 1] = char(lastByte[lastByte.size() - 1] ^ 0x01);
  // The six letters of VELBAK are followed by the format as a 16-bit number, high byte first, so
  // byte 7 is its low byte.
  newer[7] = char(9);  // format 9
  // The variants are a changed bit in the middle, a changed last byte, an unknown format, a cut
  // end, an extra byte at the end, the bare mark and an empty file.
  for (const QByteArray& bad : {flipped, lastByte, newer, good.left(good.size() - 40), good + "x", QByteArray("VELBAK"), QByteArray()}) {
    TVelTransaction tx(Conn());
    EXPECT_THROW(VelSuiteBackup::Restore(Conn(), bad), EVelError);
    tx.Rollback();
    EXPECT_EQ(ItemCount(Conn()), 0);
  }
  // The unchanged bytes must restore after all the refusals, which shows that it was the damage
  // that was refused.
  TVelTransaction tx(Conn());
  VelSuiteBackup::Restore(Conn(), good);
  tx.Commit();
  EXPECT_EQ(ItemCount(Conn()), 500);
}

// A file of the first format (one deflated content) still restores.
TEST_P(SuiteBackupTest, FirstFormatStillRestores) {
  MakeItems(Conn(), 20);
  QByteArray content;
  {
    QDataStream out(&content, QIODevice::WriteOnly);
    // The stream version is fixed because QDataStream's encoding of some types depends on it, and
    // a reader has to use the same one.
    out.setVersion(QDataStream::Qt_6_4);
    QVector<const TVelTableDef*> tables;
    // The log-on, failed log-on and stamp tables are left out of the content, so they must not be
    // counted in the number of tables written next.
    for (const TVelTableDef& t : VelSuiteTables())
      if (t.Name != QLatin1String("sys_logon") && t.Name != QLatin1String("sys_logon_failure") && t.Name != QLatin1String("sys_stamp"))
        tables << &t;
    // The content begins with the schema version and the number of system tables, then a name and
    // a saved recordset for each. The designed tables follow in the same way after their own
    // count, here 1.
    out << qint32(VelSuiteSchemaVersion) << qint32(tables.size());
    for (const TVelTableDef* t : tables)
      out << t->Name << Conn().QueryNative(BK("SELECT %1 FROM %2").arg(VelSelectList(*t), t->Name))->SaveToBytes();
    out << qint32(1) << BK("bk_item") << Conn().QueryNative(BK("SELECT * FROM bk_item"))->SaveToBytes();
  }
  QByteArray file("VELBAK");
  {
    QDataStream head(&file, QIODevice::Append);
    head << quint16(1);
  }
  // The digest is taken over the content before deflating and stands uncompressed in the last 32
  // bytes of the file.
  file += VelDeflate(content) + QCryptographicHash::hash(content, QCryptographicHash::Sha256);
  const QByteArray before = Digest(Conn());
  Conn().ExecuteNative(BK("DELETE FROM bk_item WHERE rid > 5"));
  TVelTransaction tx(Conn());
  VelSuiteBackup::Restore(Conn(), file);
  tx.Commit();
  EXPECT_EQ(Digest(Conn()), before);
}

VEL_INSTANTIATE_DB_TEST(SuiteBackupTest);

// ---------------------------------------------------------------------------
// Through the business server: a suite beyond the block limits travels in
// pieces; handles, offsets, digests and levels are checked.

#include "DorvaneFixture.h"
#include "core/VelBackupPieces.h"
#include "core/VelTransporter.h"
#include "dorvane/objects/VelBackupStaging.h"

#include <QRandomGenerator>

// Lowers the limits of the wire and of the server's answers to 4 MB, so that a suite of some 40 MB
// is far too large for one call.
class BackupPiecesTest : public DorvaneTest {
protected:
  void SetUp() override {
    // The old settings are saved first because TearDown puts them back even when the base SetUp
    // skips or fails. The small ones are set before the base SetUp, so they already hold when it
    // does its work.
    FWire = VelWireSettings();
    TVelWireSettings small = FWire;
    small.MaxStreamBytes = small.MaxInflatedBytes = 4 * 1024 * 1024;
    VelSetWireSettings(small);
    DorvaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FOptions.MaxAnswerBytes = 4 * 1024 * 1024;
    // The answer limit is changed after the base SetUp, so the server is restarted to run with it.
    RestartServer();
  }
  void TearDown() override {
    DorvaneTest::TearDown();
    VelSetWireSettings(FWire);
  }
  // The callback keeps a pointer to the fixture and a copy of the token, so the result must not
  // outlive the test. Polling at 20 ms keeps the waits short.
  TVelBackupPieces Pieces(const QString& token) {
    TVelBackupPieces p([this, token](const QString& method, const QVariant& session) { return Call(BK("Tcio_sys_system"), method, session, {}, token); },
                       VelBackupPieceBytes(4 * 1024 * 1024));
    p.SetPollMs(20);
    return p;
  }
  TVelWireSettings FWire;
  QTemporaryDir FDir;
};

TEST_P(BackupPiecesTest, FortyMegabytesTravelInPieces) {
  MakeItems(Conn(), 10);
  // 40 MB of pictures that deflate does not shrink.
  QRandomGenerator random(7);
  // The first ten rounds fill the ten existing items. From i = 10 on, a round also adds row i + 1,
  // so the loop ends with 4000 rows of 10240 random bytes, 40960000 in all.
  for (int i = 0; i < 4000; ++i) {
    QByteArray picture(10 * 1024, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
    Conn().ExecuteNative(BK("UPDATE bk_item SET oPhoto = ? WHERE rid = ?"), {picture, i % 10 + 1});
    if (i >= 10) {
      // The new row takes its remaining columns from row 1. Its code P and i is different in each
      // round, as the alternate key demands.
      Conn().ExecuteNative(BK("INSERT INTO bk_item (rid, orderno, sCode, iQty, oPhoto, iRecno, nReserve, bReserve, vid, hSysTime, hOwner, "
                             "hChecked, hCreater, hCDate, hModifier, hMDate, hSheet, hStatus, hCMode, hAttach, hPersonLevel, "
                             "hPersonDepth, hOrgLevel, hOrgDepth, hSeqStamp, HCtrlID) "
                             "SELECT ?, ?, ?, iQty, ?, iRecno, nReserve, bReserve, vid, hSysTime, hOwner, hChecked, hCreater, "
                             "hCDate, hModifier, hMDate, hSheet, hStatus, hCMode, hAttach, hPersonLevel, hPersonDepth, hOrgLevel, "
                             "hOrgDepth, hSeqStamp, HCtrlID FROM bk_item WHERE rid = 1"),
                           {i + 1, i + 1, BK("P%1").arg(i), picture});
    }
  }
  const QByteArray before = Digest(Conn());
  const QString admin = LogOn(BK("Admin"), BK("admin1"));

  // The whole content does not fit one answer.
  TVelCallResult r = Call(BK("Tcio_sys_system"), BK("Backup"), {}, {}, admin);
  // Asking for the backup without pieces is refused with a message that names the way to do it,
  // instead of failing on the size of the answer.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, BK("帐套数据超过 4 MB，请使用分段备份。"));

  const QString file = FDir.filePath(BK("pieces.velbak"));
  qint64 lastDone = 0;
  TVelBackupPieces pieces = Pieces(admin);
  pieces.SetOnProgress([&](qint64 done, qint64, const QString&) {
    EXPECT_GE(done, lastDone);
    lastDone = done;
    return true;
  });
  pieces.BackupToFile(file);
  // Random pictures do not shrink, so a smaller file would mean that content is missing.
  EXPECT_GT(QFileInfo(file).size(), 40 * 1000 * 1000);
  EXPECT_GE(lastDone, 4000);
  // Nothing stays staged after the last piece.
  EXPECT_TRUE(QDir(RunFolder() + BK("Temp")).entryList(QDir::Files).isEmpty());

  // Handles of another session, offsets past the end, a wrong digest, a
  // user below the administrator's level: refused, nothing changed.
  r = Call(BK("Tcio_sys_system"), BK("Backup"), Params({{BK("DBPieces"), BK("是")}}), {}, admin);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QString handle = ParamText(r.rstrs, BK("DBHandle"));
  // This is the same user in a second session, so the refusal shows that a handle belongs to the
  // session and not to the user.
  const QString other = LogOn(BK("Admin"), BK("admin1"));
  r = Call(BK("Tcio_sys_system"), BK("Backup"), Params({{BK("DBHandle"), handle}}), {}, other);
  EXPECT_EQ(r.result, 0);
  // The size is read from the answer that reports the staged file as complete (完成), so the offset
  // below is tested against the final size. A failed call ends the loop through the ASSERT.
  for (;;) {
    r = Call(BK("Tcio_sys_system"), BK("Backup"), Params({{BK("DBHandle"), handle}}), {}, admin);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    if (ParamText(r.rstrs, BK("DBState")) == BK("完成")) break;
    QThread::msleep(20);
  }
  // An offset equal to the size is already out of range, since the last byte stands at size - 1.
  r = Call(BK("Tcio_sys_system"), BK("Backup"),
           Params({{BK("DBHandle"), handle}, {BK("DBOffset"), ParamText(r.rstrs, BK("DBSize")).toLongLong()}}), {}, admin);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(BK("超出范围"))) << r.rststr.toStdString();
  // This backup was not fetched to its end, so it is the cancel that has to remove its staged
  // file.
  r = Call(BK("Tcio_sys_system"), BK("Backup"), Params({{BK("DBHandle"), handle}, {BK("DBCancel"), BK("是")}}), {}, admin);
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(QDir(RunFolder() + BK("Temp")).entryList(QDir::Files).isEmpty());

  Conn().ExecuteNative(BK("DELETE FROM bk_item WHERE rid > 100"));
  const QByteArray changed = Digest(Conn());
  // A first piece without a handle opens a new upload, and the answer brings the handle for the
  // calls that follow.
  r = Call(BK("Tcio_sys_system"), BK("Restore"), Params({{BK("DBOffset"), 0}, {BK("DBContent"), QByteArray("VELBAK")}}), {}, admin);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The size of 6 fits the six bytes sent, so the wrong digest is left as the reason for the
  // refusal.
  r = Call(BK("Tcio_sys_system"), BK("Restore"),
           Params({{BK("DBHandle"), ParamText(r.rstrs, BK("DBHandle"))}, {BK("DBApply"), BK("是")}, {BK("DBSize"), 6}, {BK("DBHash"), BK("00")}}), {},
           admin);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, BK("收到的备份数据不完整或已损坏，数据没有还原。"));
  const QString user = LogOn(BK("demo"), BK("demo01"));
  // The lower user is refused at the first piece, before an upload is opened for him.
  r = Call(BK("Tcio_sys_system"), BK("Restore"), Params({{BK("DBOffset"), 0}, {BK("DBContent"), QByteArray("VELBAK")}}), {}, user);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Digest(Conn()), changed);

  // Starts as true, so the false expected below must have been set by the call.
  bool relogon = true;
  const QString message = Pieces(admin).RestoreFromFile(file, relogon);
  EXPECT_EQ(message, BK("数据还原完成"));
  EXPECT_FALSE(relogon);
  EXPECT_EQ(Digest(Conn()), before);
  // The other sessions are over; the caller's goes on.
  r = Call(BK("Tcio_sys_system"), BK("GetAllUsers"), {}, {}, other);
  // The second administrator session was valid until the restore, which has ended it.
  EXPECT_EQ(r.result, 0);
  r = Call(BK("Tcio_sys_system"), BK("GetAllUsers"), {}, {}, admin);
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(QDir(RunFolder() + BK("Temp")).entryList(QDir::Files).isEmpty());
}

// A restore's pieces, its start and its polls go on while another writer
// holds the suite (here the test's own transaction; in use, the restore's
// own task applying the rows); the call that hears the end writes the log.
TEST_P(BackupPiecesTest, PollsGoOnWhileAnotherWriterHoldsTheSuite) {
  MakeItems(Conn(), 10);
  const QByteArray before = Digest(Conn());
  const QString admin = LogOn(BK("Admin"), BK("admin1"));
  const QString file = FDir.filePath(BK("small.velbak"));
  // The backup is finished before the other writer takes its lock, so the lock meets the restore
  // alone.
  Pieces(admin).BackupToFile(file);
  Conn().ExecuteNative(BK("DELETE FROM bk_item WHERE rid > 5"));

  TVelBeginOptions hold;
  hold.Immediate = true;
  Conn().BeginTrans(hold);
  // On PostgreSQL the table lock keeps other writers out and still lets plain reads through. On
  // the other engine an update that changes no value makes the transaction a writer.
  if (Conn().Engine() == TVelDbEngine::dePostgreSQL) Conn().ExecuteNative(BK("LOCK TABLE bk_item IN EXCLUSIVE MODE"));
  else Conn().ExecuteNative(BK("UPDATE bk_item SET sCode = sCode WHERE rid = 1"));
  int heldPolls = 0;
  TVelBackupPieces pieces = Pieces(admin);
  // Steps that send the file are not counted. Polls 1 to 4 pass while the lock is held; the fifth
  // rolls the transaction back and sets the counter to -1, which ends the counting. The restore
  // can finish after that.
  pieces.SetOnProgress([&](qint64, qint64, const QString& table) {
    if (table == BK("发送备份文件") || heldPolls < 0) return true;
    if (++heldPolls == 5) {
      Conn().RollbackTrans();
      heldPolls = -1;
    }
    return true;
  });
  bool relogon = true;
  const QString message = pieces.RestoreFromFile(file, relogon);
  // If the restore ended before the fifth poll, the transaction is still open and is closed here,
  // so that the checks below do not run inside it. The next line then reports the case.
  if (heldPolls >= 0) Conn().RollbackTrans();
  EXPECT_EQ(heldPolls, -1);
  EXPECT_EQ(message, BK("数据还原完成"));
  EXPECT_FALSE(relogon);
  EXPECT_EQ(Digest(Conn()), before);
  const TVelRecordsetPtr logged =
      Conn().QueryNative(BK("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {BK("数据还原")});
  // Several polls asked about this restore, yet it must stand in the log exactly once.
  EXPECT_EQ(logged->IntegerAt(0, 0), 1);
  EXPECT_EQ(Call(BK("Tcio_sys_system"), BK("GetAllUsers"), {}, {}, admin).result, 1);
}

VEL_INSTANTIATE_DORVANE_TEST(BackupPiecesTest);
