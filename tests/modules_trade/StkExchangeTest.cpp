// The handheld-terminal exchange without windows: finding the terminal,
// the kinds' rows of "interface.txt", downloads and uploads in a temporary
// terminal root.
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "modules/trade/VelDataSet.h"
#include "modules/trade/VelStkExchange.h"
#include "modules/trade/VelStockTake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// For literals with Chinese text, which are UTF-8 in this source.
QString XU(const char* utf8) { return QString::fromUtf8(utf8); }

// Makes missing folders first and replaces an existing file. The text goes out in the ANSI
// encoding, so ReadFile has to decode it the same way.
void WriteFile(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(AnsiEncode(text));
}

QString ReadFile(const QString& path) {
  QFile f(path);
  // A text no exchange file holds, so a missing file fails a comparison instead of passing for an
  // empty one.
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return AnsiDecode(f.readAll());
}

// Gives the message of an EVelError, or a fixed text when nothing was thrown. Exceptions of other
// types pass through and fail the test.
QString Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const EVelError& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

class StkExchangeTest : public ::testing::Test {
protected:
  // Each test gets a fresh terminal root with its own description file. The last kind's folder is
  // "..", which leads out of the root and has to be refused.
  void SetUp() override {
    FRoot = FDir.path() + QStringLiteral("/E");
    WriteFile(FRoot + QStringLiteral("/interface.txt"),
              XU("业务类型,文件名规则,文件目录,下行目录,上行目录\r\n采购入库,CG*.txt,PDA,DOWN,UP\r\n"
                "商品盘点,PD*.txt,PDA,DOWN,UP\r\n越界,X*.txt,..,DOWN,UP\r\n"));
    // Both folders must exist, since asking for a kind whose folder is missing raises an error.
    QDir().mkpath(FRoot + QStringLiteral("/PDA/DOWN"));
    QDir().mkpath(FRoot + QStringLiteral("/PDA/UP"));
  }

  // The purchase lines of the selection list: voucher, item, quantity, ticked.
  static TVelRecordset& Lines(TVelRecordset& rs, const QVector<std::tuple<const char*, const char*, double, bool>>& rows) {
    // Adds the columns to the caller's recordset, so it must be given an empty one.
    rs.AddField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean);
    for (const char* f : {"sVocno", "sItemCode", "sItemName", "sItemUom"})
      rs.AddField(QStringLiteral("pur_trx_detail_") + QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
    rs.AddField(QStringLiteral("pur_trx_detail_nRecQty"), TVelFieldType::ftFloat);
    rs.AddField(QStringLiteral("pur_trx_detail_dTrxDate"), TVelFieldType::ftDate);
    // The values follow the order in which the columns were added, with the tick first.
    for (const auto& [vocno, item, qty, ticked] : rows)
      rs.AppendRecord({ticked, XU(vocno), XU(item), XU("中性笔"), XU("支"), qty, QDate(2013, 3, 25)});
    return rs;
  }

  // Removed with everything in it when the test ends, so files do not carry over from one test to
  // the next.
  QTemporaryDir FDir;
  QString FRoot;
};

TEST_F(StkExchangeTest, TheTerminalIsTheFirstRootHoldingItsDescription) {
  const QString other = FDir.path() + QStringLiteral("/F");
  const QString bare = FDir.path() + QStringLiteral("/G");
  // Capitals in the name must not hide the file, even where the file system tells them apart.
  WriteFile(other + QStringLiteral("/INTERFACE.TXT"), XU("业务类型,文件名规则\r\n"));
  QDir().mkpath(bare);
  // The first root exists but has no description file, so it is passed over. Of the two that
  // qualify, the earlier wins, as the swapped order shows.
  EXPECT_EQ(TVelTerminal({bare, FRoot, other}).GetTerminalRoot(), FRoot + QLatin1Char('/'));
  EXPECT_EQ(TVelTerminal({bare, other, FRoot}).GetTerminalRoot(), other + QLatin1Char('/'));
  EXPECT_EQ(Message([&] { TVelTerminal({bare}).GetTerminalRoot(); }),
            XU("无法确定手持终端的位置或是在手持终端中未找到特征文件。"));

  // The till's TerminalRoots come first.
  const QString settings = FDir.path() + QStringLiteral("/devices.ini");
  WriteFile(settings, QStringLiteral("[Devices]\nTerminalRoots=") + bare + QLatin1Char(',') + FRoot + QLatin1Char('\n'));
  // Set just for the one call and unset before the first assertion, so a failure cannot leave it
  // behind for other tests.
  qputenv("VELMOR_DEVICES_FILE", settings.toLocal8Bit());
  const QStringList roots = VelTerminalRoots();
  qunsetenv("VELMOR_DEVICES_FILE");
  // At least two, because other roots may follow the ones from the settings.
  ASSERT_GE(roots.size(), 2);
  EXPECT_EQ(roots.mid(0, 2), (QStringList{bare, FRoot}));
  EXPECT_EQ(TVelTerminal(roots).GetTerminalRoot(), FRoot + QLatin1Char('/'));
}

