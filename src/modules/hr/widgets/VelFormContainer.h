#pragma once
// Named child windows kept in a host panel. TVelTabSetFormContainer shows
// one at a time in a form panel above a tab set (at the bottom, 20 px):
// a click on a tab brings its window to the front.
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;
class QWidget;
class TVelForm;

using TVelCreateFormEvent = std::function<void(const QString& Name, TVelForm*& Form)>;

class TVelFormContainer {
public:
  explicit TVelFormContainer(QWidget* AParent) : FParent(AParent) {}
  virtual ~TVelFormContainer() = default;
  TVelFormContainer(const TVelFormContainer&) = delete;
  TVelFormContainer& operator=(const TVelFormContainer&) = delete;

  bool Exists(const QString& Name) const { return Form(Name) != nullptr; }
  TVelForm* Form(const QString& Name) const;
  virtual void Add(const QString& Name, TVelForm* Form) {}
  virtual void Show(const QString& Name) {}
  virtual QString ActivateName() const { return QString(); }
  void SetOnCreateForm(TVelCreateFormEvent Event) { FOnCreateForm = std::move(Event); }

protected:
  // Registers Form under Name; a second form under a name raises EVelError.
  void Register(const QString& Name, TVelForm* Form);

  QWidget* FParent;
  std::vector<std::pair<QString, QPointer<TVelForm>>> FForms;
  TVelCreateFormEvent FOnCreateForm;
};

class TVelTabSetFormContainer : public TVelFormContainer {
public:
  explicit TVelTabSetFormContainer(QWidget* AParent);
  ~TVelTabSetFormContainer() override;

  void Add(const QString& Name, TVelForm* Form) override;
  void Show(const QString& Name) override;
  QString ActivateName() const override;
  QTabBar* TabSet() const { return FTabSet; }
  QStackedWidget* FormPanel() const { return FFormPanel; }

private:
  int TabIndex(const QString& Name) const;
  void Embed(TVelForm* Form);

  QTabBar* FTabSet;
  QStackedWidget* FFormPanel;
};
