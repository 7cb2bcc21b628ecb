#pragma once
// Script transfer: the one place where definition scripts cross between the
// client and the business server.
//
// The server keeps a function's script in its stored form: the XML text
// split into lines, every line scrambled (ScrambleText with the script
// key), the lines each followed by CR LF in the ANSI code page, the bytes
// deflated into one zlib stream. Download reverses that; Upload sends the
// stored form together with the catalogue fields the server files the
// function under.
//
// Every operation creates its own system proxy on "帐套信息.帐套位置" of the
// global set, switched to silent mode: a failed call raises EVelError with
// the server's message unchanged and shows no box of its own. The session
// set lives as long as the manager, so values written by one call travel
// with the later ones.
#include "core/VelParameters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QDomElement;
class TVelClassRegistry;
class TVelScriptUpdaterManager;

// The stored form of a script text, and back. Decoding an empty blob gives
// the empty text; a blob that is no zlib stream raises EVelStreamError, a
// line the scrambler cannot have written EVelConvertError. The decoded text
// ends every line with CR LF.
QByteArray VelEncodeStoredScript(const QString& Xml);
QString VelDecodeStoredScript(const QByteArray& Content);

class TVelScriptManager {
public:
  TVelScriptManager();
  ~TVelScriptManager();
  TVelScriptManager(const TVelScriptManager&) = delete;
  TVelScriptManager& operator=(const TVelScriptManager&) = delete;

  // It must hold "帐套信息.帐套位置" before any operation.
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // The session set the calls send (it keeps what earlier calls wrote).
  const TVelParameters& SessionParam() const { return FSessionParam; }

  // The plain XML text of the function named by "功能信息.功能名称" of the
  // global set (the empty name when it has none).
  QString Download();
  // The plain XML text of the named function's script.
  QString Download(const QString& FunctionName);

  // Files the script on the server with its catalogue fields and grant
  // list; returns the call's result recordset. Raises
  // "未在脚本中发现关于功能的定义信息" for a script without Attribute, the
  // class registry's error for an unknown action class and the XML
  // parser's error for text that is not XML, each before anything is sent.
  QVariant Upload(const QString& Xml);
  // Upload of a script file's text (a byte-order mark, the declared
  // encoding, else UTF-8 when the bytes are UTF-8, else GB18030).
  QVariant UploadFile(const QString& FileName);

  // Xml brought to the current script version: a script of that version
  // comes back unchanged. SavePath (ending with a separator) is where an
  // updater may write side files.
  QString Update(const QString& Xml, const QString& SavePath);

  // The grant list of a script's root: the lines of Attribute/Grant as they
  // stand, then every new grant name of the Buttons' and Nodes' actions
  // (capitals ignored), sorted ignoring capitals, each line ending CR LF.
  QString GrantList(const QDomElement& Root, const QDomElement& Attribute) const;

  // The registry that creates the action classes (the process-wide one
  // unless set; tests give their own).
  void SetClassRegistry(const TVelClassRegistry* Registry) { FClassRegistry = Registry; }
  // A program that links no actions (the suite generator) files scripts
  // whose action classes it does not know: their grants then come from the
  // script's Grant list alone. Off: an unknown class is an error.
  void SetSkipUnknownActions(bool Value) { FSkipUnknownActions = Value; }

private:
  QString Location() const;

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  const TVelClassRegistry* FClassRegistry = nullptr;
  bool FSkipUnknownActions = false;
  // The table of updaters, made by the first Update that needs it.
  std::unique_ptr<TVelScriptUpdaterManager> FUpdaterManager;
};
