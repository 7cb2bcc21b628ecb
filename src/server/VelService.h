#pragma once
// The server's services and the manager that starts and stops them as a
// group and writes their start results to the log.
//
// A service is stopped after creation; Start and Stop toggle it (starting a
// running service or stopping a stopped one does nothing). Start raises
// when the service cannot start, and the service stays stopped. A service
// reports through its log and error events; the manager writes them as
// "<padded name> [日志] <text>" (ordinary, unless the service marks it
// important) and "<padded name> [异常] <text>" (important).
#include "core/VelParameters.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TVelLog;
class TVelRemoteService;

namespace VelServer {
class TVelConfigurationManager;
}

class TVelService {
public:
  using TLogEvent = std::function<void(TVelService* Service, const QString& Msg, bool Important)>;
  using TErrorEvent = std::function<void(TVelService* Service, const QString& ErrorMsg)>;

  TVelService();
  virtual ~TVelService();
  TVelService(const TVelService&) = delete;
  TVelService& operator=(const TVelService&) = delete;

  // True once running; raises (staying stopped) when it cannot start.
  bool Start();
  void Stop();
  bool Enabled() const { return FEnabled; }
  // True starts the service as Start does, false stops it.
  void SetEnabled(bool Value);

  QString Description() const { return GetDescription(); }
  QString ServiceName() const { return GetServiceName(); }
  // Whether the configuration has the service switched on; a service that
  // is switched off is not started by the manager.
  virtual bool SwitchedOn() const { return true; }

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // The configuration the service takes its settings from (may be null).
  void SetConfiguration(VelServer::TVelConfigurationManager* Value) { FConfiguration = Value; }
  VelServer::TVelConfigurationManager* Configuration() const { return FConfiguration; }

  void SetOnLog(TLogEvent Value) { FOnLog = std::move(Value); }
  void SetOnError(TErrorEvent Value) { FOnError = std::move(Value); }

protected:
  virtual void DoStart() {}
  virtual void DoStop() {}
  virtual QString GetDescription() const { return QString(); }
  virtual QString GetServiceName() const { return QString(); }
  // Reports a line through OnLog (from any thread the service runs).
  void DoLog(const QString& Msg, bool Important = false);
  void DoError(const QString& ErrorMsg);

private:
  bool FEnabled = false;
  TVelParameters FGlobalParam;
  VelServer::TVelConfigurationManager* FConfiguration = nullptr;
  TLogEvent FOnLog;
  TErrorEvent FOnError;
};

class TVelServiceManager {
public:
  // Configuration and Log belong to the caller and outlive the manager.
  TVelServiceManager(VelServer::TVelConfigurationManager* Configuration, TVelLog* Log);
  ~TVelServiceManager();
  TVelServiceManager(const TVelServiceManager&) = delete;
  TVelServiceManager& operator=(const TVelServiceManager&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // Creates the remote service.
  void Initialize();
  // Takes the service over, binds its events and configuration, and
  // returns it.
  template <class T>
  T* AddService() {
    auto s = std::make_unique<T>();
    T* raw = s.get();
    AddService(std::move(s));
    return raw;
  }
  TVelService* AddService(std::unique_ptr<TVelService> Service);

  // Starts every service in order; each start result is logged, and a
  // failure does not keep the next service from starting.
  void Start();
  void Stop();
  // Stop, then Start: the services take the configuration as it is now.
  void Refresh();

  // Writes "启动成功" as an important line too (headless runs, where the
  // journal should record every start).
  void SetStartResultsImportant(bool Value) { FStartResultsImportant = Value; }

  TVelRemoteService* RemoteService() const { return FRemoteService; }
  const std::vector<std::unique_ptr<TVelService>>& Services() const { return FServices; }

  QString GetPaddedServiceName(const TVelService* Service) const;
  void WriteLog(const TVelService* Service, const QString& Text, bool Important = false);
  void WriteError(const TVelService* Service, const QString& Text);

private:
  VelServer::TVelConfigurationManager* FConfiguration;
  TVelLog* FLog;
  TVelParameters FGlobalParam;
  std::vector<std::unique_ptr<TVelService>> FServices;
  int FMaxLengthOfServiceName = 0;
  bool FStartResultsImportant = false;
  TVelRemoteService* FRemoteService = nullptr;
};
