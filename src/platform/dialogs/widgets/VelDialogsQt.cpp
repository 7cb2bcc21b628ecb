/*
 * Carries out dialog requests with Qt's own widgets and desktop services. One table translates
 * buttons into QMessageBox buttons and the answer back into a modal result. Install puts a single
 * instance behind the VelDialogs functions and has to run before they can show anything through
 * it.
 */
#include "platform/dialogs/widgets/VelDialogsQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
// One row ties a request flag, its Qt button and its result together; a new button needs a row
// here, or it is neither shown nor reported.
struct ButtonMap {
  int Vel;
  QMessageBox::StandardButton Qt;
  int Result;
};
constexpr ButtonMap kButtons[] = {
    {mbOK, QMessageBox::Ok, mrOk},         {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbYes, QMessageBox::Yes, mrYes},      {mbNo, QMessageBox::No, mrNo},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};
}  // namespace

int TVelQtDialogHandler::MessageBox(const TVelMessageRequest& r) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(r.Title);
  box.setText(r.Text);
  switch (r.Icon) {
    case TVelMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TVelMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TVelMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TVelMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TVelMsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
  }
  QMessageBox::StandardButtons buttons;
  for (const auto& b : kButtons)
    if (r.Buttons & b.Vel) buttons |= b.Qt;
  // A request with no known button still gets OK, so the box can be answered.
  if (!buttons) buttons = QMessageBox::Ok;
  box.setStandardButtons(buttons);
  // Runs after the buttons are set, since Qt can only make a button the default if the box has it.
  // A default of 0 matches no row and leaves the choice to Qt.
  for (const auto& b : kButtons)
    if (r.DefaultButton == b.Vel) box.setDefaultButton(b.Qt);
  const int answer = box.exec();
  for (const auto& b : kButtons)
    if (answer == b.Qt) return b.Result;
  return mrCancel;
}

int TVelQtDialogHandler::ExecModal(QObject* dialog) {
  auto* d = qobject_cast<QDialog*>(dialog);
  // Null, or an object that is no QDialog, is answered as cancelled without being run.
  if (!d) return mrCancel;
  // Accepted is mrOk; a dialog may also end with any other modal result.
  const int r = d->exec();
  // Rejected is 0, the value of mrNone, so it is mapped to mrCancel; a dialog closed with
  // done(mrYes) passes through as 6.
  return r == QDialog::Rejected ? int(mrCancel) : r;
}

bool TVelQtDialogHandler::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool TVelQtDialogHandler::OpenLocalFile(const QString& fileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void TVelQtDialogHandler::Install() {
  // Built on the first call and kept until the program exits, which suits the bare pointer stored
  // by SetHandler.
  static TVelQtDialogHandler handler;
  VelDialogs::SetHandler(&handler);
}
