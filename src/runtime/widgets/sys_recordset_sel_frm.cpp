#include "runtime/widgets/sys_recordset_sel_frm.h"

#include "editors/widgets/VelDBGrid.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_sys_recordset_sel::Tfrm_sys_recordset_sel(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据选择"));
  resize(640, 400);
  auto* layout = new QVBoxLayout(this);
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
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  DBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  grd_sys_data->View()->installEventFilter(this);
  grd_sys_data->View()->viewport()->installEventFilter(this);
}

Tfrm_sys_recordset_sel::~Tfrm_sys_recordset_sel() = default;

bool Tfrm_sys_recordset_sel::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  DBGrid->SetGlobalParamstr(GlobalParamstr());
  if (GridInfo) DBGrid->Initialize(GridInfo);
  DBGrid->SetShowCheckColumn(MultiSelect);
  DBGrid->SetRecordset(Recordset);
  if (grd_sys_data->_RowCount() > 0) grd_sys_data->Set_Row(1);
  grd_sys_data->View()->setFocus();
  return result;
}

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

void Tfrm_sys_recordset_sel::Confirm() {
  if (!MultiSelect && SelectedRow() < 0) return;
  SetModalResult(mrOk);
}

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
  Tfrm_sys_recordset_sel form(nullptr, false);
  form.SetGlobalParamstr(GlobalParamstr);
  form.GridInfo = GridInfo;
  form.Recordset = Recordset;
  form.MultiSelect = Multi;
  form.FormInit();
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Take(form);
  return true;
}

}  // namespace

bool SelectRecordsetRow(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                        QVariant& ParamStr, int* Row) {
  return RunSelection(GlobalParamstr, GridInfo, Recordset, false, [&](Tfrm_sys_recordset_sel& f) {
    ParamStr = f.SelectedParamStr();
    if (Row) *Row = f.SelectedRow();
  });
}

bool SelectRecordsetRows(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                         QVariant& SelectedRecordset) {
  return RunSelection(GlobalParamstr, GridInfo, Recordset, true,
                      [&](Tfrm_sys_recordset_sel& f) { SelectedRecordset = f.SelectedRecordset(); });
}
