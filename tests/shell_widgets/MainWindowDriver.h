#pragma once
// Drives the main window as a user does: finds a function's node in the
// tree and double-clicks it.
#include "DemoSuite.h"

#include <QString>
#include <memory>

class QTreeWidgetItem;
class Tfrm_App_Main;

// The main window of a log-on to the demo suite folder (configuration file
// in the folder), initialised with the log-on's global parameters.
std::unique_ptr<Tfrm_App_Main> OpenMainWindow(const TVelDemoSuite& Suite, const QVariant& Global);
// The same for the program folder Run (ending in "/").
std::unique_ptr<Tfrm_App_Main> OpenMainWindowAt(const QString& Run, const QVariant& Global);

// The child of a tree node with that text (null when there is none).
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Node, const QString& Text);

// The node of a function under 系统管理 in the main window's tree.
QTreeWidgetItem* SystemNode(Tfrm_App_Main& F, const QString& Function);

// The node of a tree path ("基础资料\\客户资料") under the root, its parents
// expanded (null when there is none).
QTreeWidgetItem* FunctionNode(Tfrm_App_Main& F, const QString& Path);

// What a user does with the mouse: a click on the node, then a double-click.
void DoubleClickNode(Tfrm_App_Main& F, QTreeWidgetItem* Node);
