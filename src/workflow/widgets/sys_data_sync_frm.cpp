/*
 * Lists the records waiting under one synchronisation definition and exchanges the ticked ones,
 * one server call per record. The name and the borrowed schema must be set before FormInit, which
 * reads the definition and builds the grid; FSyncInfoLoaded then gates the button, the delayed
 * query and the run. Showing the form starts a short timer, whose end calls QuerySyncData to fill
 * the grid. btnSyncClick checks for a tick and runs SyncSelected in a progress window, where
 * finished rows leave the same recordset the loop walks over.
 */
#include "workflow/widgets/sys_data_sync_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_sync.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Field holding the tick of a row. QuerySyncData makes sure it exists, and the run finds the
// chosen records by it.
const QString kSelectCol = QStringLiteral("selectcol");
const QString kSyncName = QStringLiteral("SyncInfo_SyncName");

}  // namespace

Tfrm_sys_data_sync::Tfrm_sys_data_sync(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_data_sync"));
  setWindowTitle(QStringLiteral("数据同步"));
  resize(760, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnSync = tbButtons->addAction(QStringLiteral("同步"));
  btnSync->setObjectName(QStringLiteral("btnSync"));
  connect(btnSync, &QAction::triggered, this, [this] { btnSyncClick(); });
  btnExit = tbButtons->addAction(QStringLiteral("关闭"));
  btnExit->setObjectName(QStringLiteral("btnExit"));
  btnExit->setToolTip(QStringLiteral("关闭本操作画面"));
  connect(btnExit, &QAction::triggered, this, [this] { btnExitClick(); });
  layout->addWidget(tbButtons);
  grd_sys_data = new TVELDBGrids(this);
  grd_sys_data->setObjectName(QStringLiteral("grd_sys_data"));
  layout->addWidget(grd_sys_data, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  FStatus = new QLabel(status);
  status->addWidget(FStatus, 1);
  layout->addWidget(status);
  tmDelay = new QTimer(this);
  // The query runs once per start, 200 ms after the form is shown, instead of inside the show
  // event.
  tmDelay->setSingleShot(true);
  tmDelay->setInterval(200);
  connect(tmDelay, &QTimer::timeout, this, [this] {
    tmDelay->stop();
    QuerySyncData();
  });
}

Tfrm_sys_data_sync::~Tfrm_sys_data_sync() = default;

bool Tfrm_sys_data_sync::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // Cleared before LoadSyncInfo, which writes the definition's name into the session parameters;
  // clearing afterwards would lose it.
  RecordParam().Clear();
  SessionParam().Clear();
  FSyncInfoLoaded = LoadSyncInfo();
  btnSync->setEnabled(FSyncInfoLoaded);
  if (FSyncInfoLoaded)
    InitSyncGrid();
  else
    FStatus->setText(QStringLiteral("未找到同步定义“%1”。").arg(FSyncName));
  return result;
}

bool Tfrm_sys_data_sync::LoadSyncInfo() {
  Tcio_sys_sync proxy(VelSuiteLocation(*GlobalParam));
  SessionParam().SetValue(kSyncName, FSyncName);
  SyncInfo = QVariant();
  if (proxy.GetSyncInfo(GlobalParamstr(), RecordParam().Str(), SessionParam().Str(), rstno, rststr, SyncInfo) == 0) return false;
  const TVelRecordsetPtr info = VarToRecordset(SyncInfo);
  QString direction;
  // An answer without rows or without this field leaves the direction empty, which counts as
  // inward. Only the exact text "反向", after trimming, selects outward.
  if (info && info->RecordCount() > 0 && info->FieldIndex(QStringLiteral("sSyncDirection")) >= 0)
    direction = info->ValueAt(0, info->FieldIndex(QStringLiteral("sSyncDirection"))).toString().trimmed();
  FSyncDirection = direction == QStringLiteral("反向") ? sdSyncOut : sdSyncIn;
  return true;
}

void Tfrm_sys_data_sync::InitSyncGrid() {
  GridInfo = std::make_unique<TVelGridInfo>();
  GridInfo->SetName(QStringLiteral("Default"));
  GridInfo->SetAllowSort(false);
  // Without a schema or its "Default" grid, the candidate grid gets no data columns from here.
  if (FSyncSchema && FSyncSchema->Grids().Exists(QStringLiteral("Default"))) {
    const TVelGridInfo* source = FSyncSchema->Grids().Default();
    const TVelDataInfo* data = FSyncSchema->Datas().Count() > 0 ? FSyncSchema->Datas().Default() : nullptr;
    for (int i = 0; i < source->ColumnCount(); ++i) {
      const TVelGridColumnInfo* column = source->Column(i);
      const TVelElementInfo* element = data ? data->FindElement(column->FullName()) : nullptr;
      if (element && element->Section() == QStringLiteral("扩展")) continue;
      // The schema is borrowed from the opening function, so the column is copied before its name
      // and index are changed.
      auto copy = std::make_unique<TVelGridColumnInfo>();
      copy->Assign(*column);
      copy->SetIndex(GridInfo->ColumnCount());
      // The candidates carry the bare field names.
      if (element && !element->FieldName().isEmpty()) copy->SetFullName(element->FieldName());
      // Bare names can collide: "a.code" and "b.code" both become "code", and the second is
      // dropped. The index came from the column count, so the next column simply takes it over.
      if (GridInfo->FindColumn(copy->FullName())) continue;
      GridInfo->AddColumn(std::move(copy));
    }
  }
  grdData = std::make_unique<TVelDBGrid>(grd_sys_data);
  grdData->SetGlobalParamstr(GlobalParamstr());
  grdData->SetShowCheckColumn(true);
  grdData->Initialize(GridInfo.get());
}

void Tfrm_sys_data_sync::showEvent(QShowEvent* Event) {
  TVelFunctionForm::showEvent(Event);
  // Runs each time the form is shown, so showing it again fetches the list afresh and drops the
  // ticks.
  if (FSyncInfoLoaded) tmDelay->start();
}

void Tfrm_sys_data_sync::QuerySyncData() {
  if (!FSyncInfoLoaded || !grdData) return;
  Tcio_sys_sync proxy(VelSuiteLocation(*GlobalParam));
  SessionParam().SetValue(QStringLiteral("会话信息.操作表名"), GlobalParam->GetValue(QStringLiteral("数据信息.表名")));
  SessionParam().SetValue(kSyncName, FSyncName);
  QVariant answer;
  // On failure the grid and the status text keep what they had.
  if (proxy.SyncQuery(GlobalParamstr(), RecordParam().Str(), SessionParam().Str(), rstno, rststr, answer) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(answer);
  // The rows are copied into a new recordset because the answer may lack the tick field or some of
  // the grid's columns.
  TVelRecordsetPtr data = TVelRecordset::Create();
  int select = -1;
  if (rows)
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const TVelFieldDef& def = rows->FieldDef(f);
      const int at = data->AddField(def.Name, def.DataType, def.Size, false);
      if (def.Name.compare(kSelectCol, Qt::CaseInsensitive) == 0) select = at;
    }
  // The tick field is added only if the answer did not bring one, in whatever case its name was
  // written.
  if (select < 0) select = data->AddField(kSelectCol, TVelFieldType::ftBoolean);
  // A column of the grid the other side does not fill shows empty.
  for (int i = 0; GridInfo && i < GridInfo->ColumnCount(); ++i)
    if (data->FieldIndex(GridInfo->Column(i)->FullName()) < 0) data->AddField(GridInfo->Column(i)->FullName(), TVelFieldType::ftWideString, 255);
  if (rows)
    for (int r = 0; r < rows->RecordCount(); ++r) {
      QVariantList values;
      // The answer's fields were added first and in the same order, so values match by position
      // and added fields are padded at the end. With 3 answered fields, an added tick field and
      // one missing grid column, two empty values follow and position 3 is then set to false.
      for (int f = 0; f < rows->FieldCount(); ++f) values << rows->ValueAt(r, f);
      while (values.size() < data->FieldCount()) values << QVariant();
      // A tick sent by the server is overwritten: each candidate starts unticked.
      values[select] = false;
      data->AppendRecord(values);
    }
  data->First();
  grdData->SetRecordset(VarFromRecordset(data));
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(data->RecordCount()));
}

