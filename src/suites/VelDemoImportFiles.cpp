/*
 * Writes a set of sample files for trying out the import functions: several Excel workbooks and
 * one SQLite database. VelWriteDemoImportFiles makes the folder, fills one TDemoSheet per workbook
 * and passes it to WriteDemoSheet; the database is created directly through a connection. The
 * result lists the bare file names in the order of writing. A failure throws and ends the run,
 * while files already written stay. Some rows use today's date or last month, so the contents
 * depend on the day of the run.
 */
#include "suites/VelDemoImportFiles.h"

#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "platform/office/VelExcel.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QVariant>
#include <QVector>

namespace VelDemoImportFilesImpl {

// The literals are taken as UTF-8 bytes, so this source has to stay stored in UTF-8 or the Chinese
// texts come out garbled.
QString DmText(const char* utf8) { return QString::fromUtf8(utf8); }

// Captions, types and the cells of a row belong together by position. Captions sets the number of
// columns; missing types count as text and missing cells as empty.
struct TDemoSheet {
  QStringList Captions;
  QVector<TVelFieldType> Types;
  QVector<QVariantList> Rows;
};

void WriteDemoSheet(const QString& file, const TDemoSheet& sheet) {
  QVector<TVelSheetColumn> columns;
  for (int c = 0; c < sheet.Captions.size(); ++c) {
    TVelSheetColumn column;
    column.TitleParts = QStringList{sheet.Captions[c]};
    // The fallback applies past the end of Types, so a sheet that sets none, like the product
    // structure below, is written as text throughout.
    column.DataType = sheet.Types.value(c, TVelFieldType::ftWideString);
    column.Width = 14;
    columns << column;
  }
  // Cells are fetched through the callback. The row index needs no check as the row count comes
  // from the same list; value() gives an empty cell where a row is shorter than the captions.
  const bool written = ExportSheetToExcel(columns, int(sheet.Rows.size()),
                                          [&](int row, int column) { return sheet.Rows[row].value(column); }, file);
  if (!written) throw EVelError(DmText("无法写入示例文件 %1").arg(file));
}

// The columns of 商品资料's list, as its titles read.
TDemoSheet ProductSheet() {
  // Fourteen columns: the rows written out below fill the first ten, AddTillColumns the last four.
  // A column added or moved here has to be matched in Types, in the rows and in the index that
  // AddTillColumns reads.
  TDemoSheet s;
  s.Captions = QStringList{DmText("商品编号"), DmText("商品名称"), DmText("规格型号"), DmText("单位"),
                           DmText("商品分类"), DmText("标准售价"), DmText("成本价"),   DmText("安全库存"), DmText("启用"),
                           DmText("核价方式"), DmText("条码"),     DmText("会员价"),   DmText("序列号管理"), DmText("允许退货")};
  s.Types = {TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftWideString,
             TVelFieldType::ftWideString, TVelFieldType::ftFloat,      TVelFieldType::ftFloat,      TVelFieldType::ftFloat,      TVelFieldType::ftWideString,
             TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftFloat,      TVelFieldType::ftWideString, TVelFieldType::ftWideString};
  return s;
}

// The till's columns of a product row: no barcode, the list price as the
// member price, not serial-managed, returnable.
void AddTillColumns(TDemoSheet& Sheet) {
  // Index 5 is 标准售价, so XP0001 gets 12.5 as its 会员价 as well. Appending relies on rows of exactly
  // ten cells, so it runs once per sheet, after the rows are set and before the sheet is written.
  for (QVariantList& row : Sheet.Rows) row << QString() << row.value(5) << DmText("否") << DmText("是");
}

}  // namespace VelDemoImportFilesImpl

using namespace VelDemoImportFilesImpl;

