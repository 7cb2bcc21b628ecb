#pragma once
// The server end of the "FUNCTION" exchange on one connection.
//
// Execute serves one call: reads "FUNCTION", answers "FUNCTION", reads the
// object (proxy class) name, the method name and the three parameter
// strings, creates the proxy class by name with an empty location (the
// in-process business server) and SilenceMode on, calls InvokeMethodByName
// and answers rstno, rststr, rstrs and the result in one write. Any error
// of the call itself answers result 0 with its message.
//
// Waiting for the first line is bounded by the idle time-out, reading the
// rest of the request by the request deadline. A broken request raises;
// the service then logs it and closes the connection.
#include "core/VelTransporter.h"

#include <functional>
#include <memory>

class QTcpSocket;

using TVelServiceLogger = std::function<void(const QString& line)>;

class TVelMethodResponser {
public:
  TVelMethodResponser(QTcpSocket* Connection, TVelServiceLogger Logger, const TVelWireSettings& Settings);
  // On a connected descriptor, read and written directly (see TVelTcpTransporter).
  TVelMethodResponser(int Descriptor, TVelServiceLogger Logger, const TVelWireSettings& Settings);
  ~TVelMethodResponser();

  // Serves one call. False when the client closed the connection before a
  // next call or the answer could not be sent (the connection should be
  // closed); raises when the request is broken.
  bool Execute();

  TVelTcpTransporter& Transporter() { return *FTransporter; }

private:
  void Log(const QString& line) const;

  std::unique_ptr<TVelTcpTransporter> FTransporter;
  TVelServiceLogger FLogger;
  TVelWireSettings FSettings;
};
