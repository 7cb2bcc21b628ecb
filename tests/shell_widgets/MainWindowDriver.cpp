/*
 * Opens the main window on a configuration file and reaches functions through its tree, the way a
 * user goes. The lookups build on ChildNamed, which accepts a null node, so a level missing from
 * the tree comes out as null at the end of the chain. DoubleClickNode turns the node it is given
 * into a rectangle and sends the mouse events to its centre.
 */
#include "MainWindowDriver.h"

#include "core/VelConfiguration.h"
#include "shell/widgets/App_Main_frm.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

std::unique_ptr<Tfrm_App_Main> OpenMainWindow(const TVelDemoSuite& Suite, const QVariant& Global) {
  return OpenMainWindowAt(Suite.Run(), Global);
}

std::unique_ptr<Tfrm_App_Main> OpenMainWindowAt(const QString& Run, const QVariant& Global) {
  auto config = std::make_unique<TVelConfigurationManager>(Run + QStringLiteral("velmor-desktop.txt"));
  auto f = std::make_unique<Tfrm_App_Main>(std::move(config));
  f->SetGlobalParamstr(Global);
  f->FormInit();
  return f;
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Node, const QString& Text) {
  for (int i = 0; Node && i < Node->childCount(); ++i)
    if (Node->child(i)->text(0) == Text) return Node->child(i);
  return nullptr;
}

QTreeWidgetItem* SystemNode(Tfrm_App_Main& F, const QString& Function) {
  QTreeWidgetItem* system = ChildNamed(F.tvFunctions->topLevelItem(0), QStringLiteral("系统管理"));
  if (system) system->setExpanded(true);
  return ChildNamed(system, Function);
}

QTreeWidgetItem* FunctionNode(Tfrm_App_Main& F, const QString& Path) {
  QTreeWidgetItem* node = F.tvFunctions->topLevelItem(0);
  for (const QString& part : Path.split(QLatin1Char('\\'))) {
    // A node under a collapsed parent has no valid rectangle, so DoubleClickNode would fail on it.
    // The last node itself is not expanded.
    if (node) node->setExpanded(true);
    node = ChildNamed(node, part);
  }
  return node;
}

void DoubleClickNode(Tfrm_App_Main& F, QTreeWidgetItem* Node) {
  F.tvFunctions->scrollToItem(Node);
  const QRect rect = F.tvFunctions->visualItemRect(Node);
  // Ends only this helper; the calling test runs on with no click made.
  ASSERT_TRUE(rect.isValid());
  QTest::mouseClick(F.tvFunctions->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(F.tvFunctions->viewport(), Qt::LeftButton, {}, rect.center());
}