TEST_F(StkExchangeTest, KindRowsGiveRuleAndFoldersOrSayWhatIsWrong) {
  TVelTerminal terminal({FRoot});
  QString rule, folder;
  // Rule and folder are results. The folder is built from the root and two columns of the kind's
  // row, and ends with a slash so that a file name can be appended directly.
  terminal.GetDownloadInfo(XU("采购入库"), rule, folder);
  EXPECT_EQ(rule, XU("CG*.txt"));
  EXPECT_EQ(folder, FRoot + QStringLiteral("/PDA/DOWN/"));
  terminal.GetUploadInfo(XU("采购入库"), rule, folder);
  EXPECT_EQ(folder, FRoot + QStringLiteral("/PDA/UP/"));
  EXPECT_TRUE(Message([&] { terminal.GetDownloadInfo(XU("销售出库"), rule, folder); })
                  .startsWith(XU("未找到 销售出库 的下载信息定义，请在 ")));
  // ".." and DOWN together name a folder beside the root, not below it.
  EXPECT_TRUE(Message([&] { terminal.GetDownloadInfo(XU("越界"), rule, folder); }).contains(XU("不在手持终端的目录")));
  // The same folder was accepted a moment ago, so its existence has to be looked up at each call.
  QDir(FRoot + QStringLiteral("/PDA/UP")).removeRecursively();
  EXPECT_EQ(Message([&] { terminal.GetUploadInfo(XU("采购入库"), rule, folder); }),
            XU("上传目录 %1 不存在。").arg(FRoot + QStringLiteral("/PDA/UP/")));
}

TEST_F(StkExchangeTest, DownloadWritesOneFilePerVoucherAndLeavesTheRest) {
  TVelRecordset rs;
  // P2's two lines are apart, with P1 between them, and P3 is not ticked.
  Lines(rs, {{"P2", "SP01", 1, true}, {"P1", "SP02", 2, true}, {"P3", "SP03", 3, false}, {"P2", "SP04", 4, true}});
  const QString down = FRoot + QStringLiteral("/PDA/DOWN/");
  const QStringList files = VelDownloadRows(VelDownloadKind(XU("采购入库")), rs, down, XU("CG*.txt"), QDate(2013, 3, 25));
  // The files come in voucher order, not in list order, and the voucher takes the place of the
  // rule's "*".
  EXPECT_EQ(files, (QStringList{down + QStringLiteral("CGP1.txt"), down + QStringLiteral("CGP2.txt")}));
  // Columns the list does not have, such as the store, stay in the file as empty values, so its
  // layout is fixed by the kind.
  EXPECT_EQ(ReadFile(files[0]), XU("入库日期,存放仓库,商品编号,商品名称,商品规格,商品型号,计量单位,入库数量\r\n"
                                  "2013-03-25,,SP02,中性笔,,,支,2\r\n"));
  TVelCSVDataSet second;
  second.LoadFromFile(files[1]);
  // Both lines of P2 are together although they were not neighbours.
  EXPECT_EQ(second.DataSet()->RecordCount(), 2);
  ASSERT_EQ(rs.RecordCount(), 1);  // only the unticked row stays
  EXPECT_EQ(rs.TextAt(0, rs.FieldIndex(QStringLiteral("pur_trx_detail_sVocno"))), XU("P3"));

  // Cancelled at the first row: nothing written, nothing leaves the list.
  TVelRecordset again;
  Lines(again, {{"P001", "SP01", 1, true}});
  // The callback is asked before anything is written, and false stops the run. The row stays
  // ticked, so the call without a callback below can still download it.
  EXPECT_TRUE(VelDownloadRows(VelDownloadKind(XU("采购入库")), again, down, XU("CG*.txt"), QDate(2013, 3, 25), [] { return false; }).isEmpty());
  EXPECT_EQ(again.RecordCount(), 1);
  EXPECT_FALSE(QFile::exists(down + QStringLiteral("CGP001.txt")));
  VelDownloadRows(VelDownloadKind(XU("采购入库")), again, down, XU("CG*.txt"), QDate(2013, 3, 25));
  EXPECT_TRUE(QFile::exists(down + QStringLiteral("CGP001.txt")));

  // A voucher number is made safe for a file name.
  EXPECT_EQ(VelExchangeFileName(XU("CG*.txt"), XU("a/b\\c:d")), XU("CGa-b-c-d.txt"));
  EXPECT_FALSE(Message([] { VelExchangeFileName(XU("CG*.txt"), XU("..")); }).isEmpty());
  // The reverse way: what stands in the place of "*" is the voucher. A rule without "*" has no
  // such place and gives an empty text.
  EXPECT_EQ(VelVocnoFromFileName(XU("CG*.txt"), XU("/x/CG0301.txt")), XU("0301"));
  EXPECT_EQ(VelVocnoFromFileName(XU("CG.txt"), XU("/x/CG0301.txt")), QString());
}

