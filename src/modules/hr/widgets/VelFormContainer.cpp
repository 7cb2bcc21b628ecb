/*
 * Keeps windows by name and shows them in a stacked panel above a row of tabs. The tab text is the
 * key that ties a tab to its window, and a tab may exist before its window does: Show then has the
 * FOnCreateForm callback make it. The panel owns embedded windows.
 */
#include "modules/hr/widgets/VelFormContainer.h"

#include "base/VelError.h"
#include "core/widgets/VelForm.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

TVelForm* TVelFormContainer::Form(const QString& Name) const {
  for (const auto& [name, form] : FForms)
    if (name == Name) return form.data();
  return nullptr;
}

void TVelFormContainer::Register(const QString& Name, TVelForm* Form) {
  // Only a name with a living window is refused; an entry whose window is null is replaced below.
  for (const auto& [name, form] : FForms)
    if (name == Name && form) throw EVelError(QStringLiteral("“%1”已经存在。").arg(Name));
  std::erase_if(FForms, [&](const auto& e) { return e.first == Name; });
  FForms.emplace_back(Name, Form);
}

TVelTabSetFormContainer::TVelTabSetFormContainer(QWidget* AParent) : TVelFormContainer(AParent) {
  auto* layout = qobject_cast<QVBoxLayout*>(AParent->layout());
  if (!layout) {
    layout = new QVBoxLayout(AParent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  FFormPanel = new QStackedWidget(AParent);
  FFormPanel->setObjectName(QStringLiteral("FormPanel"));
  FFormPanel->setFrameShape(QFrame::NoFrame);
  FTabSet = new QTabBar(AParent);
  FTabSet->setObjectName(QStringLiteral("TabSet"));
  FTabSet->setShape(QTabBar::RoundedSouth);
  FTabSet->setFixedHeight(20);
  FTabSet->setExpanding(false);
  layout->addWidget(FFormPanel, 1);
  layout->addWidget(FTabSet);
  // This signal comes from user clicks, not from setCurrentIndex, so Show can select a tab without
  // calling itself. A click beside the tabs gives -1.
  QObject::connect(FTabSet, &QTabBar::tabBarClicked, FTabSet, [this](int index) {
    if (index >= 0) Show(FTabSet->tabText(index));
  });
}

TVelTabSetFormContainer::~TVelTabSetFormContainer() {
  // The form panel takes the embedded windows with it.
  delete FTabSet;
  delete FFormPanel;
}

int TVelTabSetFormContainer::TabIndex(const QString& Name) const {
  for (int i = 0; i < FTabSet->count(); ++i)
    if (FTabSet->tabText(i) == Name) return i;
  return -1;
}

void TVelTabSetFormContainer::Embed(TVelForm* Form) {
  Form->setWindowFlags(Qt::Widget);
  FFormPanel->addWidget(Form);
  Form->show();
  FFormPanel->setCurrentWidget(Form);
}

void TVelTabSetFormContainer::Add(const QString& Name, TVelForm* Form) {
  if (Form) {
    // Registered first, so a duplicate name throws before the window is moved into the panel. A
    // null Form adds just the tab.
    Register(Name, Form);
    Embed(Form);
  }
  int index = TabIndex(Name);
  if (index < 0) index = FTabSet->addTab(Name);
  FTabSet->setCurrentIndex(index);
}

void TVelTabSetFormContainer::Show(const QString& Name) {
  int index = TabIndex(Name);
  if (index < 0) index = FTabSet->addTab(Name);
  FTabSet->setCurrentIndex(index);
  if (TVelForm* form = Form(Name)) {
    FFormPanel->setCurrentWidget(form);
    return;
  }
  // Without a callback or a new window the tab stays selected and the panel keeps its previous
  // window.
  if (!FOnCreateForm) return;
  TVelForm* form = nullptr;
  FOnCreateForm(Name, form);
  if (!form) return;
  Embed(form);
  form->FormInit();
  Register(Name, form);
}

QString TVelTabSetFormContainer::ActivateName() const {
  const int i = FTabSet->currentIndex();
  return i < 0 ? QString() : FTabSet->tabText(i);
}
