#pragma once
// TVelFlatEditor: a compact input panel for function forms and business
// screens: only the visible edits of the group "基本信息", borderless
// controls in one panel, with underlines or a full grid of cell frames.
#include "editors/widgets/VelInputEditor.h"

class QFrame;

class TVelFlatEditor : public TVelInputEditor {
  VEL_CLASS(TVelFlatEditor, TVelInputEditor)

public:
  using TVelInputEditor::TVelInputEditor;

  int ControlCountPerLine() const { return FControlCountPerLine; }
  void SetControlCountPerLine(int Value) { FControlCountPerLine = Value; }
  bool FullGridLine() const { return FFullGridLine; }
  // Also sets the vertical spacing to 16 (whichever way it is set).
  void SetFullGridLine(bool Value) {
    FFullGridLine = Value;
    SetInputControlYSpace(16);
  }
  QFrame* Panel() const { return FPanel; }
  // The drawn lines (underlines or cell frames), for tests.
  const std::vector<QFrame*>& Lines() const { return FLines; }

  void Initialize() override;
  TVelEdit* CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelGlossaryEdit* CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelMemoryEdit* CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelDateTimeEdit* CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelFloatEdit* CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelIntegerEdit* CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelMemo* CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  void LayoutControls() override;

  // The text room of a flat control: 5 pixels below the top (the text sits
  // on its underline) and 18 pixels kept at the right per in-edit button
  // (a text edit's extra buttons, a number edit's and the calculator, a
  // date edit's one), and the postfix's width + 5 more.
  static constexpr int TextTopMargin = 5;
  static constexpr int TextButtonMargin = 18;

private:
  void DrawLines();
  void SetTextMargins();
  QFrame* FPanel = nullptr;
  int FControlCountPerLine = 4;
  bool FFullGridLine = false;
  std::vector<QFrame*> FLines;
};

// Every control of the editor made directly in one borderless panel on the
// owner, laid out in Columns columns; the owner takes the panel's size
// (the flat editor and the embedded query editor).
QFrame* VelLayoutInPanel(TVelSingleEditor& Editor, int Columns);
