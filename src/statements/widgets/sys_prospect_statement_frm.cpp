/*
 * Extends the plain statement window with a day count that limits how far ahead the server looks.
 * RunQuery checks the count, stores start date and length in the session and lets the base class
 * run the query. CallQuery replaces the server call with the incremental one.
 */
#include "statements/widgets/sys_prospect_statement_frm.h"

#include "base/VelClock.h"
#include "core/cio_sys_query.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>

Tfrm_sys_prospect_statement::Tfrm_sys_prospect_statement(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_statement(AOwner, IsMdiChild) {
  // "展望期" stands in front of the buttons.
  auto* caption = new QLabel(QStringLiteral(" 展望期 "), FLayout.tbButtons);
  // Both widgets are inserted before the same action, so the order of the calls gives the order on
  // the bar: caption, number box, refresh.
  FLayout.tbButtons->insertWidget(tbRefresh, caption);
  int_interval = new QSpinBox(FLayout.tbButtons);
  int_interval->setObjectName(QStringLiteral("int_interval"));
  // The range admits zero and negative numbers, so the box accepts -3 and it is RunQuery that
  // refuses it.
  int_interval->setRange(-9999, 9999);
  int_interval->setValue(7);
  caption->setBuddy(int_interval);
  FLayout.tbButtons->insertWidget(tbRefresh, int_interval);
  tbClose->setToolTip(QStringLiteral("按ESC关闭"));
}

Tfrm_sys_prospect_statement::~Tfrm_sys_prospect_statement() = default;

bool Tfrm_sys_prospect_statement::FormInit() {
  // Set before the base initialisation, so whatever that runs already reads 7.
  int_interval->setValue(7);
  const bool result = Tfrm_sys_statement::FormInit();
  tbOption->setVisible(HasFunctionParams());
  return result;
}

void Tfrm_sys_prospect_statement::CreateManagers() {
  CreateNodeManager(FLayout.pnl_client, &FActionGrid, nullptr);
  CreateQuickFilter(FLayout.grd_sys_statement, FLayout.pnl_quick_filter);
  CreateFilterManager(FLayout.pnl_filter);
  FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { DoFilterChanged(kinds); });
}

void Tfrm_sys_prospect_statement::StartQuery() {
  const QString initial = NavParam().GetValue(QStringLiteral("功能信息.初始功能")).toString();
  // An initial action that reports false falls back to the ordinary query.
  if (initial.isEmpty() || !InvokeAction(initial)) RunQuery();
}

void Tfrm_sys_prospect_statement::SetEmbededForm(bool Value) {
  Tfrm_sys_statement::SetEmbededForm(Value);
  // Hiding the button also disables closing by Escape, because keyPressEvent checks its
  // visibility.
  tbClose->setVisible(!Value);
}

bool Tfrm_sys_prospect_statement::RunQuery() {
  const int interval = int_interval->value();
  // With LongInterval at 15, a value of 0 is refused, 15 runs at once and 16 asks first. Both
  // early exits leave the session values untouched.
  if (interval <= 0) {
    VelDialogs::MessageBox(QStringLiteral("查询展望期必须大于零。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return false;
  }
  if (interval > LongInterval &&
      VelDialogs::MessageBox(QStringLiteral("当前设定的展望期过长，完成该查询可能需要较长的时间，是否继续？"), QStringLiteral("提示"),
                             TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return false;
  // The start and the number of days stay in the session.
  SessionParam().SetValue(QStringLiteral("IncreaseQuery_BeginDate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  SessionParam().SetValue(QStringLiteral("IncreaseQuery_Interval"), interval);
  return Tfrm_sys_statement::RunQuery();
}

int Tfrm_sys_prospect_statement::CallQuery(const QVariant& Session) {
  // The proxy is made anew for each call, with its location taken from the global parameters.
  // Session is passed on as received, not reread from SessionParam().
  Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
  return proxy.IncreaseQuery(GlobalParamstr(), RecordParamstr(), Session, rstno, rststr, rstrs);
}

void Tfrm_sys_prospect_statement::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && tbClose->isVisible()) {
    close();
    return;
  }
  Tfrm_sys_statement::keyPressEvent(e);
}
