/*
 * Moves function scripts between their XML text and the form stored on the business server.
 * Downloading calls the server and decodes the first field of the reply; uploading checks the XML,
 * gathers its attributes and grants into the session parameters and sends them with the encoded
 * script. The encoder and decoder are a pair and must change together: line by line scrambling,
 * then ANSI bytes, then compression, undone in reverse. All server calls of the manager share its
 * global, record and session parameters.
 */
#include "definitions/VelScript.h"

#include "core/VelEditFormula.h"

#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "core/VelZlib.h"
#include "definitions/VelBaseAction.h"
#include "core/VelEditFormula.h"
#include "definitions/VelScriptUpdater.h"
#include "definitions/VelScriptUtils.h"
#include "definitions/VelScriptXml.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>

namespace VelScriptImpl {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCurrentVersion = QStringLiteral("4.31.02");

// The lines of a text as a string list reads them: breaks are CR LF, LF or
// CR, and a break at the very end opens no further line.
QStringList TextLines(const QString& Text) {
  // CR LF has to come first in the pattern, or it would count as two breaks and put an empty line
  // after each real one.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = Text.split(breaks);
  // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is removed here. Only one piece
  // goes, so an intended blank line before the end survives, and an empty text gives no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Every line gets a break, the last one included; no lines give an empty string.
QString JoinLines(const QStringList& Lines) {
  QString out;
  for (const QString& line : Lines) out += line + kCrLf;
  return out;
}

// Bytes read as text: a byte-order mark selects UTF-8 or UTF-16, otherwise
// the ANSI code page.
QString DecodeLineBytes(const QByteArray& Bytes) {
  if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
  if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    // The mark itself tells the byte order, and the decoder takes it off the text.
    QStringDecoder d(QStringDecoder::encodingForData(Bytes).value_or(QStringConverter::Utf16));
    return d.decode(Bytes);
  }
  return AnsiDecode(Bytes);
}

// The most a thread keeps for the inflated bytes of stored scripts.
constexpr qsizetype KeptInflatedBytes = qsizetype(1) << 20;

// No byte of the n at p is above 0x7F.
bool IsAscii(const char* p, qsizetype n) {
  // All bytes are merged first and the high bit is tested once at the end, which keeps the loop
  // free of branches. No bytes at all count as ASCII.
  uchar any = 0;
  for (qsizetype i = 0; i < n; ++i) any |= uchar(p[i]);
  return any < 0x80;
}

}  // namespace VelScriptImpl

// The breaks stay outside the scrambling, so that the decoder can find the lines before
// unscrambling them. Line ends are evened out on the way: "a\nb" comes back as "a\r\nb\r\n".
QByteArray VelEncodeStoredScript(const QString& Xml) {
  QString stored;
  for (const QString& line : VelScriptImpl::TextLines(Xml)) stored += ScrambleText(line, ScrambleKeyScript) + VelScriptImpl::kCrLf;
  QByteArray bytes = AnsiEncode(stored);
  CompressStream(bytes);
  return bytes;
}

QString VelDecodeStoredScript(const QByteArray& Content) {
  if (Content.isEmpty()) return QString();
  // The inflated bytes are only read here: a buffer of the thread's takes
  // them, so a script decoded again allocates nothing for them. A large one
  // is given back afterwards.
  thread_local QByteArray inflated;
  // Declared before the inflating, so the buffer is given back on every way out, also when
  // something below raises. The result never refers to the buffer, so dropping it is harmless to
  // the caller.
  struct TRelease {
    ~TRelease() {
      if (inflated.capacity() > VelScriptImpl::KeptInflatedBytes) inflated = QByteArray();
    }
  } release;
  VelInflateInto(Content, inflated);
  const QByteArray& bytes = inflated;
  // The scrambled lines are ASCII: read them straight from the bytes.
  bool ascii = !bytes.startsWith("\xEF\xBB\xBF") && VelScriptImpl::IsAscii(bytes.constData(), bytes.size());
  if (ascii) {
    // Each line is unscrambled into one reused buffer and decoded straight
    // into the result, which grows as needed: no line makes strings of its
    // own.
    QString out(bytes.size() / 2 + 64, Qt::Uninitialized);
    qsizetype used = 0;
    QVarLengthArray<char, 1024> plain;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end) {
      const char* e = p;
      while (e < end && *e != '\r' && *e != '\n') ++e;
      // Two scrambled characters stand for one plain byte.
      const qsizetype n = (e - p) / 2;
      // An upper bound for the text after this line: what is used, the larger need of the two ways
      // of decoding below, and 2 for the break. With 200 bytes the result starts at 164
      // characters; at 150 used and a need of 20 the room is 172, so it grows to 328.
      const qsizetype room = used + (n > 0 ? std::max(n, AnsiDecodeSpace(n)) : 0) + 2;
      if (room > out.size()) out.resize(std::max(room, out.size() * 2));
      // Taken anew for each line, because the resize above may have moved the characters.
      QChar* o = out.data();
      // A blank line skips the decoding and adds just its break.
      if (e > p) {
        plain.resize(n);
        UnscrambleBytesInto(QLatin1StringView(p, e - p), ScrambleKeyScript, plain.data());
        if (VelScriptImpl::IsAscii(plain.constData(), n)) {
          for (const char c : plain) o[used++] = QLatin1Char(c);
        } else {
          // The decoder returns the position after its last character; the distance from the start
          // is the new length.
          used = AnsiDecodeInto(o + used, QByteArrayView(plain.constData(), n)) - o;
        }
      }
      o[used++] = QLatin1Char('\r');
      o[used++] = QLatin1Char('\n');
      // Steps onto the LF of a CR LF pair so that the pair counts as one break. A break at the
      // very end leaves nothing to read, so no further line is opened, in agreement with
      // TextLines.
      if (e < end && *e == '\r' && e + 1 < end && e[1] == '\n') ++e;
      p = e + 1;
    }
    // Cuts off the spare room, which was never initialised.
    out.truncate(used);
    return out;
  }
  // Bytes with a byte-order mark or any other byte above 0x7F come this way, since they have to be
  // decoded before the lines can be unscrambled.
  QStringList lines = VelScriptImpl::TextLines(VelScriptImpl::DecodeLineBytes(bytes));
  for (QString& line : lines) line = UnscrambleText(line, ScrambleKeyScript);
  return VelScriptImpl::JoinLines(lines);
}

