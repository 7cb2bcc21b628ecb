/*
 * Carries out short toolbar commands on the grid behind the action: a server logic run row by row,
 * a full selection, a read-only record view, a file upload and the opening of an address. Apart
 * from the placeholder that only raises, each Execute runs the base action first and gives back
 * that result. The commands share SessionParam, RecordParam and the rstno, rststr and rstrs
 * results with the base, so what a command needs from SessionParam must be read before it clears
 * the set.
 */
#include "actions/widgets/VelSmallActions.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelCollections.h"
#include "core/VelTransporter.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QUrl>

namespace {
QString AText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// ---- TVelExecuteAction ---------------------------------------------------------------

TVelActionResult TVelExecuteAction::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  // Table and logic name are taken out before the walk, because every row clears the SessionParam
  // they are read from.
  const QString table = SessionParam.GetValue(AText("会话信息.操作表名")).toString();
  TVelKeyValues parameters;
  parameters.SetText(SessionParam.GetValue(AText("会话信息.操作参数")).toString());
  const QString logic = parameters.GetValue(AText("会话信息.操作名称")).trimmed();
  if (logic.isEmpty()) throw EVelError(AText("未定义操作逻辑名"));
  Tcio_sys_data proxy(Location());
  // With false the sort marker stays on, so a stored row may move to another place during the run;
  // the walk goes by bookmark and copes with that.
  TVelQuietGridRun quiet(grid, false);
  TVelProgressInfo progress;
  progress.Show(logic, grid->_RowCount(), TVelProgressStyle::psNormal, true, true);
  VelForEachGridRow(*grid, [&](int position, int count) {
    progress.SetText(AText("正在%1 (%2 / %3)").arg(logic).arg(position).arg(count));
    // Each row is stored by a call of its own, so stopping here keeps what the earlier rows have
    // already stored.
    if (progress.Abort()) return false;
    // The record set holds the row as the grid has it, taken afresh for each row, so values of the
    // row before cannot travel with this one.
    RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
    SessionParam.Clear();
    SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
    SessionParam.SetValue(AText("会话信息.操作表名"), table);
    SessionParam.SetValue(AText("会话信息.操作名称"), logic);
    // An answer other than 1 leaves the grid row as it is, and the walk goes on with the next one.
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) ShowStoredRow(rstrs);
    progress.StepIt();
    return true;
  });
  progress.Hide();
  return result;
}

// ---- TVelGridSelectAll ---------------------------------------------------------------

TVelActionResult TVelGridSelectAll::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  // One range over every row: the grid keeps the selection by bookmark.
  const int rows = grid->Model()->rowCount(), columns = grid->Model()->columnCount();
  // Model indexes count from 0: 5 rows and 3 columns give the range (0,0) to (4,2). An earlier
  // selection is replaced, not extended.
  grid->View()->selectionModel()->select(QItemSelection(grid->Model()->index(0, 0), grid->Model()->index(rows - 1, columns - 1)),
                                         QItemSelectionModel::ClearAndSelect);
  grid->Set_Row(grid->_RowCount());
  return result;
}

// ---- TVelInfoView ----------------------------------------------------------------------

TVelInfoView::TVelInfoView() = default;
// Defined here and not in the header, where Tfrm_sys_gaf is only declared: unique_ptr needs the
// complete type to delete the dialog.
TVelInfoView::~TVelInfoView() = default;

TVelActionResult TVelInfoView::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  const QString table = ActionTable();
  // The save callback stores nothing and just answers true, since this dialog is opened for
  // reading only.
  if (!FGAF) FGAF = VelMakeRecordDialog(*this, AText("查看"), false, false, [] { return true; });
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
  SessionParam.SetValue(AText("rid"), DBGrid()->GridFieldValue(table + AText("_rid")));
  // Fills in the stored fields the grid row lacks; values the row has are kept, so the dialog
  // agrees with the grid. The stamp it answers is not needed, as nothing is saved.
  VelLocateRecord(*this, SessionParam, table);
  FGAF->SetSessionParamstr(SessionParam.Str());
  FGAF->SetReadOnly(true);
  VelDialogs::ExecModal(FGAF.get());
  return result;
}

// ---- TVelNotImplementedButton --------------------------------------------------------

TVelActionResult TVelNotImplementedButton::Execute(QVariant&) { throw EVelError(AText("本功能正在开发中")); }

// ---- TVelUploadFile ----------------------------------------------------------------------

