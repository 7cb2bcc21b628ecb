#pragma once
// The sheets (表单页) of a function schema as tabs: a grid per visible
// sheet, made the first time its tab shows, and a query of the sheet's data
// object every time it shows, with the sheet's parameters worked out in
// order from the context (a later parameter may use an earlier one).
#include "core/VelParameters.h"
#include "core/VelOwnedList.h"

#include <QObject>
#include <QVector>
#include <map>

class QTabWidget;
class QTableView;
class QWidget;
class TVelFunctionSchema;
class TVelSheetInfo;
class TVelRecordsetModel;

class TVelSheetManager : public QObject {
  Q_OBJECT

public:
  // Builds the page control on AOwner; Schema (borrowed) gives the sheets
  // and the data objects whose elements describe the grids.
  TVelSheetManager(QWidget* AOwner, const TVelFunctionSchema& Schema);
  ~TVelSheetManager() override;

  QVariant GlobalParamStr() const { return FGlobalParam.Str(); }
  void SetGlobalParamStr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant SessionParamStr() const { return FSessionParam.Str(); }
  void SetSessionParamStr(const QVariant& Value) { FSessionParam.SetStr(Value); }

  // One tab per visible sheet, in order; the first becomes active.
  void Initialize();
  // Queries the active sheet again.
  void Refresh();
  // Every field of the active grid's current row under its name; Empty when
  // no sheet has shown or the grid has no current row.
  QVariant RetParamStr() const;
  const TVelSheetInfo* ActiveSheetInfo() const { return FActiveSheetInfo; }

  QTabWidget* PageControl() const { return FPageControl; }
  int SheetCount() const { return int(FVisibleSheetInfos.size()); }
  // The grid of a tab, null until it has shown.
  QTableView* Grid(int Index) const;
  QTableView* ActiveGrid() const { return FActiveGrid; }

Q_SIGNALS:
  // A sheet's grid was double-clicked (sender: the grid).
  void DoubleClick(QTableView* Grid);

private:
  void ShowSheet(int Index);

  const TVelFunctionSchema& FSchema;
  QVector<const TVelSheetInfo*> FVisibleSheetInfos;
  std::map<int, QTableView*> FMappings;  // tab -> grid, owned through the tab pages
  QTabWidget* FPageControl = nullptr;
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  QTableView* FActiveGrid = nullptr;
  const TVelSheetInfo* FActiveSheetInfo = nullptr;
};