TEST_F(StkExchangeTest, RunKindsWriteOneFileNamedByTheDate) {
  TVelRecordset rs;
  rs.AddField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean);
  rs.AddField(QStringLiteral("stk_item_sItemCode"), TVelFieldType::ftWideString, 60);
  rs.AppendRecord({true, XU("SP01")});
  rs.AppendRecord({true, XU("SP02")});
  const QString down = FRoot + QStringLiteral("/PDA/DOWN/");
  // These rows have no voucher, so INI and the date as yyyyMMdd fill the "*", and both items share
  // one file.
  const QStringList files = VelDownloadRows(VelDownloadKind(XU("期初入库")), rs, down, XU("QC*.txt"), QDate(2013, 3, 25));
  ASSERT_EQ(files, QStringList{down + QStringLiteral("QCINI20130325.txt")});
  // The missing quantity is written as 0, while other missing columns are left empty.
  EXPECT_EQ(ReadFile(files[0]), XU("入库日期,存放仓库,商品分类,商品编号,商品名称,商品规格,商品型号,计量单位,入库数量\r\n"
                                  "2013-03-25,,,SP01,,,,,0\r\n2013-03-25,,,SP02,,,,,0\r\n"));
}

TEST_F(StkExchangeTest, UploadAcceptsLinesByTheKindsHooks) {
  TVelParameters s;
  // The figures are given as text, the way a line of a file holds them.
  s.SetValue(QStringLiteral("sVocno"), XU("P001"));
  s.SetValue(QStringLiteral("nRecQty"), XU("3"));
  s.SetValue(QStringLiteral("nRecPrice"), XU("10"));
  // The price includes the tax: 3 × 10 = 30, of which 30 / 1.17 = 25.64 is net and the rest, 4.36,
  // is tax. Taking the tax as the remainder keeps the two parts adding up to 30. The voucher
  // number moves to sRefno, and sVocno must be gone afterwards.
  EXPECT_TRUE(VelAcceptUploadRow(TVelUploadHook::TaxAmountsAndRefno, s));
  EXPECT_DOUBLE_EQ(s.GetValue(QStringLiteral("mRecAmt")).toDouble(), 30);
  EXPECT_DOUBLE_EQ(s.GetValue(QStringLiteral("mRecNetAmt")).toDouble(), 25.64);
  EXPECT_DOUBLE_EQ(s.GetValue(QStringLiteral("mRecTax")).toDouble(), 4.36);
  EXPECT_EQ(s.GetValue(QStringLiteral("nRecTaxRate")).toInt(), 17);
  EXPECT_EQ(s.GetValue(QStringLiteral("sRefno")).toString(), XU("P001"));
  EXPECT_FALSE(s.Exists(QStringLiteral("sVocno")));

  struct TCase {
    const char* Book;
    const char* Counted;
    bool Accepted;
    double Qty;
  } cases[] = {{"10", "8", true, -2}, {"10", "10", false, 0}, {"", "4", true, 4}};
  // The quantity is counted less book, so 8 against 10 gives -2. Equal figures refuse the line,
  // and an empty book quantity counts as 0.
  for (const TCase& c : cases) {
    TVelParameters t;
    t.SetValue(QStringLiteral("nBalQty"), XU(c.Book));
    t.SetValue(QStringLiteral("nActualQty"), XU(c.Counted));
    EXPECT_EQ(VelAcceptUploadRow(TVelUploadHook::StockTake, t), c.Accepted) << c.Book << "/" << c.Counted;
    EXPECT_DOUBLE_EQ(t.GetValue(QStringLiteral("nRecQty")).toDouble(), c.Qty);
  }
}