QStringList TVelUploadFile::ChooseFiles() {
  return VelFileDialogs::OpenFileNames(nullptr, AText("打开"), AText("所有文件(*.*)|*.*"));
}

TVelActionResult TVelUploadFile::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  FTableName = ActionTable();
  const QStringList files = ChooseFiles();
  if (files.isEmpty()) return result;
  // The step total is the number of files, matching the one StepIt per stored or refused file in
  // UploadFiles.
  ExecuteWithProgress(AText("上传..."), int(files.size()),
                      [&](TVelProgressIndicator* indicator, QObject*) { UploadFiles(files, indicator); });
  return result;
}

// Sends one insert per file, in the order chosen. An abort or a raised error ends the loop, but
// files already inserted stay stored.
void TVelUploadFile::UploadFiles(const QStringList& Files, TVelProgressIndicator* Indicator) {
  Tcio_sys_data proxy(Location());
  // A file the wire cannot carry is refused before it is read.
  const qint64 limit = VelWireSettings().MaxStreamBytes;
  for (const QString& path : Files) {
    Indicator->SetText(AText("正在上传文件 ") + path);
    if (Indicator->Abort()) return;
    const QFileInfo info(path);
    // The size comes from the file system, so an oversized file never fills memory. The message
    // shows whole megabytes: a limit of 5767168 bytes reads as 5.
    if (info.size() > limit)
      throw EVelError(AText("文件 %1 超过了可以上传的大小 %2 MB。").arg(path).arg(limit / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EVelError(AText("不能读取文件 %1：%2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    SessionParam.Clear();
    SessionParam.SetValue(AText("sCaption"), info.completeBaseName());
    // The name is split at its last dot: "a.b.txt" gives the caption "a.b" and the extension
    // ".txt"; a name without a dot gets an empty extension, not a lone dot.
    SessionParam.SetValue(AText("sFileExt"), info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    SessionParam.SetValue(AText("oContent"), content);
    SessionParam.SetValue(AText("dTrxDate"), VelToday().toString(AText("yyyy-MM-dd")));
    SessionParam.SetValue(AText("sDept"), GlobalParam.GetValue(AText("用户信息.部门")));
    SessionParam.SetValue(AText("sPerson"), GlobalParam.GetValue(AText("用户信息.用户姓名")));
    SessionParam.SetValue(AText("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(AText("会话信息.操作名称"), AText("增加"));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
      // Checked before the record joins the grid's rows. The insert is done by then, so a raise
      // here leaves this file stored and the remaining files unsent.
      if (TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, rstrs);
      AddToRepository(rstrs);
    }
    Indicator->StepIt();
  }
}

// ---- TVelVisitWebsite ------------------------------------------------------------------

TVelActionResult TVelVisitWebsite::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  // The button names the field: its parameter text, or the value of its
  // one "name=value" line.
  QString field = SessionParam.GetValue(AText("会话信息.操作参数")).toString().trimmed();
  // "sWeb" and "x=sWeb" both name the field sWeb, and so does "sWeb=", where the empty value falls
  // back to the left side. Text after a line break in the value is ignored.
  if (const int eq = field.indexOf(QLatin1Char('=')); eq >= 0) {
    const QString value = field.mid(eq + 1).section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
    field = value.isEmpty() ? field.left(eq).trimmed() : value;
  }
  const QString table = SessionParam.GetValue(AText("会话信息.操作表名")).toString().trimmed();
  QVariant value;
  if (DBGrid() && !field.isEmpty()) {
    value = DBGrid()->GridFieldValue(field);
    // The prefixed name is tried only when the name as written gives Empty; a Null counts as found
    // and ends the search.
    if (VarIsEmpty(value) && !table.isEmpty()) value = DBGrid()->GridFieldValue(table + QLatin1Char('_') + field);
  }
  const QString address = VarIsEmptyOrNull(value) ? QString() : value.toString().trimmed();
  if (address.isEmpty()) {
    VelDialogs::ShowInfo(AText("当前记录没有可以访问的网址。"));
    return result;
  }
  // Only web and mail addresses leave the program; a bare host is a web one.
  const QUrl url = QUrl::fromUserInput(address);
  if (VelDialogs::IsOpenableUrl(url))
    VelDialogs::OpenUrl(url);
  else
    VelDialogs::ShowInfo(AText("只能打开 http、https 或 mailto 地址：%1").arg(address));
  return result;
}
