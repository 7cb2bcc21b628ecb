#pragma once
// TVelInfoViewer: a read-only view of one record in group boxes, four
// controls per line. It loads no data dictionaries.
#include "editors/widgets/VelSingleEditor.h"

#include <memory>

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

class TVelFunctionSchema;

// The record of the form "GAF" of Schema, read-only, on a panel placed at
// (2, 4) in Host: Host takes the panel's height + 4 and shows, Window the
// panel's width + 4. Nothing, and nullptr, when the schema has no "GAF".
std::unique_ptr<TVelInfoViewer> VelCreateGafViewer(QWidget* Window, QWidget* Host, const TVelFunctionSchema& Schema,
                                                   const QVariant& GlobalParamstr, const QVariant& SessionParamstr);
