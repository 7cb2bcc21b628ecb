/*
 * Fills the steps of the capture window for a hand-over along a data relation. InitCapture finds
 * the relation's name, has the server check it and loads it into FRelationInfo, on which the field
 * mappings, the grid and the query then depend. CreateTargetSchema must run before
 * LoadFieldMappings and CreateDataGrid, because both look up target fields in FTargetSchema. The
 * mappings and the grid must also agree on the "__Owed" column names, since a balance field is
 * filled from such a column.
 */
#include "workflow/widgets/sys_data_capture_frm.h"

#include "base/VelError.h"
#include "core/VelRelations.h"
#include "core/cio_sys_check.h"
#include "core/cio_sys_query.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/VelSchemaProvider.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace sys_data_capture_frm_cpp {

// Appended to a source column's name to form the column of what is still owed: "num" gives
// "num__Owed". Changing it in one place only would part the mapping from its grid column.
const QString kOwed = QStringLiteral("__Owed");

// Null stands for a field the target does not have, and also for a missing schema or one without
// data, so callers need a single test.
const TVelElementInfo* TargetElement(const TVelFunctionSchema* Target, const QString& FullName) {
  if (!Target || Target->Datas().Count() == 0) return nullptr;
  return Target->Datas().Default()->FindElement(FullName);
}

}  // namespace sys_data_capture_frm_cpp

using namespace sys_data_capture_frm_cpp;

Tfrm_sys_data_capture::Tfrm_sys_data_capture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

Tfrm_sys_data_capture::~Tfrm_sys_data_capture() = default;

