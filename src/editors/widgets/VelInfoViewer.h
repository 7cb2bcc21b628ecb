#pragma once
// TVelInfoViewer: a read-only view of one record in group boxes, four
// controls per line. It loads no data dictionaries.
#include "editors/widgets/VelSingleEditor.h"

class TVelInfoViewer : public TVelSingleEditor {
  VEL_CLASS(TVelInfoViewer, TVelSingleEditor)

public:
  using TVelSingleEditor::TVelSingleEditor;

  int ControlCountPerLine() const { return FControlCountPerLine; }
  void SetControlCountPerLine(int Value) { FControlCountPerLine = Value; }

  TVelEdit* CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelDateTimeEdit* CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelFloatEdit* CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelIntegerEdit* CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelMemo* CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  void LayoutControls() override;

private:
  int FControlCountPerLine = 4;
};
