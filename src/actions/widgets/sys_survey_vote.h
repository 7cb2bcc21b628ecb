#pragma once
// Tsys_survey_vote: the vote on the survey of the current row (a record
// with the question sCaption, the answers sOption one per line and the lock
// mark hLock) and its result chart. Votes are records of the companion
// function F + "-投票" (its table is the survey table + "_vote"), written
// with "增加" and counted with the query "投票结果查询"; the business server
// takes the voter from the session and refuses a locked survey and a
// second vote. The button captioned "结果" shows the chart only.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelFunctionSchema;
class Tcio_sys_data;

class Tsys_survey_vote : public TVelActionButton {
  VEL_CLASS(Tsys_survey_vote, TVelActionButton)

public:
  Tsys_survey_vote();
  ~Tsys_survey_vote() override;

  TVelActionResult Execute(QVariant& rec) override;
  // The result query and its chart "投票结果"; false when the query failed.
  bool ShowResult();

  // A column of the survey row (the operation table's prefix, else the
  // short name).
  QString SurveyValue(const QString& Column) const;
  const TVelFunctionSchema* Schema() const { return FSchema.get(); }
  QString TableName() const { return FTableName; }

private:
  QString FTableName;
  std::unique_ptr<TVelFunctionSchema> FSchema;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};
