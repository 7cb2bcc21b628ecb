/*
 * Runs a function's query and shows its rows in a grid with toolbar, nodes and filters. FormInit
 * sets up schema, grid and managers in that order and then calls StartQuery. RunQuery passes two
 * callbacks to a shared helper: one makes the remote call through CallQuery, the other shows the
 * rows through ShowRows. Toolbar and node actions go to a shared runner that reaches back into
 * this form through Hooks. Derived statements change single steps by overriding the virtual
 * methods.
 */
#include "statements/widgets/sys_statement_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QToolBar>

Tfrm_sys_statement::Tfrm_sys_statement(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  FParametersOnF8 = true;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("查询"));
  resize(723, 456);
  FLayout = VelBuildStatementLayout(this);
  FDBGrid = std::make_unique<TVelDBGrid>(FLayout.grd_sys_statement);
  FActionGrid = TVelGridActionAdapter(FLayout.grd_sys_statement);
  tbRefresh = FLayout.tbButtons->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  connect(tbRefresh, &QAction::triggered, this, [this] { RunQuery(); });
  tbOption = FLayout.tbButtons->addAction(QStringLiteral("选项"));
  tbOption->setObjectName(QStringLiteral("tbOption"));
  tbOption->setVisible(false);
  connect(tbOption, &QAction::triggered, this, [this] { ShowOptions(); });
  tbClose = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { close(); });
  // Double-clicks arrive at the grid's viewport, not at the form, so eventFilter has to be
  // installed there.
  FLayout.grd_sys_statement->View()->viewport()->installEventFilter(this);
  connect(FLayout.grd_sys_statement, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
}

Tfrm_sys_statement::~Tfrm_sys_statement() = default;

bool Tfrm_sys_statement::FormInit() {
  bool result = false;
  // The panel is hidden while its contents are built and shown again on the error path too.
  FLayout.pnl_frm->hide();
  try {
    result = TVelFunctionForm::FormInit();
    // A schema that is already set is kept; one is loaded only when there is none. The grid's
    // Initialize below reads its default grid from it.
    SetFunctionSchema(FFunctionSchema ? FFunctionSchema : LoadFunctionSchema());
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->SetOnHyperlinkColumnClick([this](TVelDBGrid*, int column, const TVelActionInfo* info) {
      // A click on a column without a link action arrives with a null info and is dropped.
      if (info) DoColumnLinkClick(&FActionGrid, FDBGrid->Columns()[column].FieldName, *info);
    });
    FDBGrid->Initialize(FFunctionSchema->Grids().Default());
    CreateManagers();
    SessionParam().SetValue(QStringLiteral("查询选项.GroupBy字段"), GetFunctionParam(QStringLiteral("默认查询选项"), false).toString());
    CreateToolBarConfig(FLayout.tbButtons);
    LoadIcon(QStringLiteral("报表"));
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  // Runs after the panel is visible again and outside the try block, so an error in the first
  // action leaves a visible form.
  StartQuery();
  return result;
}

void Tfrm_sys_statement::CreateManagers() {
  VelCreateStatementManagers(*this, FLayout, &FActionGrid, [this](int kinds) { DoFilterChanged(kinds); });
}

void Tfrm_sys_statement::StartQuery() {
  const QString initial = NavParam().GetValue(QStringLiteral("功能信息.初始功能")).toString();
  if (!initial.isEmpty()) InvokeAction(initial);
}

int Tfrm_sys_statement::CallQuery(const QVariant& Session) {
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(GlobalParamstr(), RecordParamstr(), Session, rstno, rststr, rstrs);
}

bool Tfrm_sys_statement::RunQuery() {
  return VelRunSessionQuery(
      *this,
      [this](const QVariant& session) {
        // The results of the former call are cleared first, so a failing call cannot leave old
        // rows to be taken for new ones.
        rststr.clear();
        rstrs = QVariant();
        return CallQuery(session);
      },
      [this] {
        ShowRows(rstrs);
        UpdateButtonState();
        // Comes after UpdateButtonState so that refreshing ends up enabled whatever that call
        // decided.
        tbRefresh->setEnabled(true);
      });
}

void Tfrm_sys_statement::ShowRows(const QVariant& Rows) {
  FDBGrid->SetRecordset(Rows);
  FDBGrid->SetSessionParamstr(SessionParamstr());
  FDBGrid->SetShowCheckColumn(HasSelectColumn(Rows));
  // New rows arrive unfiltered, so a filter string still in force is applied again. Passing
  // fckFilter alone keeps DoFilterChanged from starting another query, which would lead back here.
  if (FilterManager() && !FilterManager()->FilterString().isEmpty()) DoFilterChanged(fckFilter);
  FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid->RowCount()));
}

// The callbacks capture this, so the returned hooks must not outlive the form.
TVelStatementHooks Tfrm_sys_statement::Hooks() {
  TVelStatementHooks h;
  // Every column of the grid control, by its field name.
  h.FillRecord = [this](TVelParameters& record) { AddGridColumnValues(FActionGrid, record); };
  h.Query = [this] { RunQuery(); };
  h.AppendRows = [this](const QVariant& rows) { FDBGrid->_AppendRecord(rows); };
  h.SetRecordset = [this](const QVariant& rows) {
    FLayout.grd_sys_statement->Set_RecordSet(rows);
    FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid->RowCount()));
  };
  return h;
}

void Tfrm_sys_statement::DoButtonClick(QObject*, const QString& ActionPath) {
  VelRunStatementAction(*this, Kind(), ActionPath, rstrs, Hooks());
}

void Tfrm_sys_statement::DoNodeClick(QObject*) {
  QVariant unused;
  // A node has no action path of its own, and a local value takes the place of rstrs in the call.
  VelRunStatementAction(*this, Kind(), QString(), unused, Hooks());
}

// Kinds is a set of bits. fckFilter alone works on the rows already loaded, while a changed where
// or having needs the server. With fckWhere and fckHaving both set, the query still runs once.
void Tfrm_sys_statement::DoFilterChanged(int Kinds) {
  if (Kinds & fckFilter) VelApplyStatementFilter(*this);
  if (Kinds & (fckWhere | fckHaving)) RunQuery();
}

bool Tfrm_sys_statement::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FLayout.grd_sys_statement->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    if (!DblClickAction().isEmpty()) InvokeAction(DblClickAction());
    // The double-click is consumed even when no action is configured, so the grid's own handling
    // never sees it.
    return true;
  }
  return TVelFunctionForm::eventFilter(watched, e);
}
