#include "runtime/widgets/VelSheetManager.h"

#include "core/VelWildcardParser.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelRecordsetModel.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TVelSheetManager::TVelSheetManager(QWidget* AOwner, const TVelFunctionSchema& Schema) : QObject(AOwner), FSchema(Schema) {
  FPageControl = new QTabWidget(AOwner);
  if (AOwner) {
    auto* layout = AOwner->layout() ? AOwner->layout() : new QVBoxLayout(AOwner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPageControl);
  }
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int i) {
    if (i >= 0) ShowSheet(i);
  });
}

TVelSheetManager::~TVelSheetManager() = default;

void TVelSheetManager::Initialize() {
  const QSignalBlocker quiet(FPageControl);
  for (int i = 0; i < FSchema.Sheets().Count(); ++i) {
    const TVelSheetInfo* sheet = FSchema.Sheets().GetItem(i);
    if (!sheet->Visible()) continue;
    FVisibleSheetInfos << sheet;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageControl->addTab(page, sheet->Caption());
  }
  if (!FVisibleSheetInfos.isEmpty()) FPageControl->setCurrentIndex(0);
}

void TVelSheetManager::Refresh() {
  if (FPageControl->currentIndex() >= 0) ShowSheet(FPageControl->currentIndex());
}

QTableView* TVelSheetManager::Grid(int Index) const {
  const auto it = FMappings.find(Index);
  return it == FMappings.end() ? nullptr : it->second;
}

void TVelSheetManager::ShowSheet(int Index) {
  if (Index < 0 || Index >= FVisibleSheetInfos.size()) return;
  const TVelSheetInfo* sheet = FVisibleSheetInfos[Index];
  FActiveSheetInfo = sheet;
  QTableView* grid = Grid(Index);
  TVelRecordsetModel* model = nullptr;
  if (!grid) {
    QWidget* page = FPageControl->widget(Index);
    grid = new QTableView(page);
    model = new TVelRecordsetModel(grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    page->layout()->addWidget(grid);
    connect(grid, &QTableView::doubleClicked, this, [this, grid] { Q_EMIT DoubleClick(grid); });
    FMappings[Index] = grid;
  }
  model = static_cast<TVelRecordsetModel*>(grid->model());
  FActiveGrid = grid;

  // Each parameter is worked out with the ones before it already in the set.
  TVelParameters query(FSessionParam.Str());
  const TVelKeyValues& params = sheet->Parameters();
  for (int i = 0; i < params.Count(); ++i)
    query.SetValue(params.GetKey(i), ParseWildcards(&FGlobalParam, &query, &query, params.GetValueAt(i)));
  FGlobalParam.SetValue(QStringLiteral("数据信息.数据名称"), sheet->DataName());
  query.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));

  Tcio_sys_data proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(FGlobalParam.Str(), FRecordParam.Str(), query.Str(), rstno, rststr, rstrs) == 0) return;
  model->SetRecordset(VarToRecordset(rstrs));
  VelApplyElementColumns(grid, model, FSchema.Datas().Find(sheet->DataName()));
  if (model->rowCount() > 0) grid->selectRow(0);
}

QVariant TVelSheetManager::RetParamStr() const {
  if (!FActiveGrid) return QVariant();
  const auto* model = static_cast<const TVelRecordsetModel*>(FActiveGrid->model());
  const TVelRecordsetPtr& rows = model->Recordset();
  const int row = FActiveGrid->currentIndex().row();
  if (!rows || row < 0 || row >= rows->RecordCount()) return QVariant();
  TVelParameters out;
  for (int f = 0; f < rows->FieldCount(); ++f) out.SetValue(rows->FieldDef(f).Name, rows->ValueAt(row, f));
  return out.Str();
}
