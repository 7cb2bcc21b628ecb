/*
 * Puts itself in as the dialog handler on construction and restores the previous one on
 * destruction, so recorders nest when destroyed in reverse order. Requests are logged first, then
 * answered from queues that tests fill beforehand, with fixed fallbacks once a queue is empty.
 */
#include "VelTestDialogs.h"

#include <QUrl>

TVelDialogRecorder::TVelDialogRecorder() { FPrevious = VelDialogs::SetHandler(this); }

TVelDialogRecorder::~TVelDialogRecorder() { VelDialogs::SetHandler(FPrevious); }

int TVelDialogRecorder::MessageBox(const TVelMessageRequest& request) {
  FMessages.push_back(request);
  if (!FAnswers.empty()) {
    const int a = FAnswers.front();
    FAnswers.pop_front();
    return a;
  }
  switch (request.DefaultButton) {
    case mbNo: return mrNo;
    case mbCancel: return mrCancel;
    case mbYes: return mrYes;
    default: break;
  }
  if (request.Buttons & mbOK) return mrOk;
  if (request.Buttons & mbYes) return mrYes;
  return mrCancel;
}

int TVelDialogRecorder::ExecModal(QObject* dialog) {
  ++FModalCount;
  if (FModals.empty()) return mrCancel;
  // The driver leaves the queue before it runs, so a modal window opened from inside it takes the
  // next driver.
  auto driver = std::move(FModals.front());
  FModals.pop_front();
  return driver(dialog);
}

bool TVelDialogRecorder::OpenUrl(const QUrl& url) {
  FUrls << url.toString(QUrl::FullyEncoded);
  return true;
}

bool TVelDialogRecorder::OpenLocalFile(const QString& fileName) {
  FLocalFiles << fileName;
  return FOpensFiles;
}

QStringList TVelDialogRecorder::Texts() const {
  QStringList out;
  for (const auto& m : FMessages) out << m.Text;
  return out;
}

// The SetOpensFiles choice survives this.
void TVelDialogRecorder::Clear() {
  FMessages.clear();
  FAnswers.clear();
  FModals.clear();
  FModalCount = 0;
  FUrls.clear();
  FLocalFiles.clear();
}
