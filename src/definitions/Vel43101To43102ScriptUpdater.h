#pragma once
// "4.31.01" to "4.31.02": the sections that moved to the design rows of the
// account suite (data objects, reports, forms, grids, statistics,
// hyperlinks, interferes, logics, relations) leave the script; every other
// top-level section is copied unchanged and in its order. Traces stay: the
// current builder still reads them from the script.
#include "definitions/VelScriptUpdater.h"

class TVel43101To43102ScriptUpdater : public TVelScriptUpdater {
public:
  TVel43101To43102ScriptUpdater() { FCopyUnprocessedNode = true; }

protected:
  void RegisterUpdateProcs() override;
};
