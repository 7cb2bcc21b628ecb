#pragma once
// The server log: the last 100 lines of remote calls, service starts and
// errors. Ordinary lines are kept only while the log switch (ShowLog of the
// Application section) is on; important lines always are. Each line is the
// local time "yyyy-MM-dd hh:mm:ss", four blanks and the text.
//
// Write may be called from any thread. A view does not read the lines as
// they come: it gets them in batches through LinesAdded, emitted on the
// log's own thread, so a burst of calls costs one update of the view.
// In headless runs every kept line is also written to stderr (the journal).
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

namespace VelServer {
class TVelApplicationSettings;
}

class TVelLog : public QObject {
  Q_OBJECT

public:
  static constexpr int kMaxLines = 100;

  // Settings gives the log switch; without it every line is kept.
  explicit TVelLog(const VelServer::TVelApplicationSettings* Settings = nullptr, QObject* Parent = nullptr);
  ~TVelLog() override;

  void Write(const QString& S, bool Important = false);
  // The kept lines, oldest first.
  QStringList Lines() const;
  // Writes the lines, one a line, as GB18030 without a byte-order mark,
  // replacing the file; raises EVelError when it cannot be written.
  void Save(const QString& FileName) const;

  void SetEchoToStderr(bool Value) { FEcho = Value; }
  bool EchoToStderr() const { return FEcho; }

signals:
  // The lines kept since the last batch (at most kMaxLines); a view
  // appends them and drops its oldest lines beyond kMaxLines.
  void LinesAdded(const QStringList& Lines);

private:
  void FlushBatch();

  const VelServer::TVelApplicationSettings* FSettings;
  mutable std::mutex FMutex;
  std::deque<QString> FLines;
  QStringList FBatch;
  bool FBatchPosted = false;
  bool FEcho = false;
};
