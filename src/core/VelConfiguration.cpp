/*
 * Reads and writes the program's settings as XML, on top of a set of DOM helpers for decoding,
 * parsing, formatting and attribute access. The manager owns the section objects and hands each
 * child of the document root to the section whose tag name matches. Settings come in two halves:
 * the local one is kept in a file next to the executable and loaded by the constructor, the remote
 * one arrives in a recordset through Read and ApplyUserConfig. Loading mostly treats the current
 * member values as defaults, so a partial document changes just what it mentions. Sections must be
 * registered before a document is loaded, since elements without a handler are passed over.
 */
#include "core/VelConfiguration.h"

#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "base/VelXmlBounds.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <QXmlStreamWriter>
#include <algorithm>

namespace VelConfigurationImpl {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const char* const kGbEncoding = "GB18030";

QString Declaration() { return QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"); }

// Writes one node and, for an element, its children by recursion, in document order. Node kinds
// without a case here, such as a document type, are left out of the text.
void WriteNode(QXmlStreamWriter& w, const QDomNode& node) {
  switch (node.nodeType()) {
    case QDomNode::ElementNode: {
      const QDomElement e = node.toElement();
      w.writeStartElement(e.tagName());
      // The DOM keeps attributes in no order: write "Name" first, then the
      // others alphabetically, so the same document always gives the same text.
      const QDomNamedNodeMap attrs = e.attributes();
      const int count = attrs.count();
      QVarLengthArray<std::pair<QString, QString>, 16> list;
      list.reserve(count);
      for (int i = 0; i < count; ++i) {
        const QDomNode a = attrs.item(i);
        list.push_back({a.nodeName(), a.nodeValue()});
      }
      std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        // Two different names where one is "Name" are settled by that alone; otherwise plain
        // string order decides. Width, Name, Left comes out as Name, Left, Width.
        const bool an = a.first == QLatin1String("Name"), bn = b.first == QLatin1String("Name");
        if (an != bn) return an;
        return a.first < b.first;
      });
      for (const auto& [name, value] : list) w.writeAttribute(name, value);
      for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) WriteNode(w, c);
      w.writeEndElement();
      break;
    }
    case QDomNode::TextNode: w.writeCharacters(node.nodeValue()); break;
    case QDomNode::CDATASectionNode: w.writeCDATA(node.nodeValue()); break;
    case QDomNode::CommentNode: w.writeComment(node.nodeValue()); break;
    case QDomNode::ProcessingInstructionNode: {
      const QDomProcessingInstruction pi = node.toProcessingInstruction();
      // The XML declaration sits in the DOM as a processing instruction. It is skipped because
      // VelXmlToText puts its own in front, and a second one would make the text malformed.
      if (pi.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0) w.writeProcessingInstruction(pi.target(), pi.data());
      break;
    }
    default: break;
  }
}

// The encoding named in the declaration at the start of the bytes, lower-cased.
QString DeclaredEncoding(const QByteArray& bytes) {
  static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
  // Latin-1 turns each byte into one character whatever the real encoding is, so the ASCII
  // declaration can be searched before the encoding is known. Only the first 256 bytes are looked
  // at; a declaration that does not end its encoding name within them counts as absent.
  const auto m = re.match(QString::fromLatin1(bytes.left(256)));
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString Decode(const QByteArray& bytes, const char* encoding) {
  // Stateless makes the decoder treat the bytes as complete, so a character cut off at the end is
  // an error rather than a remainder kept for a next call.
  QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) throw EVelError(QStringLiteral("不支持的文件编码：%1").arg(QString::fromLatin1(encoding)));
  QString text = decoder.decode(bytes);
  // Bad bytes would otherwise come back as replacement characters and could be saved over the real
  // text, so they end the decoding with an exception.
  if (decoder.hasError()) throw EVelError(QStringLiteral("文件内容不是有效的 %1 编码").arg(QString::fromLatin1(encoding)));
  return text;
}

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(d.decode(bytes));
  return !d.hasError();
}

}  // namespace VelConfigurationImpl

namespace VelCfg = VelConfigurationImpl;

// ---- XML routines ----------------------------------------------------------

QString VelBoolText(bool Value) { return Value ? VelCfg::kYes : VelCfg::kNo; }

