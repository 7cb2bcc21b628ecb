#pragma once
// The sheets (表单页) of a function schema as tabs: a record grid per
// visible sheet, made the first time its tab shows from the elements of the
// sheet's data object, and a query of that data object every time it shows,
// with the sheet's parameters worked out in order from the context (a later
// parameter may use an earlier one).
#include "core/VelParameters.h"

#include <QObject>
#include <QVector>
#include <map>
#include <memory>

class QTabWidget;
class QWidget;
class TVelDBGrid;
class TVELDBGrids;
class TVelFunctionSchema;
class TVelSheetInfo;

class TVelSheetManager : public QObject {
  Q_OBJECT

public:
  // Builds the page control on AOwner; Schema (borrowed) gives the sheets.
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
  TVelDBGrid* Grid(int Index) const;
  TVelDBGrid* ActiveGrid() const { return FActiveGrid; }

Q_SIGNALS:
  // A row of a sheet's grid was double-clicked (the grid control).
  void DoubleClick(TVELDBGrids* Grid);

private:
  // Raises what the grid or the query raise.
  void ShowSheet(int Index);

  const TVelFunctionSchema& FSchema;
  QVector<const TVelSheetInfo*> FVisibleSheetInfos;
  // Tab -> grid; the grid controls belong to the tab pages.
  std::map<int, std::unique_ptr<TVelDBGrid>> FMappings;
  QTabWidget* FPageControl = nullptr;
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  TVelDBGrid* FActiveGrid = nullptr;
  const TVelSheetInfo* FActiveSheetInfo = nullptr;
};
