/*
 * Builds a record view whose text, date, decimal, whole-number and memo controls show their values
 * without letting the user change them. The create overrides leave the making to the base class
 * and then switch the finished control to read-only. VelCreateGafViewer puts such a viewer on a
 * panel of its own and fits the surrounding widgets to it.
 */
#include "editors/widgets/VelInfoViewer.h"

#include "controls/VelEdit.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"

#include <QGroupBox>

namespace {

// Hands back the same pointer with its concrete type, so an override can wrap the base call in one
// expression.
template <class T>
T* ReadOnly(T* e) {
  e->SetReadOnly(true);
  return e;
}

}  // namespace

TVelEdit* TVelInfoViewer::CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return ReadOnly(TVelSingleEditor::CreateEdit(AOwner, EditInfo));
}
TVelDateTimeEdit* TVelInfoViewer::CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return ReadOnly(TVelSingleEditor::CreateDateTimeEdit(AOwner, EditInfo));
}
TVelFloatEdit* TVelInfoViewer::CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return ReadOnly(TVelSingleEditor::CreateFloatEdit(AOwner, EditInfo));
}
TVelIntegerEdit* TVelInfoViewer::CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return ReadOnly(TVelSingleEditor::CreateIntegerEdit(AOwner, EditInfo));
}
TVelMemo* TVelInfoViewer::CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo) {
  TVelMemo* e = TVelSingleEditor::CreateMemo(AOwner, EditInfo);
  e->setReadOnly(true);
  return e;
}

void TVelInfoViewer::LayoutControls() {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (!info->Visible()) continue;
    CreateEditControl(GroupContainer(Owner(), info->Group()), *info);
  }
  // A field with both spans above 1 takes the full line: at four per line, 2 rows by 2 columns
  // becomes 2 by 4, while 1 by 2 stays. This changes the info itself, before LayoutGroup runs.
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (info->RowSpan() > 1 && info->ColSpan() > 1) info->SetColSpan(FControlCountPerLine);
  }
  for (QWidget* box : Containers()) LayoutGroup(box, FControlCountPerLine);
  StackContainers(Owner(), Containers().empty() ? 8 : Containers().front()->y());
}

std::unique_ptr<TVelInfoViewer> VelCreateGafViewer(QWidget* Window, QWidget* Host, const TVelFunctionSchema& Schema,
                                                   const QVariant& GlobalParamstr, const QVariant& SessionParamstr) {
  TVelFormInfo* gaf = Schema.Forms().Find(QStringLiteral("GAF"));
  if (!gaf) return nullptr;
  // Host owns the panel as its parent widget; the viewer belongs to the caller.
  auto* panel = new QWidget(Host);
  panel->move(2, 4);
  auto viewer = std::make_unique<TVelInfoViewer>(panel, gaf);
  viewer->SetGlobalParamstr(GlobalParamstr);
  viewer->Initialize();
  viewer->SetSessionParamstr(SessionParamstr);
  panel->adjustSize();
  Window->resize(panel->width() + 4, Window->height());
  Host->setFixedHeight(panel->height() + 4);
  Host->show();
  return viewer;
}
