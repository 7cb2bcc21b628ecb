/*
 * Switches services on and off and passes their messages to the log. The manager owns the
 * services: AddService gives each one its configuration, global value and event handlers, and
 * Start and Stop then run through them in the order added. A service's own Start and Stop guard
 * the virtual DoStart and DoStop with the enabled flag, so these hooks run only on a change of
 * state.
 */
#include "server/VelService.h"

#include "base/VelError.h"
#include "server/VelRemoteService.h"
#include "server/VelServerLog.h"

TVelService::TVelService() = default;
TVelService::~TVelService() = default;

bool TVelService::Start() {
  if (FEnabled) return true;
  // An exception from DoStart skips the next line, so the service stays stopped and Start can be
  // tried again.
  DoStart();
  FEnabled = true;
  return true;
}

void TVelService::Stop() {
  if (!FEnabled) return;
  DoStop();
  FEnabled = false;
}

void TVelService::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (Value)
    Start();
  else
    Stop();
}

void TVelService::DoLog(const QString& Msg, bool Important) {
  if (FOnLog) FOnLog(this, Msg, Important);
}

void TVelService::DoError(const QString& ErrorMsg) {
  if (FOnError) FOnError(this, ErrorMsg);
}

TVelServiceManager::TVelServiceManager(VelServer::TVelConfigurationManager* Configuration, TVelLog* Log)
    : FConfiguration(Configuration), FLog(Log) {}

TVelServiceManager::~TVelServiceManager() {
  // Stops while the services are still whole and the manager's members exist, because a service
  // that logs during DoStop calls back into this manager.
  Stop();
  FServices.clear();
}

void TVelServiceManager::Initialize() {
  FRemoteService = AddService<TVelRemoteService>();
  // The lines of each call go to the log as they are, without the name.
  TVelLog* log = FLog;
  FRemoteService->SetLogger([log](const QString& line) {
    if (log) log->Write(line);
  });
}

TVelService* TVelServiceManager::AddService(std::unique_ptr<TVelService> Service) {
  TVelService* s = Service.get();
  // The global value is handed over here only, so set it on the manager before Initialize or
  // AddService.
  s->SetGlobalParamstr(GlobalParamstr());
  s->SetConfiguration(FConfiguration);
  s->SetOnLog([this](TVelService* svc, const QString& msg, bool important) { WriteLog(svc, msg, important); });
  s->SetOnError([this](TVelService* svc, const QString& msg) { WriteError(svc, msg); });
  FServices.push_back(std::move(Service));
  FMaxLengthOfServiceName = std::max(FMaxLengthOfServiceName, int(s->ServiceName().size()));
  return s;
}

void TVelServiceManager::Start() {
  for (const auto& s : FServices) {
    // A running service that has since been switched off is skipped here, not stopped; Refresh
    // does stop it, as it stops all services first.
    if (!s->SwitchedOn()) {
      WriteLog(s.get(), QStringLiteral("未启动：设置中未开启此服务"), true);
      continue;
    }
    try {
      s->Start();
      WriteLog(s.get(), QStringLiteral("启动成功"), FStartResultsImportant);
    } catch (const EVelError& e) {
      WriteError(s.get(), QStringLiteral("启动时发生错误：") + e.Message());
    } catch (const std::exception& e) {
      WriteError(s.get(), QStringLiteral("启动时发生错误：") + QString::fromUtf8(e.what()));
    }
  }
}

void TVelServiceManager::Stop() {
  for (const auto& s : FServices) s->Stop();
}

void TVelServiceManager::Refresh() {
  Stop();
  Start();
}

QString TVelServiceManager::GetPaddedServiceName(const TVelService* Service) const {
  // Aligns the log columns: with names of 4 and 6 characters, both come out 7 wide, the longest
  // name plus one blank.
  return Service->ServiceName().leftJustified(FMaxLengthOfServiceName, QLatin1Char(' ')) + QLatin1Char(' ');
}

void TVelServiceManager::WriteLog(const TVelService* Service, const QString& Text, bool Important) {
  if (FLog) FLog->Write(GetPaddedServiceName(Service) + QStringLiteral(" [日志] ") + Text, Important);
}

void TVelServiceManager::WriteError(const TVelService* Service, const QString& Text) {
  if (FLog) FLog->Write(GetPaddedServiceName(Service) + QStringLiteral(" [异常] ") + Text, true);
}