QDomDocument CreateXmlDocument() {
  QDomDocument doc;
  // Lets a document made here carry the same declaration as one parsed from a file. VelXmlToText
  // does not write this node but its own declaration, so changing the encoding here alone has no
  // effect on saved text.
  doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"GB18030\"")));
  return doc;
}

QString VelXmlToText(const QDomDocument& Doc) {
  QString body;
  QXmlStreamWriter w(&body);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(-1);  // one tab per level
  for (QDomNode c = Doc.firstChild(); !c.isNull(); c = c.nextSibling()) VelCfg::WriteNode(w, c);
  // Declaration() already ends with a line break, so one at the start of the body would leave a
  // blank line between the two.
  if (body.startsWith(QLatin1Char('\n'))) body.remove(0, 1);
  if (!body.endsWith(QLatin1Char('\n'))) body += QLatin1Char('\n');
  return VelCfg::Declaration() + body;
}

QByteArray VelXmlToBytes(const QDomDocument& Doc) {
  // Must stay the encoding that Declaration() names, or VelDecodeXmlBytes would decode a saved
  // file with the wrong table.
  QStringEncoder encoder(VelCfg::kGbEncoding);
  return encoder.encode(VelXmlToText(Doc));
}

// Finds the encoding from the strongest evidence to the weakest: a byte order mark, then the
// declaration, then a trial. The mark wins even when the declaration names something else.
QString VelDecodeXmlBytes(const QByteArray& Bytes) {
  if (Bytes.startsWith("\xEF\xBB\xBF")) return VelCfg::Decode(Bytes.mid(3), "UTF-8");
  if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::encodingForData(Bytes).value_or(QStringConverter::Utf16));
    return d.decode(Bytes);
  }
  const QString declared = VelCfg::DeclaredEncoding(Bytes);
  if (declared == QLatin1String("utf-8") || declared == QLatin1String("utf8")) return VelCfg::Decode(Bytes, "UTF-8");
  // Without a declaration UTF-8 is tried first, because its strict byte patterns seldom fit GB
  // text by chance. The GB bytes D6 D0, for instance, fail: D6 opens a two-byte sequence and D0 is
  // no continuation byte, so they are read as GB18030. Plain ASCII is the same in both.
  if (declared.isEmpty()) return VelCfg::IsValidUtf8(Bytes) ? VelCfg::Decode(Bytes, "UTF-8") : VelCfg::Decode(Bytes, VelCfg::kGbEncoding);
  // GB2312 and GBK are subsets of GB18030; files declared GB2312 often hold
  // GBK characters, so all three are read as GB18030.
  if (declared.startsWith(QLatin1String("gb")) || declared == QLatin1String("cp936") || declared == QLatin1String("x-gbk"))
    return VelCfg::Decode(Bytes, VelCfg::kGbEncoding);
  return VelCfg::Decode(Bytes, declared.toLatin1().constData());
}

QDomDocument VelParseXml(const QString& Text, const QString& What) {
  // Has to come before setContent, so that the bounds are checked before the DOM builds a tree
  // from the text.
  VelRequireXmlBounds(Text, What);
  QDomDocument doc;
  QString message;
  int line = 0, column = 0;
  if (!doc.setContent(Text, &message, &line, &column))
  {
    const QString error = QStringLiteral("XML 格式错误（第 %1 行第 %2 列）：%3").arg(line).arg(column).arg(message);
    throw EVelError(What.isEmpty() ? error : What + QStringLiteral("：") + error);
  }
  return doc;
}

QDomDocument VelParseXmlBytes(const QByteArray& Bytes, const QString& What) { return VelParseXml(VelDecodeXmlBytes(Bytes), What); }

// Errors from decoding and parsing know nothing of the file, so they are caught and thrown again
// with its name in front. The file is closed by the QFile destructor on either path.
QDomDocument VelLoadXmlFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取文件 %1：%2").arg(FileName, f.errorString()));
  try {
    return VelParseXmlBytes(f.readAll());
  } catch (const EVelError& e) {
    throw EVelError(QStringLiteral("%1：%2").arg(FileName, e.Message()));
  }
}

