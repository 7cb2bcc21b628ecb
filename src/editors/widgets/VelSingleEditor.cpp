/*
 * Turns edit definitions into input controls, lays them out in captioned groups and moves values
 * between the controls and a session parameter set. Initialize registers the definitions, creates
 * and places the controls, and loads dictionary lists last, since those need controls to fill.
 * After that GetValue and SetValue convert between what a control holds and typed values, and the
 * session methods loop over them. FEdits with its case-folded index leads from a name to its
 * control, and a dynamic property leads from a widget back to its definition. One helper object
 * filters events and scopes the signal connections.
 */
#include "editors/widgets/VelSingleEditor.h"

#include "base/VelVariant.h"
#include "base/VelRound.h"
#include "controls/VelEdit.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelMemoryEdit.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_query.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelDataProvider.h"
#include "editors/VelEditValues.h"
#include "editors/VelQueryWhere.h"
#include "editors/VelSearchEngines.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "editors/widgets/sys_memo_editor_frm.h"
#include "core/VelClassRegistry.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QtMath>
#include <cmath>

// The colour of a colour name (core/VelExpression.h, whose function-info
// struct clashes with the schema's in one translation unit).
TVelColor ColorFromNameDef(const QString& Name, TVelColor Default);

// Forwards the focus and key events of every control to its editor (the
// controls have no enter/exit hooks of their own).
class TVelSingleEditorEvents : public QObject {
public:
  explicit TVelSingleEditorEvents(TVelSingleEditor* Editor) : FEditor(Editor) {}

  void Watch(QWidget* Control) {
    Control->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(Control); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    QObject* control = Watched;
    if (!FEditor->EditInfoOf(control) && Watched->parent()) control = Watched->parent();
    switch (Event->type()) {
      case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(Event)->reason();
        // Returning from a popup or another window is not a new entry; without this test a
        // suggestion list would be queried again each time the window is activated. FEntered makes
        // sure an enter is reported once until the matching exit.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !FEntered.contains(control)) {
          FEntered.insert(control);
          FEditor->EditEnter(control);
        }
        break;
      }
      case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(Event)->reason();
        auto* w = qobject_cast<QWidget*>(control);
        // A popup of the control, or focus moving inside it, is no exit.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
        if (w && QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget())) break;
        // An exit is reported only for a control whose enter was recorded, so the two calls stay
        // paired.
        if (FEntered.remove(control)) FEditor->EditExit(control);
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(Event);
        QChar ch;
        // Both Enter keys are passed on as a carriage return, whatever text the event carries, so
        // EditKeyPress has one character to test.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
          ch = QChar(u'\r');
        else if (!key->text().isEmpty())
          ch = key->text().at(0);
        if (ch.isNull()) break;
        FEditor->EditKeyPress(control, ch);
        // EditKeyPress takes the character by reference; clearing it is its way to ask for the key
        // to be swallowed before the control sees it.
        if (ch.isNull()) return true;
        break;
      }
      default: break;
    }
    return false;
  }

private:
  TVelSingleEditor* FEditor;
  QSet<QObject*> FEntered;
};

namespace VelSingleEditor_cpp {

// Dynamic property that carries the edit's name on its widget. EditInfoOf reads it, so a control
// made without it cannot be traced back to its definition.
const char* const kEditNameProperty = "velEditName";

bool IsTextKind(TVelEditType t) {
  return t == etString || t == etUrl || t == etTelephone || t == etMobile || t == etFax || t == etEmail;
}

bool IsNumberKind(TVelEditType t) { return t == etFloat || t == etCurrency || t == etInteger; }

void SetGeometry(QWidget* w, int left, int top, int width, int height) {
  if (auto* e = qobject_cast<TVelCustomControl*>(w))
    e->SetBounds(left, top, width, height);
  else if (auto* c = qobject_cast<TVelCustomEComboBox*>(w))
    c->SetBounds(left, top, width, height);
  else if (auto* m = qobject_cast<TVelMemo*>(w))
    m->SetBounds(left, top, width, height);
  else
    w->setGeometry(left, top, width, height);
}

void ShowInfo(const QString& Text) {
  VelDialogs::MessageBox(Text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

}  // namespace VelSingleEditor_cpp

using namespace VelSingleEditor_cpp;

TVelSingleEditor::TVelSingleEditor(QWidget* AOwner, TVelFormInfo* FormInfo)
    : TVelBaseEditor(AOwner, FormInfo),
      FSearchEngines(std::make_unique<TVelSearchEngines>()),
      FSearchEngineMenu(std::make_unique<QMenu>()),
      FEvents(std::make_unique<TVelSingleEditorEvents>(this)) {
  for (int i = 0; i < FSearchEngines->Count(); ++i) {
    QAction* item = FSearchEngineMenu->addAction(QStringLiteral("使用") + FSearchEngines->Caption(i) + QStringLiteral("进行搜索"));
    item->setData(i);
    // The helper object serves as the connection's context, so the connection ends with it. The
    // menu is shared by all searchable edits: the item knows only its engine index, and the text
    // comes from FSearchEngineValue.
    QObject::connect(item, &QAction::triggered, FEvents.get(), [this, i] { Search(i); });
  }
}

TVelSingleEditor::~TVelSingleEditor() {
  // The controls belong to their containers on the host; they stop
  // reporting to this editor before it goes.
  for (const TEditEntry& e : FEdits)
    if (e.Control) {
      e.Control->removeEventFilter(FEvents.get());
      if (auto* combo = qobject_cast<QComboBox*>(e.Control.data()); combo && combo->lineEdit())
        combo->lineEdit()->removeEventFilter(FEvents.get());
      if (auto* c = qobject_cast<TVelCustomControl*>(e.Control.data())) c->SetOnChange(nullptr);
      if (auto* c = qobject_cast<TVelCustomCombo*>(e.Control.data())) c->SetOnChange(nullptr);
      // Drops the signal connections made with the helper as context, such as a memo's
      // textChanged, whose lambda holds this editor.
      QObject::disconnect(e.Control, nullptr, FEvents.get(), nullptr);
      // The button callbacks capture this editor too, and a control may outlive it on the host, so
      // they are emptied as well.
      if (auto* d = qobject_cast<TVelCustomDBEdit*>(e.Control.data()))
        for (int i = 0; i < d->_EditButtons()->Count(); ++i) d->_EditButtons()->GetButton(i)->Set_OnClick(nullptr);
    }
}

const TVelSingleEditor::TEditEntry* TVelSingleEditor::Entry(const QString& Name) const {
  // Names are matched without regard to case through the folded key. The result points into FEdits
  // itself, so use it at once and do not keep it while controls are still being created.
  const auto it = FEditIndex.constFind(Name.toCaseFolded());
  return it == FEditIndex.constEnd() ? nullptr : &FEdits[size_t(*it)];
}

QWidget* TVelSingleEditor::Control(const QString& Name) const {
  const TEditEntry* e = Entry(Name);
  return e ? e->Control.data() : nullptr;
}

bool TVelSingleEditor::IsPlaceholder(const QString& Name) const {
  const TEditEntry* e = Entry(Name);
  return e && e->Placeholder;
}

TVelEditInfo* TVelSingleEditor::EditInfoOf(QObject* Control) const {
  // Climbs from the given object to the nearest ancestor carrying the name property, so a widget
  // nested inside a control resolves to that control's definition. Gives null when no ancestor has
  // it.
  for (QObject* o = Control; o; o = o->parent()) {
    const QVariant name = o->property(kEditNameProperty);
    if (name.isValid()) return FindEditInfo(name.toString());
  }
  return nullptr;
}

// ---- the protocol --------------------------------------------------------------------------

void TVelSingleEditor::Initialize() {
  if (!FormInfo()) throw EVelError(QStringLiteral("程序错误，未传递窗体的定义信息。"));
  // All definitions are registered before the layout starts, because the column count and the
  // caption width depend on the whole set.
  for (int i = 0; i < FormInfo()->EditCount(); ++i) AddEditInfo(*FormInfo()->Edit(i));
  LayoutControls();
}

bool TVelSingleEditor::Validate() {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    QWidget* c = Control(info->Name());
    // Hidden edits are not checked, as the user could not correct them. isHidden is used rather
    // than isVisible because it stays false for a child of a window not shown yet, so validation
    // also works before the first show.
    if (!c || c->isHidden()) continue;
    bool ok = true;
    // Special edits are looked up first: their control is a plain frame, which none of the casts
    // below would recognise. The loop stops at the first edit that fails.
    if (TVelSpecialEdit* special = SpecialEdit(info->Name()))
      ok = special->Validity();
    else if (auto* m = qobject_cast<TVelMemoryEdit*>(c))
      ok = m->_Validity();
    else if (auto* d = qobject_cast<TVelCustomDBEdit*>(c))
      ok = d->_Validity();  // text, number, date and glossary edits
    else if (auto* memo = qobject_cast<TVelMemo*>(c))
      ok = memo->_Validity();
    if (!ok) return false;
  }
  return true;
}

void TVelSingleEditor::Reset() {
  FInnerParam.Clear();
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    QWidget* c = Control(info->Name());
    // Hidden and disabled edits keep their present value.
    if (!c || c->isHidden() || !c->isEnabled()) continue;
    // Special edits and edits with a formula are emptied instead of getting their default.
    if (info->EditType() == etSpecial || !info->Formula().isEmpty())
      SetValue(info->Name(), QVariant());
    else
      SetValue(info->Name(), info->Default());
  }
  // Cleared last, because setting values can fire the change callbacks, and EditChange sets this
  // flag.
  FChanged = false;
}

