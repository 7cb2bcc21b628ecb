/*
 * Shows one record in a header viewer and its related functions in tabs beneath. FormInit builds
 * the schema, buttons, tabs and viewer and may put a where text into the session; each show starts
 * a timer whose tick queries the record and then activates the first tab. The session parameters
 * are the shared state: the query reads its where text from them, ShowSession writes the found row
 * back, and the tabs and buttons receive them as text.
 */
#include "runtime/widgets/sys_related_mtn_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInfoViewer.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_related_mtn::Tfrm_sys_related_mtn(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("关联维护"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbRefresh = tbButtons->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  connect(tbRefresh, &QAction::triggered, this, [this]() { tbRefreshClick(); });
  tbClose = tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this]() { close(); });
  layout->addWidget(tbButtons);
  pnl_header = new QWidget(this);
  pnl_header->setObjectName(QStringLiteral("pnl_header"));
  pnl_header->setFixedHeight(143);
  layout->addWidget(pnl_header);
  pnl_childs = new QWidget(this);
  pnl_childs->setObjectName(QStringLiteral("pnl_childs"));
  layout->addWidget(pnl_childs, 1);
  auto* status = new QWidget(this);
  auto* bar = new QHBoxLayout(status);
  bar->setContentsMargins(2, 0, 2, 0);
  const int widths[3] = {80, 500, 200};
  for (int i = 0; i < 3; ++i) {
    stb_Bottom[i] = new QLabel(status);
    stb_Bottom[i]->setFixedWidth(widths[i]);
    bar->addWidget(stb_Bottom[i]);
  }
  stb_Bottom[0]->setText(QStringLiteral("系统提示"));
  bar->addStretch(1);
  layout->addWidget(status);
  tm_delay = new QTimer(this);
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this]() { tm_delayTimer(); });
}

// Releases the tab manager and the viewer while the panels they were built on still exist; Qt
// deletes those child widgets later, in the base destructor.
Tfrm_sys_related_mtn::~Tfrm_sys_related_mtn() {
  FRelFunctions.reset();
  FInfoViewer.reset();
}

bool Tfrm_sys_related_mtn::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  // Position 1 puts the schema's buttons after tbRefresh, which the constructor added at position
  // 0.
  CreateButtonManager(tbButtons, 1, nullptr, nullptr);
  FRelFunctions = std::make_unique<TVelRelFunctionManager>(pnl_childs);
  FRelFunctions->SetGlobalParamstr(GlobalParamstr());
  for (int i = 0; i < schema->RelFunctions().Count(); ++i) FRelFunctions->Add(schema->RelFunctions().GetItem(i));
  FRelFunctions->Initialize();
  FInfoViewer = VelCreateGafViewer(this, pnl_header, *schema, GlobalParamstr(), SessionParam().Str());
  // The record the window was opened for.
  bool ok = false;
  const qint64 refId = NavParam().GetValue(QStringLiteral("功能调用.RefId")).toString().trimmed().toLongLong(&ok);
  // An empty, non-numeric or non-positive id leaves the session's where text alone. With table T
  // and id 42 the text becomes "T.rid = 42".
  if (ok && refId > 0 && !FTableName.isEmpty())
    SessionParam().SetValue(QStringLiteral("wherestr"), FTableName + QStringLiteral(".rid = ") + QString::number(refId));
  return result;
}

void Tfrm_sys_related_mtn::SetEmbededForm(bool Value) {
  TVelFunctionForm::SetEmbededForm(Value);
  tbClose->setVisible(!Value);
}

void Tfrm_sys_related_mtn::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // Every show restarts the single-shot timer, so hiding and showing the window again also queries
  // again 200 ms later.
  tm_delay->start();
}

void Tfrm_sys_related_mtn::tm_delayTimer() {
  tm_delay->stop();
  tbRefreshClick();
  if (!FRelFunctions) return;
  // The tabs get the session after the refresh, so the fields of a found row are already in it;
  // when the refresh found none, they get it without a new row.
  FRelFunctions->SetSessionParamstr(SessionParam().Str());
  try {
    FRelFunctions->SetActiveIndex(0);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
  }
}

bool Tfrm_sys_related_mtn::tbRefreshClick() {
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  try {
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParam().Str(), rstno, rststr, rstrs) == 0) {
      if (!rststr.isEmpty()) VelDialogs::MessageBox(rststr, QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
      return false;
    }
    const TVelRecordsetPtr rows = VarToRecordset(rstrs);
    // A missing recordset counts as zero rows. Anything but exactly one row returns before
    // ShowSession, so the header keeps the record it showed before.
    const int count = rows ? rows->RecordCount() : 0;
    if (count != 1) {
      VelDialogs::MessageBox(count == 0 ? QStringLiteral("没有找到相关信息，无法完成刷新。")
                                        : QStringLiteral("找到了多个相关信息，无法确定刷新方式。"),
                             QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
      return false;
    }
    TVelParameters session;
    // Starts from the current session so that its where text survives the replacement in
    // ShowSession; without it the next refresh would have lost what selects the record.
    session.SetStr(SessionParam().Str());
    // Under the full names the tabs read and under the names without
    // "<table>_" the header's edits show.
    session.AddParamstr(GetRecordsetRowParamStr(*rows, 0, QString()));
    if (!FTableName.isEmpty()) session.AddParamstr(GetRecordsetRowParamStr(*rows, 0, FTableName));
    ShowSession(session.Str());
    return true;
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
}

void Tfrm_sys_related_mtn::ShowSession(const QVariant& Value) {
  SessionParam().SetStr(Value);
  if (FInfoViewer) FInfoViewer->SetSessionParamstr(Value);
}

void Tfrm_sys_related_mtn::DoButtonClick(QObject*, const QString& ActionPath) {
  if (!ButtonManager()) return;
  // Handed over before each execution, so that the button acts on the record of the latest refresh
  // and not on the state at the time the buttons were created.
  ButtonManager()->SetRecordParamstr(RecordParamstr());
  ButtonManager()->SetSessionParamstr(SessionParam().Str());
  QVariant rec;
  ButtonManager()->Execute(ActionPath, rec);
}