void VelSaveXmlFile(const QDomDocument& Doc, const QString& FileName) {
  // QSaveFile writes to a temporary file and replaces the target at commit. If opening, writing or
  // committing fails, the previous file keeps its content. The length comparison catches a short
  // write before commit is reached.
  QSaveFile f(FileName);
  const QByteArray bytes = VelXmlToBytes(Doc);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EVelError(QStringLiteral("无法写入文件 %1：%2").arg(FileName, f.errorString()));
}

QDomElement FindChildNode(const QDomNode& Node, const QString& Name) {
  if (Node.isNull()) return QDomElement();
  return Node.firstChildElement(Name);
}

// A missing child and a child without text both give an empty string; use FindChildNode where the
// difference matters.
QString GetChildText(const QDomNode& Node, const QString& Name) {
  const QDomElement e = FindChildNode(Node, Name);
  return e.isNull() ? QString() : e.text();
}

// Picks among children of the same name the first whose UseIn equals KindName, compared with case.
// With no match it falls back to the first child of that name, even if that one carries another
// UseIn: for children marked A and B, asking for B gives the second and asking for C gives the
// first. The result is null when no child has the name.
QDomElement FindChildNodeUseIn(const QDomNode& Node, const QString& Name, const QString& KindName) {
  const QDomElement first = FindChildNode(Node, Name);
  for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement(Name))
    if (e.hasAttribute(QStringLiteral("UseIn")) && e.attribute(QStringLiteral("UseIn")) == KindName) return e;
  return first;
}

bool VelIsXmlName(const QString& Name) {
  if (Name.isEmpty()) return false;
  const QChar first = Name.at(0);
  // The first character has tighter rules than the rest: "_a-1" passes, while "1a" and "-a" do
  // not. Surrogates are accepted below but not here, so a name cannot start with a character
  // outside the basic plane.
  if (!(first.isLetter() || first == QLatin1Char('_') || first == QLatin1Char(':'))) return false;
  for (const QChar c : Name)
    if (!(c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('-') ||
          c == QLatin1Char('.') || c.isSurrogate()))
      return false;
  return true;
}

QDomElement FindChildNodeUseIn(const QDomNode& Node, const QString& Name, TVelDatabaseKind Kind) {
  return FindChildNodeUseIn(Node, Name, DatabaseKindToName(Kind));
}

QDomElement AddTextChildNode(QDomNode Node, const QString& Name, const QString& Text) {
  // The DOM would accept any name and write XML that cannot be read back.
  if (!VelIsXmlName(Name)) throw EVelError(QStringLiteral("无效的 XML 节点名称：%1").arg(Name));
  // Node is passed by value, but a QDomNode is a handle to shared data, so the append changes the
  // caller's tree. The new element must be created by the document that Node belongs to.
  QDomDocument doc = Node.isDocument() ? Node.toDocument() : Node.ownerDocument();
  QDomElement e = doc.createElement(Name);
  // Empty text adds no text node, which is how callers create a plain container element to fill
  // afterwards.
  if (!Text.isEmpty()) e.appendChild(doc.createTextNode(Text));
  Node.appendChild(e);
  return e;
}

QDomElement AddBoolChildNode(QDomNode Node, const QString& Name, bool Value) {
  return AddTextChildNode(Node, Name, VelBoolText(Value));
}

void AddKeyValueChildNodes(QDomNode Node, const QString& Text) {
  if (Text.isEmpty()) return;
  TVelKeyValues pairs;
  pairs.SetText(Text);
  QStringList names;
  for (int i = 0; i < pairs.Count(); ++i) {
    const QString key = pairs.GetKey(i).trimmed();
    // Collects the final names, blank keys already replaced, so that the second loop uses exactly
    // the names that were checked, matched to the values by index.
    names << (key.isEmpty() ? QStringLiteral("未命名节点") : key);
    // Checked before anything is added, so a bad name adds nothing.
    if (!VelIsXmlName(names.last())) throw EVelError(QStringLiteral("无效的 XML 节点名称：%1").arg(names.last()));
  }
  for (int i = 0; i < pairs.Count(); ++i) AddTextChildNode(Node, names.at(i), pairs.GetValueAt(i));
}

QString GetAttributeDef(const QDomNode& Node, const QString& Name, const QString& Default) {
  // One look-up: a missing attribute gives the default.
  return Node.isElement() ? Node.toElement().attribute(Name, Default) : Default;
}

