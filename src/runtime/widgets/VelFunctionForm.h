#pragma once
// The base of every schema-driven window. It adds to TVelForm what all
// form kinds share: the schema shown, the navigation, record and session
// parameter sets, the function's own parameters stored on the server, a
// data-dictionary cache, the toolbar-button and tree-node action managers,
// the column-link actions of its grids and the routing of named actions.
// It lays out no controls: each form kind builds its window and calls the
// operations below from its own FormInit.
#include "core/widgets/VelForm.h"
#include "definitions/VelBaseAction.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <memory>

class QKeyEvent;
class QLabel;
class QTimer;
class QToolBar;
class QWidget;
class TVelActionButtonManager;
class TVelActionNodeManager;
class TVelDataDicManager;
class TVelFunctionLinkManager;
class TVelFilterManager;
class TVelFunctionSchema;
class TVelQuickFilter;
class TVELDBGrids;
class TVelToolBarConfig;

// The results of a window's last business-server call, kept for the
// callers and tests that read them.
struct TVelCallResults {
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};

class TVelFunctionForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelFunctionForm, TVelForm)

public:
  explicit TVelFunctionForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelFunctionForm() override;

  // TVelForm's initialisation, then the navigation parameters, the
  // function parameters and the data-dictionary cache.
  bool FormInit() override;
  // An action node or a button named Action runs; an empty Action runs the selected
  // tree node.
  bool InvokeAction(const QString& Action) override;

  // The schema of the function from the session's schema cache.
  std::shared_ptr<TVelFunctionSchema> LoadFunctionSchema() const;
  // A schema instance of the window's own, built for the function of the
  // global parameters (a window that changes its schema must not change
  // the shared one). Raises what building raises.
  std::shared_ptr<TVelFunctionSchema> CreateOwnFunctionSchema() const;
  // Attaches the schema: its global parameters and the double-click action.
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema);
  const std::shared_ptr<TVelFunctionSchema>& FunctionSchema() const { return FFunctionSchema; }

  void CreateToolBarConfig(QToolBar* AToolBar);
  virtual void CreateButtonPanel(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* DataRepository) {}
  void CreateButtonManager(QToolBar* AToolBar, int StartIndex, IVelDataRepository* DataRepository, IVelActionGrid* Grid);
  void CreateNodeManager(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* DataRepository);
  // The quick filter over Grid's rows in Panel ("立即筛选" ticked when
  // "系统管理.是否立即搜索" is "是").
  void CreateQuickFilter(TVELDBGrids* Grid, QWidget* Panel);
  // One check box per schema filter in Panel (hidden without filters).
  void CreateFilterManager(QWidget* Panel);
  TVelQuickFilter* QuickFilter() const { return FQuickFilter; }
  TVelFilterManager* FilterManager() const { return FFilterManager.get(); }

  // The where clause of the query form "GBF" for the values of Parameters:
  // one term per edit with a match type whose name has a value, joined
  // with " and ". A numeric edit whose value is no plain number raises
  // "“<caption>”的值“x”不是有效的数字。".
  QString BuildQueryWhere(const TVelParameters& Parameters) const;
  // The value of "<所属系统>.<name>" of the first name present among the
  // global parameters; Required and none present raises
  // "参数“a, b”不存在，请在系统参数中予以定义。".
  QVariant GetFunctionParam(const QStringList& Names, bool Required) const;
  QVariant GetFunctionParam(const QString& Name, bool Required) const { return GetFunctionParam(QStringList{Name}, Required); }
  // True when the recordset has a field "selectcol" (capitals ignored).
  static bool HasSelectColumn(const QVariant& Recordset);

  void LoadFunctionParams();
  // Stores the function's parameters (taking their global values first
  // with CopyFromGlobals); Silent leaves a refusal unannounced (a window
  // saving on its way out).
  void SaveFunctionParams(bool CopyFromGlobals, bool Silent = false);
  void ApplyFunctionParams();
  bool HasFunctionParams() const;
  const TVelRecordsetPtr& FunctionParams() const { return FFunctionParams; }

  // What a form kind adds to a button's session beside the row's "rid"
  // and the table (the voucher window: the row's "vid").
  virtual void AddButtonSessionValues(TVelParameters& Session) const {}
  // Runs the toolbar button's action on Grid's current row: the record
  // parameters are the row without the table prefix, then every column's
  // value under its field name; the session holds the row's id, the table
  // and what AddButtonSessionValues adds. False without a button manager.
  TVelActionResult ExecuteButtonOnRow(const IVelActionGrid& Grid, const QString& TableName, const QString& ActionPath,
                                      QVariant& Rec);
  // Runs the selected tree node's action on Grid's current row: the record
  // parameters are every column's value under its field name, the session
  // the window's. False (arFalse) without a node manager.
  TVelActionResult ExecuteNodeOnRow(const IVelActionGrid& Grid, QVariant& Rec);
  // Every column of Grid with the current row's value, under its field name.
  static void AddGridColumnValues(const IVelActionGrid& Grid, TVelParameters& Target);

  // Runs the link action of a grid column (kept per grid and field).
  virtual void DoColumnLinkClick(IVelActionGrid* Sender, const QString& FieldName, const TVelActionInfo& Info);
  virtual void DoButtonClick(QObject* Sender, const QString& ActionPath) {}
  virtual void DoNodeClick(QObject* Sender) {}
  // Recomputes the enabled state of the toolbar buttons.
  virtual void UpdateButtonState();
  // Reads the window's data again (F5 in the function tree); false when
  // the window has nothing to read.
  virtual bool Refresh() { return false; }
  // Shows the global and session parameters in "参数查看" (F8).
  virtual void ShowParameters();
  // "选项": the function's parameters in the options dialog (read-only
  // below the administrator level); after OK they are saved.
  virtual void ShowOptions();
  // No form kind shows schema hints: none.
  virtual QLabel* GetHintPanel() const { return nullptr; }

  QVariant RecordParamstr() const;
  void SetRecordParamstr(const QVariant& Value);
  QVariant SessionParamstr() const;
  void SetSessionParamstr(const QVariant& Value);

  TVelParameters& NavParam() { return *FNavParam; }
  TVelParameters& RecordParam() { return *FRecordParam; }
  TVelParameters& SessionParam() { return *FSessionParam; }
  TVelParameters& Globals() { return *GlobalParam; }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager.get(); }
  TVelActionButtonManager* ButtonManager() const { return FButtonManager.get(); }
  TVelActionNodeManager* NodeManager() const { return FNodeManager.get(); }
  TVelToolBarConfig* ToolBarConfig() const { return FToolBarConfig.get(); }
  TVelBaseAction* ColumnLinkAction(const QString& Key) const;
  QString DblClickAction() const { return FDblClickAction; }
  QTimer* HintTimer() const { return FHintTimer; }

