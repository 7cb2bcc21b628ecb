#pragma once
// Small routines over a dataset that many windows share: saving and
// restoring its position and filter, the distinct values of a field, and
// setting one field of every row that matches a condition.
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <memory>
#include <vector>

class TVelDataSetHandler {
public:
  // A saved position and filter of a dataset.
  class TVelDataSetState {
  public:
    TVelDataSetState(TVelBookmark bookmark, QString filter) : FBookmark(bookmark), FFilter(std::move(filter)) {}
    TVelBookmark Bookmark() const { return FBookmark; }
    const QString& Filter() const { return FFilter; }

  private:
    TVelBookmark FBookmark;
    QString FFilter;
  };

  TVelDataSetHandler() = default;
  TVelDataSetHandler(const TVelDataSetHandler&) = delete;
  TVelDataSetHandler& operator=(const TVelDataSetHandler&) = delete;

  // Saves the bookmark and filter; the id is the number of states saved so
  // far, so states are restored in the reverse order of saving.
  int SaveState(TVelRecordset& dataSet);
  // Takes the state of that id out, brings its filter back (none for an
  // empty text) and goes to its row. An unknown id raises.
  void RestoreState(TVelRecordset& dataSet, int stateId);
  int StateCount() const { return int(FDataSetStates.size()); }

  // The distinct values of a field as texts, in the order they first
  // appear, over the rows the filter (when not empty) shows. The dataset's
  // state comes back afterwards, also on an error (a missing field raises).
  // The list stays valid as long as the handler.
  const QStringList& GroupBy(TVelRecordset& dataSet, const QString& fieldName, const QString& filter);
  // The same for a recordset in a variant: Null, Empty or no rows give an
  // empty list.
  const QStringList& GroupBy(const QVariant& recordset, const QString& fieldName, const QString& filter);

  // Sets the field of every row the condition shows (every row when it is
  // empty); the state comes back afterwards, also on an error.
  void UpdateWhen(TVelRecordset& dataSet, const QString& fieldName, const QVariant& fieldValue, const QString& when);
  // The same for a recordset in a variant (the rows change in that
  // recordset); nothing for Null, Empty or no rows.
  void UpdateWhen(const QVariant& recordset, const QString& fieldName, const QVariant& fieldValue, const QString& when);

private:
  const QStringList& Keep(QStringList list);

  std::vector<std::unique_ptr<TVelDataSetState>> FDataSetStates;
  std::deque<QStringList> FObjectCache;  // lists handed out, kept in place
};
