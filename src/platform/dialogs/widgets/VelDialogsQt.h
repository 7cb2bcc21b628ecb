#pragma once
// The real message boxes and modal runs, on Qt widgets.
#include "platform/dialogs/VelDialogs.h"

class TVelQtDialogHandler : public IVelDialogHandler {
public:
  int MessageBox(const TVelMessageRequest& request) override;
  int ExecModal(QObject* dialog) override;
  bool OpenUrl(const QUrl& url) override;
  bool OpenLocalFile(const QString& fileName) override;
  // Installs one process-wide instance as the handler.
  static void Install();
};
