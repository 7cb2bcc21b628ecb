#pragma once
// "视角容器": a function whose schema lists other functions (views) that show
// the same business matter from different angles. One view is shown at a
// time in the host panel, chosen from the drop-down "视角切换:"; views open on
// first choice and stay open behind the current one. The default view
// ("设为缺省视角") is kept per user in the function configuration and shown
// 200 ms after the window opened. Closing any view closes the container.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <QMap>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;
class TVelFunctionConfig;
class TVelFunctionHost;
class TVelFunctionSchema;

class Tfrm_sys_view_container : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_view_container, TVelForm)

public:
  Tfrm_sys_view_container(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_view_container() override;

  bool FormInit() override;
  // The start timer: shows the stored default view, or the first one.
  void tm_delayTimer();
  // Shows the view of the selected list entry.
  void cboItemsChange();
  // Makes the selected view the default, or clears a default it was.
  void chkSetAsDefaultClick();

  // The schema to use instead of the session's schema cache (tests).
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) { FunctionSchema = Schema; }

  QComboBox* Items() const { return cboItems; }
  QLabel* HintPanel() const { return pnl_hint; }
  QCheckBox* SetAsDefault() const { return chkSetAsDefault; }
  QWidget* HostPanel() const { return pnl_host; }
  QTimer* DelayTimer() const { return tm_delay; }
  TVelFunctionHost* FunctionHost() const { return FFunctionHost.get(); }
  TVelFunctionConfig* FunctionConfig() const { return FFunctionConfig.get(); }
  // The function name of the view at a list index ("" when none).
  QString ViewAt(int Index) const { return IndexMappings.value(Index); }

private:
  void ShowView(const QString& FunctionName);
  void ViewClosed();
  void SaveAndCloseViews();

  QMap<int, QString> IndexMappings;
  std::shared_ptr<TVelFunctionSchema> FunctionSchema;
  std::unique_ptr<TVelFunctionConfig> FFunctionConfig;
  std::unique_ptr<TVelFunctionHost> FFunctionHost;
  QComboBox* cboItems;
  QLabel* pnl_hint;
  QCheckBox* chkSetAsDefault;
  QLineEdit* edt_blank;
  QWidget* pnl_host;
  QTimer* tm_delay;
  bool FClosing = false;
};
