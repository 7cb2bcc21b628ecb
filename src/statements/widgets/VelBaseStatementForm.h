#pragma once
// The common base of the statement windows that query through the generic
// data object or the advanced (grouped) query: a read-only grid filled by
// one query, the filter panel and the quick filter, the schema's toolbar
// actions and tree nodes, the date-range menu and the running balance.
// The layout every statement window shares and the one routine that
// applies an action's result per statement kind live here as well.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelStatementRules.h"

#include <QDateTime>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QWidget;
class TVELDBGrids;
class TVelDateTimeEdit;

// The controls of a statement window, made by VelBuildStatementLayout.
struct TVelStatementLayout {
  QWidget* pnl_frm = nullptr;          // everything; hidden while FormInit runs
  QToolBar* tbButtons = nullptr;
  QWidget* pnl_top = nullptr;          // a strip below the toolbar (the period window's dates)
  QWidget* pnl_client = nullptr;       // the node tree goes in front of the work area here
  QWidget* pnl_quick_filter = nullptr;
  QWidget* pnl_filter = nullptr;
  TVELDBGrids* grd_sys_statement = nullptr;
  QLabel* Status = nullptr;            // "共 n 条记录"
};
TVelStatementLayout VelBuildStatementLayout(QWidget* Form);

// What a statement kind does for each reaction of the action table.
struct TVelStatementHooks {
  std::function<void(TVelParameters& Record)> FillRecord;  // record parameters from the current row
  std::function<void()> Query;
  std::function<void(const QVariant& Output)> OptionsRule;  // grid statement: toolbar arParameter
  std::function<void()> RestoreDefaultOptions;              // grid statement: before a node's output
  std::function<void(const QVariant& Rows)> AppendRows;
  std::function<void(const QVariant& Rows)> SetRecordset;
};

// A toolbar button's (ActionPath not empty) or the selected node's action
// run on the current row, its result applied as Kind reacts to it. The
// button's output goes to ButtonOutput (the form's rstrs).
void VelRunStatementAction(TVelFunctionForm& Form, TVelStatementKind Kind, const QString& ActionPath, QVariant& ButtonOutput,
                           const TVelStatementHooks& Hooks);

// One query on the form's own session values, as the plain, look-ahead and
// related statements run it: the quick filter cleared, the filter panel's
// where and having merged into "wherestr"/"havingstr" for the call and put
// back afterwards (also after an error), "查询" as the operation when none
// is named (it stays). Call makes the remote call with the session; after
// result 1 OnSuccess runs. An error on the way is shown. False when the
// query failed.
bool VelRunSessionQuery(TVelFunctionForm& Form, const std::function<int(const QVariant& Session)>& Call,
                        const std::function<void()>& OnSuccess);

// A date edit (date only, 100 × 22) at X, Y with its caption label to the
// left of it, as the statement and analysis windows place their dates.
TVelDateTimeEdit* VelStatementDateEdit(QWidget* Parent, int X, int Y, const QString& Name, const QString& Caption);
// A date edit's value as the date it holds (invalid when none).
QDate VelStatementDate(const QVariant& Value);
// A date edit's value as "YYYY-MM-DD", the way the server reads dates;
// a value that is no date is handed on as it is.
QVariant VelStatementDateText(const QVariant& Value);

// The filter panel's texts with "$Table" standing for the function's table.
QString VelStatementFilterText(const TVelParameters& Global, QString Text);

// The managers of a statement window on its layout: toolbar buttons after
// the first tool button, the node tree, the quick filter and the filter
// panel, whose changes go to FilterChanged (TVelFilterChangedKinds).
void VelCreateStatementManagers(TVelFunctionForm& Form, const TVelStatementLayout& Layout, IVelActionGrid* Grid,
                                const std::function<void(int Kinds)>& FilterChanged);
// The filter panel's client filter over the rows (a text the grid cannot
// read is shown and changes nothing).
void VelApplyStatementFilter(TVelFunctionForm& Form);

class TVelBaseStatementForm : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(TVelBaseStatementForm, TVelFunctionForm)

public:
  explicit TVelBaseStatementForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelBaseStatementForm() override;

  // Values merged into the session values of every query (none here).
  virtual QVariant GetQueryParams();
  // A date-range menu entry was picked (nothing here).
  virtual void SetDateRange(const QDateTime& BeginDate, const QDateTime& EndDate);

  // The schema of the function (one attached before is kept).
  void CreateFunctionSchema();

  bool RunStandardQuery(QVariant& Recordset) { return ExecuteQuery(false, Recordset); }
  bool RunAdvancedQuery(QVariant& Recordset) { return ExecuteQuery(true, Recordset); }
  // One query on a working copy of the session values: GetQueryParams
  // merged, the filter panel's where and having joined, "查询" when no
  // operation is named; the data object's query or the advanced query.
  // The form's own session values stay as they were.
  bool ExecuteQuery(bool Advanced, QVariant& Recordset) {
    return ExecuteQuery(Advanced ? QStringLiteral("AdvancedQuery") : QStringLiteral("query"), Recordset);
  }
  // The same with a method by name: "query" of the data object, any other
  // of the query object ("PivotQuery", ...).
  bool ExecuteQuery(const QString& Method, QVariant& Recordset);

  // "本年" … "上周" in Menu; DateRangeMenuClick handles them.
  void BuildDateRangeMenu(QMenu* Menu);
  void DateRangeMenuClick(QObject* Sender);
  static QAction* AddMenuItem(QMenu* Menu, const QString& Caption, const std::function<void()>& OnClick);

  static TVelRecordsetPtr CalcSnakeBalance(const TVelRecordsetPtr& Source, const QStringList& HeadFields,
                                           const QStringList& TailFields) {
    return ::CalcSnakeBalance(Source, HeadFields, TailFields);
  }
};
