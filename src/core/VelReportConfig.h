#pragma once
// The dataset settings a report definition carries in its hidden text
// object "VELMOR_CONFIG": sort and filter of the rows it prints, and
// whether the rows are fetched again through a server logic with where and
// having conditions. TVelReportConfig reads and writes that XML block.
// Beside it, the dataset routines of the reports: clear a recordset, save
// and restore its sort, filter and current row.
#include "platform/ado/VelRecordset.h"

#include <QString>

class TVelReportConfig {
public:
  QString Sort;
  QString Filter;
  QString LogicName;
  QString HavingStr;
  bool Requery = false;
  QString WhereStr;

  // The block as XML text: root "Config", "DataSets", one "DataSet"
  // Name="Master" with Sort, Filter, Requery ("是"/"否"), LogicName,
  // WhereStr and HavingStr; one tab per level.
  QString Xml() const;
  // Reads a block: an empty text changes nothing; a block without
  // "DataSets" (or without a data set under it) keeps every value; the
  // first data set is read, a missing child reading as empty. Text that is
  // no XML raises EVelError with the parser's message.
  void SetXml(const QString& Text);
};

// The sort, filter and current row of a recordset, to put back after a
// report changed them.
struct TVelSavedDataSetState {
  QString Sort;
  QString Filter;
  TVelBookmark Bookmark = 0;
};

// Deletes every row of the recordset (none: nothing happens).
void ClearDataSet(TVelRecordset& DataSet);
void SaveDataSetState(const TVelRecordset& DataSet, TVelSavedDataSetState& State);
// Puts sort and filter back and returns to the saved row while it exists;
// never raises.
void RestoreDataSetState(TVelRecordset& DataSet, const TVelSavedDataSetState& State);
