/*
 * Lets the user tick rows in a modal capture window and writes them out as terminal files. Execute
 * builds the window from the parameters of the function named after the current function and the
 * action's caption, and points its OK action at Save. Save counts the ticked rows, passes the
 * recordset to VelDownloadRows and shows it again. The window lives in frm_sys_capture only while
 * Execute runs; without it Save returns at once.
 */
#include "modules/trade/widgets/smlt_stk_download.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelStkExchange.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <QAction>

Tsmlt_stk_download::Tsmlt_stk_download() = default;
Tsmlt_stk_download::~Tsmlt_stk_download() = default;

TVelActionResult Tsmlt_stk_download::Execute(QVariant& rec) {
  const TVelActionResult result = Tsmlt_stk_exchange::Execute(rec);
  const QString function = VelActionFunctionName(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(),
                                                  ActionInfo().Caption());
  TVelFunctionBuilder builder;
  builder.SetGlobalParamstr(GlobalParamstr());
  TVelParameters parameters(builder.WindowParamstr(function));
  AssignSourceInfo(parameters);
  const QString className = parameters.GetValue(QStringLiteral("功能信息.功能类名")).toString().trimmed();
  // The dynamic_cast further down relies on this check: a class not derived from Tfrm_sys_capture
  // would leave frm_sys_capture null, and the setters dereference it straight away.
  if (className.isEmpty() || !VelClassRegistry().InheritsFrom(className, Tfrm_sys_capture::StaticClassName()))
    throw EVelError(QStringLiteral("数据交接类需要从 ") + Tfrm_sys_capture::StaticClassName() + QStringLiteral(" 派生。"));
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(parameters.Str());
  schema->Initialize();
  std::unique_ptr<TVelForm> made(VelClassRegistry().CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
  frm_sys_capture.reset(dynamic_cast<Tfrm_sys_capture*>(made.release()));
  // Destroys the window however Execute ends, also when FormInit or ShowModal throws, so no stale
  // form is left for Save.
  struct TFree {
    std::unique_ptr<Tfrm_sys_capture>& Form;
    ~TFree() { Form.reset(); }
  } free{frm_sys_capture};
  frm_sys_capture->SetGlobalParamstr(parameters.Str());
  frm_sys_capture->SetRecordParamstr(RecordParamstr());
  frm_sys_capture->SetSessionParamstr(SessionParamstr());
  frm_sys_capture->SetTargetGrid(DBGrid());
  frm_sys_capture->SetStandalone(false);
  frm_sys_capture->SetCaptureSchema(schema);
  frm_sys_capture->setWindowTitle(QStringLiteral("请选择数据来源"));
  if (auto* ok = frm_sys_capture->findChild<QAction*>(QStringLiteral("tbOK"))) {
    // Drops the receivers the action already has; otherwise the window's own OK handling would run
    // next to Save.
    QObject::disconnect(ok, &QAction::triggered, nullptr, nullptr);
    QObject::connect(ok, &QAction::triggered, frm_sys_capture.get(), [this] { Save(); });
  }
  if (auto* save = frm_sys_capture->findChild<QAction*>(QStringLiteral("tbSave"))) save->setVisible(false);
  frm_sys_capture->FormInit();
  frm_sys_capture->ShowModal();
  return result;
}

void Tsmlt_stk_download::Save() {
  if (!frm_sys_capture) return;
  const TVelRecordsetPtr rows = frm_sys_capture->Grid()->DataSet();
  // No recordset or no selectcol column gives -1, which skips the count and ends in the same
  // message as nothing ticked. Past that return, rows is known to be set.
  const int tick = rows ? rows->FieldIndex(QStringLiteral("selectcol")) : -1;
  int ticked = 0;
  for (int r = 0; tick >= 0 && r < rows->RecordCount(); ++r) ticked += rows->BooleanAt(r, tick) ? 1 : 0;
  if (ticked == 0) {
    VelDialogs::ShowInfo(QStringLiteral("没有需要下载的数据。"));
    return;
  }
  ExecuteWithProgress(QStringLiteral("下载..."), ticked, [&](TVelProgressIndicator* Indicator, QObject*) {
    try {
      const TVelDownloadKind& kind = VelDownloadKind(Kind());
      QString rule, folder;
      GetDownloadInfo(kind.Kind, rule, folder);
      bool cancelled = false;
      // The callback answers whether to go on. On abort it sets cancelled and returns the
      // negation, false, and cancelled then holds back the completion message.
      VelDownloadRows(kind, *rows, folder, rule, VelToday(), [&] {
        if (Indicator) {
          Indicator->SetText(QStringLiteral("正在下载"));
          if (Indicator->Abort()) return !(cancelled = true);
          Indicator->StepIt();
        }
        return true;
      });
      if (!cancelled) VelDialogs::ShowInfo(QStringLiteral("数据下载完成。"));
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  });
  // Also reached after a cancel or a caught error, so the grid shows what is left in rows.
  frm_sys_capture->DataGrid()->SetRecordset(VarFromRecordset(rows));
}
