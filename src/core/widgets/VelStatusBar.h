#pragma once
// A status bar of fixed panels side by side, as the system's windows lay
// them out: each panel has a width and a text; one panel may take what the
// others leave when the bar is resized. The panels are owner-drawn: the
// window's handler paints each one (a picture, coloured text); without a
// handler they stay empty.
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

class TVelStatusBar : public QWidget {
  Q_OBJECT

public:
  using TDrawPanelEvent = std::function<void(QPainter& Painter, int Index, const QRect& Rect)>;

  explicit TVelStatusBar(QWidget* Parent = nullptr);

  // Appends a panel and answers its index.
  int AddPanel(int Width, const QString& Text = QString());
  int PanelCount() const { return int(FPanels.size()); }
  // The fitted panel: the bar's width less the others'.
  int PanelWidth(int Index) const;
  void SetPanelWidth(int Index, int Width);
  QString PanelText(int Index) const { return FPanels.at(size_t(Index)).Text; }
  void SetPanelText(int Index, const QString& Text);
  // The panel's rectangle inside the bar.
  QRect PanelRect(int Index) const;
  // On resize this panel becomes the bar's width less the others' (-1: none).
  void SetFitPanel(int Index);
  int FitPanel() const { return FFitPanel; }
  void SetOnDrawPanel(TDrawPanelEvent Handler);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  struct TPanel {
    int Width = 0;
    QString Text;
  };
  std::vector<TPanel> FPanels;
  int FFitPanel = -1;
  TDrawPanelEvent FOnDrawPanel;
};

// The bar of the maintain windows: "系统提示" after its picture (80 pixels),
// a message panel that takes what the others leave, a spare panel (200
// pixels); the first two draw their text in blue.
TVelStatusBar* VelCreateHintStatusBar(QWidget* Parent);
