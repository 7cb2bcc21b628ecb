/*
 * Builds two screens for maintaining pivot data on one shared frame: one with filters, and one
 * whose pivot columns are the days of a date range. Each FormInit runs StartInit, its own setup
 * around BuildGridAndButtons, and then FinishInit, which loads the rows or runs an initial action.
 * The session set carries conditions and dates to the load. Both RefreshData overrides change
 * "wherestr" just for that load and put it back afterwards, also on an exception.
 */
#include "statements/widgets/sys_pivot_mtn_frm.h"

#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/widgets/VelStatusBar.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString ST(const char* utf8) { return QString::fromUtf8(utf8); }

// Accepts a date, a date with time or a text. Of a text just the first ten characters count, so
// "2024-03-01 08:00:00" gives 1 March 2024; a text that doesn't start with such a date gives an
// invalid QDate.
QDate GlobalDate(const TVelParameters& Global, const QString& Name) {
  const QVariant v = Global.GetValue(Name);
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// ---- the shared layout -----------------------------------------------------

TVelPivotScreen::TVelPivotScreen(QWidget* AOwner, bool IsMdiChild) : TVelPivotMaintainForm(AOwner, IsMdiChild) {
  FParametersOnF8 = true;
  resize(800, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(ST("pnl_frm"));
  layout->addWidget(pnl_frm);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(2);
  auto* strip = new QHBoxLayout;
  // Left empty here; each derived constructor puts its own layout and controls in it.
  pnl_top = new QWidget(pnl_frm);
  strip->addWidget(pnl_top, 1);
  btn_option = new QPushButton(ST("选项"), pnl_frm);
  btn_option->setObjectName(ST("btn_option"));
  btn_option->hide();
  connect(btn_option, &QPushButton::clicked, this, [this] { ShowOptions(); });
  btn_exit = new QPushButton(ST("关闭"), pnl_frm);
  btn_exit->setObjectName(ST("btn_exit"));
  btn_exit->setToolTip(ST("关闭本操作画面"));
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });
  strip->addWidget(btn_option);
  strip->addWidget(btn_exit);
  frame->addLayout(strip);
  pnl_button = new QWidget(pnl_frm);
  pnl_button->setObjectName(ST("pnl_button"));
  // CreateButtonBar adds its toolbar through this layout, so the panel needs one from the start.
  new QHBoxLayout(pnl_button);
  pnl_button->layout()->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(pnl_button);
  grd_sys_maintain = new TVELDBGrids(pnl_frm);
  grd_sys_maintain->setObjectName(ST("grd_sys_maintain"));
  frame->addWidget(grd_sys_maintain, 1);
  // "系统提示" with its picture, the message, a spare panel; the message
  // panel takes what the others leave.
  stb_Bottom = VelCreateHintStatusBar(pnl_frm);
  frame->addWidget(stb_Bottom);
  // The buttons follow the current row, so their state is worked out again at each row change.
  connect(grd_sys_maintain, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
}

// Leaves the frame hidden. FinishInit shows it at the end, and a caller must show it itself when a
// step between the two throws, as both FormInit methods do.
void TVelPivotScreen::StartInit() {
  pnl_frm->hide();
  TVelPivotMaintainForm::FormInit();
  LoadPivotParameters();
}

void TVelPivotScreen::BuildGridAndButtons() {
  BuildGrid();
  // Module screens put their toolbar or tree in the button panel; these
  // screens have none.
  CreateButtonPanel(pnl_button, &FActionGrid, &FModel);
}

// The count is read after the base class has loaded the rows; without a recordset the status bar
// shows 0.
void TVelPivotScreen::RefreshData() {
  TVelPivotMaintainForm::RefreshData();
  const TVelRecordsetPtr& rows = Model().GridData();
  stb_Bottom->SetPanelText(1, ST("共 %1 行").arg(rows ? rows->RecordCount() : 0));
}

void TVelPivotScreen::FinishInit() {
  LoadIcon(ST("维护"));
  btn_option->setVisible(HasFunctionParams());
  pnl_frm->show();
  // RefreshData is virtual, so the first load goes through the derived screen's conditions. It is
  // left out when InvokeAction has carried out the initial action.
  if (!InvokeAction(NavParam().GetValue(ST("功能信息.初始功能")).toString())) RefreshData();
}

// ---- plain screen --------------------------------------------------------------

Tfrm_sys_pivot_mtn::Tfrm_sys_pivot_mtn(QWidget* AOwner, bool IsMdiChild) : TVelPivotScreen(AOwner, IsMdiChild) {
  auto* strip = new QHBoxLayout(pnl_top);
  strip->setContentsMargins(0, 0, 0, 0);
  pnl_quick_filter = new QWidget(pnl_top);
  pnl_quick_filter->setObjectName(ST("pnl_quick_filter"));
  pnl_quick_filter->setFixedWidth(431);
  pnl_filter = new QWidget(pnl_top);
  pnl_filter->setObjectName(ST("pnl_filter"));
  strip->addWidget(pnl_quick_filter);
  strip->addWidget(pnl_filter, 1);
  // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there and
  // not on the grid.
  grd_sys_maintain->View()->viewport()->installEventFilter(this);
}

bool Tfrm_sys_pivot_mtn::FormInit() {
  try {
    StartInit();
    BuildGridAndButtons();
    CreateQuickFilter(grd_sys_maintain, pnl_quick_filter);
    CreateFilterManager(pnl_filter);
    // The handler can only be attached once CreateFilterManager has made the manager.
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { DoFilterChanged(kinds); });
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  FinishInit();
  return true;
}

// The filter panel's conditions are merged into the session set for this load only. The values
// from before are kept and written back; otherwise each refresh would merge the panel's conditions
// into the result of the last one, and a removed filter would go on working.
void Tfrm_sys_pivot_mtn::RefreshData() {
  TVelParameters& session = SessionParam();
  const QVariant where = session.GetValue(ST("wherestr"));
  const QVariant having = session.GetValue(ST("havingstr"));
  if (FilterManager()) {
    session.SetValue(ST("wherestr"), MergeWhereClause({where.toString(), FilterManager()->WhereString()}));
    session.SetValue(ST("havingstr"), MergeHavingClause({having.toString(), FilterManager()->HavingString()}));
  }
  // The values are restored on failure too, before the exception goes on to the caller.
  try {
    TVelPivotScreen::RefreshData();
  } catch (...) {
    session.SetValue(ST("wherestr"), where);
    session.SetValue(ST("havingstr"), having);
    throw;
  }
  session.SetValue(ST("wherestr"), where);
  session.SetValue(ST("havingstr"), having);
}

void Tfrm_sys_pivot_mtn::GridDblClick() {
  const QString field = SelectedField();
  // A double click does something only on a pivot column whose cell may be edited; on other
  // columns it is ignored.
  if (field.isEmpty() || !Model().IsPivotColumn(field) || !Model().IsCellEditable(field)) return;
  // A cell that already has a repository item behind it is updated, and an empty one gets a new
  // item.
  if (Model().HasRepositoryItemSelected())
    UpdateCells();
  else
    InsertCells();
}

bool Tfrm_sys_pivot_mtn::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grd_sys_maintain->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    GridDblClick();
    // Returning true ends the event here, so the grid's own double-click handling doesn't run,
    // even when GridDblClick had nothing to do.
    return true;
  }
  return TVelPivotScreen::eventFilter(watched, e);
}

