/*
 * Keeps the windows opened in one panel in a list whose last entry is the one in front.
 * ShowFunction first tries ActivateFunction; failing that, it collects the parameters, looks the
 * class up in the registry and either creates, records and initialises a window or runs a function
 * object. A destroyed window reports to FormDestroyed, which drops its entry and brings the new
 * last one forward. The event filter on the panel passes its size on to the windows.
 */
#include "runtime/widgets/VelFunctionHost.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunction.h"
#include "runtime/VelGlobalObjects.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

TVelFunctionHost::TVelFunctionHost(QWidget* AParent) : FParent(AParent) {
  if (FParent) FParent->installEventFilter(this);
}

TVelFunctionHost::~TVelFunctionHost() {
  // The windows go first, while the list and the signal connection they report through still
  // exist. FParent reads null if the panel was destroyed earlier.
  CloseAll();
  if (FParent) FParent->removeEventFilter(this);
}

int TVelFunctionHost::IndexOf(const QString& DeployName) const {
  for (size_t i = 0; i < FOpenedForms.size(); ++i)
    if (FOpenedForms[i].DeployName.compare(DeployName, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

bool TVelFunctionHost::Exists(const QString& DeployName) const { return IndexOf(DeployName) >= 0; }

TVelForm* TVelFunctionHost::Form(const QString& DeployName) const {
  const int i = IndexOf(DeployName);
  return i < 0 ? nullptr : FOpenedForms[size_t(i)].Form.data();
}

QStringList TVelFunctionHost::DeployNames() const {
  QStringList out;
  for (const Entry& e : FOpenedForms) out << e.DeployName;
  return out;
}

bool TVelFunctionHost::ActivateFunction(const QString& DeployName) {
  const int i = IndexOf(DeployName);
  if (i < 0) return false;
  // A copy, because the erase below would leave a reference pointing at another entry or past the
  // end.
  Entry e = FOpenedForms[size_t(i)];
  // The one in front is the last entry; the others are hidden so that
  // nothing of theirs shows through.
  FOpenedForms.erase(FOpenedForms.begin() + i);
  FOpenedForms.push_back(e);
  for (const Entry& other : FOpenedForms)
    if (other.Form && other.Form != e.Form) other.Form->hide();
  if (e.Form) {
    e.Form->show();
    e.Form->raise();
  }
  if (FOnFunctionShow) FOnFunctionShow(this, e.DeployName);
  return true;
}

bool TVelFunctionHost::ShowFunction(const QString& DeployName, const QString& FunctionName, const QVariant& ParamStr) {
  TVelForm* form = nullptr;
  return ShowFunction(DeployName, FunctionName, form, ParamStr);
}

bool TVelFunctionHost::ShowFunction(const QString& DeployName, const QString& FunctionName, TVelForm*& FormRef,
                                    const QVariant& ParamStr) {
  if (ActivateFunction(DeployName)) {
    FormRef = Form(DeployName);
    return true;
  }
  TVelParameters params;
  // The provider's values go in first and the caller's after them; a ParamStr that is no parameter
  // string is left out.
  if (TVelFunctionProvider* provider = VelFunctionProvider()) params.AddParamstr(provider->GetFunctionParamStr(FunctionName));
  if (TVelParameters::IsParamstr(ParamStr)) params.AddParamstr(ParamStr);
  const QString className = params.GetValue(QStringLiteral("功能信息.功能类名")).toString();
  TVelClassRegistry& registry = VelClassRegistry();
  if (!registry.IsRegistered(className)) {
    VelDialogs::ShowInfo(QStringLiteral("无法找到指定的类：") + className);
    return false;
  }
  if (registry.InheritsFrom(className, TVelForm::StaticClassName())) {
    // Guarded, because processEvents below can let the user close the window, which deletes it
    // under WA_DeleteOnClose.
    QPointer<TVelForm> form;
    try {
      form = registry.CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false);
      form->setAttribute(Qt::WA_DeleteOnClose);
      // The number is unique within this host; CloseAll uses it to tell whether an entry has
      // already gone.
      form->SetFormId(++FFormId);
      FormRef = form;
      connect(form, &TVelForm::OnFormDestroyed, this, &TVelFunctionHost::FormDestroyed);
      FOpenedForms.push_back({DeployName, form, FFormId});
      const QString display = params.GetValue(QStringLiteral("功能信息.显示名称")).toString();
      // Keeps what follows the last backslash: "A\B\C" gives "C". Without one, lastIndexOf is -1
      // and mid(0) keeps the whole text.
      form->setWindowTitle(display.mid(display.lastIndexOf(QLatin1Char('\\')) + 1));
      form->SetGlobalParamstr(params.Str());
      form->SetNavParamStr(QVariant());
      if (FParent) form->EmbedInto(FParent);
      for (const Entry& other : FOpenedForms)
        if (other.Form && other.Form != form) other.Form->hide();
      form->show();
      if (FParent) form->setGeometry(0, 0, FParent->width(), FParent->height());
      TVelTextLoadingIndicator loading(form, QStringLiteral("正在进行功能的初始化，请稍候"));
      loading.Show();
      QApplication::processEvents();
      // The parameters were set above so that FormInit can read them. A window closed during
      // processEvents is null here, and the result is then false.
      if (form) form->FormInit();
      if (form && FOnFunctionShow) FOnFunctionShow(this, DeployName);
      return form != nullptr;
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
      return false;
    }
  }
  if (registry.InheritsFrom(className, TVelFunction::StaticClassName())) {
    try {
      std::unique_ptr<TVelFunction> function = registry.Create<TVelFunction>(className);
      function->SetGlobalParamstr(params.Str());
      function->Execute();
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
    return false;  // no window was shown
  }
  VelDialogs::ShowInfo(QStringLiteral("功能类必须派生自 TVelFunction 或 TVelForm"));
  return false;
}

void TVelFunctionHost::FormDestroyed(TVelForm* Form) {
  int i = -1;
  // The guarded pointer may already be null when the signal arrives, so an entry with a null
  // pointer counts as a match too.
  for (size_t k = 0; k < FOpenedForms.size(); ++k)
    if (FOpenedForms[k].Form == Form || FOpenedForms[k].Form.isNull()) {
      i = int(k);
      break;
    }
  if (i < 0) return;
  const QString deployName = FOpenedForms[size_t(i)].DeployName;
  FOpenedForms.erase(FOpenedForms.begin() + i);
  // During CloseAll no listener is told and no other window is brought forward, as that one is
  // about to be freed as well.
  if (FClosing) return;
  if (FOnFunctionClosed) FOnFunctionClosed(this, deployName);
  // The closed callback has run by now; ActivateFunction then fires the show callback for the
  // window that takes over.
  if (!FOpenedForms.empty()) ActivateFunction(FOpenedForms.back().DeployName);
}

void TVelFunctionHost::CloseAll() {
  FClosing = true;
  while (!FOpenedForms.empty()) {
    const Entry e = FOpenedForms.back();
    if (e.Form) delete e.Form.data();  // its destruction takes its entry away
    // Pops only an entry that is still there. With ids 1, 2, 3, deleting 3 makes FormDestroyed
    // erase it, the back is then 2 and nothing is popped; an entry whose window was already null
    // is removed here.
    if (!FOpenedForms.empty() && FOpenedForms.back().FormId == e.FormId) FOpenedForms.pop_back();
  }
  FClosing = false;
}

bool TVelFunctionHost::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FParent && Event->type() == QEvent::Resize) {
    for (const Entry& e : FOpenedForms)
      if (e.Form) e.Form->setGeometry(0, 0, FParent->width(), FParent->height());
  }
  // The resize is not swallowed, so the panel still handles it itself.
  return QObject::eventFilter(Watched, Event);
}