void Tfrm_sys_data_capture::InitCapture() {
  Tfrm_sys_capture::InitCapture();
  FSourceDataName = GlobalParam->GetValue(QStringLiteral("功能信息.数据名称")).toString();
  // The wording is crossed: 来源 means the function that opened this window, which is the target of
  // the hand-over.
  FTargetDataName = GlobalParam->GetValue(QStringLiteral("功能信息.来源数据名称")).toString();
  QString relation;
  // A relation named in the function parameters wins over the derived name. Trimming makes a
  // parameter of blanks count as not given.
  if (const TVelParameterInfo* p = FFunctionSchema->Parameters().Find(QStringLiteral("关系名称"))) relation = p->Value().trimmed();
  // For system S, target data T and source data D the name becomes "S-数据对数据-T-D". Without a target
  // name nothing is derived and the error below is raised.
  if (relation.isEmpty() && !FTargetDataName.isEmpty())
    relation = QStringLiteral("%1-数据对数据-%2-%3")
                   .arg(GlobalParam->GetValue(QStringLiteral("功能信息.所属系统")).toString(), FTargetDataName, FSourceDataName);
  if (relation.isEmpty())
    throw EVelError(QStringLiteral("未定义当前交接所依赖的关系名称，请在功能参数中定义参数“关系名称”"));
  // Must be set before the check, which receives the session parameters as a string.
  SessionParam().SetValue(QStringLiteral("RelationName"), relation);
  Tcio_sys_check check(VelSuiteLocation(*GlobalParam));
  check.SetSilenceMode(true);
  if (check.CaptureCheck(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) throw EVelError(rststr);
  FRelationInfo = std::make_unique<TVelRelationInfo>();
  // Declared outside the if because provider may point to it until GetRelationInfo has returned.
  // It serves when there is no shared provider, and then needs the global parameters first.
  TVelSchemaProvider own;
  TVelSchemaProvider* provider = VelSchemaProvider();
  if (!provider) {
    own.SetGlobalParamstr(GlobalParamstr());
    provider = &own;
  }
  provider->GetRelationInfo(relation, *FRelationInfo);
}

void Tfrm_sys_data_capture::CreateTargetSchema() {
  // Works on a copy, so that naming the opening function here leaves the form's own GlobalParam on
  // the capture function.
  TVelParameters global(GlobalParamstr());
  global.SetValue(QStringLiteral("功能信息.功能名称"), GlobalParam->GetValue(QStringLiteral("功能信息.来源功能")));
  FTargetSchema = std::make_shared<TVelFunctionSchema>();
  FTargetSchema->SetGlobalParamstr(global.Str());
  FTargetSchema->Initialize();
}

void Tfrm_sys_data_capture::LoadFieldMappings() {
  Tfrm_sys_capture::LoadFieldMappings();
  if (!FRelationInfo) return;
  for (int i = 0; i < FRelationInfo->FieldCount(); ++i) {
    const TVelRelationFieldInfo* pair = FRelationInfo->Field(i);
    // In a pair, SrcFieldName is the target's field and DestFieldName the source column, so the
    // mapping runs from Dest to Src. A pair whose field the target lacks gives no mapping.
    const TVelElementInfo* e = TargetElement(FTargetSchema.get(), pair->SrcFieldName());
    if (!e) continue;
    const QString source = pair->DestFieldName() + (pair->FieldKind() == rfkBalance ? kOwed : QString());
    AddFieldMapping(e->FieldName(), source, mskField, false, mtAssign);
  }
}

void Tfrm_sys_data_capture::CreateDataGrid() {
  const TVelGridInfo* source = FFunctionSchema->Grids().Default();
  FGridInfo = std::make_unique<TVelGridInfo>();
  FGridInfo->SetName(source->Name());
  FGridInfo->SetAllowSort(source->AllowSort());
  const auto add = [this](const TVelGridColumnInfo& From, const QString& FullName, const QString& Caption) {
    // The first column of a name wins; a later one is dropped. The index is taken from the count
    // just before adding, so dropped columns leave no gaps.
    if (FGridInfo->FindColumn(FullName)) return;
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->Assign(From);
    column->SetFullName(FullName);
    column->SetCaption(Caption);
    column->SetIndex(FGridInfo->ColumnCount());
    FGridInfo->AddColumn(std::move(column));
  };
  // Adds two columns formatted like the source column. With source "num" and target "qty"
  // captioned "数量", they are "qty" under "数量" and "num__Owed" under "需数量". If the target lacks the
  // field, the source caption is used instead.
  const auto balancePair = [&](const TVelGridColumnInfo& From, const TVelRelationFieldInfo& Pair) {
    const TVelElementInfo* e = TargetElement(FTargetSchema.get(), Pair.SrcFieldName());
    const QString caption = e ? e->Caption() : From.Caption();
    add(From, Pair.SrcFieldName(), caption);
    add(From, Pair.DestFieldName() + kOwed, QStringLiteral("需") + caption);
  };
  // A balance relation shows just the columns its pairs name, in the order of the relation; a pair
  // without a source column is passed over.
  if (FRelationInfo && FRelationInfo->Kind() == rkBalance) {
    for (int i = 0; i < FRelationInfo->FieldCount(); ++i) {
      const TVelRelationFieldInfo* pair = FRelationInfo->Field(i);
      const TVelGridColumnInfo* column = source->FindColumn(pair->DestFieldName());
      if (!column) continue;
      add(*column, column->FullName(), column->Caption());
      if (pair->FieldKind() == rfkBalance) balancePair(*column, *pair);
    }
  } else {
    // Otherwise all source columns appear in their own order, and a column takes its extra pair
    // from the first balance field that matches it, ignoring case. Without a relation the inner
    // loop does not run.
    for (int c = 0; c < source->ColumnCount(); ++c) {
      const TVelGridColumnInfo* column = source->Column(c);
      add(*column, column->FullName(), column->Caption());
      for (int i = 0; FRelationInfo && i < FRelationInfo->FieldCount(); ++i) {
        const TVelRelationFieldInfo* pair = FRelationInfo->Field(i);
        if (pair->FieldKind() != rfkBalance || pair->DestFieldName().compare(column->FullName(), Qt::CaseInsensitive) != 0) continue;
        balancePair(*column, *pair);
        break;
      }
    }
  }
  FDataGrid->SetGlobalParamstr(GlobalParamstr());
  FDataGrid->SetShowCheckColumn(true);
  FDataGrid->Initialize(FGridInfo.get());
}

void Tfrm_sys_data_capture::QuerySourceData() {
  TVelParameters& session = SessionParam();
  session.SetValue(QStringLiteral("RelationName"), FRelationInfo ? FRelationInfo->Name() : QString());
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
  // Cleared first so that no message or rows of an earlier query remain in these members. When the
  // call returns 0, ShowRows is not called.
  rststr.clear();
  rstrs = QVariant();
  if (proxy.CaptureQuery(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 0) ShowRows(rstrs);
}
