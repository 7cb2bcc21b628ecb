/*
 * Moves the server's settings between objects in memory, an XML file and a desktop autostart
 * entry. The manager owns one settings object per section and walks a shared list of them: loading
 * hands each object its element, saving joins the attributes each object returns into one text.
 * Limits loaded for the remote service reach the wire settings only through ApplyTo. Autostart is
 * kept outside the XML, in a .desktop file whose Exec line is quoted on writing and unquoted on
 * reading by a matched pair of helpers.
 */
#include "server/VelServerConfiguration.h"

#include "core/VelConfiguration.h"
#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "core/VelTransporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>

namespace VelServer {

// ---- value reading ----------------------------------------------------------

bool TVelSettings::ReadBool(const QDomElement& Node, const QString& Name, bool Default) {
  // The default goes in as text, so a missing attribute and a present one pass through the same
  // comparison. Present text other than 是 reads as false, even when the default is true.
  return GetAttributeDef(Node, Name, VelBoolText(Default)) == QStringLiteral("是");
}

qint64 TVelSettings::ReadInt(const QDomElement& Node, const QString& Name, qint64 Default) {
  bool ok = false;
  // The empty fallback fails to parse, so a missing attribute ends at Default just as "80a" or
  // "3000000000" does, while " 8801 " is trimmed and accepted. Default itself is returned without
  // a range check.
  const qint64 v = GetAttributeDef(Node, Name, QString()).trimmed().toLongLong(&ok, 10);
  // Beyond 32 bits is no integer of the file either.
  return ok && v >= INT32_MIN && v <= INT32_MAX ? v : Default;
}

QString TVelSettings::ReadText(const QDomElement& Node, const QString& Name, const QString& Default) {
  return GetAttributeDef(Node, Name, Default);
}

// A missing attribute resets its setting, to false or to empty text, instead of keeping the value
// held before.
void TVelApplicationSettings::Load(const QDomElement& SectionNode) {
  SetShowLog(ReadBool(SectionNode, QStringLiteral("ShowLog"), false));
  FAccountName = ReadText(SectionNode, QStringLiteral("AccountName"), QString());
}

QList<QPair<QString, QString>> TVelApplicationSettings::Attributes() const {
  return {{QStringLiteral("ShowLog"), VelBoolText(ShowLog())}, {QStringLiteral("AccountName"), FAccountName}};
}

// The starting values are stored twice because Load overwrites the live pair. The second pair lets
// a later Load fall back to the built-in value and not to what an earlier file said.
TVelSwitchedSettings::TVelSwitchedSettings(const char* TagName, bool Enabled, const char* NumberName, qint64 Number)
    : FTagName(QString::fromLatin1(TagName)),
      FEnabled(Enabled),
      FDefaultEnabled(Enabled),
      FNumberName(QString::fromLatin1(NumberName)),
      FNumber(Number),
      FDefaultNumber(Number) {}

void TVelSwitchedSettings::Load(const QDomElement& SectionNode) {
  FEnabled = ReadBool(SectionNode, QStringLiteral("Enabled"), FDefaultEnabled);
  FNumber = ReadInt(SectionNode, FNumberName, FDefaultNumber);
}

QList<QPair<QString, QString>> TVelSwitchedSettings::Attributes() const {
  return {{QStringLiteral("Enabled"), VelBoolText(FEnabled)}, {FNumberName, QString::number(FNumber)}};
}

void TVelRemoteServiceSettings::Load(const QDomElement& SectionNode) {
  TVelSwitchedSettings::Load(SectionNode);
  // Zero means "not set" for these four limits: Attributes then leaves them out of the file and
  // ApplyTo leaves the wire setting alone.
  SetFirstLineTimeout(ReadInt(SectionNode, QStringLiteral("FirstLineTimeout"), 0));
  SetPeerShare(ReadInt(SectionNode, QStringLiteral("PeerShare"), 0));
  SetWorkers(ReadInt(SectionNode, QStringLiteral("Workers"), 0));
  SetMaxConnections(ReadInt(SectionNode, QStringLiteral("MaxConnections"), 0));
}

QList<QPair<QString, QString>> TVelRemoteServiceSettings::Attributes() const {
  QList<QPair<QString, QString>> a = TVelSwitchedSettings::Attributes();
  const std::pair<const char*, qint64> limits[] = {{"FirstLineTimeout", FFirstLineTimeout},
                                                   {"PeerShare", FPeerShare},
                                                   {"Workers", FWorkers},
                                                   {"MaxConnections", FMaxConnections}};
  for (const auto& [name, value] : limits)
    if (value > 0) a.append({QString::fromLatin1(name), QString::number(value)});
  return a;
}

void TVelRemoteServiceSettings::ApplyTo(TVelWireSettings& Settings) const {
  // Seconds become milliseconds, so 30 gives 30000. The cap of one day comes before the
  // multiplication: 86400 * 1000 = 86400000 fits an int, whereas 3000000 seconds would give
  // 3000000000, which does not.
  if (FFirstLineTimeout > 0) Settings.ServerFirstLineTimeoutMs = int(std::min<qint64>(FFirstLineTimeout, 86400) * 1000);
  if (FPeerShare > 0) Settings.PeerWorkerPercent = int(FPeerShare);
  if (FWorkers > 0) Settings.ServerWorkers = int(FWorkers);
  if (FMaxConnections > 0) Settings.MaxConnections = int(FMaxConnections);
}

void TVelEmailServiceSettings::Load(const QDomElement& SectionNode) {
  TVelSwitchedSettings::Load(SectionNode);
  // The fallback here is the current value, so a missing attribute changes nothing unless that
  // value is out of range. Values from the file are pulled to the nearest bound: 0 becomes 1 and
  // 500 becomes 100.
  MaxTries = std::clamp<qint64>(ReadInt(SectionNode, QStringLiteral("MaxTries"), MaxTries), 1, 100);
  Timeout = std::clamp<qint64>(ReadInt(SectionNode, QStringLiteral("Timeout"), Timeout), 1, 600);
}

QList<QPair<QString, QString>> TVelEmailServiceSettings::Attributes() const {
  // Written only when they differ from the built-in values.
  const TVelEmailServiceSettings defaults;
  QList<QPair<QString, QString>> a = TVelSwitchedSettings::Attributes();
  if (MaxTries != defaults.MaxTries) a.append({QStringLiteral("MaxTries"), QString::number(MaxTries)});
  if (Timeout != defaults.Timeout) a.append({QStringLiteral("Timeout"), QString::number(Timeout)});
  return a;
}

void TVelSmsServiceSettings::Load(const QDomElement& SectionNode) {
  TVelSwitchedSettings::Load(SectionNode);
  SetInterval(Interval());
  GatewayUrl = ReadText(SectionNode, QStringLiteral("GatewayUrl"), GatewayUrl);
  BodyTemplate = ReadText(SectionNode, QStringLiteral("BodyTemplate"), BodyTemplate);
  ContentType = ReadText(SectionNode, QStringLiteral("ContentType"), ContentType);
  AuthHeader = ReadText(SectionNode, QStringLiteral("AuthHeader"), AuthHeader);
  // The token is kept sealed in the file; a token typed into the file in
  // the clear is taken as it is and sealed at the next save.
  const QString token = ReadText(SectionNode, QStringLiteral("AuthToken"), QString());
  // Memory holds the token in the clear; Attributes seals it again for the file. Unlike the texts
  // around it, a missing token reads as empty and replaces the one held before.
  AuthToken = VelIsSealedSecret(token) ? VelDecryptSecret(token) : token;
  SuccessText = ReadText(SectionNode, QStringLiteral("SuccessText"), SuccessText);
  MaxTries = std::clamp<qint64>(ReadInt(SectionNode, QStringLiteral("MaxTries"), MaxTries), 1, 100);
  Timeout = std::clamp<qint64>(ReadInt(SectionNode, QStringLiteral("Timeout"), Timeout), 1, 600);
}

QList<QPair<QString, QString>> TVelSmsServiceSettings::Attributes() const {
  // The gateway's keys are written only when they differ from the built-in
  // values, so a file without a gateway stays as it was.
  const TVelSmsServiceSettings defaults;
  QList<QPair<QString, QString>> a = TVelSwitchedSettings::Attributes();
  const auto text = [&](const char* name, const QString& value, const QString& standard) {
    if (value != standard) a.append({QString::fromLatin1(name), value});
  };
  text("GatewayUrl", GatewayUrl, defaults.GatewayUrl);
  text("BodyTemplate", BodyTemplate, defaults.BodyTemplate);
  text("ContentType", ContentType, defaults.ContentType);
  text("AuthHeader", AuthHeader, defaults.AuthHeader);
  // An empty token gets no attribute at all, which the next Load reads back as empty.
  if (!AuthToken.isEmpty()) a.append({QStringLiteral("AuthToken"), VelEncryptSecret(AuthToken)});
  text("SuccessText", SuccessText, defaults.SuccessText);
  text("MaxTries", QString::number(MaxTries), QString::number(defaults.MaxTries));
  text("Timeout", QString::number(Timeout), QString::number(defaults.Timeout));
  return a;
}

// ---- the manager -------------------------------------------------------------

TVelConfigurationManager::TVelConfigurationManager(const QString& DataPath, const QString& ConfigFile)
    : FApplication(std::make_unique<TVelApplicationSettings>()),
      FChat(std::make_unique<TVelChatServiceSettings>()),
      FEmail(std::make_unique<TVelEmailServiceSettings>()),
      FRemote(std::make_unique<TVelRemoteServiceSettings>()),
      FSms(std::make_unique<TVelSmsServiceSettings>()) {
  // The path is made absolute and ends in exactly one slash, so file names can be appended
  // directly: "srv" started from /opt becomes "/opt/srv/". The root "/" already ends in a slash
  // and is not given a second one.
  FApplicationPath = QDir::cleanPath(QDir(DataPath).absolutePath());
  if (!FApplicationPath.endsWith(QLatin1Char('/'))) FApplicationPath += QLatin1Char('/');
  FFileName = ConfigFile.isEmpty() ? FApplicationPath + DefaultFileName() : QFileInfo(ConfigFile).absoluteFilePath();
  // These are borrowed pointers; the unique_ptr members own the objects, and replacing one of
  // those would leave a dangling entry here. The order of the list is also the order of the
  // sections in the written file.
  FSettingsItems = {FApplication.get(), FChat.get(), FEmail.get(), FRemote.get(), FSms.get()};
}

TVelConfigurationManager::~TVelConfigurationManager() = default;

void TVelConfigurationManager::Load() {
  ReadConfigFile();
  if (FUseAutoRun) ReadAutoRun();
}

void TVelConfigurationManager::Save() {
  // A failure here throws, so the autostart entry is left untouched when the configuration file
  // could not be written.
  WriteConfigFile();
  if (FUseAutoRun) WriteAutoRun();
}

void TVelConfigurationManager::ReadConfigFile() {
  // Cleared first so that a failure of an earlier read does not outlive a later good one. A read
  // error is kept in FReadError and not thrown on, so callers have to look there.
  FReadError.clear();
  if (!QFileInfo::exists(FFileName)) {
    ReadLegacySettings();
    return;
  }
  try {
    // The whole document is parsed before any section is loaded, so a file that fails to parse
    // leaves every setting as it was.
    const QDomDocument doc = VelLoadXmlFile(FFileName);
    const QDomElement root = doc.documentElement();
    for (TVelSettings* s : FSettingsItems) {
      const QDomElement e = FindChildNode(root, s->TagName());
      // A section absent from the file keeps its object's present values, since its Load is not
      // called.
      if (!e.isNull()) s->Load(e);
    }
  } catch (const EVelError& e) {
    FReadError = e.Message();
  }
}

// Before the file existed the port and the served suite were kept in the
// user's QSettings store; a first run without the file takes them over, and
// the file written at close holds them from then on.
void TVelConfigurationManager::ReadLegacySettings() {
  QSettings legacy(QStringLiteral("Velmor"), QStringLiteral("VelmorServer"));
  const QVariant account = legacy.value(QStringLiteral("Server/AccountName"));
  if (account.isValid()) FApplication->SetAccountName(account.toString());
  const QVariant port = legacy.value(QStringLiteral("RemoteService/Port"));
  bool ok = false;
  // Going through text accepts a port stored either as a number or as a string. Without a valid
  // number the present port stays.
  const qint64 p = port.toString().toLongLong(&ok);
  if (port.isValid() && ok) FRemote->SetPort(p);
}

QString TVelConfigurationManager::ConfigText() const {
  // The header names GB2312 while WriteConfigFile encodes as GB18030, which keeps the same bytes
  // for GB2312 characters.
  QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Configuration>\n");
  for (const TVelSettings* s : FSettingsItems) {
    text += QStringLiteral("\t<") + s->TagName();
    for (const auto& a : s->Attributes())
      text += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + a.second.toHtmlEscaped() + QLatin1Char('"');
    text += QStringLiteral("/>\n");
  }
  text += QStringLiteral("</Configuration>\n");
  return text;
}

void TVelConfigurationManager::WriteConfigFile() const {
  QStringEncoder encoder("GB18030");
  const QByteArray bytes = encoder.encode(ConfigText());
  // QSaveFile writes to a temporary file and replaces the real one only at commit, so a failed
  // open or a short write leaves the previous configuration in place.
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EVelError(QStringLiteral("无法写入配置文件 %1：%2").arg(FFileName, f.errorString()));
}

void TVelConfigurationManager::ReadAutoRun() {
  FApplication->SetAutoRun(VelReadAutostart(AutoRunEntryName()));
}

void TVelConfigurationManager::WriteAutoRun() const {
  // The entry gets the path of the program now running, so saving with autostart on also updates
  // an entry that pointed elsewhere.
  VelWriteAutostart(AutoRunEntryName(), QStringLiteral("Velmor服务器"), FApplication->AutoRun(),
                    QCoreApplication::applicationFilePath());
}

// ---- autostart entries ----------------------------------------------------------

namespace {

// Quotes one argument of Exec: in double quotes, with ", `, $ and \ escaped
// by a backslash and % doubled; then the value level doubles backslashes.
QString QuoteExecArgument(const QString& Arg) {
  QString q;
  for (QChar c : Arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      q += QLatin1Char('\\');
    if (c == QLatin1Char('%')) q += QLatin1Char('%');
    q += c;
  }
  q = QLatin1Char('"') + q + QLatin1Char('"');
  // This must come last, because it also doubles the backslashes the loop added. For /opt/a$b the
  // loop gives /opt/a\$b, and the result is "/opt/a\\$b" with its quotes.
  q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return q;
}

// The program of an Exec value: the first argument, unquoted.
QString ExecProgram(QString Exec) {
  // The value level first: "\\" stands for one backslash.
  QString v;
  // Undoes QuoteExecArgument in reverse order: value-level escapes, then the quotes and their
  // escapes, then doubled percent signs. A lone backslash at the very end is kept as it is.
  for (int i = 0; i < Exec.size(); ++i) {
    if (Exec[i] == QLatin1Char('\\') && i + 1 < Exec.size()) {
      const QChar n = Exec[++i];
      v += n == QLatin1Char('s') ? QChar(' ') : n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('t') ? QChar('\t') : n;
    } else {
      v += Exec[i];
    }
  }
  v = v.trimmed();
  QString arg;
  if (v.startsWith(QLatin1Char('"'))) {
    // Stops at the first unescaped quote, so arguments after the program are dropped.
    for (int i = 1; i < v.size(); ++i) {
      if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
        arg += v[++i];
      } else if (v[i] == QLatin1Char('"')) {
        break;
      } else {
        arg += v[i];
      }
    }
  } else {
    // An unquoted program ends at the first space: /usr/bin/app --tray gives /usr/bin/app.
    arg = v.section(QLatin1Char(' '), 0, 0);
  }
  arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
  return arg;
}

}  // namespace

