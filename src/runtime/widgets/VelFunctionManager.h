#pragma once
// Opens functions by name in the main window: the function tree built from
// the deploy list, one borderless window per open function in the host
// panel with a tab of its own, and non-visual functions run and freed.
#include "core/VelParameters.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

class QMenuBar;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TVelForm;
class TVelGlobalObjects;
class TVelImageList;

class TVelFunctionManager : public QObject {
  Q_OBJECT

public:
  // Objects: the catalogue and deploy list to use; null = the process-wide ones.
  explicit TVelFunctionManager(TVelGlobalObjects* Objects = nullptr);
  ~TVelFunctionManager() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant GrantParamStr() const { return FGrantParamStr; }
  void SetGrantParamStr(const QVariant& Value) { FGrantParamStr = Value; }

  void SetMainMenu(QMenuBar* Menu) { FMainMenu = Menu; }
  void SetTabsContainer(QWidget* Container) { FTabsContainer = Container; }
  void SetFormHost(QWidget* Host) { FFormHost = Host; }
  void SetFunctionTree(QTreeWidget* Tree) { FFunctionTree = Tree; }
  QWidget* FormHost() const { return FFormHost; }
  QTabBar* Tabs() const { return FTabs; }
  QTreeWidgetItem* RootNode() const { return FRootNode; }

  // Builds the function tree and the tabs.
  void Initialize();

  bool Exists(const QString& FunctionName) const;
  // Opens the function, or brings its open window to the front with the
  // new invoke parameters. True when a window was shown or a non-visual
  // function ran.
  bool Invoke(const QString& FunctionName, const QVariant& InvokeParamStr = QVariant());
  // Opens the function's window modally with the invoke values (e.g.
  // "功能调用.RefId", "功能调用.初始操作"); "系统中不存在功能“X”" for a name the
  // catalogue lacks. True when the window was shown.
  bool InvokeModal(const QString& FunctionName, const QVariant& InvokeParamStr = QVariant());
  // Closes every open window, the last opened first.
  void CloseAll();

  // The open windows, the one last seen last.
  std::vector<TVelForm*> OpenedForms() const;
  TVelForm* FindOpenedForm(int FunctionId) const;
  // The window the user saw last (null when none is open).
  TVelForm* ActiveForm() const;
  // Closes the active window (Ctrl+W, Ctrl+F4).
  void CloseActive();
  // Reads the active window's data again (F5).
  bool RefreshActive();
  // The function a tree node opens ("" for inner nodes).
  QString NodeFunction(QTreeWidgetItem* Node) const { return FNodeMappings.value(Node); }

private:
  struct Entry {
    int Id;
    QPointer<TVelForm> Form;
    QString Function;  // the catalogue name it was opened by
  };
  void BuildFunctionTree();
  // The catalogue row of a function; -1 after the message saying why not.
  int CatalogueRow(const QString& FunctionName);
  QString DisplayPathOf(const QString& FunctionName) const;
  // The global values a window of the function opens with.
  QVariant FunctionParams(const QString& DisplayPath) const;
  void CreateTabs();
  void AddTab(int Id, TVelForm* Form);
  void RemoveTab(int Id);
  void SelectTab(int Id);
  void Activate(int Id);
  // Only the active window is shown in the host: the others are hidden, so
  // nothing of theirs (a record-count strip, say) shows through.
  void ShowOnly(const TVelForm* Form);
  // The tree's selection follows the active window.
  void SelectNode(const QString& FunctionName);
  void CreateShortcuts();
  bool OpenFunction(const QString& DisplayPath, const QString& ClassName, const QVariant& InvokeParamStr, int FunctionId);
  void FormDestroyed(TVelForm* Form);
  void PublishFunctionInfo(int Row);
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  TVelGlobalObjects* FObjects;
  TVelParameters FGlobalParam;
  QVariant FGrantParamStr;
  QMenuBar* FMainMenu = nullptr;
  QWidget* FTabsContainer = nullptr;
  QWidget* FFormHost = nullptr;
  QTreeWidget* FFunctionTree = nullptr;
  QTabBar* FTabs = nullptr;
  QTreeWidgetItem* FRootNode = nullptr;
  std::unique_ptr<TVelImageList> FImageList;
  QHash<QTreeWidgetItem*, QString> FNodeMappings;
  std::vector<Entry> FOpenedForms;
  QString FOpeningFunction;  // catalogue name of the function OpenFunction creates
};

TVelFunctionManager* VelFunctionManager();
void SetVelFunctionManager(TVelFunctionManager* Manager);
