/*
 * Runs the data definition checker over a list of data names and shows each finding as a row of a
 * grid. FormInit builds the grid and empties the list, so names are added after it. Start creates
 * a checker for that run, whose callbacks feed the message label and the grid. Event processing
 * between the steps keeps the window alive and lets Stop set the abort flag on the running
 * checker. One column table shapes both the grid and the recordsets put into it.
 */
#include "devtools/widgets/ccp_data_check_frm.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/widgets/VelResultFilterBar.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/sys_message_frm.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <array>

namespace CcpDataCheck {

QString DCW(const char* utf8) { return QString::fromUtf8(utf8); }

struct TResultColumn {
  const char* Field;
  int Size;
  const char* Caption;
  int Width;
};
// Field and Size define the recordset, Caption and Width the grid. The order matters: DoReport
// appends its values by position, so a column added or moved here needs the same change there.
const std::array<TResultColumn, 5> kColumns{{{"sDataName", 60, "数据名称", 150},
                                             {"sCheckName", 255, "检查名称", 80},
                                             {"sCheckItem", 255, "检查项目", 200},
                                             {"sResult", 30, "检查结果", 60},
                                             {"sError", 255, "错误信息", 300}}};

// Makes a new recordset with the result columns and no rows on every call. It serves as the grid's
// initial content and, in DoReport, as the carrier of a single row.
TVelRecordsetPtr EmptyResults() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const TResultColumn& c : kColumns) rs->AddField(DCW(c.Field), TVelFieldType::ftWideString, c.Size);
  return rs;
}

}  // namespace CcpDataCheck

using CcpDataCheck::DCW;

