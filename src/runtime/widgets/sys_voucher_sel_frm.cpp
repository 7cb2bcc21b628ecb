/*
 * Lets the user choose a voucher from a list of heads, with the lines of the clicked head shown
 * below. FormInit binds both grids to the function's schema, ShowRows fills the heads and empties
 * the lines, and QueryDetail fetches the lines of the current head. The chosen lines are handed
 * out as a copy of what the lower grid shows at that moment, so QueryDetail has to run before
 * SelectedDetail.
 */
#include "runtime/widgets/sys_voucher_sel_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

Tfrm_sys_voucher_sel::Tfrm_sys_voucher_sel(QWidget* AOwner, bool IsMdiChild) : TVelSelectionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("单据选择"));
  resize(765, 433);
  FGrid->setObjectName(QStringLiteral("grd_sys_head"));
  pnl_filter->hide();
  QWidget* work = FGrid->parentWidget();
  pgcDetail = new QTabWidget(work);
  pgcDetail->setObjectName(QStringLiteral("pgcDetail"));
  pgcDetail->setFixedHeight(248);
  auto* tab = new QWidget(pgcDetail);
  tab->setObjectName(QStringLiteral("TabSheet1"));
  auto* tabLayout = new QVBoxLayout(tab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  FDetailGrid = new TVELDBGrids(tab);
  FDetailGrid->setObjectName(QStringLiteral("grd_sys_detail"));
  tabLayout->addWidget(FDetailGrid);
  FDetailDBGrid = std::make_unique<TVelDBGrid>(FDetailGrid);
  pgcDetail->addTab(tab, QStringLiteral("单据明细"));
  FWorkLayout->addWidget(pgcDetail);
  // Both grids answer a click the same way; a double click on a line
  // takes the voucher as a double click on its head does.
  FDetailGrid->SetOnCellClick([this](int, int) { QueryDetail(); });
  // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there and
  // not on the view.
  FDetailGrid->View()->viewport()->installEventFilter(this);
}

Tfrm_sys_voucher_sel::~Tfrm_sys_voucher_sel() = default;

bool Tfrm_sys_voucher_sel::FormInit() {
  // Calls the function form directly, past TVelSelectionForm. The own schema must be attached
  // before the grids below read FFunctionSchema.
  const bool result = TVelFunctionForm::FormInit();
  AttachOwnSchema();
  FDBGrid->Initialize(FFunctionSchema->Grids().VoucherHeader());
  FHasDetail = FFunctionSchema->Grids().Exists(QStringLiteral("Default"));
  if (FHasDetail) {
    FDetailDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDetailDBGrid->Initialize(FFunctionSchema->Grids().Default());
  }
  pgcDetail->setVisible(FHasDetail);
  InitSelection(nullptr);
  return result;
}

void Tfrm_sys_voucher_sel::showEvent(QShowEvent* e) {
  TVelSelectionForm::showEvent(e);
  // Runs at every show event, so this size replaces the constructor's 765 x 433.
  resize(800, 600);
}

bool Tfrm_sys_voucher_sel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FDetailGrid->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    GridDblClick();
    // The event ends here; the grid does not handle the double click as well.
    return true;
  }
  return TVelSelectionForm::eventFilter(watched, e);
}

void Tfrm_sys_voucher_sel::ShowRows(const QVariant& Rows) {
  TVelSelectionForm::ShowRows(Rows);
  // The old lines belong to a head of the previous list. Before the first detail query there may
  // be no dataset to clear.
  if (FDetailGrid->DataSet()) FDetailGrid->_ClearRows();
}

void Tfrm_sys_voucher_sel::QueryDetail() {
  if (!FHasDetail || FGrid->_RowIsEmpty()) return;
  const TVelRecordsetPtr& heads = FGrid->DataSet();
  const int row = FActionGrid.GridCurrentRow();
  TVelParameters params;
  // All fields of the head become parameters under their own names; the operation name is set
  // after them so that it has the last word.
  for (int f = 0; f < heads->FieldCount(); ++f) params.SetValue(heads->FieldDef(f).Name, heads->ValueAt(row, f));
  params.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("明细查询"));
  try {
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    QVariant lines;
    if (proxy.query(GlobalParamstr(), params.Str(), params.Str(), rstno, rststr, lines) != 0) FDetailDBGrid->SetRecordset(lines);
  } catch (const EVelError& e) {
    // The error ends in a message, so it does not travel from the click handler into Qt's event
    // loop.
    VelDialogs::ShowInfo(e.Message());
  }
}

TVelRecordsetPtr Tfrm_sys_voucher_sel::SelectedDetail() {
  if (!FHasDetail) return SelectedHead();
  const TVelRecordsetPtr& lines = FDetailGrid->DataSet();
  // The copy stays intact when ShowRows clears the grid later; without a dataset the caller gets
  // an empty recordset instead of null.
  return lines ? lines->Clone() : TVelRecordset::Create();
}
