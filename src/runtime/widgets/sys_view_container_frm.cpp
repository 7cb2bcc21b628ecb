/*
 * Switches one host panel between the visible sub-functions of a schema. FormInit fills the
 * drop-down and IndexMappings together, then a timer picks the first view to show; from there
 * cboItemsChange maps the list index to a function name, and ShowView merges the parameters and
 * hands them to the function host. The function configuration remembers the default view.
 * ViewClosed and the destructor both close all views, with FClosing and a cleared callback keeping
 * the host's notices from starting that work again.
 */
#include "runtime/widgets/sys_view_container_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunctionConfig.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kDefaultView = QStringLiteral("默认项目");
}

Tfrm_sys_view_container::Tfrm_sys_view_container(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  // With this attribute close() also destroys the form, so the saving of the configuration sits in
  // the destructor's path.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("视角容器"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  resize(619, 359);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  auto* bar = new QHBoxLayout(top);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->addWidget(new QLabel(QStringLiteral("视角切换:"), top));
  cboItems = new QComboBox(top);
  cboItems->setObjectName(QStringLiteral("cboItems"));
  cboItems->setMinimumWidth(160);
  bar->addWidget(cboItems);
  pnl_hint = new QLabel(top);
  pnl_hint->setObjectName(QStringLiteral("pnl_hint"));
  pnl_hint->setTextInteractionFlags(Qt::NoTextInteraction);
  bar->addWidget(pnl_hint, 1);
  chkSetAsDefault = new QCheckBox(QStringLiteral("设为缺省视角"), top);
  chkSetAsDefault->setObjectName(QStringLiteral("chkSetAsDefault"));
  bar->addWidget(chkSetAsDefault);
  // Only takes the focus away from the list, so that the wheel does not
  // switch views by accident.
  edt_blank = new QLineEdit(top);
  edt_blank->setObjectName(QStringLiteral("edt_blank"));
  edt_blank->setFixedSize(1, 1);
  edt_blank->setFrame(false);
  bar->addWidget(edt_blank);
  layout->addWidget(top);
  pnl_host = new QWidget(this);
  pnl_host->setObjectName(QStringLiteral("pnl_host"));
  layout->addWidget(pnl_host, 1);
  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] { tm_delayTimer(); });
  // The activated signal comes from a user's choice only, not from setCurrentIndex, which is why
  // tm_delayTimer calls cboItemsChange itself. In the same way, clicked is not sent for the
  // setChecked in ShowView, so showing a view does not write the default.
  connect(cboItems, &QComboBox::activated, this, [this] { cboItemsChange(); });
  connect(chkSetAsDefault, &QCheckBox::clicked, this, [this] { chkSetAsDefaultClick(); });
}

Tfrm_sys_view_container::~Tfrm_sys_view_container() {
  // An exception leaving a destructor would end the program.
  try {
    SaveAndCloseViews();
  } catch (...) {
    // A configuration that cannot be saved now is not lost for the
    // session's data; the window goes anyway.
  }
}

bool Tfrm_sys_view_container::FormInit() {
  const bool result = TVelForm::FormInit();
  IndexMappings.clear();
  if (!FunctionSchema) FunctionSchema = VelSessionFunctionSchema(GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString());
  GlobalParam->AddParamstr(FunctionSchema->GlobalParamstr());
  FFunctionConfig = std::make_unique<TVelFunctionConfig>();
  FFunctionConfig->SetGlobalParamStr(GlobalParamstr());
  FFunctionConfig->LoadConfig();
  FFunctionHost = std::make_unique<TVelFunctionHost>(pnl_host);
  FFunctionHost->SetOnFunctionClosed([this](TVelFunctionHost*, const QString&) { ViewClosed(); });
  cboItems->clear();
  const TVelOwnedList<TVelSubFunctionInfo>& views = FunctionSchema->SubFunctions();
  for (int i = 0; i < views.Count(); ++i) {
    const TVelSubFunctionInfo* view = views.GetItem(i);
    // Hidden views are skipped, so list positions can differ from schema positions: with A, a
    // hidden B, and C, index 1 maps to C.
    if (!view->Visible()) continue;
    cboItems->addItem(view->Caption());
    IndexMappings.insert(cboItems->count() - 1, view->FunctionName());
  }
  // Adding the first entry to an empty combo box selects it; the selection is cleared again until
  // the timer decides.
  cboItems->setCurrentIndex(-1);
  tm_delay->start();
  return result;
}

