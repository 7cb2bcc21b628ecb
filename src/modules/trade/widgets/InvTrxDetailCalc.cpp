/*
 * Costs inventory items over a period, row by row. TInvTrxDetailCalc::Execute asks for the dates,
 * then opens a window whose FormInit queries the rows to be costed; its button sends each row the
 * costing run hands over to Tcio_inv_special. The virtual methods are the points of variation: the
 * Mek classes at the end swap the dialog, the window, the query values, the grid's columns and the
 * costing call while Execute and btn_OkClick stay the same.
 */
#include "modules/trade/widgets/InvTrxDetailCalc.h"

#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/cio_inv_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/VelCostingRun.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace InvTrxDetailCalcImpl {
QString IT(const char* utf8) { return QString::fromUtf8(utf8); }
QString DateText(const QDate& d) { return d.toString(Qt::ISODate); }
}  // namespace InvTrxDetailCalcImpl

using InvTrxDetailCalcImpl::IT;

// Backslashes of the caption turn into hyphens, so function F with caption "A\B" gives "F-A-B".
// QString(Caption) makes a copy because replace changes its string in place.
QString VelCostingWindowFunction(const QString& Function, const QString& Caption) {
  return Function + QLatin1Char('-') + QString(Caption).replace(QLatin1Char('\\'), QLatin1Char('-'));
}

TfrmInvTrxDetailCalcSet::TfrmInvTrxDetailCalcSet(QWidget* AOwner) : Tfrm_sys_range_date_sel(AOwner) {
  setWindowTitle(IT("存货核价"));
  dat_begindate->setObjectName(IT("dat_begin"));
  dat_begindate->_EditLabel()->SetCaption(IT("开始日期"));
  dat_enddate->setObjectName(IT("dat_end"));
  dat_enddate->_EditLabel()->SetCaption(IT("截止日期"));
}

