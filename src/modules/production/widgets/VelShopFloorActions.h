#pragma once
// Small actions of the shop-floor functions:
// - TMesProcessGenNextProc: the work ticket of the next process from the
//   current one (previous process = the current one; worker and
//   quantities empty);
// - TMesProcessWeightInput (an edit button): a weight typed by the user
//   becomes the edited quantity through the material's density;
// - TMtmBorrowReturn: the return of the current row's borrowed measuring
//   tool, once;
// - TMrpPlanMakeProcessPrint and TOemOrderBomPrint: the print data of the
//   chosen plans (production process sheet) and outsourcing orders
//   (material list), read by a named query on their record ids.
#include "editors/VelEditAction.h"
#include "reports/widgets/VelReportPrint.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelFunctionSchema;

// The initialised schema of another function, on the caller's global
// values with "功能信息.功能名称" = Function.
std::shared_ptr<TVelFunctionSchema> VelMakeFunctionSchema(const QVariant& Global, const QString& Function);

class TMesProcessGenNextProc : public TVelActionButton {
  VEL_CLASS(TMesProcessGenNextProc, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TMesProcessWeightInput : public TVelEditAction {
  VEL_CLASS(TMesProcessWeightInput, TVelEditAction)
public:
  void Execute() override;
  // The density a named query answers: its first value; 1 without rows.
  // A failed query or a density that is no positive number raises the
  // message (the weight is then not converted).
  double QueryDensity(const QString& LogicName);
  // Weight ÷ density to two places, halves to even.
  static double Quantity(double Weight, double Density);
};

class TMtmBorrowReturn : public TVelActionButton {
  VEL_CLASS(TMtmBorrowReturn, TVelActionButton)
public:
  TMtmBorrowReturn();
  ~TMtmBorrowReturn() override;
  TVelActionResult Execute(QVariant& rec) override;
  // "WHERE mtm_return.sVocno = … AND mtm_return.sCode = … AND mtm_return.sName = …".
  static QString ReturnCondition(const QString& Vocno, const QString& Code, const QString& Name);

protected:
  // The schema of "量具管理-量具归还", made once.
  virtual std::shared_ptr<TVelFunctionSchema> MakeSchema(const QVariant& Global) const;

private:
  std::shared_ptr<TVelFunctionSchema> FSchema;
};

// The rows of a named query on the record ids of the chosen rows
// ("<expression> IN (…)", the ids read as integers).
class TVelIdListPrintExecutor : public TVelReportPrintExecutor {
  VEL_CLASS(TVelIdListPrintExecutor, TVelReportPrintExecutor)
public:
  using TVelReportPrintExecutor::TVelReportPrintExecutor;
  QVariant GetRecordset() override;

protected:
  virtual QString IdColumn() const { return QString(); }
  virtual QString Expression() const { return QString(); }
  virtual QString Logic() const { return QString(); }
};

class TMrpPlanMakeProcessPrint : public TVelIdListPrintExecutor {
  VEL_CLASS(TMrpPlanMakeProcessPrint, TVelIdListPrintExecutor)
public:
  using TVelIdListPrintExecutor::TVelIdListPrintExecutor;

protected:
  QString IdColumn() const override { return QStringLiteral("mrp_plan_rid"); }
  QString Expression() const override { return QStringLiteral("mrp_plan.rid"); }
  QString Logic() const override { return QString::fromUtf8("生产流程单打印查询"); }
};

class TOemOrderBomPrint : public TVelIdListPrintExecutor {
  VEL_CLASS(TOemOrderBomPrint, TVelIdListPrintExecutor)
public:
  using TVelIdListPrintExecutor::TVelIdListPrintExecutor;

protected:
  QString IdColumn() const override { return QStringLiteral("oem_order_rid"); }
  QString Expression() const override { return QStringLiteral("oem_order.rid"); }
  QString Logic() const override { return QString::fromUtf8("用料清单"); }
};