// A missing attribute and one that is not a whole number both give Default: " 12 " reads as 12,
// "12px" gives the default.
int GetIntAttributeDef(const QDomNode& Node, const QString& Name, int Default) {
  bool ok = false;
  const int v = GetAttributeDef(Node, Name, QString()).trimmed().toInt(&ok);
  return ok ? v : Default;
}

bool GetBoolAttributeDef(const QDomNode& Node, const QString& Name, bool Default) {
  // Default is turned into its text form so that one comparison covers both cases. It counts only
  // when the attribute is missing; a present value other than 是, such as "true", reads as false
  // even if Default is true.
  return GetAttributeDef(Node, Name, VelBoolText(Default)) == VelCfg::kYes;
}

void RemoveAttribute(QDomNode Node, const QString& Name) {
  QDomElement e = Node.toElement();
  if (!e.isNull() && e.hasAttribute(Name)) e.removeAttribute(Name);
}

void RenameAttribute(QDomNode Node, const QString& OldName, const QString& NewName) {
  QDomElement e = Node.toElement();
  // Moving an attribute onto itself would delete it; a missing one has no
  // value to move.
  if (e.isNull() || OldName == NewName || !e.hasAttribute(OldName)) return;
  // The value is copied before the old attribute goes. An attribute already called NewName is
  // overwritten.
  e.setAttribute(NewName, e.attribute(OldName));
  e.removeAttribute(OldName);
}

// ---- sections ----------------------------------------------------------------

void TVelSettings::Load(const QDomElement& SectionNode, bool Local) {
  // The hook runs ahead of both variants, so preparation common to local and remote loading
  // belongs there; Save does the same with BeforeSave.
  BeforeLoad();
  if (Local)
    LoadLocal(SectionNode);
  else
    LoadRemote(SectionNode);
}

void TVelSettings::Save(QDomElement SectionNode, bool Local) {
  BeforeSave();
  if (Local)
    SaveLocal(SectionNode);
  else
    SaveRemote(SectionNode);
}

TVelAppSettings::TVelAppSettings() {
  // Starting values that LoadLocal replaces key by key through SetSetting. An entry the file does
  // not mention keeps the value given here.
  FItems.Add(QStringLiteral("UserCode"), QStringLiteral("Admin"));
  FItems.Add(QStringLiteral("ServerAddress"), QString());
  FItems.Add(QStringLiteral("AccountName"), QStringLiteral("试用帐套"));
}

QString TVelAppSettings::GetSetting(const QString& Key) const { return FItems.GetValue(Key); }

void TVelAppSettings::SetSetting(const QString& Key, const QString& Value) {
  // Changing an existing entry in place keeps its position and avoids a second entry for the key,
  // so the saved order stays stable.
  const int i = FItems.IndexOfKey(Key);
  if (i >= 0)
    FItems.SetValueAt(i, Value);
  else
    FItems.Add(Key, Value);
}

void TVelAppSettings::LoadLocal(const QDomElement& SectionNode) {
  FDebugMode = GetBoolAttributeDef(SectionNode, QStringLiteral("DebugMode"), FDebugMode);
  const QDomElement autoRuns = FindChildNode(SectionNode, QStringLiteral("AutoRuns"));
  // The tag names of the children are not checked, just their text, and the names are added to
  // those already in the list. Blank entries are skipped, so the empty AutoRun that the
  // constructor adds for the file does not come back as a function name.
  for (QDomElement e = autoRuns.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    const QString name = e.text().trimmed();
    if (!name.isEmpty()) FAutoRunFunctions << name;
  }
  const QDomElement settings = FindChildNode(SectionNode, QStringLiteral("Settings"));
  for (QDomElement e = settings.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    const QString name = GetAttributeDef(e, QStringLiteral("Name"), QString());
    // An item without a Value attribute still counts and sets the key to an empty string; one
    // without a Name is ignored.
    if (!name.isEmpty()) SetSetting(name, GetAttributeDef(e, QStringLiteral("Value"), QString()));
  }
}

