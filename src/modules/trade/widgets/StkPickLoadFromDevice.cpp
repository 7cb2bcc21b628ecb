/*
 * Loads picking files into stock records: Execute lets the user choose the files, LoadFiles reads
 * them one at a time, and StoreEntry sends each entry to the server as a lookup followed by an
 * insert. StoreEntry reports in two ways: its result says whether the run goes on, and Stored says
 * whether the file still counts as fully loaded. FSuccessFiles collects the files that do, for the
 * deletion offered at the end.
 */
#include "modules/trade/widgets/StkPickLoadFromDevice.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelPickFile.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QFile>

TVelActionResult TStkPickLoadFromDevice::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, QStringLiteral("装入"), QStringLiteral("Xml文件(*.xml)|*.xml"));
  if (files.isEmpty()) return arNone;
  Tcio_sys_data proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // StoreEntry shows the refusal text itself, together with its question.
  proxy.SetSilenceMode(true);
  // Files of an earlier run must not be offered for deletion again.
  FSuccessFiles.clear();
  ExecuteWithProgressSecondary(QStringLiteral("装入..."), int(files.size()), true,
                               [&](TVelProgressIndicator* Indicator, QObject*) { LoadFiles(Indicator, proxy, files); });
  if (!FSuccessFiles.isEmpty() &&
      VelDialogs::MessageBox(QStringLiteral("是否删除导入成功的文件？"), QStringLiteral("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes)
    for (const QString& file : FSuccessFiles) QFile::remove(file);
  return result;
}

void TStkPickLoadFromDevice::LoadFiles(TVelProgressIndicator* Indicator, Tcio_sys_data& Proxy, const QStringList& Files) {
  for (const QString& file : Files) {
    if (Indicator) {
      Indicator->SetText(QStringLiteral("正在装入文件：") + file);
      if (Indicator->Abort()) return;
    }
    QVector<TVelPickEntry> entries;
    try {
      entries = VelReadPickFile(file);
    } catch (const EVelError& e) {
      // The unreadable file still takes its step on the bar, and the continue keeps it out of
      // FSuccessFiles.
      VelDialogs::ShowWarning(e.Message());
      if (Indicator) Indicator->StepIt();
      continue;
    }
    if (Indicator) {
      Indicator->SetSecondaryMax(int(entries.size()));
      Indicator->SetSecondaryPosition(0);
    }
    // StoreEntry only ever clears this flag, so one refused entry marks the file even when later
    // ones are stored.
    bool stored = true;
    for (const TVelPickEntry& entry : entries) {
      if (Indicator && Indicator->Abort()) return;
      if (!StoreEntry(Proxy, entry, stored)) return;
      if (Indicator) Indicator->StepSecondary();
    }
    // Stopping in the middle of a file returns before this line, so a partly loaded file is never
    // listed.
    if (stored) FSuccessFiles << file;
    if (Indicator) Indicator->StepIt();
  }
}

bool TStkPickLoadFromDevice::StoreEntry(Tcio_sys_data& Proxy, const QVector<QPair<QString, QString>>& Entry, bool& Stored) {
  // Shared by both calls below and used right after the refusal, while rststr holds its message.
  // The file loses its mark even when the user answers yes.
  const auto goOn = [&] {
    Stored = false;
    return VelDialogs::MessageBox(rststr + QStringLiteral("\n\r是否继续装入？"), QStringLiteral("警告"), TVelMsgIcon::Warning,
                                  mbYes | mbNo) == mrYes;
  };
  SessionParam.Clear();
  for (const auto& field : Entry) SessionParam.SetValue(field.first, field.second);
  VelPickFieldAliases(SessionParam);
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("业务单位查询"));
  if (Proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
    const TVelRecordsetPtr unit = VarToRecordset(rstrs);
    // The first row of the unit is laid over the entry: a column with the same name replaces the
    // value from the file. An empty answer changes nothing and the insert still follows.
    if (unit && !unit->IsEmpty())
      for (int f = 0; f < unit->FieldCount(); ++f) SessionParam.SetValue(unit->FieldDef(f).Name, unit->ValueAt(0, f));
  } else if (!goOn()) {
    return false;
  }
  // Set after the unit's columns are copied, and the operation changes from the lookup to the
  // insert. This point is also reached after a refused lookup when the user chose to go on.
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  if (Proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
    if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    return true;
  }
  return goOn();
}
