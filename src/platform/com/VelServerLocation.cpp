#include "platform/com/VelServerLocation.h"

#include <QHostInfo>

bool VelIsLocalMachineName(const QString& name) {
  if (name.isEmpty()) return true;
  return name.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

TVelServerLocation VelParseServerLocation(const QString& svrName) {
  TVelServerLocation loc;
  const qsizetype colon = svrName.indexOf(QLatin1Char(':'));
  if (colon < 0) {
    loc.Remote = !VelIsLocalMachineName(svrName);
    loc.Host = svrName;
    return loc;
  }
  loc.Remote = true;
  loc.Host = svrName.left(colon);
  bool ok = false;
  const qint64 port = svrName.mid(colon + 1).trimmed().toLongLong(&ok, 10);
  // A number too large for an int still counts as a number: it is refused
  // later as out of range, not silently replaced by the default.
  loc.Port = ok ? int(qBound(qint64(-1), port, qint64(1) << 20)) : VelDefaultRemotePort;
  return loc;
}
