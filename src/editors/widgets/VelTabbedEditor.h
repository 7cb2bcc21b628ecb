#pragma once
// TVelTabbedEditor: the input editor with one tab page per edit group (for
// form definitions of the multi-page style). The page steps are shared
// with the tabbed query editor.
#include "editors/widgets/VelInputEditor.h"

class QTabWidget;

// One tab page per group: a page of the page control (made on the owner on
// first use) and on it a panel at top -5, which holds the group's controls.
QWidget* VelTabbedGroupBox(QTabWidget*& Pages, QWidget* Owner, const QString& Caption);
// ceil(largest page's cells / 20), at least 2 and the widest visible ColSpan.
int VelTabbedColumnCount(const TVelSingleEditor& Editor);
// The pages over the whole owner, the groups built on them and the owner
// sized to the panels (+15 wide, +30 high); dictionaries loaded.
void VelTabbedLayout(TVelSingleEditor& Editor, QTabWidget*& Pages);

class TVelTabbedEditor : public TVelInputEditor {
  VEL_CLASS(TVelTabbedEditor, TVelInputEditor)

public:
  using TVelInputEditor::TVelInputEditor;
  QTabWidget* PageControl() const { return FPageControl; }

  QWidget* CreateGroupBox(QWidget* AOwner, const QString& Caption) override;
  int GetColumnCount() override;
  void LayoutControls() override;

private:
  QTabWidget* FPageControl = nullptr;
};
