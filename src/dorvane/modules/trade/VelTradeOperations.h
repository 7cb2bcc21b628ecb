#pragma once
// The trade module's side of the business server: registers its business
// objects, its named operations and queries and the writers of its tables.
// The business server calls it once, before it answers its first call.

void RegisterTradeOperations();
