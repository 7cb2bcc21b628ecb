/*
 * Shows a statement whose grid columns are worked out before any query runs. BuildGrid drops the
 * old grid and passes the source layout to BuildPivotLayout, which expands it and has
 * CreatePivotGrid make the new control. RunPivotQuery then fetches rows into rstrs, and
 * ShowPivotResult puts them into that grid, or does nothing when there is none. Toolbar and tree
 * actions run through VelRunStatementAction, which gets its way to the grid and the query from
 * Hooks.
 */
#include "statements/widgets/VelPivotStatementForm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "statements/VelPivotLayout.h"

TVelPivotStatementForm::TVelPivotStatementForm(QWidget* AOwner, bool IsMdiChild)
    : TVelBaseStatementForm(AOwner, IsMdiChild), FActionGrid(nullptr) {}

TVelPivotStatementForm::~TVelPivotStatementForm() {
  FDBGrid.reset();  // before the grid control it wraps
}

// The wrapper goes before the control it wraps, and the adapter is reset so that it keeps no
// pointer to the deleted control. The check comes after this, so a missing layout leaves the form
// without a grid.
void TVelPivotStatementForm::BuildGrid(const TVelGridInfo* SourceLayout) {
  FDBGrid.reset();
  delete FGridControl;
  FGridControl = nullptr;
  FActionGrid = TVelGridActionAdapter(nullptr);
  if (!SourceLayout) throw EVelError(QStringLiteral("GRID定义信息不存在，不能进行GRID的呈现"));
  BuildPivotLayout(*SourceLayout);
}

void TVelPivotStatementForm::BuildPivotLayout(const TVelGridInfo& SourceLayout) {
  TVelPivotConfig config;
  config.SetDimensionText(GetFunctionParam(QStringLiteral("多栏维度设置"), true).toString());
  const TVelDataInfo empty;
  const TVelDataInfo* data = FFunctionSchema ? FFunctionSchema->Datas().Default() : nullptr;
  TVelDataDicManager* dictionaries = DataDicManager();
  // The dictionary is looked up when the layout asks for values, not here, so it can still be
  // loaded below.
  TVelPivotLayout layout(data ? *data : empty, [dictionaries](const QString& name) {
    return dictionaries ? dictionaries->GetItem(name).Values() : QStringList();
  });
  // The order is fixed: classifying comes before the dictionary names are collected, and the
  // dictionaries must be loaded before the columns are expanded from their values.
  layout.ClassifyElements(config);
  if (dictionaries) dictionaries->Load(layout.DataDicNames(config));
  FGridInfo = layout.ExpandColumns(SourceLayout, config);
  CreatePivotGrid(*FGridInfo);
}

// When no control is made, the wrapper stays null too; the methods that use either one test for
// that.
void TVelPivotStatementForm::CreatePivotGrid(const TVelGridInfo& Layout) {
  FGridControl = CreateGridControl();
  if (!FGridControl) return;
  FActionGrid = TVelGridActionAdapter(FGridControl);
  FDBGrid = std::make_unique<TVelDBGrid>(FGridControl);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowMultiColumn(false);
  FDBGrid->Initialize(&Layout);
}

// An error while showing the rows counts as a failed query as well.
bool TVelPivotStatementForm::RunPivotQuery() {
  if (!ExecuteQuery(QStringLiteral("PivotQuery"), rstrs)) return false;
  try {
    ShowPivotResult(rstrs);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
  return true;
}

void TVelPivotStatementForm::ShowPivotResult(const QVariant& Recordset) {
  if (!FDBGrid) return;
  const TVelDataInfo empty;
  const TVelDataInfo* data = FFunctionSchema ? FFunctionSchema->Datas().Default() : nullptr;
  const TVelRecordsetPtr shown = VelPivotShownRows(data ? *data : empty, VarToRecordset(Recordset));
  if (shown)
    FDBGrid->SetRecordset(QVariant::fromValue(shown));
  else
    FDBGrid->_ClearRows();
  FDBGrid->SetSessionParamstr(SessionParamstr());
  // New rows have to be filtered again. Only the filter bit is passed, so this does not start
  // another query.
  if (FilterManager() && !FilterManager()->FilterString().isEmpty()) DoFilterChanged(fckFilter);
  ShowCount();
}

// The callbacks look at the grid when they are called, so they also work after it was rebuilt, and
// do nothing without one.
TVelStatementHooks TVelPivotStatementForm::Hooks() {
  TVelStatementHooks h;
  h.FillRecord = [this](TVelParameters& record) {
    if (FGridControl) AddGridColumnValues(FActionGrid, record);
  };
  h.Query = [this] { RunPivotQuery(); };
  h.AppendRows = [this](const QVariant& rows) {
    if (FDBGrid) FDBGrid->_AppendRecord(rows);
  };
  h.SetRecordset = [this](const QVariant& rows) {
    if (FGridControl) FGridControl->Set_RecordSet(rows);
  };
  return h;
}

void TVelPivotStatementForm::DoButtonClick(QObject*, const QString& ActionPath) {
  VelRunStatementAction(*this, TVelStatementKind::skMultiColumn, ActionPath, rstrs, Hooks());
}

// A node has no action path, so an empty one is passed, and the result variable is dropped.
void TVelPivotStatementForm::DoNodeClick(QObject*) {
  QVariant unused;
  VelRunStatementAction(*this, TVelStatementKind::skMultiColumn, QString(), unused, Hooks());
}

// A row filter alone does not query the server; a changed where or having condition does.
void TVelPivotStatementForm::DoFilterChanged(int Kinds) {
  if (Kinds & fckFilter) VelApplyStatementFilter(*this);
  if (Kinds & (fckWhere | fckHaving)) RunPivotQuery();
}
