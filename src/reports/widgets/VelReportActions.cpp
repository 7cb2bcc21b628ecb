/*
 * Implements the copy, design, export and import actions of a report grid. Copy and export read a
 * stored definition from the server through one helper, export writes definitions to .fr3 files,
 * and import inserts such files as new records. The function and report name travel in the file
 * name: export builds it from the row, import splits it again. The design, export and import
 * actions run the base action first and return its result on every path, so a cancelled dialog or
 * a failed item does not change it.
 */
#include "reports/widgets/VelReportActions.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/report/VelRptModel.h"
#include "reports/widgets/VelReport.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VelReportActionsImpl {
QString RA(const char* utf8) { return QString::fromUtf8(utf8); }

// The stored row of a definition ("报表内容"), or null when the call failed
// (the proxy has said why).
TVelRecordsetPtr StoredDefinition(const TVelParameters& Global, const QVariant& Record, const QVariant& Rid) {
  // Two outcomes stay apart for the callers: null means the call failed and they stop without a
  // message of their own, while an empty recordset means the call worked but gave no row.
  TVelParameters query;
  query.SetValue(RA("rid"), Rid.toLongLong());
  query.SetValue(RA("会话信息.操作名称"), RA("报表内容"));
  Tcio_sys_data proxy(VelSuiteLocation(Global));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(Global.Str(), Record, query.Str(), rstno, rststr, rstrs) == 0) return nullptr;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  return rows ? rows : TVelRecordset::Create();
}
}  // namespace VelReportActionsImpl

using namespace VelReportActionsImpl;

