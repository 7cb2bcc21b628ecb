#pragma once
// A data repository standing for a pivot screen in tests of the actions that
// work through one. Its records lie in a recordset under the business
// server's names ("<table>_<field>"); a test chooses which of them are
// selected (the first is the one a cell offers); what the actions hand back
// is kept: added records appended, a changed record replaced, a removed one
// dropped, each call counted.
//
//   TVelTestRepository repo(QStringLiteral("sys_period"));
//   repo.Load(grid->DataSet());          // the records as the window read them
//   repo.Select({rid});                  // the cell holding that record
//   action->SetDataRepository(&repo);    // the action reads and writes here
#include "definitions/VelDataRepository.h"

#include <QList>
#include <QString>

class TVelTestRepository : public IVelDataRepository {
public:
  explicit TVelTestRepository(QString Table);

  // Takes every record of Rows (their fields, when it has none yet; else by
  // field name); the selection is kept.
  void Load(const TVelRecordsetPtr& Rows);
  // The ids of the selected records; an empty list selects nothing.
  void Select(const QList<int>& Ids) { FSelected = Ids; }

  const QString& Table() const { return FTable; }
  // The record ids held, in their order.
  QList<int> Ids() const;
  bool Holds(int Id) const { return RowOf(Id) >= 0; }
  // A field of a held record by its short name; invalid when either is missing.
  QVariant Value(int Id, const QString& Field) const;

  // What the actions did.
  int AddCalls = 0;
  int UpdateCalls = 0;
  int RemoveCalls = 0;

  bool AddToRepository(const QVariant& rec) override;
  bool UpdateToRepository(const QVariant& rec) override;
  bool RemoveFromRepository(int Id) override;
  bool HasRepositoryItemSelected() override;
  bool GetSelectedRepositoryIds(QList<int>& Ids) override;
  // The first selected record, under its full and its short names.
  bool GetRepositoryParameters(QVariant& ParamStr) override;
  bool GetRepositoryParametersById(int Id, QVariant& ParamStr) override;
  void ClearRepository() override;

private:
  int RowOf(int Id) const;
  int IdAt(const TVelRecordset& Rows, int Row) const;
  QVariant RecordParamStr(int Row) const;

  QString FTable;
  TVelRecordsetPtr FRecords;
  QList<int> FSelected;
};
