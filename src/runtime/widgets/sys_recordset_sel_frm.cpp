/*
 * Lets the user pick from a recordset the caller hands in: one row, or several by ticks. Both
 * public functions go through RunSelection, which fills the form's public fields, runs FormInit,
 * shows the form modally and, on OK, lets a callback read the choice while the form still exists.
 * The dialog works on the caller's recordset and not on a copy, so its filter is put back
 * afterwards. GridInfo, Recordset and MultiSelect must be set before FormInit, which reads them.
 */
#include "runtime/widgets/sys_recordset_sel_frm.h"

#include "core/widgets/VelStatusBar.h"
#include "base/VelVariant.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

Tfrm_sys_recordset_sel::Tfrm_sys_recordset_sel(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据选择"));
  resize(640, 400);
  auto* layout = new QVBoxLayout(this);
  pnl_filter = new QWidget(this);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  layout->addWidget(pnl_filter);
  grd_sys_data = new TVELDBGrids(this);
  grd_sys_data->setObjectName(QStringLiteral("grd_sys_data"));
  layout->addWidget(grd_sys_data, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_exit = new QPushButton(QStringLiteral("关闭"), this);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(QStringLiteral("关闭本操作画面"));
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_exit);
  layout->addLayout(buttons);
  // Panels as the other windows have them, drawn empty.
  stb_Bottom = new TVelStatusBar(this);
  stb_Bottom->setObjectName(QStringLiteral("stb_Bottom"));
  stb_Bottom->AddPanel(80, QStringLiteral("系统提示"));
  stb_Bottom->AddPanel(500);
  stb_Bottom->AddPanel(300);
  layout->addWidget(stb_Bottom);
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  DBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  // Two filters are needed: key presses arrive at the view, while mouse double clicks arrive at
  // its viewport.
  grd_sys_data->View()->installEventFilter(this);
  grd_sys_data->View()->viewport()->installEventFilter(this);
}

Tfrm_sys_recordset_sel::~Tfrm_sys_recordset_sel() = default;

// In multi mode a missing "selectcol" is added, all false, before the grid gets the rows. It goes
// into the handed-in recordset and is still there after the dialog closes.
bool Tfrm_sys_recordset_sel::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  DBGrid->SetGlobalParamstr(GlobalParamstr());
  if (GridInfo) DBGrid->Initialize(GridInfo);
  // The ticks are the rows' "selectcol" field.
  if (const TVelRecordsetPtr rows = VarToRecordset(Recordset); MultiSelect && rows && !rows->HasField(QStringLiteral("selectcol")))
    rows->AddFilledField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean, 0, false);
  DBGrid->SetShowCheckColumn(MultiSelect);
  DBGrid->SetRecordset(Recordset);
  if (grd_sys_data->_RowCount() > 0) grd_sys_data->Set_Row(1);
  CreateQuickFilter(grd_sys_data, pnl_filter);
  LoadIcon(QStringLiteral("选择"));
  // With the focus on the view, Enter reaches eventFilter at once and confirms in single mode
  // without a click first.
  grd_sys_data->View()->setFocus();
  return result;
}

// RecNo counts from 1 and view rows from 0, so record 1 gives row 0. Without a recordset, without
// rows or on an empty grid row the answer is -1, which Confirm and SelectedParamStr test for.
int Tfrm_sys_recordset_sel::SelectedRow() const {
  const TVelRecordsetPtr& rows = grd_sys_data->DataSet();
  if (!rows || rows->IsEmpty() || grd_sys_data->_RowIsEmpty()) return -1;
  return rows->RecNo() - 1;
}

QVariant Tfrm_sys_recordset_sel::SelectedParamStr() const {
  const int row = SelectedRow();
  return row < 0 ? QVariant() : GetRecordsetRowParamStr(*grd_sys_data->DataSet(), row, QString());
}

QVariant Tfrm_sys_recordset_sel::SelectedRecordset() const { return DBGrid->CheckedRecord(); }

// In single mode the dialog stays open until there is a current row. In multi mode it closes even
// with nothing ticked.
void Tfrm_sys_recordset_sel::Confirm() {
  if (!MultiSelect && SelectedRow() < 0) return;
  SetModalResult(mrOk);
}

// Returning true stops the grid from handling the event as well. In multi mode both events go on
// to the base class, so a double click or Enter while ticking does not close the dialog.
bool Tfrm_sys_recordset_sel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grd_sys_data->View()->viewport() && e->type() == QEvent::MouseButtonDblClick && !MultiSelect) {
    Confirm();
    return true;
  }
  if (watched == grd_sys_data->View() && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !MultiSelect) {
      Confirm();
      return true;
    }
  }
  return TVelFunctionForm::eventFilter(watched, e);
}

namespace {

bool RunSelection(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset, bool Multi,
                  const std::function<void(Tfrm_sys_recordset_sel&)>& Take) {
  // The quick filter filters the caller's recordset itself: its own filter
  // comes back whatever the outcome.
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  const QString filter = rows ? rows->Filter() : QString();
  // The guard is declared before the form, so it runs after the form and its grid are gone, on the
  // cancelled path too. The filter is set again only if it changed.
  const auto restore = qScopeGuard([&] {
    if (rows && rows->Filter() != filter) rows->SetFilter(filter);
  });
  Tfrm_sys_recordset_sel form(nullptr, false);
  form.SetGlobalParamstr(GlobalParamstr);
  form.GridInfo = GridInfo;
  form.Recordset = Recordset;
  form.MultiSelect = Multi;
  form.FormInit();
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  // Must run here, while the form is alive: the current row and the ticks are read from its grid.
  Take(form);
  return true;
}

}  // namespace

bool SelectRecordsetRow(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                        QVariant& ParamStr, int* Row) {
  // The row is remembered by bookmark because the quick filter shifts row numbers. If the filter
  // leaves the caller's rows 3 and 7, the second has view row 1 in the dialog, but its bookmark
  // leads back to 7. A bookmark of 0 stands for no row.
  TVelBookmark chosen = 0;
  const bool confirmed = RunSelection(GlobalParamstr, GridInfo, Recordset, false, [&](Tfrm_sys_recordset_sel& f) {
    ParamStr = f.SelectedParamStr();
    if (f.SelectedRow() >= 0) chosen = f.Grid()->DataSet()->Bookmark();
  });
  // The row as the caller sees its recordset (without the quick filter).
  if (confirmed && Row) {
    // By now RunSelection has put the caller's filter back, so ViewRowOf counts in the caller's
    // view. Row gets -1 when there is no recordset or no bookmark, and is left alone on cancel.
    const TVelRecordsetPtr rows = VarToRecordset(Recordset);
    *Row = rows && chosen ? rows->ViewRowOf(chosen) : -1;
  }
  return confirmed;
}

// SelectedRecordset is assigned only after OK; on cancel it keeps what the caller had in it.
bool SelectRecordsetRows(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                         QVariant& SelectedRecordset) {
  return RunSelection(GlobalParamstr, GridInfo, Recordset, true,
                      [&](Tfrm_sys_recordset_sel& f) { SelectedRecordset = f.SelectedRecordset(); });
}
