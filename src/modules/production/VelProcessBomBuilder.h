#pragma once
// A product's process BOM from its routing and its product BOM: one voucher
// of kind "工艺料单" per process, walked in ascending sOrderNo. The first
// voucher holds the product BOM's rows, the output placed at the first
// process and the inputs without process; voucher k holds the output at
// process k and the product's own input from process k-1. The first row of
// each voucher goes in without a number and the business server numbers
// it; the voucher's later rows carry that number (the answer's
// "<table>_sVocno").
//
// With two or more routings the user chooses one ("工艺编号选择"). The
// server's answers are read through Query (named logics "生产工艺查询" and
// "产品料单查询" on the BOM table) and rows stored through Insert.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TVelParameters;

class TVelProcessBomBuilder {
public:
  // One call with Session's values; true and the answer in Rows on success.
  using TCall = std::function<bool(TVelParameters& Session, QVariant& Rows)>;
  using TChoose = std::function<bool(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value)>;
  using TInform = std::function<void(const QString& Text)>;
  // Before each process row: false when the user cancelled. Step tells the position and count.
  using TProgress = std::function<bool(int Position, int Count)>;

  struct TProcess {
    QString Vocno, OrderNo, ProcName, Phase, Store;
  };

  TVelProcessBomBuilder(QString TableName, TCall Query, TCall Insert, TChoose Choose, TInform Inform, TProgress Progress = {});

  // The product's process BOM from the capture values (its item as sCode …
  // sUom); true when it is complete.
  bool Generate(const TVelParameters& Capture);
  // The routing of the product of Session into Processes (one routing,
  // chosen when there are several); false when generation may not go on.
  bool LoadRouting(TVelParameters& Session);
  // The routing rows in walking order (ascending sOrderNo, numbers by value).
  static std::vector<TProcess> Walk(std::vector<TProcess> Rows);

  const std::vector<TProcess>& Processes() const { return FProcesses; }
  const QString& TableName() const { return FTableName; }

private:
  bool InsertRow(TVelParameters& Session, QString* Vocno);
  void SetProcess(TVelParameters& Session, const TProcess* Process, const QString& Store);

  QString FTableName;
  TCall FQuery;
  TCall FInsert;
  TChoose FChoose;
  TInform FInform;
  TProgress FProgress;
  std::vector<TProcess> FProcesses;
};
