#pragma once
// The workshop's plan explosion: like TVelPlanExplosion it balances a
// source row into planned supply and explodes every stored supply of a made
// item into dependent demand, level by level through a cache, and in
// addition fixes for every production plan it meets the BOM it is made by
// (a process BOM, or in the requirement calculation a product BOM) and, in
// the plan capture, its routing. A choice with one candidate is taken
// without asking; a plan already naming one of its item's candidates is
// left as it is. Each choice is written to the plan at once.
//
// The planned supply is dated back from its demand by the item's lead time
// (iAdvance, rounded to whole days; a missing one counts as 0), its
// dependent demand carries the plan's date, so each level is dated back
// from its parent. Every stored record is shown (Append).
//
// The loop guard of the family holds: a dependent demand whose item is
// already on its parent's chain, or a chain deeper than 64 levels, stops
// the row with "料单层次过深，料单可能出现了循环引用的情况。".
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TVelParameters;

// The field names of one plan table's vocabulary: the item's code, name,
// spec, type and unit and the plan date. The workshop's tables use sCode …
// dTrxDate; a table whose design holds sItemCode uses sItemCode … and
// dEndDate.
struct TVelPlanFields {
  QString Code = QStringLiteral("sCode");
  QString Name = QStringLiteral("sName");
  QString Spec = QStringLiteral("sSpec");
  QString Type = QStringLiteral("sType");
  QString Uom = QStringLiteral("sUom");
  QString Date = QStringLiteral("dTrxDate");
  // The planners' column of the supply type (sMakeType) when the table has
  // one: a supply is then a 采购计划 or a 生产计划 of that supply type, as
  // the MRP calculation stores it; empty: the kind is the supply type
  // followed by 计划.
  QString MakeType;
  // The vocabulary of a table from the field names of its design.
  static TVelPlanFields FromFieldNames(const QStringList& Names);
  // A workshop name (sCode, sName, sSpec, sType, sUom, dTrxDate) in this vocabulary.
  QString Field(const QString& WorkshopName) const;
};

struct TVelProcessPlanSetup {
  QString PlanTable = QStringLiteral("mcs_plan");
  QString BomTable = QStringLiteral("mcs_bom");
  QString ItemTable = QStringLiteral("mcs_item");
  // True: the plan capture (process BOM and routing, "物料平衡运算",
  // "相关需求运算"); false: the requirement calculation (product BOM,
  // "产品物料平衡运算", "产品相关需求运算").
  bool Capture = true;
  TVelPlanFields Fields;
};

class TVelProcessPlanExplosion {
public:
  // Stores one record (Session: its values, operation "增加" on the plan
  // table); true and the stored row in Rows on success.
  using TInsert = std::function<bool(TVelParameters& Session, QVariant& Rows)>;
  // Asks for one of Items (SelectSingleItem); false when cancelled.
  using TChoose = std::function<bool(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value)>;
  using TStatus = std::function<void(const QString& Text)>;

  TVelProcessPlanExplosion(TVelProcessPlanSetup Setup, QString Location, QVariant Global, TInsert Insert, TChoose Choose,
                           TStatus Status = {});

  // Explodes one source row (its values by field name, rid included).
  // False when a choice was cancelled or its query or update failed: the
  // row stops there, records stored before stay. Raises EVelError for an
  // item without BOM or routing and on a loop.
  bool Explode(const TVelParameters& Source);
  int Stored() const { return FStored; }

  // ---- the steps, on the session of one plan record ----------------------
  bool ChooseProcessBOM(TVelParameters& Session);
  bool ChooseRouting(TVelParameters& Session);
  bool ChooseProductBOM(TVelParameters& Session);
  void SetProcessInfo(TVelParameters& Session);
  void CalcMaterialBalance(TVelParameters& Session, const QStringList& Chain);
  void CalcDependentDemand(TVelParameters& Session, const QStringList& Chain);
  void AddToCache(const QVariant& Rows, const QStringList& Chain);
  QVariant QueryItemInfo(TVelParameters& Session);

  // The plan date of a supply: Date less Advance days (rounded; empty or
  // unreadable: 0), as "YYYY-MM-DD"; an unreadable Date counts from Today.
  static QString LeadTimeDate(const QVariant& Date, const QVariant& Advance, const QDate& Today);
  // The twenty-five fields the level loop reads from every cached record,
  // in the workshop's names.
  static const QStringList& LevelFields();

private:
  struct TCached {
    QVariantList Values;  // LevelFields() in order
    QStringList Chain;
  };
  struct TChoice {
    const char* Status;
    const char* Logic;
    const char* Missing;
    const char* Field;
    const char* Caption;
    const char* Prompt;
    const char* Update;
  };
  bool Choose(TVelParameters& Session, const TChoice& Choice);
  bool Call(bool Update, TVelParameters& Session, QVariant& Rows);
  bool ChooseAll(TVelParameters& Session);
  QString ItemName(const TVelParameters& Session) const;
  QString Col(const QString& Table, const QString& Field) const { return Table + QLatin1Char('_') + Field; }
  void Stored(const QVariant& Rows, const QStringList& Chain);

  TVelProcessPlanSetup FSetup;
  QString FLocation;
  QVariant FGlobal;
  TInsert FInsert;
  TChoose FChoose;
  TStatus FStatus;
  std::vector<TCached> FCache;
  int FStored = 0;
};
