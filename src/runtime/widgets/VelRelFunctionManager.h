#pragma once
// The related functions of a list, one tab each: a tab's child window (a
// TVelRelChildForm of the description's class) is made the first time the
// tab shows and is refreshed with the key values of the parent's current
// row, read from the session parameters under "<master table>_<master
// field>".
#include "core/VelParameters.h"

#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;
class TVelRelChildForm;
class TVelFunctionSchema;
class TVelRelFunctionInfo;
class IVelActionGrid;

class TVelRelFunctionManager : public QObject {
  Q_OBJECT

public:
  // The tabs fill Parent.
  explicit TVelRelFunctionManager(QWidget* Parent);
  ~TVelRelFunctionManager() override;

  // A description of the schema (borrowed).
  void Add(TVelRelFunctionInfo* Info);
  // One tab per description, captioned with its caption, no child yet.
  void Initialize();
  // Shows the active tab again: its child follows the session's row.
  void Refresh();

  int ActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int Value);
  // Whether the children may be used and refreshed (off while the parent
  // has no current row).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  // The side panel's way: key values read under the master field's own
  // name ("rid"), every key written quoted, and a class this program does
  // not have refused like one not derived from TVelRelChildForm.
  void SetSidePanel(bool Value) { FSidePanel = Value; }

  QTabWidget* PageControl() const { return FPageControl; }
  int Count() const { return int(FInfos.size()); }
  // The child of tab Index, or nullptr while the tab has not shown.
  TVelRelChildForm* OpenedForm(int Index) const;
  // The key values of description Index from the session parameters.
  QStringList KeyValues(int Index) const;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void ShowTab(int Index);
  TVelRelChildForm* CreateChild(int Index, QWidget* Page);
  void FitChild(int Index);

  QPointer<QWidget> FParent;
  QPointer<QTabWidget> FPageControl;
  std::vector<TVelRelFunctionInfo*> FInfos;
  std::vector<QPointer<QWidget>> FOpenedForms;  // the children (TVelRelChildForm)
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
  int FActiveIndex = 0;
  bool FEnabled = true;
  bool FShowing = false;
  bool FSidePanel = false;
};

// The manager of a list window's related functions on Panel (shown), with
// every description of the schema but those captioned in SideCaptions
// (they go to the side panel), and the first tab made at once: without a
// refresh when Enabled is false (no row yet), refreshed when it is true;
// nullptr, Panel left alone, when no description is left.
std::unique_ptr<TVelRelFunctionManager> VelCreateRelFunctions(const TVelFunctionSchema& Schema, QWidget* Panel,
                                                              const QVariant& GlobalParamstr, bool Enabled = false,
                                                              const QStringList& SideCaptions = {});
// The grid's current row to the children, under its full field names and
// under the names without "<TableName>_"; with FollowEnabled the children
// are disabled without a row, otherwise Enabled is left as it is. An error
// of the child is shown in a box "信息".
void VelRelFunctionsFollowRow(TVelRelFunctionManager* Manager, const IVelActionGrid& Grid, const QString& TableName,
                              bool FollowEnabled = true);
// The captions of the related functions a list shows in its side panel
// instead of below it: the function parameter "侧边栏", captions separated
// by commas, semicolons or "、".
QStringList VelSidebarCaptions(const QVariant& FunctionParam);
