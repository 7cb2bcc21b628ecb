#pragma once
// "数据关联": one record with the rows of its related functions below. The
// target function's form "Info" shows the record read-only at the top
// (none without that form); its related child functions fill the rest, one
// tab each, the first selected 300 ms after the window shows.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <memory>

class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;
class TVelFlatEditor;
class TVelFunctionSchema;
class TVelRelFunctionManager;

class Tfrm_sys_related_sheet : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_related_sheet, TVelForm)

public:
  explicit Tfrm_sys_related_sheet(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_related_sheet() override;

  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  // The target function's schema, the related tabs and the "Info" editor.
  bool FormInit() override;

  TVelFlatEditor* InfoEditor() const { return FInfoEditor.get(); }
  TVelRelFunctionManager* RelFunctionManager() const { return FRelFunctionManager.get(); }
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema.get(); }
  QWidget* TopPanel() const { return pnl_top; }
  QWidget* InfoPanel() const { return pnl_info; }
  QTimer* Timer() const { return tm_show; }
  QToolButton* btnClose;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void ShowFirstTab();

  QWidget* pnl_top;
  QWidget* pnl_info;
  QWidget* pnl_detail;
  QStatusBar* stb_status;
  QTimer* tm_show;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelRelFunctionManager> FRelFunctionManager;
  std::unique_ptr<TVelFlatEditor> FInfoEditor;
};
