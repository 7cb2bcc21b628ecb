/*
 * Generates process BOMs and plan explosions for the source rows of a capture window. The BOM
 * forms hand a builder small callbacks for querying, storing, choosing and progress, and the
 * derived ones change only the table written. The plan forms build one explosion object on first
 * need, feed it one source row at a time and drop it in AfterGenerate. In both families
 * BeforeGenerate sets the table names, and a derived form calls its base first and then replaces
 * them.
 */
#include "modules/production/widgets/McsCaptureForms.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/production/VelProcessBomBuilder.h"
#include "modules/production/VelProcessPlanExplosion.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QApplication>

// ---- 生成工艺料单 ---------------------------------------------------------------

void Tfrm_mcs_bom_capture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  FTableName = QStringLiteral("mcs_bom");
  // The second bar walks the processes of each product.
  if (RunIndicator()) RunIndicator()->SetShowSecondary(true);
}

// The base call comes first because it sets "mcs_bom"; the other way round that name would win.
void Tfrm_mrp_bom_capture::BeforeGenerate() {
  Tfrm_mcs_bom_capture::BeforeGenerate();
  FTableName = QStringLiteral("mrp_bom");
}

void Tfrm_pdm_bom_capture::BeforeGenerate() {
  Tfrm_mcs_bom_capture::BeforeGenerate();
  FTableName = QStringLiteral("pdm_bom");
}

bool Tfrm_mcs_bom_capture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // BeforeGenerate is virtual, so a call without the usual preparation still gets the table of the
  // actual form.
  if (FTableName.isEmpty()) BeforeGenerate();
  const QString location = VelSuiteLocation(*GlobalParam);
  // The builder supplies only the session; the global and record values are this form's. A query
  // counts as answered only when the proxy returns 1.
  auto query = [this, location](TVelParameters& Session, QVariant& Rows) {
    Tcio_sys_data proxy(location);
    return proxy.query(GlobalParamstr(), RecordParamstr(), Session.Str(), rstno, rststr, Rows) == 1;
  };
  auto insert = [this](TVelParameters& Session, QVariant& Rows) { return InsertTargetRecord(Session, Rows, true); };
  auto inform = [](const QString& Text) { VelDialogs::ShowInfo(Text); };
  // False tells the builder to stop. Pending events are handled before Abort is read, so a click
  // on the progress window counts at once; without an indicator nothing can stop the run from
  // here.
  auto progress = [this](int Position, int Count) {
    TVelProgressIndicator* indicator = RunIndicator();
    if (!indicator) return true;
    indicator->SetSecondaryMax(Count);
    indicator->SetSecondaryPosition(Position);
    QApplication::processEvents();
    return !indicator->Abort();
  };
  TVelProcessBomBuilder builder(FTableName, query, insert, SelectSingleItem, inform, progress);
  // An EVelError is shown and makes this one record fail; other exception types pass through to
  // the caller.
  try {
    return builder.Generate(CaptureParam());
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
    return false;
  }
}

// ---- 计划展开 -------------------------------------------------------------------

Tfrm_mcs_plan_capture::Tfrm_mcs_plan_capture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

// Defined here because destroying FExplosion needs the full type, which the header only declares.
Tfrm_mcs_plan_capture::~Tfrm_mcs_plan_capture() = default;

void Tfrm_mcs_plan_capture::BeforeGenerate() {
  // The run's question whether to show the input form stays as it was set.
  Tfrm_sys_capture::BeforeGenerate();
  if (RunIndicator()) RunIndicator()->SetShowMarquee(true);
  UseTables(QStringLiteral("mcs"));
}

// With "mrp" the names become "mrp_plan", "mrp_bom" and "mrp_item".
void Tfrm_mcs_plan_capture::UseTables(const QString& Module) {
  FPlanTable = Module + QStringLiteral("_plan");
  FBOMTable = Module + QStringLiteral("_bom");
  FItemTable = Module + QStringLiteral("_item");
}

void Tfrm_mrp_plan_capture::BeforeGenerate() {
  Tfrm_mcs_plan_capture::BeforeGenerate();
  UseTables(QStringLiteral("mrp"));
}

void Tfrm_mrp_plan_require_calc::BeforeGenerate() {
  Tfrm_mcs_plan_require_calc::BeforeGenerate();
  UseTables(QStringLiteral("mrp"));
}

// The explosion took its tables and fields when it was built, so the next run must build its own.
void Tfrm_mcs_plan_capture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FExplosion.reset();
}

TVelProcessPlanSetup Tfrm_mcs_plan_capture::Setup() const {
  TVelProcessPlanSetup setup;
  setup.PlanTable = FPlanTable;
  setup.BomTable = FBOMTable;
  setup.ItemTable = FItemTable;
  // The vocabulary of the plan table, as the target's design names its fields.
  QStringList names;
  // Without a target schema or data definition the name list stays empty and is passed on as such.
  if (TVelFunctionSchema* target = TargetSchema(); target && target->Datas().Count() > 0)
    for (int i = 0; i < target->Datas().Default()->ElementCount(); ++i) names << target->Datas().Default()->Element(i)->FieldName();
  setup.Fields = TVelPlanFields::FromFieldNames(names);
  return setup;
}

// Takes over the base's tables and fields and switches only the kind of explosion.
TVelProcessPlanSetup Tfrm_mcs_plan_require_calc::Setup() const {
  TVelProcessPlanSetup setup = Tfrm_mcs_plan_capture::Setup();
  setup.Capture = false;
  return setup;
}

bool Tfrm_mcs_plan_capture::ExplodeRow() {
  if (FPlanTable.isEmpty()) BeforeGenerate();
  // Built once and used for the following rows too. Setup is virtual, so the form's own kind of
  // explosion is used. The callbacks hold this form's pointer, which is why the form owns the
  // object.
  if (!FExplosion) {
    auto insert = [this](TVelParameters& Session, QVariant& Rows) { return InsertTargetRecord(Session, Rows, true); };
    auto status = [this](const QString& Text) {
      if (TVelProgressIndicator* indicator = RunIndicator()) indicator->SetText(Text);
    };
    FExplosion =
        std::make_unique<TVelProcessPlanExplosion>(Setup(), VelSuiteLocation(*GlobalParam), GlobalParamstr(), insert, SelectSingleItem, status);
  }
  // The source row: what the hand-over mapped, and the plan columns of the
  // ticked row under their own names.
  TVelParameters source;
  source.AddParamstr(CaptureParam().Str());
  const TVelRecordsetPtr& rows = Grid()->DataSet();
  const int row = CurrentSourceRow();
  // With the plan table "mcs_plan" a column "mcs_plan_sCode" is passed as "sCode"; columns without
  // the prefix are left out. These values are set after the mapped ones and so replace those of
  // the same name.
  const QString prefix = FPlanTable + QLatin1Char('_');
  if (rows && row >= 0 && row < rows->RecordCount()) {
    const QStringList names = rows->FieldNames();
    for (int f = 0; f < names.size(); ++f)
      if (names[f].startsWith(prefix, Qt::CaseInsensitive)) source.SetValue(names[f].mid(prefix.size()), rows->ValueAt(row, f));
  }
  try {
    return FExplosion->Explode(source);
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
    return false;
  }
}

bool Tfrm_mcs_plan_capture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  ExplodeRow();
  // The ticked rows stay: a demand may be exploded again.
  return false;
}

// Hands the explosion's own result back, unlike the base, so a row that ran to its end counts as
// generated.
bool Tfrm_mcs_plan_require_calc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  return ExplodeRow();
}
