// 盘点调整 against the recording fake server: a workbook of the list's
// columns read into the window, every line one record of the first
// record's voucher with counted less book, a refused line kept.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "modules/trade/VelStockTake.h"
#include "modules/trade/widgets/stk_trx_detail_check_adjust.h"
#include "platform/ado/VelRecordset.h"
#include "platform/office/VelExcel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exports a three-line counting list to a temporary workbook, loads it into the adjustment window
// and has the action send its lines to the fake server. The server answers voucher PD-1, which the
// later inserts must carry.
QString KU(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(StkCheckAdjust, LinesOfAWorkbookBecomeRecordsOfOneVoucher) {
  QTemporaryDir dir;
  TVelRecordset list;
  for (const char* column : kVelStockTakeColumns)
    list.AddField(QString::fromLatin1(column), QByteArray(column).contains("_n") ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  // The last two values are the counted and the book quantity: 8 - 10 gives -2 here, 1 - 0 gives 1
  // for BAD, and 12 - 10 gives 2 for SP02.
  list.AppendRecord({QStringLiteral("SP01"), KU("笔"), QString(), QString(), KU("支"), KU("主仓库"), QStringLiteral("L1"), QString(), QString(), 8.0, 10.0});
  list.AppendRecord({QStringLiteral("BAD"), KU("坏"), QString(), QString(), KU("个"), KU("主仓库"), QString(), QString(), QString(), 1.0, 0.0});
  list.AppendRecord({QStringLiteral("SP02"), KU("纸"), QString(), QString(), KU("包"), KU("主仓库"), QString(), QString(), QString(), 12.0, 10.0});
  const QString file = dir.filePath(QStringLiteral("list.xlsx"));
  ASSERT_TRUE(ExportToExcel(list, file));

  TVelTestFakeServer server;
  QStringList inserted;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    // The dash marks an insert that sent no sVocno, as expected of the first line only.
    inserted << s.GetValue(QStringLiteral("sItemCode")).toString() + u' ' + s.GetValue(QStringLiteral("nIssQty")).toString() + u' ' +
                    (s.Exists(QStringLiteral("sVocno")) ? s.GetValue(QStringLiteral("sVocno")).toString() : QStringLiteral("-")) + u' ' +
                    s.GetValue(QStringLiteral("sDescr")).toString();
    TVelRecordsetPtr row = TVelRecordset::Create();
    row->AddField(QStringLiteral("stk_trx_detail_sVocno"), TVelFieldType::ftWideString, 20);
    row->AppendRecord({QStringLiteral("PD-1")});
    TVelCallResult r;
    // BAD gets result 0. The voucher row and the text refused come with every answer, so the
    // result alone tells the two apart.
    r.result = s.GetValue(QStringLiteral("sItemCode")).toString() == QStringLiteral("BAD") ? 0 : 1;
    r.rststr = QStringLiteral("refused");
    r.rstrs = VarFromRecordset(row);
    return r;
  });
  TVelDialogRecorder dialogs;
  Tfrm_stk_trx_detail_check_adjust window;
  EXPECT_EQ(window.windowTitle(), KU("盘点调整"));
  window.LoadWorkbook(file);
  ASSERT_EQ(window.Lines()->RecordCount(), 3);
  Tstk_trx_detail_iss_check_adjust action;
  action.Adjust(window);
  // BAD stands in the middle, so SP02 shows that a refusal neither ends the run nor loses the
  // voucher.
  EXPECT_EQ(inserted, (QStringList{KU("SP01 -2 - 盘点调整"), KU("BAD 1 PD-1 盘点调整"), KU("SP02 2 PD-1 盘点调整")}));
  ASSERT_EQ(window.Lines()->RecordCount(), 1);  // the refused line stays
  EXPECT_EQ(VelCellText(*window.Lines(), 0, QStringLiteral("stk_item_sCode")), QStringLiteral("BAD"));
}

}  // namespace