void TVelSingleEditor::RefreshDataDics() {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (info->EditType() != etDropDown || info->ProviderType() != dptDataDic) continue;
    // Reads the parameter set as last filled by GetSessionParamstr or SetSessionParamstr, not the
    // controls, so text typed since then is not seen here.
    const QString value = VelValueText(FSessionParam.GetValue(info->Name())).trimmed();
    if (!value.isEmpty()) AddDataDicValue(info->Provider(), value);
  }
}

void TVelSingleEditor::SetEnabled(const QString& Name, bool Enabled) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    // Compares the full name, not the short name used as the key of FEdits, and carries on after a
    // match, so several edits can be switched by one call.
    if (info->FullName().compare(Name, Qt::CaseInsensitive) != 0) continue;
    if (QWidget* c = Control(info->Name())) c->setEnabled(Enabled);
  }
}

void TVelSingleEditor::SetVisible(const QString& Name, bool Visible) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (info->FullName().compare(Name, Qt::CaseInsensitive) != 0) continue;
    // Changes the widget only. The definition's own Visible stays as it was and the layout is not
    // redone, so hiding leaves a gap; Validate and Reset skip the edit while it is hidden.
    if (QWidget* c = Control(info->Name())) c->setVisible(Visible);
  }
}

void TVelSingleEditor::SetFocus() {
  // FEdits is in creation order, so the first edit in the form that is shown and enabled gets the
  // focus.
  for (const TEditEntry& e : FEdits) {
    QWidget* c = e.Control;
    if (!c || c->isHidden() || !c->isEnabled()) continue;
    // A special edit's panel hands the focus to its first input.
    QWidget* target = c->focusProxy() ? c->focusProxy() : c;
    // A container such as a special edit's frame cannot take focus itself, so its first enabled
    // child that can is used. If there is none, the search moves on to the next edit.
    if (target->focusPolicy() == Qt::NoFocus) {
      target = nullptr;
      for (QWidget* w : c->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
          target = w;
          break;
        }
      if (!target) continue;
    }
    target->setFocus(Qt::OtherFocusReason);
    return;
  }
}

QVariant TVelSingleEditor::GetValue(const QString& Name) const {
  TVelEditInfo* info = FindEditInfo(Name);
  QWidget* c = Control(Name);
  if (!info || !c) return QVariant();
  QVariant v;
  if (TVelSpecialEdit* special = SpecialEdit(Name))
    v = special->Value();
  else if (auto* m = qobject_cast<TVelMemoryEdit*>(c))
    v = m->_Value();
  else if (auto* memo = qobject_cast<TVelMemo*>(c))
    v = memo->toPlainText().isEmpty() ? QVariant() : QVariant(memo->toPlainText());
  else if (auto* d = qobject_cast<TVelCustomDBEdit*>(c))
    v = d->_Value();
  const TVelDataType type = info->DataType();
  // Either the data type or the kind of edit makes a value numeric, so a number edit is treated as
  // one even when its data type is something else.
  const bool numeric = IsNumericDataType(type) || IsNumberKind(info->EditType());
  // Other values leave as trimmed text, dates included. Blobs, pictures and rich text are left
  // alone, since turning them into text or trimming them would alter their content.
  if (!VarIsEmptyOrNull(v) && !numeric && type != dtBlob && type != dtPicture && type != dtRichText)
    v = VelValueText(v).trimmed();
  if (VarIsEmptyOrNull(v) || (numeric && v.toString().trimmed().isEmpty())) {
    // Outside modify mode an empty string becomes an invalid variant, and a null stays as it came.
    // In modify mode a number edit gives 0 and the rest give an empty string, so an emptied edit
    // still carries a value.
    if (!FModifyMode) return v.metaType().id() == QMetaType::QString ? QVariant() : v;
    return IsNumberKind(info->EditType()) ? QVariant(0) : QVariant(QString());
  }
  if (!numeric) return v;
  bool ok = false;
  const double d = v.metaType().id() == QMetaType::QString ? VelFixedNumber(v.toString(), &ok) : v.toDouble(&ok);
  // Text that does not parse as a number is returned unchanged instead of being turned into 0.
  if (!ok) return v;
  switch (info->EditType()) {
    // Rounding sends halves to the even neighbour: a currency value of 0.125 gives 0.12 and 0.375
    // gives 0.38, while an integer edit turns 2.5 into 2 and 3.5 into 4.
    case etCurrency: return VelRoundHalfEven(d, 2);
    case etInteger: return qlonglong(VelRoundHalfEven(d, 0));
    default: return VelRoundHalfEven(d, info->Precision());
  }
}

