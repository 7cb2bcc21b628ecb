#pragma once
// The MRP and MES plan calculation, level by level with a preview: the
// ticked plan, read again by its rid, starts the cache. For each level
// every cached record is balanced into a preview row (the quantity to
// supply with the open supply and the available balance beside it); the
// user confirms the level in the preview, and only then are its plans
// stored and their dependent demand exploded into the cache of the next
// level. Cancelling a preview ends the row; the levels confirmed before
// stay stored.
//
// The loop guard of the family holds: a dependent demand whose item is
// already on its parent's chain, or a chain deeper than 64 levels, stops
// the row with "料单层次过深，料单可能出现了循环引用的情况。".
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TVelParameters;
class TVelRecordset;
using TVelRecordsetPtr = std::shared_ptr<TVelRecordset>;

struct TVelMrpPlanCalcSetup {
  QString PlanTable = QStringLiteral("mrp_plan");
  QString BomTable = QStringLiteral("mrp_bom");
  QString ItemTable = QStringLiteral("mrp_item");
  // False: the MRP calculation (kind in sKind, the item's supply type from
  // "物料信息查询", "产品物料平衡运算" / "产品相关需求运算", production plans
  // shown). True: MES (kind in hSheet, the supply type carried in the
  // cache's column sProvType, "物料平衡运算" / "相关需求运算" with the
  // capture function's own globals, nothing shown).
  bool Mes = false;
};

class TVelMrpPlanCalc {
public:
  // A query; Own: with the capture function's own globals (else the form's).
  using TQuery = std::function<bool(bool Own, TVelParameters& Session, QVariant& Rows)>;
  using TInsert = std::function<bool(TVelParameters& Session, QVariant& Rows)>;
  // Shows the level's preview rows; true when confirmed.
  using TPreview = std::function<bool(const TVelRecordsetPtr& Rows)>;
  using TAppend = std::function<void(const QVariant& Rows)>;
  using TText = std::function<void(const QString& Text)>;

  TVelMrpPlanCalc(TVelMrpPlanCalcSetup Setup, TQuery Query, TInsert Insert, TPreview Preview, TAppend Append = {}, TText Status = {},
                  TText Inform = {});

  // Plans the plan record Rid through every level the user confirms.
  // Raises EVelError for an item without its row or supply type and on a
  // loop; what was stored stays.
  void Run(qint64 Rid);
  // The ticked plan into the cache; false (and the message) when it is gone.
  bool LoadPlan(qint64 Rid);
  // One level: balance, preview, generation. False when nothing was confirmed.
  bool ProcessLevel();
  int Stored() const { return FStored; }
  int Levels() const { return FLevels; }
  // A column into the session: the plan table's prefix dropped (capitals ignored).
  QString SessionName(const QString& Column) const;

private:
  void AddToCache(const QVariant& Rows, const QStringList& Chain, const QString& ProvType);
  void CalcDependentDemand(TVelParameters& Session, const QStringList& Chain);
  void RowToSession(const TVelRecordset& Rows, int Row, TVelParameters& Session) const;
  QString Col(const QString& Table, const char* Field) const;

  TVelMrpPlanCalcSetup FSetup;
  TQuery FQuery;
  TInsert FInsert;
  TPreview FPreview;
  TAppend FAppend;
  TText FStatus;
  TText FInform;
  TVelRecordsetPtr FCache;
  std::vector<QStringList> FChains;  // per cache row
  int FStored = 0;
  int FLevels = 0;
};