void TVelAppSettings::LoadRemote(const QDomElement& SectionNode) {
  FLargeFace = GetBoolAttributeDef(SectionNode, QStringLiteral("LargeFace"), FLargeFace);
  // Keeps the interval at 1 or more: "0" and "-5" both become 1, while a missing or unreadable
  // number leaves the current interval, subject to the same limit.
  FNotifyInterval = std::max(1, GetIntAttributeDef(SectionNode, QStringLiteral("NotifyInterval"), FNotifyInterval));
  FShowTipWhenLogin = GetBoolAttributeDef(SectionNode, QStringLiteral("ShowTipWhenLogin"), FShowTipWhenLogin);
}

void TVelAppSettings::SaveLocal(QDomElement SectionNode) {
  SectionNode.setAttribute(QStringLiteral("DebugMode"), VelBoolText(FDebugMode));
  if (!FAutoRunFunctions.isEmpty()) {
    QDomElement autoRuns = AddTextChildNode(SectionNode, QStringLiteral("AutoRuns"), QString());
    for (const QString& name : FAutoRunFunctions) AddTextChildNode(autoRuns, QStringLiteral("AutoRun"), name);
  }
  // Written even when there are no items, unlike AutoRuns above. Name and Value are attributes
  // because a key may hold characters that an element name cannot.
  QDomElement settings = AddTextChildNode(SectionNode, QStringLiteral("Settings"), QString());
  for (int i = 0; i < FItems.Count(); ++i) {
    QDomElement e = AddTextChildNode(settings, QStringLiteral("Item"), QString());
    e.setAttribute(QStringLiteral("Name"), FItems.GetKey(i));
    e.setAttribute(QStringLiteral("Value"), FItems.GetValueAt(i));
  }
}

void TVelAppSettings::SaveRemote(QDomElement SectionNode) {
  SectionNode.setAttribute(QStringLiteral("LargeFace"), VelBoolText(FLargeFace));
  SectionNode.setAttribute(QStringLiteral("NotifyInterval"), QString::number(FNotifyInterval));
  SectionNode.setAttribute(QStringLiteral("ShowTipWhenLogin"), VelBoolText(FShowTipWhenLogin));
}

void TVelChatSettings::LoadRemote(const QDomElement& SectionNode) {
  FSendByCtrlEnter = GetBoolAttributeDef(SectionNode, QStringLiteral("SendByCtrlEnter"), FSendByCtrlEnter);
  const QDomElement font = FindChildNode(SectionNode, QStringLiteral("Font"));
  // Without a Font element the whole font stays as it was; with one, a missing name, size or
  // colour still keeps its current value.
  if (font.isNull()) return;
  FFont.Name = GetAttributeDef(font, QStringLiteral("Name"), FFont.Name);
  FFont.Size = GetIntAttributeDef(font, QStringLiteral("Size"), FFont.Size);
  FFont.Color = GetIntAttributeDef(font, QStringLiteral("Color"), FFont.Color);
  // Styles are only ever added.
  FFont.Bold = FFont.Bold || GetBoolAttributeDef(font, QStringLiteral("Bold"), false);
  FFont.Italic = FFont.Italic || GetBoolAttributeDef(font, QStringLiteral("Italic"), false);
  FFont.Underline = FFont.Underline || GetBoolAttributeDef(font, QStringLiteral("Underline"), false);
  FFont.StrikeOut = FFont.StrikeOut || GetBoolAttributeDef(font, QStringLiteral("StrikeOut"), false);
}

void TVelChatSettings::SaveRemote(QDomElement SectionNode) {
  SectionNode.setAttribute(QStringLiteral("SendByCtrlEnter"), VelBoolText(FSendByCtrlEnter));
  QDomElement font = AddTextChildNode(SectionNode, QStringLiteral("Font"), QString());
  font.setAttribute(QStringLiteral("Name"), FFont.Name);
  font.setAttribute(QStringLiteral("Size"), QString::number(FFont.Size));
  font.setAttribute(QStringLiteral("Color"), QString::number(FFont.Color));
  font.setAttribute(QStringLiteral("Bold"), VelBoolText(FFont.Bold));
  font.setAttribute(QStringLiteral("Italic"), VelBoolText(FFont.Italic));
  font.setAttribute(QStringLiteral("Underline"), VelBoolText(FFont.Underline));
  font.setAttribute(QStringLiteral("StrikeOut"), VelBoolText(FFont.StrikeOut));
}

