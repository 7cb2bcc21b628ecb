#pragma once
// "追溯": the trace window of one record. The record's main values sit in
// read-only edits at the top; below, one tab per trace definition of the
// function (only those whose traced function the user may use), each
// loaded once, the first time it shows: the traced function's named query
// for the record, in a grid of that function's default grid. "打印" prints
// the reports of the print function, "存档" saves the shown tab to a
// spreadsheet.
#include "core/VelCollections.h"
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelBaseAction.h"

#include <memory>
#include <vector>

class QTabWidget;
class QToolButton;
class QWidget;
class TVelDBGrid;

// A loaded tab: the traced function's schema and its grid.
class TVelTraceItem {
public:
  TVelTraceItem();
  ~TVelTraceItem();
  std::unique_ptr<TVelFunctionSchema> Schema;
  std::unique_ptr<TVelDBGrid> DBGrid;
};

class Tfrm_sys_trace : public TVelForm, public IVelDataQuery {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_trace, TVelForm)

public:
  explicit Tfrm_sys_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_trace() override;

  // The schema's trace list (borrowed; it outlives the window).
  void SetTraces(const TVelOwnedList<TVelTraceInfo>* Value) { FTraces = Value; }
  QVariant RecordParamstr() const { return FRecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { FRecordParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }

  // A read-only edit of 140 by 20 labelled Caption, four to a line from
  // the left 70 in steps of 210, lines 25 apart.
  void AddInfoItem(const QString& Caption, const QString& Value);
  // The print function's schema, one tab per usable trace, the size.
  bool FormInit() override;
  // The rows of the trace named by "QueryName" for the reports.
  bool QueryData(const QVariant& QueryParamStr, QVariant& Recordset) override;

  QWidget* InfoPanel() const { return pnl_info; }
  QTabWidget* PageControl() const { return pgcMain; }
  // The trace of tab Index (tabs of traces the user may not use are left out).
  const TVelTraceInfo* TabTrace(int Index) const;
  // The loaded item of tab Index, or nullptr.
  TVelTraceItem* OpenedItem(int Index) const;
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema.get(); }
  // The name "存档" offers for the active tab.
  QString ProposedFileName() const;
  // "打印" and "存档" as the buttons run them.
  void Print();
  void SaveToFile();

  QToolButton* btnPrint;
  QToolButton* btnSave;
  QToolButton* btnClose;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void TabChanged(int Index);
  void LoadTab(int Index);

  QWidget* pnl_info;
  QTabWidget* pgcMain;
  const TVelOwnedList<TVelTraceInfo>* FTraces = nullptr;
  std::vector<const TVelTraceInfo*> FTabTraces;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  TVelObjectList<TVelTraceItem> FOpenedTraceItems;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  int FControlLeft = 70;
  int FControlTop = 15;
  int FControlCount = 0;
};

// True when the logged-on user's catalogue holds the function.
bool VelUserMayUseFunction(const QVariant& GlobalParamstr, const QString& FunctionName);
