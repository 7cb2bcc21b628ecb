#pragma once
// TVelBatchUpdate (批量修改): the columns the user ticks take, on every
// record of the grid, the values of the record the action started on.
// TVelUpdateByQuery: every record of the grid is read again through a
// named server query (button parameter "QueryAction") and, when the one
// record found differs, stored through a named update ("UpdateAction",
// by default "修改") and shown. Each record is its own call: a refused one
// is reported, the ones before it stay stored.
#include "actions/widgets/VelRowActions.h"

class TVelBatchUpdate : public TVelRowAction {
  VEL_CLASS(TVelBatchUpdate, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString FTableName;
};

class TVelUpdateByQuery : public TVelRowAction {
  VEL_CLASS(TVelUpdateByQuery, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;

private:
  // One record: false stops the run.
  bool RefreshRow(Tcio_sys_data& Proxy, const QString& Table, const QString& QueryAction, const QString& UpdateAction);
};
