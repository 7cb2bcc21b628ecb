#pragma once
// TVelForm: the base of every window that works with the session's global
// parameter string (the log-on dialog, the function windows, the dialogs
// opened with the session's parameters).
//
// It adds a global parameter set it owns, an identity (FormId) and a
// navigation parameter string, four notifications, and the virtual
// operations through which a host creates, embeds, initialises, drives and
// refreshes a window without knowing its class. Windows are created by name
// through the class registry (VelClassRegistry.h): TVelForm is the root of
// those classes, its constructor (owner, IsMdiChild) is the factory's.
//
// Calling order expected from every host:
//   1. create the window (registry or constructor);
//   2. SetGlobalParamstr (and FormId, NavParamStr, the signals, the title);
//   3. EmbedInto(hostPanel), or leave it a top-level window;
//   4. FormInit(); then show() or ShowModal().
//
// The window is a QDialog so that it can also run modally through the
// dialogs seam (ShowModal); embedded, it is a frameless child that ignores
// the dialog keys (Esc does not hide it).
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <QDialog>
#include <QVariant>
#include <memory>

class TVelForm : public QDialog {
  Q_OBJECT
  VEL_ROOT_CLASS(TVelForm, QWidget*, bool)

public:
  // AOwner owns the window (it is not embedded by this); IsMdiChild is kept
  // for the hosts that ask (our windows are never MDI children of Qt's).
  explicit TVelForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelForm() override;

  bool EmbededForm() const { return FEmbededForm; }
  // Form kinds override it to adapt their layout and call the inherited one.
  virtual void SetEmbededForm(bool Value);
  bool IsMdiChild() const { return FIsMdiChild; }

  int FormId() const { return FFormId; }
  void SetFormId(int Value) { FFormId = Value; }

  // A new paramstr with the content of the window's global set; every read
  // is an independent copy.
  QVariant GlobalParamstr() const;
  // Replaces the whole global set (the set works on the given paramstr);
  // Empty or an empty text empties it.
  void SetGlobalParamstr(const QVariant& Value);

  QVariant NavParamStr() const { return FNavParamstr; }
  void SetNavParamStr(const QVariant& Value) { FNavParamstr = Value; }

  // Initialises the window after its parameters have been set. Every
  // descendant calls the inherited FormInit first and returns its result.
  virtual bool FormInit();
  // Performs a named action; the base does nothing and answers false.
  virtual bool InvokeAction(const QString& Action);
  // Refreshes after the window was invoked again with a new NavParamStr;
  // the base does nothing and answers false.
  virtual bool PerformInvokeRefresh();

  // Shows the window inside host as a frameless child that follows the
  // host's size, and sets EmbededForm.
  void EmbedInto(QWidget* host);

  // Raises OnCaptionChanged; windows call it after changing their title so
  // that a host can retitle its tab.
  void NotifyCaptionChanged();

  // Runs the window modally through the dialogs seam and answers its modal
  // result (mrOk, mrCancel, ...).
  int ShowModal();
  // Ends a modal run with that result.
  void SetModalResult(int Value) { done(Value); }
  int ModalResult() const { return result(); }

signals:
  // Raised while the window is being destroyed, after the descendants'
  // destructors ran: handlers see a TVelForm only.
  void OnFormDestroyed(TVelForm* Sender);
  // A slot for hosts; the base window never raises it.
  void OnFormCreated(TVelForm* Sender);
  // Raised when the window becomes the active window (top-level), or when
  // the focus moves into it from outside (embedded).
  void OnFormActivate(TVelForm* Sender);
  void OnCaptionChanged(TVelForm* Sender);

protected:
  // Loads the window icon "<运行信息.Icon目录><Name>.ico". Never raises: a
  // missing parameter or a missing or bad file leaves the icon as it was.
  void LoadIcon(const QString& Name);

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  // The window's global parameter set, owned by the window.
  std::unique_ptr<TVelParameters> GlobalParam;

private:
  void FocusChanged(QWidget* old, QWidget* now);

  int FFormId = 0;
  QVariant FNavParamstr;
  bool FEmbededForm = false;
  bool FIsMdiChild = false;
  QWidget* FHost = nullptr;
};
