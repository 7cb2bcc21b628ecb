#pragma once
// TVelBook (记帐): posts each selected record of the grid through the data
// service's Book. The server answers which functions receive postings
// (GetBookInfo, "sBookName" = "记帐"); the action loads each one's schema
// once and sends their data descriptions under the suffix "_" + name with
// every posting, one call per record, in a progress window. The server
// runs only its own designs of those functions.
#include "core/VelCollections.h"
#include "runtime/widgets/VelActionButton.h"

class TVelFunctionSchema;
class TVelProgressIndicator;

class TVelBook : public TVelActionButton {
  VEL_CLASS(TVelBook, TVelActionButton)
public:
  TVelBook();
  ~TVelBook() override;

  TVelActionResult Execute(QVariant& rec) override;

  // True once the posting information has arrived (a failed request is
  // asked again at the next run).
  bool HasInit() const { return FHasInit; }
  // Function name → schema of each posting function, owned.
  const TVelObjectList<TVelFunctionSchema>& Schemas() const { return FSchemas; }

protected:
  bool GetEnabled() const override { return true; }
  // The posting loop, run inside the progress window.
  void BookRecords(TVelProgressIndicator* Indicator);
  // Loads a posting function's definition into its schema (whose global
  // values name it); the base downloads its script.
  virtual void InitializeSchema(TVelFunctionSchema& Schema);

private:
  void LoadBookInfo();

  bool FHasInit = false;
  int FBooked = 0;  // records posted by the current run
  TVelObjectList<TVelFunctionSchema> FSchemas;
  QString FTableName;
};
