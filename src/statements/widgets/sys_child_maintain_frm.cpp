/*
 * Lists the child records of a parent row in a grid and runs the function's actions on them from a
 * toolbar, a double click or the Delete key. FormInit must come first, as it sets the table name
 * and creates the button and filter managers that the other methods use. A refresh sends the
 * merged conditions through the session parameters and replaces the rows; an action clears that
 * same session and fills it with the parent's row, the key values and the record id. A change in
 * the filter panel either filters the loaded rows or starts a new query.
 */
#include "statements/widgets/sys_child_maintain_frm.h"

#include "base/VelError.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "statements/widgets/VelChildPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

Tfrm_sys_child_maintain::Tfrm_sys_child_maintain(QWidget* AOwner, bool IsMdiChild)
    : TVelRelChildForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  FParametersOnF8 = true;
  setWindowTitle(QStringLiteral("数据维护"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  layout->addWidget(pnl_frm);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  auto* strip = new QWidget(pnl_frm);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  tbButtons = VelCreatePaneToolBar(strip, tbRefresh, tbClose);
  connect(tbRefresh, &QAction::triggered, this, [this]() { VelRunPaneRefresh(*this); });
  connect(tbClose, &QAction::triggered, this, [this]() { close(); });
  stripLayout->addWidget(tbButtons);
  pnl_filter = new QWidget(strip);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  stripLayout->addWidget(pnl_filter, 1);
  frame->addWidget(strip);
  FGrid = new TVELDBGrids(pnl_frm);
  FGrid->setObjectName(QStringLiteral("grd_sys_maintain"));
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  frame->addWidget(FGrid, 1);
  // The adapter was constructed on a null grid, because the grid is created only in this body;
  // from here on it reads the real one.
  FActionGrid = TVelGridActionAdapter(FGrid);
  FGrid->View()->installEventFilter(this);
  // Both objects are watched because Qt delivers key events to the view but mouse events to its
  // viewport.
  FGrid->View()->viewport()->installEventFilter(this);
  connect(FGrid, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
  // This must stay behind the creation of the toolbar and its actions, since it ends in
  // UpdateButtonState, which walks them. The pane starts out unusable until SetCanUse(true) is
  // called.
  SetCanUse(false);
}

Tfrm_sys_child_maintain::~Tfrm_sys_child_maintain() = default;

bool Tfrm_sys_child_maintain::FormInit() {
  pnl_frm->hide();
  bool result = false;
  try {
    result = TVelRelChildForm::FormInit();
    SetFunctionSchema(CreateOwnSchema());
    FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->Initialize(ListGrid(*FunctionSchema()));
    CreateButtonManager(tbButtons, 1, nullptr, &FActionGrid);
    // The parameters are built when an action asks for them, so they reflect the parent's row at
    // that moment and not the one at initialisation.
    ButtonManager()->OnGetParameter = [this](QObject*, QVariant& ParamStr) { ParamStr = ActionParameters(); };
    CreateFilterManager(pnl_filter);
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { DoFilterChanged(kinds); });
    CreateToolBarConfig(tbButtons);
    UpdateButtonState();
    result = true;
  } catch (...) {
    // The panel was hidden while its controls were built; without this an exception would leave
    // the pane blank. The error itself goes on to the caller.
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  return result;
}

// For table T and slice O'B the slice condition becomes T.hSheet = 'O''B': the quote is doubled so
// that it does not end the literal early. An empty slice adds no condition, and before FormInit
// there is no filter manager to ask.
QString Tfrm_sys_child_maintain::WhereOf(const QString& Where) const {
  QString slice = GlobalParam->GetValue(QStringLiteral("数据信息.数据分片")).toString();
  if (!slice.isEmpty())
    slice = FTableName + QStringLiteral(".hSheet = '") + slice.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
  QString where = MergeWhereClause({Where, slice});
  if (FilterManager()) where = MergeWhereClause({where, VelWithTableName(FilterManager()->WhereString(), FTableName)});
  return where;
}

void Tfrm_sys_child_maintain::RefreshByWhere(const QString& Where) {
  TVelParameters& session = SessionParam();
  session.SetValue(QStringLiteral("wherestr"), WhereOf(Where));
  // The filter panel's having condition stands for this query alone.
  session.SetValue(QStringLiteral("havingstr"),
                   FilterManager() ? MergeHavingClause({VelWithTableName(FilterManager()->HavingString(), FTableName)}) : QString());
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  rststr.clear();
  rstrs = QVariant();
  const int result = VelRunQuery(QStringLiteral("查询..."), QStringLiteral("正在查询"),
                                 [&]() { return QueryChildRows(RecordParamstr(), session.Str(), rstno, rststr, rstrs); });
  if (result == 0) return;
  // The old rows are dropped only after the query has succeeded, so a failed refresh leaves the
  // list readable.
  FGrid->_ClearRows();
  VelShowPaneRows(*FDBGrid, rstrs);
  UpdateButtonState();
}

QVariant Tfrm_sys_child_maintain::ActionParameters() const {
  TVelParameters params;
  params.AddParamstr(ParentParamStr());
  params.AddParamstr(GetForeignKeyParamStr());
  return params.Str();
}

void Tfrm_sys_child_maintain::DoButtonClick(QObject*, const QString& ActionPath) {
  if (!ButtonManager()) return;
  TVelParameters& record = RecordParam();
  record.SetStr(GetGridRowParamStr(&FActionGrid, FTableName));
  AddGridColumnValues(FActionGrid, record);
  TVelParameters& session = SessionParam();
  // RefreshByWhere leaves its condition texts and the operation name in this session; clearing it
  // keeps them from reaching the action.
  session.Clear();
  session.AddParamstr(ActionParameters());
  // The record id is read from a grid field named after the table, so for table T it is T_rid.
  session.SetValue(QStringLiteral("rid"), FActionGrid.GridFieldValue(FTableName + QStringLiteral("_rid")));
  session.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  ButtonManager()->SetRecordParamstr(record.Str());
  ButtonManager()->SetSessionParamstr(session.Str());
  ButtonManager()->Execute(ActionPath, rstrs);
}

void Tfrm_sys_child_maintain::DoFilterChanged(int Kinds) {
  if (!FilterManager()) return;
  // Kinds is a set of bits, so one change can both set the grid filter and query again; the filter
  // is applied first.
  if (Kinds & fckFilter) {
    const QString filter = VelWithTableName(FilterManager()->FilterString(), FTableName);
    try {
      FGrid->Set_Filter(filter);
      // An empty filter text switches filtering off. If Set_Filter throws, this line is skipped
      // and the filtered state stays as it was.
      FGrid->Set_Filtered(!filter.isEmpty());
    } catch (const EVelError& e) {
      // A filter text the grid cannot read leaves the rows as they are.
      VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    }
  }
  if (Kinds & (fckWhere | fckHaving)) VelRunPaneRefresh(*this);
}

void Tfrm_sys_child_maintain::UpdateButtonState() {
  for (QAction* action : tbButtons->actions())
    if (action != tbClose) action->setEnabled(CanUse());
  TVelRelChildForm::UpdateButtonState();
  if (CanUse()) return;
  // The second pass runs after the base class has set its own button states, and it also reaches
  // tool buttons that have no default action. Close is left out in both passes, so a modal pane
  // can still be left while it is unusable.
  for (QToolButton* button : tbButtons->findChildren<QToolButton*>())
    if (button->defaultAction() != tbClose) button->setEnabled(false);
}

void Tfrm_sys_child_maintain::SetCanUse(bool Value) {
  // The base class has to store the value first, because UpdateButtonState reads it back through
  // CanUse().
  TVelRelChildForm::SetCanUse(Value);
  UpdateButtonState();
}

void Tfrm_sys_child_maintain::SetIsModal(bool Value) {
  TVelRelChildForm::SetIsModal(Value);
  tbClose->setVisible(Value);
}

void Tfrm_sys_child_maintain::GridDblClick() {
  UpdateButtonState();
  InvokeAction(FActionGrid.GridRowIsEmpty() ? QStringLiteral("增加") : QStringLiteral("修改"));
}

void Tfrm_sys_child_maintain::GridKeyUp(int Key) {
  if (Key == Qt::Key_Delete) InvokeAction(QStringLiteral("删除"));
  UpdateButtonState();
}

bool Tfrm_sys_child_maintain::eventFilter(QObject* watched, QEvent* e) {
  // Returning true stops the event here, so the grid does not handle it a second time; other
  // events go on to the base class.
  if (VelGridKeyOrDblClick(FGrid, watched, e, [this](int Key) { GridKeyUp(Key); }, [this]() { GridDblClick(); })) return true;
  return TVelRelChildForm::eventFilter(watched, e);
}
