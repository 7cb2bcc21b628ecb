#pragma once
// The desktop client's configuration (TVelConfigurationManager) and the XML
// routines shared by the definition-script builders, the grid-format writer,
// the report configuration and the developer tools.
//
// Four sections (Application, Chat, Email, Forms) each have a local part,
// kept per installation in an XML file beside the program, and a remote
// part, kept per user by the business server (read with the system proxy's
// GetUserConfig after the log-on, sent back as "sConfig" with the log-off).
//
// XML files are written as GB18030 with that declaration and one tab per
// nesting level; GB2312, GBK, GB18030 and UTF-8 files are read (a byte-order
// mark decides first, then the declaration). Flags are "是" and "否"; only
// "是" reads as true.
#include "core/VelCollections.h"
#include "core/VelDatabase.h"
#include "core/VelParameters.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// ---- XML routines --------------------------------------------------------

// "是" for true, "否" for false.
QString VelBoolText(bool Value);

// A new document with the declaration version "1.0", encoding "GB18030".
QDomDocument CreateXmlDocument();
// The document as text: declaration, then one tab per nesting level;
// attributes "Name" first, the others in alphabetical order.
QString VelXmlToText(const QDomDocument& Doc);
// The document as GB18030 bytes (no byte-order mark), declared "GB18030".
QByteArray VelXmlToBytes(const QDomDocument& Doc);
// Decodes the bytes of an XML file: a byte-order mark decides, else the
// declared encoding (GB2312, GBK and GB18030 read as GB18030; UTF-8), else
// UTF-8 when the bytes are valid UTF-8 and GB18030 otherwise. Raises
// EVelError for an encoding that cannot be read.
QString VelDecodeXmlBytes(const QByteArray& Bytes);
// Parses XML text (any declared encoding is ignored: the text is already
// decoded); raises EVelError with the parser's message and position, or
// when the text passes the bounds of every XML reader (VelXmlBounds.h).
// A message names What (a function, a file) unless it is empty.
QDomDocument VelParseXml(const QString& Text, const QString& What = {});
// VelDecodeXmlBytes, then VelParseXml.
QDomDocument VelParseXmlBytes(const QByteArray& Bytes, const QString& What = {});
// Reads and parses a file; raises EVelError naming the file when it cannot
// be read or parsed.
QDomDocument VelLoadXmlFile(const QString& FileName);
// Writes the document as GB18030, replacing the file only once the whole
// text is written; raises EVelError with the file system's message.
void VelSaveXmlFile(const QDomDocument& Doc, const QString& FileName);

// The first child element named Name exactly; a null element when there is
// none (or Node is null).
QDomElement FindChildNode(const QDomNode& Node, const QString& Name);
// The text of the first child element named Name; the empty text when the
// child is missing (the script builders rely on a missing child reading as
// the empty text).
QString GetChildText(const QDomNode& Node, const QString& Name);
// Among the children named Name exactly, the first whose "UseIn" attribute
// equals KindName exactly; else the first child named Name; else null.
QDomElement FindChildNodeUseIn(const QDomNode& Node, const QString& Name, const QString& KindName);
QDomElement FindChildNodeUseIn(const QDomNode& Node, const QString& Name, TVelDatabaseKind Kind);
// Appends a child element Name holding Text and returns it. Raises EVelError
// when Name is not a valid element name.
QDomElement AddTextChildNode(QDomNode Node, const QString& Name, const QString& Text);
QDomElement AddBoolChildNode(QDomNode Node, const QString& Name, bool Value);
// Reads Text as "key=value" lines and appends one child per pair: element
// name = the key trimmed ("未命名节点" when empty), text = the value. The
// empty text adds nothing.
void AddKeyValueChildNodes(QDomNode Node, const QString& Text);
// True when Name can be an XML element name.
bool VelIsXmlName(const QString& Name);
// The attribute's text when Node has it, else Default.
QString GetAttributeDef(const QDomNode& Node, const QString& Name, const QString& Default);
// The attribute as an integer; Default when missing or not a number.
int GetIntAttributeDef(const QDomNode& Node, const QString& Name, int Default);
// True when the attribute (or, when missing, Default's text) is "是".
bool GetBoolAttributeDef(const QDomNode& Node, const QString& Name, bool Default);
void RemoveAttribute(QDomNode Node, const QString& Name);
// Moves the value of OldName to NewName. Nothing happens when OldName is
// missing or both names are the same.
void RenameAttribute(QDomNode Node, const QString& OldName, const QString& NewName);

