/*
 * Runs one approval step on a record: it shows the record, its lines and its history, then sends
 * the user's opinion to the workflow proxy. The caller sets the record id, flow type, flow info
 * and session parameters before FormInit, which builds the views and ends with LoadRecord.
 * LoadRecord merges the record's fields into SessionParam and RecordParam, and the buttons later
 * send both to the server. A button handler asks for the opinion text, calls Approve and closes
 * with mrOk only when that succeeds. HandleOpinion then tells the caller which way the step went.
 */
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_workflow.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "workflow/VelWorkflowUtils.h"
#include "workflow/widgets/sys_function_flow_frm.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString HF(const char* utf8) { return QString::fromUtf8(utf8); }

// Reads one flow parameter by its short key; VelFlowParams::Name builds the full parameter name,
// so callers here never spell it out.
QString FlowText(const TVelParameters& Session, const char* Key) {
  return Session.GetValue(VelFlowParams::Name(QString::fromLatin1(Key))).toString();
}

}  // namespace

// ---- opinion ---------------------------------------------------------------------

Tfrm_sys_workflow_handle_flow_gaf::Tfrm_sys_workflow_handle_flow_gaf(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_workflow_handle_flow_gaf"));
  setWindowTitle(HF("审批意见"));
  auto* form = new QFormLayout;
  // Builds one read-only row of the step's data. The opinion box added after these rows is the
  // only field the user can type in.
  auto edit = [this, form](const char* name, const char* caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    form->addRow(HF(caption), e);
    return e;
  };
  edtFlowName = edit("edtFlowName", "流程名称");
  edtFlowCaption = edit("edtFlowCaption", "流转标题");
  edtNodeName = edit("edtNodeName", "节点名称");
  edtFlowTo = edit("edtFlowTo", "节点流向");
  edtRaisePerson = edit("edtRaisePerson", "申请人员");
  edtRaiseTime = edit("edtRaiseTime", "申请时间");
  edtRaiseDescr = edit("edtRaiseDescr", "申请说明");
  edtHandleDescr = new QPlainTextEdit(this);
  edtHandleDescr->setObjectName(QStringLiteral("edtHandleDescr"));
  form->addRow(HF("审批意见"), edtHandleDescr);
  btnOK = new QPushButton(HF("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  BitBtn1 = new QPushButton(HF("取消"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(BitBtn1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(440, 400);
}

void Tfrm_sys_workflow_handle_flow_gaf::ShowStep(const TVelParameters& Session) {
  edtFlowName->setText(FlowText(Session, "sFlowName"));
  edtFlowCaption->setText(FlowText(Session, "sFlowCaption"));
  edtNodeName->setText(FlowText(Session, "sNodeName"));
  edtFlowTo->setText(FlowText(Session, "sFlowTo"));
  edtRaisePerson->setText(FlowText(Session, "sRaisePerson"));
  edtRaiseTime->setText(FlowText(Session, "sRaiseTime"));
  edtRaiseDescr->setText(FlowText(Session, "sRaiseDescr"));
}

QString Tfrm_sys_workflow_handle_flow_gaf::HandleDescr() const { return edtHandleDescr->toPlainText(); }

// HandleDescr is written only on OK, so a cancel leaves the caller's text as it was. An empty
// opinion is accepted. Opinion serves only as the window title here; the caller passes it on to
// Approve itself.
bool ShowHandleOpinion(const TVelParameters& Session, const QString& Opinion, QString& HandleDescr) {
  Tfrm_sys_workflow_handle_flow_gaf dialog;
  dialog.setWindowTitle(Opinion);
  dialog.ShowStep(Session);
  if (dialog.ShowModal() != mrOk) return false;
  HandleDescr = dialog.HandleDescr();
  return true;
}

// ---- approval window --------------------------------------------------------------

Tfrm_sys_workflow_handle_flow::Tfrm_sys_workflow_handle_flow(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_workflow_handle_flow"));
  setWindowTitle(HF("审批"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnAgree = tbButtons->addAction(HF("同意"));
  btnAgree->setObjectName(QStringLiteral("btnAgree"));
  btnReject = tbButtons->addAction(HF("驳回"));
  btnReject->setObjectName(QStringLiteral("btnReject"));
  btn_exit = tbButtons->addAction(HF("关闭"));
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(HF("关闭本操作画面"));
  connect(btnAgree, &QAction::triggered, this, [this] { btnAgreeClick(); });
  connect(btnReject, &QAction::triggered, this, [this] { btnRejectClick(); });
  connect(btn_exit, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
  layout->addWidget(tbButtons);
  pnl_blank = new QWidget(this);
  pnl_blank->setFixedHeight(4);
  layout->addWidget(pnl_blank);
  pnl_title = new QLabel(this);
  pnl_title->setObjectName(QStringLiteral("pnl_title"));
  pnl_title->setContentsMargins(8, 4, 8, 4);
  QFont bold = pnl_title->font();
  bold.setBold(true);
  pnl_title->setFont(bold);
  layout->addWidget(pnl_title);
  pnl_info = new QWidget(this);
  pnl_info->setObjectName(QStringLiteral("pnl_info"));
  pnl_controls = new QWidget(pnl_info);
  pnl_controls->setObjectName(QStringLiteral("pnl_controls"));
  // Placed by hand, since pnl_info has no layout; FormInit therefore has to set the height of
  // pnl_info from this panel once its content is known.
  pnl_controls->move(10, 10);
  layout->addWidget(pnl_info);
  pnl_detail = new QWidget(this);
  pnl_detail->setObjectName(QStringLiteral("pnl_detail"));
  pnl_detail->setFixedHeight(150);
  layout->addWidget(pnl_detail);
  auto* history = new QGroupBox(HF(" 流转历史"), this);
  auto* historyLayout = new QVBoxLayout(history);
  grd_flow_log = new QTreeWidget(history);
  grd_flow_log->setObjectName(QStringLiteral("grd_flow_log"));
  grd_flow_log->setRootIsDecorated(false);
  grd_flow_log->setHeaderLabels({HF("节点名称"), HF("处理人员"), HF("处理"), HF("接收人员"), HF("说明"), HF("时间")});
  historyLayout->addWidget(grd_flow_log);
  layout->addWidget(history, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  layout->addWidget(status);
}

// Both editors were given a raw pointer to the schema and were built on panels of this window.
// They go first, while the schema and the panels still exist; only then is the schema released.
Tfrm_sys_workflow_handle_flow::~Tfrm_sys_workflow_handle_flow() {
  FVoucherDetail.reset();
  FInfoViewer.reset();
  // The schema goes back to the provider that lent it.
  if (FFunctionSchema)
    if (TVelGlobalObjects* objects = VelGlobalObjects()) objects->FunctionSchemaProvider().Release(FFunctionSchema);
}

bool Tfrm_sys_workflow_handle_flow::FormInit() {
  // The result of the base class is kept and returned at the end; the window is built and the
  // record loaded whatever it is.
  const bool result = TVelForm::FormInit();
  if (TVelGlobalObjects* objects = VelGlobalObjects()) {
    FFunctionSchema = objects->FunctionSchemaProvider().Get(*GlobalParam);
  } else {
    // Without global objects there is no provider to borrow from, so the window builds a schema of
    // its own from the same global parameters.
    FFunctionSchema = std::make_shared<TVelFunctionSchema>();
    FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
    FFunctionSchema->Initialize();
  }
  // Merged before the table name and display name are read below, so those reads also see what the
  // schema's parameters contribute.
  GlobalParam->AddParamstr(FFunctionSchema->GlobalParamstr());
  FTableName = GlobalParam->GetValue(HF("数据信息.表名")).toString().trimmed();
  const TVelDataInfo* data = FFunctionSchema->Datas().Default();
  // Picks the key column for the condition in LoadRecord: a 单据 is found by vid, any other kind, or
  // a schema without data, by rid.
  FKey = data && data->Kind().trimmed() == HF("单据") ? QStringLiteral("vid") : QStringLiteral("rid");
  const QString shown = GlobalParam->GetValue(HF("功能信息.显示名称")).toString();
  // Keeps the part after the last backslash: "采购\订单" gives "订单". Without a backslash lastIndexOf
  // is -1, so mid(0) returns the whole name.
  pnl_title->setText(shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1));

  TVelFormInfo* gaf = FFunctionSchema->Forms().GAF();
  // Settled before the editors are built, because it decides the fields per line, whether the
  // lines grid exists and how tall the window gets.
  FHasDetail = false;
  if (gaf)
    for (const QString& group : gaf->Groups())
      if (group.trimmed().compare(HF("明细信息"), Qt::CaseInsensitive) == 0) FHasDetail = true;
  if (gaf) {
    FInfoViewer = std::make_unique<TVelFlatEditor>(pnl_controls, gaf);
    FInfoViewer->SetGlobalParamstr(GlobalParamstr());
    FInfoViewer->SetFunctionSchema(FFunctionSchema.get());
    FInfoViewer->SetControlCountPerLine(FHasDetail ? 4 : 2);
    FInfoViewer->Initialize();
    pnl_controls->adjustSize();
    pnl_controls->setEnabled(false);  // shown, never edited here
  } else {
    FNoForm = new QLabel(HF("当前功能没有定义表单（GAF），无法显示记录。"), pnl_controls);
    FNoForm->adjustSize();
    pnl_controls->adjustSize();
  }
  // The panel sits 10 pixels from the top, so the extra 30 leaves 20 below it.
  pnl_info->setFixedHeight(pnl_controls->height() + 30);
  if (FHasDetail) {
    auto* detailLayout = new QVBoxLayout(pnl_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    FVoucherDetail = std::make_unique<TVelGridEditor>(pnl_detail, gaf);
    FVoucherDetail->SetGlobalParamstr(GlobalParamstr());
    FVoucherDetail->SetFunctionSchema(FFunctionSchema.get());
    FVoucherDetail->Initialize();
    FVoucherDetail->SetReadOnly(true);
  } else {
    pnl_detail->hide();
  }
  // A record view 700 wide gives a window of 720, while one of 500 falls back to the minimum of
  // 640.
  const int width = std::max(640, pnl_controls->width() + 20);
  int height = tbButtons->sizeHint().height() + pnl_blank->height() + pnl_title->sizeHint().height() + pnl_info->height() + 160;
  // The lines panel is fixed at 150, so a height of 300 becomes 450 and is then raised to 500.
  // Without lines there is no such minimum.
  if (FHasDetail) height = std::max(500, height + pnl_detail->height());
  resize(width, height);
  // FFlowInfo is a plain pointer that this window does not delete. It must be set before FormInit
  // to show in the title, and stay valid for as long as FlowInfo is used.
  if (FFlowInfo) setWindowTitle(HF("审批 - ") + FFlowInfo->FlowName());
  // Comes last because it fills the editors created above and needs FTableName and FKey for its
  // condition.
  LoadRecord();
  return result;
}

void Tfrm_sys_workflow_handle_flow::LoadRecord() {
  // Works on a copy, so the condition and the operation name of this query stay out of the
  // SessionParam that is later sent with the approval.
  TVelParameters session(SessionParam.Str());
  // The record id is a number, never other text in the condition.
  session.SetValue(HF("wherestr"), HF("WHERE %1.%2 = %3").arg(FTableName, FKey).arg(FRefId));
  session.SetValue(HF("会话信息.操作名称"), HF("查询"));
  Tcio_sys_data proxy(GlobalParam->GetValue(HF("帐套信息.帐套位置")).toString());
  // A failed query returns before anything is touched, so the views, the parameters and the
  // history keep what they had.
  if (proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (rows && !rows->IsEmpty()) {
    rows->First();
    const QString prefix = FTableName + QLatin1Char('_');
    // Each field of the first row is stored under its full name and, if it starts with the table
    // name, also without that prefix. For a table T, "T_hCtrlId" is also stored as "hCtrlId", the
    // name read for FCtrlId below.
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = rows->FieldDef(f).Name;
      const QVariant value = rows->Value(f);
      SessionParam.SetValue(name, value);
      if (name.startsWith(prefix, Qt::CaseInsensitive)) SessionParam.SetValue(name.mid(prefix.size()), value);
    }
    // Must follow the loop, so that RecordParam holds the record's fields along with the session
    // values; the approval calls send it as the record.
    RecordParam.AddParamstr(SessionParam.Str());
    FCtrlId = SessionParam.GetValue(HF("hCtrlId")).toString();
    if (FInfoViewer) FInfoViewer->SetSessionParamstr(SessionParam.Str());
  }
  // The grid gets the whole result, one line per row, while the form above shows the values taken
  // from the first row.
  if (FVoucherDetail) FVoucherDetail->SetRecordset(rstrs);
  LoadFlowLog();
}

// The columns follow the header labels set in the constructor, by position. The flow name is left
// out here, unlike in the sidebar list.
void Tfrm_sys_workflow_handle_flow::LoadFlowLog() {
  VelShowFlowProgress(GlobalParamstr(), FRefId, grd_flow_log, {"sNodeName", "sUserName", "sAction", "sToUser", "sDescr", "sTime"});
}

// Writes the opinion and its text into SessionParam before the call, since that is how they reach
// the server. They stay there if the call fails, and the next attempt overwrites them. Only a
// result of 1 counts as success.
bool Tfrm_sys_workflow_handle_flow::Approve(const QString& Opinion, const QString& Descr) {
  SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::HandleOpinion)), Opinion);
  SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::HandleDescr)), Descr);
  Tcio_sys_workflow proxy(GlobalParam->GetValue(HF("帐套信息.帐套位置")).toString());
  return proxy.Approve(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1;
}

void Tfrm_sys_workflow_handle_flow::btnAgreeClick() {
  // The button's caption is also the opinion sent to the server and returned by HandleOpinion, so
  // changing the caption changes the data.
  const QString agree = btnAgree->text();
  if (FFlowType != HF("申请")) {
    QString person, verdict;
    // Looks in the record's approval mark for the current node. A verdict other than 同意 stops here
    // with the name of the person and leaves the window open; when no mark is found for the node,
    // the approval goes on.
    if (ParseApprovalMark(FCtrlId, FlowText(SessionParam, "sNodeName"), person, verdict) && verdict != HF("同意")) {
      VelDialogs::ShowInfo(HF("当前流程已被“%1”驳回。").arg(person));
      return;
    }
  } else {
    Tcio_sys_workflow proxy(GlobalParam->GetValue(HF("帐套信息.帐套位置")).toString());
    // Two outcomes are told apart here: a result of 0 ends the click with the window still open,
    // while any other result with text in rststr becomes the question below. Without text the
    // normal approval follows.
    if (proxy.CanApprove(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
    if (!rststr.isEmpty()) {
      if (VelDialogs::MessageBox(rststr + HF("，是否需要发起申请？"), HF("提示"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes) {
        // Nothing is approved on this path. The window closes with mrOk and the opinion 转签, so the
        // caller has to check HandleOpinion and not take mrOk alone as an approval.
        FHandleOpinion = HF("转签");
        SetModalResult(mrOk);
      } else {
        SetModalResult(mrCancel);
      }
      return;
    }
  }
  QString descr;
  // Cancelling the opinion dialog, or a failed Approve, returns to the open window with
  // FHandleOpinion unchanged, so the user can try again or choose the other button.
  if (!ShowHandleOpinion(SessionParam, agree, descr)) return;
  if (!Approve(agree, descr)) return;
  FHandleOpinion = agree;
  VelDialogs::ShowInfo(HF("审批完成"));
  SetModalResult(mrOk);
}

// Unlike agreeing, this checks neither the approval mark nor CanApprove first; it goes straight to
// the opinion dialog. FHandleOpinion is set only after the server has accepted the rejection.
void Tfrm_sys_workflow_handle_flow::btnRejectClick() {
  const QString reject = HF("驳回");
  QString descr;
  if (!ShowHandleOpinion(SessionParam, reject, descr)) return;
  if (!Approve(reject, descr)) return;
  FHandleOpinion = reject;
  VelDialogs::ShowInfo(HF("当前流程已被驳回。"));
  SetModalResult(mrOk);
}
