#pragma once
// "输入": the query-condition dialog of a function. It lays out the edits
// of the function's query form "GBF" with a query editor (tab pages when
// the form is drawn on several cards) and answers the entered values with
// the SQL condition built from them ("wherestr"). Query buttons and query
// nodes make it by its class name; the analysis windows use it as their
// filter dialog. Callers make it once and show it again, so the edits keep
// the last entries.
#include "editors/widgets/VelSessionDialog.h"

#include <memory>

class QFrame;
class QPushButton;
class TVelQueryEditor;

class Tfrm_sys_gbf : public TVelSessionDialog {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_gbf, TVelSessionDialog)

public:
  explicit Tfrm_sys_gbf(QWidget* AOwner = nullptr);
  ~Tfrm_sys_gbf() override;

  // The editor on a panel at 8, 8, filled with its defaults; "确定" and
  // "取消" below its right end; the window sized around them.
  void FormInit() override;
  // The condition of the filled edits; empty without an editor.
  QString WhereString() const;
  // "确定": the editor's check, then OnValidate (given SessionParamstr);
  // closes with OK when both pass.
  void Confirm();

  QFrame* ControlsPanel() const { return FControlsPanel; }
  QPushButton* ConfirmButton() const { return FConfirmButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  TVelQueryEditor* QueryEditor() const { return FQueryEditor.get(); }

protected:
  // The editor's values and "wherestr".
  QVariant GetSessionParamstr() override;
  // Shows those values in the edits.
  void DoSetSessionParamstr(const QVariant& Value) override;
  void showEvent(QShowEvent* e) override;

private:
  QFrame* FControlsPanel = nullptr;
  QPushButton* FConfirmButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  std::unique_ptr<TVelQueryEditor> FQueryEditor;
};
