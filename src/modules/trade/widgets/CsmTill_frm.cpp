/*
 * Builds the line grid, totals and foot that its subclasses show, and carries their queries and
 * sale head. MakeBody has to run before InitTill, which fills the grid and boxes made there.
 * InitTill answers an empty record set with the lines' fields, and FLines must be set before
 * ShowLines, CalcTotals or FillHeader run. CurrentRow counts from 0 while the grid counts its rows
 * from 1, so the row methods convert between the two.
 */
#include "modules/trade/widgets/CsmTill_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/VelSaleLines.h"
#include "modules/trade/widgets/CsmTillDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAbstractItemView>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace CsmTillImpl {
QString LT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace CsmTillImpl

using CsmTillImpl::LT;

TfrmCsmTill::TfrmCsmTill(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) { resize(960, 620); }

// Defined here because the unique_ptr members need the complete types that the header only
// declares. Members are destroyed before the base class deletes the child widgets, so the wrapper
// FDBGrid goes before the grid it wraps.
TfrmCsmTill::~TfrmCsmTill() = default;

QLineEdit* TfrmCsmTill::MakeEdit(const char* Name, bool ReadOnly) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromLatin1(Name));
  e->setReadOnly(ReadOnly);
  return e;
}

// Captions take the even columns and boxes the odd ones: the second pair lands in columns 2 and 3.
// The grid layout comes back unattached, so the caller has to add it to the window's layout.
QGridLayout* TfrmCsmTill::MakeHead(const QList<QPair<const char*, QLineEdit*>>& Boxes) {
  auto* head = new QGridLayout;
  int col = 0;
  for (const auto& [caption, box] : Boxes) {
    head->addWidget(new QLabel(LT(caption), this), 0, col++);
    head->addWidget(box, 0, col++);
  }
  return head;
}

void TfrmCsmTill::MakeBody(QVBoxLayout* Outer, QLineEdit* Entry, const char* EntryCaption) {
  grd_sys_data = new TVELDBGrids(this);
  grd_sys_data->setObjectName(LT("grd_sys_data"));
  grd_sys_data->SetReadOnly(true);
  grd_sys_data->SetFooterVisible(true);
  grd_sys_data->installEventFilter(this);
  // The grid's inner view is a widget of its own and gets its own key events, so a filter on the
  // outer grid alone would miss keys pressed while the view has the focus.
  grd_sys_data->View()->installEventFilter(this);
  connect(grd_sys_data->View(), &QAbstractItemView::doubleClicked, this, [this] { EditLine(); });
  connect(grd_sys_data, &TVelDBGridEh::CurrentRowChanged, this, [this] { UpdateActions(); });
  Outer->addWidget(grd_sys_data, 1);
  auto* totals = new QHBoxLayout;
  pnl_TotalQty = new QLabel(this);
  pnl_TotalAmt = new QLabel(this);
  pnl_TotalDisAmt = new QLabel(this);
  for (QLabel* l : {pnl_TotalQty, pnl_TotalAmt, pnl_TotalDisAmt}) {
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    l->setFont(f);
    totals->addWidget(l);
  }
  Outer->addLayout(totals);
  auto* foot = new QGridLayout;
  edt_sPerson = MakeEdit("edt_sPerson", true);
  edt_sDept = MakeEdit("edt_sDept", true);
  edt_sStore = MakeEdit("edt_sStore", true);
  foot->addWidget(new QLabel(LT(EntryCaption), this), 0, 0);
  foot->addWidget(Entry, 0, 1, 1, 3);
  foot->addWidget(new QLabel(LT("收银员"), this), 1, 0);
  foot->addWidget(edt_sPerson, 1, 1);
  foot->addWidget(new QLabel(LT("商店名称"), this), 1, 2);
  foot->addWidget(edt_sDept, 1, 3);
  foot->addWidget(new QLabel(LT("网点"), this), 1, 4);
  foot->addWidget(edt_sStore, 1, 5);
  Outer->addLayout(foot);
}

QPushButton* TfrmCsmTill::MakeButton(QHBoxLayout* Row, const char* Name, const char* Caption, const std::function<void()>& Run) {
  auto* b = new QPushButton(LT(Caption), this);
  b->setObjectName(QString::fromLatin1(Name));
  // A click leaves the keyboard focus where it was, so typing can go on in the entry box.
  b->setFocusPolicy(Qt::NoFocus);
  connect(b, &QPushButton::clicked, this, Run);
  Row->addWidget(b);
  return b;
}

TVelRecordsetPtr TfrmCsmTill::InitTill() {
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FFunctionSchema->Initialize();
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  try {
    FDBGrid->Initialize(FFunctionSchema->Grids().Find(LT("前台GRID")));
  } catch (const EVelError&) {
    // No till without its line grid: the window goes and the runtime shows
    // why.
    close();
    throw;
  }
  // The red rows over whatever the grid paints itself.
  TVELDBGrids::TVelCellStyleHook own = grd_sys_data->CellStyleHook();
  // FRed is read at paint time, so a new list from ShowLines applies without setting another hook.
  // The grid's earlier hook runs first and red then overrides its text colour.
  grd_sys_data->SetCellStyleHook([this, own](int row, int column, TVelCellStyle& style) {
    if (own) own(row, column, style);
    if (FRed.contains(row)) style.Foreground = QColor(Qt::red);
  });
  const TVelRecordsetPtr gridEmpty = FDBGrid->DataSet() ? FDBGrid->DataSet()->CloneStructure() : TVelRecordset::Create();
  // The window takes over the schema's parameter set before the table, function and user values
  // are read below.
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  FTableName = GlobalParam->GetValue(LT("数据信息.表名")).toString().trimmed();
  FFunction = GlobalParam->GetValue(LT("功能信息.功能名称")).toString().trimmed();
  edt_sPerson->setText(GlobalParam->GetValue(LT("用户信息.用户姓名")).toString());
  QString store = GlobalParam->GetValue(LT("参数绑定.sStore")).toString().trimmed();
  if (store.isEmpty()) store = GlobalParam->GetValue(LT("用户信息.部门")).toString().trimmed();
  edt_sStore->setText(store);
  TVelParameters session;
  session.SetValue(LT("wherestr"), LT("WHERE 1 = 0"));
  TVelRecordsetPtr empty;
  if (!Query(LT("明细查询"), session, empty) || !empty) return gridEmpty;
  return empty->CloneStructure();
}

