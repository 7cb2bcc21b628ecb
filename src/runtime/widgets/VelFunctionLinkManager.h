#pragma once
// The function-link bar: the panel captioned " 功能链接：" with one blue
// link label per visible function link of a schema; a click opens the
// linked function through the function manager.
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"

#include <QLabel>
#include <QList>
#include <functional>

class QWidget;

class TVelFunctionLinkManager {
public:
  // Stores both; the panel takes the caption " 功能链接：" at its left.
  TVelFunctionLinkManager(QWidget* AOwner, const TVelFunctionLinkInfos* FunctionLinks);
  ~TVelFunctionLinkManager();
  TVelFunctionLinkManager(const TVelFunctionLinkManager&) = delete;
  TVelFunctionLinkManager& operator=(const TVelFunctionLinkManager&) = delete;

  // One label per visible link, in list order, from left 75 on.
  void Initialize();
  // What a click on the label with that text does.
  void LinkClick(const QString& Caption);

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QLabel* Caption() const { return FCaption; }
  const QList<QLabel*>& Labels() const { return FLabels; }
  // Opens a function by name; the process-wide function manager's Invoke
  // unless set otherwise.
  std::function<bool(const QString& FunctionName)> OnInvokeFunction;

private:
  QWidget* FOwner;
  const TVelFunctionLinkInfos* FFunctionLinks;
  int FLeft = 75;
  QLabel* FCaption;
  QList<QLabel*> FLabels;
  TVelParameters FGlobalParam;
};