TEST_F(StkExchangeTest, QuantitiesAreCheckedAgainstTheDownload) {
  TVelCSVDataSet down, up;
  down.SetText(XU("商品编号,商品名称,计量单位,入库数量\r\nSP01,中性笔,支,5"));
  up.SetText(XU("商品编号,商品名称,计量单位,入库数量\r\nSP01,中性笔,支,2\r\nSP01,中性笔,支,3\r\nSP09,别的,个,7"));
  // Quantities are summed per item before comparing, so 2 + 3 matches the 5. SP09 is not in the
  // download and does not disturb the check.
  EXPECT_NO_THROW(VelCheckQuantity(up, down, XU("入库数量"), XU("入库数量")));
  up.SetText(XU("商品编号,商品名称,计量单位,入库数量\r\nSP01,中性笔,支,2\r\nSP01,中性笔,支,2"));
  // 2 + 2 falls short of 5. The message names the item, with nothing after the labels whose
  // columns the files lack.
  EXPECT_EQ(Message([&] { VelCheckQuantity(up, down, XU("入库数量"), XU("入库数量")); }),
            XU("上传的数量和需要上传的数量不等，不能进行上传，商品信息如下：商品编码：SP01商品名称：中性笔商品规格：商品型号：计量单位：支"));
  // Neither 0.1 nor 4.9 has an exact binary form, yet their sum must count as 5.
  up.SetText(XU("商品编号,商品名称,计量单位,入库数量\r\nSP01,中性笔,支,0.1\r\nSP01,中性笔,支,4.9"));
  EXPECT_NO_THROW(VelCheckQuantity(up, down, XU("入库数量"), XU("入库数量")));
}