// Session belongs to the caller and keeps the operation name written here. Rows stays untouched on
// a refusal and is never null after true, since an answer without a record set becomes an empty
// one.
bool TfrmCsmTill::Query(const QString& Operation, TVelParameters& Session, TVelRecordsetPtr& Rows) {
  Session.SetValue(LT("会话信息.操作名称"), Operation);
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), FRecordParam.Str(), Session.Str(), rstno, rststr, rstrs) == 0) return false;
  Rows = VarToRecordset(rstrs);
  if (!Rows) Rows = TVelRecordset::Create();
  return true;
}

void TfrmCsmTill::ShowLines(const QVector<int>& Red) {
  // Taken before the record set is exchanged, because CurrentRow asks the one the grid holds now.
  const int keep = CurrentRow();
  FRed = Red;
  const TVelRecordsetPtr& lines = FLines->Recordset();
  if (FDBGrid->DataSet() != lines) {
    FDBGrid->SetRecordset(VarFromRecordset(lines));
  } else {
    // The lines changed the record set behind the grid: the grid shows its
    // rows again.
    grd_sys_data->BeginUpdate();
    grd_sys_data->EndUpdate();
  }
  grd_sys_data->RecalcFooters();
  const int rows = lines->RecordCount();
  // keep counts from 0 and Set_Row from 1, so a kept row 2 of 5 gives Set_Row(3). If the kept row
  // no longer exists, or there was none, the last line becomes current.
  if (rows > 0) grd_sys_data->Set_Row(keep >= 0 && keep < rows ? keep + 1 : rows);
}

void TfrmCsmTill::CalcTotals() {
  pnl_TotalQty->setText(LT("  数量：") + VelPlainNumber(FLines->TotalQty()));
  pnl_TotalAmt->setText(LT("  原价：￥") + QString::asprintf("%0.2f", FLines->TotalAmt()));
  pnl_TotalDisAmt->setText(LT("折扣价：￥") + QString::asprintf("%0.2f", FLines->TotalDisAmt()));
}

// Answers -1 when no record set is attached or it has no rows; callers must test for that before
// using the result as a row number.
int TfrmCsmTill::CurrentRow() const {
  if (!FDBGrid || !FDBGrid->DataSet() || FDBGrid->DataSet()->RecordCount() == 0) return -1;
  return grd_sys_data->_Row() - 1;
}

// With 5 lines and CurrentRow at 2, Up sets grid row 2 and Down sets grid row 4, the neighbours of
// grid row 3. Up from the first line goes to row 5, Down from the last to row 1. Either key counts
// as handled even when there are no lines.
bool TfrmCsmTill::MoveRow(int Key) {
  const int rows = FDBGrid && FDBGrid->DataSet() ? FDBGrid->DataSet()->RecordCount() : 0;
  const int row = CurrentRow();
  if (Key == Qt::Key_Up) {
    if (rows > 0) grd_sys_data->Set_Row(row <= 0 ? rows : row);
    return true;
  }
  if (Key == Qt::Key_Down) {
    if (rows > 0) grd_sys_data->Set_Row(row < 0 || row >= rows - 1 ? 1 : row + 2);
    return true;
  }
  return false;
}

// The bound parameters go in first, so the sale head's keys replace those of the same name: a
// bound sStore gives way to the text of the outlet box. Clearing at the start keeps values of an
// earlier sale out of this one.
void TfrmCsmTill::FillHeader(qint64 Vid, const QString& CardNo, const QString& VipCode, const QString& VipName) {
  FSessionParam.Clear();
  for (int i = 0, n = GlobalParam->Count(); i < n; ++i) {
    const QString name = GlobalParam->GetName(i);
    // The prefix is 5 characters long with its point, so "参数绑定.sStore" is stored as "sStore".
    if (name.startsWith(LT("参数绑定."))) FSessionParam.SetValue(name.mid(5), GlobalParam->GetValueAt(i));
  }
  FSessionParam.SetValue(LT("vid"), Vid);
  FSessionParam.SetValue(LT("sCardNo"), CardNo);
  FSessionParam.SetValue(LT("sVipCode"), VipCode);
  FSessionParam.SetValue(LT("sVipName"), VipName);
  FSessionParam.SetValue(LT("sPerson"), edt_sPerson->text());
  FSessionParam.SetValue(LT("sDept"), edt_sDept->text());
  FSessionParam.SetValue(LT("sStore"), edt_sStore->text());
  FSessionParam.SetValue(LT("mReceivable"), FLines->TotalAmt());
  FSessionParam.SetValue(LT("会话信息.操作名称"), LT("增加"));
  FSessionParam.SetValue(LT("会话信息.操作表名"), FTableName);
}