// Used for both sealing and opening the password. The two must agree on the key file, otherwise a
// saved password could not be opened again.
QString TVelEmailSettings::EffectiveKeyFile() const { return FKeyFile.isEmpty() ? VelDefaultKeyFile() : FKeyFile; }

void TVelEmailSettings::LoadRemote(const QDomElement& SectionNode) {
  // Text attributes that are missing become empty, whereas the port and the flags around them keep
  // their current values.
  FHost = GetAttributeDef(SectionNode, QStringLiteral("Host"), QString());
  FPort = GetIntAttributeDef(SectionNode, QStringLiteral("Port"), FPort);
  FAuthorize = GetBoolAttributeDef(SectionNode, QStringLiteral("Authorize"), FAuthorize);
  FSavePassword = GetBoolAttributeDef(SectionNode, QStringLiteral("SavePassword"), FSavePassword);
  FSignature = GetAttributeDef(SectionNode, QStringLiteral("Signature"), QString());
  FUserMail = GetAttributeDef(SectionNode, QStringLiteral("UserMail"), QString());
  FUserName = GetAttributeDef(SectionNode, QStringLiteral("UserName"), QString());
  FUserTitle = GetAttributeDef(SectionNode, QStringLiteral("UserTitle"), QString());
  // Only a password sealed by this installation is taken; one sealed
  // elsewhere (or altered) cannot be opened and reads as empty, so the user
  // types it again.
  FPassword.clear();
  const QString sealed = GetAttributeDef(SectionNode, QStringLiteral("Password"), QString());
  // Depends on FSavePassword having been read above: with saving turned off in this same document,
  // a Password attribute is ignored. The unsealed check also keeps a plain text value from being
  // taken as the password.
  if (FSavePassword && VelIsSealedSecret(sealed)) {
    try {
      // The failure is absorbed here so that one unreadable password does not stop the loading of
      // the sections that follow.
      FPassword = VelDecryptSecret(sealed, EffectiveKeyFile());
    } catch (const EVelError&) {
      FPassword.clear();
    }
  }
}

void TVelEmailSettings::SaveRemote(QDomElement SectionNode) {
  SectionNode.setAttribute(QStringLiteral("Host"), FHost);
  // Leaves the attribute out altogether when saving is off or there is no password, so the
  // document holds no old value and the next load gives an empty password.
  if (FSavePassword && !FPassword.isEmpty())
    SectionNode.setAttribute(QStringLiteral("Password"), VelEncryptSecret(FPassword, EffectiveKeyFile()));
  SectionNode.setAttribute(QStringLiteral("Port"), QString::number(FPort));
  SectionNode.setAttribute(QStringLiteral("Authorize"), VelBoolText(FAuthorize));
  SectionNode.setAttribute(QStringLiteral("SavePassword"), VelBoolText(FSavePassword));
  SectionNode.setAttribute(QStringLiteral("Signature"), FSignature);
  SectionNode.setAttribute(QStringLiteral("UserMail"), FUserMail);
  SectionNode.setAttribute(QStringLiteral("UserName"), FUserName);
  SectionNode.setAttribute(QStringLiteral("UserTitle"), FUserTitle);
}

namespace VelConfigurationImpl {
// Shared by all form settings in the process. It serves LoadLocal for centring, so a different
// size has to be set before the forms are loaded.
QSize gScreenSize(1024, 768);
}

QSize TVelFormSettings::ScreenSize() { return VelCfg::gScreenSize; }

void TVelFormSettings::SetScreenSize(const QSize& Size) {
  // A size with a zero or negative side is ignored and the previous one stays, so the centring
  // never works with an empty screen.
  if (Size.isValid() && !Size.isEmpty()) VelCfg::gScreenSize = Size;
}

int TVelFormSettings::IndexOf(const QString& Name, bool* Found) const {
  // Binary search, which relies on FItems being sorted by name without regard to case. If the name
  // is absent, the result is the place where it belongs: with Login and Main stored, "logout"
  // gives 1 and Found false.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), Name, [](const TVelFormInfo& a, const QString& b) {
    return a.Name.compare(b, Qt::CaseInsensitive) < 0;
  });
  *Found = it != FItems.end() && it->Name.compare(Name, Qt::CaseInsensitive) == 0;
  return int(it - FItems.begin());
}

