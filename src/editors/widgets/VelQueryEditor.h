#pragma once
// TVelQueryEditor: the query-condition form of a function ("GBF") as input
// controls, and from the filled controls an SQL condition (WhereString)
// and a parameter string with the values. Each query edit becomes one
// optional copy; a range becomes two ("从" and "至") with the _Beg/_End
// names. Embedded in a screen it shows its fields in one column without
// group boxes. TVelTabbedQueryEditor puts one group per tab page.
#include "editors/VelQueryWhere.h"
#include "editors/widgets/VelInputEditor.h"

class QTabWidget;

class TVelQueryEditor : public TVelSingleEditor {
  VEL_CLASS(TVelQueryEditor, TVelSingleEditor)

public:
  using TVelSingleEditor::TVelSingleEditor;

  bool Embeded() const { return FEmbeded; }
  void SetEmbeded(bool Value) { FEmbeded = Value; }
  const TVelEditorNotify& OnEnter() const { return FOnEnter; }
  void SetOnEnter(TVelEditorNotify Value) { FOnEnter = std::move(Value); }
  const TVelEditorNotify& OnExit() const { return FOnExit; }
  void SetOnExit(TVelEditorNotify Value) { FOnExit = std::move(Value); }
  // Kept for the dialogs that host the editor; the editor raises neither.
  const TVelEditorNotify& OnConfirm() const { return FOnConfirm; }
  void SetOnConfirm(TVelEditorNotify Value) { FOnConfirm = std::move(Value); }
  const TVelEditorNotify& OnCancel() const { return FOnCancel; }
  void SetOnCancel(TVelEditorNotify Value) { FOnCancel = std::move(Value); }

  void Initialize() override;
  // Also refuses a text that is no number in a numeric field
  // ("“<caption>”必须是数字。").
  bool Validate() override;
  // The condition of the filled edits, joined with " and ".
  QString WhereString() const;
  // The terms WhereString is built from (one per query edit, in order).
  std::vector<TVelQueryTerm> QueryTerms() const;
  // The single-record values, "wherestr", and each value again under the
  // edit's FullName.
  QVariant GetSessionParamstr() const override;
  void LayoutControls() override;
  void EditEnter(QObject* Sender) override;
  void EditExit(QObject* Sender) override;

protected:
  bool ZeroNumberDefaults() const override { return false; }

private:
  TVelEditorNotify FOnCancel, FOnConfirm, FOnEnter, FOnExit;
  bool FEmbeded = false;
};

class TVelTabbedQueryEditor : public TVelQueryEditor {
  VEL_CLASS(TVelTabbedQueryEditor, TVelQueryEditor)

public:
  using TVelQueryEditor::TVelQueryEditor;
  QTabWidget* PageControl() const { return FPageControl; }

  QWidget* CreateGroupBox(QWidget* AOwner, const QString& Caption) override;
  int GetColumnCount() override;
  void LayoutControls() override;

private:
  QTabWidget* FPageControl = nullptr;
};
