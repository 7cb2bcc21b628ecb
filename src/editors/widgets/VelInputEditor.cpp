/*
 * Adds to the single editor what a dialog for entering data needs: formula edits, host callbacks,
 * locking and access to data dictionaries. Edits backed by a dictionary get an event filter as
 * they are created; a right click then goes through CreateDataDicMenu to OpenDataDicEditor, which
 * looks the edit up again by name.
 */
#include "editors/widgets/VelInputEditor.h"

#include "controls/VelGlossaryEdit.h"
#include "controls/VelMemoryEdit.h"
#include "definitions/VelEditUtils.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/sys_datadic_editor_frm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace {

// Shows the dictionary menu on a right click into the edit or into the
// line edit inside it (which a drop-down makes anew when its style
// changes, so each new one is watched as it comes).
class TDataDicMenuFilter : public QObject {
public:
  // The edit is the filter's parent, so the filter goes when the edit goes and nobody has to keep
  // or delete it.
  TDataDicMenuFilter(QWidget* Edit, TVelInputEditor* Editor, QString EditName)
      : QObject(Edit), FEditor(Editor), FEditName(std::move(EditName)) {
    Edit->installEventFilter(this);
    for (QLineEdit* l : Edit->findChildren<QLineEdit*>()) l->installEventFilter(this);
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::ChildAdded)
      if (auto* l = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(Event)->child())) l->installEventFilter(this);
    if (Event->type() != QEvent::ContextMenu) return false;
    auto* line = qobject_cast<QLineEdit*>(Watched);
    // A click in a line edit extends that line edit's standard menu; a click elsewhere in the edit
    // gets a menu with the dictionary entry alone.
    QMenu* menu = FEditor->CreateDataDicMenu(FEditName, line ? line->createStandardContextMenu() : nullptr);
    // The standard menu is a child of the line edit and may be destroyed with it while exec runs
    // its own event loop. The guard is then null and the delete does nothing. The filter may be
    // gone too, so no member is used after exec.
    QPointer<QMenu> guard(menu);
    menu->exec(static_cast<QContextMenuEvent*>(Event)->globalPos());
    delete guard.data();
    return true;
  }

private:
  TVelInputEditor* FEditor;
  QString FEditName;
};

}  // namespace

// Enabled is the state to set, so locking passes false. Infos that are themselves not enabled are
// skipped, which keeps an unlock from opening a field its definition has closed.
void TVelInputEditor::SetLocked(bool Enabled) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (!info->Lock() || !info->Enabled()) continue;
    if (QWidget* c = Control(info->Name())) c->setEnabled(Enabled);
  }
}

void TVelInputEditor::EditEnter(QObject* Sender) {
  TVelSingleEditor::EditEnter(Sender);
  // The formula result is stored before FOnEnter is called, so the host's handler already finds
  // the new value. It replaces whatever the edit held.
  if (TVelEditInfo* info = EditInfoOf(Sender); info && !info->Formula().isEmpty())
    SetValue(info->Name(), EvaluateFormula(info->Formula()));
  if (FOnEnter) FOnEnter(Sender);
}

void TVelInputEditor::EditExit(QObject* Sender) {
  TVelSingleEditor::EditExit(Sender);
  if (FOnExit) FOnExit(Sender);
}

void TVelInputEditor::DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) {
  TVelSingleEditor::DataDicValueAdded(Sender, DicName, Value);
  if (DicName.isEmpty() || Value.isEmpty()) return;
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    // Dictionary names are compared without regard to case, so a value added to "unit" also
    // reaches an edit whose provider is "Unit".
    if (info->EditType() != etMultiChoice || info->ProviderType() != dptDataDic ||
        info->Provider().compare(DicName, Qt::CaseInsensitive) != 0)
      continue;
    if (auto* g = qobject_cast<TVelGlossaryEdit*>(Control(info->Name()))) g->_AddItems(Value);
  }
}

void TVelInputEditor::AddDataDicMenu(QWidget* Edit, const TVelEditInfo& EditInfo) {
  if (Edit && EditInfo.ProviderType() == dptDataDic && !EditInfo.Provider().trimmed().isEmpty())
    new TDataDicMenuFilter(Edit, this, EditInfo.Name());
}

TVelGlossaryEdit* TVelInputEditor::CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  TVelGlossaryEdit* e = TVelSingleEditor::CreateGlossaryEdit(AOwner, EditInfo);
  AddDataDicMenu(e, EditInfo);
  return e;
}

TVelMemoryEdit* TVelInputEditor::CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) {
  TVelMemoryEdit* e = TVelSingleEditor::CreateMemoryEdit(AOwner, EditInfo);
  AddDataDicMenu(e, EditInfo);
  return e;
}

QMenu* TVelInputEditor::CreateDataDicMenu(const QString& EditName, QMenu* Standard) {
  QMenu* menu = Standard ? Standard : new QMenu;
  if (Standard) menu->addSeparator();
  QAction* a = menu->addAction(QStringLiteral("字典维护..."));
  a->setObjectName(QStringLiteral("actDataDicEditor"));
  // The menu is the context of the connection, which therefore ends with the menu.
  QObject::connect(a, &QAction::triggered, menu, [this, EditName] { OpenDataDicEditor(EditName); });
  return menu;
}

void TVelInputEditor::OpenDataDicEditor(const QString& EditName) {
  const TVelEditInfo* info = FindEditInfo(EditName);
  if (!info || info->ProviderType() != dptDataDic) return;
  // Without the host's cache the window works on one of its own for this run.
  std::unique_ptr<TVelDataDicManager> own;
  TVelDataDicManager* cache = DataDicManager();
  if (!cache) {
    own = std::make_unique<TVelDataDicManager>();
    own->SetGlobalParamstr(GlobalParamstr());
    cache = own.get();
  }
  if (!cache->GetItem(info->Provider()).CanNew) {
    VelDialogs::ShowWarning(QStringLiteral("当前字典为系统字典，不允许进行编辑。"));
    return;
  }
  Tfrm_sys_datadic_editor form;
  form.SetGlobalParamstr(GlobalParamstr());
  form.SetDataDicName(info->Provider());
  form.SetDataDicManager(cache);
  // An info without a field name passes its own name instead.
  form.SetFieldName(info->FieldName().isEmpty() ? info->Name() : info->FieldName());
  form.FormInit();
  form.ShowModal();
}
