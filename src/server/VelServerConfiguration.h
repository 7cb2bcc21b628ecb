#pragma once
// velmor-server's own configuration: five sections kept as the attributes
// of one element each in "VelmorServer.txt" (an XML file of GB18030 bytes
// declared "GB2312", one element a line, indented by a tab), plus the
// start-with-the-session value (an XDG autostart entry).
//
// Only Application (log switch, served suite) and RemoteService (switch,
// port) steer the running server; the chat, mail and SMS sections are held,
// edited and written back. The desktop client has classes of the same
// names in the global namespace; these live in VelServer.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class QDomElement;
struct TVelWireSettings;

namespace VelServer {

// Base of the sections. A Boolean is stored as "是" or "否", an integer as
// its decimal text, a text unchanged.
class TVelSettings {
public:
  virtual ~TVelSettings() = default;
  QString TagName() const { return GetTagName(); }
  // Reads the section's values from the attributes of its element.
  virtual void Load(const QDomElement& SectionNode) {}
  // The section's attributes, in the order they are written.
  virtual QList<QPair<QString, QString>> Attributes() const { return {}; }

protected:
  virtual QString GetTagName() const { return QString(); }
  // A missing attribute reads as the default; only "是" is true.
  static bool ReadBool(const QDomElement& Node, const QString& Name, bool Default);
  // A missing or non-integer text reads as the default.
  static qint64 ReadInt(const QDomElement& Node, const QString& Name, qint64 Default);
  static QString ReadText(const QDomElement& Node, const QString& Name, const QString& Default);
};

class TVelApplicationSettings : public TVelSettings {
public:
  // Read from any thread (the log asks for every line).
  bool ShowLog() const { return FShowLog.load(std::memory_order_relaxed); }
  void SetShowLog(bool Value) { FShowLog.store(Value, std::memory_order_relaxed); }
  QString AccountName() const { return FAccountName; }
  void SetAccountName(const QString& Value) { FAccountName = Value; }
  // Not in the file: the autostart entry of the configuration manager.
  bool AutoRun() const { return FAutoRun; }
  void SetAutoRun(bool Value) { FAutoRun = Value; }

  void Load(const QDomElement& SectionNode) override;
  QList<QPair<QString, QString>> Attributes() const override;

protected:
  QString GetTagName() const override { return QStringLiteral("Application"); }

private:
  std::atomic<bool> FShowLog{false};
  QString FAccountName;
  bool FAutoRun = false;
};

// A section with an on/off switch and one integer (a port or an interval).
class TVelSwitchedSettings : public TVelSettings {
public:
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }

  void Load(const QDomElement& SectionNode) override;
  QList<QPair<QString, QString>> Attributes() const override;

protected:
  TVelSwitchedSettings(const char* TagName, bool Enabled, const char* NumberName, qint64 Number);
  QString GetTagName() const override { return FTagName; }
  qint64 Number() const { return FNumber; }
  void SetNumber(qint64 Value) { FNumber = Value; }

private:
  QString FTagName;
  bool FEnabled;
  bool FDefaultEnabled;
  QString FNumberName;
  qint64 FNumber;
  qint64 FDefaultNumber;
};

class TVelChatServiceSettings : public TVelSwitchedSettings {
public:
  TVelChatServiceSettings() : TVelSwitchedSettings("ChatService", true, "Port", 9001) {}
  qint64 Port() const { return Number(); }
  void SetPort(qint64 Value) { SetNumber(Value); }
};

class TVelEmailServiceSettings : public TVelSwitchedSettings {
public:
  TVelEmailServiceSettings() : TVelSwitchedSettings("EmailService", true, "SendInterval", 5) {}
  qint64 SendInterval() const { return Number(); }
  void SetSendInterval(qint64 Value) { SetNumber(Value); }
  // Held in memory only.
  int MaxSendCount() const { return FMaxSendCount; }
  void SetMaxSendCount(int Value) { FMaxSendCount = Value; }
  void Load(const QDomElement& SectionNode) override;
  QList<QPair<QString, QString>> Attributes() const override;

  // Tries before a mail task fails; seconds one sending may take.
  qint64 MaxTries = 3;
  qint64 Timeout = 60;

private:
  int FMaxSendCount = 0;
};

class TVelRemoteServiceSettings : public TVelSwitchedSettings {
public:
  TVelRemoteServiceSettings() : TVelSwitchedSettings("RemoteService", true, "Port", kDefaultPort) {}
  static constexpr qint64 kDefaultPort = 8801;
  // The port as configured (the service refuses one outside 1-65535).
  qint64 Port() const { return Number(); }
  void SetPort(qint64 Value) { SetNumber(Value); }

  // The service's limits, each written only when set (0: the built-in
  // value): FirstLineTimeout (seconds a new connection has for its first
  // line), PeerShare (percent of the workers one peer address may hold),
  // Workers (calls served at once), MaxConnections (open at once).
  qint64 FirstLineTimeout() const { return FFirstLineTimeout; }
  void SetFirstLineTimeout(qint64 Seconds) { FFirstLineTimeout = std::max<qint64>(0, Seconds); }
  qint64 PeerShare() const { return FPeerShare; }
  void SetPeerShare(qint64 Percent) { FPeerShare = std::clamp<qint64>(Percent, 0, 100); }
  qint64 Workers() const { return FWorkers; }
  void SetWorkers(qint64 Value) { FWorkers = std::clamp<qint64>(Value, 0, 4096); }
  qint64 MaxConnections() const { return FMaxConnections; }
  void SetMaxConnections(qint64 Value) { FMaxConnections = std::clamp<qint64>(Value, 0, 1000000); }
  // Puts the values that are set into the service's settings.
  void ApplyTo(TVelWireSettings& Settings) const;

