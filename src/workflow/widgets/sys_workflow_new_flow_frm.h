#pragma once
// "新建": applications composed on business forms. The tree lists the
// catalogue's functions of kind "业务表单" by system; a click lays out the
// chosen function's "GAF" form (two fields a line), "申请" hands the filled
// form to OnNewForm and clears it for the next application, "打印" prints
// the form as the function's report "申请单". The window stays open for
// several applications and keeps up to 20 form schemas.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVelDataDicManager;
class TVelFlatEditor;
class TVelFunctionSchema;

// What to do with a filled form: true when it was taken (the form is then
// cleared for the next application).
using TVelNewFormEvent = std::function<bool(QObject* Sender, const QVariant& ParamStr, TVelFunctionSchema* Schema)>;

class Tfrm_sys_workflow_new_flow : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_workflow_new_flow, TVelForm)

public:
  explicit Tfrm_sys_workflow_new_flow(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_workflow_new_flow() override;

  const TVelNewFormEvent& OnNewForm() const { return FOnNewForm; }
  void SetOnNewForm(TVelNewFormEvent Value) { FOnNewForm = std::move(Value); }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  void SetDataDicManager(TVelDataDicManager* Value) { FDataDicManager = Value; }
  // The catalogue to list; without one the session's catalogue is read.
  void SetFunctions(const TVelRecordsetPtr& Rows) { FFunctions = Rows; }

  // The editor's values merged into the window's session set; written,
  // merged and given to the editor.
  QVariant SessionParamstr();
  void SetSessionParamstr(const QVariant& Value);

  // The form tree of the catalogue's business forms.
  bool FormInit() override;
  // A click on a form node: asks about unsaved changes, then lays out the
  // form. False when nothing changed (not a form node, or 取消).
  bool SelectForm(QTreeWidgetItem* Node);
  // Lays out the form of the function (its schema kept or built).
  void LoadForm(const QString& FunctionName);
  // 申请: a valid form handed to OnNewForm; true when it was taken.
  bool btn_okClick();
  // 打印: the report "申请单" over three empty rows.
  void btn_printClick();
  // The session values the print hands the report: the form's values with
  // '' for every empty field of the form.
  QVariant PrintParamstr();

  QTreeWidgetItem* FormNode(const QString& Caption) const;
  QString FunctionOf(QTreeWidgetItem* Node) const { return FormNodes.value(Node); }
  TVelFlatEditor* InputEditor() const { return FInputEditor.get(); }
  TVelFunctionSchema* Schema() const { return FSchema; }
  QStringList SchemaNames() const;
  QLabel* TitlePanel() const { return pnl_title; }
  QLabel* HintLabel() const { return FHint; }

  QTreeWidget* tvForms;
  QLabel* pnl_title;
  QWidget* pnl_form;
  QPushButton* btn_ok;
  QPushButton* btn_print;
  QPushButton* BitBtn2;

private:
  struct TSchemas;
  TVelRecordsetPtr Catalogue();
  void SetButtons(bool Enabled);

  TVelNewFormEvent FOnNewForm;
  TVelDataDicManager* FDataDicManager = nullptr;
  TVelRecordsetPtr FFunctions;
  TVelFunctionSchema* FSchema = nullptr;
  std::unique_ptr<TSchemas> Schemas;
  QHash<QTreeWidgetItem*, QString> FormNodes;
  TVelImageList ImageList;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  QWidget* ControlsPanel = nullptr;
  QLabel* FHint = nullptr;
  std::unique_ptr<TVelFlatEditor> FInputEditor;
};