// ---- sections ------------------------------------------------------------

// Base of every section: Load and Save call the hook, then the local or the
// remote part.
class TVelSettings {
public:
  virtual ~TVelSettings() = default;
  void Load(const QDomElement& SectionNode, bool Local);
  void Save(QDomElement SectionNode, bool Local);
  // The section's element name.
  QString TagName() const { return GetTagName(); }

protected:
  virtual void BeforeLoad() {}
  virtual void LoadLocal(const QDomElement& SectionNode) {}
  virtual void LoadRemote(const QDomElement& SectionNode) {}
  virtual void SaveLocal(QDomElement SectionNode) {}
  virtual void SaveRemote(QDomElement SectionNode) {}
  virtual void BeforeSave() {}
  virtual QString GetTagName() const { return QString(); }
};

// Section "Application".
class TVelAppSettings : public TVelSettings {
public:
  TVelAppSettings();

  bool DebugMode() const { return FDebugMode; }
  void SetDebugMode(bool Value) { FDebugMode = Value; }
  // The functions opened automatically after the log-on, in order.
  QStringList& AutoRunFunctions() { return FAutoRunFunctions; }
  const QStringList& AutoRunFunctions() const { return FAutoRunFunctions; }

  // Keyed settings, a per-installation store that other parts of the client
  // use for their own values too. Keys are compared ignoring capitals.
  QString GetSetting(const QString& Key) const;
  // Replaces the value of an existing key or appends the pair.
  void SetSetting(const QString& Key, const QString& Value);
  const TVelKeyValues& Items() const { return FItems; }

  QString UserCode() const { return GetSetting(QStringLiteral("UserCode")); }
  void SetUserCode(const QString& Value) { SetSetting(QStringLiteral("UserCode"), Value); }
  QString ServerAddress() const { return GetSetting(QStringLiteral("ServerAddress")); }
  void SetServerAddress(const QString& Value) { SetSetting(QStringLiteral("ServerAddress"), Value); }
  QString ServerPort() const { return GetSetting(QStringLiteral("ServerPort")); }
  void SetServerPort(const QString& Value) { SetSetting(QStringLiteral("ServerPort"), Value); }
  QString AccountName() const { return GetSetting(QStringLiteral("AccountName")); }
  void SetAccountName(const QString& Value) { SetSetting(QStringLiteral("AccountName"), Value); }
  // Stored as the kind's name; a missing or unknown name reads as Access.
  TVelDatabaseKind DatabaseKind() const { return DatabaseKindFromName(GetSetting(QStringLiteral("DatabaseKind"))); }
  void SetDatabaseKind(TVelDatabaseKind Value) { SetSetting(QStringLiteral("DatabaseKind"), DatabaseKindToName(Value)); }

  bool LargeFace() const { return FLargeFace; }
  void SetLargeFace(bool Value) { FLargeFace = Value; }
  int NotifyInterval() const { return FNotifyInterval; }
  void SetNotifyInterval(int Value) { FNotifyInterval = Value; }
  bool ShowTipWhenLogin() const { return FShowTipWhenLogin; }
  void SetShowTipWhenLogin(bool Value) { FShowTipWhenLogin = Value; }

protected:
  void LoadLocal(const QDomElement& SectionNode) override;
  void LoadRemote(const QDomElement& SectionNode) override;
  void SaveLocal(QDomElement SectionNode) override;
  void SaveRemote(QDomElement SectionNode) override;
  QString GetTagName() const override { return QStringLiteral("Application"); }

private:
  bool FDebugMode = false;
  QStringList FAutoRunFunctions;
  TVelKeyValues FItems;
  bool FLargeFace = true;
  int FNotifyInterval = 3;
  bool FShowTipWhenLogin = false;
};

