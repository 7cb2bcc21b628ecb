#pragma once
// The flow actions of a function's toolbar:
//   TVelFlow, TVelShare, TVelTransfer   the selected records raised into an
//       approval flow (流转), distributed to users (分发) or passed on by a
//       transfer rule (传递): the handler asks once, then each record id of
//       the selection is raised once, in selection order, under a progress
//       window ("正在进行处理 (%d / %d)");
//   TVelFlowApprove, TVelFlowReject, TVelFlowAbort   the current step of a
//       list of steps agreed, rejected or aborted with an opinion;
//   TVelWorkflowApproveFlow   the current step handled on its record, in the
//       approval window (enabled on a step waiting for the current user).
// The business server decides every step; the checks here give the message.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_data_share;
class TVelFunctionSchema;
class TVelProgressIndicator;
class TVelWorkflowBase;
class TVelWorkflowFlow;
class TVelWorkflowShare;
class TVelWorkflowTransfer;

class TVelBaseFlow : public TVelActionButton {
  VEL_CLASS(TVelBaseFlow, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Writes the action's strings and schema into a new handler of the class
  // and initialises it.
  std::unique_ptr<TVelWorkflowBase> CreateWorkflow(const QString& HandlerClass);
  // The record raised by the kept handler with the action's current sets.
  virtual bool ProcessRecord(qint64 RefId);
  // Each selected row's record raised once (see above).
  virtual void ProcessSelectedRows(TVelProgressIndicator* Progress);
  TVelWorkflowBase* WorkflowBase() const { return FWorkflowBase; }

protected:
  // The handler kept from the first run, asked for its settings, then the
  // selection raised; CheckCurrent refuses a current row under way.
  TVelActionResult RaiseSelected(QVariant& rec, std::unique_ptr<TVelWorkflowBase>& Handler, const QString& HandlerClass,
                                 const QString& Caption, bool CheckCurrent);
  TVelWorkflowBase* FWorkflowBase = nullptr;
  QString FTableName;
};

class TVelFlow : public TVelBaseFlow {
  VEL_CLASS(TVelFlow, TVelBaseFlow)
public:
  TVelFlow();
  ~TVelFlow() override;
  TVelActionResult Execute(QVariant& rec) override;

private:
  std::unique_ptr<TVelWorkflowBase> FFlow;
};

class TVelShare : public TVelBaseFlow {
  VEL_CLASS(TVelShare, TVelBaseFlow)
public:
  TVelShare();
  ~TVelShare() override;
  TVelActionResult Execute(QVariant& rec) override;

private:
  std::unique_ptr<TVelWorkflowBase> FShare;
};

class TVelTransfer : public TVelBaseFlow {
  VEL_CLASS(TVelTransfer, TVelBaseFlow)
public:
  TVelTransfer();
  ~TVelTransfer() override;
  TVelActionResult Execute(QVariant& rec) override;

private:
  std::unique_ptr<TVelWorkflowBase> FTransfer;
};

class TVelFlowHandle : public TVelActionButton {
  VEL_CLASS(TVelFlowHandle, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  virtual QString GetOpinion() const { return QString(); }
  // What the user is told once the step is handled.
  virtual QString DoneMessage() const { return QString(); }

protected:
  // No grant: the server allows a step only to the user it waits for.
  QString GetGrantName() const override { return QString(); }
};

class TVelFlowApprove : public TVelFlowHandle {
  VEL_CLASS(TVelFlowApprove, TVelFlowHandle)
public:
  QString GetOpinion() const override;
  QString DoneMessage() const override;
};

class TVelFlowReject : public TVelFlowHandle {
  VEL_CLASS(TVelFlowReject, TVelFlowHandle)
public:
  QString GetOpinion() const override;
  QString DoneMessage() const override;
};

class TVelFlowAbort : public TVelFlowHandle {
  VEL_CLASS(TVelFlowAbort, TVelFlowHandle)
public:
  QString GetOpinion() const override;
  QString DoneMessage() const override;
};

class TVelWorkflowApproveFlow : public TVelActionButton {
  VEL_CLASS(TVelWorkflowApproveFlow, TVelActionButton)
public:
  TVelWorkflowApproveFlow();
  ~TVelWorkflowApproveFlow() override;
  TVelActionResult Execute(QVariant& rec) override;
  int SchemaCount() const;

protected:
  bool GetEnabled() const override;

private:
  struct TSchemaCache;
  std::unique_ptr<TSchemaCache> FSchemaCaches;
  QString FTableName;
};

// TVelWorkflowNewFlow (新建申请, always enabled): the window "新建" stays
// open for several applications; each filled form is added to its
// function as a new record, raised into the flow the user picks, and its
// steps appended to the action's list.
class TVelWorkflowNewFlow : public TVelActionButton {
  VEL_CLASS(TVelWorkflowNewFlow, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // One application: the flow asked, the record added, the flow raised,
  // the record's steps appended. False when any of them did not happen.
  bool CreateApplication(QObject* Sender, const QVariant& ParamStr, TVelFunctionSchema* Schema);

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};

// TVelDataShare (数据分发): the selected records shared with the users ticked
// in "数据分发" with the ticked rights; the users holding a record already
// keep their shares. The server keeps and enforces the rights.
class TVelDataShare : public TVelActionButton {
  VEL_CLASS(TVelDataShare, TVelActionButton)
public:
  TVelDataShare();
  ~TVelDataShare() override;
  TVelActionResult Execute(QVariant& rec) override;

private:
  std::unique_ptr<Tfrm_sys_data_share> frm_data_share;
  QString FTableName;
};
