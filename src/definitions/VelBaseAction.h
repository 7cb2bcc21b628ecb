#pragma once
// The base of every toolbar-button, tree-node and link-column action. A
// function schema names its actions by class name; the runtime creates
// them through the class registry (the root's constructor takes no
// arguments) and the script upload asks them for the name under which they
// are granted.
//
// An action gets the window's three parameter strings, its grid (through
// IVelActionGrid), its data-dictionary cache, repository and schema, and
// runs Execute. Execute of the base runs the grant check; record actions
// add the record-state check before they change a record. The business
// server enforces the same rules on every call: these checks are here for
// their messages.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"

class TVelDataDicManager;


// The query and maintain faces of a window, passed to actions unchanged.
class IVelDataQuery {
public:
  virtual ~IVelDataQuery() = default;
  // The rows of a named query ("QueryName" of the parameters) for the
  // reports printed from the window; false when the window has none.
  virtual bool QueryData(const QVariant& QueryParamStr, QVariant& Recordset) {
    Q_UNUSED(QueryParamStr);
    Q_UNUSED(Recordset);
    return false;
  }
};
class IVelDataMaintain {
public:
  virtual ~IVelDataMaintain() = default;
};

// What a window hands its actions: its grid, data-dictionary cache,
// repository, query and maintain faces, schema and the grant switch. The
// actions and the managers that make them hold one each.
class TVelActionContext {
public:
  IVelActionGrid* DBGrid() const { return FDBGrid; }
  void SetDBGrid(IVelActionGrid* Value) { FDBGrid = Value; }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  void SetDataDicManager(TVelDataDicManager* Value) { FDataDicManager = Value; }
  IVelDataRepository* DataRepository() const { return FDataRepository; }
  void SetDataRepository(IVelDataRepository* Value) { FDataRepository = Value; }
  IVelDataQuery* DataQuery() const { return FDataQuery; }
  void SetDataQuery(IVelDataQuery* Value) { FDataQuery = Value; }
  IVelDataMaintain* DataMaintain() const { return FDataMaintain; }
  void SetDataMaintain(IVelDataMaintain* Value) { FDataMaintain = Value; }
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(const TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  bool GrantControl() const { return FGrantControl; }
  void SetGrantControl(bool Value) { FGrantControl = Value; }
  // Gives all of it to another holder (an action being made).
  void AssignContextTo(TVelActionContext& Target) const { Target = *this; }

protected:
  IVelActionGrid* FDBGrid = nullptr;
  TVelDataDicManager* FDataDicManager = nullptr;
  IVelDataRepository* FDataRepository = nullptr;
  IVelDataQuery* FDataQuery = nullptr;
  IVelDataMaintain* FDataMaintain = nullptr;
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  bool FGrantControl = true;
};

// The global, record and session parameter sets of an action, or of a
// manager that hands them to its actions.
class TVelActionParameterSets {
public:
  virtual ~TVelActionParameterSets() = default;
  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  virtual void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  QVariant RecordParamstr() const { return RecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { RecordParam.SetStr(Value); }
  QVariant SessionParamstr() const { return SessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { SessionParam.SetStr(Value); }

protected:
  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
};

class TVelBaseAction : public IVelDataRepository, public TVelActionContext, public TVelActionParameterSets {
  VEL_ROOT_CLASS(TVelBaseAction)
public:
  // Empty global, record and session parameter sets and an empty action
  // description, all owned by the action; grant control on.
  TVelBaseAction();
  ~TVelBaseAction() override;
  TVelBaseAction(const TVelBaseAction&) = delete;
  TVelBaseAction& operator=(const TVelBaseAction&) = delete;

  // The action's own description; callers copy one into it with Assign.
  TVelActionInfo& ActionInfo() { return FActionInfo; }
  const TVelActionInfo& ActionInfo() const { return FActionInfo; }

  // The name the action is granted under: the caption of its description
  // (the empty text when it has none). Action kinds override it.
  QString GrantName() const { return GetGrantName(); }
  bool Enabled() const { return GetEnabled(); }
  QString ImageName() const { return GetImageName(); }

  virtual void Initialize() {}
  // The base runs the grant check and raises its refusal; otherwise arTrue.
  virtual TVelActionResult Execute(QVariant& rec);
  virtual void AfterExecute() {}
  // True for an action whose run the business server logs itself (with
  // what it did), so that the button's use is not logged a second time.
  virtual bool LogsItsOwnRun() const { return false; }

  // Repository: forwarded to DataRepository when set; otherwise the first
  // three work on the grid (false without one) and the rest answer false.
  bool AddToRepository(const QVariant& rec) override;
  bool UpdateToRepository(const QVariant& rec) override;
  bool RemoveFromRepository(int Id) override;
  bool HasRepositoryItemSelected() override;
  bool GetSelectedRepositoryIds(QList<int>& Ids) override;
  bool GetRepositoryParameters(QVariant& ParamStr) override;
  bool GetRepositoryParametersById(int Id, QVariant& ParamStr) override;
  void ClearRepository() override;

  // The refusal of the grant check; empty when the action may run.
  QString CheckGrant() const;
  // The refusal of the record-state check of the grid's current row;
  // empty when grant control is off or nothing refuses.
  QString CheckRecordState(const QString& Prefix, const QString& ActionName) const;
  // The grid's current row as a parameter string (Empty without a grid).
  QVariant GetCurrentRecordParamStr(const QString& Prefix) const;
  // Names this function as the source of a function the action opens.
  void AssignSourceInfo(TVelParameters& Parameters) const;

  // Passed as the session value "HCtrlID" of record actions' calls.
  QString HCtrlIDStr;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  virtual QString GetGrantName() const;
  // False without a grid or without a current row.
  virtual bool GetEnabled() const;
  virtual QString GetImageName() const { return QString(); }

private:
  TVelActionInfo FActionInfo;
};

// The grant check: empty for a user above level 2, a function of level 0
// or an empty grant name; otherwise "没有“X”的权限。" unless the name is
// one of the lines of "功能信息.功能权限" (capitals ignored).
QString VelCheckGrant(const TVelParameters& Global, const QString& GrantName);

// The record-state check of one row (fields under Prefix + "_" + column;
// a missing field or row reads as Empty). Empty when nothing refuses.
QString VelCheckRecordState(const TVelParameters& Global, const TVelRecordset* DataSet, int ViewRow,
                            const QString& Prefix, const QString& ActionName);
