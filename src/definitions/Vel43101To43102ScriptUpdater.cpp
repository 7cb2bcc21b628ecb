/*
 * Registers SkipNode for nine section tags, which drops them, while FCopyUnprocessedNode lets the
 * other sections through.
 */
#include "definitions/Vel43101To43102ScriptUpdater.h"

void TVel43101To43102ScriptUpdater::RegisterUpdateProcs() {
  for (const char* tag : {"Datas", "Reports", "Sessions", "Grids", "Statistics", "Hyperlinks", "Interferes", "Logics",
                          "Relations"})
    AddUpdateProc(QString::fromLatin1(tag), [this](const QDomElement& node) { SkipNode(node); });
}