// The chat window's font, as the configuration keeps it. Color is the
// colour as a decimal integer in the stored form (0x00BBGGRR).
struct TVelFontInfo {
  QString Name = QStringLiteral("宋体");
  int Size = 9;
  int Color = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

// Section "Chat", remote only.
class TVelChatSettings : public TVelSettings {
public:
  TVelFontInfo& Font() { return FFont; }
  const TVelFontInfo& Font() const { return FFont; }
  bool SendByCtrlEnter() const { return FSendByCtrlEnter; }
  void SetSendByCtrlEnter(bool Value) { FSendByCtrlEnter = Value; }

protected:
  void LoadRemote(const QDomElement& SectionNode) override;
  void SaveRemote(QDomElement SectionNode) override;
  QString GetTagName() const override { return QStringLiteral("Chat"); }

private:
  TVelFontInfo FFont;
  bool FSendByCtrlEnter = true;
};

// Section "Email", remote only. The password travels only when
// SavePassword is on, and then sealed with this installation's key.
class TVelEmailSettings : public TVelSettings {
public:
  bool Authorize() const { return FAuthorize; }
  void SetAuthorize(bool Value) { FAuthorize = Value; }
  QString Host() const { return FHost; }
  void SetHost(const QString& Value) { FHost = Value; }
  QString Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  int Port() const { return FPort; }
  void SetPort(int Value) { FPort = Value; }
  bool SavePassword() const { return FSavePassword; }
  void SetSavePassword(bool Value) { FSavePassword = Value; }
  QString Signature() const { return FSignature; }
  void SetSignature(const QString& Value) { FSignature = Value; }
  QString UserMail() const { return FUserMail; }
  void SetUserMail(const QString& Value) { FUserMail = Value; }
  QString UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  QString UserTitle() const { return FUserTitle; }
  void SetUserTitle(const QString& Value) { FUserTitle = Value; }

  // The key file that seals the password; empty = VelDefaultKeyFile().
  QString KeyFile() const { return FKeyFile; }
  void SetKeyFile(const QString& Value) { FKeyFile = Value; }

protected:
  void LoadRemote(const QDomElement& SectionNode) override;
  void SaveRemote(QDomElement SectionNode) override;
  QString GetTagName() const override { return QStringLiteral("Email"); }

private:
  QString EffectiveKeyFile() const;

  bool FAuthorize = true;
  QString FHost;
  QString FPassword;
  int FPort = 25;
  bool FSavePassword = true;
  QString FSignature, FUserMail, FUserName, FUserTitle;
  QString FKeyFile;
};

// Section "Forms", local only: the saved places of windows, kept sorted by
// class name (capitals ignored).
class TVelFormSettings : public TVelSettings {
public:
  // The saved place of one window, under its class name. (Nested: the
  // function schema has a form class of the same name.)
  struct TVelFormInfo {
    QString Name;
    int Left = 0;
    int Top = 0;
    int Width = 800;
    int Height = 600;
    bool Max = false;
  };

  int Count() const { return int(FItems.size()); }
  const TVelFormInfo& Item(int Index) const { return FItems.at(Index); }
  // The entry of that class name, or nullptr.
  const TVelFormInfo* Find(const QString& Name) const;
  // Adds the entry, replacing an earlier one of the same name.
  void SetFormInfo(const TVelFormInfo& Info);

