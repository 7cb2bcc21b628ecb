/*
 * Shows the records of one data object in a modal grid and exports them to a spreadsheet. The
 * caller sets the global values and the data name before FormInit, which builds the columns and
 * the quick filter from them. Showing the window starts a one-shot 200 ms timer, and its timeout
 * runs Query, which hands the fetched rows to FDBGrid and writes the row count to the status line.
 * The two free functions below the query hold the file name rule and the export step, so that
 * other lists can use them without this window.
 */
#include "runtime/widgets/sys_data_viewer_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelGuarded.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace SysDataViewerImpl {

QString ViewerText(const char* utf8) { return QString::fromUtf8(utf8); }

QToolButton* ViewerButton(QToolBar* bar, const QString& caption, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(b);
  return b;
}

}  // namespace SysDataViewerImpl

using namespace SysDataViewerImpl;

Tfrm_sys_data_viewer::Tfrm_sys_data_viewer(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(ViewerText("明细"));
  resize(760, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tb_buttons = new QToolBar(this);
  tb_buttons->setObjectName(QStringLiteral("tb_buttons"));
  btn_export = ViewerButton(tb_buttons, ViewerText("导出"), ViewerText("把列表中的数据保存到电子表格文件中"));
  btn_export->setObjectName(QStringLiteral("btn_export"));
  btn_exit = ViewerButton(tb_buttons, ViewerText("关闭"), ViewerText("按ESC关闭"));
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  connect(btn_export, &QToolButton::clicked, this, [this] { VelGuarded([this] { Export(); }); });
  connect(btn_exit, &QToolButton::clicked, this, [this] { reject(); });
  layout->addWidget(tb_buttons);
  pnl_filter = new QWidget(this);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  pnl_filter->setFixedHeight(28);
  layout->addWidget(pnl_filter);
  grd_sys_data = new TVELDBGrids(this);
  grd_sys_data->setObjectName(QStringLiteral("grd_sys_data"));
  layout->addWidget(grd_sys_data, 1);
  sb_status = new QLabel(this);
  sb_status->setObjectName(QStringLiteral("sb_status"));
  layout->addWidget(sb_status);
  tm_delay = new QTimer(this);
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] { VelGuarded([this] { Query(); }); });
}

// Defaulted here and not in the header, where TVelDBGrid is only declared: unique_ptr needs the
// complete type to delete it.
Tfrm_sys_data_viewer::~Tfrm_sys_data_viewer() = default;

// The base class runs first and its result is what the caller gets; the grid is built whatever
// that result is. The global values and the format setting go in before InitializeFromDataName.
// FDBGrid is null until this has run, and Query uses it unchecked, so FormInit must come before
// the first show or Refresh.
bool Tfrm_sys_data_viewer::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->InitializeFromDataName(FDataName);
  grd_sys_data->SetFooterVisible(true);
  CreateQuickFilter(grd_sys_data, pnl_filter);
  return result;
}

void Tfrm_sys_data_viewer::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // Spontaneous show events come from the window system, as when a minimised window is restored,
  // and must not query again. Hiding and showing the window from code does start a new query.
  if (!e->spontaneous()) tm_delay->start();
}

bool Tfrm_sys_data_viewer::Query() {
  // A Refresh within the first 200 ms takes the place of the waiting query; without the stop the
  // server would be asked twice.
  tm_delay->stop();
  TVelProgressInfo progress;
  progress.Show(ViewerText("查询..."), 0, TVelProgressStyle::psQuery, false, false);
  progress.SetText(ViewerText("正在查询"));
  // Written at each query, so a value the caller's session already holds under this key is
  // replaced by FDataName.
  FSessionParam->SetValue(ViewerText("数据信息.数据名称"), FDataName);
  Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
  // Zero means failure: the grid and the status line then keep what they showed before.
  if (proxy.QueryByData(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  FDBGrid->SetRecordset(rstrs);
  sb_status->setText(ViewerText("共 %1 条记录").arg(FDBGrid->RowCount()));
  return true;
}

// Product "A" and function "B" at 14:07:09 give a name that starts with "A-B-" and ends with
// "-14-07-09.xlsx". The time uses hyphens because Windows allows no colon in a file name.
QString VelExportFileName(const TVelParameters& Global) {
  return VelSafeFileName(Global.GetValue(ViewerText("产品信息.产品名称")).toString() + ViewerText("-") +
                         Global.GetValue(ViewerText("功能信息.功能名称")).toString() + ViewerText("-") +
                         VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + ViewerText(".xlsx"));
}

bool VelExportGridRows(TVELDBGrids* Grid, const QString& FileName) {
  if (!Grid->ExportToExcel(FileName)) return false;
  VelDialogs::ShowInfo(ViewerText("数据保存完毕"));
  return true;
}

QString Tfrm_sys_data_viewer::ProposedFileName() const { return VelExportFileName(*GlobalParam); }

bool Tfrm_sys_data_viewer::Export() { return VelExportGridRows(grd_sys_data, ProposedFileName()); }

// With no parent, the viewer is owned by the unique_ptr alone, which outlives the modal run. The
// setters come before FormInit because it reads the global values and the data name.
int ShowDataViewer(const QVariant& GlobalParamstr, const QString& DataName, const QVariant& SessionParamstr) {
  auto viewer = std::make_unique<Tfrm_sys_data_viewer>(nullptr, false);
  viewer->SetGlobalParamstr(GlobalParamstr);
  viewer->SetSessionParamstr(SessionParamstr);
  viewer->SetDataName(DataName);
  viewer->FormInit();
  return viewer->ShowModal();
}
