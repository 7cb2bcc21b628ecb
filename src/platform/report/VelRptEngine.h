#pragma once
// Lays a report out over its data sets into prepared pages.
//
// Bands of a page print in this order: the report title, then on every
// page the page header and column header; the data blocks (group headers,
// a master band once per row of its data set in the order and filter of
// the bound recordset, its detail bands once per row of theirs, group
// footers, the footer); the report summary; the page footer at the foot of
// every page. A group starts when its condition changes. Memos that stretch
// grow their band; a band that does not fit ends the page (page footer, new
// page, page header); a band taller than a whole page is split between
// lines. A sub-report prints the bands of its page in place inside its band.
// When a text uses TotalPages# (or the report asks) the report is prepared
// twice, the second time with IsFinalPass() true.
//
// Prepare raises EVelError naming the memo and the expression of a failing
// part; a cancelled run answers nullptr. The data sets' cursors move. Texts
// are measured with Qt's fonts, so a QGuiApplication must exist.
#include "platform/report/VelRptModel.h"
#include "platform/report/VelRptPrepared.h"

#include <atomic>
#include <functional>
#include <memory>

class TVelRptEngine {
public:
  explicit TVelRptEngine(TVelRptReport& report);
  ~TVelRptEngine();
  TVelRptEngine(const TVelRptEngine&) = delete;
  TVelRptEngine& operator=(const TVelRptEngine&) = delete;

  // Called for every band instance and sub-report object, before it is
  // laid out and after it was placed. A handler may rebind data sets.
  std::function<void(TVelRptObject&)> OnBeforePrint;
  std::function<void(TVelRptObject&)> OnAfterPrint;

  std::shared_ptr<TVelRptPreparedPages> Prepare();
  // Whether the run is the last (or only) one.
  bool IsFinalPass() const { return FFinalPass; }
  // While preparing: the page being filled, from 1.
  int PageNo() const;
  int TotalPages() const { return FTotalPages; }
  // Stops a running Prepare at the next band; safe from any thread.
  void Cancel() { FCancel = true; }

private:
  class TRun;
  TVelRptReport& FReport;
  bool FFinalPass = true;
  int FTotalPages = 0;
  std::atomic<bool> FCancel{false};
  TRun* FRun = nullptr;
};
