#pragma once
// Registers the Access functions (INT, CSTR, CINT, CDBL, DATEPART, DATEADD,
// DATEDIFF, MID, LEN, NZ, UCASE, NOW, ...) on a SQLite connection; LEFT and
// RIGHT are registered as vel_left and vel_right, the names the Access
// translation gives them.
struct sqlite3;

void VelRegisterAccessFunctions(sqlite3* db);
