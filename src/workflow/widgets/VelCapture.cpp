/*
 * Opens a data capture form for a target function, from a workflow node or from a button. Both
 * follow the same path: find the target's name, check it with KnownFunction, build its window
 * parameters, initialise a function schema, create the form through the class registry, then
 * initialise and show it. The steps live in VelCaptureSteps; the node reaches them through
 * TVelCaptureNodeBase and the button calls them directly. The form is kept in frm_sys_capture, so
 * a later Execute shows it again instead of building another.
 */
#include "workflow/widgets/VelCapture.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "workflow/widgets/sys_capture_frm.h"

// Answers the name itself when the function exists. Otherwise the user has already been told when
// the empty string comes back, so callers just stop without a message of their own.
QString VelCaptureSteps::KnownFunction(const QString& Name) {
  TVelFunctionProvider* provider = VelFunctionProvider();
  if (!provider || Name.isEmpty() || !provider->Exists(Name)) {
    VelDialogs::ShowInfo(QStringLiteral("未找到功能 “") + Name + QStringLiteral("” 的定义信息。"));
    return QString();
  }
  return Name;
}

QVariant VelCaptureSteps::WindowParamstr(const TVelBaseAction& Action, const QString& FunctionName) {
  TVelFunctionBuilder builder;
  builder.SetGlobalParamstr(Action.GlobalParamstr());
  TVelParameters parameters(builder.WindowParamstr(FunctionName));
  // The action's source information goes in last, on top of the parameters the builder made for
  // the function.
  Action.AssignSourceInfo(parameters);
  return parameters.Str();
}

