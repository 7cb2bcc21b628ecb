/*
 * Turns the lines of a stock-take workbook into stock records. The form holds the lines in its
 * grid: LoadWorkbook fills them, Lines and SetLines pass them in and out, and the adjust button
 * calls onLoad. The action's Execute ties onLoad to Adjust, which computes each line's quantity,
 * inserts a record where it is not zero, and gives the form back the lines that are not yet dealt
 * with. IsIssue decides whether the quantity is read from nIssQty or nRecQty.
 */
#include "modules/trade/widgets/stk_trx_detail_check_adjust.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelStockTake.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelXlsxReader.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace StkCheckAdjustImpl {
QString CA(const char* utf8) { return QString::fromUtf8(utf8); }
// Tells numbers by the letters "_n" anywhere in the full name: stk_trx_detail_nRecQty is a number,
// stk_trx_detail_sVocno is text. The test is case-sensitive, and a name such as x_name would count
// as a number too.
bool IsNumber(const char* column) { return QByteArray(column).contains("_n"); }
}  // namespace StkCheckAdjustImpl

using StkCheckAdjustImpl::CA;

Tfrm_stk_trx_detail_check_adjust::Tfrm_stk_trx_detail_check_adjust(QWidget* AOwner) : TVelForm(AOwner, false) {
  setWindowTitle(CA("盘点调整"));
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  new QVBoxLayout(panel);
  layout->addWidget(panel, 1);
  auto* buttons = new QHBoxLayout;
  btn_open = new QPushButton(CA("打开"), this);
  btn_adjust = new QPushButton(CA("调整"), this);
  btn_help = new QPushButton(CA("帮助"), this);
  btn_help->setToolTip(CA("查看帮助(F1)"));
  btn_close = new QPushButton(CA("关闭"), this);
  btn_close->setToolTip(CA("按ESC关闭"));
  buttons->addStretch(1);
  for (QPushButton* b : {btn_open, btn_adjust, btn_help, btn_close}) buttons->addWidget(b);
  layout->addLayout(buttons);
  FGridInfo = std::make_unique<TVelGridInfo>();
  FGridInfo->SetName(QStringLiteral("Default"));
  // Paired by position with kVelStockTakeColumns, so a change to the order or number of either
  // must be made in both.
  const char* const captions[11] = {"商品编号", "商品名称", "规格", "型号", "单位", "仓库", "批号", "等级", "识别号", "实盘数量", "帐面数量"};
  for (int i = 0; i < 11; ++i) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QString::fromLatin1(kVelStockTakeColumns[i]));
    column->SetCaption(CA(captions[i]));
    column->SetVisible(true);
    FGridInfo->AddColumn(std::move(column));
  }
  grd_sys_data = TVelDBGrid::CreateOnParent(panel);
  grd_sys_data->Initialize(FGridInfo.get());
  // An empty recordset with all the columns has to be in the grid from the start, because
  // LoadWorkbook takes its field structure from Lines().
  TVelRecordsetPtr empty = TVelRecordset::Create();
  for (const char* column : kVelStockTakeColumns)
    empty->AddField(QString::fromLatin1(column), StkCheckAdjustImpl::IsNumber(column) ? TVelFieldType::ftFloat : TVelFieldType::ftWideString,
                    StkCheckAdjustImpl::IsNumber(column) ? 0 : 255);
  SetLines(empty);
  connect(btn_open, &QPushButton::clicked, this, [this] {
    const QString file = VelFileDialogs::OpenFileName(this, CA("打开"), CA("Excel文件(*.xlsx)|*.xlsx"));
    if (file.isEmpty()) return;
    try {
      LoadWorkbook(file);
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  });
  // The form does not know how lines are booked; it only calls the handler, and without one the
  // button does nothing.
  connect(btn_adjust, &QPushButton::clicked, this, [this] {
    if (onLoad) onLoad();
  });
  connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
}

Tfrm_stk_trx_detail_check_adjust::~Tfrm_stk_trx_detail_check_adjust() = default;

TVelRecordsetPtr Tfrm_stk_trx_detail_check_adjust::Lines() const { return VarToRecordset(grd_sys_data->Recordset()); }

void Tfrm_stk_trx_detail_check_adjust::SetLines(const TVelRecordsetPtr& Lines) { grd_sys_data->SetRecordset(VarFromRecordset(Lines)); }