Tfrm_ccp_data_check::Tfrm_ccp_data_check(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(DCW("frm_ccp_data_check"));
  setWindowTitle(DCW("数据定义检查"));
  resize(860, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const TVelCheckToolbar tools = VelAddCheckToolbar(this, layout);
  btn_start = tools.Start;
  btn_stop = tools.Stop;
  btn_export = tools.Export;
  btn_exit = tools.Exit;
  const TVelResultArea area = VelAddResultArea(this, layout, DCW("显示测试通过的项目"));
  grd_sys_result = area.Grid;
  pnl_progress = area.Progress;
  lbl_message = area.Message;
  ProgressBar1 = area.Bar;
  Panel2 = area.Filter;
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(DCW("StatusBar1"));
  layout->addWidget(StatusBar1);

  connect(Panel2, &TVelResultFilterBar::Changed, this, [this] { ApplyResultFilter(); });
  connect(btn_start, &QPushButton::clicked, this, [this] {
    // Qt does not support exceptions leaving a slot, so the error is shown here. By then the run's
    // cleanup has already restored the buttons and released the checker.
    try {
      btnStartClick();
    } catch (const EVelError& e) {
      VelDialogs::ShowError(e.Message());
    }
  });
  connect(btn_stop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btn_export, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

Tfrm_ccp_data_check::~Tfrm_ccp_data_check() = default;

bool Tfrm_ccp_data_check::FormInit() {
  const bool result = TVelForm::FormInit();
  FDataNames.clear();
  // Held in a member because the grid is initialised with a plain pointer to it. It is declared
  // before FGrdResult, so on destruction the grid goes first.
  FGridInfo = std::make_unique<TVelGridInfo>();
  FGridInfo->SetName(DCW("Default"));
  for (const CcpDataCheck::TResultColumn& c : CcpDataCheck::kColumns) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(DCW(c.Field));
    column->SetCaption(DCW(c.Caption));
    column->SetWidth(c.Width);
    column->SetVisible(true);
    column->SetDataType(dtString);
    column->SetLength(255);
    column->SetCanBeSave(true);
    // The count before adding is the new column's index, giving 0 to 4 in the order of kColumns.
    column->SetIndex(FGridInfo->ColumnCount());
    FGridInfo->AddColumn(std::move(column));
  }
  FGrdResult = TVelDBGrid::CreateOnParent(grd_sys_result);
  FGrdResult->SetGlobalParamstr(GlobalParamstr());
  FGrdResult->Initialize(FGridInfo.get());
  FGrdResult->DBGrid()->Set_RecordSet(VarFromRecordset(CcpDataCheck::EmptyResults()));
  // The grid holds the result as its name, so the name is turned back into the enum's number to
  // find the row's colour. ResultColor looks up by the same number and so agrees with the rows.
  Panel2->ColourRows(FGrdResult->DBGrid(), DCW("sResult"), [](const QString& Name) { return int(DataCheckResultFromName(Name)); });
  ApplyResultFilter();
  return result;
}

// Names are compared without regard to case and the first spelling stays: after "Orders", adding
// "ORDERS" changes nothing.
void Tfrm_ccp_data_check::AddData(const QString& DataName) {
  for (const QString& name : FDataNames)
    if (name.compare(DataName, Qt::CaseInsensitive) == 0) return;
  FDataNames << DataName;
}

TVelRecordsetPtr Tfrm_ccp_data_check::CheckResults() const { return FGrdResult ? FGrdResult->DataSet() : nullptr; }

void Tfrm_ccp_data_check::btnStartClick() {
  FGrdResult->_ClearRows();
  lbl_message->clear();
  ProgressBar1->setRange(0, int(FDataNames.size()));
  ProgressBar1->setValue(0);
  pnl_progress->show();
  QApplication::processEvents();
  btn_start->setEnabled(false);
  btn_stop->setEnabled(true);
  // The destructor runs however the run ends: after the last name, on a stop or on an exception.
  // It also releases the checker, so DataChecker() is null between runs and Stop then has no flag
  // to set.
  struct TEnd {
    Tfrm_ccp_data_check* Form;
    ~TEnd() {
      Form->btn_start->setEnabled(true);
      Form->btn_stop->setEnabled(false);
      Form->pnl_progress->hide();
      Form->FDataChecker.reset();
    }
  } end{this};
  FDataChecker = std::make_unique<TVelDataChecker>();
  FDataChecker->SetGlobalParamstr(GlobalParamstr());
  // The two numbers of the callback are ignored because the bar counts data objects, not the steps
  // within one.
  FDataChecker->SetOnProgress(
      [this](void*, const QString& DataName, const QString& Msg, int, int) { DoProgress(DataName, Msg); });
  FDataChecker->SetOnReport([this](void*, const QString& DataName, const QString& CheckName, const QString& CheckItem,
                                   TVelDataCheckResult Result, const QString& Reason,
                                   const QString&) { DoReport(DataName, CheckName, CheckItem, Result, Reason); });
  for (const QString& name : FDataNames) {
    // The flag is looked at between objects. With three names and a stop during the second, that
    // Check call still returns in its own way, the bar moves to 2 and the third is not started.
    if (FDataChecker->Abort()) break;
    FDataChecker->Check(name);
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    QApplication::processEvents();
  }
}

// A click gets here during a run because DoProgress, DoReport and the loop in btnStartClick
// process events.
void Tfrm_ccp_data_check::btnStopClick() {
  if (FDataChecker) FDataChecker->SetAbort(true);
  QApplication::processEvents();
}

void Tfrm_ccp_data_check::btnExportClick() { TVelResultFilterBar::ExportRows(FGrdResult->DBGrid(), DCW("数据检查结果-")); }

void Tfrm_ccp_data_check::DoProgress(const QString& DataName, const QString& Msg) {
  lbl_message->setText(Msg + DCW(" (数据名称：") + DataName + DCW(")"));
  QApplication::processEvents();
}

// The finding is wrapped in a one-row recordset, the form in which the grid takes appended rows.
// The values must follow the order of kColumns.
void Tfrm_ccp_data_check::DoReport(const QString& DataName, const QString& CheckName, const QString& CheckItem,
                                   TVelDataCheckResult Result, const QString& Reason) {
  TVelRecordsetPtr row = CcpDataCheck::EmptyResults();
  row->AppendRecord({DataName, CheckName, CheckItem, DataCheckResultName(Result), Reason});
  FGrdResult->_AppendRecord(VarFromRecordset(row));
  QApplication::processEvents();
}

QStringList Tfrm_ccp_data_check::ResultNames() {
  QStringList names;
  for (TVelDataCheckResult r : {dcrError, dcrWarning, dcrHint, dcrPassed}) names << DataCheckResultName(r);
  return names;
}

// Passes the same column and names as ApplyResultFilter, so the text returned here describes the
// filter set on the grid.
QString Tfrm_ccp_data_check::ResultFilter() const { return Panel2->Filter(DCW("sResult"), ResultNames()); }

void Tfrm_ccp_data_check::ApplyResultFilter() {
  // Before FormInit there is no grid, yet the filter bar is already connected; FormInit applies
  // the filter itself once the grid exists.
  if (FGrdResult) Panel2->Apply(FGrdResult->DBGrid(), DCW("sResult"), ResultNames());
}

QColor Tfrm_ccp_data_check::ResultColor(TVelDataCheckResult Result) const { return Panel2->Colour(int(Result)); }
