/*
 * Lays out an editor's groups as pages of one tab control. The work is in free functions that take
 * the page control by reference and create it when it is still null; the TVelTabbedEditor methods
 * just pass in their own pointer. The layout step builds the groups first, then sizes the owner
 * from the finished panels and loads the dictionaries last.
 */
#include "editors/widgets/VelTabbedEditor.h"

#include "definitions/VelEditUtils.h"

#include <QFrame>
#include <QTabWidget>
#include <cmath>

QWidget* VelTabbedGroupBox(QTabWidget*& Pages, QWidget* Owner, const QString& Caption) {
  if (!Pages) Pages = new QTabWidget(Owner);
  auto* page = new QWidget;
  Pages->addTab(page, Caption);
  auto* panel = new QFrame(page);
  panel->setFrameShape(QFrame::NoFrame);
  panel->move(0, -5);
  return panel;
}

int VelTabbedColumnCount(const TVelSingleEditor& Editor) {
  int widest = 1, largest = 0;
  QStringList pages;
  for (int i = 0; i < Editor.EditInfoCount(); ++i) {
    const QString g = Editor.GetEditInfo(i)->Group();
    bool seen = false;
    // Group names differing only in case share a page, as in the count below.
    for (const QString& p : pages) seen = seen || p.compare(g, Qt::CaseInsensitive) == 0;
    if (!seen) pages << g;
  }
  for (const QString& page : pages) {
    int cells = 0;
    for (int i = 0; i < Editor.EditInfoCount(); ++i) {
      const TVelEditInfo* info = Editor.GetEditInfo(i);
      if (!info->Visible() || info->Group().compare(page, Qt::CaseInsensitive) != 0) continue;
      // A span of 0 counts as 1, so an info of 0 × 3 takes 3 cells.
      cells += std::max(1, info->ColSpan()) * std::max(1, info->RowSpan());
    }
    largest = std::max(largest, cells);
  }
  for (int i = 0; i < Editor.EditInfoCount(); ++i)
    if (Editor.GetEditInfo(i)->Visible()) widest = std::max(widest, Editor.GetEditInfo(i)->ColSpan());
  // Divides as double so that a started column counts: 45 cells give 2.25 and so 3 columns, where
  // integer division would give 2.
  const int columns = int(std::ceil(double(largest) / 20.0));
  return std::max({columns, 2, widest});
}

void VelTabbedLayout(TVelSingleEditor& Editor, QTabWidget*& Pages) {
  QWidget* owner = Editor.Owner();
  Editor.BuildGroups(owner);
  if (!Pages) Pages = new QTabWidget(owner);  // a form without edits still gets its page control
  int right = 0, bottom = 0;
  for (QWidget* panel : Editor.Containers()) {
    right = std::max(right, panel->x() + panel->width());
    bottom = std::max(bottom, panel->y() + panel->height());
  }
  // A panel 600 wide and 305 high at top -5 ends at 600 and 300, so the owner becomes 615 × 330.
  // The page control copies that size next and must follow this step.
  owner->resize(right + 15, bottom + 30);
  Pages->setGeometry(0, 0, owner->width(), owner->height());
  if (auto* frame = qobject_cast<QFrame*>(owner)) frame->setFrameShape(QFrame::NoFrame);
  Editor.LoadDataDics();
}

QWidget* TVelTabbedEditor::CreateGroupBox(QWidget* AOwner, const QString& Caption) {
  return VelTabbedGroupBox(FPageControl, AOwner, Caption);
}

int TVelTabbedEditor::GetColumnCount() { return VelTabbedColumnCount(*this); }

void TVelTabbedEditor::LayoutControls() { VelTabbedLayout(*this, FPageControl); }