const TVelFormSettings::TVelFormInfo* TVelFormSettings::Find(const QString& Name) const {
  bool found = false;
  const int i = IndexOf(Name, &found);
  // The pointer leads into FItems. Do not keep it across SetFormInfo, which may move or overwrite
  // the entries. Null means that nothing is stored for the form.
  return found ? &FItems[size_t(i)] : nullptr;
}

// Replaces the entry of the same name or inserts at the index found, which is what keeps the order
// that IndexOf needs. Adding to FItems in any other way would break the search.
void TVelFormSettings::SetFormInfo(const TVelFormInfo& Info) {
  bool found = false;
  const int i = IndexOf(Info.Name, &found);
  if (found)
    FItems[size_t(i)] = Info;
  else
    FItems.insert(FItems.begin() + i, Info);
}

void TVelFormSettings::LoadLocal(const QDomElement& SectionNode) {
  const QSize screen = ScreenSize();
  for (QDomElement e = SectionNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    TVelFormInfo info;
    info.Name = GetAttributeDef(e, QStringLiteral("Name"), QString());
    if (info.Name.isEmpty() || Find(info.Name)) continue;  // the first entry of a name counts
    info.Width = GetIntAttributeDef(e, QStringLiteral("Width"), 800);
    info.Height = GetIntAttributeDef(e, QStringLiteral("Height"), 600);
    // Width and Height must be read first, because the default position centres the form. On the
    // initial 1024 by 768 screen a form of 800 by 600 gets Left (1024 - 800) / 2 = 112 and Top
    // (768 - 600) / 2 = 84.
    info.Left = GetIntAttributeDef(e, QStringLiteral("Left"), (screen.width() - info.Width) / 2);
    info.Top = GetIntAttributeDef(e, QStringLiteral("Top"), (screen.height() - info.Height) / 2);
    info.Max = GetBoolAttributeDef(e, QStringLiteral("Max"), false);
    SetFormInfo(info);
  }
}

void TVelFormSettings::SaveLocal(QDomElement SectionNode) {
  // Entries go out in the sorted order of FItems, not in the order in which the forms were stored.
  for (const TVelFormInfo& info : FItems) {
    QDomElement e = AddTextChildNode(SectionNode, QStringLiteral("Form"), QString());
    e.setAttribute(QStringLiteral("Name"), info.Name);
    e.setAttribute(QStringLiteral("Left"), QString::number(info.Left));
    e.setAttribute(QStringLiteral("Top"), QString::number(info.Top));
    e.setAttribute(QStringLiteral("Width"), QString::number(info.Width));
    e.setAttribute(QStringLiteral("Height"), QString::number(info.Height));
    e.setAttribute(QStringLiteral("Max"), VelBoolText(info.Max));
  }
}

// ---- the manager -----------------------------------------------------------

TVelConfigurationManager::TVelConfigurationManager(const QString& FileName)
    : FFileName(FileName.isEmpty() ? DefaultFileName() : FileName),
      FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FAppSettings(std::make_unique<TVelAppSettings>()),
      FChat(std::make_unique<TVelChatSettings>()),
      FEmail(std::make_unique<TVelEmailSettings>()),
      FForm(std::make_unique<TVelFormSettings>()) {
  // The list holds plain pointers while the unique_ptr members keep ownership. The order of these
  // calls is the order of the sections in the saved document, and all must come before the load
  // below, which looks handlers up by tag name.
  RegisterSection(FAppSettings.get());
  RegisterSection(FChat.get());
  RegisterSection(FEmail.get());
  RegisterSection(FForm.get());
  // No file is a normal start with the built-in defaults. A file that exists but cannot be read or
  // parsed throws out of the constructor.
  if (QFileInfo(FFileName).isFile()) LoadDocument(VelLoadXmlFile(FFileName), true);
  // The saved file always carries one (empty) AutoRun to fill in by hand.
  if (FAppSettings->AutoRunFunctions().isEmpty()) FAppSettings->AutoRunFunctions() << QString();
}

TVelConfigurationManager::~TVelConfigurationManager() = default;

QString TVelConfigurationManager::DefaultFileName() {
  QString path = QCoreApplication::applicationFilePath();
  // Swaps the extension rather than adding one: App.exe leads to App.txt. A path without .exe just
  // gets .txt appended.
  if (path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) path.chop(4);
  return path + QStringLiteral(".txt");
}

