/*
 * Seeds the trend values, asks for them in a dialog and shows the server's answer in a grid.
 * FormInit sets the values, prepares the grid from the function schema and starts a short timer,
 * whose tick triggers the query action and so opens the condition dialog. QueryClick and
 * FilterClick each end in RunQuery when their dialog is accepted. RunQuery copies the trend fields
 * and any filter into the session parameters, calls the server proxy and passes the returned rows
 * to the grid.
 */
#include "statements/widgets/sys_trend_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_trend_option_frm.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

Tfrm_sys_trend::Tfrm_sys_trend(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  FParametersOnF8 = true;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("查询"));
  resize(723, 456);
  FLayout = VelBuildStatementLayout(this);
  FDBGrid = std::make_unique<TVelDBGrid>(FLayout.grd_sys_statement);
  auto add = [this](const QString& caption, const QString& name, std::function<void()> onClick) {
    QAction* a = FLayout.tbButtons->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [onClick = std::move(onClick)] { onClick(); });
    return a;
  };
  tbQuery = add(QStringLiteral("查询"), QStringLiteral("tbQuery"), [this] { QueryClick(); });
  tbFilter = add(QStringLiteral("过滤"), QStringLiteral("tbFilter"), [this] { FilterClick(); });
  tbRefresh = add(QStringLiteral("刷新"), QStringLiteral("tbRefresh"), [this] { RunQuery(); });
  tbClose = add(QStringLiteral("关闭"), QStringLiteral("tbClose"), [this] { close(); });
  tbClose->setToolTip(QStringLiteral("按ESC关闭"));
  tbClose->setShortcut(QKeySequence(Qt::Key_Escape));
  // Stays hidden until FormInit knows whether the schema has a GBF form to open.
  tbFilter->setVisible(false);
  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  // The single shot lets FormInit return before the modal condition dialog opens; opening it there
  // directly would hold up the caller until the user answered.
  tm_delay->setInterval(50);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] {
    tm_delay->stop();
    tbQuery->trigger();
  });
}

Tfrm_sys_trend::~Tfrm_sys_trend() = default;

// The main panel is hidden while its contents are built and shown again on both paths. A failure
// is rethrown before the timer starts, so no condition dialog follows it.
bool Tfrm_sys_trend::FormInit() {
  bool result = false;
  FLayout.pnl_frm->hide();
  try {
    result = TVelFunctionForm::FormInit();
    const QDate today = VelToday();
    // These texts must match what the condition dialog's setters look up. In March 2025 they are
    // "月", "2025", an empty end year and "03"; an unpadded "3" would select no month.
    TrendInterval = QStringLiteral("月");
    TrendBeginYear = QString::number(today.year());
    // Left empty on purpose for the dialog: its SetEndYear ignores a text that is not in the list,
    // so the current year it preselects stays.
    TrendEndYear.clear();
    TrendMonth = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    SetFunctionSchema(FFunctionSchema ? FFunctionSchema : LoadFunctionSchema());
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->Initialize(FFunctionSchema->Grids().Default());
    CreateButtonPanel(FLayout.pnl_filter, nullptr, nullptr);
    CreateQuickFilter(FLayout.grd_sys_statement, FLayout.pnl_quick_filter);
    tbFilter->setVisible(FFunctionSchema->Forms().GBF() != nullptr);
    CreateToolBarConfig(FLayout.tbButtons);
    LoadIcon(QStringLiteral("报表"));
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  tm_delay->start();
  return result;
}

void Tfrm_sys_trend::SetEmbededForm(bool Value) {
  TVelFunctionForm::SetEmbededForm(Value);
  tbClose->setVisible(!Value);
}

void Tfrm_sys_trend::QueryClick() {
  Tfrm_sys_trend_option dialog(this);
  dialog.SetInterval(TrendInterval);
  dialog.SetBeginYear(TrendBeginYear);
  dialog.SetEndYear(TrendEndYear);
  dialog.SetMonth(TrendMonth);
  // Anything but OK leaves before the fields are written, so the previous trend values remain in
  // force for the next refresh.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  TrendInterval = dialog.Interval();
  TrendBeginYear = dialog.BeginYear();
  TrendEndYear = dialog.EndYear();
  TrendMonth = dialog.Month();
  RunQuery();
}

void Tfrm_sys_trend::FilterClick() {
  TVelFormInfo* form = FFunctionSchema ? FFunctionSchema->Forms().GBF() : nullptr;
  if (!form) return;
  // The dialog is stored in the member after its FormInit has succeeded. If that throws, the
  // member stays null and the next click builds a new one.
  if (!FQueryDialog) {
    auto dialog = std::make_unique<Tfrm_sys_gbf>(this);
    dialog->SetGlobalParamstr(GlobalParamstr());
    dialog->SetDataDicManager(DataDicManager());
    dialog->SetFormInfo(form);
    dialog->FormInit();
    FQueryDialog = std::move(dialog);
  }
  if (VelDialogs::ExecModal(FQueryDialog.get()) == mrOk) RunQuery();
}

bool Tfrm_sys_trend::RunQuery() {
  TVelParameters& session = SessionParam();
  if (FQueryDialog) {
    session.AddParamstr(FQueryDialog->SessionParamstr());
    session.SetValue(QStringLiteral("wherestr"), FQueryDialog->WhereString());
  }
  // All four values are sent whatever the interval, including those whose lists the dialog had
  // hidden.
  session.SetValue(QStringLiteral("TrendInterval"), TrendInterval);
  session.SetValue(QStringLiteral("TrendBeginYear"), TrendBeginYear);
  session.SetValue(QStringLiteral("TrendEndYear"), TrendEndYear);
  session.SetValue(QStringLiteral("TrendMonth"), TrendMonth);
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  return VelRunSessionQuery(
      *this,
      [this](const QVariant& s) {
        // The members are emptied before the call so that rows or a message from an earlier query
        // cannot pass for this answer.
        rststr.clear();
        rstrs = QVariant();
        Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
        return proxy.query(GlobalParamstr(), RecordParamstr(), s, rstno, rststr, rstrs);
      },
      [this] {
        FDBGrid->SetRecordset(rstrs);
        FDBGrid->SetSessionParamstr(SessionParamstr());
        FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid->RowCount()));
        UpdateButtonState();
      });
}
