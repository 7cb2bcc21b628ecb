/*
 * Opens another function's window on the current row when the action is executed. Execute runs the
 * base action first, resolves the target, checks its definition and the grant, and builds the
 * window if none is held yet. Navigation parameters are composed anew before each modal show, so a
 * kept window still receives the present row. The result returned is the base action's, whether or
 * not a window was opened.
 */
#include "statements/widgets/VelDetailView.h"

#include "core/VelClassRegistry.h"
#include "core/VelWildcardParser.h"
#include "core/utl_public.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/VelGlobalObjects.h"

TVelDetailView::TVelDetailView() = default;

// Defined here because the header only forward-declares TVelForm, and unique_ptr needs the
// complete type to delete it.
TVelDetailView::~TVelDetailView() = default;

QString TVelDetailView::TargetFunction() const {
  // Trimming makes a Session of blanks count as empty, so the parameter is used then.
  const QString session = ActionInfo().Session().trimmed();
  return session.isEmpty() ? ActionInfo().Parameters().GetValue(QStringLiteral("TargetFunction")).trimmed() : session;
}

bool TVelDetailView::CreateDetailForm(const QString& Target) {
  TVelParameters n(VelTargetGlobalParamstr(GlobalParam, Target));
  // The target keeps its own system: its function parameters are named by it.
  if (const TVelFunctionProvider* functions = VelFunctionProvider()) {
    const TVelParameters catalogue(functions->GetFunctionParamStr(Target));
    const QString system = catalogue.GetValue(QStringLiteral("功能信息.所属系统")).toString();
    if (!system.isEmpty()) n.SetValue(QStringLiteral("功能信息.所属系统"), system);
  }
  // Read from the merged values of the target, not from this action's own GlobalParam.
  const QString className = n.GetValue(QStringLiteral("功能信息.功能类名")).toString();
  if (VelClassRegistry().IsRegistered(className) && !VelClassRegistry().InheritsFrom(className, TVelForm::StaticClassName())) {
    VelDialogs::ShowInfo(QStringLiteral("功能“%1”的类“%2”不是窗口，不能打开。").arg(Target, className));
    return false;
  }
  // An unregistered class raises the registry's message.
  std::unique_ptr<TVelForm> form(VelClassRegistry().CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
  form->SetGlobalParamstr(n.Str());
  form->FormInit();
  // The window is kept only after FormInit has succeeded. If FormInit throws, the local pointer
  // deletes the form, FDetailForm stays empty and the next click builds it again.
  FDetailForm = std::move(form);
  return true;
}

QVariant TVelDetailView::NavigationParamstr() const {
  TVelParameters m;
  QStringList groups;
  SplitWideText(SessionParam.GetValue(QStringLiteral("查询选项.GroupBy字段")).toString(), QLatin1Char(';'), groups);
  // With "a;b" this sets a, GroupBy_a, b and GroupBy_b; the empty piece after a trailing semicolon
  // is skipped.
  for (const QString& g : groups) {
    if (g.isEmpty()) continue;
    m.SetValue(g, QStringLiteral("是"));
    m.SetValue(QStringLiteral("GroupBy_") + g, QStringLiteral("是"));
  }
  m.AddParamstr(SessionParam.Str());
  m.AddParamstr(GetCurrentRecordParamStr(QString()));
  const TVelKeyValues& parameters = ActionInfo().Parameters();
  // Merged before the loop below, because the loop overwrites m's "wherestr" with the action's
  // own. The merged clause is written back last, with its wildcards filled from an m that by then
  // holds the action's parameters too.
  const QString where = MergeWhereClause(
      {m.GetValue(QStringLiteral("wherestr")).toString(), parameters.GetValue(QStringLiteral("wherestr"))});
  for (int i = 0; i < parameters.Count(); ++i) m.SetValue(parameters.GetKey(i), parameters.GetValueAt(i));
  m.SetValue(QStringLiteral("wherestr"), ParseWildcards(&GlobalParam, &RecordParam, &m, where));
  return m.Str();
}

TVelActionResult TVelDetailView::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString target = TargetFunction();
  if (target.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("未指定当前操作需要调用的功能名称。"));
    return result;
  }
  const TVelFunctionProvider* functions = VelFunctionProvider();
  if (!functions || !functions->Exists(target)) {
    VelDialogs::ShowInfo(QStringLiteral("未发现功能“%1”的定义").arg(target));
    return result;
  }
  // Without the grant the click ends here, with no message from this method.
  if (!VelHasFunctionGrant(target)) return result;
  if (!FDetailForm && !CreateDetailForm(target)) return result;
  FDetailForm->SetNavParamStr(NavigationParamstr());
  FDetailForm->ShowModal();
  return result;
}
