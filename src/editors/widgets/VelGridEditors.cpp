/*
 * Makes, fills and reads back the in-place editors of a grid's cells. createEditor picks the
 * widget from the column's pick list and the field's type and stores that kind as a property on
 * the widget; setEditorData and setModelData cast by it, so the three must agree on the widget of
 * each kind. Typed text goes through ValueFromText, which returns a value of the field's type or
 * throws EVelError; setModelData shows that error in a dialog and the model keeps its old value.
 * Enter and the column's edit buttons commit the editor before closing it, and the buttons run the
 * grid's handler last.
 */
#include "editors/widgets/VelGridEditors.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEditButtons.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <cmath>
#include <limits>

namespace {

// What kind of editor a cell gets.
enum EditorKind { ekText, ekInteger, ekDecimal, ekDate, ekDateTime, ekTime, ekPick };

// A date (and time) editor whose earliest value stands for an empty cell:
// it shows blank, Delete empties it.
class TVelGridDateEdit : public QDateTimeEdit {
public:
  TVelGridDateEdit(QWidget* parent, bool withTime) : QDateTimeEdit(parent) {
    setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    // The minimum doubles as the mark of an empty cell: IsBlank compares with it, and setModelData
    // then writes null. Moving it changes which moment counts as blank and how early a date can be
    // entered.
    setMinimumDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Qt shows this text while the value equals the minimum. It is a space because an empty text
    // would switch the feature off.
    setSpecialValueText(QStringLiteral(" "));
  }
  bool IsBlank() const { return dateTime() == minimumDateTime(); }
  void SetBlank() { setDateTime(minimumDateTime()); }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Plain Delete empties the whole value instead of editing the section under the cursor; with a
    // modifier the key keeps its usual meaning.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
      SetBlank();
      return;
    }
    QDateTimeEdit::keyPressEvent(event);
  }
};

// A column without a field, or a grid without a dataset, gives ftUnknown, which KindOf turns into
// a text editor.
TVelFieldType CellFieldType(const TVelDBGridEh* grid, int column) {
  const int field = grid->ColumnField(column);
  return field >= 0 && grid->DataSet() ? grid->DataSet()->FieldDef(field).DataType : TVelFieldType::ftUnknown;
}

// The picture of an edit button: the glyph's image, else the edits' own
// drawing of its kind.
QIcon ButtonIcon(const TVelColumnEditButton& button) {
  if (button.Style == cbsGlyph && !button.Glyph.isEmpty()) {
    // One list serves every call and is made with the first glyph button. A name without an image
    // falls through to the switch, where cbsGlyph ends at the ellipsis.
    static TVelImageList images;
    const QIcon icon = images.IconByName(button.Glyph);
    if (!icon.isNull()) return icon;
  }
  switch (button.Style) {
    case cbsDropDown: return QIcon(VelGlyphPixmap(gkFdown));
    case cbsPlus: return QIcon(VelGlyphPixmap(gkAdd));
    case cbsMinus: return QIcon(VelGlyphPixmap(gkRemove));
    default: return QIcon(VelGlyphPixmap(gkEllipsis));
  }
}

EditorKind KindOf(const TVelGridColumn& column, TVelFieldType type) {
  // The pick list wins over the type, so an integer column with a list gets a combo box;
  // ValueFromText still turns the chosen key into an integer.
  if (!column.PickList.isEmpty()) return ekPick;
  switch (type) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint: return ekInteger;
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency:
    case TVelFieldType::ftBCD: return ekDecimal;
    case TVelFieldType::ftDate: return ekDate;
    case TVelFieldType::ftDateTime: return ekDateTime;
    case TVelFieldType::ftTime: return ekTime;
    default: return ekText;
  }
}

// Decimals a decimal cell takes: the column's precision; money four;
// otherwise as many as typed.
int DecimalsOf(const TVelGridColumn& column, TVelFieldType type) {
  // A Precision of 0 counts as not set: a currency column then takes four decimals and a float
  // column gets -1, no limit.
  if (column.Precision > 0) return column.Precision;
  return type == TVelFieldType::ftCurrency ? 4 : -1;
}

QString EditText(const QVariant& v) {
  if (VarIsEmpty(v) || VarIsNull(v)) return QString();
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3, not
  // 0.30000000000000004.
  if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

}  // namespace

TVelGridEditDelegate::TVelGridEditDelegate(TVelDBGridEh* grid) : TVelGridDelegate(grid), FGrid(grid) {}