void Tfrm_stk_trx_detail_check_adjust::LoadWorkbook(const QString& FileName) {
  TVelXlsxReader reader(FileName);
  if (reader.SheetNames().isEmpty()) return;
  reader.OpenSheet(reader.SheetNames().first());
  TVelRecordsetPtr lines = Lines()->CloneStructure();
  QVector<int> target;
  int number = 0;
  QVector<QVariant> cells;
  bool title = true;
  while (reader.NextRow(number, cells)) {
    // The first row read fixes where each cell goes. Titles 商品编号, 备注, 实盘数量 give target 0, -1, 9,
    // and the -1 column is then left out of every line.
    if (title) {
      // A column is named by its full name or by its caption (the list
      // 生成盘点表 writes).
      for (const QVariant& cell : cells) {
        const QString name = cell.toString().trimmed();
        int field = lines->FieldIndex(name);
        for (int c = 0; field < 0 && c < FGridInfo->ColumnCount(); ++c)
          if (FGridInfo->Column(c)->Caption() == name) field = lines->FieldIndex(FGridInfo->Column(c)->FullName());
        target << field;
      }
      title = false;
      continue;
    }
    QVariantList values;
    for (int f = 0; f < lines->FieldCount(); ++f) values << QVariant();
    // Both bounds are needed, since a row may be shorter or longer than the title row. Fields
    // without a cell stay null.
    for (int c = 0; c < cells.size() && c < target.size(); ++c)
      if (target[c] >= 0 && cells[c].isValid())
        values[target[c]] = lines->FieldDef(target[c]).DataType == TVelFieldType::ftFloat ? QVariant(cells[c].toDouble()) : QVariant(cells[c].toString());
    lines->AppendRecord(values);
  }
  // Set only after the whole sheet is read, so an error on the way leaves the former lines in the
  // window.
  SetLines(lines);
}

TVelActionResult Tstk_trx_detail_check_adjust::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_stk_trx_detail_check_adjust window;
  window.SetGlobalParamstr(GlobalParamstr());
  // Capturing the window by reference works because ShowModal runs inside this scope.
  window.onLoad = [this, &window] { Adjust(window); };
  window.ShowModal();
  return result;
}

void Tstk_trx_detail_check_adjust::Adjust(Tfrm_stk_trx_detail_check_adjust& Window) {
  const TVelRecordsetPtr lines = Window.Lines();
  if (!lines || lines->IsEmpty()) return;
  ExecuteWithProgress(CA("盘点调整"), lines->RecordCount(), [&](TVelProgressIndicator* Indicator, QObject*) {
    Tcio_sys_data proxy(GlobalParam.GetValue(CA("帐套信息.帐套位置")).toString());
    QVariant vocno;
    std::vector<int> done;
    const int count = lines->RecordCount();
    for (int r = 0; r < count; ++r) {
      if (Indicator) {
        Indicator->SetText(QString::asprintf("正在进行盘点记录的生成(%d / %d)", r + 1, count));
        if (Indicator->Abort()) break;
      }
      VelStockTakeAdjustment(*lines, r, IsIssue(), SessionParam);
      // A line counted as booked needs no record.
      if (SessionParam.GetValue(IsIssue() ? CA("nIssQty") : CA("nRecQty")).toDouble() == 0) {
        // Marked as done without an insert, so it leaves the window together with the booked
        // lines. With 12 counted and 12 in the books the quantity is 0 and the line ends here.
        done.push_back(r);
        if (Indicator) Indicator->StepIt();
        continue;
      }
      SessionParam.SetValue(CA("sDescr"), CA("盘点调整"));
      if (vocno.isValid()) SessionParam.SetValue(CA("sVocno"), vocno);
      SessionParam.SetValue(CA("会话信息.操作表名"), CA("stk_trx_detail"));
      SessionParam.SetValue(CA("会话信息.操作名称"), CA("增加"));
      if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
        const TVelRecordsetPtr answer = VarToRecordset(rstrs);
        if (!vocno.isValid() && answer && !answer->IsEmpty() && answer->HasField(CA("stk_trx_detail_sVocno")))
          vocno = answer->ValueAt(0, answer->FieldIndex(CA("stk_trx_detail_sVocno")));
        if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
        done.push_back(r);
      }
      if (Indicator) Indicator->StepIt();
    }
    // Deleted after the loop because done holds row numbers, which would shift if rows went
    // earlier. An abort also gets here, so lines already booked do not stay to be booked again.
    lines->DeleteRows(done);
  });
  Window.SetLines(lines);
}
