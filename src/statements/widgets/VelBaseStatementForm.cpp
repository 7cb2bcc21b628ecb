/*
 * Lays out the shared statement window and runs its queries and actions, partly as free functions
 * that take a TVelFunctionForm and partly as methods of a base form. A button or node action goes
 * through VelRunStatementAction, which hands the record and session parameters to a manager and
 * turns the result into calls on the window's hooks, some of which query again. VelRunSessionQuery
 * changes the form's own session values for one call and then puts the clauses back, while
 * ExecuteQuery works on a merged copy. Both add the filter panel's clauses only once the filter
 * manager exists.
 */
#include "statements/widgets/VelBaseStatementForm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "controls/VelEdit.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

// Stacks toolbar, pnl_top and pnl_client inside pnl_frm, then the filter strip, grid and status
// label inside the work area. Qt parents own the widgets, so the returned pointers are valid only
// while Form lives.
TVelStatementLayout VelBuildStatementLayout(QWidget* Form) {
  TVelStatementLayout l;
  auto* layout = new QVBoxLayout(Form);
  layout->setContentsMargins(0, 0, 0, 0);
  l.pnl_frm = new QWidget(Form);
  l.pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  l.pnl_frm->hide();
  layout->addWidget(l.pnl_frm);
  auto* frame = new QVBoxLayout(l.pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  l.tbButtons = new QToolBar(l.pnl_frm);
  l.tbButtons->setObjectName(QStringLiteral("tbButtons"));
  l.tbButtons->setFixedHeight(29);
  l.tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  frame->addWidget(l.tbButtons);
  l.pnl_top = new QWidget(l.pnl_frm);
  l.pnl_top->setObjectName(QStringLiteral("pnl_top"));
  // An explicit hide outlasts showing pnl_frm, so a window that uses this strip has to show it
  // itself.
  l.pnl_top->hide();
  frame->addWidget(l.pnl_top);
  l.pnl_client = new QWidget(l.pnl_frm);
  l.pnl_client->setObjectName(QStringLiteral("pnl_client"));
  auto* body = new QHBoxLayout(l.pnl_client);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  frame->addWidget(l.pnl_client, 1);
  auto* workarea = new QWidget(l.pnl_client);
  body->addWidget(workarea, 1);
  auto* work = new QVBoxLayout(workarea);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  auto* strip = new QWidget(workarea);
  strip->setFixedHeight(28);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  l.pnl_quick_filter = new QWidget(strip);
  l.pnl_quick_filter->setObjectName(QStringLiteral("pnl_quick_filter"));
  l.pnl_quick_filter->setFixedWidth(431);
  l.pnl_filter = new QWidget(strip);
  l.pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  stripLayout->addWidget(l.pnl_quick_filter);
  stripLayout->addWidget(l.pnl_filter, 1);
  work->addWidget(strip);
  l.grd_sys_statement = new TVELDBGrids(workarea);
  l.grd_sys_statement->setObjectName(QStringLiteral("grd_sys_statement"));
  work->addWidget(l.grd_sys_statement, 1);
  l.Status = new QLabel(workarea);
  work->addWidget(l.Status);
  return l;
}

TVelDateTimeEdit* VelStatementDateEdit(QWidget* Parent, int X, int Y, const QString& Name, const QString& Caption) {
  auto* edit = new TVelDateTimeEdit(Parent);
  edit->setObjectName(Name);
  edit->Set_Kind(TDateTimeKind::dtkDate);
  edit->_EditLabel()->SetCaption(Caption);
  edit->SetBounds(X, Y, 100, 22);
  return edit;
}

// Text is read from its first ten characters: "2024-03-05 14:30" gives 5 March 2024, while
// "2024/3/5" gives an invalid date.
QDate VelStatementDate(const QVariant& Value) {
  if (Value.typeId() == QMetaType::QDate) return Value.toDate();
  if (Value.typeId() == QMetaType::QDateTime) return Value.toDateTime().date();
  return QDate::fromString(Value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// An empty date value comes out as an empty string, because an invalid QDate formats to one.
QVariant VelStatementDateText(const QVariant& Value) {
  if (Value.typeId() == QMetaType::QDate || Value.typeId() == QMetaType::QDateTime)
    return VelStatementDate(Value).toString(QStringLiteral("yyyy-MM-dd"));
  return Value;
}

QString VelStatementFilterText(const TVelParameters& Global, QString Text) {
  return Text.replace(QStringLiteral("$Table"), Global.GetValue(QStringLiteral("数据信息.表名")).toString(), Qt::CaseInsensitive);
}

void VelCreateStatementManagers(TVelFunctionForm& Form, const TVelStatementLayout& Layout, IVelActionGrid* Grid,
                                const std::function<void(int Kinds)>& FilterChanged) {
  Form.CreateButtonManager(Layout.tbButtons, 1, nullptr, Grid);
  Form.CreateNodeManager(Layout.pnl_client, Grid, nullptr);
  Form.CreateQuickFilter(Layout.grd_sys_statement, Layout.pnl_quick_filter);
  Form.CreateFilterManager(Layout.pnl_filter);
  // Must follow CreateFilterManager, since the manager is dereferenced here. The lambda holds its
  // own copy of FilterChanged, so the caller's function object may go out of scope.
  Form.FilterManager()->SetOnChanged([FilterChanged](TVelFilterManager*, TVelFilterChangedKinds kinds) { FilterChanged(kinds); });
}

bool VelRunSessionQuery(TVelFunctionForm& Form, const std::function<int(const QVariant& Session)>& Call,
                        const std::function<void()>& OnSuccess) {
  TVelParameters& session = Form.SessionParam();
  // Both clauses are saved before anything is merged, because the merge below writes into the
  // form's live session.
  const QVariant w0 = session.GetValue(QStringLiteral("wherestr"));
  const QVariant h0 = session.GetValue(QStringLiteral("havingstr"));
  bool done = false;
  // A QPointer, because the window may be destroyed while the query runs; it then reads as null at
  // the end.
  QPointer<QWidget> active = QApplication::activeWindow();
  {
    TVelProgressInfo progress;
    try {
      progress.Show(QStringLiteral("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
      if (Form.QuickFilter()) Form.QuickFilter()->Clear();
      if (TVelFilterManager* filters = Form.FilterManager()) {
        session.SetValue(QStringLiteral("wherestr"),
                         MergeWhereClause({w0.toString(), VelStatementFilterText(Form.Globals(), filters->WhereString())}));
        session.SetValue(QStringLiteral("havingstr"),
                         MergeHavingClause({h0.toString(), VelStatementFilterText(Form.Globals(), filters->HavingString())}));
      }
      if (session.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty())
        session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
      if (Call(session.Str()) != 0) {
        // Runs inside the try and before the clauses are restored: it still sees the merged
        // "wherestr" and "havingstr", and an EVelError from it is shown and leaves the result
        // false.
        if (OnSuccess) OnSuccess();
        done = true;
      }
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    }
    // Placed after the catch so that it runs on success and after an EVelError alike. Without it
    // the next query would merge the filter panel's clauses on top of the ones from this call.
    session.SetValue(QStringLiteral("wherestr"), w0);
    session.SetValue(QStringLiteral("havingstr"), h0);
  }
  // Done after the block has ended and the progress object is gone. Focus is given back only if no
  // window of the application is active, so a window activated meanwhile keeps it.
  if (active && !QApplication::activeWindow()) QApplication::setActiveWindow(active);
  return done;
}

void VelApplyStatementFilter(TVelFunctionForm& Form) {
  if (!Form.FilterManager() || !Form.QuickFilter()) return;
  try {
    Form.QuickFilter()->FilterBy(VelStatementFilterText(Form.Globals(), Form.FilterManager()->FilterString()));
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
}

// Takes its inputs first, runs the action, then lets VelStatementReaction choose what happens with
// the output. The action gets the session as it was before its own output is merged.
void VelRunStatementAction(TVelFunctionForm& Form, TVelStatementKind Kind, const QString& ActionPath, QVariant& ButtonOutput,
                           const TVelStatementHooks& Hooks) {
  const bool fromNode = ActionPath.isEmpty();
  // Only the manager that will run the action has to exist; without it nothing is changed, not
  // even the record parameters.
  if (fromNode ? !Form.NodeManager() : !Form.ButtonManager()) return;
  TVelParameters& record = Form.RecordParam();
  TVelParameters& session = Form.SessionParam();
  // Emptied first so that values from the row of an earlier action do not linger when the hook
  // sets fewer fields.
  record.Clear();
  if (Hooks.FillRecord) Hooks.FillRecord(record);
  QVariant nodeOutput;
  TVelActionResult result;
  if (fromNode) {
    Form.NodeManager()->SetRecordParamstr(record.Str());
    Form.NodeManager()->SetSessionParamstr(session.Str());
    result = Form.NodeManager()->Execute(nodeOutput);
  } else {
    Form.ButtonManager()->SetRecordParamstr(record.Str());
    Form.ButtonManager()->SetSessionParamstr(session.Str());
    result = Form.ButtonManager()->Execute(ActionPath, ButtonOutput);
  }
  // A node's output stays in a local variable, so running a node leaves ButtonOutput untouched.
  const QVariant& output = fromNode ? nodeOutput : ButtonOutput;
  auto query = [&] {
    if (Hooks.Query) Hooks.Query();
  };
  switch (VelStatementReaction(Kind, fromNode, result)) {
  case TVelStatementReaction::srOptionsRule:
    if (Hooks.OptionsRule) Hooks.OptionsRule(output);
    break;
  case TVelStatementReaction::srAppendRows:
    if (Hooks.AppendRows) Hooks.AppendRows(output);
    break;
  case TVelStatementReaction::srClearMergeQuery:
    // The session is emptied before the merge, so the query runs on the action's output alone;
    // srMergeQuery keeps the existing values.
    session.Clear();
    session.AddParamstr(output);
    query();
    break;
  case TVelStatementReaction::srMergeQuery:
    session.AddParamstr(output);
    query();
    break;
  case TVelStatementReaction::srDefaultsMergeQuery:
    session.Clear();
    // The defaults have to go in between the clear and the merge: earlier they would be wiped,
    // later they would be applied over the node's output.
    if (Hooks.RestoreDefaultOptions) Hooks.RestoreDefaultOptions();
    session.AddParamstr(output);
    query();
    break;
  case TVelStatementReaction::srSetRecordset:
    if (Hooks.SetRecordset) Hooks.SetRecordset(output);
    break;
  case TVelStatementReaction::srNothing:
    break;
  }
  // Comes after the reaction, including any query it started, and runs even when the reaction was
  // srNothing.
  if (!fromNode) Form.ButtonManager()->AfterExecute(ActionPath);
}

TVelBaseStatementForm::TVelBaseStatementForm(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  FParametersOnF8 = true;
  // Closing the window deletes it, so a form must be created with new and not be used after it has
  // closed.
  setAttribute(Qt::WA_DeleteOnClose);
}

TVelBaseStatementForm::~TVelBaseStatementForm() = default;

QVariant TVelBaseStatementForm::GetQueryParams() { return QVariant(); }

void TVelBaseStatementForm::SetDateRange(const QDateTime&, const QDateTime&) {}

// SetFunctionSchema is called in both cases; only the loading is skipped when a schema is already
// attached.
void TVelBaseStatementForm::CreateFunctionSchema() { SetFunctionSchema(FFunctionSchema ? FFunctionSchema : LoadFunctionSchema()); }

// Merges session values, then GetQueryParams, then the filter panel's clauses, so the filter is
// joined to whatever clause the first two produced. Exceptions are not caught here and reach the
// caller.
bool TVelBaseStatementForm::ExecuteQuery(const QString& Method, QVariant& Recordset) {
  bool done = false;
  QPointer<QWidget> active = QApplication::activeWindow();
  {
    TVelProgressInfo progress;
    progress.Show(QStringLiteral("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
    if (QuickFilter()) QuickFilter()->Clear();
    TVelParameters p;
    p.AddParamstr(SessionParamstr());
    p.AddParamstr(GetQueryParams());
    if (FilterManager()) {
      p.SetValue(QStringLiteral("wherestr"),
                 MergeWhereClause({p.GetValue(QStringLiteral("wherestr")).toString(),
                                   VelStatementFilterText(*GlobalParam, FilterManager()->WhereString())}));
      p.SetValue(QStringLiteral("havingstr"),
                 MergeHavingClause({p.GetValue(QStringLiteral("havingstr")).toString(),
                                    VelStatementFilterText(*GlobalParam, FilterManager()->HavingString())}));
    }
    if (p.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty())
      p.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    // Message and recordset are emptied before the call so that a failed query cannot leave the
    // previous result behind.
    rststr.clear();
    Recordset = QVariant();
    const QString location = VelSuiteLocation(*GlobalParam);
    int answer = 0;
    // The comparison ignores case: "Query" goes to the data object, while "PivotQuery" is invoked
    // by name on the query object.
    if (Method.compare(QStringLiteral("query"), Qt::CaseInsensitive) != 0) {
      Tcio_sys_query proxy(location);
      answer = proxy.InvokeMethodByName(Method, GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, Recordset);
    } else {
      Tcio_sys_data proxy(location);
      answer = proxy.query(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, Recordset);
    }
    // Only an answer of exactly 1 counts as success; the buttons are refreshed either way.
    done = answer == 1;
    UpdateButtonState();
  }
  if (active && !QApplication::activeWindow()) QApplication::setActiveWindow(active);
  return done;
}

QAction* TVelBaseStatementForm::AddMenuItem(QMenu* Menu, const QString& Caption, const std::function<void()>& OnClick) {
  if (Caption == QStringLiteral("-")) return Menu->addSeparator();
  QAction* item = Menu->addAction(Caption);
  // Menu is the context object, so the connection ends with the menu. The callback is held by
  // copy.
  if (OnClick) connect(item, &QAction::triggered, Menu, [OnClick] { OnClick(); });
  return item;
}

void TVelBaseStatementForm::BuildDateRangeMenu(QMenu* Menu) {
  for (const QString& caption : VelDateRangeCaptions()) {
    // No handler is passed because the click needs the item itself, which exists only after this
    // call.
    QAction* item = AddMenuItem(Menu, caption, nullptr);
    if (item->isSeparator()) continue;  // the separator has no handler
    item->setObjectName(caption);
    connect(item, &QAction::triggered, this, [this, item] { DateRangeMenuClick(item); });
  }
}

// Turns the caption into two global parameter names: 本年 reads "时间信息.本年开始" and "时间信息.本年结束".
void TVelBaseStatementForm::DateRangeMenuClick(QObject* Sender) {
  auto* item = qobject_cast<QAction*>(Sender);
  if (!item || item->isSeparator()) return;
  const QString caption = VelDateRangeCaption(item->text());
  auto read = [this](const QString& name) {
    const QString text = GlobalParam->GetValue(name).toString().trimmed();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // The time part is dropped for both ends, so "2024-03-31 23:59:59" becomes midnight at the
    // start of that day. A missing or unreadable date falls back to VelNow().
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : VelNow();
  };
  SetDateRange(read(QStringLiteral("时间信息.") + caption + QStringLiteral("开始")),
               read(QStringLiteral("时间信息.") + caption + QStringLiteral("结束")));
}
