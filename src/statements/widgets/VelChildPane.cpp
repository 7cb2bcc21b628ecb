/*
 * Builds the widgets that child panes and query windows share, and runs their calls with errors
 * turned into message boxes. The builders parent what they make to the widget passed in, so Qt
 * deletes it together with that widget, and they hand back the parts the caller still has to fill
 * or connect. The functions that run a call catch EVelError only; another kind of exception passes
 * on to the caller. Nothing is kept here between calls.
 */
#include "statements/widgets/VelChildPane.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelRelChildForm.h"

#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Both actions come back unconnected. QToolBar appends at its end, so a pane's own buttons have to
// be inserted before Close to keep it last.
QToolBar* VelCreatePaneToolBar(QWidget* Parent, QAction*& Refresh, QAction*& Close) {
  auto* bar = new QToolBar(Parent);
  bar->setObjectName(QStringLiteral("tbButtons"));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Refresh = bar->addAction(QStringLiteral("刷新"));
  Refresh->setObjectName(QStringLiteral("tbRefresh"));
  Close = bar->addAction(QStringLiteral("关闭"));
  Close->setObjectName(QStringLiteral("tbClose"));
  Close->setVisible(false);
  return bar;
}

void VelRunPaneRefresh(TVelRelChildForm& Pane) {
  try {
    Pane.ForceRefresh();
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
  }
}

// Text is taken by value because replace edits in place. With T1, "$table.a = $TABLE.b" becomes
// "T1.a = T1.b".
QString VelWithTableName(QString Text, const QString& TableName) {
  return Text.replace(QStringLiteral("$Table"), TableName, Qt::CaseInsensitive);
}

// The 0 given after an error cannot be told from a 0 that Call itself returned.
int VelRunQuery(const QString& Title, const QString& Text, const std::function<int()>& Call) {
  TVelProgressInfo progress;
  try {
    progress.Show(Title, 0, TVelProgressStyle::psQuery, false, false);
    if (!Text.isEmpty()) progress.SetText(Text);
    // Gives the progress window a chance to paint before Call blocks this thread. User input stays
    // queued meanwhile, so a click cannot start another action from here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return Call();
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return 0;
  }
}

QVBoxLayout* VelCreateQueryWindowFrame(QWidget* Form, QWidget*& ButtonPanel, QAction*& Close, QWidget*& FilterPanel) {
  Form->setWindowTitle(QStringLiteral("查询"));
  Form->resize(640, 480);
  auto* frame = new QVBoxLayout(Form);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  auto* strip = new QWidget(Form);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  ButtonPanel = new QWidget(strip);
  ButtonPanel->setObjectName(QStringLiteral("pnl_button"));
  // Stretch 1 gives the spare width to the button panel, which keeps the toolbar at the right end.
  layout->addWidget(ButtonPanel, 1);
  auto* bar = new QToolBar(strip);
  bar->setObjectName(QStringLiteral("tbButtons"));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Close = bar->addAction(QStringLiteral("关闭"));
  Close->setObjectName(QStringLiteral("tbClose"));
  Close->setToolTip(QStringLiteral("按ESC关闭"));
  Close->setShortcut(Qt::Key_Escape);
  QObject::connect(Close, &QAction::triggered, Form, [Form]() { Form->close(); });
  layout->addWidget(bar);
  frame->addWidget(strip);
  FilterPanel = new QWidget(Form);
  FilterPanel->setObjectName(QStringLiteral("pnl_filter"));
  // A hidden widget takes no room in the layout, so the body moves up until the caller shows the
  // filter.
  FilterPanel->hide();
  frame->addWidget(FilterPanel);
  return frame;
}

// The caller has to place the returned widget in a layout. The widths are minimums: a longer text
// may widen its panel.
QWidget* VelCreateStatusPanels(QWidget* Form, QLabel* (&Panels)[2]) {
  auto* status = new QWidget(Form);
  auto* bar = new QHBoxLayout(status);
  bar->setContentsMargins(2, 0, 2, 0);
  const int widths[2] = {300, 100};
  for (int i = 0; i < 2; ++i) {
    Panels[i] = new QLabel(status);
    Panels[i]->setMinimumWidth(widths[i]);
    bar->addWidget(Panels[i]);
  }
  bar->addStretch(1);
  return status;
}

// The timer comes back stopped, and calling start() again before it fires begins the wait anew.
// Form is also the connection's context, so Tick is not called once Form is gone.
QTimer* VelCreateStartTimer(QWidget* Form, int Msec, const std::function<void()>& Tick) {
  auto* timer = new QTimer(Form);
  timer->setInterval(Msec);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, Form, Tick);
  return timer;
}

void VelShowPaneRows(TVelDBGrid& Grid, const QVariant& Rows) {
  try {
    Grid.SetRecordset(Rows);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
}