protected:
  // A window's first query runs from a timer once the window is both shown
  // and initialised: hosts show a window before its FormInit (to paint its
  // loading text) and process events in between, and FormInit may process
  // events too, so a timer started by the showing alone could fire on a
  // window not set up yet. FormInit ends with MarkFormReady(timer); the
  // window's showEvent starts the timer only when FormReady().
  void MarkFormReady(QTimer* FirstQuery);
  bool FormReady() const { return FFormReady; }

  void ShowNextHint();
  // F8 shows the parameters in the window kinds that set FParametersOnF8.
  void keyReleaseEvent(QKeyEvent* e) override;
  bool FParametersOnF8 = false;

  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelParameters> FNavParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  TVelRecordsetPtr FFunctionParams;
  std::unique_ptr<TVelDataDicManager> FDataDicManager;
  std::unique_ptr<TVelActionButtonManager> FButtonManager;
  std::unique_ptr<TVelActionNodeManager> FNodeManager;
  std::unique_ptr<TVelFunctionLinkManager> FFunctionLinkManager;
  std::unique_ptr<TVelToolBarConfig> FToolBarConfig;
  TVelQuickFilter* FQuickFilter = nullptr;  // owned by its panel
  std::unique_ptr<TVelFilterManager> FFilterManager;
  std::vector<std::pair<QString, std::unique_ptr<TVelBaseAction>>> FActions;
  QTimer* FHintTimer;
  int FHintIndex = 0;
  QString FDblClickAction;
  bool FFormReady = false;
};