void TVelSingleEditor::SetValue(const QString& Name, const QVariant& Value) {
  TVelEditInfo* info = FindEditInfo(Name);
  QWidget* c = Control(Name);
  if (!info || !c) return;
  // Values from a parameter set arrive as text: read them in the fixed
  // formats before an edit sees them.
  if (TVelSpecialEdit* special = SpecialEdit(Name)) {
    special->SetValue(Value);
    return;
  }
  QVariant v = Value;
  const bool text = v.metaType().id() == QMetaType::QString;
  // Empty text counts as no value, except for a drop-down, where an empty string can be a list
  // entry of its own.
  if (text && v.toString().isEmpty() && info->EditType() != etDropDown) v = QVariant();
  if (auto* m = qobject_cast<TVelMemoryEdit*>(c)) {
    // A fixed list is set by position, so its items must be loaded before the value arrives. No
    // value looks for the blank entry that DataDicLoaded adds when the edit may stay empty.
    if (m->Style() == csDropDownList)
      m->SetItemIndex(m->Items()->IndexOf(VarIsEmptyOrNull(v) ? QString() : VelValueText(v)));
    else
      m->Set_Value(VarIsEmptyOrNull(v) ? QVariant() : QVariant(VelValueText(v)));
    ApplyColors(m, *info);
    return;
  }
  if (auto* memo = qobject_cast<TVelMemo*>(c)) {
    memo->Set_Value(VarIsEmptyOrNull(v) ? QVariant() : QVariant(VelValueText(v)));
    return;
  }
  auto* d = qobject_cast<TVelCustomDBEdit*>(c);
  if (!d) return;
  if (text && !VarIsEmptyOrNull(v)) {
    const QString t = v.toString().trimmed();
    if (qobject_cast<TVelCustomDBFloatEdit*>(c)) {
      bool ok = false;
      const double n = VelFixedNumber(t, &ok);
      // Integer text is rounded with llround, halves away from zero, so "2.5" becomes 3. Text that
      // is no number empties the edit.
      v = ok ? QVariant(info->EditType() == etInteger ? QVariant(qlonglong(std::llround(n))) : QVariant(n)) : QVariant();
    } else if (qobject_cast<TVelCustomDBDateTimeEdit*>(c)) {
      const QVariant dt = VelFixedDateTime(t);
      // Text that is not in the fixed date form stays as it is, and the edit decides what to make
      // of it.
      if (dt.isValid()) v = dt;
    }
  }
  // The edit keeps as many decimals as it shows; round them here by the
  // editor's rule (halves to even) before the edit rounds them its own way.
  if (v.metaType().id() == QMetaType::Double && qobject_cast<TVelFloatEdit*>(c)) {
    if (info->EditType() == etCurrency)
      v = VelRoundHalfEven(v.toDouble(), 2);
    else if (info->Precision() > 0 && info->Precision() <= 20)
      v = VelRoundHalfEven(v.toDouble(), info->Precision());
  }
  d->Set_Value(v);
}

QVariant TVelSingleEditor::GetSessionParamstr() const {
  // The method is const but refills the cached set, which RefreshDataDics reads later. Clearing
  // first drops entries left from the previous read.
  auto& session = const_cast<TVelParameters&>(FSessionParam);
  session.Clear();
  TVelKeyValues newValues;
  for (const TEditEntry& e : FEdits) {
    TVelEditInfo* info = FindEditInfo(e.Name);
    if (!info) continue;
    const QVariant v = GetValue(e.Name);
    session.SetValue(info->Name(), v);
    // The value is stored under the field name as well, so a reader can ask for either name.
    if (!info->FieldName().isEmpty()) session.SetValue(info->FieldName(), v);
    auto* m = qobject_cast<TVelMemoryEdit*>(e.Control.data());
    // Looks for text typed into an editable dictionary list that the dictionary does not hold yet.
    // It is collected only when that dictionary is already cached; otherwise there is nothing to
    // compare it with.
    if (info->ProviderType() == dptDataDic && m && m->Style() == csDropDown && DataDicManager()) {
      const QString t = VarIsEmptyOrNull(v) ? QString() : VelValueText(v).trimmed();
      TVelDataDicManager* cache = DataDicManager();
      if (!t.isEmpty() && cache->IsCached(info->Provider()) && cache->GetItem(info->Provider()).IndexOf(t) < 0)
        newValues.Add(info->Provider(), t);
    }
  }
  // Aliases are copied after the values are in, since each one reads its source from the same set.
  // The mapping's key is the alias to write and its value is the name to read.
  for (int i = 0; i < FParamNameMappings.Count(); ++i)
    session.SetValue(FParamNameMappings.GetKey(i), session.GetValue(FParamNameMappings.GetValueAt(i)));
  if (newValues.Count() > 0) session.SetValue(QStringLiteral("会话信息.数据字典字符串"), newValues.Text());
  return session.Str();
}

void TVelSingleEditor::SetSessionParamstr(const QVariant& Value) {
  FSessionParam.SetStr(Value);
  for (int i = 0; i < EditInfoCount(); ++i) {
    const QString name = GetEditInfo(i)->Name();
    // An edit missing from the given set is emptied rather than left alone, so nothing of an
    // earlier record shows through. The lookup uses the edit's name, not its field name.
    SetValue(name, FSessionParam.Exists(name) ? FSessionParam.GetValue(name) : QVariant());
  }
  FChanged = false;
}

