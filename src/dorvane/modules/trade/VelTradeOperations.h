#pragma once
// The trade module's side of the business server: registers its named
// operations and queries and the writers of its tables, and the business
// objects of its proxies. The business server calls them once, before it
// answers its first call.
#include "dorvane/VelDorvaneCall.h"

#include <QString>
#include <QVector>
#include <functional>

void RegisterTradeOperations();

// Registers one business object with its methods.
using TVelObjectRegistrar = std::function<void(const QString& name, const QVector<TVelMethodDef>& methods)>;

// The objects of the trade proxies (cashier, membership cards, sale
// vouchers, costing, chain-store stock), every method of each in its
// interface's order. A method not built yet is known but answers
// "业务服务器没有提供方法 …".
void RegisterTradeObjects(const TVelObjectRegistrar& registerObject);
