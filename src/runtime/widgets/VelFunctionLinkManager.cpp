/*
 * Lays out a row of clickable labels on a panel and turns a click into a function call. Initialize
 * makes the labels from the link list; each label hands its caption to LinkClick, which searches
 * the list again and passes the function name to OnInvokeFunction. The panel and the link list are
 * held as plain pointers and must outlive this object.
 */
#include "runtime/widgets/VelFunctionLinkManager.h"

#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionManager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

// A link label: blue, red while the pointer is over it, hand cursor.
class TVelLinkLabel : public QLabel {
public:
  TVelLinkLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick)
      : QLabel(Text, Parent), FOnClick(std::move(OnClick)) {
    setCursor(Qt::PointingHandCursor);
    SetColour(Qt::blue);
  }
  void SetColour(const QColor& Colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Colour);
    setPalette(p);
  }

protected:
  void enterEvent(QEnterEvent*) override { SetColour(Qt::red); }
  void leaveEvent(QEvent*) override { SetColour(Qt::blue); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Letting go of the button outside the label does not count as a click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && FOnClick) FOnClick();
  }

private:
  std::function<void()> FOnClick;
};

}  // namespace

TVelFunctionLinkManager::TVelFunctionLinkManager(QWidget* AOwner, const TVelFunctionLinkInfos* FunctionLinks)
    : FOwner(AOwner), FFunctionLinks(FunctionLinks), FCaption(new QLabel(QStringLiteral(" 功能链接："), AOwner)) {
  FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FCaption->adjustSize();
  FCaption->move(0, (FOwner->height() - FCaption->height()) / 2);
  // The manager is looked up at each click, not here, so it may be set after this object is built.
  // Without one the call returns false.
  OnInvokeFunction = [](const QString& FunctionName) {
    TVelFunctionManager* manager = VelFunctionManager();
    return manager && manager->Invoke(FunctionName);
  };
}

TVelFunctionLinkManager::~TVelFunctionLinkManager() {
  // The labels are children of the panel; deleting them here takes them out of it, so it does not
  // delete them again.
  for (QLabel* label : FLabels) delete label;
  delete FCaption;
}

void TVelFunctionLinkManager::Initialize() {
  if (!FFunctionLinks) return;
  for (int i = 0; i < FFunctionLinks->Count(); ++i) {
    const TVelFunctionLinkInfo* link = FFunctionLinks->GetItem(i);
    if (!link->Visible()) continue;
    const QString caption = link->Caption();
    auto* label = new TVelLinkLabel(caption, FOwner, [this, caption]() { LinkClick(caption); });
    // Sized before it is placed, since the centring needs the height: a label 16 high in a panel
    // 30 high lands at 7.
    label->adjustSize();
    label->move(FLeft, (FOwner->height() - label->height()) / 2);
    label->show();
    // The next label starts 15 pixels after this one: a first label 60 wide at 75 puts the second
    // at 150.
    FLeft = label->x() + label->width() + 15;
    FLabels << label;
    // Reached only for a visible link, so a list without one leaves the panel's visibility as it
    // was.
    FOwner->setVisible(true);
  }
}

void TVelFunctionLinkManager::LinkClick(const QString& Caption) {
  if (!FFunctionLinks) return;
  for (int i = 0; i < FFunctionLinks->Count(); ++i) {
    const TVelFunctionLinkInfo* link = FFunctionLinks->GetItem(i);
    // Capitals are ignored and the first match in list order decides; the loop ends with it even
    // when it has no function name.
    if (link->Caption().compare(Caption, Qt::CaseInsensitive) != 0) continue;
    if (!link->FunctionName().isEmpty()) {
      if (OnInvokeFunction) OnInvokeFunction(link->FunctionName());
    } else {
      VelDialogs::MessageBox(QStringLiteral("未定义链接的功能名称。"), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    }
    return;
  }
}
