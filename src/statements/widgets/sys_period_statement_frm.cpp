/*
 * Runs a grid query over a date range taken from two edits on the top panel. FormInit prepares the
 * grid, the managers and the month's dates but loads no rows; a button or the toolbar starts
 * RefreshData. GetQueryParams then turns the edits into the parameters of the query, so the edits
 * are the one source of the range.
 */
#include "statements/widgets/sys_period_statement_frm.h"

#include "controls/VelEdit.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"

#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

Tfrm_sys_period_statement::Tfrm_sys_period_statement(QWidget* AOwner, bool IsMdiChild) : TVelGridStatementForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("期间查询"));
  resize(723, 456);
  CreateStatementLayout();
  tbRefresh = FLayout.tbButtons->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  // The toolbar goes straight to RefreshData, while "查询" goes through QueryClick and its validity
  // check.
  connect(tbRefresh, &QAction::triggered, this, [this] { RefreshData(); });
  tbClose = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { close(); });

  FLayout.pnl_top->show();
  FLayout.pnl_top->setFixedHeight(30);
  RzMenuButton1 = new QToolButton(FLayout.pnl_top);
  RzMenuButton1->setObjectName(QStringLiteral("RzMenuButton1"));
  RzMenuButton1->setText(QStringLiteral("日期选择"));
  RzMenuButton1->setPopupMode(QToolButton::InstantPopup);
  RzMenuButton1->setGeometry(4, 3, 80, 24);
  pmDateRange = new QMenu(RzMenuButton1);
  pmDateRange->setObjectName(QStringLiteral("pmDateRange"));
  RzMenuButton1->setMenu(pmDateRange);
  dat_begdate = VelStatementDateEdit(FLayout.pnl_top, 150, 4, QStringLiteral("dat_begdate"), QStringLiteral("开始日期"));
  dat_enddate = VelStatementDateEdit(FLayout.pnl_top, 320, 4, QStringLiteral("dat_enddate"), QStringLiteral("截止日期"));
  btn_query = new QPushButton(QStringLiteral("查询"), FLayout.pnl_top);
  btn_query->setObjectName(QStringLiteral("btn_query"));
  btn_query->setGeometry(430, 3, 75, 24);
  connect(btn_query, &QPushButton::clicked, this, [this] { QueryClick(); });
}

Tfrm_sys_period_statement::~Tfrm_sys_period_statement() = default;

bool Tfrm_sys_period_statement::FormInit() {
  bool result = false;
  // Hidden while it is being built and shown again on both ways out, so an exception doesn't leave
  // an empty window.
  FLayout.pnl_frm->hide();
  try {
    result = TVelGridStatementForm::FormInit();
    BuildDateRangeMenu(pmDateRange);
    // The schema comes before the grid and the managers: Initialize below reads the default grid
    // from FFunctionSchema.
    CreateFunctionSchema();
    SetDefaultQueryOptions();
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->SetAllowMultiColumn(false);
    // The column handler and the settings above are in place before Initialize, so they hold for
    // the columns it creates.
    FDBGrid->SetOnBeforeCreateColumn(
        [this](TVelDBGrid* sender, const TVelGridColumnInfo* column, bool& cancel) { BeforeCreateColumn(sender, column, cancel); });
    FDBGrid->Initialize(FFunctionSchema->Grids().Default());
    VelCreateStatementManagers(*this, FLayout, &FActionGrid, [this](int kinds) { DoFilterChanged(kinds); });
    ConnectGrid();
    dat_begdate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.本月开始")).toString());
    dat_enddate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.本月结束")).toString());
    CreateToolBarConfig(FLayout.tbButtons);
    LoadIcon(QStringLiteral("报表"));
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  return result;
}

// Both dates go into the returned set and into the session set, so code that reads the session
// sees the same range as the query. 1 March 2024 is passed as "2024-03-01".
QVariant Tfrm_sys_period_statement::GetQueryParams() {
  TVelParameters p;
  // Dates travel as "YYYY-MM-DD" texts, as the design's SQL compares them.
  const QVariant begin = VelStatementDateText(dat_begdate->_Value());
  const QVariant end = VelStatementDateText(dat_enddate->_Value());
  p.SetValue(QStringLiteral("begdate"), begin);
  p.SetValue(QStringLiteral("enddate"), end);
  SessionParam().SetValue(QStringLiteral("begdate"), begin);
  SessionParam().SetValue(QStringLiteral("enddate"), end);
  return p.Str();
}

// Drops the time of day and changes just the edits; the new range reaches the parameters with the
// next GetQueryParams.
void Tfrm_sys_period_statement::SetDateRange(const QDateTime& BeginDate, const QDateTime& EndDate) {
  dat_begdate->Set_Value(BeginDate.date());
  dat_enddate->Set_Value(EndDate.date());
}

void Tfrm_sys_period_statement::QueryClick() {
  // The end date is checked only when the begin date is valid, so one click deals with one bad
  // edit at a time.
  if (dat_begdate->_Validity() && dat_enddate->_Validity()) RefreshData();
}
