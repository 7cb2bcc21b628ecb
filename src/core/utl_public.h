#pragma once
// Common routines every part of the client and the business server calls:
// text and list helpers, small conversions, where/having merging,
// connection-string helpers, system information, running a program, the
// standard message box, recordset persistence and zlib streams, named
// streams, the text scrambler of stored scripts, amounts in Chinese capital
// numerals and the log-level texts. Also the enumerations and event types
// several subsystems share.
//
// Every routine is stateless and may run on any thread, except the message
// box, which belongs to the user-interface thread.
#include "base/VelProcess.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QDomElement;
class QIODevice;
class QObject;

// ---- shared enumerations ---------------------------------------------

enum TVelLogLevel : int { llCommon, llHint, llWarning, llError, llDebug };
enum TVelActionResult : int { arNone, arFalse, arTrue, arParameter, arRecordset, arFilterParameter };
enum TVelGrantLevel : int { glAll, glCommon, glAdvanced, glAdmin, glMaintain, glDesign, glDeveloper };

// ---- shared event types ----------------------------------------------

using TOperation = std::function<bool()>;
using TVelAction = std::function<bool(QObject* Sender)>;
using TVelInvokeDeployEvent = std::function<void(QObject* Sender, const QString& DeployName)>;
using TVelInvokeFunctionEvent = std::function<void(QObject* Sender, const QString& FunctionName)>;
using TVelProgressEvent = std::function<void(QObject* Sender, int Position, int Max, const QString& Msg)>;
// ParamStr is a paramstr (see TVelParameters) the handler may replace.
using TVelGetParameterEvent = std::function<void(QObject* Sender, QVariant& ParamStr)>;
using TVelLogEvent = std::function<void(QObject* Sender, const QString& Log, TVelLogLevel LogLevel)>;

// ---- the ANSI code page ----------------------------------------------
// Texts the design keeps "in the ANSI code page" are written as GB18030:
// every GB2312 character keeps its bytes and nothing is lost.

QByteArray AnsiEncode(const QString& S);
QString AnsiDecode(const QByteArray& Bytes);
// AnsiDecode written at Out, which has room for AnsiDecodeSpace of the
// bytes' count; returns the end of what it wrote.
QChar* AnsiDecodeInto(QChar* Out, QByteArrayView Bytes);
qsizetype AnsiDecodeSpace(qsizetype Bytes);
// Length of S in bytes of the ANSI code page.
int AnsiByteLength(const QString& S);

// ---- texts and lists -------------------------------------------------

// Appends the items of S, split at Separator and trimmed of blanks, to List.
// A final separator is implied ("a,b," gives two items, "a,,b" three); an
// empty S adds nothing. False when an error occurred.
bool SplitText(const QString& S, QChar Separator, QStringList& List);
inline bool SplitWideText(const QString& S, QChar Separator, QStringList& List) {
  return SplitText(S, Separator, List);
}
QString JoinStrings(const QStringList& List, const QString& Separator);
// Field Index (from 0) of S split at Separator; empty text when missing.
QString GetDelimitedField(const QString& S, QChar Separator, int Index);
// 0 for an empty S, otherwise the number of separators plus one.
int GetDelimitedFieldCount(const QString& S, QChar Separator);
// The characters after the last "_"; all of S when it has none.
QString GetTextAfterLastUnderscore(const QString& S);
// The characters after the last backslash; all of S when it has none.
QString ExtractNameAfterBackslash(const QString& S);
// A file name with the characters no file name may hold (path separators,
// ":*?"<>|" and control characters) replaced by "_".
QString VelSafeFileName(const QString& Name);
// VelSafeFileName, refusing a name that is empty or dots only after it
// ("文件名“…”无效。"), so the name stays one file inside its folder.
QString VelRequireFileName(const QString& Name);
// Depth of a backslash path: "\a\b\" is 2, the empty text 0.
int GetPathDepth(const QString& S);
// False when either text is empty; otherwise a comparison ignoring capitals.
bool StartsWithText(const QString& Prefix, const QString& S);
bool EndsWithText(const QString& Suffix, const QString& S);
// Adds to List every distinct name written as "$name" in Text (capitals
// ignored for the distinctness; the "$" is not part of the name).
void ExtractVariableNames(const QString& Text, QStringList& List);
// True for a character that continues a "$name" variable.
bool VelIsVariableNameChar(QChar c);
// The attribute's text when the element has it, else Default.
QString GetXmlAttributeDef(const QDomElement& Node, const QString& Name, const QString& Default);
// 1 when version A ("4.31.02") is higher than B, -1 when lower, 0 when
// equal or unreadable.
int CompareVersions(const QString& A, const QString& B);
// A date written with any separators ("2013/3/5", "2013年3月5日") as
// "yyyy-MM-dd"; the empty text stays empty. Raises EVelConvertError
// "无法识别的日期格式： " + S when it is no date.
QString NormalizeDateText(const QString& S);
// A money amount in Chinese capital numerals: 1234.56 gives
// "壹仟贰佰叁拾肆圆伍角陆分", 0 gives "零圆整". Rounded to the even cent.
// Raises EVelConvertError for amounts of 10^12 and above (in either sign).
QString AmountToChineseText(double Value);

// ---- conversions -------------------------------------------------------

