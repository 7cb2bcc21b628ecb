#pragma once
// Registers the report classes that function schemas and report
// definitions name (print actions, print executors, report maintenance),
// and installs the report printer behind the voucher entry's 打印.
void RegisterReportClasses();