QVariant TVelGridEditDelegate::ValueFromText(const QString& text, TVelFieldType fieldType) {
  // Spaces count only in text fields: " 12 " becomes 12 in an integer field, and blanks alone
  // become null there but stay as typed in a text field.
  const QString t = VelFieldTypeIsText(fieldType) ? text : text.trimmed();
  if (t.isEmpty()) return VarNull();
  switch (fieldType) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint: {
      bool ok = false;
      const qint64 v = t.toLongLong(&ok);
      // The text is parsed as 64 bits first and then held to the field's own range: 40000 in a
      // ftSmallint field parses but exceeds 32767 and gets the range message. Digits too many for
      // 64 bits already fail the parse and get the other message.
      const qint64 low = fieldType == TVelFieldType::ftSmallint ? -32768
                         : fieldType == TVelFieldType::ftInteger ? std::numeric_limits<qint32>::min()
                                                                 : std::numeric_limits<qint64>::min();
      const qint64 high = fieldType == TVelFieldType::ftSmallint ? 32767
                          : fieldType == TVelFieldType::ftInteger ? std::numeric_limits<qint32>::max()
                                                                  : std::numeric_limits<qint64>::max();
      if (!ok) throw EVelError(QStringLiteral("“%1”不是有效的整数。").arg(t));
      if (v < low || v > high) throw EVelError(QStringLiteral("“%1”超出了整数的范围（%2 至 %3）。").arg(t).arg(low).arg(high));
      return fieldType == TVelFieldType::ftLargeint ? QVariant(v) : QVariant(int(v));
    }
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency:
    case TVelFieldType::ftBCD: {
      bool ok = false;
      const double v = t.toDouble(&ok);
      if (!ok || !std::isfinite(v)) throw EVelError(QStringLiteral("“%1”不是有效的数值。").arg(t));
      // A BCD value stays the typed text, which keeps digits a double would lose; the double
      // serves only as the check.
      return fieldType == TVelFieldType::ftBCD ? QVariant(t) : QVariant(v);
    }
    case TVelFieldType::ftDate: {
      const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
      if (!d.isValid()) throw EVelError(QStringLiteral("“%1”不是有效的日期（yyyy-MM-dd）。").arg(t));
      return d;
    }
    case TVelFieldType::ftDateTime: {
      QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
      // A date without a time is accepted and means midnight of that day.
      if (!dt.isValid()) dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
      if (!dt.isValid()) throw EVelError(QStringLiteral("“%1”不是有效的日期时间。").arg(t));
      return dt;
    }
    case TVelFieldType::ftTime: {
      QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
      if (!tm.isValid()) tm = QTime::fromString(t, QStringLiteral("hh:mm"));
      if (!tm.isValid()) throw EVelError(QStringLiteral("“%1”不是有效的时间（hh:mm:ss）。").arg(t));
      return tm;
    }
    default: return text;
  }
}

QWidget* TVelGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int c = index.column();
  // Returning null tells the view to open no editor, so the grid's CanEditCell decides here
  // whether a cell can be typed in.
  if (c < 0 || c >= FGrid->Columns().size() || !FGrid->CanEditCell(index.row(), c)) return nullptr;
  const TVelGridColumn& column = FGrid->Columns()[c];
  const TVelFieldType type = CellFieldType(FGrid, c);
  if (type == TVelFieldType::ftBoolean) return nullptr;  // a click ticks it
  const EditorKind kind = KindOf(column, type);
  QWidget* editor = nullptr;
  switch (kind) {
    case ekPick: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(!column.LimitToList);
      // Typed text must not become a list entry. In an editable combo, setModelData takes text it
      // doesn't find in the list as the value itself.
      combo->setInsertPolicy(QComboBox::NoInsert);
      // Each entry shows its pick text and carries its key as data. Where KeyList is shorter the
      // text is its own key: texts A, B with the single key 1 give A the data 1 and B the data B.
      for (int i = 0; i < column.PickList.size(); ++i)
        combo->addItem(column.PickList[i], i < column.KeyList.size() ? column.KeyList[i] : column.PickList[i]);
      editor = combo;
      break;
    }
    case ekDate:
    case ekDateTime: editor = new TVelGridDateEdit(parent, kind == ekDateTime); break;
    case ekTime: {
      auto* time = new QTimeEdit(parent);
      time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
      editor = time;
      break;
    }
    default: {
      auto* line = new QLineEdit(parent);
      line->setFrame(false);
      if (kind == ekInteger) {
        // The validator limits only the characters. A lone minus or a number beyond the field's
        // range passes it and is refused in ValueFromText.
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,19}")), line));
        line->setAlignment(Qt::AlignRight);
      } else if (kind == ekDecimal) {
        const int decimals = DecimalsOf(column, type);
        const QString fraction = decimals < 0 ? QStringLiteral("\\d*") : QStringLiteral("\\d{0,%1}").arg(decimals);
        // With two decimals the pattern is -?\d*(\.\d{0,2})?, so 12.34 can be typed and 12.345
        // can't.
        const QString pattern = decimals == 0 ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*(\\.%1)?").arg(fraction);
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), line));
        line->setAlignment(Qt::AlignRight);
      } else {
        const int field = FGrid->ColumnField(c);
        const int size = FGrid->DataSet()->FieldDef(field).Size;
        // The field's size goes before the column's ColLength; when neither is positive the line
        // edit keeps its default limit.
        const int length = size > 0 ? size : column.ColLength;
        if (length > 0) line->setMaxLength(length);
      }
      editor = line;
      break;
    }
  }
  // The column's edit buttons sit at the right of a text editor; a click
  // posts what was typed, closes the editor and runs the grid's handler.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    for (int b = 0; b < column.EditButtons.size(); ++b) {
      const TVelColumnEditButton& button = column.EditButtons[b];
      // Hidden buttons are skipped but b still counts them, so the handler gets the button's
      // position in EditButtons, not its place among the visible ones.
      if (!button.Visible) continue;
      QAction* action = line->addAction(ButtonIcon(button), QLineEdit::TrailingPosition);
      action->setToolTip(button.Hint);
      action->setObjectName(QStringLiteral("editButton%1").arg(b));
      // The commit may move or remove rows before the handler runs. A persistent index follows its
      // row and turns invalid when the row is gone, and then the handler isn't called.
      const QPersistentModelIndex at(index);
      QPointer<QLineEdit> guarded(line);
      connect(action, &QAction::triggered, this, [this, at, b, guarded] {
        QLineEdit* const target = guarded.data();
        if (target) {
          // The commit comes first because it reads the editor that closeEditor ends. The casts
          // are needed because createEditor is const and the signals are not.
          emit const_cast<TVelGridEditDelegate*>(this)->commitData(target);
          emit const_cast<TVelGridEditDelegate*>(this)->closeEditor(target, QAbstractItemDelegate::NoHint);
        }
        if (!at.isValid()) return;
        // Exceptions must not escape from a slot into Qt's event loop, so errors of the handler
        // end here as a dialog.
        try {
          FGrid->EditButtonClick(at.row(), at.column(), b);
        } catch (const EVelError& e) {
          VelDialogs::ShowError(e.Message());
        } catch (const std::exception& e) {
          VelDialogs::ShowError(QString::fromUtf8(e.what()));
        }
      });
    }
  }
  editor->setProperty(TVelGridEditDelegate::KindProperty, int(kind));
  // Without a filled background the cell's painted content could show through the editor.
  editor->setAutoFillBackground(true);
  return editor;
}

void TVelGridEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant value = index.data(Qt::EditRole);
  const bool blank = VarIsEmpty(value) || VarIsNull(value);
  switch (editor->property(TVelGridEditDelegate::KindProperty).toInt()) {
    case ekPick: {
      auto* combo = static_cast<QComboBox*>(editor);
      // Keys are matched as text, so the number 1 finds the entry whose data is "1". A blank or
      // unlisted value gives -1, no selection.
      const int at = blank ? -1 : combo->findData(EditText(value));
      combo->setCurrentIndex(at);
      // This has to follow setCurrentIndex, which replaces the edit text. It keeps an unlisted
      // value visible in an editable combo.
      if (at < 0 && combo->isEditable()) combo->setEditText(EditText(value));
      break;
    }
    case ekDate:
    case ekDateTime: {
      auto* date = static_cast<TVelGridDateEdit*>(editor);
      if (blank) {
        date->SetBlank();
      } else if (value.metaType().id() == QMetaType::QDate) {
        date->setDateTime(QDateTime(value.toDate(), QTime(0, 0)));
      } else {
        date->setDateTime(value.toDateTime());
      }
      break;
    }
    case ekTime: static_cast<QTimeEdit*>(editor)->setTime(blank ? QTime(0, 0) : value.toTime()); break;
    default: {
      auto* line = static_cast<QLineEdit*>(editor);
      line->setText(EditText(value));
      // With everything selected, the first key typed replaces the old value.
      line->selectAll();
      break;
    }
  }
}

void TVelGridEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const TVelFieldType type = CellFieldType(FGrid, index.column());
  try {
    QVariant value;
    switch (editor->property(TVelGridEditDelegate::KindProperty).toInt()) {
      case ekPick: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = combo->currentText();
        // The entry is looked up by its text, not by the current index, so a listed text typed by
        // hand also yields its key.
        const int at = combo->findText(text);
        if (at >= 0) {
          value = ValueFromText(combo->itemData(at).toString(), type);
        } else {
          // A closed list can't supply a value of its own, so the cell is left as it was.
          if (!combo->isEditable() && !text.isEmpty()) return;
          value = ValueFromText(text, type);
        }
        break;
      }
      case ekDate:
      case ekDateTime: {
        auto* date = static_cast<TVelGridDateEdit*>(editor);
        if (date->IsBlank())
          value = VarNull();
        else if (type == TVelFieldType::ftDate)
          value = date->date();
        else
          value = date->dateTime();
        break;
      }
      case ekTime: value = static_cast<QTimeEdit*>(editor)->time(); break;
      default: value = ValueFromText(static_cast<QLineEdit*>(editor)->text(), type); break;
    }
    // This is reached only after the conversion succeeded. It stays inside the try so that an
    // EVelError raised while the model stores the value is shown too.
    model->setData(index, value, Qt::EditRole);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  }
}

bool TVelGridEditDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor && event->type() == QEvent::KeyPress && FGrid->EnterAsTab()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      emit commitData(editor);
      // EditNextItem asks the view to open the next cell's editor, which makes Enter act like Tab.
      // Returning true keeps the key from the base filter, which would handle Enter in its own
      // way.
      emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}
