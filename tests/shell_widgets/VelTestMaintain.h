#pragma once
// The first query of a maintain window runs from its start timer, once the
// empty window has been painted: tests wait for it.
#include "runtime/widgets/sys_maintain_frm.h"

#include <QTest>
#include <QTimer>

inline void WaitForFirstQuery(Tfrm_sys_maintain& Window) {
  QTest::qWaitFor([&] { return !Window.DelayTimer()->isActive(); }, 60000);
}
