#pragma once
// Opens functions inside a panel of another window (report lists, view
// containers): one borderless, maximised window per deploy name (capitals
// ignored), an open one brought to the front instead of a second, the
// windows following the panel's size, non-visual functions run and freed.
#include "core/VelParameters.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
class TVelForm;

class TVelFunctionHost : public QObject {
  Q_OBJECT

public:
  using TVelFunctionNotifyEvent = std::function<void(TVelFunctionHost* Sender, const QString& DeployName)>;

  explicit TVelFunctionHost(QWidget* AParent);
  ~TVelFunctionHost() override;

  bool Exists(const QString& DeployName) const;
  // Opens FunctionName's registered class (the provider's "功能信息."
  // values, then ParamStr) under DeployName, or brings the open one to the
  // front. True when a window was shown or brought to the front.
  bool ShowFunction(const QString& DeployName, const QString& FunctionName, const QVariant& ParamStr);
  bool ShowFunction(const QString& DeployName, const QString& FunctionName, TVelForm*& FormRef, const QVariant& ParamStr);
  // Frees the open windows, the last opened first.
  void CloseAll();
  int FormCount() const { return int(FOpenedForms.size()); }
  int GetFormCount() const { return FormCount(); }
  // The window of a deploy name (null when none is open).
  TVelForm* Form(const QString& DeployName) const;
  // The deploy names of the open windows, the one in front last.
  QStringList DeployNames() const;

  void SetOnFunctionShow(TVelFunctionNotifyEvent e) { FOnFunctionShow = std::move(e); }
  void SetOnFunctionClosed(TVelFunctionNotifyEvent e) { FOnFunctionClosed = std::move(e); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct Entry {
    QString DeployName;
    QPointer<TVelForm> Form;
    int FormId;
  };
  int IndexOf(const QString& DeployName) const;
  bool ActivateFunction(const QString& DeployName);
  void FormDestroyed(TVelForm* Form);

  QPointer<QWidget> FParent;
  int FFormId = 0;
  std::vector<Entry> FOpenedForms;
  TVelFunctionNotifyEvent FOnFunctionShow;
  TVelFunctionNotifyEvent FOnFunctionClosed;
  bool FClosing = false;
};
