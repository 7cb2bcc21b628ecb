#pragma once
// A button with a drop-down part: the main part runs (or, with a drop
// part, shows) a menu of named values; choosing an item tells the owner
// its caption and value.
#include <QIcon>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolButton;

class TVelDropButton : public QWidget {
  Q_OBJECT

public:
  struct TValueItem {
    int NavValue = 0;
    int Tag = 0;  // the item's position
    QString Caption;
  };
  using TDropDownEvent = std::function<void(TVelDropButton* sender, const QString& titles, int nvValue)>;

  explicit TVelDropButton(QWidget* parent = nullptr);

  // Adds a menu item; a caption already there (capitals ignored) adds
  // nothing and gives nullptr. The first item, and any item added with
  // defaultItem, is a default item.
  QAction* _AddNvItem(const QString& caption, int navValue, bool defaultItem = false);
  int _ItemCount() const { return FItemCount; }
  int _SepWidth() const { return FSepWidth; }
  // Width of the drop part; 0 hides it (the main part then runs the first
  // default item). A negative width raises.
  void Set_SepWidth(int width);
  void Set_SepGlyph(const QIcon& glyph);
  void Set_OnDropDown(TDropDownEvent handler) { FDropDown = std::move(handler); }
  bool _Enabled() const { return isEnabled(); }
  void Set_Enabled(bool enabled);
  QString Title() const;
  void SetTitle(const QString& title);
  void SetGlyph(const QIcon& glyph);

  QMenu* DropdownMenu() const { return FDropdownMenu; }
  QToolButton* MainButton() const { return FBitBtn; }
  QToolButton* DropPart() const { return FSpeedButton; }
  // Whether an item is a default item.
  bool IsDefaultItem(const QAction* item) const;

private:
  void MainClick();
  void DropClick();
  void ItemClick(QAction* item);

  QMenu* FDropdownMenu;
  QMap<QString, TValueItem> FNvValue;  // by caption in capitals
  QToolButton* FBitBtn;
  QToolButton* FSpeedButton;
  int FSepWidth = 11;
  quint16 FItemCount = 0;
  TDropDownEvent FDropDown;
};