void TVelSingleEditor::DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) {
  TVelBaseEditor::DataDicValueAdded(Sender, DicName, Value);
  if (DicName.isEmpty() || Value.isEmpty()) return;
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (info->EditType() != etDropDown || info->ProviderType() != dptDataDic) continue;
    if (info->Provider().compare(DicName, Qt::CaseInsensitive) != 0) continue;
    auto* m = qobject_cast<TVelMemoryEdit*>(Control(info->Name()));
    // Only editable lists take the new entry, and the index test keeps it from appearing twice
    // when the dictionary feeds several edits or already had the value.
    if (m && m->Style() == csDropDown && m->Items()->IndexOf(Value) < 0) m->Items()->Add(Value);
  }
}

void TVelSingleEditor::DataDicLoaded(TVelDataDicItem& Item) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    if (info->ProviderType() != dptDataDic || info->Provider().compare(Item.Name(), Qt::CaseInsensitive) != 0) continue;
    QWidget* c = Control(info->Name());
    if (auto* m = qobject_cast<TVelMemoryEdit*>(c)) {
      m->Items()->Clear();
      m->Set_CanNew(Item.CanNew);
      for (const QString& v : Item.Values()) m->Items()->Add(v);
      // A dictionary open to new values leaves the edit free for typing and shows the default as
      // text, even if it is not in the list.
      if (Item.CanNew) {
        m->Set_Value(info->Default().isEmpty() ? QVariant() : QVariant(info->Default()));
      } else {
        // The blank entry has to be added before the default is looked up: with an empty default,
        // IndexOf then finds it and the edit opens on the blank row.
        if (info->AllowEmpty() && m->Items()->IndexOf(QString()) < 0) m->Items()->Add(QString());
        m->SetStyle(csDropDownList);
        m->SetItemIndex(m->Items()->IndexOf(info->Default()));
      }
    } else if (auto* g = qobject_cast<TVelGlossaryEdit*>(c)) {
      // A multiple-choice edit gets the entries only; its value is not touched.
      g->_ClearItems();
      for (const QString& v : Item.Values()) g->_AddItems(v);
    }
  }
}

// ---- control creation ------------------------------------------------------------------------

// The edits made here are told at birth whether they may stay empty, so
// their captions are coloured once; Set_Empty below then changes nothing
// for them and covers the edits made otherwise.
void TVelSingleEditor::ApplyCommon(QWidget* Control, TVelEditInfo& EditInfo) {
  Control->setObjectName(EditInfo.Name());
  // Links the widget to its definition for EditInfoOf. Without it the change and key handlers
  // would find no definition.
  Control->setProperty(kEditNameProperty, EditInfo.Name());
  Control->setToolTip(EditInfo.Hint());
  Control->setEnabled(EditInfo.Enabled());
  Control->setVisible(EditInfo.Visible());
  if (auto* e = qobject_cast<TVelCustomEdit*>(Control)) {
    if (e->_EditLabel()) e->_EditLabel()->SetCaption(EditInfo.Caption());
    e->Set_Empty(EditInfo.AllowEmpty());
    // Hooked up before the creators set the default, so filling a new edit can already mark the
    // editor as changed; Reset and SetSessionParamstr clear the mark.
    e->SetOnChange([this](QObject* s) { EditChange(s); });
  } else if (auto* cb = qobject_cast<TVelCustomEComboBox*>(Control)) {
    if (cb->_EditLabel()) cb->_EditLabel()->SetCaption(EditInfo.Caption());
    cb->Set_Empty(EditInfo.AllowEmpty());
    cb->SetOnChange([this](QObject* s) { EditChange(s); });
  } else if (auto* memo = qobject_cast<TVelMemo*>(Control)) {
    if (memo->_EditLabel()) memo->_EditLabel()->SetCaption(EditInfo.Caption());
    memo->Set_Empty(EditInfo.AllowEmpty());
    // A memo reports through a Qt signal here, with the helper as context, so the destructor can
    // cut the connection with one disconnect.
    QObject::connect(memo, &QPlainTextEdit::textChanged, FEvents.get(), [this, memo] { EditChange(memo); });
  }
  FEvents->Watch(Control);
}

namespace VelSingleEditor_cpp {

// Holds an edit's piece layouts while its settings are made: one layout at
// the end instead of one per button or label setting.
class TPiecesBatch {
public:
  // Begin and end are tied to the object's lifetime, so the edit is released on an early return or
  // an exception too. Copying is disabled because a second destructor would end the update twice.
  explicit TPiecesBatch(TVelCustomDBEdit* Edit) : FEdit(Edit) { FEdit->BeginPiecesUpdate(); }
  ~TPiecesBatch() { FEdit->EndPiecesUpdate(); }
  TPiecesBatch(const TPiecesBatch&) = delete;
  TPiecesBatch& operator=(const TPiecesBatch&) = delete;

private:
  TVelCustomDBEdit* FEdit;
};

void SetPostfix(TVelCustomDBEdit* Edit, const TVelEditInfo& EditInfo) {
  if (EditInfo.Postfix().isEmpty()) return;
  Edit->_AftLabel()->SetFont(Edit->font());
  Edit->_AftLabel()->SetText(EditInfo.Postfix());
  Edit->_AftLabel()->SetVisible(true);
}

}  // namespace VelSingleEditor_cpp