bool TVelReportCopy::BeforeInsert(bool& Cancel) {
  Cancel = false;
  if (VelDialogs::MessageBox(RA("是否需要同时复制报表内容？"), RA("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return true;
  // The key comes from the grid column named after the table plus "_rid". Without a grid the value
  // is invalid and converts to 0 in the query.
  const TVelRecordsetPtr rows =
      StoredDefinition(GlobalParam, RecordParamstr(), DBGrid() ? DBGrid()->GridFieldValue(FTableName + RA("_rid")) : QVariant());
  if (!rows) return false;
  if (rows->IsEmpty()) {
    VelDialogs::ShowInfo(RA("找不到当前记录的定义，当前记录可能已经被删除。"));
    return false;
  }
  rows->First();
  // The content is handed on in SessionParam under "oContent", the same key import fills before
  // its insert.
  SessionParam.SetValue(RA("oContent"), rows->Value(RA("oContent")));
  return true;
}

TVelActionResult TVelReportDesign::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  IVelActionGrid* grid = DBGrid();
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  const int row = grid ? grid->GridCurrentRow() : -1;
  if (!rows || row < 0) return result;
  const auto field = [&](const char* name) { return rows->TextAt(row, rows->FieldIndex(RA(name))).trimmed(); };
  // A copy, so the function of the selected row does not replace the one in the action's own
  // GlobalParam.
  TVelParameters global(GlobalParam.Str());
  // Must be set before SetReportName, which loads the definition for the function named in the
  // global parameters.
  global.SetValue(RA("功能信息.功能名称"), field("sys_report_sFunction"));
  TVelReport report;
  report.SetGlobalParamstr(global.Str());
  report.SetReportName(field("sys_report_sName"));
  report.Design();
  return result;
}

TVelActionResult TVelReportExport::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  IVelActionGrid* grid = DBGrid();
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  if (!rows || rows->IsEmpty()) return result;
  const QString folder = VelFileDialogs::FolderName(nullptr, RA("请选择保存目录"), FPath);
  if (folder.isEmpty()) return result;
  // Kept so that the next export opens its folder dialog here.
  FPath = folder;
  QVector<TVelBookmark> chosen = VelActionSelectedRows(*this);
  // With no rows selected, the current row is exported alone.
  if (chosen.isEmpty() && grid->GridCurrentRow() >= 0) chosen << rows->BookmarkAt(grid->GridCurrentRow());
  ExecuteWithProgress(RA("导出..."), int(chosen.size()), [&](TVelProgressIndicator* Indicator, QObject*) {
    for (int i = 0; i < chosen.size(); ++i) {
      if (Indicator) {
        Indicator->SetText(RA("正在导出 (%1 / %2)").arg(i + 1).arg(chosen.size()));
        if (Indicator->Abort()) return;
      }
      const int row = rows->ViewRowOf(chosen[i]);
      // A bookmark that no longer has a row in the view is skipped, and the run goes on.
      if (row < 0) continue;
      const auto field = [&](const char* name) { return rows->TextAt(row, rows->FieldIndex(RA(name))).trimmed(); };
      const TVelRecordsetPtr stored = StoredDefinition(GlobalParam, RecordParamstr(), field("sys_report_rid"));
      // A failed call ends the whole export; files already written stay. A record without a stored
      // definition only yields no file.
      if (!stored) return;
      if (!stored->IsEmpty()) {
        stored->First();
        // One file inside the chosen folder, whatever the names hold.
        QString name;
        try {
          name = VelRequireFileName(RA("报表设计-") + field("sys_report_sFunction") + RA("-") + field("sys_report_sName") + RA(".fr3"));
        } catch (const EVelError& e) {
          VelDialogs::ShowWarning(e.Message());
          return;
        }
        QFile f(QDir(FPath).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(stored->Value(RA("oContent")).toByteArray()) < 0) {
          VelDialogs::ShowWarning(RA("无法写入文件 %1。").arg(f.fileName()));
          return;
        }
      }
      if (Indicator) Indicator->StepIt();
    }
  });
  return result;
}

bool TVelReportImport::NamesOfFile(const QString& FileName, QString& Function, QString& Name) {
  QStringList parts = QFileInfo(FileName).completeBaseName().split(QLatin1Char('-'));
  for (QString& p : parts) p = p.trimmed();
  // At least four parts are needed, or both outputs stay untouched. "报表设计-销售-订单-标准.fr3" gives the
  // function "销售-订单" and the name "标准"; the first part is dropped.
  if (parts.size() <= 3) return false;
  Function = parts.mid(1, parts.size() - 2).join(QLatin1Char('-'));
  Name = parts.last();
  return true;
}

TVelActionResult TVelReportImport::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, RA("导入"), RA("报表文件|*.fr3"));
  if (files.isEmpty()) return result;
  // Read before the loop, because SessionParam is cleared for each file and the table name would
  // be lost.
  const QString table = SessionParam.GetValue(RA("会话信息.操作表名")).toString().isEmpty()
                            ? QStringLiteral("sys_report")
                            : SessionParam.GetValue(RA("会话信息.操作表名")).toString();
  ExecuteWithProgress(RA("导入..."), int(files.size()), [&](TVelProgressIndicator* Indicator, QObject*) {
    for (int i = 0; i < files.size(); ++i) {
      if (Indicator) {
        Indicator->SetText(RA("正在导入 (%1 / %2)").arg(i + 1).arg(files.size()));
        if (Indicator->Abort()) return;
      }
      QFile f(files[i]);
      const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      try {
        // Parsed only to have bad bytes raise EVelError; the bytes inserted are those of the file,
        // not a re-saved form.
        TVelRptReport check;
        check.LoadFromBytes(bytes);
      } catch (const EVelError&) {
        VelDialogs::ShowWarning(RA("文件 %1 不是有效的报表定义，没有导入。").arg(QFileInfo(files[i]).fileName()));
        return;
      }
      // Drops the values of the file before, so a file whose name gives no function cannot inherit
      // them. It is still inserted, with its content alone.
      SessionParam.Clear();
      SessionParam.SetValue(RA("oContent"), bytes);
      QString function, name;
      if (NamesOfFile(files[i], function, name)) {
        SessionParam.SetValue(RA("sFunction"), function);
        SessionParam.SetValue(RA("sName"), name);
        // The system is the function name's first part, as the file names it.
        SessionParam.SetValue(RA("sSystem"), function.section(QLatin1Char('-'), 0, 0));
      }
      SessionParam.SetValue(RA("会话信息.操作表名"), table);
      SessionParam.SetValue(RA("会话信息.操作名称"), RA("增加"));
      Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
      // A failed insert ends the run; the files before it remain imported.
      if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
      if (IVelActionGrid* grid = DBGrid()) grid->GridAppendRecord(rstrs);
      if (Indicator) Indicator->StepIt();
    }
  });
  return result;
}
