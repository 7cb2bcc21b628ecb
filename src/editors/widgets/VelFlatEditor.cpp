/*
 * Lays out the visible edits of one group of a form on a panel and draws either underlines or grid
 * boxes around them. Initialize sets the order: collect the edit infos, create and place the
 * controls, load the dictionaries, draw the lines, set the text insets. The Create overrides take
 * the controls of the base editor and remove their borders, leaving the lines from DrawLines to
 * mark the fields.
 */
#include "editors/widgets/VelFlatEditor.h"

#include "controls/VelEdit.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelMemoryEdit.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"

#include <QFontMetrics>
#include <QFrame>

// The controls must exist before LayoutGroup places them. The panel is a child of the editor's
// owner, which then deletes it; with a null owner it has no parent and nothing else is resized.
QFrame* VelLayoutInPanel(TVelSingleEditor& Editor, int Columns) {
  QWidget* owner = Editor.Owner();
  auto* panel = new QFrame(owner);
  panel->setFrameShape(QFrame::NoFrame);
  panel->setAutoFillBackground(false);  // the owner's colour shows through
  for (int i = 0; i < Editor.EditInfoCount(); ++i) Editor.CreateEditControl(panel, *Editor.GetEditInfo(i));
  Editor.LayoutGroup(panel, Columns);
  panel->setVisible(true);
  panel->move(0, 0);
  // Trims 4 pixels but keeps at least 1: a height of 100 becomes 96, and 3 becomes 1. The owner
  // takes its size from the result, so this comes before its resize.
  panel->resize(panel->width(), std::max(1, panel->height() - 4));
  if (owner) owner->resize(panel->size());
  return panel;
}

void TVelFlatEditor::Initialize() {
  if (!FormInfo()) throw EVelError(QStringLiteral("程序错误，未传递窗体的定义信息。"));
  for (int i = 0; i < FormInfo()->EditCount(); ++i) {
    const TVelEditInfo* info = FormInfo()->Edit(i);
    if (info->Group() == QStringLiteral("基本信息") && info->Visible()) AddEditInfo(*info);
  }
  LayoutControls();
  LoadDataDics();
  // Reads the positions of the placed controls, so it has to follow LayoutControls.
  DrawLines();
  SetTextMargins();
}

void TVelFlatEditor::SetTextMargins() {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* edit = qobject_cast<TVelCustomDBEdit*>(ControlAt(i));
    if (!edit) continue;
    int buttons = -1;  // another edit (a phrase list) keeps the room its own buttons take
    if (qobject_cast<TVelIntegerEdit*>(edit) || qobject_cast<TVelFloatEdit*>(edit)) buttons = edit->_EditButtons()->Count() + 1;
    else if (qobject_cast<TVelEdit*>(edit)) buttons = edit->_EditButtons()->Count();
    else if (qobject_cast<TVelDateTimeEdit*>(edit)) buttons = 1;
    // The -1 is passed on unmultiplied, since the postfix check below relies on a negative value
    // to leave such edits alone.
    int right = buttons < 0 ? -1 : buttons * TextButtonMargin;
    const TVelEditInfo* info = EditInfoOf(edit);
    // A postfix 20 pixels wide in the edit's own font adds 25 to the right inset.
    if (right >= 0 && info && !info->Postfix().isEmpty()) right += QFontMetrics(edit->font()).horizontalAdvance(info->Postfix()) + 5;
    edit->SetTextInsets(TextTopMargin, right);
  }
}

void TVelFlatEditor::LayoutControls() { FPanel = VelLayoutInPanel(*this, FControlCountPerLine); }

void TVelFlatEditor::DrawLines() {
  const auto shape = [this](const QRect& r, bool frame) {
    auto* line = new QFrame(FPanel);
    line->setObjectName(frame ? QStringLiteral("GridCell") : QStringLiteral("Underline"));
    if (frame) {
      line->setFrameShape(QFrame::Box);
      // The boxes span the label and the edit, so clicks have to pass through them.
      line->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
      line->setFrameShape(QFrame::HLine);
    }
    line->setGeometry(r);
    line->show();
    line->lower();
    FLines.push_back(line);
  };
  // Half the row gap goes above and half below each control, so boxes of neighbouring rows meet.
  // With a gap of 10, a control at y 40 and 20 high gets a box from 34 to 65, and one at y 70
  // starts its box at 64.
  const int h = InputControlYSpace() / 2, L = PromptLabelWidth(), X = InputControlXSpace();
  int R = 0;
  // A first pass finds the right edge shared by all rows, which must be known before any box is
  // drawn. Hidden controls count here too.
  for (int i = 0; i < ControlCount(); ++i)
    if (QWidget* c = ControlAt(i)) R = std::max(R, c->x() + c->width() + X + 1);
  for (int i = 0; i < ControlCount(); ++i) {
    QWidget* c = ControlAt(i);
    // isHidden tells only of an explicit hide, so controls still get their lines when the window
    // itself is not yet on screen.
    if (!c || c->isHidden()) continue;
    const int x = c->x(), y = c->y(), w = c->width(), hgt = c->height();
    if (!FFullGridLine) {
      shape(QRect(x, y + hgt + 1, w, 1), false);
      continue;
    }
    const QPoint from(x - L, y - h - 1);
    // Three boxes share one top left corner: around the label, around label and control, and out
    // to the common right edge. With x 100, L 80, w 150 and X 10 they start at 20 and end at 97,
    // 261 and R.
    shape(QRect(from, QPoint(x - 3, y + hgt + h)), true);
    shape(QRect(from, QPoint(x + w + X + 1, y + hgt + h)), true);
    shape(QRect(from, QPoint(R, y + hgt + h)), true);
    c->raise();
  }
}

namespace {

// Hands back the same pointer with its own type, so each override can return the result directly.
template <class T>
T* Borderless(T* e) {
  e->SetBorderStyle(bsNone);
  e->Set_LabelSpacing(10);
  return e;
}

}  // namespace

TVelEdit* TVelFlatEditor::CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return Borderless(TVelInputEditor::CreateEdit(AOwner, EditInfo));
}
TVelGlossaryEdit* TVelFlatEditor::CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return Borderless(TVelInputEditor::CreateGlossaryEdit(AOwner, EditInfo));
}
// Uses the flat setting in place of a border style, with the same label spacing of 10 as the other
// edits.
TVelMemoryEdit* TVelFlatEditor::CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  TVelMemoryEdit* e = TVelInputEditor::CreateMemoryEdit(AOwner, EditInfo);
  e->Set_Flat(true);
  e->Set_LabelSpacing(10);
  return e;
}
TVelDateTimeEdit* TVelFlatEditor::CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return Borderless(TVelInputEditor::CreateDateTimeEdit(AOwner, EditInfo));
}
TVelFloatEdit* TVelFlatEditor::CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return Borderless(TVelInputEditor::CreateFloatEdit(AOwner, EditInfo));
}
TVelIntegerEdit* TVelFlatEditor::CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  return Borderless(TVelInputEditor::CreateIntegerEdit(AOwner, EditInfo));
}
TVelMemo* TVelFlatEditor::CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo) {
  TVelMemo* e = TVelInputEditor::CreateMemo(AOwner, EditInfo);
  e->setFrameShape(QFrame::NoFrame);
  e->Set_LabelSpacing(10);
  return e;
}