TVelEdit* TVelSingleEditor::CreateEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelEdit(AOwner, EditInfo.AllowEmpty());
  const TPiecesBatch batch(e);
  ApplyCommon(e, EditInfo);
  // The default may name values of the global set.
  e->Set_Value(FGlobalParam.ReplacePlaceholders(&FGlobalParam, EditInfo.Default()));
  e->Set_BackCtl(true);
  if (EditInfo.MaxLength() > 0) e->SetMaxLength(EditInfo.MaxLength());
  SetPostfix(e, EditInfo);
  // An edit larger than one cell wraps its text, and automatic sizing is turned off so that it
  // keeps the size the layout gives it.
  if (EditInfo.RowSpan() > 1 || EditInfo.ColSpan() > 1) {
    e->SetWordWrap(true);
    e->SetAutoSize(false);
  }
  // The button callbacks keep the name and look the definition up on each click, so they hold no
  // reference to the parameter of this call.
  const QString name = EditInfo.Name();
  const auto addButton = [&](TEditButtonStyle style, TGlyphKind glyph, const QString& hint, std::function<void()> run) {
    TEditButton* b = e->_EditButtons()->Add();
    b->Set_Style(style);
    b->Set_GlyphKind(glyph);
    b->Set_Width(18);
    if (!hint.isEmpty()) b->Set_Hint(hint);
    b->Set_Visible(true);
    b->Set_OnClick([run = std::move(run)](QObject*, bool& handled) {
      // Marks the click as handled before the action runs, which may open a window or set a new
      // value.
      handled = true;
      run();
    });
    return b;
  };
  // Buttons go to plain strings and to kinds outside the text group. An etUrl edit is a text kind
  // other than etString, so the inner test is true and the block is skipped; for etString it is
  // false and the block runs.
  if (!(EditInfo.EditType() != etString && IsTextKind(EditInfo.EditType()))) {
    switch (EditInfo.ProviderType()) {
      case dptLookup:
        addButton(ebsGlyph, gkSearch, QString(), [this, name] {
          if (TVelEditInfo* info = FindEditInfo(name)) LookupEdit(*info, false);
        });
        break;
      case dptSequenceNo:
        addButton(ebsEllipsis, gkEllipsis, QString(), [this, name] {
          if (TVelEditInfo* info = FindEditInfo(name)) SetValue(name, GetSequenceNo(*info));
        });
        break;
      case dptCustomize:
        addButton(ebsGlyph, gkGloss, QString(), [this, name] {
          TVelEditInfo* info = FindEditInfo(name);
          if (!info) return;
          TVelDataProvider* provider = DataProviderManager().GetProvider(info->Provider());
          provider->SetValue(VarIsEmptyOrNull(GetValue(name)) ? QString() : VelValueText(GetValue(name)));
          if (provider->Execute()) SetValue(name, provider->Value());
        });
        // The value can then be changed through the provider button but not by typing.
        e->SetReadOnly(true);
        break;
      default: break;
    }
    if (EditInfo.Searchable()) {
      TEditButton* b = addButton(ebsGlyph, gkHome, QStringLiteral("使用搜索引擎进行搜索"), [this, e] {
        // The click only remembers the text; the search itself runs when an engine is picked from
        // the menu, and Search does nothing while the remembered text is empty.
        FSearchEngineValue = e->GetText().trimmed();
        if (FSearchEngineValue.isEmpty()) ShowInfo(QStringLiteral("尚未填写内容，无法进行搜索。"));
      });
      b->Set_DropdownMenu(FSearchEngineMenu.get());
    }
    if (EditInfo.ShowEditor())
      addButton(ebsGlyph, gkAdd, QString(), [this, name] { EditLargeText(name); });
  }
  return e;
}

TVelGlossaryEdit* TVelSingleEditor::CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelGlossaryEdit(AOwner);
  ApplyCommon(e, EditInfo);
  if (EditInfo.MaxLength() > 0) e->SetMaxLength(EditInfo.MaxLength());
  e->Set_NewButtonVisible(false);
  // Starts empty whatever the default says. The choices arrive with DataDicLoaded, and Reset
  // applies the default.
  e->Set_Value(QString());
  return e;
}

TVelMemoryEdit* TVelSingleEditor::CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelMemoryEdit(AOwner);
  ApplyCommon(e, EditInfo);
  e->SetAutoComplete(false);
  e->SetDropDownCount(20);
  if (EditInfo.MaxLength() > 0) e->SetMaxLength(EditInfo.MaxLength());
  // Starts as a free-text edit. DataDicLoaded may later turn it into a fixed list, and for query
  // providers LoadSuggestions fills it on entry.
  e->Set_CanNew(true);
  e->Set_Value(QVariant());
  return e;
}

TVelDateTimeEdit* TVelSingleEditor::CreateDateTimeEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  // etTime is the one type that gets the time kind; etDate and etDateTime both get the date kind.
  auto* e = new TVelDateTimeEdit(AOwner, EditInfo.EditType() == etTime ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate,
                                 EditInfo.AllowEmpty());
  const TPiecesBatch batch(e);
  ApplyCommon(e, EditInfo);
  e->Set_BackCtl(true);
  if (!EditInfo.Default().isEmpty()) {
    const QVariant dt = VelFixedDateTime(EditInfo.Default());
    try {
      // The fixed date form is tried first. Any other text goes to the edit as it stands, and a
      // refusal is caught below so that one bad default does not stop the form from opening.
      e->Set_Value(dt.isValid() ? dt : QVariant(EditInfo.Default()));
    } catch (const EVelError&) {
      e->Set_Value(QVariant());  // a default that is no date shows nothing
    }
  }
  return e;
}

TVelFloatEdit* TVelSingleEditor::CreateFloatEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelFloatEdit(AOwner, EditInfo.AllowEmpty());
  const TPiecesBatch batch(e);
  ApplyCommon(e, EditInfo);
  e->Set_BackCtl(true);
  if (EditInfo.EditType() == etCurrency) {
    e->Set_Currency(true);
    e->Set_DecimalPlaces(2);
  } else if (EditInfo.Precision() > 0) {
    // A precision of 0 leaves the edit's own number of decimals in place.
    e->Set_DecimalPlaces(EditInfo.Precision());
  }
  if (!EditInfo.Default().isEmpty()) {
    bool ok = false;
    const double d = VelFixedNumber(EditInfo.Default(), &ok);
    // A default that is no number shows as 0 rather than empty.
    e->Set_Value(ok ? d : 0.0);
  }
  SetPostfix(e, EditInfo);
  return e;
}

TVelIntegerEdit* TVelSingleEditor::CreateIntegerEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelIntegerEdit(AOwner, EditInfo.AllowEmpty());
  const TPiecesBatch batch(e);
  ApplyCommon(e, EditInfo);
  e->Set_BackCtl(true);
  if (!EditInfo.Default().isEmpty()) {
    bool ok = false;
    const double d = VelFixedNumber(EditInfo.Default(), &ok);
    // A fractional default is rounded with halves away from zero, so "2.5" starts the edit at 3;
    // text that is no number gives 0.
    e->Set_Value(ok ? qlonglong(std::llround(d)) : 0);
  }
  SetPostfix(e, EditInfo);
  return e;
}

TVelMemo* TVelSingleEditor::CreateMemo(QWidget* AOwner, TVelEditInfo& EditInfo) {
  auto* e = new TVelMemo(AOwner, EditInfo.AllowEmpty());
  ApplyCommon(e, EditInfo);
  e->Set_Value(EditInfo.Default().isEmpty() ? QVariant() : QVariant(EditInfo.Default()));
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return e;
}