QString VelAutostartFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored just like an unset one, as the XDG base directory rules
  // ask.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/autostart");
}

bool VelReadAutostart(const QString& EntryFile, const QString& Program) {
  QFile f(VelAutostartFolder() + QLatin1Char('/') + EntryFile);
  if (!f.open(QIODevice::ReadOnly)) return false;
  bool inEntry = false;
  QString exec;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Other groups, such as desktop actions, can carry their own Exec, so keys count only while
      // inside the main group.
      inEntry = line == QLatin1String("[Desktop Entry]");
    } else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
      exec = line.mid(5);
    } else if (inEntry && line == QLatin1String("Hidden=true")) {
      // Hidden=true marks an entry as deleted, so autostart is off even though the file exists.
      return false;
    }
  }
  const QString program = ExecProgram(exec);
  // An entry without Exec, or one whose program is gone, counts as off.
  if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
  // Canonical paths let a symbolic link match its target. An empty Program skips the comparison
  // and accepts whichever existing program the entry names.
  return Program.isEmpty() || QFileInfo(program).canonicalFilePath() == QFileInfo(Program).canonicalFilePath();
}

bool VelWriteAutostart(const QString& EntryFile, const QString& Name, bool On, const QString& Program) {
  const QString folder = VelAutostartFolder();
  const QString file = folder + QLatin1Char('/') + EntryFile;
  // Switching off succeeds when there is no entry to remove, so repeating it does no harm.
  if (!On) return !QFileInfo::exists(file) || QFile::remove(file);
  if (!QDir().mkpath(folder)) return false;
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + Name +
                 QStringLiteral("\nExec=") + QuoteExecArgument(Program) +
                 QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  QSaveFile f(file);
  const QByteArray bytes = text.toUtf8();
  // The steps short-circuit: commit runs only after every byte was written, otherwise an existing
  // entry stays unchanged and the result is false.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

}  // namespace VelServer
