#pragma once
// What the related child panes and the query windows share: the panes'
// toolbar ("刷新" first, the function's buttons after it, "关闭" last and
// shown only while the pane is modal), the refresh of "刷新", "$Table" in
// filter texts, a query behind the progress window, and the frame of the
// bill-of-materials and tree windows.
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QWidget;
class QVariant;
class TVelDBGrid;
class TVelRelChildForm;

// A toolbar in Parent with "刷新" (tbRefresh) and the hidden "关闭" (tbClose).
QToolBar* VelCreatePaneToolBar(QWidget* Parent, QAction*& Refresh, QAction*& Close);
// "刷新": the pane's rows again for the stored key values; an error (keys
// and values that do not match) is shown in a box "信息".
void VelRunPaneRefresh(TVelRelChildForm& Pane);
// Text with "$Table" (any capitals) standing for TableName.
QString VelWithTableName(QString Text, const QString& TableName);

// Runs Call (a remote query) behind the progress window titled Title (with
// Text when given); an error is shown in a box "信息" and answers 0.
int VelRunQuery(const QString& Title, const QString& Text, const std::function<int()>& Call);

// The frame of a query window "查询" (640 × 480): the top strip with the
// empty button panel and "关闭" (hint "按ESC关闭", Esc presses it, it closes
// Form), then the hidden filter panel. The layout, for the window's body.
class QVBoxLayout;
QVBoxLayout* VelCreateQueryWindowFrame(QWidget* Form, QWidget*& ButtonPanel, QAction*& Close, QWidget*& FilterPanel);
// The status bar of a query window: two panels of 300 and 100 pixels.
QWidget* VelCreateStatusPanels(QWidget* Form, QLabel* (&Panels)[2]);
// The start timer of a query window: once, Msec after it starts, Tick.
QTimer* VelCreateStartTimer(QWidget* Form, int Msec, const std::function<void()>& Tick);
// The rows of a query in a pane's grid; rows the grid cannot show are said
// in a box "信息" and leave it as it was.
void VelShowPaneRows(TVelDBGrid& Grid, const QVariant& Rows);
