#pragma once
// A scripted SMTP server on 127.0.0.1 for the mail sender's tests: it
// answers each connection's commands as it is told (a log-on accepted or
// refused, the MAIL command answered by the next canned code, or nothing
// at all), keeps every message it accepts and every command it saw.
#include <QByteArray>
#include <QList>
#include <atomic>
#include <mutex>
#include <thread>

class TVelTestSmtpPeer {
public:
  struct TScript {
    bool OfferAuth = false;
    int AuthCode = 235;  // the answer to AUTH
    // The answer to MAIL FROM on each connection in turn (the last one
    // repeats); 250 accepts the mail.
    QList<int> MailCodes{250};
    int DataCode = 250;   // the answer after the message's end
    bool Silent = false;  // accept the connection and never answer
  };
  explicit TVelTestSmtpPeer(TScript Script);
  ~TVelTestSmtpPeer();
  TVelTestSmtpPeer(const TVelTestSmtpPeer&) = delete;
  TVelTestSmtpPeer& operator=(const TVelTestSmtpPeer&) = delete;

  int Port() const { return FPort; }
  QList<QByteArray> Messages();
  QList<QByteArray> Commands();
  int Connections() const { return FConnections; }

private:
  void Serve();
  void Session(int Socket);

  TScript FScript;
  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::thread FThread;
  std::mutex FMutex;
  QList<QByteArray> FMessages;
  QList<QByteArray> FCommands;
};