TEST_F(StkExchangeTest, AnUploadedFileIsDeletedOrKeepsOnlyItsFailedLines) {
  const QString up = FRoot + QStringLiteral("/PDA/UP/CGP001.txt");
  const QString down = FRoot + QStringLiteral("/PDA/DOWN/");
  const QString title = XU("入库日期,存放仓库,商品编号,商品名称,计量单位,入库数量,入库单价\r\n");
  const TVelUploadKind& kind = VelUploadKind(XU("采购入库"));
  TVelParameters session;
  // No download file: refused before any line.
  WriteFile(up, title + XU("2013-03-25,主仓库,SP01,中性笔,支,3,10\r\n"));
  int calls = 0;
  // The callback counts its calls, and the count must stay 0: the check for the download comes
  // before the first line is stored.
  EXPECT_TRUE(Message([&] { VelUploadFile(kind, up, XU("CG*.txt"), down, session, [&](TVelParameters&) { return ++calls, true; }); })
                  .startsWith(XU("找不到与当前文件相对应的下载文件：")));
  EXPECT_EQ(calls, 0);

  // Quantities equal to those uploaded, so that the check passes and the lines reach the callback.
  // The file is found through the voucher P001 in the upload's name.
  WriteFile(down + QStringLiteral("CGP001.txt"), XU("商品编号,商品名称,计量单位,入库数量\r\nSP01,中性笔,支,3\r\nSP02,铅笔,支,4\r\n"));
  WriteFile(up, title + XU("2013-03-25,主仓库,SP01,中性笔,支,3,10\r\n2013-03-25,主仓库,SP02,铅笔,支,4,1\r\n"));
  QStringList refnos;
  // The callback stores one line and returns whether that worked. SP02 is made to fail here.
  TVelUploadResult r = VelUploadFile(kind, up, XU("CG*.txt"), down, session, [&](TVelParameters& s) {
    refnos << s.GetValue(QStringLiteral("sRefno")).toString();
    return s.GetValue(QStringLiteral("sItemCode")).toString() != QStringLiteral("SP02");
  });
  // The file has no voucher column, so the reference comes from its name. It is already set when
  // the callback runs, for the failing line too.
  EXPECT_EQ(refnos, (QStringList{XU("P001"), XU("P001")}));
  EXPECT_EQ(r.Booked, 1);
  EXPECT_EQ(r.Failed, 1);
  EXPECT_FALSE(r.Deleted);
  // The booked line is gone and the failed one kept as it was, so another upload cannot book SP01
  // twice.
  EXPECT_EQ(ReadFile(up), title + XU("2013-03-25,主仓库,SP02,铅笔,支,4,1\r\n"));

  // Again, now every line goes in (the check is against the download's
  // goods: the lines the file no longer holds sum to 0 for SP01).
  WriteFile(down + QStringLiteral("CGP001.txt"), XU("商品编号,商品名称,计量单位,入库数量\r\nSP02,铅笔,支,4\r\n"));
  r = VelUploadFile(kind, up, XU("CG*.txt"), down, session, [](TVelParameters&) { return true; });
  EXPECT_EQ(r.Booked, 1);
  EXPECT_TRUE(r.Deleted);
  EXPECT_FALSE(QFile::exists(up));
  // Just the uploaded file is deleted; its download stays on the terminal.
  EXPECT_TRUE(QFile::exists(down + QStringLiteral("CGP001.txt")));

  // A stock-take line without a difference stores nothing and the file
  // still goes.
  const QString take = FRoot + QStringLiteral("/PDA/UP/PDADJ20130325.txt");
  // There is no download of this name, so the stock-take kind has to work without one.
  WriteFile(take, XU("盘点日期,商品编号,帐面数量,实际数量\r\n2013-03-25,SP01,10,8\r\n2013-03-25,SP02,10,10\r\n"));
  QList<double> stored;
  r = VelUploadFile(VelUploadKind(XU("商品盘点")), take, XU("PD*.txt"), down, session, [&](TVelParameters& s) {
    stored << s.GetValue(QStringLiteral("nRecQty")).toDouble();
    return true;
  });
  // SP02 has no difference and is dropped before the callback. It does not count as failed, or the
  // file would have been kept.
  EXPECT_EQ(stored, QList<double>{-2});
  EXPECT_TRUE(r.Deleted);
  EXPECT_EQ(VelUploadCandidates(FRoot + QStringLiteral("/PDA/UP"), XU("CG*.txt")), QStringList());
}

}  // namespace

