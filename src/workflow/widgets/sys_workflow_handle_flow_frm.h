#pragma once
// "审批 - <flow>": one step of an approval flow handled on the record itself.
// The record's "GAF" form (four fields a line with voucher lines below,
// two without), its lines when the form has the group "明细信息", and the
// steps the record went through. "同意" (refused over a node already
// rejected; a 申请 step the user may not approve is offered as a hand-on,
// "转签"), "驳回" and "关闭". The opinion comes from
// Tfrm_sys_workflow_handle_flow_gaf ("审批意见").
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class TVelFlatEditor;
class TVelFunctionSchema;
class TVelGridEditor;
class TVelWorkflowInfo;

class Tfrm_sys_workflow_handle_flow_gaf : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_workflow_handle_flow_gaf, TVelForm)

public:
  explicit Tfrm_sys_workflow_handle_flow_gaf(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // Shows the step of the flow parameters ("流转参数.") of Session.
  void ShowStep(const TVelParameters& Session);
  QString HandleDescr() const;

  QLineEdit* edtFlowName;
  QLineEdit* edtFlowCaption;
  QLineEdit* edtNodeName;
  QLineEdit* edtFlowTo;
  QLineEdit* edtRaisePerson;
  QLineEdit* edtRaiseTime;
  QLineEdit* edtRaiseDescr;
  QPlainTextEdit* edtHandleDescr;
  QPushButton* btnOK;
  QPushButton* BitBtn1;
};

// The opinion dialog of Opinion ("同意", "驳回", ...) over the step of
// Session; true on OK with the typed opinion text.
bool ShowHandleOpinion(const TVelParameters& Session, const QString& Opinion, QString& HandleDescr);

class Tfrm_sys_workflow_handle_flow : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_workflow_handle_flow, TVelForm)

public:
  explicit Tfrm_sys_workflow_handle_flow(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_workflow_handle_flow() override;

  qint64 RefId() const { return FRefId; }
  void SetRefId(qint64 Value) { FRefId = Value; }
  qint64 FlowId() const { return FFlowId; }
  void SetFlowId(qint64 Value) { FFlowId = Value; }
  QString FlowType() const { return FFlowType; }
  void SetFlowType(const QString& Value) { FFlowType = Value; }
  TVelWorkflowInfo* FlowInfo() const { return FFlowInfo; }
  void SetFlowInfo(TVelWorkflowInfo* Value) { FFlowInfo = Value; }
  QString HandleOpinion() const { return FHandleOpinion; }
  QVariant SessionParamStr() const { return SessionParam.Str(); }
  void SetSessionParamStr(const QVariant& Value) { SessionParam.SetStr(Value); }
  const TVelParameters& Record() const { return RecordParam; }
  QString TableName() const { return FTableName; }
  QString CtrlId() const { return FCtrlId; }
  bool HasDetail() const { return FHasDetail; }
  TVelFlatEditor* InfoViewer() const { return FInfoViewer.get(); }
  TVelGridEditor* VoucherDetail() const { return FVoucherDetail.get(); }
  QTreeWidget* FlowLogGrid() const { return grd_flow_log; }
  QLabel* TitlePanel() const { return pnl_title; }
  QLabel* NoFormLabel() const { return FNoForm; }

  // The schema, the record view, the lines, the history; then the record.
  bool FormInit() override;
  // The record (its rows) into the views; the steps it went through.
  void LoadRecord();
  void btnAgreeClick();
  void btnRejectClick();

  QAction* btnAgree;
  QAction* btnReject;
  QAction* btn_exit;

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void LoadFlowLog();
  bool Approve(const QString& Opinion, const QString& Descr);

  qint64 FRefId = 0;
  qint64 FFlowId = 0;
  QString FFlowType;
  TVelWorkflowInfo* FFlowInfo = nullptr;
  QString FHandleOpinion;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
  QString FTableName;
  QString FKey;
  bool FHasDetail = false;
  QString FCtrlId;
  std::unique_ptr<TVelFlatEditor> FInfoViewer;
  std::unique_ptr<TVelGridEditor> FVoucherDetail;
  QToolBar* tbButtons;
  QLabel* pnl_title;
  QWidget* pnl_info;
  QWidget* pnl_controls;
  QWidget* pnl_detail;
  QWidget* pnl_blank;
  QLabel* FNoForm = nullptr;
  QTreeWidget* grd_flow_log;
};
