#pragma once
// The frame the small input dialogs share: a fixed dialog border, "确定"
// closing with mrOk on Enter and "取消" closing with mrCancel on Esc (also
// when the window is closed).
#include "platform/dialogs/VelDialogs.h"

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

class TVelDialogForm : public QDialog {
  Q_OBJECT
public:
  explicit TVelDialogForm(QWidget* parent = nullptr);

  // Ends the modal run with a TVelModalResult.
  void SetModalResult(int Value) { done(Value); }
  int ModalResult() const { return result(); }
  // Esc and closing the window give mrCancel.
  void reject() override { done(mrCancel); }

  // The window the dialog is centred over when it is first shown: its
  // parent's window, else the active window, else the visible main window;
  // nullptr when there is none (the dialog then stays where the platform
  // puts it).
  QWidget* PlacementOwner() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool FPlaced = false;

public:

  // Makes the OK button (default for Enter; the form decides when it closes)
  // and the cancel button (mrCancel) under the design's object names.
  static QPushButton* MakeOkButton(QDialog* form, const QString& name, int left, int top);
  static QPushButton* MakeCancelButton(QDialog* form, const QString& name, int left, int top);
  // A prompt label and a sunken line (the design's bevel) at a place.
  static QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& bounds);
  static QFrame* MakeBevel(QWidget* parent, const QString& name, const QRect& bounds);
  // Enter in an edit of a dialog presses the dialog's OK button, before the
  // edit's own Enter handling (which moves to the next input), unless
  // popupOpen says the edit's drop-down is open and takes the key.
  static void RouteEnterToButton(QWidget* edit, QPushButton* button, std::function<bool()> popupOpen = {});
  // Fixes the form's client size (the dialog border does not resize).
  static void SetClientSize(QDialog* form, int width, int height);
};
