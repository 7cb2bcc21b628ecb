/*
 * Converts a definition script step by step until it has the current layout. The chain function
 * finds the script's version in a fixed list, takes an updater from the manager for each step and
 * feeds each result into the next. Within a step, the updater parses the old text, builds a new
 * document beside it and lets the procedures registered per tag fill the new root. Derived
 * updaters share the two documents and roots as members, valid only while Update runs.
 */
#include "definitions/VelScriptUpdater.h"

#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "definitions/Vel41101To43102ScriptUpdater.h"
#include "definitions/Vel43101To43102ScriptUpdater.h"
#include "definitions/VelMinTo41101ScriptUpdater.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace VelScriptUpdaterUnit {
const char* const kCurrent = "4.31.02";
// The versions a chain can start from, in chain order.
QStringList ChainVersions() {
  // The current version is absent because no step starts from it: the chain function raises its
  // unknown-version error for "4.31.02".
  return {QStringLiteral("4.11.00"), QStringLiteral("4.11.01"), QStringLiteral("4.31.01")};
}
}  // namespace VelScriptUpdaterUnit

TVelScriptUpdater::TVelScriptUpdater() = default;
TVelScriptUpdater::~TVelScriptUpdater() = default;

void TVelScriptUpdater::AddUpdateProc(const QString& TagName, TVelScriptUpdateProc Proc) {
  auto info = std::make_unique<TVelScriptUpdateProcInfo>();
  info->TagName = TagName;
  info->Update = std::move(Proc);
  FUpdateProcs.Add(TagName, std::move(info));
}

const TVelScriptUpdateProcInfo* TVelScriptUpdater::FindUpdateProc(const QString& TagName) const {
  return FUpdateProcs.Find(TagName);
}

// importNode makes a copy owned by the new document; the old tree keeps its node, so the walk over
// its siblings goes on undisturbed.
void TVelScriptUpdater::CopyNode(const QDomElement& XmlNode) {
  FNewRootNode.appendChild(FNewXmlDoc.importNode(XmlNode, true));
}

// The tag is compared with capitals, unlike the procedure lookup: an existing "attribute" does not
// satisfy a search for "Attribute".
QDomElement TVelScriptUpdater::FindOrAddNewSection(const QString& Name) {
  const QDomElement found = FNewRootNode.firstChildElement(Name);
  return found.isNull() ? AddNewSection(Name) : found;
}

// Parent is a shared handle, so appending through the by-value copy changes the real tree.
QDomElement TVelScriptUpdater::AddElement(QDomElement Parent, const QString& Name) {
  QDomElement e = Parent.ownerDocument().createElement(Name);
  Parent.appendChild(e);
  return e;
}

QDomElement TVelScriptUpdater::AddTextElement(QDomElement Parent, const QString& Name, const QString& Text) {
  return AddTextChildNode(Parent, Name, Text);
}

QString TVelScriptUpdater::Update(const QString& Xml) {
  // Clears the documents and roots on every exit, a thrown parse error included; the returned text
  // is built before this runs.
  struct TCleanup {
    TVelScriptUpdater* Self;
    ~TCleanup() {
      Self->FOldXmlDoc = QDomDocument();
      Self->FNewXmlDoc = QDomDocument();
      Self->FOldRootNode = QDomElement();
      Self->FNewRootNode = QDomElement();
    }
  } cleanup{this};
  FOldXmlDoc = VelParseXml(Xml);
  FOldRootNode = FOldXmlDoc.documentElement();
  FNewXmlDoc = CreateXmlDocument();
  FNewRootNode = FNewXmlDoc.createElement(QStringLiteral("Function"));
  FNewXmlDoc.appendChild(FNewRootNode);
  // Intermediate steps get this stamp too, so the chain tracks progress by list position and not
  // by this attribute.
  FNewRootNode.setAttribute(QStringLiteral("Version"), QString::fromLatin1(VelScriptUpdaterUnit::kCurrent));
  // Both roots exist by now, so an override can read the old one and add sections ahead of the
  // converted nodes.
  PrepareUpdate();
  for (QDomElement node = FOldRootNode.firstChildElement(); !node.isNull(); node = node.nextSiblingElement()) {
    if (const TVelScriptUpdateProcInfo* proc = FindUpdateProc(node.tagName()))
      proc->Update(node);
    else if (FCopyUnprocessedNode)
      CopyNode(node);
  }
  FinishUpdate();
  return VelXmlToText(FNewXmlDoc);
}

// ---- the table of updaters --------------------------------------------------

