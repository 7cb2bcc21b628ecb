#pragma once
// An input that follows an edit mask (see VelEditMask.h): fixed literals,
// positions that take only digits or letters, a blank character in unfilled
// positions and an overwrite caret that jumps over literals. Without a mask
// it behaves exactly like TVelCustomEdit.
#include "controls/VelCustomControl.h"
#include "controls/VelEditMask.h"

class TVelCustomMaskEdit : public TVelCustomEdit {
  Q_OBJECT
public:
  explicit TVelCustomMaskEdit(QWidget* parent = nullptr, bool emptyAllowed = false);

  bool IsMasked() const { return FMaskEngine.IsMasked(); }
  const QString& EditMask() const { return FEditMask; }
  virtual void SetEditMask(const QString& value);
  const TVelEditMask& MaskEngine() const { return FMaskEngine; }
  QChar MaskBlank() const { return FMaskEngine.Blank(); }
  int MaxChars() const { return FMaskEngine.MaxChars(); }

  // The full displayed text (literals and blanks included).
  QString EditText() const { return text(); }
  void SetEditText(const QString& value);
  // The value text (without blanks; literals only when the mask saves them).
  QString GetText() const;
  void SetText(const QString& value);
  int GetTextLen() const { return int(GetText().size()); }
  void Clear() override { SetText(QString()); }

  virtual bool EditCanModify() { return true; }
  virtual void Reset();
  virtual bool Validate(const QString& text, int& pos);
  virtual void ValidateError();
  virtual void ValidateEdit();

  // Puts the overwrite caret at `pos` (masked) or an empty selection there.
  void SetCursor(int pos);
  void CheckCursor();
  int CaretPos() const { return FCaretPos; }

protected:
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void DoEnter() override;
  void DoExit() override;
  void ReEntered() override;
  void Change() override;
  QString LengthText() const override { return GetText(); }
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  // Clipboard commands through the mask.
  void MaskCut();
  void MaskPaste();
  // Applies an editing state (text and selection) of the mask engine.
  void ApplyState(const TVelEditMask::TState& s);
  TVelEditMask::TState CurrentState() const;
  bool FMaskReEnter = false;
  QString FOldValue;

private:
  QString FEditMask;
  TVelEditMask FMaskEngine;
  int FCaretPos = 0;
  int FBtnDownX = 0;
  bool FSettingCursor = false;
};
