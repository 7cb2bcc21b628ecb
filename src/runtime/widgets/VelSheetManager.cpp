/*
 * Shows the visible sheets of a function schema as tabs and loads a sheet when its tab comes up. A
 * tab change or a Refresh leads to ShowSheet, which makes the grid on first use, works out the
 * query parameters and puts the result in the grid. The tab index ties the page, the sheet info
 * and the grid together. Initialize builds the tabs without querying, so the first sheet needs a
 * Refresh after the parameters are set.
 */
#include "runtime/widgets/VelSheetManager.h"

#include "base/VelError.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDBGridColumns.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/dialogs/VelDialogs.h"

#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Uses the owner's layout when it has one and makes one otherwise. The handler ignores -1, which
// QTabWidget reports when no tab is left.
TVelSheetManager::TVelSheetManager(QWidget* AOwner, const TVelFunctionSchema& Schema) : QObject(AOwner), FSchema(Schema) {
  FPageControl = new QTabWidget(AOwner);
  if (AOwner) {
    auto* layout = AOwner->layout() ? AOwner->layout() : new QVBoxLayout(AOwner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPageControl);
  }
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int i) {
    if (i < 0) return;
    // A tab change comes from the event loop: an error is shown, not thrown.
    try {
      ShowSheet(i);
    } catch (const EVelError& e) {
      VelDialogs::ShowError(e.Message());
    }
  });
}

TVelSheetManager::~TVelSheetManager() = default;

void TVelSheetManager::Initialize() {
  // Adding the first tab makes QTabWidget emit currentChanged. Blocked, it cannot start a query
  // while the pages are still being built.
  const QSignalBlocker quiet(FPageControl);
  for (int i = 0; i < FSchema.Sheets().Count(); ++i) {
    const TVelSheetInfo* sheet = FSchema.Sheets().GetItem(i);
    if (!sheet->Visible()) continue;
    // Appended together with its tab, so list and tab indexes agree: with A, a hidden B and C, the
    // list is A, C and C sits at tab 1.
    FVisibleSheetInfos << sheet;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageControl->addTab(page, sheet->Caption());
  }
  if (!FVisibleSheetInfos.isEmpty()) FPageControl->setCurrentIndex(0);
}

// Calls ShowSheet outside the tab handler's catch, so errors reach the caller here.
void TVelSheetManager::Refresh() {
  if (FPageControl->currentIndex() >= 0) ShowSheet(FPageControl->currentIndex());
}

TVelDBGrid* TVelSheetManager::Grid(int Index) const {
  const auto it = FMappings.find(Index);
  return it == FMappings.end() ? nullptr : it->second.get();
}

void TVelSheetManager::ShowSheet(int Index) {
  if (Index < 0 || Index >= FVisibleSheetInfos.size()) return;
  const TVelSheetInfo* sheet = FVisibleSheetInfos[Index];
  FActiveSheetInfo = sheet;
  TVelDBGrid* grid = Grid(Index);
  if (!grid) {
    std::unique_ptr<TVelDBGrid> made = TVelDBGrid::CreateOnParent(FPageControl->widget(Index));
    grid = made.get();
    TVELDBGrids* control = grid->DBGrid();
    control->View()->setSelectionMode(QAbstractItemView::SingleSelection);
    control->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-click on a row, in the scrolling or the frozen columns.
    for (QTableView* view : {static_cast<QTableView*>(control->View()), control->View()->FrozenView()})
      connect(view, &QTableView::doubleClicked, this, [this, control] { Q_EMIT DoubleClick(control); });
    // The map now owns the grid; the raw pointer in grid stays valid, because moving a unique_ptr
    // does not move its object.
    FMappings[Index] = std::move(made);
    grid->SetGlobalParamstr(FGlobalParam.Str());
    grid->SetAllowSaveFormat(false);
    grid->InitializeFromDataName(sheet->DataName());
  }
  FActiveGrid = grid;

  // Each parameter is worked out with the ones before it already in the set.
  TVelParameters query(FSessionParam.Str());
  // The values go into query, a copy of the session parameters, so one sheet's parameters do not
  // carry over to the next.
  const TVelKeyValues& params = sheet->Parameters();
  for (int i = 0; i < params.Count(); ++i)
    query.SetValue(params.GetKey(i), ParseWildcards(&FGlobalParam, &query, &query, params.GetValueAt(i)));
  FGlobalParam.SetValue(QStringLiteral("数据信息.数据名称"), sheet->DataName());
  query.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));

  Tcio_sys_data proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A zero result leaves the grid with the rows it had, though the sheet is already the active
  // one.
  if (proxy.query(FGlobalParam.Str(), FRecordParam.Str(), query.Str(), rstno, rststr, rstrs) == 0) return;
  grid->SetRecordset(rstrs);
}

QVariant TVelSheetManager::RetParamStr() const {
  if (!FActiveGrid || FActiveGrid->RowIsEmpty()) return QVariant();
  const TVelRecordsetPtr& rows = FActiveGrid->DataSet();
  // _Row() counts from 1 and the recordset from 0, so grid row 1 reads record 0; a 0 becomes -1
  // and is turned away below.
  const int row = FActiveGrid->_Row() - 1;
  if (!rows || row < 0 || row >= rows->RecordCount()) return QVariant();
  TVelParameters out;
  for (int f = 0; f < rows->FieldCount(); ++f) {
    const QString name = rows->FieldDef(f).Name;
    // The tick column is the grid's own and not part of the record, so it is left out.
    if (!VelIsSelectColName(name)) out.SetValue(name, rows->ValueAt(row, f));
  }
  return out.Str();
}
