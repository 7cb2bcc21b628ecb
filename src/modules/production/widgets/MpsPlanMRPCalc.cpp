#include "modules/production/widgets/MpsPlanMRPCalc.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/production/VelPlanExplosion.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

TfrmMpsPlanMRPCalc::TfrmMpsPlanMRPCalc(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

TfrmMpsPlanMRPCalc::~TfrmMpsPlanMRPCalc() = default;

TVelPlanExplosionSetup TfrmMpsPlanMRPCalc::Setup() const { return TVelPlanExplosionSetup(); }

void TfrmMpsPlanMRPCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
  auto insert = [this](TVelParameters& Session, QVariant& Rows) { return InsertTargetRecord(Session, Rows, false); };
  auto append = [this](const QVariant& Rows) { AppendGeneratedRecord(Rows, true); };
  FExplosion = std::make_unique<TVelPlanExplosion>(Setup(), VelSuiteLocation(*GlobalParam), GlobalParamstr(), insert, append);
}

void TfrmMpsPlanMRPCalc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FExplosion.reset();
}

bool TfrmMpsPlanMRPCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  if (!FExplosion) BeforeGenerate();
  // The source row: what the hand-over mapped, and the plan columns of the
  // ticked row under their own names (rid, sKind, sVocno, sItemCode …).
  TVelParameters source(CaptureParam().Str());
  const TVelRecordsetPtr& rows = Grid()->DataSet();
  const int row = CurrentSourceRow();
  const QString prefix = Setup().PlanTable + QLatin1Char('_');
  if (rows && row >= 0 && row < rows->RecordCount()) {
    const QStringList names = rows->FieldNames();
    for (int f = 0; f < names.size(); ++f)
      if (names[f].startsWith(prefix, Qt::CaseInsensitive)) source.SetValue(names[f].mid(prefix.size()), rows->ValueAt(row, f));
  }
  try {
    FExplosion->Explode(source);
    return true;
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
    return false;
  }
}