QWidget* TVelSingleEditor::CreateSpecialEdit(QWidget* Container, TVelEditInfo& EditInfo) {
  if (EditInfo.EditClassName().isEmpty())
    throw EVelError(QStringLiteral("未定义编辑框“") + EditInfo.Caption() + QStringLiteral("”对应的类名。"));
  const TVelClassInfo* cls = VelClassRegistry().GetClass(EditInfo.EditClassName());
  if (!cls || !VelClassRegistry().InheritsFrom(EditInfo.EditClassName(), TVelSpecialEdit::StaticClassName())) {
    // A class this program does not have: a plain text edit stands in for
    // it so the form still opens and keeps the stored text.
    auto* e = new TVelEdit(Container);
    ApplyCommon(e, EditInfo);
    e->setPlaceholderText(EditInfo.EditClassName());
    return e;
  }
  // An outer panel; in it the caption on the left (teal when the edit may
  // stay empty) and the panel the special edit fills.
  auto* outer = new QFrame(Container);
  outer->setFrameShape(QFrame::NoFrame);
  // The frame is none of the edit types ApplyCommon knows, so name, property, hint and state are
  // set here by hand. The caption goes into a label of its own.
  outer->setObjectName(EditInfo.Name());
  outer->setProperty(kEditNameProperty, EditInfo.Name());
  outer->setToolTip(EditInfo.Hint());
  outer->setEnabled(EditInfo.Enabled());
  outer->setVisible(EditInfo.Visible());
  auto* layout = new QHBoxLayout(outer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* captionPanel = new QFrame(outer);
  // LayoutGroup finds this panel and its label by these object names to size and place them;
  // renaming either one leaves the caption unplaced.
  captionPanel->setObjectName(QStringLiteral("CaptionPanel"));
  auto* caption = new QLabel(EditInfo.Caption(), captionPanel);
  caption->setObjectName(QStringLiteral("Caption"));
  if (EditInfo.AllowEmpty()) {
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, QColor(0, 128, 128));
    caption->setPalette(p);
  }
  auto* client = new QFrame(outer);
  client->setObjectName(QStringLiteral("ClientPanel"));
  layout->addWidget(captionPanel);
  layout->addWidget(client, 1);
  std::unique_ptr<TVelSpecialEdit> special(VelClassRegistry().CreateObject<TVelSpecialEdit>(EditInfo.EditClassName(), client));
  // Raises the spans in the definition to what the special edit needs. This has to happen before
  // the columns are counted, which is why BuildGroups creates all controls first.
  EditInfo.SetColSpan(std::max(EditInfo.ColSpan(), int(special->MinColSpan())));
  EditInfo.SetRowSpan(std::max(EditInfo.RowSpan(), int(special->MinRowSpan())));
  // From here SpecialEdit finds it by name, and GetValue, SetValue and Validate go to this object
  // instead of the frame.
  FSpecialEdits[EditInfo.Name().toCaseFolded()] = std::move(special);
  FEvents->Watch(outer);
  return outer;
}

TVelSpecialEdit* TVelSingleEditor::SpecialEdit(const QString& Name) const {
  const auto it = FSpecialEdits.find(Name.toCaseFolded());
  return it == FSpecialEdits.end() ? nullptr : it->second.get();
}

QWidget* TVelSingleEditor::CreateEditControl(QWidget* Container, TVelEditInfo& EditInfo) {
  // The expanded default is written back to the definition, so Reset and DataDicLoaded later use
  // the expanded text as well.
  EditInfo.SetDefault(ExpandDefaultValue(EditInfo.Default()));
  QWidget* c = nullptr;
  bool placeholder = false;
  switch (EditInfo.EditType()) {
    case etDropDown: c = CreateMemoryEdit(Container, EditInfo); break;
    case etMultiChoice: c = CreateGlossaryEdit(Container, EditInfo); break;
    case etDate:
    case etTime:
    case etDateTime: c = CreateDateTimeEdit(Container, EditInfo); break;
    case etFloat:
    case etCurrency:
      // The zero is stored in the definition too, so a later Reset returns to 0 and not to empty.
      if (EditInfo.Default().isEmpty() && ZeroNumberDefaults()) EditInfo.SetDefault(QStringLiteral("0"));
      c = CreateFloatEdit(Container, EditInfo);
      break;
    case etInteger:
      if (EditInfo.Default().isEmpty() && ZeroNumberDefaults()) EditInfo.SetDefault(QStringLiteral("0"));
      c = CreateIntegerEdit(Container, EditInfo);
      break;
    case etMemo: c = CreateMemo(Container, EditInfo); break;
    case etSpecial:
      c = CreateSpecialEdit(Container, EditInfo);
      // CreateSpecialEdit returns a frame for a known class and a plain text edit for an unknown
      // one, so the type of the result tells which case occurred.
      placeholder = qobject_cast<TVelEdit*>(c) != nullptr;
      break;
    default: c = CreateEdit(Container, EditInfo); break;
  }
  AddEditButtons(c, EditInfo);
  // The index takes the size before the entry is added, which is the position the next line fills;
  // swapping the two lines would make each name point one entry too far.
  FEditIndex.insert(EditInfo.Name().toCaseFolded(), int(FEdits.size()));
  FEdits.push_back({EditInfo.Name(), c, placeholder});
  // Clears the default of a calculated edit. It must follow the registration above, because
  // SetValue finds the control through the index.
  if (!EditInfo.Formula().isEmpty()) SetValue(EditInfo.Name(), QVariant());
  return c;
}

void TVelSingleEditor::AddEditButtons(QWidget* Control, TVelEditInfo& EditInfo) {
  auto* edit = qobject_cast<TVelCustomDBEdit*>(Control);
  if (!edit || !(qobject_cast<TVelEdit*>(Control) || qobject_cast<TVelFloatEdit*>(Control))) return;
  for (int i = 0; i < EditInfo.Buttons().Count(); ++i) {
    // Positions 0 to 5 are accepted; a seventh button raises the error and creation of the form
    // stops.
    if (i >= 6) throw EVelError(QStringLiteral("编辑框最多只支持6个干涉按钮。"));
    const TVelEditButtonInfo* info = EditInfo.Buttons().GetItem(i);
    TEditButton* b = edit->_EditButtons()->Add();
    if (info->ButtonClassName().compare(QStringLiteral("TVelEditTrace"), Qt::CaseInsensitive) == 0) {
      b->Set_Style(ebsPlus);
    } else {
      b->Set_Style(ebsGlyph);
      b->Set_GlyphKind(gkGloss);
    }
    b->Set_Width(18);
    b->Set_Hint(info->Hint().isEmpty() ? info->Caption() : info->Hint());
    b->Set_Visible(true);
    const QString name = EditInfo.Name();
    // Captures the button's position rather than its definition; ExecuteButton checks the position
    // against the current count at each click.
    b->Set_OnClick([this, name, i](QObject*, bool& handled) {
      handled = true;
      ExecuteButton(name, i);
    });
  }
}

