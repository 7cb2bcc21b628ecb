#include "workflow/widgets/sys_capture_session_frm.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_capture_session::Tfrm_sys_capture_session(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_capture_session"));
  setWindowTitle(QStringLiteral("交接"));
  resize(720, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbOK = tbButtons->addAction(QStringLiteral("确定"));
  tbOK->setObjectName(QStringLiteral("tbOK"));
  connect(tbOK, &QAction::triggered, this, [this] { tbOKClick(); });
  tbCancel = tbButtons->addAction(QStringLiteral("取消"));
  tbCancel->setObjectName(QStringLiteral("tbCancel"));
  tbCancel->setToolTip(QStringLiteral("关闭本操作画面"));
  connect(tbCancel, &QAction::triggered, this, [this] { tbCancelClick(); });
  layout->addWidget(tbButtons);
  FGrid = new TVELDBGrids(this);
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  layout->addWidget(FGrid, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  FStatus = new QLabel(status);
  status->addWidget(FStatus, 1);
  layout->addWidget(status);
}

Tfrm_sys_capture_session::~Tfrm_sys_capture_session() = default;

bool Tfrm_sys_capture_session::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  TVelParameters& session = SessionParam();
  session.SetValue(QStringLiteral("会话信息.操作名称"), FLogicName);
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  FRecordset = QVariant();
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, FRecordset) == 0) FRecordset = QVariant();
  const TVelRecordsetPtr rows = VarToRecordset(FRecordset);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetShowCheckColumn(true);
  FDBGrid->SetOnBeforeCreateColumn([rows](TVelDBGrid*, const TVelGridColumnInfo* Info, bool& Cancel) {
    Cancel = !rows || !rows->HasField(Info->FullName());
  });
  if (FCaptureSchema && FCaptureSchema->Grids().Exists(QStringLiteral("Default"))) FDBGrid->Initialize(FCaptureSchema->Grids().Default());
  if (rows) FDBGrid->SetRecordset(VarFromRecordset(rows->Clone()));
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
  return result;
}

void Tfrm_sys_capture_session::tbOKClick() {
  if (!FDBGrid->HasCheckedRecord()) {
    VelDialogs::MessageBox(QStringLiteral("请勾选需要处理的记录。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  SetModalResult(mrOk);
}

void Tfrm_sys_capture_session::tbCancelClick() { SetModalResult(mrCancel); }

TVelRecordsetPtr Tfrm_sys_capture_session::CheckedRows() {
  TVelRecordsetPtr rows = VarToRecordset(FDBGrid->CheckedRecord());
  return rows ? rows : TVelRecordset::Create();
}

bool ShowCaptureSession(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, const QString& LogicName,
                        QVariant& Recordset, const TVelFunctionSchema* CaptureSchema) {
  Tfrm_sys_capture_session form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetSessionParamstr(SessionParamstr);
  form.SetCaptureSchema(CaptureSchema);
  form.SetLogicName(LogicName);
  form.FormInit();
  if (form.ShowModal() != mrOk) return false;
  Recordset = VarFromRecordset(form.CheckedRows());
  return true;
}