void Tfrm_sys_view_container::tm_delayTimer() {
  tm_delay->stop();
  if (cboItems->count() == 0) return;
  const QString preferred = FFunctionConfig->ReadString(kDefaultView, QString());
  // Entry 0 stays the choice when no default is stored or the stored name matches no visible view.
  int index = 0;
  if (!preferred.isEmpty())
    for (auto it = IndexMappings.constBegin(); it != IndexMappings.constEnd(); ++it)
      if (it.value().compare(preferred, Qt::CaseInsensitive) == 0) {
        index = it.key();
        break;
      }
  cboItems->setCurrentIndex(index);
  cboItemsChange();
}

void Tfrm_sys_view_container::cboItemsChange() {
  edt_blank->setFocus();
  const int index = cboItems->currentIndex();
  // Also covers -1, the index when nothing is selected.
  if (!IndexMappings.contains(index)) return;
  ShowView(IndexMappings.value(index));
}

void Tfrm_sys_view_container::ShowView(const QString& FunctionName) {
  TVelFunctionProvider* provider = VelFunctionProvider();
  if (!provider || !provider->Exists(FunctionName)) {
    VelDialogs::MessageBox(QStringLiteral("功能“") + FunctionName + QStringLiteral("”尚未实现。"), QStringLiteral("信息"),
                           TVelMsgIcon::Information, mbOK);
    return;
  }
  chkSetAsDefault->setChecked(FFunctionConfig->ReadString(kDefaultView, QString()).compare(FunctionName, Qt::CaseInsensitive) == 0);
  // The view's parameters are laid over the container's, so that the hint and function name read
  // below are the view's own.
  TVelParameters params;
  params.AddParamstr(GlobalParamstr());
  params.AddParamstr(provider->GetFunctionParamStr(FunctionName));
  params.AddParamstr(VelFunctionGrantParamstr(FunctionName));
  pnl_hint->setText(QStringLiteral("  ") + params.GetValue(QStringLiteral("功能信息.功能提示")).toString());
  const QString name = params.GetValue(QStringLiteral("功能信息.功能名称")).toString();
  FFunctionHost->ShowFunction(name, name, params.Str());
}

void Tfrm_sys_view_container::chkSetAsDefaultClick() {
  // An unknown index gives an empty text here, so with no view selected nothing is written.
  const QString view = IndexMappings.value(cboItems->currentIndex());
  if (view.isEmpty()) return;
  if (chkSetAsDefault->isChecked())
    FFunctionConfig->WriteString(kDefaultView, view);
  else if (FFunctionConfig->ReadString(kDefaultView, QString()).compare(view, Qt::CaseInsensitive) == 0)
    FFunctionConfig->WriteString(kDefaultView, QString());
}

void Tfrm_sys_view_container::ViewClosed() {
  // A view window was closed: the container goes with all its views.
  if (FClosing) return;
  // Set before CloseAll, so that a notice about one of the remaining views returns at once instead
  // of closing everything again.
  FClosing = true;
  FFunctionHost->CloseAll();
  close();
}

void Tfrm_sys_view_container::SaveAndCloseViews() {
  // Both pointers are still null if FormInit never ran.
  if (FFunctionConfig) FFunctionConfig->SaveConfig();
  if (FFunctionHost) {
    // Detached first, so that CloseAll cannot call ViewClosed on a form that is being destroyed.
    FFunctionHost->SetOnFunctionClosed(nullptr);
    FFunctionHost->CloseAll();
  }
}
