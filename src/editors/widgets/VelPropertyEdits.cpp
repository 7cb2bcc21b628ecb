/*
 * Builds the small editors that fill the value cell of a property row, and finds the kind by type
 * name in a registry. After CreatePropertyEdit the caller sets the rule, calls Initialize and
 * passes values through SetPropertyValue and PropertyValue, which the kinds implement in
 * DoSetPropertyValue and GetPropertyValue. A change in the control runs through EditChanged and
 * SetChanged(true) to OnChanged, also when SetPropertyValue caused it. An event filter on the
 * panel calls LayoutControl so that the control follows the panel's size.
 */
#include "editors/widgets/VelPropertyEdits.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "editors/VelEditValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// Lays the edit's control out whenever its panel changes size.
class TVelPropertyEditEvents : public QObject {
public:
  explicit TVelPropertyEditEvents(TVelPropertyEdit* Edit) : FEdit(Edit) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Resize && Watched == FEdit->FEditHost) FEdit->LayoutControl();
    return false;
  }

private:
  TVelPropertyEdit* FEdit;
};

namespace VelPropertyEdits_cpp {

struct TRegistry {
  QStringList Names;
  QHash<QString, TVelPropertyEditClass> Classes;

  void Add(const QString& Name, TVelPropertyEditClass Class) {
    // Names keeps the order of first registration; registering a known name again swaps its
    // factory but leaves its place in the list.
    if (!Classes.contains(Name)) Names << Name;
    Classes.insert(Name, std::move(Class));
  }
};

// Filled once with the built-in kinds, kept for the program's life.
TRegistry& Registry() {
  static TRegistry* registry = [] {
    auto* r = new TRegistry;
    const auto add = [r]<class T>(const char* name, T*) {
      r->Add(QString::fromUtf8(name), [](QWidget* AOwner) { return std::unique_ptr<TVelPropertyEdit>(new T(AOwner)); });
    };
    add("输入", static_cast<TVelTextPropertyEdit*>(nullptr));
    add("选择", static_cast<TVelComboBoxPropertyEdit*>(nullptr));
    add("是否", static_cast<TVelBooleanPropertyEdit*>(nullptr));
    return r;
  }();
  return *registry;
}

// The lines of a rule as a string list holds them: a line break at the end
// makes no empty line.
QStringList RuleLines(const QString& Rule) {
  if (Rule.isEmpty()) return {};
  // The pair \r\n stands first in the pattern so that it counts as one break: "A\r\nB\r\n" splits
  // into A, B and an empty string, which the next line drops. At most one empty line goes, so
  // "A\n\n" keeps A and an empty line.
  QStringList lines = Rule.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace VelPropertyEdits_cpp

using namespace VelPropertyEdits_cpp;

// ---- TVelPropertyEdit --------------------------------------------------------------------------

TVelPropertyEdit::TVelPropertyEdit(QWidget* AOwner)
    : FOwner(AOwner), FEvents(std::make_unique<TVelPropertyEditEvents>(this)) {
  const QPalette palette = AOwner ? AOwner->palette() : QPalette();
  FForeColor = palette.color(QPalette::WindowText);
  FBackColor = palette.color(QPalette::Base);
  FEditHost = new QWidget(AOwner);
  // The owner's own colours by role: no palette of its own per panel.
  FEditHost->setBackgroundRole(QPalette::Base);
  FEditHost->setForegroundRole(QPalette::Text);
  FEditHost->setAutoFillBackground(true);
  FEditHost->setContentsMargins(0, 0, 0, 0);
  FEditHost->installEventFilter(FEvents.get());
}

// The owner may have deleted the panel already, and the QPointer is then null. Otherwise the
// filter comes off first, because the derived part of the edit is gone by now; deleting the panel
// takes its child control with it.
TVelPropertyEdit::~TVelPropertyEdit() {
  if (FEditHost) {
    FEditHost->removeEventFilter(FEvents.get());
    delete FEditHost.data();
  }
}

QVariant TVelPropertyEdit::PropertyValue() const {
  QVariant v;
  GetPropertyValue(v);
  return v;
}

void TVelPropertyEdit::SetPropertyValue(const QVariant& Value) {
  // May fire the control's change signal, so OnChanged can run before the caption is refreshed; a
  // caller that loads values has to ignore it.
  DoSetPropertyValue(Value);
  ShowValueAsCaption();
}

// Asks for the panel's own hidden state, so a hidden parent window doesn't make this false.
bool TVelPropertyEdit::Visible() const { return FEditHost && !FEditHost->isHidden(); }

void TVelPropertyEdit::SetVisible(bool Value) {
  if (FEditHost) FEditHost->setVisible(Value);
}

void TVelPropertyEdit::SetEditRect(const QRect& Value) {
  FEditRect = Value;
  UpdateEditBounds();
}

void TVelPropertyEdit::SetChanged(bool Value) {
  FChanged = Value;
  if (Value && FOnChanged) FOnChanged(this);
}

void TVelPropertyEdit::ShowValueAsCaption() {
  if (FEditHost) FEditHost->setAccessibleName(VelValueText(PropertyValue()));
}

void TVelPropertyEdit::UpdateEditBounds() {
  if (!FEditHost) return;
  if (FEditRect.isValid()) FEditHost->setGeometry(FEditRect);
  FEditHost->raise();
  FEditHost->update();
  // Setting the same size again sends no resize event, so the layout is requested directly.
  LayoutControl();
}

// ---- the kinds ---------------------------------------------------------------------------------

TVelTextPropertyEdit::TVelTextPropertyEdit(QWidget* AOwner)
    : TVelInplacePropertyEdit(AOwner), FEdit(new QLineEdit(FEditHost)) {
  FEdit->setFrame(false);
  // The panel is the context object, so the connection ends with it.
  QObject::connect(FEdit, &QLineEdit::textChanged, FEditHost, [this] { EditChanged(); });
  FEditHost->setFocusProxy(FEdit);
}

void TVelTextPropertyEdit::GetPropertyValue(QVariant& Value) const { Value = FEdit->text(); }

void TVelTextPropertyEdit::DoSetPropertyValue(const QVariant& Value) {
  FEdit->setText(VarIsEmptyOrNull(Value) ? QString() : VelValueText(Value));
}

void TVelTextPropertyEdit::LayoutControl() { FEdit->setGeometry(FEditHost->rect()); }

TVelComboBoxPropertyEdit::TVelComboBoxPropertyEdit(QWidget* AOwner)
    : TVelInplacePropertyEdit(AOwner), FComboBox(new QComboBox(FEditHost)) {
  FComboBox->setEditable(false);
  FComboBox->setFrame(false);
  QObject::connect(FComboBox, &QComboBox::currentIndexChanged, FEditHost, [this] { EditChanged(); });
  FEditHost->setFocusProxy(FComboBox);
}

void TVelComboBoxPropertyEdit::Initialize() {
  // Without the blocker, clearing and filling the list would report a change of the value.
  const QSignalBlocker block(FComboBox);
  FComboBox->clear();
  FComboBox->addItems(RuleLines(FPropertyRule));
  // Adding items to an empty box selects the first one; this undoes that.
  FComboBox->setCurrentIndex(-1);
}

void TVelComboBoxPropertyEdit::GetPropertyValue(QVariant& Value) const {
  Value = FComboBox->currentIndex() < 0 ? QVariant() : QVariant(FComboBox->currentText());
}

void TVelComboBoxPropertyEdit::DoSetPropertyValue(const QVariant& Value) {
  const QString text = VarIsEmptyOrNull(Value) ? QString() : VelValueText(Value);
  int index = FComboBox->findText(text, Qt::MatchFixedString);
  // The appended text stays in the list until Initialize runs again. With items A and B, a first
  // empty value adds an empty item at index 2, and the next one finds it there.
  if (index < 0) {
    FComboBox->addItem(text);
    index = FComboBox->count() - 1;
  }
  FComboBox->setCurrentIndex(index);
}

void TVelComboBoxPropertyEdit::LayoutControl() { FComboBox->setGeometry(FEditHost->rect()); }

TVelBooleanPropertyEdit::TVelBooleanPropertyEdit(QWidget* AOwner)
    : TVelInplacePropertyEdit(AOwner), FCheckBox(new QCheckBox(FEditHost)) {
  // Programmatic changes report too, as a click on the box would.
  QObject::connect(FCheckBox, &QCheckBox::toggled, FEditHost, [this] { EditChanged(); });
  FEditHost->setFocusProxy(FCheckBox);
  // Runs last, once the box exists, since LayoutControl uses it; inside this constructor the call
  // reaches this class's own LayoutControl.
  UpdateEditBounds();
}

// An unticked box holds no value: a characteristic of unticked boxes only
// has none to store.
void TVelBooleanPropertyEdit::GetPropertyValue(QVariant& Value) const {
  Value = FCheckBox->isChecked() ? QVariant(QStringLiteral("是")) : QVariant();
}

void TVelBooleanPropertyEdit::DoSetPropertyValue(const QVariant& Value) {
  FCheckBox->setChecked(!VarIsEmptyOrNull(Value) && VelValueText(Value) == QStringLiteral("是"));
}

void TVelBooleanPropertyEdit::LayoutControl() {
  // At least 15 high but no taller than the panel: with a hint of 20, a panel of 30 gives h = 20
  // and top 5, a panel of 18 gives h = 18 and top 0.
  const int h = qMin(FEditHost->height(), qMax(15, FCheckBox->sizeHint().height()));
  FCheckBox->setGeometry(5, (FEditHost->height() - h) / 2, 15, h);
}

// ---- the registry -----------------------------------------------------------------------------

void RegisterPropertyEdit(const QString& TypeName, TVelPropertyEditClass EditClass) {
  Registry().Add(TypeName, std::move(EditClass));
}

std::unique_ptr<TVelPropertyEdit> CreatePropertyEdit(const QString& TypeName, QWidget* Owner) {
  const auto it = Registry().Classes.constFind(TypeName);
  if (it == Registry().Classes.constEnd())
    throw EVelError(QStringLiteral("无法处理类型为“%1”的属性").arg(TypeName));
  return (*it)(Owner);
}

QStringList PropertyEditTypeNames() { return Registry().Names; }
