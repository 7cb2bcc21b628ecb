/*
 * Puts a narrow toggle button beside a window's content and opens a panel of related-function tabs
 * from it. Entries are added first, then Initialize builds the tabs and shows the panel if there
 * are entries. SetExpanded drives the rest: it sets the arrow, the width limits and the splitter,
 * then activates the remembered tab. FActiveIndex is kept while the panel is collapsed, so the
 * next expansion can open the right tab. The tab manager holds the global and session parameters;
 * the accessors here pass them through.
 */
#include "runtime/widgets/VelSidebarManager.h"

#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelRelFunctionManager.h"

#include <QBoxLayout>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Parent must not be null: when it is not a splitter, its layout is read. The QObject itself gets
// no parent, so whoever creates this manager has to delete it, while the host panel is a child of
// Parent.
TVelSidebarManager::TVelSidebarManager(QWidget* Parent) : QObject(nullptr) {
  FHostPanel = new QWidget(Parent);
  FHostPanel->setObjectName(QStringLiteral("pnl_sidebar"));
  auto* row = new QHBoxLayout(FHostPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  FToggle = new QToolButton(FHostPanel);
  FToggle->setObjectName(QStringLiteral("btn_sidebar"));
  FToggle->setCheckable(true);
  FToggle->setArrowType(Qt::LeftArrow);
  FToggle->setToolTip(QStringLiteral("展开或收起侧边栏"));
  FToggle->setFixedWidth(12);
  FToggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  row->addWidget(FToggle);
  FContent = new QWidget(FHostPanel);
  FContent->setObjectName(QStringLiteral("pnl_sidebar_tabs"));
  FContent->setMinimumWidth(80);
  FContent->hide();
  row->addWidget(FContent, 1);
  FTabs = std::make_unique<TVelRelFunctionManager>(FContent);
  FTabs->SetSidePanel(true);
  // The manager shows a chosen tab itself; the panel remembers it.
  connect(FTabs->PageControl(), &QTabWidget::currentChanged, this, [this](int index) {
    // The test of FExpanded keeps changes made while collapsed, such as tabs being added, from
    // counting as a choice.
    if (index >= 0 && FExpanded) FActiveIndex = index;
  });
  // clicked is emitted for a user's click and not by setChecked, so SetExpanded can set the button
  // without being called again.
  connect(FToggle, &QToolButton::clicked, this, [this](bool on) { SetExpanded(on); });

  FSplitter = qobject_cast<QSplitter*>(Parent);
  if (FSplitter) {
    FSplitter->addWidget(FHostPanel);
    FSplitter->setStretchFactor(FSplitter->indexOf(FHostPanel), 0);
    // Dragging the splitter handle cannot shrink the panel to nothing, which would hide the toggle
    // button too.
    FSplitter->setCollapsible(FSplitter->indexOf(FHostPanel), false);
  } else if (auto* box = qobject_cast<QBoxLayout*>(Parent->layout())) {
    box->addWidget(FHostPanel);
  }
  FHostPanel->setMaximumWidth(FToggle->width());
  // Stays hidden until Initialize finds at least one entry.
  FHostPanel->hide();
  LockHandle(true);
}

TVelSidebarManager::~TVelSidebarManager() {
  // The tabs were built on FContent, inside the host panel, so they go before the panel is
  // deleted.
  FTabs.reset();
  delete FHostPanel.data();
}

void TVelSidebarManager::Add(TVelRelFunctionInfo* Info) { FTabs->Add(Info); }

// Links rid of the given table with iRid of sys_attach_file. The info is held in a member because
// Add passes just a raw pointer.
void TVelSidebarManager::AddAttachment(const QString& TableName) {
  FAttachmentInfo = std::make_unique<TVelRelFunctionInfo>();
  FAttachmentInfo->SetCaption(QStringLiteral("附件"));
  FAttachmentInfo->SetFunctionName(QStringLiteral("系统管理-附件管理"));
  FAttachmentInfo->SetFunctionClassName(QStringLiteral("Tfrm_sys_attachment"));
  FAttachmentInfo->AddRelation(TableName, QStringLiteral("rid"), QStringLiteral("sys_attach_file"), QStringLiteral("iRid"), rpAK);
  Add(FAttachmentInfo.get());
}

// Takes the function name from the tabs' global parameters, so SetGlobalParamstr has to be called
// before this.
void TVelSidebarManager::AddFunctionFlow(const QString& TableName) {
  FFunctionFlowInfo = std::make_unique<TVelRelFunctionInfo>();
  FFunctionFlowInfo->SetCaption(QStringLiteral("业务流程"));
  FFunctionFlowInfo->SetFunctionName(
      TVelParameters(FTabs->GlobalParamstr()).GetValue(QStringLiteral("功能信息.功能名称")).toString());
  FFunctionFlowInfo->SetFunctionClassName(QStringLiteral("Tfrm_sys_function_flow"));
  FFunctionFlowInfo->AddRelation(TableName, QStringLiteral("vid"), QStringLiteral("sys_flow_to"), QStringLiteral("iRefId"), rpAK);
  Add(FFunctionFlowInfo.get());
}

void TVelSidebarManager::Initialize() {
  if (FTabs->Count() == 0) return;
  FTabs->Initialize();
  FHostPanel->show();
}

int TVelSidebarManager::Count() const { return FTabs->Count(); }

// A collapsed panel is not refreshed; expanding it activates the remembered tab again.
void TVelSidebarManager::Refresh() {
  if (FExpanded && FActiveIndex >= 0) FTabs->Refresh();
}

// Stores the index itself, since the tab handler ignores changes while the panel is collapsed.
void TVelSidebarManager::SetActiveIndex(int Value) {
  FActiveIndex = Value;
  FTabs->SetActiveIndex(Value);
}

// Disables the tabs but not the toggle, so the panel can still be opened and closed.
void TVelSidebarManager::SetEnabled(bool Value) {
  FEnabled = Value;
  FTabs->PageControl()->setEnabled(Value);
}

// In a QSplitter the handle with a widget's index lies in front of that widget, and the one at 0
// is not shown, so there is nothing to lock for the first widget.
void TVelSidebarManager::LockHandle(bool Locked) {
  if (!FSplitter) return;
  const int index = FSplitter->indexOf(FHostPanel);
  if (index > 0) FSplitter->handle(index)->setEnabled(!Locked);
}

void TVelSidebarManager::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  FToggle->setChecked(Value);
  FToggle->setArrowType(Value ? Qt::RightArrow : Qt::LeftArrow);
  FContent->setVisible(Value);
  LockHandle(!Value);
  // The limit has to be lifted before setSizes, or the splitter would hold the panel at the
  // toggle's width.
  FHostPanel->setMaximumWidth(Value ? QWIDGETSIZE_MAX : FToggle->width());
  if (Value && FSplitter) {
    // The panel opens 200 px wide; the list gives the room.
    QList<int> sizes = FSplitter->sizes();
    const int index = FSplitter->indexOf(FHostPanel);
    const int wanted = FToggle->width() + PanelWidth;
    // A panel that is already wide enough keeps its size. With sizes 800 and 12 and 212 wanted,
    // the neighbour drops to 600 and the panel gets 212; qMax stops the neighbour at 0 when it has
    // less to give.
    if (index > 0 && sizes[index] < wanted) {
      sizes[index - 1] = qMax(0, sizes[index - 1] - (wanted - sizes[index]));
      sizes[index] = wanted;
      FSplitter->setSizes(sizes);
    }
  } else if (Value) {
    // In a box layout there are no sizes to set, so a minimum width makes the room; collapsing
    // sets it back to 0.
    FHostPanel->setMinimumWidth(FToggle->width() + PanelWidth);
  }
  if (!Value) {
    FHostPanel->setMinimumWidth(0);
    return;
  }
  if (Count() == 0) return;
  // The first expansion shows tab 0; later ones the tab chosen last,
  // which follows the row chosen while the panel was collapsed.
  SetActiveIndex(FActiveIndex < 0 ? 0 : FActiveIndex);
}

QVariant TVelSidebarManager::GlobalParamstr() const { return FTabs->GlobalParamstr(); }
void TVelSidebarManager::SetGlobalParamstr(const QVariant& Value) { FTabs->SetGlobalParamstr(Value); }
QVariant TVelSidebarManager::SessionParamstr() const { return FTabs->SessionParamstr(); }
void TVelSidebarManager::SetSessionParamstr(const QVariant& Value) { FTabs->SetSessionParamstr(Value); }
