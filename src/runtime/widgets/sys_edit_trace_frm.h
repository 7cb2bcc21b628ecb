#pragma once
// "字段追溯": the sheets of another function in a window; the chosen row's
// value goes back into the edit whose trace button opened it.
#include "core/widgets/VelForm.h"
#include "editors/VelEditAction.h"

#include <QVariant>
#include <memory>

class QPushButton;
class QFrame;
class TVelFunctionSchema;
class TVelSheetManager;

class Tfrm_sys_edit_trace : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_edit_trace, TVelForm)

public:
  explicit Tfrm_sys_edit_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_edit_trace() override;

  // Loads the function named by "功能信息.功能名称" and builds its sheets.
  bool FormInit() override;

  QVariant SessionParamStr() const;
  // The editor's values; the sheets are queried again with them.
  void SetSessionParamStr(const QVariant& Value);
  // The active sheet's ReturnFullName field of the chosen row; Empty when
  // the sheet names none.
  QVariant ReturnValue() const;

  TVelSheetManager* SheetManager() const { return FSheetManager.get(); }
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QFrame* pnl_frm = nullptr;

private:
  std::unique_ptr<TVelParameters> FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelSheetManager> FSheetManager;
};

// The trace button's action: opens the trace window on the sheets of the
// function the button's Session names (the window is built once per button,
// since the editor keeps this action) and writes the chosen value.
class TVelEditTrace : public TVelEditAction {
  VEL_CLASS(TVelEditTrace, TVelEditAction)

public:
  TVelEditTrace();
  ~TVelEditTrace() override;
  bool GetSuggestCache() const override { return true; }
  void Execute() override;
  Tfrm_sys_edit_trace* PopupForm() const { return FPopupForm.get(); }

private:
  std::unique_ptr<Tfrm_sys_edit_trace> FPopupForm;
};