namespace {

TEST(StockTake, AnAdjustmentIsCountedLessBookInEitherKind) {
  TVelRecordset lines;
  // A column with "_n" in its name holds a number, the others text.
  for (const char* column : kVelStockTakeColumns)
    lines.AddField(QString::fromLatin1(column), QByteArray(column).contains("_n") ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  // Values in the order of kVelStockTakeColumns, ending with counted 8 and book 10.
  lines.AppendRecord({QStringLiteral("SP01"), XU("笔"), QString(), QString(), XU("支"), XU("主仓库"), QStringLiteral("L1"), QString(), QString(), 8.0, 10.0});
  for (const bool issue : {true, false}) {
    TVelParameters s;
    VelStockTakeAdjustment(lines, 0, issue, s);
    // The sign is the same for an issue and a receipt: -2 goes in as it is, under the one name
    // that fits the kind.
    EXPECT_DOUBLE_EQ(s.GetValue(issue ? QStringLiteral("nIssQty") : QStringLiteral("nRecQty")).toDouble(), -2);
    EXPECT_FALSE(s.Exists(issue ? QStringLiteral("nRecQty") : QStringLiteral("nIssQty")));
    EXPECT_EQ(s.GetValue(QStringLiteral("sItemCode")).toString(), QStringLiteral("SP01"));
    // The item code is stored under both names.
    EXPECT_EQ(s.GetValue(QStringLiteral("sCode")).toString(), QStringLiteral("SP01"));
    EXPECT_EQ(s.GetValue(QStringLiteral("sStore")).toString(), XU("主仓库"));
    EXPECT_EQ(s.GetValue(QStringLiteral("sRotno")).toString(), QStringLiteral("L1"));
  }
}

// A loaded list line: no record without a difference; the typed difference,
// else counted less book (only 实盘数量 changed); the load's voucher once
// there is one; the line's own columns under their short names and the
// goods under the ledger's.
TEST(StockTake, ALoadedLineBooksItsDifferenceAsReceived) {
  const struct {
    const char* Name;
    const char* Diff;
    double Counted, Book;
    const char* Vocno;
    bool Record;
    double Quantity;
  } cases[] = {
      {"no difference", "0", 10, 10, "", false, 0},
      {"difference typed", "-2", 10, 10, "", true, -2},
      {"only the count changed", "0", 7, 10, "PD-0001", true, -3},
      {"counted over, no difference column", nullptr, 12, 10, "", true, 2},
      {"no figures at all", nullptr, 0, 0, "", false, 0},
  };
  // A typed difference wins: -2 is taken although counted and book are both 10. A difference of 0,
  // or none at all, falls back to counted less book, giving 7 - 10 = -3 and 12 - 10 = 2.
  for (const auto& c : cases) {
    TVelParameters line;
    line.SetValue(QStringLiteral("stk_item_sCode"), QStringLiteral("SP01"));
    line.SetValue(QStringLiteral("stk_item_sStore"), XU("主仓库"));
    line.SetValue(QStringLiteral("stk_trx_detail_sRotno"), QStringLiteral("L1"));
    // A null leaves the column out altogether, which is a different case from a "0" in it.
    if (c.Diff) line.SetValue(QStringLiteral("stk_trx_detail_nDiffQty"), QString::fromLatin1(c.Diff));
    // With both figures 0 the two columns are left out, to try a line without any figures.
    if (c.Counted != 0 || c.Book != 0) {
      line.SetValue(QStringLiteral("stk_trx_detail_nActualQty"), c.Counted);
      line.SetValue(QStringLiteral("stk_trx_detail_nBalanceQty"), c.Book);
    }
    TVelParameters s;
    // Shows whether the parameters were cleared: a line that gives a record starts from an empty
    // set, one that gives none must leave them untouched.
    s.SetValue(QStringLiteral("left over"), 1);
    // The table name is in capitals while the line's columns are in small letters, so the prefix
    // has to match regardless of case. The checks that follow depend on this result, hence the
    // assertion.
    ASSERT_EQ(VelStockTakeLoadLine(line, QStringLiteral("STK_TRX_DETAIL"), QString::fromLatin1(c.Vocno), s), c.Record) << c.Name;
    if (!c.Record) {
      EXPECT_TRUE(s.Exists(QStringLiteral("left over"))) << c.Name;
      continue;
    }
    EXPECT_FALSE(s.Exists(QStringLiteral("left over"))) << c.Name;
    EXPECT_DOUBLE_EQ(s.GetValue(QStringLiteral("nRecQty")).toDouble(), c.Quantity) << c.Name;
    EXPECT_EQ(s.GetValue(QStringLiteral("sVocno")).toString(), QString::fromLatin1(c.Vocno)) << c.Name;
    EXPECT_EQ(s.GetValue(QStringLiteral("sRotno")).toString(), QStringLiteral("L1")) << c.Name;
    // Comes from stk_item_sCode, so this column is renamed and does not just lose its prefix.
    EXPECT_EQ(s.GetValue(QStringLiteral("sItemCode")).toString(), QStringLiteral("SP01")) << c.Name;
    EXPECT_EQ(s.GetValue(QStringLiteral("sStore")).toString(), XU("主仓库")) << c.Name;
    // The table name is stored in small letters although it was passed in capitals, along with the
    // operation, here adding a record.
    EXPECT_EQ(s.GetValue(XU("会话信息.操作表名")).toString(), QStringLiteral("stk_trx_detail")) << c.Name;
    EXPECT_EQ(s.GetValue(XU("会话信息.操作名称")).toString(), XU("增加")) << c.Name;
  }
}

}  // namespace