inline QString BoolToYesNo(bool B) { return B ? QStringLiteral("是") : QStringLiteral("否"); }
inline bool YesNoToBool(const QString& S) { return S == QStringLiteral("是"); }
inline QString IfThenStr(bool Condition, const QString& A, const QString& B) { return Condition ? A : B; }
inline int IfThenInt(bool Condition, int A, int B) { return Condition ? A : B; }
inline double IfThenFloat(bool Condition, double A, double B) { return Condition ? A : B; }
// True for Null and Empty.
bool VarIsNullOrEmpty(const QVariant& V);
// 0 for Null, Empty or a value that does not convert.
double VarToFloatDef(const QVariant& V);
// A variant as text: Empty and Null give the empty text, dates "yyyy-MM-dd",
// date-times "yyyy-MM-dd hh:mm:ss", floats as VelFloatToStr writes them.
QString VarToStr(const QVariant& V);

// ---- SQL clauses and connection strings -------------------------------

// " WHERE " + the non-empty conditions joined by " AND " (a leading WHERE
// of a condition is dropped); the empty text when there is none.
QString MergeWhereClause(const QStringList& Conditions);
// The same with HAVING.
QString MergeHavingClause(const QStringList& Conditions);
// Cuts the "Initial Catalog=…" item out of a connection string, leaving
// its ";" ("a;Initial Catalog=db;b" gives "a;;b").
QString RemoveInitialCatalog(const QString& ConnectionString);
// A copy of a paramstr whose every entry is a text with "[serverpath]",
// "[productcode]" and "[password]" filled in from "运行信息.服务目录",
// "产品信息.产品代码" and the local database password setting.
QVariant ExpandConnectionString(const QVariant& Paramstr);
// The password the connection strings of local (file) account suites carry:
// the setting "Database/LocalPassword" (environment VELMOR_LOCAL_DB_PASSWORD
// first), shipped with the value the suites have always used.
QString GetLocalDatabasePassword();

// ---- system information and processes ---------------------------------

QString GetLocalHostName();
// Every non-loopback address of this machine joined by ";", IPv4 first.
QString GetLocalIPAddresses();
QString GetLocalComputerName();
// Name and version of the operating system.
QString GetWindowsProductName();
// The hardware address of the first network interface with one, as 12
// upper-case hexadecimal digits; empty text when there is none.
QString GetMacAddressFromUuid();
// The distinct hardware addresses of the machine, joined by ";".
QString GetMacAddresses();
// Writes the installation folder to the user's settings, under
// "<ProductCode>/InstallPath" of the maker's settings ("Velmor").
// ProductVersion is not used. Failures are ignored.
void WriteInstallPath(const QString& ProductCode, const QString& ProductVersion, const QString& InstallPath);
QString ReadInstallPath(const QString& ProductCode);

// ---- user interface -----------------------------------------------------

// The application's message box, title "信息"; answers a TVelModalResult.
int ShowMessageBox(const QString& Text, TVelMsgIcon Icon = TVelMsgIcon::Information, int Buttons = mbOK);
// Position of Name among the log-level texts ("日志", "提示", "警告", "异常",
// "调试"), capitals ignored; 5 for any other text.
int LogKindFromName(const QString& Name);
QString LogKindToName(TVelLogLevel Level);

// ---- byte arrays, recordsets and compression ----------------------------
// The streams of the design are byte arrays here; the QIODevice forms serve
// callers that hold a device.

// The whole device, read from position 0.
QByteArray StreamToByteArray(QIODevice& Stream);
// Writes the bytes at the device's position, then rewinds it.
void ByteArrayToStream(const QByteArray& Bytes, QIODevice& Stream);
// A recordset persisted in our recordset format, and back. Reading raises
// EVelStreamError on a malformed or truncated stream.
QByteArray RecordsetToStream(const TVelRecordset& Recordset);
TVelRecordsetPtr RecordsetFromStream(const QByteArray& Stream);
// Replaces the content by its zlib compression (default level).
void CompressStream(QByteArray& Stream);
// Replaces the content by its zlib decompression; on data that is no zlib
// stream raises EVelStreamError and leaves the content as it was.
void DecompressStream(QByteArray& Stream);

// A short text packed in front of a byte stream: a 20-byte header (UTF-16LE:
// two digits of the text's length, then its first 8 characters) and the
// content. Names of 100 characters or more are refused (EVelConvertError).
QByteArray PackNamedStream(const QByteArray& Source, const QString& Name);
inline QByteArray PackNamedBytes(const QByteArray& Bytes, const QString& Name) { return PackNamedStream(Bytes, Name); }
// Name gets the packed text (its first 8 characters) and the content is
// appended to Content. Raises EVelStreamError when Bytes has no header.
void UnpackNamedStream(const QByteArray& Bytes, QString& Name, QByteArray& Content);
QByteArray UnpackNamedBytes(const QByteArray& Bytes, QString& Name);

// ---- the text scrambler ---------------------------------------------------
// A reversible scrambling kept for the stored format of definition scripts
// and card data. It protects nothing: never use it for secrets.

// The keys of the data kinds that use the scrambler.
constexpr int ScrambleKeyScript = 1021;
constexpr int ScrambleKeyCard = 2053;

// Two characters ("0"-"9", "K"-"P") per byte of Text in the ANSI code page.
QString ScrambleText(const QString& Text, int Key);
// The inverse of ScrambleText with the same key. Raises EVelConvertError on
// a text ScrambleText cannot have written.
QString UnscrambleText(const QString& Text, int Key);
// The ANSI code page bytes UnscrambleText decodes; raises as it does.
QByteArray UnscrambleBytes(QStringView Text, int Key);
// UnscrambleBytes of a Latin-1 text, written to the Text.size() / 2 bytes
// at Out; raises as it does.
void UnscrambleBytesInto(QLatin1StringView Text, int Key, char* Out);