std::unique_ptr<Tfrm_sys_capture> VelCaptureSteps::CreateForm(const TVelBaseAction& Action, const TVelParameters& Parameters,
                                                              const QString& BaseClass) {
  const QString className = Parameters.GetValue(QStringLiteral("功能信息.功能类名")).toString().trimmed();
  VelClassRegistry().FindClass(className);  // an unknown class raises the registry's own error
  // Checked by name in the registry before an object is made, so a wrong class is refused without
  // constructing a form.
  if (!VelClassRegistry().InheritsFrom(className, BaseClass))
    throw EVelError(QStringLiteral("数据交接类需要从 ") + BaseClass + QStringLiteral(" 派生。"));
  std::unique_ptr<TVelForm> made(VelClassRegistry().CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
  // For a moment two owners hold the same object. If the cast fails, form is null and made deletes
  // the object; if it succeeds, made must let go below, or the form would be deleted twice.
  std::unique_ptr<Tfrm_sys_capture> form(dynamic_cast<Tfrm_sys_capture*>(made.get()));
  if (!form) throw EVelError(QStringLiteral("数据交接类需要从 ") + BaseClass + QStringLiteral(" 派生。"));
  made.release();
  // The form gets its parameters and grid here but is not initialised; the caller sets the schema
  // first and then calls FormInit.
  form->SetGlobalParamstr(Parameters.Str());
  form->SetRecordParamstr(Action.RecordParamstr());
  form->SetSessionParamstr(Action.SessionParamstr());
  form->SetTargetGrid(Action.DBGrid());
  form->SetStandalone(false);
  return form;
}

QString TVelCaptureNodeBase::KnownCaptureFunction(const QString& Fallback) const {
  // The node's own TargetFunction parameter comes first, then a TargetFunction line in the
  // session's 操作参数, then a name derived from the fallback.
  QString target = ActionInfo().Parameters().GetValue(QStringLiteral("TargetFunction")).trimmed();
  if (target.isEmpty())
    for (const QString& line : VelNodeLines(SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString())) {
      QString name, value;
      VelSplitNodeLine(line, name, value);
      if (name.trimmed().compare(QStringLiteral("TargetFunction"), Qt::CaseInsensitive) == 0) target = value.trimmed();
    }
  // Function 销售-订单 with the fallback 引入\客户 gives 销售-订单-引入-客户.
  if (target.isEmpty())
    target = GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString() + QLatin1Char('-') +
             QString(Fallback).replace(QLatin1Char('\\'), QLatin1Char('-'));
  return VelCaptureSteps::KnownFunction(target);
}

QVariant TVelCaptureNodeBase::CaptureWindowParamstr(const QString& FunctionName) const {
  return VelCaptureSteps::WindowParamstr(*this, FunctionName);
}

std::unique_ptr<Tfrm_sys_capture> TVelCaptureNodeBase::CreateCaptureForm(const TVelParameters& Parameters,
                                                                         const QString& BaseClass) const {
  return VelCaptureSteps::CreateForm(*this, Parameters, BaseClass);
}

// Constructor and destructor are defined here, where the form's full class is known, as deleting
// the form through its pointer needs it.
TVelCapture::TVelCapture() = default;
TVelCapture::~TVelCapture() = default;

TVelActionResult TVelCapture::Execute(QVariant& rec) {
  TVelActionNode::Execute(rec);
  if (frm_sys_capture) {
    frm_sys_capture->ShowModal();
    return arNone;
  }
  // The node's caption serves as the fallback path; without a node or with an empty caption the
  // action's caption does.
  const QString path = NodeInfo() && !NodeInfo()->FCaption.isEmpty() ? NodeInfo()->FCaption : ActionInfo().Caption();
  const QString target = KnownCaptureFunction(path);
  if (target.isEmpty()) return arNone;
  try {
    TVelParameters parameters(CaptureWindowParamstr(target));
    FCaptureSchema = std::make_shared<TVelFunctionSchema>();
    FCaptureSchema->SetGlobalParamstr(parameters.Str());
    FCaptureSchema->Initialize();
    frm_sys_capture = CreateCaptureForm(parameters, Tfrm_sys_capture::StaticClassName());
    frm_sys_capture->SetCaptureSchema(FCaptureSchema);
    frm_sys_capture->FormInit();
    frm_sys_capture->ShowModal();
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
  return arNone;
}

TVelCaptureButton::TVelCaptureButton() = default;
TVelCaptureButton::~TVelCaptureButton() = default;

TVelActionResult TVelCaptureButton::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  // Asked on each click, before the form is looked at, so a new form and a reused one both work
  // with the current values. An answer that is not a parameter string is ignored.
  if (OnGetParameter()) {
    QVariant asked;
    OnGetParameter()(nullptr, asked);
    if (TVelParameters::IsParamstr(asked)) SessionParam.AddParamstr(asked);
  }
  if (frm_sys_capture) {
    // A kept form still holds the session of the previous click, so it is refreshed before being
    // shown.
    frm_sys_capture->SetSessionParamstr(SessionParamstr());
    frm_sys_capture->ShowModal();
    return arNone;
  }
  // The action's Session text names the target, with the TargetFunction parameter as second
  // choice. No name is derived here: if both are empty, KnownFunction reports it and the click
  // ends.
  QString target = ActionInfo().Session().trimmed();
  if (target.isEmpty()) target = ActionInfo().Parameters().GetValue(QStringLiteral("TargetFunction")).trimmed();
  if (VelCaptureSteps::KnownFunction(target).isEmpty()) return arNone;
  try {
    TVelParameters parameters(VelCaptureSteps::WindowParamstr(*this, target));
    CaptureSchema = std::make_shared<TVelFunctionSchema>();
    CaptureSchema->SetGlobalParamstr(parameters.Str());
    CaptureSchema->Initialize();
    std::unique_ptr<Tfrm_sys_capture> form = VelCaptureSteps::CreateForm(*this, parameters, Tfrm_sys_capture::StaticClassName());
    form->SetCaptureSchema(CaptureSchema);
    form->SetOnGetParameter(OnGetParameter());
    form->FormInit();
    // Kept only once made whole.
    frm_sys_capture = std::move(form);
  } catch (const EVelError& e) {
    // Schema and form are kept or dropped together, so after a failure the next click builds both
    // anew.
    CaptureSchema.reset();
    VelDialogs::ShowInfo(e.Message());
    return arNone;
  }
  // Shown outside the try: an EVelError raised while the form is open goes on to the caller, and
  // the form stays for the next click.
  frm_sys_capture->ShowModal();
  return arNone;
}