  // The screen size that places windows without a stored position. The
  // desktop start-up sets it from the primary screen; 1024 × 768 until then.
  static QSize ScreenSize();
  static void SetScreenSize(const QSize& Size);

protected:
  void LoadLocal(const QDomElement& SectionNode) override;
  void SaveLocal(QDomElement SectionNode) override;
  QString GetTagName() const override { return QStringLiteral("Forms"); }

private:
  int IndexOf(const QString& Name, bool* Found) const;
  std::vector<TVelFormInfo> FItems;
};

// Contact data of the logged-on user, filled by Read.
struct TVelUserInfo {
  QString Email, Tel, Fax, Mobile, Face, Trends;
};

// ---- the manager -----------------------------------------------------------

class TVelConfigurationManager {
public:
  // Registers the sections and reads the local file (DefaultFileName() when
  // FileName is empty). A file that is not well-formed raises EVelError.
  explicit TVelConfigurationManager(const QString& FileName = QString());
  ~TVelConfigurationManager();
  TVelConfigurationManager(const TVelConfigurationManager&) = delete;
  TVelConfigurationManager& operator=(const TVelConfigurationManager&) = delete;

  // The program's path (without an ".exe") followed by ".txt".
  static QString DefaultFileName();
  QString FileName() const { return FFileName; }

  TVelAppSettings& AppSettings() { return *FAppSettings; }
  TVelChatSettings& Chat() { return *FChat; }
  TVelEmailSettings& Email() { return *FEmail; }
  TVelFormSettings& Form() { return *FForm; }
  TVelUserInfo& UserInfo() { return FUserInfo; }

  // A copy of the global set as a paramstr; writing adopts the paramstr.
  QVariant GlobalParamstr() const { return FGlobalParam->Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam->SetStr(Value); }

  // Reads the user's remote part: calls GetUserConfig of the system proxy on
  // "帐套信息.帐套位置" of the global set (a failure shows the proxy's
  // warning box and changes nothing), then ApplyUserConfig. Raises EVelError
  // when no business server can be reached at that location.
  void Read();
  // Applies the answer of GetUserConfig: with a successful result and
  // exactly one row, loads its "sConfig" as the remote part and fills the
  // user info from "sEmail", "sTel", "sFax", "sMobile", "sFace", "sTrends";
  // anything else changes nothing. A remote part that is not well-formed is
  // reported in a warning box and leaves the remote settings as they were.
  // Answers whether the row was applied.
  bool ApplyUserConfig(int Result, const QVariant& Rstrs);

  // Loads XML text, the local part (Local) or the remote part. The empty
  // text does nothing; raises EVelError when the text is not well-formed.
  void LoadXml(const QString& Text, bool Local);
  // The configuration as XML text, the local or the remote part.
  QString BuildXml(bool Local) const;
  // The remote part, sent as "sConfig" with the log-off.
  QString RemoteXml() const { return BuildXml(false); }
  // Writes the local file; raises EVelError when it cannot be written.
  void Save();

  // Results of the last remote call.
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void RegisterSection(TVelSettings* Section);
  void LoadDocument(const QDomDocument& Doc, bool Local);
  QDomDocument BuildDocument(bool Local) const;
  TVelSettings* FindSection(const QString& TagName) const;

  QString FFileName;
  std::unique_ptr<TVelParameters> FGlobalParam, FRecordParam, FSessionParam;
  QList<TVelSettings*> FSectionHandlers;  // registration order
  std::unique_ptr<TVelAppSettings> FAppSettings;
  std::unique_ptr<TVelChatSettings> FChat;
  std::unique_ptr<TVelEmailSettings> FEmail;
  std::unique_ptr<TVelFormSettings> FForm;
  TVelUserInfo FUserInfo;
};

// The configuration of the running session (the main window's), or
// nullptr; windows that edit the user's settings reach it here.
TVelConfigurationManager* VelConfiguration();
void SetVelConfiguration(TVelConfigurationManager* Config);
