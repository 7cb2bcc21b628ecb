#pragma once
// Where a proxy finds the business server, read from the account suite's
// location text ("帐套信息.帐套位置").
//
//   ""                      the in-process business server
//   this machine's name     the in-process business server
//   "host:port"             TCP to velmor-server on host and port
//   "host:" / "host:abc"    TCP on port 9009 (a missing or unreadable port)
//   "host"                  TCP to that host on port 9009
//
// Everything after the first colon is the port text, so "a:b:c" reads the
// port "b:c" and falls back to 9009. The port is not range-checked here:
// creating the TCP requester refuses one outside 0..65535.
#include <QString>

inline constexpr int VelDefaultRemotePort = 9009;

struct TVelServerLocation {
  bool Remote = false;  // true: TCP; false: the in-process business server
  QString Host;
  int Port = VelDefaultRemotePort;
};

TVelServerLocation VelParseServerLocation(const QString& svrName);
// True for the names that mean this machine (capitals ignored).
bool VelIsLocalMachineName(const QString& name);
