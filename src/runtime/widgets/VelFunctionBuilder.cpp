/*
 * Turns a function name into an initialised window and keeps it for reuse. Without a given class,
 * the function's schema is asked for one; class and name then form the cache key, and a miss
 * creates the window, gives it its parameters and initialises it. The builder's global parameters
 * feed both steps and are copied rather than altered. The cache owns the windows, so callers
 * receive borrowed pointers.
 */
#include "runtime/widgets/VelFunctionBuilder.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelFunctionTargets.h"

namespace VelFunctionBuilder_cpp {

const QString kFunctionName = QStringLiteral("功能信息.功能名称");

}  // namespace VelFunctionBuilder_cpp

using namespace VelFunctionBuilder_cpp;

TVelFunctionBuilder::TVelFunctionBuilder() = default;
TVelFunctionBuilder::~TVelFunctionBuilder() = default;

// Class "TfrmA" with function "Orders" gives "tfrma", a line feed and "Orders": capitals count in
// the function name but not in the class.
QString TVelFunctionBuilder::Key(const QString& FormClass, const QString& FunctionName) {
  return FormClass.toCaseFolded() + QLatin1Char('\n') + FunctionName;
}

QString TVelFunctionBuilder::ClassNameOf(const QString& FunctionName) {
  const QString key = FunctionName.toCaseFolded();
  if (const auto found = FClasses.constFind(key); found != FClasses.constEnd()) return found.value();
  TVelParameters global(FGlobalParam.Str());
  // The name goes into a copy, so the builder's own set is not tied to one function.
  global.SetValue(kFunctionName, FunctionName);
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(global.Str());
  schema.Initialize();
  const QString className = schema.FunctionInfo().FunctionClassName();
  // Raised before the insert, so a failed lookup is not remembered and the next call asks the
  // schema again.
  if (className.isEmpty()) throw EVelError(QStringLiteral("未找到 ") + FunctionName + QStringLiteral(" 对应的类名。"));
  FClasses.insert(key, className);
  return className;
}

TVelForm* TVelFunctionBuilder::Build(const QString& FunctionName) { return Build(FunctionName, ClassNameOf(FunctionName)); }

QVariant TVelFunctionBuilder::WindowParamstr(const QString& FunctionName) const {
  // The builder's parameters may be a calling window's: what they say of
  // that window's own function and data is not the built function's.
  TVelParameters params;
  for (int i = 0; i < FGlobalParam.Count(); ++i) {
    const QString name = FGlobalParam.GetName(i);
    if (name.startsWith(QStringLiteral("数据信息."), Qt::CaseInsensitive)) continue;
    bool own = false;
    for (const auto& mapping : TVelFunctionProvider::FieldMappings()) own = own || mapping.first.compare(name, Qt::CaseInsensitive) == 0;
    if (!own) params.SetValue(name, FGlobalParam.GetValueAt(i));
  }
  if (TVelFunctionProvider* provider = VelFunctionProvider()) params.AddParamstr(provider->GetFunctionParamStr(FunctionName));
  params.AddParamstr(VelFunctionGrantParamstr(FunctionName));
  // Set last, so the name stands whatever the sets merged before it contain.
  params.SetValue(kFunctionName, FunctionName);
  return params.Str();
}

TVelForm* TVelFunctionBuilder::Build(const QString& FunctionName, const QString& FormClass) {
  const QString key = Key(FormClass, FunctionName);
  if (const auto found = FCaches.constFind(key); found != FCaches.constEnd()) return found.value().get();
  std::shared_ptr<TVelForm> form(VelClassRegistry().CreateObject<TVelForm>(FormClass, static_cast<QWidget*>(nullptr), false));
  form->SetGlobalParamstr(WindowParamstr(FunctionName));
  form->FormInit();
  // Stored after FormInit has returned: if that throws, the shared pointer destroys the half-built
  // window and the next request starts afresh.
  FCaches.insert(key, form);
  return form.get();
}
