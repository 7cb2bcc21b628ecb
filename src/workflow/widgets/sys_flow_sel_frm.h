#pragma once
// The two choice lists of a raise: "业务流程选择" (the flows of a function,
// name and description) and "传递规则选择" (its transfer rules). "确定" is
// enabled while a row is selected; a double click presses it.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <memory>
#include <vector>

class QPushButton;
class QTreeWidget;
class TVelWorkflowInfo;

class TVelWorkflowChoiceForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelWorkflowChoiceForm, TVelForm)

public:
  explicit TVelWorkflowChoiceForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  void Add(const QString& Caption, const QString& Description);
  // The caption of the selected row ("" when none is).
  QString Chosen() const;

  QTreeWidget* lvItems;
  QPushButton* btnOK;
  QPushButton* BitBtn1;

protected:
  void SetPrompt(const QString& Caption, const QString& Prompt, const QString& NoChoice);

private:
  void Confirm();
  QString FNoChoice;
  class QLabel* FPrompt;
};

class Tfrm_sys_flow_sel : public TVelWorkflowChoiceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_flow_sel, TVelWorkflowChoiceForm)

public:
  explicit Tfrm_sys_flow_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

class Tfrm_sys_transfer_sel : public TVelWorkflowChoiceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_transfer_sel, TVelWorkflowChoiceForm)

public:
  explicit Tfrm_sys_transfer_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

// The flow the user chose (true on OK).
bool ShowFlowChoice(const std::vector<std::unique_ptr<TVelWorkflowInfo>>& Flows, QString& FlowName);
// The transfer rule the user chose, from the rows sTransferName / sDescr.
bool ShowTransferChoice(TVelRecordset& Transfers, QString& TransferName);
