#pragma once
// The client end of a remote method call: the "FUNCTION" exchange.
//
//   client                          server
//   "FUNCTION"                 ->
//                              <-   "FUNCTION"    (client waits AnswerTimeoutMs)
//   object name, method name,
//   global, record, session    ->   (one write)
//                              <-   rstno, rststr, rstrs, result (one write)
//
// Each Invoke opens its own connection and always closes it. Every failure
// (refused, unknown host, a wrong answer, a broken block, a time-out) ends
// the call with result 0, rstno 0 and the reason in rststr.
#include <QString>
#include <QVariant>
#include <memory>

class TVelMethodRequester {
public:
  TVelMethodRequester(const QString& ObjectName, const QString& Host, int Port);
  virtual ~TVelMethodRequester() = default;

  // The base empties rststr and rstrs and answers 0.
  virtual int Invoke(const QString& MethodName, const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
                     const QVariant& SessionParamstr, int& rstno, QString& rststr, QVariant& rstrs);

  const QString& ObjectName() const { return FObjectName; }
  const QString& Host() const { return FHost; }
  int Port() const { return FPort; }

protected:
  QString FObjectName;
  QString FHost;
  int FPort;
};

// The "no answer" checklist shown when the socket layer itself fails.
extern const QString VelNoAnswerText;
// The text of a missing or wrong "FUNCTION" answer.
extern const QString VelBadAnswerText;

class TVelTcpMethodRequester : public TVelMethodRequester {
public:
  // Raises EVelConvertError when Port lies outside 0..65535.
  TVelTcpMethodRequester(const QString& ObjectName, const QString& Host, int Port);

  int Invoke(const QString& MethodName, const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
             const QVariant& SessionParamstr, int& rstno, QString& rststr, QVariant& rstrs) override;
};

class TVelMethodRequesterFactory {
public:
  // Always a new TCP requester; the caller owns it.
  std::unique_ptr<TVelMethodRequester> CreateRequester(const QString& ObjectName, const QString& Host, int Port);
};