void Tfrm_sys_data_sync::btnSyncClick() {
  if (!FSyncInfoLoaded || !grdData) return;
  const TVelRecordsetPtr data = grdData->DataSet();
  const int select = data ? data->FieldIndex(kSelectCol) : -1;
  bool ticked = false;
  // Stops at the first tick. Without a recordset or a tick field the loop does not run, and the
  // user gets the same message as when nothing is ticked.
  for (int r = 0; data && select >= 0 && r < data->RecordCount() && !ticked; ++r) ticked = data->ValueAt(r, select).toBool();
  if (!ticked) {
    VelDialogs::ShowInfo(QStringLiteral("请勾选需要进行同步的记录"));
    return;
  }
  const bool outward = FSyncDirection == sdSyncOut;
  // The record count is a provisional maximum; SyncSelected replaces it with the number of ticked
  // rows.
  ExecuteWithProgress(QStringLiteral("同步..."), data->RecordCount(),
                      [this, outward](TVelProgressIndicator* Progress, QObject*) { SyncSelected(Progress, outward); });
}

void Tfrm_sys_data_sync::SyncSelected(TVelProgressIndicator* Progress, bool Outward) {
  const TVelRecordsetPtr data = grdData->DataSet();
  const int select = data->FieldIndex(kSelectCol);
  int count = 0;
  // Counted before the run, since rows vanish during it and the total for the progress bar must
  // stay fixed.
  for (int r = 0; r < data->RecordCount(); ++r)
    if (data->ValueAt(r, select).toBool()) ++count;
  Progress->SetMax(count);
  Progress->SetPosition(0);
  TVelParameters parameters;
  Tcio_sys_sync proxy(VelSuiteLocation(*GlobalParam));
  proxy.SetSilenceMode(true);
  int row = 0, handled = 0;
  // The row index moves on only past a row that stays. With A, B and C listed and A and C ticked,
  // A is deleted at index 0, B slides into its place and is passed over, and C is handled at index
  // 1. The loop then ends because handled has reached 2.
  while (row < data->RecordCount() && handled < count) {
    Progress->SetText(QStringLiteral("正在进行数据同步 (%1 / %2)").arg(Progress->Position()).arg(Progress->Max()));
    // Breaks instead of returning, so the status text below is still updated. Records already
    // exchanged stay exchanged.
    if (Progress->Abort()) break;
    if (!data->ValueAt(row, select).toBool()) {
      ++row;
      continue;
    }
    parameters.Clear();
    // The whole row travels as parameters named after its fields. The definition's name is set
    // last, so a field of the same name cannot replace it.
    for (int f = 0; f < data->FieldCount(); ++f) parameters.SetValue(data->FieldDef(f).Name, data->ValueAt(row, f));
    parameters.SetValue(kSyncName, FSyncName);
    QVariant answer;
    const int code = Outward ? proxy.SyncOut(GlobalParamstr(), RecordParam().Str(), parameters.Str(), rstno, rststr, answer)
                             : proxy.SyncIn(GlobalParamstr(), RecordParam().Str(), parameters.Str(), rstno, rststr, answer);
    // Only 1 counts as done here; any other code, not just 0, is treated as a failure.
    if (code == 1) {
      grdData->DeleteRow(row + 1);  // the grid counts rows from 1
      // Only records taken in join the opening function's grid, and only if a grid was given and
      // the server returned a record.
      if (!Outward && FDBGrid && !VarIsEmptyOrNull(answer)) FDBGrid->GridAppendRecord(answer);
    } else {
      VelDialogs::ShowInfo(rststr);
      // A failed record stays in the list with its tick, so the user can try again. The run goes
      // on with the next row.
      ++row;
    }
    // Failures count as handled too, so the bar reaches its end even when some records are
    // refused.
    ++handled;
    Progress->StepIt();
  }
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(data->RecordCount()));
}

// The modal result is mrCancel whether or not records were exchanged, so it does not tell the
// opener what was done.
void Tfrm_sys_data_sync::btnExitClick() { SetModalResult(mrCancel); }
