#pragma once
// The window rules the popups of the edits share (calendar, calculator):
// created hidden by their edit, shown without taking the activation, closed
// through the edit's IComboEdit; a mouse press outside the popup and its
// edit closes it without accepting.
#include "controls/VelEditButtons.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Makes `popup` a frameless window over the others that never takes the
// activation.
void VelPreparePopup(QWidget* popup);
// Shows `popup` below or above `edit` (PlaceDropDown) on the edit's screen.
void VelShowPopupAt(QWidget* edit, QWidget* popup, int alignment);

// While installed, a mouse press anywhere outside the popup and its edit
// calls CloseUp(false) on the edit.
class TVelPopupCloser : public QObject {
public:
  TVelPopupCloser(QWidget* edit, IComboEdit* owner, QWidget* popup);
  ~TVelPopupCloser() override;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QPointer<QWidget> FEdit;
  IComboEdit* FOwner;
  QPointer<QWidget> FPopup;
};
