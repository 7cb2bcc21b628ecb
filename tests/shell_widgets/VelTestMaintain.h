#pragma once
// The first query of a maintain window runs from its start timer, once the
// empty window has been painted: tests wait for it.
#include "runtime/widgets/sys_maintain_frm.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

inline void WaitForFirstQuery(Tfrm_sys_maintain& Window) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.DelayTimer()->isActive(); }, 60000)) << "the first query did not start";
}
