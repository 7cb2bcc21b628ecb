#pragma once
// Records every message box and modal run of the system and answers them,
// in place of real windows. Installed for the lifetime of the object.
#include "platform/dialogs/VelDialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class TVelDialogRecorder : public IVelDialogHandler {
public:
  TVelDialogRecorder();
  ~TVelDialogRecorder() override;

  int MessageBox(const TVelMessageRequest& request) override;
  int ExecModal(QObject* dialog) override;
  // Records the address instead of opening it.
  bool OpenUrl(const QUrl& url) override;
  // Records the file instead of opening it.
  bool OpenLocalFile(const QString& fileName) override;

  // Answers for the next boxes, in order; without one a box answers its
  // default button (or OK / Yes).
  void QueueAnswer(int modalResult) { FAnswers.push_back(modalResult); }
  // Drives the next modal windows, in order; without one a modal run
  // answers mrCancel.
  void QueueModal(std::function<int(QObject*)> driver) { FModals.push_back(std::move(driver)); }

  const std::vector<TVelMessageRequest>& Messages() const { return FMessages; }
  QStringList Texts() const;
  int ModalCount() const { return FModalCount; }
  // The addresses the system opened, in order.
  const QStringList& Urls() const { return FUrls; }
  // Whether a desktop program takes the files (as without any: false).
  void SetOpensFiles(bool Value) { FOpensFiles = Value; }
  // The local files the system opened, in order.
  const QStringList& LocalFiles() const { return FLocalFiles; }
  void Clear();

private:
  IVelDialogHandler* FPrevious = nullptr;
  std::vector<TVelMessageRequest> FMessages;
  std::deque<int> FAnswers;
  std::deque<std::function<int(QObject*)>> FModals;
  int FModalCount = 0;
  QStringList FUrls;
  QStringList FLocalFiles;
  bool FOpensFiles = true;
};