TfrmInvTrxDetailCalc::TfrmInvTrxDetailCalc(QWidget* AOwner) : TVelFunctionForm(AOwner, false) {
  setWindowTitle(IT("存货核价"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(720, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btn_Ok = new QPushButton(IT("核价"), this);
  btn_Ok->setObjectName(IT("btn_Ok"));
  btn_cancel = new QPushButton(IT("取消"), this);
  btn_cancel->setObjectName(IT("btn_cancel"));
  btn_cancel->setToolTip(IT("按ESC关闭"));
  btn_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  bar->addWidget(btn_Ok);
  bar->addWidget(btn_cancel);
  bar->addStretch(1);
  layout->addLayout(bar);
  grd_data = new TVELDBGrids(this);
  grd_data->setObjectName(IT("grd_data"));
  layout->addWidget(grd_data, 1);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  DBGrid = std::make_unique<TVelDBGrid>(grd_data);
}

TfrmInvTrxDetailCalc::~TfrmInvTrxDetailCalc() = default;

// The order matters: the window's own schema has to exist before its grid definition is used,
// AdjustGrid has to change that definition before the grid is initialized from it, and the rows
// come last. A refused query leaves the grid without rows, and the result is still that of the
// base class.
bool TfrmInvTrxDetailCalc::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  SetFunctionSchema(CreateOwnFunctionSchema());
  DBGrid->SetGlobalParamstr(GlobalParamstr());
  DBGrid->SetShowCheckColumn(PricesTickedRows());
  if (FunctionSchema() && FunctionSchema()->Grids().Default()) {
    AdjustGrid(*FunctionSchema()->Grids().Default());
    DBGrid->Initialize(FunctionSchema()->Grids().Default());
  }
  const QVariant rows = LoadRows();
  if (!rows.isNull()) DBGrid->SetRecordset(rows);
  return result;
}

// A null variant means the query was refused. The dates come from FBeginDate and FEndDate, which
// therefore have to be set before FormInit.
QVariant TfrmInvTrxDetailCalc::LoadRows() {
  Tcio_sys_data proxy(GlobalParam->GetValue(IT("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(IT("begdate"), InvTrxDetailCalcImpl::DateText(FBeginDate));
  session.SetValue(IT("enddate"), InvTrxDetailCalcImpl::DateText(FEndDate));
  session.SetValue(IT("会话信息.操作名称"), IT("查询"));
  AddQueryValues(session);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return QVariant();
  // The tick column is added, unticked, only if the query did not deliver one. The field is added
  // through rows but rstrs is returned, so this relies on both referring to the same record set.
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs); rows && !rows->HasField(IT("selectcol")))
    rows->AddFilledField(IT("selectcol"), TVelFieldType::ftBoolean, 0, false);
  return rstrs;
}

void TfrmInvTrxDetailCalc::SetItemValues(const TVelRecordset& Row, TVelParameters& Session) const {
  Session.SetValue(IT("会话信息.操作表名"), FTableName);
  for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"}) Session.SetValue(IT(f), RowText(Row, f));
}

// A field the row lacks reads as an empty text, so differing queries can share the same item code.
QString TfrmInvTrxDetailCalc::RowText(const TVelRecordset& Row, const char* Name) const {
  const QString field = RowPrefix() + IT(Name);
  return Row.HasField(field) ? Row.Value(field).toString() : QString();
}

// The costing method comes from the row itself here, so one run can mix methods; the Mek window
// sends a single method for all its rows.
bool TfrmInvTrxDetailCalc::PriceItem(const TVelRecordset& Row, TVelParameters& Session, QString& Message) {
  Session.SetValue(IT("sCalcMeans"), RowText(Row, "sIssCalcMeans"));
  return CallInvSpecial(false, Session, Message);
}

// Success is an answer of exactly 1. Message is handed to the call to be filled, and through
// PriceItem it reaches the costing run.
bool TfrmInvTrxDetailCalc::CallInvSpecial(bool Mek, const TVelParameters& Session, QString& Message) const {
  Tcio_inv_special proxy(GlobalParam->GetValue(IT("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QVariant rstrs;
  return (Mek ? proxy.MekInvCalc(GlobalParamstr(), QVariant(), Session.Str(), rstno, Message, rstrs)
              : proxy.InvCalc(GlobalParamstr(), QVariant(), Session.Str(), rstno, Message, rstrs)) == 1;
}

void TfrmInvTrxDetailCalc::btn_OkClick() {
  const TVelRecordsetPtr rows = grd_data->DataSet();
  if (!rows || rows->IsEmpty()) return;
  // One session set serves all rows, so whatever a row sends must be written anew each time.
  // SetItemValues does this even for absent fields, which become empty texts and so cannot keep
  // the previous row's value.
  TVelParameters session;
  TVelCostingRun run;
  run.Ticked = PricesTickedRows();
  // The callback holds session by reference, which works because run is local and does not outlive
  // this method.
  run.PriceRow = [&](const TVelRecordset& row, QString& message) {
    session.SetValue(IT("begdate"), InvTrxDetailCalcImpl::DateText(FBeginDate));
    session.SetValue(IT("enddate"), InvTrxDetailCalcImpl::DateText(FEndDate));
    SetItemValues(row, session);
    return PriceItem(row, session, message);
  };
  run.Run(rows);
}

std::unique_ptr<Tfrm_sys_range_date_sel> TInvTrxDetailCalc::MakeDialog() const { return std::make_unique<TfrmInvTrxDetailCalcSet>(); }

// The dialog is not needed here, as Execute passes the dates on itself; an override reads its
// extra choices from it.
std::unique_ptr<TfrmInvTrxDetailCalc> TInvTrxDetailCalc::MakeWindow(const Tfrm_sys_range_date_sel&) const {
  return std::make_unique<TfrmInvTrxDetailCalc>();
}

TVelActionResult TInvTrxDetailCalc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = SessionParam.GetValue(IT("会话信息.操作表名")).toString().trimmed();
  const std::unique_ptr<Tfrm_sys_range_date_sel> dialog = MakeDialog();
  dialog->SetGlobalParamstr(GlobalParamstr());
  dialog->FormInit();
  if (VelDialogs::ExecModal(dialog.get()) != mrOk) return result;
  TVelParameters period(dialog->SessionParamstr());
  TVelParameters global(GlobalParamstr());
  // The window runs as a function of its own, named after the button's function and caption. The
  // name is set in a copy, so the button's parameters stay as they are.
  global.SetValue(IT("功能信息.功能名称"),
                  VelCostingWindowFunction(GlobalParam.GetValue(IT("功能信息.功能名称")).toString(), ActionInfo().Caption()));
  const std::unique_ptr<TfrmInvTrxDetailCalc> window = MakeWindow(*dialog);
  window->SetGlobalParamstr(global.Str());
  window->FTableName = table.isEmpty() ? VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam) : table;
  // Only the first 10 characters are parsed, so "2024-03-01 00:00:00" gives 2024-03-01. A text
  // that is no ISO date gives an invalid QDate, which DateText later sends as an empty text.
  window->FBeginDate = QDate::fromString(period.GetValue(IT("begdate")).toString().left(10), Qt::ISODate);
  window->FEndDate = QDate::fromString(period.GetValue(IT("enddate")).toString().left(10), Qt::ISODate);
  // Has to follow the assignments above, because it already runs the query with these dates.
  window->FormInit();
  VelDialogs::ExecModal(window.get());
  return result;
}

// The item texts are more than labels: the Mek window sends the selected one unchanged as
// CalcMeans, so rewording an item changes the request. The buttons move down to 144 to clear the
// list, which ends at 84 + 24 = 108.
QComboBox* VelCostingMethodList(Tfrm_sys_range_date_sel* Dialog) {
  Dialog->setFixedSize(381, 178);
  auto* list = new QComboBox(Dialog);
  list->setObjectName(IT("prp_kind"));
  list->addItems({IT("先进先出"), IT("后进先出"), IT("移动平均"), IT("加权平均")});
  list->setEditable(false);
  list->setGeometry(88, 84, 120, 24);
  auto* label = new QLabel(IT("核价方式"), Dialog);
  label->setGeometry(16, 88, 70, 18);
  Dialog->btn_Ok->move(Dialog->btn_Ok->x(), 144);
  Dialog->btn_Cancel->move(Dialog->btn_Cancel->x(), 144);
  return list;
}

// ---- 门店核价 ----------------------------------------------------------------

Tfrm_mek_inventory_calc_set::Tfrm_mek_inventory_calc_set(QWidget* AOwner) : TfrmInvTrxDetailCalcSet(AOwner) {
  prp_kind = VelCostingMethodList(this);
  chk_rotno = new QCheckBox(IT("按批号进行核价"), this);
  chk_rotno->setObjectName(IT("chk_rotno"));
  // Starts at 220, just right of the method list, which ends at 88 + 120 = 208.
  chk_rotno->setGeometry(220, 86, 150, 20);
}

// The query gets the same 是 or 否 that PriceItem later sends, so rows are listed and costed at the
// same level of detail.
void Tfrm_mek_inventory_calc::AddQueryValues(TVelParameters& Session) const {
  Session.SetValue(IT("细到批号"), FCalcByRotno ? IT("是") : IT("否"));
}

bool Tfrm_mek_inventory_calc::PriceItem(const TVelRecordset& Row, TVelParameters& Session, QString& Message) {
  Session.SetValue(IT("CalcMeans"), FCalcMeans);
  Session.SetValue(IT("细到批号"), FCalcByRotno ? IT("是") : IT("否"));
  Session.SetValue(IT("sRotno"), RowText(Row, "sRotno"));
  return CallInvSpecial(true, Session, Message);
}

// Shows the sRotno column only when costing goes down to it. The search ignores case and stops at
// the first match; a grid without such a column stays unchanged.
void Tfrm_mek_inventory_calc::AdjustGrid(TVelGridInfo& Grid) const {
  for (int i = 0; i < Grid.ColumnCount(); ++i) {
    TVelGridColumnInfo* column = Grid.Column(i);
    if (!column->FullName().endsWith(IT("_sRotno"), Qt::CaseInsensitive)) continue;
    column->SetVisible(FCalcByRotno);
    return;
  }
}

std::unique_ptr<Tfrm_sys_range_date_sel> TMekInvTrxDetailCalc::MakeDialog() const {
  return std::make_unique<Tfrm_mek_inventory_calc_set>();
}

// The choices are copied now, before Execute calls FormInit, since both the query and AdjustGrid
// depend on FCalcByRotno. With any other kind of dialog the window keeps its initial values.
std::unique_ptr<TfrmInvTrxDetailCalc> TMekInvTrxDetailCalc::MakeWindow(const Tfrm_sys_range_date_sel& Dialog) const {
  auto window = std::make_unique<Tfrm_mek_inventory_calc>();
  if (const auto* set = dynamic_cast<const Tfrm_mek_inventory_calc_set*>(&Dialog)) {
    window->FCalcMeans = set->prp_kind->currentText();
    window->FCalcByRotno = set->chk_rotno->isChecked();
  }
  return window;
}
