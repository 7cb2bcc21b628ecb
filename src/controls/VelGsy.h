#pragma once
// The phrase list the glossary edit drops down: every phrase with a check
// box, and the keys "取消" and "确定". Its value is the ticked phrases as
// comma text; Enter or "确定" accepts, Esc or "取消" gives back the value
// the edit handed over at drop-down.
#include "controls/VelEditButtons.h"

#include <QVariant>
#include <QWidget>

class QListWidget;
class QFrame;

class TGlossary : public QWidget {
  Q_OBJECT
public:
  explicit TGlossary(QWidget* parent = nullptr);
  // Appends a phrase; ticked when `isCheck` is exactly "选中".
  void AddItem(const QString& itemName, const QString& isCheck);
  // Removes every phrase.
  void ClearItem();
  // Unticks every phrase and keeps them.
  void Clear();
  // The ticked phrases in list order, joined by ",".
  QVariant SelValue() const;
  // Ticks the phrases named in the comma text `value` (capitals ignored).
  void SetSelValue(const QVariant& value);
  int GloCount() const;
  QListWidget* List() const { return clbGlosary; }
  TCalcBtn* OkKey() const { return cbOk; }
  TCalcBtn* CancelKey() const { return cbCancel; }
  virtual void ProcessKey(QChar key) {}

protected:
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  QListWidget* clbGlosary = nullptr;
  TCalcBtn* cbOk = nullptr;
  QFrame* Bevel1 = nullptr;
  TCalcBtn* cbCancel = nullptr;
  QVariant FOldValue;
};

class TPopupGlossary : public TGlossary {
  Q_OBJECT
public:
  TPopupGlossary(QWidget* owner, IComboEdit* combo);
  bool IsOkRelabelled() const;
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool value);
  // The ticked phrases, or after a cancel the value given at drop-down.
  QVariant GetValue() const;
  void SetValue(const QVariant& value) { SetSelValue(value); }
  int GetWidth() const { return width(); }
  void SetWidth(int width);
  void AddItems(const QString& itemName, const QString& isCheck) { AddItem(itemName, isCheck); }
  void ClearItems() { ClearItem(); }
  void ProcessKey(QChar key) override;
  // A key the edit hands on while the list is shown.
  void ForwardKey(QKeyEvent* e);
  int BorderWidth() const { return FBorderWidth; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  IComboEdit* FCombo;
  int FBorderWidth = 2;
  bool FFlat = false;
  int FState = 0;
};