QStringList VelWriteDemoImportFiles(const QString& Folder) {
  // A folder that already exists is fine.
  if (!QDir().mkpath(Folder)) throw EVelError(DmText("无法建立文件夹 %1").arg(Folder));
  const QDir dir(Folder);
  QStringList written;

  TDemoSheet fresh = ProductSheet();
  fresh.Rows = {
      {DmText("XP0001"), DmText("荧光笔"), DmText("5色套装"), DmText("套"), DmText("办公用品"), 12.5, 7.2, 20, DmText("是"), DmText("加权平均")},
      {DmText("XP0002"), DmText("长尾夹"), DmText("32mm 12只"), DmText("盒"), DmText("办公用品"), 6.0, 3.1, 30, DmText("是"), DmText("加权平均")},
      {DmText("XP0003"), DmText("便利贴"), DmText("76×76mm"), DmText("本"), DmText("办公用品"), 3.5, 1.8, 50, DmText("是"), DmText("加权平均")},
      {DmText("XP0004"), DmText("文件袋"), DmText("A4 透明 10只"), DmText("包"), DmText("办公用品"), 8.8, 4.6, 20, DmText("是"), DmText("加权平均")},
      {DmText("XP0005"), DmText("白板笔"), DmText("黑色 可擦"), DmText("支"), DmText("办公用品"), 2.5, 1.2, 100, DmText("是"), DmText("加权平均")},
  };
  AddTillColumns(fresh);
  WriteDemoSheet(dir.filePath(DmText("商品-新品.xlsx")), fresh);
  written << DmText("商品-新品.xlsx");

  // Row 3 carries a price the list cannot take.
  TDemoSheet faulty = ProductSheet();
  // Row 3 counts the title row, so it is CW0002: its 标准售价 is the text 待定 in a number column.
  // AddTillColumns copies that text into 会员价 too, so two cells of this row are not numbers. The
  // other three rows hold proper values.
  faulty.Rows = {
      {DmText("CW0001"), DmText("订书机"), DmText("12号"), DmText("个"), DmText("办公用品"), 15.0, 9.0, 10, DmText("是"), DmText("加权平均")},
      {DmText("CW0002"), DmText("订书钉"), DmText("12号 1000枚"), DmText("盒"), DmText("办公用品"), DmText("待定"), 0.9, 40, DmText("是"), DmText("加权平均")},
      {DmText("CW0003"), DmText("回形针"), DmText("29mm 100枚"), DmText("盒"), DmText("办公用品"), 2.0, 0.8, 40, DmText("是"), DmText("加权平均")},
      {DmText("CW0004"), DmText("削笔器"), DmText("手摇式"), DmText("个"), DmText("办公用品"), 18.0, 10.5, 5, DmText("是"), DmText("加权平均")},
  };
  AddTillColumns(faulty);
  WriteDemoSheet(dir.filePath(DmText("商品-有错误.xlsx")), faulty);
  written << DmText("商品-有错误.xlsx");

  // Three lines of one quotation; its date and customer on the first only.
  TDemoSheet quote;
  quote.Captions = QStringList{DmText("报价单号"), DmText("报价日期"), DmText("客户名称"), DmText("商品名称"),
                               DmText("数量"),     DmText("单价"),     DmText("备注")};
  quote.Types = {TVelFieldType::ftWideString, TVelFieldType::ftDate,  TVelFieldType::ftWideString, TVelFieldType::ftWideString,
                 TVelFieldType::ftFloat,      TVelFieldType::ftFloat, TVelFieldType::ftWideString};
  // The repeated 报价单号 is what ties the three lines together; the empty date and customer cells are
  // intended and should not be filled in.
  quote.Rows = {
      {DmText("BJ-009"), QDate::currentDate(), DmText("上海东方贸易有限公司"), DmText("复印纸"), 50, 21.5, QVariant()},
      {DmText("BJ-009"), QVariant(), QVariant(), DmText("中性笔"), 500, 1.15, QVariant()},
      {DmText("BJ-009"), QVariant(), QVariant(), DmText("无线装订笔记本"), 80, 8.2, DmText("样品另送")},
  };
  WriteDemoSheet(dir.filePath(DmText("报价单-三行.xlsx")), quote);
  written << DmText("报价单-三行.xlsx");

  // Store issues: 中性笔 without a lot (taken from the oldest lots), with
  // the lot L2402, and more 手动装订机 than the store holds.
  TDemoSheet issues;
  issues.Captions = QStringList{DmText("日期"), DmText("业务类型"), DmText("仓库"), DmText("商品编号"), DmText("商品名称"),
                                DmText("批号"), DmText("出库数量"), DmText("售价")};
  issues.Types = {TVelFieldType::ftDate,       TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftWideString,
                  TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftFloat,      TVelFieldType::ftFloat};
  // The first two rows differ in lot and quantity only, which shows both ways of issuing the same
  // product. How they turn out depends on the stock in the database they are imported into, so the
  // product codes, the lot and the quantities have to fit the demo data.
  issues.Rows = {
      {QDate::currentDate(), DmText("门店出库"), DmText("门市部"), DmText("SP0005"), DmText("中性笔"), QVariant(), 350, 2.0},
      {QDate::currentDate(), DmText("门店出库"), DmText("门市部"), DmText("SP0005"), DmText("中性笔"), DmText("L2402"), 10, 2.0},
      {QDate::currentDate(), DmText("门店出库"), DmText("门市部"), DmText("SP0019"), DmText("手动装订机"), QVariant(), 99, 45.0},
  };
  WriteDemoSheet(dir.filePath(DmText("门店出库-三行.xlsx")), issues);
  written << DmText("门店出库-三行.xlsx");

  // A product structure by level codes for 产品管理 → 产品数据: a bookshelf
  // of three parts, two of them with their own parts.
  TDemoSheet structure;
  // The code carries the tree: dropping the last part gives the parent, so 1.2.1 lies under 1.2
  // and that under 1. Parents stand before their children in the rows. No types are set, which
  // keeps the codes text; as numbers, 1.1 and 1.10 would be the same.
  structure.Captions = QStringList{DmText("层次编码"), DmText("节点名称")};
  structure.Rows = {
      {DmText("1"), DmText("书架")},         {DmText("1.1"), DmText("侧板")},   {DmText("1.2"), DmText("层板")},
      {DmText("1.2.1"), DmText("层板托")},   {DmText("1.3"), DmText("背板")},   {DmText("1.3.1"), DmText("螺钉包")},
  };
  WriteDemoSheet(dir.filePath(DmText("产品结构示例.xlsx")), structure);
  written << DmText("产品结构示例.xlsx");

  // A database file of the new products' kind (SQLite, named .mdb): one
  // table whose name holds a blank and quotes; 启用 and 成本价 missing.
  const QString mdb = dir.filePath(DmText("商品.mdb"));
  // A file from an earlier run has to go first, or CREATE TABLE would meet the table already in
  // it. Nothing happens when there is none.
  QFile::remove(mdb);
  {
    // The block ends the connection's life, so the database is closed before the function goes on.
    TVelOpenOptions create;
    create.CreateFile = true;
    std::unique_ptr<TVelConnection> db = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + mdb, create);
    // Inside a quoted SQL name a doubled quote stands for one, so the table is called 商品 "样品". The
    // column 说 明 holds a blank as well, which gives the import a second awkward name to cope with.
    db->ExecuteNative(DmText("CREATE TABLE \"商品 \"\"样品\"\"\" (\"商品编号\" TEXT, \"商品名称\" TEXT, \"规格型号\" TEXT, \"单位\" TEXT, "
                             "\"商品分类\" TEXT, \"标准售价\" REAL, \"安全库存\" REAL, \"说 明\" TEXT)"));
    const QVariantList samples[] = {
        {DmText("YP0001"), DmText("样品文件夹"), DmText("A4 蓝色"), DmText("个"), DmText("办公用品"), 4.5, 10, DmText("展会样品")},
        {DmText("YP0002"), DmText("样品计算器"), DmText("12位"), DmText("台"), DmText("办公用品"), 35.0, 5, QVariant()},
    };
    // The INSERT names no columns, so the eight values have to follow the order of the CREATE
    // TABLE. The second sample leaves 说 明 null.
    for (const QVariantList& row : samples)
      db->ExecuteNative(DmText("INSERT INTO \"商品 \"\"样品\"\"\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), row);
  }
  written << DmText("商品.mdb");

  // Last month's 奖金 and 其他扣款 of 李娜 and 赵敏 in the layout of
  // 人事管理 → 工资清单 (one column per item) for its 装入.
  const QDate lastMonth = QDate::currentDate().addMonths(-1);
  TDemoSheet salary;
  salary.Captions = QStringList{DmText("工号"), DmText("姓名"), DmText("部门"), DmText("年度"), DmText("期间"), DmText("奖金"), DmText("其他扣款")};
  salary.Types = {TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftWideString, TVelFieldType::ftWideString,
                  TVelFieldType::ftWideString, TVelFieldType::ftFloat,      TVelFieldType::ftFloat};
  // Both parts come from the same shifted date, so a run in January gives period 12 of the year
  // before. The period keeps its leading zero, such as 03, because its column is typed as text.
  const QString year = lastMonth.toString(QStringLiteral("yyyy")), no = lastMonth.toString(QStringLiteral("MM"));
  // The two amounts are 奖金 and 其他扣款, in the order of the captions; the deduction is written as a
  // positive number.
  salary.Rows = {
      {DmText("E002"), DmText("李娜"), DmText("门店"), year, no, 300, 50},
      {DmText("E004"), DmText("赵敏"), DmText("门店"), year, no, 200, 20},
  };
  WriteDemoSheet(dir.filePath(DmText("工资-奖金扣款.xlsx")), salary);
  written << DmText("工资-奖金扣款.xlsx");
  return written;
}