void TVelSingleEditor::ExecuteButton(const QString& EditName, int Index) {
  TVelEditInfo* info = FindEditInfo(EditName);
  QWidget* c = Control(EditName);
  if (!info || !c || Index >= info->Buttons().Count()) return;
  // The control's rectangle is converted to screen coordinates, since its own position is relative
  // to the group box. The action receives it together with the values as they are now.
  const QPoint topLeft = c->parentWidget() ? c->parentWidget()->mapToGlobal(c->pos()) : c->pos();
  const QRect rect(topLeft, c->size());
  ExecuteEditAction(*info, *info->Buttons().GetItem(Index), GetSessionParamstr(), rect);
}

// ---- layout -----------------------------------------------------------------------------------

int TVelSingleEditor::ColumnRule(int Cells, int Widest, int Groups) {
  // 18 or more groups would leave no divisor: the rule divides by 1 then.
  const int divisor = std::max(1, 18 - Groups);
  // More groups mean fewer cells per column. With 30 cells in 4 groups the divisor is 14 and 30 /
  // 14 rounds up to 3 columns; 10 cells in 2 groups give 1, which the next line raises to 2. The
  // widest edit can raise the result further.
  int columns = int(std::ceil(double(Cells) / double(divisor)));
  columns = std::max(columns, 2);
  return std::max(columns, std::max(Widest, 1));
}

int TVelSingleEditor::GetColumnCount() {
  int cells = 0, widest = 1;
  QSet<QString> groups;
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (!info->Visible()) continue;
    // An edit counts with its full area, so one of 2 columns by 3 rows adds 6 cells. Edits defined
    // as invisible add nothing.
    cells += std::max(1, info->ColSpan()) * std::max(1, info->RowSpan());
    widest = std::max(widest, info->ColSpan());
    groups.insert(info->Group());
  }
  return ColumnRule(cells, widest, int(groups.size()));
}

QWidget* TVelSingleEditor::CreateGroupBox(QWidget* AOwner, const QString& Caption) { return new QGroupBox(Caption, AOwner); }

QWidget* TVelSingleEditor::GroupContainer(QWidget* Owner, const QString& Group) {
  const QString key = Group.toCaseFolded();
  // A group's box is made when its first edit turns up, so FContainers keeps the order of first
  // appearance and edits of one group need not be adjacent in the definition.
  if (QWidget* c = FGroupContainers.value(key)) return c;
  QWidget* c = CreateGroupBox(Owner, Group);
  FGroupContainers.insert(key, c);
  FContainers.push_back(c);
  return c;
}

void TVelSingleEditor::BuildGroups(QWidget* Owner) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    QWidget* container = GroupContainer(Owner, info->Group());
    CreateEditControl(container, *info);
  }
  // Counted after all controls exist, because special edits may have raised their spans while
  // being created.
  const int columns = GetColumnCount();
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    // An edit spanning several rows and several columns is widened to the full row.
    if (info->RowSpan() > 1 && info->ColSpan() > 1) info->SetColSpan(columns);
  }
  // The caption column is the same for every group: measured once.
  FPromptLabelWidth = MeasurePromptLabelWidth();
  FPromptLabelMeasured = true;
  for (QWidget* container : FContainers) LayoutGroup(container, columns);
  FPromptLabelMeasured = false;
}

int TVelSingleEditor::MeasurePromptLabelWidth() const {
  const QFont font = Owner() ? Owner()->font() : QFont();
  int widest = 0;
  for (int i = 0; i < EditInfoCount(); ++i) widest = std::max(widest, VelTextWidth(font, GetEditInfo(i)->Caption()));
  // Leaves 10 pixels beside the widest caption and keeps at least 65, so short captions do not
  // squeeze the column. Invisible edits are measured as well.
  return std::max(widest + 10, 65);
}

void TVelSingleEditor::LayoutGroup(QWidget* Container, int Columns) {
  if (Columns < 1) throw EVelError(QStringLiteral("每行至少需要布置一个控件。"));
  if (!FPromptLabelMeasured) FPromptLabelWidth = MeasurePromptLabelWidth();
  const int L = FPromptLabelWidth, X = FInputControlXSpace, Y = FInputControlYSpace;
  // The width of a full row. With captions of 65, edits of 150, a gap of 10 and 2 columns it is 2
  // * 215 + 10 + 16 = 456.
  const int limit = Columns * (L + FInputControlWidth) + (Columns - 1) * X + 16;
  bool anyVisible = false;
  bool first = true;
  int left = 0, top = 0, prevWidth = 0, rowHeight = 0, maxRight = 0, maxBottom = 0;
  for (const TEditEntry& e : FEdits) {
    QWidget* c = e.Control;
    if (!c || c->parentWidget() != Container) continue;
    TVelEditInfo* info = FindEditInfo(e.Name);
    if (!info || !info->Visible()) continue;
    anyVisible = true;
    const int colSpan = std::max(1, info->ColSpan()), rowSpan = std::max(1, info->RowSpan());
    // A wide edit also covers the gaps and caption columns it spans. With the same numbers, two
    // columns give 300 + 75 = 375; starting at 73 it ends at 448, where an edit in the second
    // column ends too.
    const int width = FInputControlWidth * colSpan + (X + L) * (colSpan - 1);
    const int height = FInputControlHeight * rowSpan + Y * (rowSpan - 1);
    if (first) {
      top = Y + 15;
      left = L + 8;
      first = false;
    } else {
      left = left + prevWidth + X + L;
      // Continuing the example, the first edit is at 73 and the second at 73 + 150 + 10 + 65 =
      // 298. Its end plus 8 is exactly 456, so it stays in the row; a third at 523 passes the
      // limit and wraps.
      if (left + width + 8 > limit) {
        left = L + 8;
        // The next row starts below the tallest edit of the finished one, so a multi-row edit
        // pushes down what follows.
        top = top + rowHeight + Y;
        rowHeight = 0;
      }
    }
    if (SpecialEdit(e.Name)) {
      // The special edit's panel carries its own caption column.
      c->setGeometry(left - L, top, width + L, height);
      if (auto* captionPanel = c->findChild<QFrame*>(QStringLiteral("CaptionPanel"))) {
        captionPanel->setFixedWidth(L);
        if (auto* caption = captionPanel->findChild<QLabel*>(QStringLiteral("Caption"))) {
          caption->adjustSize();
          // Right-aligns the caption with 3 pixels to spare and centres it in the top 20 pixels,
          // level with the first line of a tall edit. In a column of 65, a caption 40 wide starts
          // at 22.
          caption->move(L - caption->width() - 3, (20 - caption->height()) / 2);
        }
      }
    } else {
      SetGeometry(c, left, top, width, height);
    }
    prevWidth = width;
    rowHeight = std::max(rowHeight, height);
    maxRight = std::max(maxRight, left + width);
    maxBottom = std::max(maxBottom, top + height);
  }
  if (!anyVisible) {
    // Marks a group without visible edits as collapsed. StackContainers then leaves it out when it
    // finds and applies the common width.
    Container->resize(1, 1);
    Container->setVisible(false);
    return;
  }
  Container->resize(maxRight + X + 8, maxBottom + Y + 8);
}

