#pragma once
// The trade module, trade, stock and retail: the store front cashier with
// membership cards, returns, stock costing, price and cost actions, labels
// and barcodes, handheld stock terminals.
//
// Where its parts go: logic without widgets in this folder (library
// velmor_modules_trade); windows and actions in widgets/
// (velmor_modules_trade_widgets, registered by RegisterTradeClasses);
// operations, queries and table writers of the business server in
// src/dorvane/modules/trade/ (registered by RegisterTradeOperations, see
// dorvane/objects/VelModuleOperations.h); tests in tests/modules_trade/ and
// tests/dorvane/.
