/*
 * Checks that a statistics definition refuses a second field of the same name, ignoring case,
 * separately for its group-by list and its result list. A refused field leaves its list unchanged,
 * so later counts and positions take in accepted fields alone.
 */
#include "base/VelError.h"
#include "definitions/VelStatisticsUtils.h"

#include <gtest/gtest.h>

namespace {
std::unique_ptr<TVelGroupByFieldInfo> GroupBy(const char* name) {
  auto f = std::make_unique<TVelGroupByFieldInfo>();
  f->SetName(QString::fromUtf8(name));
  return f;
}
std::unique_ptr<TVelResultFieldInfo> Result(const char* name) {
  auto f = std::make_unique<TVelResultFieldInfo>();
  f->SetName(QString::fromUtf8(name));
  f->SetSumType(smSum);
  return f;
}
}  // namespace

TEST(Statistics, DuplicateNamesRefusedPerList) {
  TVelStatisticsInfo s;
  s.AddGroupByField(GroupBy("t_Region"));
  s.AddResultField(Result("t_Region"));  // a group-by and a result field may share a name
  try {
    s.AddGroupByField(GroupBy("T_REGION"));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("列 T_REGION 已经存在于统计字段中。"));
  }
  try {
    s.AddResultField(Result("t_region"));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("列 t_region 已经存在于结果字段中。"));
  }
  s.AddGroupByField(GroupBy("t_Year"));
  EXPECT_EQ(s.GroupByFieldCount(), 2);
  EXPECT_EQ(s.ResultFieldCount(), 1);
  EXPECT_EQ(s.GetGroupByField(1)->Name(), QStringLiteral("t_Year"));
  // The lookup ignores case as well and hands back the very object the list holds, so T_year gives
  // the field at index 1. An unknown name gives null, not an error.
  EXPECT_EQ(s.FindGroupByField(QStringLiteral("T_year")), s.GetGroupByField(1));
  EXPECT_EQ(s.FindGroupByField(QStringLiteral("x")), nullptr);
}
