/*
 * Writes one statement number to the grid rows of the delivery notes ticked in a dialog. Execute
 * collects the distinct notes of the rows, takes the ticked ones and the number from the dialog,
 * then walks the grid and updates each matching row with its own service call. Inside the dialog
 * the list and the select-all box drive each other, so each handler blocks the signals of the
 * control it changes.
 */
#include "modules/trade/widgets/OemBookSetCheckNo.h"

#include "modules/trade/widgets/VelTradeDialogs.h"

#include "actions/widgets/VelRowActions.h"
#include "controls/VelEdit.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QString OcT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

Tfrm_OemBookSetCheckNo::Tfrm_OemBookSetCheckNo(QWidget* AOwner) : TVelDialogForm(AOwner) {
  QVBoxLayout* layout = VelFixedDialogLayout(this, QStringLiteral("frm_OemBookSetCheckNo"), OcT("设置对帐单号"));
  Label1 = new QLabel(OcT("请勾选需要设置对帐单号的交货单"), this);
  layout->addWidget(Label1);
  lstVocnos = new QListWidget(this);
  lstVocnos->setObjectName(QStringLiteral("lstVocnos"));
  layout->addWidget(lstVocnos);
  chk_SelectAll = new QCheckBox(OcT("全选"), this);
  chk_SelectAll->setObjectName(QStringLiteral("chk_SelectAll"));
  layout->addWidget(chk_SelectAll);
  layout->addSpacing(18);
  edt_sCheckNo = new TVelEdit(this);
  edt_sCheckNo->setObjectName(QStringLiteral("edt_sCheckNo"));
  edt_sCheckNo->_EditLabel()->SetCaption(OcT("将对帐单号设置为"));
  edt_sCheckNo->Set_LabelPosition(lpAbove);
  edt_sCheckNo->Set_Empty(false);
  layout->addWidget(edt_sCheckNo);
  VelAddOkCancelRow(this, layout, btn_ok, BitBtn2);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  // "全选" ticks or unticks every note; a note ticked by hand sets "全选"
  // to whether all are ticked, leaving the notes as they are.
  connect(chk_SelectAll, &QCheckBox::clicked, this, [this](bool on) {
    // Each setCheckState would otherwise emit itemChanged and run ListChanged halfway through,
    // which would change the box just clicked.
    const QSignalBlocker quiet(lstVocnos);
    for (int i = 0; i < lstVocnos->count(); ++i) lstVocnos->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  });
  connect(lstVocnos, &QListWidget::itemChanged, this, [this] { ListChanged(); });
}

void Tfrm_OemBookSetCheckNo::ListChanged() {
  // An empty list counts as not all ticked, since the start value needs at least one item.
  bool all = lstVocnos->count() > 0;
  for (int i = 0; i < lstVocnos->count(); ++i) all = all && lstVocnos->item(i)->checkState() == Qt::Checked;
  const QSignalBlocker quiet(chk_SelectAll);
  chk_SelectAll->setChecked(all);
}

void Tfrm_OemBookSetCheckNo::SetItems(const QStringList& Items) {
  // Filling the list emits itemChanged as well; the box is set once at the end instead.
  const QSignalBlocker quiet(lstVocnos);
  lstVocnos->clear();
  for (const QString& item : Items) {
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* line = new QListWidgetItem(item, lstVocnos);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(Qt::Checked);
  }
  chk_SelectAll->setChecked(true);
}

QStringList Tfrm_OemBookSetCheckNo::Items() const {
  QStringList items;
  for (int i = 0; i < lstVocnos->count(); ++i) items << lstVocnos->item(i)->text();
  return items;
}

QStringList Tfrm_OemBookSetCheckNo::CheckedItems() const {
  QStringList items;
  for (int i = 0; i < lstVocnos->count(); ++i)
    if (lstVocnos->item(i)->checkState() == Qt::Checked) items << lstVocnos->item(i)->text();
  return items;
}

// An invalid number keeps the dialog open, so mrOk from this button implies that edt_sCheckNo
// passed its check.
void Tfrm_OemBookSetCheckNo::btn_okClick() {
  if (!edt_sCheckNo->_Validity()) return;
  done(mrOk);
}

bool TOemBookSetCheckNo::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

TVelActionResult TOemBookSetCheckNo::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  if (!rows || rows->RecordCount() == 0) return arTrue;
  FCheckNo.clear();
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const QString vocnoField = FTableName + QStringLiteral("_sVocno");
  QStringList notes;
  for (int r = 0; r < rows->RecordCount(); ++r) {
    const QString note = rows->ValueAt(r, rows->FieldIndex(vocnoField)).toString();
    // Keeps each note once in row order: rows with A1, B2, A1 list as A1, B2.
    if (!notes.contains(note)) notes << note;
  }
  Tfrm_OemBookSetCheckNo dialog;
  dialog.SetItems(notes);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return arTrue;
  FItems = dialog.CheckedItems();
  FCheckNo = dialog.edt_sCheckNo->_Value().toString();
  Tcio_sys_data proxy(GlobalParam.GetValue(OcT("帐套信息.帐套位置")).toString());
  ExecuteWithProgress(OcT("设置对帐单号..."), rows->RecordCount(), [&](TVelProgressIndicator* Progress, QObject*) {
    VelForEachGridRow(*grid, [&](int, int) {
      Progress->SetText(OcT("正在设置对帐单号 (%1 / %2)").arg(Progress->Position()).arg(Progress->Max()));
      // Returning false ends the walk; rows updated before that keep the new number, as each was
      // stored by its own call.
      if (Progress->Abort()) return false;
      // Reads the current row, so this relies on the walk making each row current; the two indexes
      // passed in are ignored.
      const QString note = DBGrid()->GridFieldValue(vocnoField).toString();
      if (FItems.contains(note, Qt::CaseInsensitive)) {
        RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
        // Starts afresh for each row so that nothing of the previous one is sent. The row's values
        // go in first; sCheckNo and the operation follow so that they replace any older value.
        SessionParam.Clear();
        SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
        SessionParam.SetValue(QStringLiteral("sCheckNo"), FCheckNo);
        SessionParam.SetValue(OcT("会话信息.操作表名"), FTableName);
        SessionParam.SetValue(OcT("会话信息.操作名称"), OcT("修改"));
        if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
        // The number is stored: the row shows what came back, whatever
        // columns the answer lacks.
        if (const TVelRecordsetPtr stored = VarToRecordset(rstrs); stored && !stored->IsEmpty()) DBGrid()->GridUpdateRecord(rstrs);
      }
      // Steps for rows of unticked notes too, because the maximum is the count of all rows.
      Progress->StepIt();
      return true;
    });
  });
  return arTrue;
}