  void Load(const QDomElement& SectionNode) override;
  QList<QPair<QString, QString>> Attributes() const override;

private:
  qint64 FFirstLineTimeout = 0;
  qint64 FPeerShare = 0;
  qint64 FWorkers = 0;
  qint64 FMaxConnections = 0;
};

class TVelSmsServiceSettings : public TVelSwitchedSettings {
public:
  TVelSmsServiceSettings() : TVelSwitchedSettings("SmsService", false, "Interval", 10) {}
  qint64 Interval() const { return Number(); }
  // Below 0 becomes 0.
  void SetInterval(qint64 Value) { SetNumber(Value < 0 ? 0 : Value); }
  void Load(const QDomElement& SectionNode) override;
  QList<QPair<QString, QString>> Attributes() const override;

  // The HTTP gateway the tasks are posted to: its http or https address;
  // the body with {mobile}, {content} and {caption} (each value encoded for
  // ContentType: "form" or "json"); an optional header (AuthHeader) that
  // carries the token (AuthToken, kept sealed in the file); the text a
  // successful answer holds (empty: any 2xx answer); tries before a task
  // fails; seconds a post may take.
  QString GatewayUrl;
  QString BodyTemplate = QStringLiteral("mobile={mobile}&content={content}");
  QString ContentType = QStringLiteral("form");
  QString AuthHeader;
  QString AuthToken;  // in the clear in memory only
  QString SuccessText;
  qint64 MaxTries = 3;
  qint64 Timeout = 30;
};

class TVelConfigurationManager {
public:
  // DataPath is the data folder (Account, Temp and the file lie there);
  // ConfigFile, when given, names the file in place of
  // DataPath/VelmorServer.txt.
  explicit TVelConfigurationManager(const QString& DataPath, const QString& ConfigFile = QString());
  ~TVelConfigurationManager();
  TVelConfigurationManager(const TVelConfigurationManager&) = delete;
  TVelConfigurationManager& operator=(const TVelConfigurationManager&) = delete;

  // The data folder with a trailing "/".
  const QString& ApplicationPath() const { return FApplicationPath; }
  const QString& FileName() const { return FFileName; }
  static QString DefaultFileName() { return QStringLiteral("VelmorServer.txt"); }

  TVelApplicationSettings& ApplicationSettings() { return *FApplication; }
  TVelChatServiceSettings& ChatServiceSettings() { return *FChat; }
  TVelEmailServiceSettings& EmailServiceSettings() { return *FEmail; }
  TVelRemoteServiceSettings& RemoteServiceSettings() { return *FRemote; }
  TVelSmsServiceSettings& SmsServiceSettings() { return *FSms; }
  const std::vector<TVelSettings*>& Sections() const { return FSettingsItems; }

  // ReadConfigFile, then ReadAutoRun (unless UseAutoRun is off).
  void Load();
  // WriteConfigFile, then WriteAutoRun (unless UseAutoRun is off). Raises
  // EVelError when the file cannot be written.
  void Save();

  // Reads the file over the current values. A missing file keeps the
  // defaults (and takes the values of the earlier QSettings store once);
  // a file that cannot be read or parsed stops at the error, keeping what
  // was read, and leaves the reason in ReadError.
  void ReadConfigFile();
  void WriteConfigFile() const;
  // The file's text as written.
  QString ConfigText() const;
  QString ReadError() const { return FReadError; }

  // The start-with-the-session value. Off in headless runs, where the
  // service manager of the system starts the server.
  bool UseAutoRun() const { return FUseAutoRun; }
  void SetUseAutoRun(bool Value) { FUseAutoRun = Value; }
  void ReadAutoRun();
  void WriteAutoRun() const;
  // The autostart entry's file name of the configuration's own value.
  static QString AutoRunEntryName() { return QStringLiteral("velmor-server.desktop"); }

private:
  void ReadLegacySettings();

  QString FApplicationPath;
  QString FFileName;
  QString FReadError;
  bool FUseAutoRun = true;
  std::unique_ptr<TVelApplicationSettings> FApplication;
  std::unique_ptr<TVelChatServiceSettings> FChat;
  std::unique_ptr<TVelEmailServiceSettings> FEmail;
  std::unique_ptr<TVelRemoteServiceSettings> FRemote;
  std::unique_ptr<TVelSmsServiceSettings> FSms;
  std::vector<TVelSettings*> FSettingsItems;
};

// Autostart entries ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
// An entry is on when it exists and its program (the first word of Exec)
// is an existing file; Program empty: any existing program.
QString VelAutostartFolder();
bool VelReadAutostart(const QString& EntryFile, const QString& Program = QString());
// Writes the entry running Program (quoted as desktop entries require) or
// removes it; false when the folder or file cannot be written.
bool VelWriteAutostart(const QString& EntryFile, const QString& Name, bool On, const QString& Program);

}  // namespace VelServer
