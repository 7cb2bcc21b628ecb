#pragma once
// A simulated reader answering the serial frame protocol on the master side
// of a pseudo-terminal pair; the reader under test opens the slave side
// (SlaveName). It answers from a thread of its own, so a caller blocking on
// the port gets its reply.
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class TVelSimulatedCardReader;

class TVelCardReaderPeer {
public:
  enum class TMode { Answer, Silent, Garbled };

  // Reader is not owned and must outlive the peer. Raises EVelError when no
  // pseudo-terminal can be made.
  explicit TVelCardReaderPeer(TVelSimulatedCardReader& Reader);
  ~TVelCardReaderPeer();
  TVelCardReaderPeer(const TVelCardReaderPeer&) = delete;
  TVelCardReaderPeer& operator=(const TVelCardReaderPeer&) = delete;

  QString SlaveName() const { return FSlaveName; }
  void SetMode(TMode Mode) { FMode = Mode; }

private:
  void Run();
  QByteArray Answer(std::uint8_t Command, const QByteArray& Data);

  TVelSimulatedCardReader& FReader;
  int FMaster = -1;
  int FSlave = -1;
  QString FSlaveName;
  int FHandle = 0;
  std::atomic<TMode> FMode{TMode::Answer};
  std::atomic<bool> FStop{false};
  std::thread FThread;
};
