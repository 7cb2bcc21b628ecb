#pragma once
// Builds and keeps one window per (window class, function name) for the
// windows that show another function inside them (the lookup windows): a
// function's window is built and initialised on its first request and
// handed out again afterwards, so a repeated request costs no schema
// download and no window build.
#include "core/VelParameters.h"

#include <QHash>
#include <QString>
#include <memory>

class TVelForm;

class TVelFunctionBuilder {
public:
  TVelFunctionBuilder();
  ~TVelFunctionBuilder();
  TVelFunctionBuilder(const TVelFunctionBuilder&) = delete;
  TVelFunctionBuilder& operator=(const TVelFunctionBuilder&) = delete;

  // The parameters every window built here starts from (the session's
  // global parameters).
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // The window of the function's own registered class.
  TVelForm* Build(const QString& FunctionName);
  // The window of that class for the function: built, given the builder's
  // parameters with the function's catalogue values ("功能信息.") and
  // "功能信息.功能名称", and initialised with FormInit on the first request.
  TVelForm* Build(const QString& FunctionName, const QString& FormClass);
  template <class T>
  T* Build(const QString& FunctionName) {
    return dynamic_cast<T*>(Build(FunctionName, T::StaticClassName()));
  }

  // The class a function's windows are made of: remembered, else the
  // function's schema tells it; raises "未找到 X 对应的类名。".
  QString ClassNameOf(const QString& FunctionName);
  // Windows built so far.
  int Count() const { return int(FCaches.size()); }
  // The global parameters of a window of that function: the builder's
  // less what they say of another function and its data, the function's
  // catalogue values, the user's grants of it and its name.
  QVariant WindowParamstr(const QString& FunctionName) const;

private:
  static QString Key(const QString& FormClass, const QString& FunctionName);

  QHash<QString, QString> FClasses;  // function name (case-folded) -> class name
  QHash<QString, std::shared_ptr<TVelForm>> FCaches;
  TVelParameters FGlobalParam;
};