void TVelConfigurationManager::RegisterSection(TVelSettings* Section) {
  // FindSection ignores case, so tag names that differ only in case are rejected as well;
  // otherwise the later section would never be found when loading.
  if (FindSection(Section->TagName())) throw EVelError(QStringLiteral("发现重复的节点名称：") + Section->TagName());
  FSectionHandlers << Section;
}

TVelSettings* TVelConfigurationManager::FindSection(const QString& TagName) const {
  for (TVelSettings* s : FSectionHandlers)
    if (s->TagName().compare(TagName, Qt::CaseInsensitive) == 0) return s;
  return nullptr;
}

void TVelConfigurationManager::LoadXml(const QString& Text, bool Local) {
  // Empty text means that nothing was stored, so all settings keep their values instead of raising
  // a parse error.
  if (Text.isEmpty()) return;
  LoadDocument(VelParseXml(Text), Local);
}

void TVelConfigurationManager::LoadDocument(const QDomDocument& Doc, bool Local) {
  // The root's own name does not matter; unknown sections are skipped.
  for (QDomElement e = Doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    if (TVelSettings* section = FindSection(e.tagName())) section->Load(e, Local);
}

QDomDocument TVelConfigurationManager::BuildDocument(bool Local) const {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("Configuration"));
  doc.appendChild(root);
  // Every section gets its element, even if it writes nothing for the chosen half. The element is
  // already attached to the root when Save receives it, and Save fills that same node through its
  // handle.
  for (TVelSettings* s : FSectionHandlers) s->Save(AddTextChildNode(root, s->TagName(), QString()), Local);
  return doc;
}

QString TVelConfigurationManager::BuildXml(bool Local) const { return VelXmlToText(BuildDocument(Local)); }

// Stores the local half alone; the text of the remote half comes from BuildXml(false).
void TVelConfigurationManager::Save() { VelSaveXmlFile(BuildDocument(true), FFileName); }

void TVelConfigurationManager::Read() {
  // The account location must already be in FGlobalParam when this is called, because the proxy is
  // built from it.
  Tcio_sys_system proxy(FGlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(false);
  // The outputs are members, so they are cleared first to keep results of an earlier call from
  // being taken for this one's.
  rstno = 0;
  rststr.clear();
  rstrs = QVariant();
  const int result = proxy.GetUserConfig(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs);
  ApplyUserConfig(result, rstrs);
}

bool TVelConfigurationManager::ApplyUserConfig(int Result, const QVariant& Rstrs) {
  const TVelRecordsetPtr rs = VarToRecordset(Rstrs);
  // A Result of 0, no recordset, or any row count other than one leaves settings and user data
  // untouched and gives false.
  if (Result == 0 || !rs || rs->RecordCount() != 1) return false;
  rs->First();
  // A field that is absent or null reads as an empty string. For sConfig this means that LoadXml
  // does nothing and the settings stay as they are.
  auto field = [&rs](const char* name) {
    const QString n = QString::fromLatin1(name);
    return rs->HasField(n) && !rs->IsNull(n) ? rs->AsString(n) : QString();
  };
  try {
    // The text is parsed completely before a section is loaded, so malformed XML changes no
    // setting. It leads to a warning only: the user fields below are still filled and the result
    // is still true.
    LoadXml(field("sConfig"), false);
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(QStringLiteral("用户配置无法读取，已使用默认设置：") + e.Message());
  }
  FUserInfo.Email = field("sEmail");
  FUserInfo.Tel = field("sTel");
  FUserInfo.Fax = field("sFax");
  FUserInfo.Mobile = field("sMobile");
  FUserInfo.Face = field("sFace");
  FUserInfo.Trends = field("sTrends");
  return true;
}

namespace {
// Not owned: setting another pointer deletes nothing, and whoever destroys the manager has to
// reset this. It is null until SetVelConfiguration is called.
TVelConfigurationManager* gVelConfiguration = nullptr;
}  // namespace

TVelConfigurationManager* VelConfiguration() { return gVelConfiguration; }
void SetVelConfiguration(TVelConfigurationManager* Config) { gVelConfiguration = Config; }