// ---- date screen ------------------------------------------------------------------

Tfrm_sys_date_pivot_mtn::Tfrm_sys_date_pivot_mtn(QWidget* AOwner, bool IsMdiChild) : TVelPivotScreen(AOwner, IsMdiChild) {
  auto* strip = new QHBoxLayout(pnl_top);
  strip->setContentsMargins(0, 0, 0, 0);
  btnDateMenu = new QToolButton(pnl_top);
  btnDateMenu->setObjectName(ST("btnDateMenu"));
  btnDateMenu->setText(ST("日期选择"));
  btnDateMenu->setPopupMode(QToolButton::InstantPopup);
  pmDateSelect = new QMenu(btnDateMenu);
  pmDateSelect->setObjectName(ST("pmDateSelect"));
  btnDateMenu->setMenu(pmDateSelect);
  strip->addWidget(btnDateMenu);
  // Adds a label and its edit to the strip in one go, so the order of the calls is the order on
  // the screen. It captures locals by reference and is used only inside this constructor.
  auto dateEdit = [&](const char* label, const char* name) {
    strip->addWidget(new QLabel(ST(label), pnl_top));
    auto* edit = new QDateEdit(pnl_top);
    edit->setObjectName(ST(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(ST("yyyy-MM-dd"));
    strip->addWidget(edit);
    return edit;
  };
  dat_begdate = dateEdit("开始日期", "dat_begdate");
  dat_enddate = dateEdit("截止日期", "dat_enddate");
  chkShowWeekNo = new QCheckBox(ST("显示星期"), pnl_top);
  chkShowWeekNo->setObjectName(ST("chkShowWeekNo"));
  chkShowWeekNo->setChecked(true);
  chkShowWorkDayOnly = new QCheckBox(ST("只显示工作日"), pnl_top);
  chkShowWorkDayOnly->setObjectName(ST("chkShowWorkDayOnly"));
  btn_refresh = new QPushButton(ST("刷新"), pnl_top);
  btn_refresh->setObjectName(ST("btn_refresh"));
  connect(btn_refresh, &QPushButton::clicked, this, [this] { RefreshClick(); });
  strip->addWidget(chkShowWeekNo);
  strip->addWidget(chkShowWorkDayOnly);
  strip->addWidget(btn_refresh);
  strip->addStretch(1);
}

// The call is made here because the object is still a full date screen; once the base destructor
// runs, virtual calls no longer reach the overrides of this class.
Tfrm_sys_date_pivot_mtn::~Tfrm_sys_date_pivot_mtn() { BeforeFormDestroy(); }

bool Tfrm_sys_date_pivot_mtn::FormInit() {
  try {
    StartInit();
    // The order matters: the edits get their dates, PutDates copies them to the session, the grid
    // is built with columns from those dates, and ComputeRestDays reads the finished columns.
    dat_begdate->setDate(GlobalDate(*GlobalParam, ST("时间信息.本月开始")));
    dat_enddate->setDate(GlobalDate(*GlobalParam, ST("时间信息.本月结束")));
    for (const char* c : {"本月", "本周", "上月", "上周", "下月", "下周"}) {
      // The caption is also the middle part of the global names: "上周" leads to "时间信息.上周开始" and
      // "时间信息.上周结束". It is captured by value because the menu outlives this loop.
      const QString caption = ST(c);
      pmDateSelect->addAction(caption, this, [this, caption] { SelectDateRange(caption); });
    }
    PutDates();
    BuildGridAndButtons();
    ComputeRestDays();
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  FinishInit();
  return true;
}

void Tfrm_sys_date_pivot_mtn::PutDates() {
  SessionParam().SetValue(ST("begdate"), dat_begdate->date().toString(ST("yyyy-MM-dd")));
  SessionParam().SetValue(ST("enddate"), dat_enddate->date().toString(ST("yyyy-MM-dd")));
}

bool Tfrm_sys_date_pivot_mtn::IsWorkDay(const QDate& Day) const { return VelIsWeekDay(Day); }

bool Tfrm_sys_date_pivot_mtn::PrepareCellInsert() {
  // The session may still hold an older range when the edits were changed without a refresh, so it
  // is brought up to date before the insert.
  PutDates();
  return TVelPivotScreen::PrepareCellInsert();
}

// The pivot columns come from the edits and the workday box, not from the loaded rows. IsWorkDay
// is passed along, so this list and the rest-day colour follow the same rule.
bool Tfrm_sys_date_pivot_mtn::GetPivotValues(QStringList& Values) {
  Values << VelPivotDays(dat_begdate->date(), dat_enddate->date(), chkShowWorkDayOnly->isChecked(),
                         [this](const QDate& d) { return IsWorkDay(d); });
  return true;
}

QString Tfrm_sys_date_pivot_mtn::GetPivotCaption(const QString& PivotValue) const {
  // The box is read when a caption is asked for; RefreshClick rebuilds the grid and so picks up a
  // changed tick.
  return VelPivotDayCaption(PivotValue, chkShowWeekNo->isChecked());
}

// Collects the columns that DrawCell colours, so the day isn't parsed again for each cell. It must
// run after each BuildGrid, because it reads the columns the model has at that moment.
void Tfrm_sys_date_pivot_mtn::ComputeRestDays() {
  FRestDayColumns.clear();
  for (const auto& column : Model().PivotColumnInfos()) {
    // A pivot value that doesn't start with a date, such as "合计", gives an invalid day and is left
    // out.
    const QDate day = QDate::fromString(column->PivotValue().left(10), ST("yyyy-MM-dd"));
    if (day.isValid() && !IsWorkDay(day)) FRestDayColumns.insert(column->ColumnFieldName().toCaseFolded());
  }
}

void Tfrm_sys_date_pivot_mtn::DrawCell(int Row, const QString& FieldName, TVelCellStyle& Style) {
  // Names are case-folded here as they were when stored, so capitals don't matter. The colour is
  // set before the base class draws, which leaves the base class the last word on the style.
  if (FRestDayColumns.contains(FieldName.toCaseFolded())) Style.Background = RestDayColor();
  TVelPivotScreen::DrawCell(Row, FieldName, Style);
}

// Sets only the edits; the columns keep the old range until RefreshClick rebuilds them.
void Tfrm_sys_date_pivot_mtn::SelectDateRange(const QString& Caption) {
  dat_begdate->setDate(GlobalDate(*GlobalParam, ST("时间信息.") + Caption + ST("开始")));
  dat_enddate->setDate(GlobalDate(*GlobalParam, ST("时间信息.") + Caption + ST("结束")));
}

void Tfrm_sys_date_pivot_mtn::RefreshClick() {
  // Equal dates pass and give a range of one day.
  if (dat_begdate->date() > dat_enddate->date()) {
    VelDialogs::ShowWarning(ST("开始日期不能晚于截止日期。"));
    return;
  }
  PutDates();
  try {
    // A new range means other columns, so the grid is rebuilt before the rows are loaded. An
    // EVelError from the build ends the refresh with a warning, and no rows are loaded for it.
    BuildGrid();
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return;
  }
  ComputeRestDays();
  RefreshData();
}

void Tfrm_sys_date_pivot_mtn::RefreshData() {
  TVelParameters& session = SessionParam();
  // The date condition is added only when the session has no condition of its own; one that is
  // already there goes to the load unchanged.
  const bool ownWhere = session.GetValue(ST("wherestr")).toString().trimmed().isEmpty();
  if (ownWhere && !Model().PivotFields.isEmpty() && FFunctionSchema && FFunctionSchema->Datas().Count() > 0) {
    // The first pivot field must be an element of the default data, as table and column names come
    // from it. For table T, field D and March 2024 the text is " WHERE T.D BETWEEN '2024-03-01'
    // AND '2024-03-31'", with both end days included.
    if (const TVelElementInfo* e = FFunctionSchema->Datas().Default()->FindElement(Model().PivotFields.first())) {
      auto quoted = [](const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); };
      session.SetValue(ST("wherestr"), ST(" WHERE ") + e->TableName() + QLatin1Char('.') + e->FieldName() + ST(" BETWEEN ") +
                                           quoted(dat_begdate->date()) + ST(" AND ") + quoted(dat_enddate->date()));
    }
  }
  PutDates();
  try {
    TVelPivotScreen::RefreshData();
  } catch (...) {
    if (ownWhere) session.SetValue(ST("wherestr"), QString());
    throw;
  }
  // Emptied again so that the next refresh builds the condition from the dates of that time. Left
  // in place, it would pass for a condition of the session and hold the old range.
  if (ownWhere) session.SetValue(ST("wherestr"), QString());
}

void Tfrm_sys_pivot_mtn::CreateButtonPanel(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository) {
  CreateButtonBar(Panel, Grid, Repository);
}

void TVelPivotScreen::CreateButtonBar(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository) {
  // Without a schema or without buttons no toolbar is made, and the panel stays empty.
  if (!FunctionSchema() || FunctionSchema()->Buttons().Count() == 0) return;
  auto* bar = new QToolBar(Panel);
  bar->setObjectName(ST("tb_buttons"));
  Panel->layout()->addWidget(bar);
  CreateButtonManager(bar, 0, Repository, Grid);
}