// ---- the manager -----------------------------------------------------------

TVelScriptManager::TVelScriptManager() = default;
TVelScriptManager::~TVelScriptManager() = default;

QString TVelScriptManager::Location() const {
  return FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString();
}

QString TVelScriptManager::Download() {
  return Download(FGlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString());
}

// The name goes into the session parameters and stays there after the call; the global set is not
// changed.
QString TVelScriptManager::Download(const QString& FunctionName) {
  Tcio_sys_system proxy(Location());
  FSessionParam.SetValue(QStringLiteral("功能信息.功能名称"), FunctionName);
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A result of 0 means failure, and the text the call left in rststr becomes the error.
  if (proxy.DownloadFunction(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0)
    throw EVelError(rststr);
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs || rs->IsEmpty() || rs->FieldCount() == 0)
    throw EVelError(QStringLiteral("没有收到功能“%1”的脚本。").arg(FunctionName));
  // The recordset is known to have rows here, so a cursor at the end is just moved back before the
  // field is read.
  if (rs->Eof()) rs->First();
  // A null field decodes to an empty script instead of raising.
  return VelDecodeStoredScript(rs->IsNull(0) ? QByteArray() : rs->Value(0).toByteArray());
}

// Starts from the grants the script lists itself and adds those of the actions behind its buttons
// and nodes. Each action is really created, because only its class can tell its grant name. The
// result is one name per line, sorted without regard to capitals: a listed "B" and an action's "a"
// give "a", then "B".
QString TVelScriptManager::GrantList(const QDomElement& Root, const QDomElement& Attribute) const {
  QStringList grants;
  const QString listed = GetChildText(Attribute, QStringLiteral("Grant")).trimmed();
  if (!listed.isEmpty()) grants = VelScriptImpl::TextLines(listed);

  const TVelClassRegistry& registry = FClassRegistry ? *FClassRegistry : VelClassRegistry();
  for (const char* section : {"Buttons", "Nodes"}) {
    for (const QDomElement& item : ScriptChildren(FindChildNode(Root, QString::fromLatin1(section)))) {
      TVelActionInfo info;
      info.SetCaption(ScriptAttr(item, "Caption"));
      info.SetActionClassName(ScriptAttr(item, "ClassName"));
      info.SetHint(ScriptAttr(item, "Hint"));
      info.SetDefault(ScriptFlag(item, "Default", false));
      info.SetVisible(ScriptFlag(item, "Visible", true));
      info.SetGroupName(ScriptAttr(item, "Group"));
      info.SetDependency(ScriptAttr(item, "Dependency"));
      // With FSkipUnknownActions set, an item whose class is not registered adds no grant;
      // otherwise its creation is attempted.
      if (FSkipUnknownActions && !registry.IsRegistered(info.ActionClassName())) continue;
      const std::unique_ptr<TVelBaseAction> action = registry.Create<TVelBaseAction>(info.ActionClassName());
      // The info must be in place before GrantName is asked, so that the name can draw on the
      // caption and the other settings.
      action->ActionInfo().Assign(info);
      const QString name = action->GrantName();
      // An action's name is left out when it is empty or already present in other capitals; the
      // spelling that came first stays.
      if (!name.isEmpty() && !grants.contains(name, Qt::CaseInsensitive)) grants << name;
    }
  }
  std::stable_sort(grants.begin(), grants.end(),
                   [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  return VelScriptImpl::JoinLines(grants);
}

// Both checks, for the Attribute node and for the formulas, come before the session parameters are
// cleared, so a script refused by them leaves the earlier values in place.
QVariant TVelScriptManager::Upload(const QString& Xml) {
  Tcio_sys_system proxy(Location());
  const QDomDocument doc = VelParseXml(Xml);
  const QDomElement root = doc.documentElement();

  TVelKeyValues wildcards;
  for (const QDomElement& w : ScriptChildren(FindChildNode(root, QStringLiteral("Wildcards"))))
    wildcards.Add(ScriptAttr(w, "Name"), ScriptAttr(w, "Value"));

  const QDomElement a = FindChildNode(root, QStringLiteral("Attribute"));
  if (a.isNull()) throw EVelError(QStringLiteral("未在脚本中发现关于功能的定义信息"));
  // A formula no editor can read is named now, not by a box on every cell.
  const QStringList formulas = VelUnreadableFormulas(root);
  if (!formulas.isEmpty())
    throw EVelError(QStringLiteral("功能“%1”的公式无法识别（%2）：\n%3")
                        .arg(ScriptChildText(a, "Function"), VelFormulaFormatMessage(), formulas.join(u'\n')));
  TVelParameters& s = FSessionParam;
  // Values left from an earlier download or upload would otherwise be sent along with this script.
  s.Clear();
  s.SetValue(QStringLiteral("sSystem"), ScriptChildText(a, "System"));
  s.SetValue(QStringLiteral("sFunction"), ScriptChildText(a, "Function"));
  s.SetValue(QStringLiteral("sCaption"), ScriptChildText(a, "Caption"));
  s.SetValue(QStringLiteral("sModel"), ScriptChildText(a, "Model"));
  s.SetValue(QStringLiteral("sDir"), ScriptChildText(a, "Dir"));
  // Wildcards are replaced in the data name alone; the script itself is sent with its wildcards as
  // written.
  s.SetValue(QStringLiteral("sDataName"), VelReplaceScriptWildcards(ScriptChildText(a, "DataName"), wildcards));
  s.SetValue(QStringLiteral("sSystemDepend"), ScriptChildText(a, "SystemDepend"));
  s.SetValue(QStringLiteral("sParamDepend"), ScriptChildText(a, "ParamDepend"));
  s.SetValue(QStringLiteral("sParameter"), ScriptChildText(a, "Parameter"));
  const QString version = QStringLiteral("Version");
  // A root without a version sends a null value, which differs from an empty version text.
  s.SetValue(QStringLiteral("sScriptVersion"), root.hasAttribute(version) ? QVariant(root.attribute(version)) : QVariant());
  s.SetValue(QStringLiteral("sKind"), ScriptChildText(a, "Kind"));
  s.SetValue(QStringLiteral("iLevel"), ScriptChildText(a, "Level"));
  s.SetValue(QStringLiteral("sCatalog"), ScriptChildText(a, "Catalog"));
  s.SetValue(QStringLiteral("sGroup"), ScriptChildText(a, "Group"));
  s.SetValue(QStringLiteral("sHint"), ScriptChildText(a, "Hint"));
  s.SetValue(QStringLiteral("sEnabled"), QStringLiteral("是"));
  s.SetValue(QStringLiteral("sGrant"), GrantList(root, a));
  // The window class the script names; a script without one keeps the
  // catalogue's (a function filed for the first time needs it to open).
  if (const QString className = ScriptChildText(a, "ClassName").trimmed(); !className.isEmpty())
    s.SetValue(QStringLiteral("sClassName"), className);
  // The script travels twice, in the stored form that the decoder above reads and as plain XML.
  s.SetValue(QStringLiteral("oContent"), VelEncodeStoredScript(Xml));
  s.SetValue(QStringLiteral("sXml"), Xml);

  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.UploadFunction(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0)
    throw EVelError(rststr);
  return rstrs;
}

QVariant TVelScriptManager::UploadFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EVelError(QStringLiteral("无法读取文件 %1：%2").arg(FileName, f.errorString()));
  return Upload(VelDecodeXmlBytes(f.readAll()));
}

// The text is parsed here only to learn its version. A script already at the current version is
// returned exactly as given; any other goes through the update chain.
QString TVelScriptManager::Update(const QString& Xml, const QString& SavePath) {
  const QDomDocument doc = VelParseXml(Xml);
  const QString version = VelScriptVersion(doc.documentElement());
  if (version == VelScriptImpl::kCurrentVersion) return Xml;
  // Built on first need and kept for later updates, so current scripts never pay for it.
  if (!FUpdaterManager) FUpdaterManager = std::make_unique<TVelScriptUpdaterManager>();
  return VelRunScriptUpdateChain(*FUpdaterManager, Xml, version, SavePath, FGlobalParam.Str(),
                                 QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}