TVelScriptUpdaterManager::TVelScriptUpdaterManager() {
  // The factory registers procedures after construction, because a virtual call from the base
  // constructor would not reach the derived override.
  AddUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"),
             &TVelScriptUpdater::CreateUpdater<TVelMinTo41101ScriptUpdater>);
  AddUpdater(QStringLiteral("4.11.01"), QStringLiteral("4.31.01"),
             &TVelScriptUpdater::CreateUpdater<TVel41101To43101ScriptUpdater>);
  AddUpdater(QStringLiteral("4.11.01"), QStringLiteral("4.31.02"),
             &TVelScriptUpdater::CreateUpdater<TVel41101To43102ScriptUpdater>);
  AddUpdater(QStringLiteral("4.31.01"), QStringLiteral("4.31.02"),
             &TVelScriptUpdater::CreateUpdater<TVel43101To43102ScriptUpdater>);
}

void TVelScriptUpdaterManager::AddUpdater(const QString& OldVersion, const QString& NewVersion,
                                          TVelScriptUpdaterFactory Factory) {
  FUpdaterInfos.push_back({OldVersion, NewVersion, std::move(Factory)});
}

std::unique_ptr<TVelScriptUpdater> TVelScriptUpdaterManager::GetUpdater(const QString& OldVersion,
                                                                        const QString& NewVersion) const {
  for (const TVelScriptUpdaterInfo& info : FUpdaterInfos)
    if (QString::compare(info.OldVersion, OldVersion, Qt::CaseInsensitive) == 0 &&
        QString::compare(info.NewVersion, NewVersion, Qt::CaseInsensitive) == 0)
      return info.UpdaterClass();
  return nullptr;
}

// An attribute that is present but empty yields the empty text, not "4.11.00", and the chain then
// rejects it.
QString VelScriptVersion(const QDomElement& Root) {
  return Root.hasAttribute(QStringLiteral("Version")) ? Root.attribute(QStringLiteral("Version"))
                                                       : QStringLiteral("4.11.00");
}

QString VelRunScriptUpdateChain(const TVelScriptUpdaterManager& Manager, const QString& Xml, const QString& Version,
                                const QString& SavePath, const QVariant& GlobalParamstr,
                                const QString& ProgramFolder) {
  const QString current = QString::fromLatin1(VelScriptUpdaterUnit::kCurrent);
  const QStringList versions = VelScriptUpdaterUnit::ChainVersions();
  int position = -1;
  for (int i = 0; i < versions.size() && position < 0; ++i)
    if (QString::compare(versions[i], Version, Qt::CaseInsensitive) == 0) position = i;
  if (position < 0) throw EVelError(QStringLiteral("不可识别的版本号：") + Version);
  QString text = Xml;
  for (int j = position; j < versions.size(); ++j) {
    const QString next = j + 1 < versions.size() ? versions[j + 1] : current;
    // A direct step to the current version is preferred over the next one in the list. With the
    // built-in table, "4.11.00" has none and goes to "4.11.01", which then jumps straight to
    // "4.31.02".
    std::unique_ptr<TVelScriptUpdater> updater = Manager.GetUpdater(versions[j], current);
    const bool last = updater != nullptr;
    if (!updater) updater = Manager.GetUpdater(versions[j], next);
    if (!updater)
      throw EVelError(QStringLiteral("未发现从 ") + versions[j] + QStringLiteral(" 到 ") + next +
                      QStringLiteral(" 的脚本转换器。"));
    updater->SetSavePath(SavePath);
    updater->SetProgramFolder(ProgramFolder);
    updater->SetGlobalParamstr(GlobalParamstr);
    text = updater->Update(text);
    if (last || next == current) break;
  }
  return text;
}

// Refuses instead of stripping: "a..b.txt" fails as well, since ".." is matched anywhere, and so
// does a name with a NUL character.
QString VelPlainScriptFileName(const QString& FileName) {
  if (FileName.isEmpty() || FileName.contains(QLatin1Char('/')) || FileName.contains(QLatin1Char('\\')) ||
      FileName.contains(QStringLiteral("..")) || FileName.contains(QChar(0)))
    throw EVelError(QStringLiteral("脚本中的文件名“") + FileName + QStringLiteral("”含有路径，不能使用。"));
  return FileName;
}

// The exact name wins; otherwise the path carries the spelling on disk, so "grid1.txt" can return
// "Grid1.TXT".
QString VelFindFileInFolder(const QString& Folder, const QString& FileName) {
  const QDir dir(Folder);
  if (QFileInfo(dir.filePath(FileName)).isFile()) return dir.filePath(FileName);
  for (const QString& entry : dir.entryList(QDir::Files))
    if (QString::compare(entry, FileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return QString();
}