void TVelSingleEditor::StackContainers(QWidget* Owner, int FirstTop) {
  int top = FirstTop, widest = 0;
  QWidget* last = nullptr;
  for (QWidget* c : FContainers) {
    // Each box goes 5 pixels below the previous one. A collapsed box still takes part, adding its
    // single pixel and the gap.
    if (last) top = last->y() + last->height() + 5;
    c->move(8, top);
    if (!c->isHidden()) widest = std::max(widest, c->width());
    last = c;
  }
  // A second pass, because the common width is known only after all boxes have been seen.
  for (QWidget* c : FContainers)
    if (!c->isHidden()) c->resize(widest, c->height());  // a collapsed group stays 1 x 1
  if (last && Owner) Owner->resize(last->x() + widest + 8, last->y() + last->height() + 8);
}

void TVelSingleEditor::LayoutControls() {
  BuildGroups(Owner());
  StackContainers(Owner(), 8);
  // Runs after the controls are placed, as the loaded values go straight into them.
  LoadDataDics();
}

// ---- events ------------------------------------------------------------------------------------

void TVelSingleEditor::ApplyColors(TVelMemoryEdit* Edit, const TVelEditInfo& EditInfo) {
  if (EditInfo.Colors().Count() == 0) return;
  const QString value = Edit->Text();
  // A value without a colour of its own gets the application's text colour, which also removes the
  // colour of the value shown before.
  const TVelColor colour = ColorFromNameDef(EditInfo.Colors().GetValue(value), VelQColorToColor(QPalette().color(QPalette::WindowText)));
  QPalette p = Edit->palette();
  p.setColor(QPalette::Text, VelColorToQColor(colour));
  p.setColor(QPalette::ButtonText, VelColorToQColor(colour));
  Edit->setPalette(p);
}

void TVelSingleEditor::EditChange(QObject* Sender) {
  // Set for changes made by code as well as by the user, so methods that fill the controls clear
  // the flag when they are done.
  FChanged = true;
  if (auto* m = qobject_cast<TVelMemoryEdit*>(Sender))
    if (TVelEditInfo* info = EditInfoOf(m)) ApplyColors(m, *info);
}

void TVelSingleEditor::LoadSuggestions(TVelMemoryEdit* Edit, const TVelEditInfo& EditInfo) {
  Edit->Set_CanNew(true);
  const QString kept = Edit->Text();
  Edit->Items()->Clear();
  // A separate set built from the current values: the query can depend on what the other edits
  // hold, and the entries added below do not end up in FSessionParam.
  TVelParameters session(GetSessionParamstr());
  const QString location = FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString();
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  int ok = 0;
  try {
    // A named provider runs that operation; without one, the distinct values of the edit's own
    // table and field are read.
    if (!EditInfo.Provider().isEmpty()) {
      session.SetValue(QStringLiteral("会话信息.操作名称"), EditInfo.Provider());
      Tcio_sys_data proxy(location);
      ok = proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs);
    } else {
      // Table and field come from the definition; only plain names are sent.
      if (!VelIsPlainSqlName(EditInfo.FieldName()) || !VelIsPlainSqlName(EditInfo.TableName())) return;
      session.SetValue(QStringLiteral("sqlstr"),
                       QStringLiteral("SELECT DISTINCT ") + EditInfo.FieldName() + QStringLiteral(" FROM ") + EditInfo.TableName());
      Tcio_sys_query proxy(location);
      ok = proxy.QueryBySQL(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs);
    }
  } catch (const EVelError&) {
    // A failed query is treated as no result: the list stays empty, no message appears and the
    // user can go on typing.
    ok = 0;
  }
  const TVelRecordsetPtr rs = ok ? VarToRecordset(rstrs) : nullptr;
  if (rs && rs->FieldCount() > 0)
    for (rs->First(); !rs->Eof(); rs->Next()) Edit->Items()->Add(rs->AsString(0));
  // Puts back the text read before the list was cleared and refilled.
  Edit->SetText(kept);
}

void TVelSingleEditor::EditEnter(QObject* Sender) {
  if (auto* m = qobject_cast<TVelMemoryEdit*>(Sender)) {
    // The suggestions are fetched again on each entry, so they follow changes in the other edits.
    if (TVelEditInfo* info = EditInfoOf(m); info && info->ProviderType() == dptQuery) LoadSuggestions(m, *info);
  } else if (auto* f = qobject_cast<TVelFloatEdit*>(Sender)) {
    const QVariant v = f->_Value();
    // A zero is taken away on entry so that typing starts in an empty edit. If it is left empty,
    // GetValue gives 0 in modify mode and no value otherwise.
    if (!VarIsEmptyOrNull(v) && v.toDouble() == 0) f->Set_Value(QVariant());
  }
}

void TVelSingleEditor::EditExit(QObject*) {}

void TVelSingleEditor::EditKeyPress(QObject* Sender, QChar& Key) {
  auto* e = qobject_cast<TVelEdit*>(Sender);
  TVelEditInfo* info = e ? EditInfoOf(e) : nullptr;
  if (!info) return;
  if (Key == QLatin1Char(' ') && info->ProviderType() == dptSequenceNo) {
    // A cleared key makes the event filter swallow the space, so it does not reach a sequence
    // number.
    Key = QChar();
  } else if (Key == QLatin1Char('\r') && info->ProviderType() == dptLookup) {
    // Enter runs the lookup with the second argument true, where the button passes false. The key
    // is not cleared, so the control still receives it.
    LookupEdit(*info, true);
  }
}

void TVelSingleEditor::Search(int EngineIndex) {
  if (!FSearchEngineValue.isEmpty()) FSearchEngines->Search(EngineIndex, FSearchEngineValue);
}

void TVelSingleEditor::EditLargeText(const QString& Name) {
  auto* e = qobject_cast<TVelEdit*>(Control(Name));
  if (!e) return;
  QString text = e->GetText();
  // The text is edited in a local copy and written back only when EditMemoText returns true, so
  // otherwise the edit keeps its content.
  if (EditMemoText(GlobalParamstr(), text)) SetValue(Name, text);
}
