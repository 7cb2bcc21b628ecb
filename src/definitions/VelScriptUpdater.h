#pragma once
// The script upgrade chain. Definition scripts exist in the versions
// "4.11.00" (no Version attribute, tags in small letters), "4.11.01",
// "4.31.01" and the current "4.31.02". Each updater converts one XML text to
// another: it walks the top-level nodes of the old root and hands each to
// the procedure registered for its tag (capitals ignored); nodes without one
// are copied or dropped. The chain runs updaters until the script reaches
// the current version.
//
// File names taken from a script's text (grid files of "4.11.00" scripts,
// data-design side files) must be plain names: a name holding a path
// separator or ".." is refused, so reads stay inside the Grid folder and
// writes inside the chosen save folder.
#include "core/VelCollections.h"
#include "core/VelParameters.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

using TVelScriptUpdateProc = std::function<void(const QDomElement& XmlNode)>;

class TVelScriptUpdateProcInfo {
public:
  QString TagName;
  TVelScriptUpdateProc Update;
};

class TVelScriptUpdater {
public:
  TVelScriptUpdater();
  virtual ~TVelScriptUpdater();
  TVelScriptUpdater(const TVelScriptUpdater&) = delete;
  TVelScriptUpdater& operator=(const TVelScriptUpdater&) = delete;

  // Folder (ending with a separator) in which side files are written.
  const QString& SavePath() const { return FSavePath; }
  void SetSavePath(const QString& Value) { FSavePath = Value; }
  // Folder of the program (ending with a separator); grid files of
  // "4.11.00" scripts are read from its "Grid" folder.
  const QString& ProgramFolder() const { return FProgramFolder; }
  void SetProgramFolder(const QString& Value) { FProgramFolder = Value; }
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // One conversion step: the new text, stamped Version "4.31.02".
  QString Update(const QString& Xml);

  // Registers the procedure of a top-level tag; a tag registered twice
  // raises the keyed list's duplicate-key error.
  void AddUpdateProc(const QString& TagName, TVelScriptUpdateProc Proc);
  const TVelScriptUpdateProcInfo* FindUpdateProc(const QString& TagName) const;
  // Appends a deep copy of the node to the new root.
  void CopyNode(const QDomElement& XmlNode);
  void SkipNode(const QDomElement& XmlNode) { Q_UNUSED(XmlNode); }

  // Creates an updater and registers its procedures.
  template <class T>
  static std::unique_ptr<TVelScriptUpdater> CreateUpdater() {
    std::unique_ptr<TVelScriptUpdater> updater = std::make_unique<T>();
    updater->RegisterUpdateProcs();
    return updater;
  }

protected:
  virtual void PrepareUpdate() {}
  virtual void FinishUpdate() {}
  virtual void RegisterUpdateProcs() {}

  // The child of the new root named Name, appended when there is none.
  QDomElement FindOrAddNewSection(const QString& Name);
  QDomElement AddNewSection(const QString& Name) { return AddElement(FNewRootNode, Name); }
  QDomElement AddElement(QDomElement Parent, const QString& Name);
  QDomElement AddTextElement(QDomElement Parent, const QString& Name, const QString& Text);

  TVelObjectList<TVelScriptUpdateProcInfo> FUpdateProcs;
  TVelParameters FGlobalParam;
  QDomDocument FOldXmlDoc;
  QDomElement FOldRootNode;
  QDomDocument FNewXmlDoc;
  QDomElement FNewRootNode;
  bool FCopyUnprocessedNode = false;
  QString FSavePath;
  QString FProgramFolder;
};

using TVelScriptUpdaterFactory = std::function<std::unique_ptr<TVelScriptUpdater>()>;

class TVelScriptUpdaterInfo {
public:
  QString OldVersion;
  QString NewVersion;
  TVelScriptUpdaterFactory UpdaterClass;
};

class TVelScriptUpdaterManager {
public:
  TVelScriptUpdaterManager();
  // A new updater of the first entry from OldVersion to NewVersion
  // (capitals ignored), or nullptr.
  std::unique_ptr<TVelScriptUpdater> GetUpdater(const QString& OldVersion, const QString& NewVersion) const;
  // Entries are added at the end (tests build tables of their own).
  void Clear() { FUpdaterInfos.clear(); }
  void AddUpdater(const QString& OldVersion, const QString& NewVersion, TVelScriptUpdaterFactory Factory);

private:
  std::vector<TVelScriptUpdaterInfo> FUpdaterInfos;
};

// The version of a script root: its Version attribute, "4.11.00" without.
QString VelScriptVersion(const QDomElement& Root);

// Runs Xml of Version through the chain to "4.31.02". Raises
// "不可识别的版本号：" + Version for a version outside the chain and
// "未发现从 X 到 Y 的脚本转换器。" for a missing step.
QString VelRunScriptUpdateChain(const TVelScriptUpdaterManager& Manager, const QString& Xml, const QString& Version,
                                const QString& SavePath, const QVariant& GlobalParamstr,
                                const QString& ProgramFolder);

// FileName when it is a plain file name; raises EVelError when it holds a
// path separator or "..", or is empty.
QString VelPlainScriptFileName(const QString& FileName);
// The file of that plain name in Folder, matched ignoring capitals when no
// file has the exact name; empty when there is none.
QString VelFindFileInFolder(const QString& Folder, const QString& FileName);
