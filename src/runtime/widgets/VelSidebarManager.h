#pragma once
// A collapsible side panel at the right of a list: a toggle button and,
// while expanded, 200 px of tabs of related functions of the current
// record (its attachments, its business flow or any description added).
// The tabs' windows are made on first show, as below a list; their key
// values are read from the session under the master field's own name
// ("rid", "vid", "sCustomerCode"), i.e. the row without the table prefix.
#include "core/VelParameters.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QSplitter;
class QToolButton;
class QWidget;
class TVelRelFunctionInfo;
class TVelRelFunctionManager;

class TVelSidebarManager : public QObject {
  Q_OBJECT

public:
  // The panel becomes the last pane of a splitter Parent (the handle is
  // locked while it is collapsed) or goes at the right end of Parent's box
  // layout; collapsed and invisible until Initialize finds descriptions.
  explicit TVelSidebarManager(QWidget* Parent);
  ~TVelSidebarManager() override;

  // A description the caller keeps.
  void Add(TVelRelFunctionInfo* Info);
  // "附件": the record's files (rid → sys_attach_file.iRid).
  void AddAttachment(const QString& TableName);
  // "业务流程": the record's business flow (vid → sys_flow_to.iRefId) of the
  // function named by the global "功能信息.功能名称".
  void AddFunctionFlow(const QString& TableName);
  // One tab per description; the panel shows when there is one.
  void Initialize();
  // The active tab follows the session's row, only while expanded.
  void Refresh();

  int ActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int Value);
  int Count() const;
  bool Enabled() const { return FEnabled; }
  // Enables or disables the tabs (the parent: exactly with a current row).
  void SetEnabled(bool Value);
  bool Expanded() const { return FExpanded; }
  // What the toggle button does: the first expansion shows tab 0, later
  // ones the tab chosen last, refreshed for the current row.
  void SetExpanded(bool Value);
  QVariant GlobalParamstr() const;
  void SetGlobalParamstr(const QVariant& Value);
  QVariant SessionParamstr() const;
  void SetSessionParamstr(const QVariant& Value);

  QWidget* HostPanel() const { return FHostPanel; }
  QToolButton* ToggleButton() const { return FToggle; }
  TVelRelFunctionManager* Tabs() const { return FTabs.get(); }
  TVelRelFunctionInfo* AttachmentInfo() const { return FAttachmentInfo.get(); }
  TVelRelFunctionInfo* FunctionFlowInfo() const { return FFunctionFlowInfo.get(); }

  static constexpr int PanelWidth = 200;

private:
  void LockHandle(bool Locked);

  QPointer<QWidget> FHostPanel;
  QPointer<QSplitter> FSplitter;
  QToolButton* FToggle;
  QWidget* FContent;
  std::unique_ptr<TVelRelFunctionManager> FTabs;
  std::unique_ptr<TVelRelFunctionInfo> FAttachmentInfo;
  std::unique_ptr<TVelRelFunctionInfo> FFunctionFlowInfo;
  int FActiveIndex = -1;
  bool FEnabled = true;
  bool FExpanded = false;
};
