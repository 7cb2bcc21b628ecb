#pragma once
// A demo business table ("demo_goods", made by the table generator with
// the system columns), its data design, a function that shows it and calls
// with that function's global values.
#include "DorvaneFixture.h"

#include <QSet>
#include <functional>

class DataObjectFixture : public DorvaneTest {
protected:
  void SetUp() override;

  // The global values of the demo function for the token.
  QVariant FunctionGlobal(const QString& token, const std::map<QString, QVariant>& extra = {}) const;
  // One call with the demo function's global values and the current token.
  TVelCallResult DataCall(const QString& object, const QString& method, const std::map<QString, QVariant>& session,
                          const QVariant& record = {}, const std::map<QString, QVariant>& extraGlobal = {});
  // Inserts a goods row through the data object; returns its rid.
  qint64 AddGoods(const QString& code, const QString& name, int qty, double price = 1.5);
  // Rows of a table on the test's own connection (Access SQL or T-SQL).
  void Exec(const QString& sql, const QVariantList& params = {});
};

inline const QString kGoods = QStringLiteral("demo_goods");
inline const QString kGoodsFunction = QStringLiteral("演示商品");

// Calls from several threads at once, each on its own connection: call(t, i)
// for i below calls in thread t. Answers the distinct values take() reads
// from the results; every failure's message goes to errors.
QSet<QString> VelParallelCalls(int threads, int calls, const std::function<TVelCallResult(int, int)>& call,
                               const std::function<QString(const TVelCallResult&)>& take, QStringList& errors);

// The values of one column of a result recordset.
QStringList ResultColumn(const QVariant& rstrs, const QString& field);
