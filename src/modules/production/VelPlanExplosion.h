#pragma once
// The requirement explosion of plan records, level by level: a source row
// (a demand) is balanced into planned supply by the business server, each
// stored supply of a made item is exploded one BOM level into dependent
// demand, and every record stored at one level is balanced and exploded at
// the next, until a level stores nothing. The server works out every
// quantity and date in its named logic; this side only names the logic,
// passes the current values, stores what comes back through Insert and
// keeps the stored records for the next level.
//
// Each cached record keeps the chain of item codes from the source row's
// item down to its own. A dependent demand whose item is already on its
// parent's chain, or a chain deeper than 64 levels, stops the row with
// "料单层次过深，料单可能出现了循环引用的情况。".
//
// The forms of the family (master schedule, MRP, workshop plans) differ in
// their tables and logic names (TVelPlanExplosionSetup) and in how a record
// is stored and shown (the Insert and Append callbacks).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TVelParameters;
class TVelRecordset;
using TVelRecordsetPtr = std::shared_ptr<TVelRecordset>;

// The answer's first row, or null when it has none.
TVelRecordsetPtr VelPlanFirstRow(const QVariant& Rows);
// The current row's value of Column, invalid when the answer has no such column.
QVariant VelPlanValue(const TVelRecordset& Rows, const QString& Column);

struct TVelPlanExplosionSetup {
  QString PlanTable = QStringLiteral("mps_plan");
  QString BomTable = QStringLiteral("mps_bom");
  QString ItemTable = QStringLiteral("mps_item");
  QString ItemLogic = QString::fromUtf8("物料信息查询");
  QString BalanceLogic = QString::fromUtf8("产品物料平衡运算");
  QString DependentLogic = QString::fromUtf8("产品相关需求运算");
  // The field of the record kind ("sKind"; "hSheet" in the tables that keep it there).
  QString KindField = QStringLiteral("sKind");
  // A dependent demand is stored only when "记录定位" finds none like it.
  bool Locate = true;
};

class TVelPlanExplosion {
public:
  // Stores one record with Session as its values ("会话信息.操作名称" =
  // "增加", "会话信息.操作表名" = the plan table); true and the stored row
  // in Rows on success. The caller reports a failure.
  using TInsert = std::function<bool(TVelParameters& Session, QVariant& Rows)>;
  // A stored production plan to show (the target grid of a form).
  using TAppend = std::function<void(const QVariant& Rows)>;
  using TStatus = std::function<void(const QString& Text)>;

  TVelPlanExplosion(TVelPlanExplosionSetup Setup, QString Location, QVariant Global, TInsert Insert, TAppend Append = {},
                    TStatus Status = {});

  // Explodes one source row (its values by field name, rid included).
  // Raises EVelError on an item without its row or supply type and on a
  // loop; records stored before stay.
  void Explode(const TVelParameters& Source);
  // Explodes a plan record stored already (the one-row answer of its
  // insert) from its dependent demand on; the source row gives the unit and
  // make number of the levels below.
  void ExplodeStored(const QVariant& Rows, const TVelParameters& Source);
  // Records stored since construction.
  int Stored() const { return FStored; }

  // ---- the steps, public so that the family's forms can call them -------
  // "物料信息查询" for the session's item; its row, none when unknown.
  QVariant QueryItemInfo(TVelParameters& Session);
  // The session's demand balanced into one planned supply (stored, cached).
  void CalcMaterialBalance(TVelParameters& Session, const TVelParameters& Source, const QStringList& Chain);
  // One BOM level of the session's stored supply as dependent demand.
  void CalcDependentDemand(TVelParameters& Session, const QStringList& Chain);
  // Stored rows for the next level, each with the chain of its item.
  void AddToCache(const QVariant& Rows, const QStringList& Chain);

private:
  struct TCached {
    QVariantList Values;  // CachedFields() in order
    QStringList Chain;
  };
  static const QStringList& CachedFields();
  bool Query(TVelParameters& Session, QVariant& Rows);
  // Balances and explodes the cached records level by level until a level stores nothing.
  void RunLevels(const TVelParameters& Source);
  void Stored(const QVariant& Rows, const QStringList& Chain);
  QString Column(const QString& Table, const char* Field) const;

  TVelPlanExplosionSetup FSetup;
  QString FLocation;
  QVariant FGlobal;
  TInsert FInsert;
  TAppend FAppend;
  TStatus FStatus;
  std::vector<TCached> FCache;
  int FStored = 0;
};
