#pragma once
// Property edits: the in-place editors of the value cell of a property row
// (a characteristic's property in TVelPropertyGridEditor), one kind per
// property type, found by the type's name in a registry that lives as long
// as the program:
//   "输入" -> TVelTextPropertyEdit     borderless text edit, the text
//   "选择" -> TVelComboBoxPropertyEdit  drop-down list of the rule's lines
//   "是否" -> TVelBooleanPropertyEdit   check box, "是" ticked, no value unticked
// Each edit owns a borderless panel in the window colour (its EditHost),
// made on the owner it is given; the edit's control fills the panel.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;
class QLineEdit;
class QComboBox;
class QCheckBox;
class TVelPropertyEditEvents;

class TVelPropertyEdit {
public:
  explicit TVelPropertyEdit(QWidget* AOwner);
  virtual ~TVelPropertyEdit();
  TVelPropertyEdit(const TVelPropertyEdit&) = delete;
  TVelPropertyEdit& operator=(const TVelPropertyEdit&) = delete;

  // After the rule is set: fills what depends on it (the choices).
  virtual void Initialize() {}

  QVariant PropertyValue() const;
  void SetPropertyValue(const QVariant& Value);
  bool Visible() const;
  void SetVisible(bool Value);
  const QColor& ForeColor() const { return FForeColor; }
  void SetForeColor(const QColor& Value) { FForeColor = Value; }
  const QColor& BackColor() const { return FBackColor; }
  void SetBackColor(const QColor& Value) { FBackColor = Value; }
  const QRect& EditRect() const { return FEditRect; }
  void SetEditRect(const QRect& Value);
  const QString& PropertyRule() const { return FPropertyRule; }
  void SetPropertyRule(const QString& Value) { FPropertyRule = Value; }
  bool Changed() const { return FChanged; }
  // Setting it true reports the change through OnChanged.
  void SetChanged(bool Value);
  const std::function<void(TVelPropertyEdit*)>& OnChanged() const { return FOnChanged; }
  void SetOnChanged(std::function<void(TVelPropertyEdit*)> Value) { FOnChanged = std::move(Value); }
  QWidget* Owner() const { return FOwner; }
  // The panel the control lies on (null once its owner freed it).
  QWidget* EditHost() const { return FEditHost; }

protected:
  virtual void GetPropertyValue(QVariant& Value) const {}
  virtual void DoEdit() {}
  virtual void ShowValueAsCaption();
  // Places the panel at EditRect (when one is set) in front of its siblings.
  virtual void UpdateEditBounds();
  virtual void DoSetPropertyValue(const QVariant& Value) {}
  // Lays the control out inside the panel (on every resize of the panel).
  virtual void LayoutControl() {}

  QWidget* FOwner;
  QColor FForeColor;
  QColor FBackColor;
  QRect FEditRect;
  QString FPropertyRule;
  bool FChanged = false;
  std::function<void(TVelPropertyEdit*)> FOnChanged;
  QPointer<QWidget> FEditHost;

private:
  std::unique_ptr<TVelPropertyEditEvents> FEvents;
  friend class TVelPropertyEditEvents;
};

// Between the base and the kinds: the change handler the kinds hook to
// their control.
class TVelInplacePropertyEdit : public TVelPropertyEdit {
public:
  using TVelPropertyEdit::TVelPropertyEdit;

protected:
  void EditChanged() { SetChanged(true); }
};

class TVelTextPropertyEdit : public TVelInplacePropertyEdit {
public:
  explicit TVelTextPropertyEdit(QWidget* AOwner);
  QLineEdit* Edit() const { return FEdit; }

protected:
  void GetPropertyValue(QVariant& Value) const override;
  void DoSetPropertyValue(const QVariant& Value) override;
  void LayoutControl() override;

private:
  QLineEdit* FEdit;
};

class TVelComboBoxPropertyEdit : public TVelInplacePropertyEdit {
public:
  explicit TVelComboBoxPropertyEdit(QWidget* AOwner);
  // The items := the rule's lines; nothing selected.
  void Initialize() override;
  QComboBox* ComboBox() const { return FComboBox; }

protected:
  // The selected item's text; Unassigned when nothing is selected.
  void GetPropertyValue(QVariant& Value) const override;
  // Selects the item of that text (capitals ignored); an unknown text is
  // appended and selected; Unassigned selects the empty item.
  void DoSetPropertyValue(const QVariant& Value) override;
  void LayoutControl() override;

private:
  QComboBox* FComboBox;
};

class TVelBooleanPropertyEdit : public TVelInplacePropertyEdit {
public:
  explicit TVelBooleanPropertyEdit(QWidget* AOwner);
  QCheckBox* CheckBox() const { return FCheckBox; }

protected:
  void GetPropertyValue(QVariant& Value) const override;
  void DoSetPropertyValue(const QVariant& Value) override;
  // 15 pixels wide, 5 from the left, centred vertically.
  void LayoutControl() override;

private:
  QCheckBox* FCheckBox;
};

using TVelPropertyEditClass = std::function<std::unique_ptr<TVelPropertyEdit>(QWidget* AOwner)>;

// Adds or replaces the kind of a property type.
void RegisterPropertyEdit(const QString& TypeName, TVelPropertyEditClass EditClass);
template <class T>
void RegisterPropertyEdit(const QString& TypeName) {
  RegisterPropertyEdit(TypeName, [](QWidget* AOwner) { return std::unique_ptr<TVelPropertyEdit>(new T(AOwner)); });
}
// The edit of the type's kind on Owner; raises "无法处理类型为“X”的属性"
// for a type nobody registered.
std::unique_ptr<TVelPropertyEdit> CreatePropertyEdit(const QString& TypeName, QWidget* Owner);
// The registered type names (the three built-in kinds first).
QStringList PropertyEditTypeNames();
