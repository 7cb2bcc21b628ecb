/*
 * Lays panels from left to right with a 2-pixel gap and paints a frame for each, leaving the
 * content to the handler. Positions are not stored: PanelRect adds them up from PanelWidth on each
 * call, so a changed width or bar size takes effect at the next paint.
 */
#include "core/widgets/VelStatusBar.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

TVelStatusBar::TVelStatusBar(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TVelStatusBar::AddPanel(int Width, const QString& Text) {
  FPanels.push_back({Width, Text});
  update();
  return int(FPanels.size()) - 1;
}

void TVelStatusBar::SetPanelWidth(int Index, int Width) {
  if (Index < 0 || Index >= PanelCount()) return;
  FPanels[size_t(Index)].Width = std::max(0, Width);
  update();
}

void TVelStatusBar::SetPanelText(int Index, const QString& Text) {
  if (Index < 0 || Index >= PanelCount() || FPanels[size_t(Index)].Text == Text) return;
  FPanels[size_t(Index)].Text = Text;
  // A text does not move the panels, so repainting this one rectangle is enough; an equal text
  // repaints nothing.
  update(PanelRect(Index));
}

int TVelStatusBar::PanelWidth(int Index) const {
  if (Index != FFitPanel) return FPanels.at(size_t(Index)).Width;
  // In an 800-pixel bar with panels of 80, fitted and 200, the others take 82 + 202 = 284 and the
  // fitted one gets 516; the last then starts at 600 and ends at the edge. In a bar narrower than
  // 284 the fitted panel gets 0.
  int others = 0;
  for (int i = 0; i < PanelCount(); ++i)
    if (i != FFitPanel) others += FPanels[size_t(i)].Width + 2;
  return std::max(0, width() - others);
}

QRect TVelStatusBar::PanelRect(int Index) const {
  int left = 0;
  for (int i = 0; i < Index && i < PanelCount(); ++i) left += PanelWidth(i) + 2;
  return QRect(left, 0, Index < PanelCount() ? PanelWidth(Index) : 0, height());
}

void TVelStatusBar::SetFitPanel(int Index) {
  FFitPanel = Index;
  update();
}

void TVelStatusBar::SetOnDrawPanel(TDrawPanelEvent Handler) {
  FOnDrawPanel = std::move(Handler);
  update();
}

QSize TVelStatusBar::sizeHint() const { return QSize(200, std::max(20, fontMetrics().height() + 8)); }

void TVelStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect rect = PanelRect(i);
    QStyleOption option;
    option.initFrom(this);
    option.rect = rect;
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &painter, this);
    if (!FOnDrawPanel) continue;
    // A pen or clip set for one panel must not carry over to the next.
    painter.save();
    painter.setClipRect(rect);
    FOnDrawPanel(painter, i, rect);
    painter.restore();
  }
}

TVelStatusBar* VelCreateHintStatusBar(QWidget* Parent) {
  auto* bar = new TVelStatusBar(Parent);
  bar->setObjectName(QStringLiteral("stb_Bottom"));
  bar->AddPanel(80, QStringLiteral("系统提示"));
  bar->AddPanel(500);
  bar->AddPanel(200);
  bar->SetFitPanel(1);
  const QPixmap hint = bar->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16);
  // The plain pointer to bar holds because the bar itself keeps this handler.
  bar->SetOnDrawPanel([bar, hint](QPainter& painter, int index, const QRect& rect) {
    if (index > 1) return;
    int left = rect.left();
    if (index == 0) {
      painter.drawPixmap(rect.left() + 2, rect.top() + 4, hint);
      // A pixmap of 32 device pixels at ratio 2 counts as 16, so the text starts 20 pixels in.
      left += int(hint.width() / hint.devicePixelRatio()) + 4;
    }
    painter.setPen(Qt::blue);
    painter.drawText(QRect(left, rect.top(), rect.right() - left, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, bar->PanelText(index));
  });
  return bar;
}
