#pragma once
// Calls of a client through a staged velmor-server on a loopback port:
// log-on, one call of any business object, and rounds of calls from many
// clients at once with every answer checked.
#include "platform/com/VelBusinessServer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

QString ServerLocation(quint16 port);

// CheckSystem and Login through the server; the global parameters of the
// session, empty when either fails (the message in *message).
QVariant LogOn(quint16 port, QString* message = nullptr, const QString& userCode = QStringLiteral("Admin"),
               const QString& password = QStringLiteral("admin1"));

// One call of a business object ("Tcio_sys_system", ...) through the server.
TVelCallResult ServerCall(quint16 port, const QString& object, const QString& method, const QVariant& global,
                          const QVariant& session = {}, const QVariant& record = {});
// One call of the system object through the server.
TVelCallResult SystemCall(quint16 port, const QString& method, const QVariant& global, const QVariant& session = {});

// The user names GetAllUsers lists; empty when the call fails.
QStringList AllUsers(quint16 port, const QVariant& global);

// Latencies of calls from many clients at once, one connection per call.
struct TLoadRound {
  std::vector<qint64> Micros;
  int Errors = 0;
  double Seconds = 0;
  double CallsPerSecond() const { return Seconds > 0 ? double(Micros.size()) / Seconds : 0; }
  qint64 Percentile(double p);
};
// Each client makes callsEach calls of GetAllUsers, the k-th of them
// through portOf(client, k); an answer without the administrator counts as
// an error.
TLoadRound LoadRound(const std::function<quint16(int client, int call)>& portOf, const QVariant& global, int clients,
                     int callsEach);
inline TLoadRound LoadRound(quint16 port, const QVariant& global, int clients, int callsEach) {
  return LoadRound([port](int, int) { return port; }, global, clients, callsEach);
}
