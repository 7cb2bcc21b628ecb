/*
 * Runs each modal question on a form that lives on the stack of the asking routine, so the form
 * and its edits are gone when the routine returns. The text, float and integer questions go
 * through RunInputBox, the date questions through RunDateDialog, and the others fill and run their
 * form themselves. The path is the same throughout: set the form up from the caller's values, run
 * it with VelDialogs::ExecModal, and write to the caller's variables only after mrOk.
 */
#include "core/widgets/VelInputDialogs.h"

#include "base/VelVariant.h"
#include "core/utl_public.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "core/widgets/dlg_integer_input_box_frm.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "core/widgets/dlg_single_sel_frm.h"
#include "core/widgets/dlg_work_range_sel_frm.h"
#include "core/widgets/sys_sel_date_frm.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

namespace VelInputDialogs_cpp {

// Fills a one-value form, runs it and answers its value on OK.
bool RunInputBox(Tfrm_dlg_custom_input_box& form, const QString& Caption, const QString& Prompt, bool AllowEmpty,
                 const QVariant& Value, QVariant& Answer) {
  // FormInit makes the edit from the prompt, the empty flag and the value stored here, so these
  // setters come before it; set later, they would not reach the edit. It is virtual, so the text
  // form also applies its length limit in that call.
  form.setWindowTitle(Caption);
  form.SetPrompt(Prompt);
  form.SetAllowEmpty(AllowEmpty);
  form.SetValue1(Value);
  form.FormInit();
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Answer = form.Value1();
  return true;
}

}  // namespace VelInputDialogs_cpp

bool InputTextBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength, bool AllowEmpty) {
  Tfrm_dlg_input_box form;
  form.SetMaxLength(MaxLength);
  QVariant answer;
  if (!VelInputDialogs_cpp::RunInputBox(form, Caption, Prompt, AllowEmpty, Value, answer)) return false;
  Value = VarToStr(answer);
  return true;
}

bool InputFloatBox(const QString& Caption, const QString& Prompt, double& Value, bool AllowEmpty) {
  Tfrm_dlg_float_input_box form;
  QVariant answer;
  if (!VelInputDialogs_cpp::RunInputBox(form, Caption, Prompt, AllowEmpty, Value, answer)) return false;
  // The variant keeps an empty edit apart from a typed 0, but the caller's double cannot: with
  // AllowEmpty both come back as 0.0.
  Value = VarIsEmptyOrNull(answer) ? 0.0 : answer.toDouble();
  return true;
}

bool InputIntegerBox(const QString& Caption, const QString& Prompt, int& Value, bool AllowEmpty) {
  Tfrm_dlg_integer_input_box form;
  QVariant answer;
  if (!VelInputDialogs_cpp::RunInputBox(form, Caption, Prompt, AllowEmpty, Value, answer)) return false;
  Value = VarIsEmptyOrNull(answer) ? 0 : answer.toInt();
  return true;
}

bool SelectSingleItem(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value) {
  Tfrm_dlg_single_sel form;
  form.setWindowTitle(Caption);
  form.lbl_prompt->setText(Prompt);
  form.lst_item->addItems(Items);
  if (form.lst_item->count() > 0) {
    int row = 0;
    // The index in Items is also the row, as the lines were added in the same order. With Items
    // "A", "B", "b" and Value "b" the loop stops at 1, the first match; without a match row stays
    // 0.
    for (int i = 0; i < Items.size(); ++i)
      if (Items[i].compare(Value, Qt::CaseInsensitive) == 0) {
        row = i;
        break;
      }
    form.lst_item->setCurrentRow(row);
  }
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  const QList<QListWidgetItem*> selected = form.lst_item->selectedItems();
  // An empty Items leaves nothing to select, so even OK then answers false and Value stays as it
  // was.
  if (selected.isEmpty()) return false;
  Value = selected.first()->text();
  return true;
}

bool SelectMultipleItems(const QString& Caption, const QString& Prompt, const QStringList& Items,
                         QStringList& Selected) {
  Tfrm_dlg_multi_sel form;
  form.setWindowTitle(Caption);
  form.lbl_prompt->setText(Prompt);
  for (const QString& item : Items) {
    auto* line = new QListWidgetItem(item, form.lst_items);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(Selected.contains(item, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
  form.UpdateSelectAll();
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  // Names in Selected that match no item are dropped here, since the answer is rebuilt from the
  // checked lines alone and takes the spelling of Items.
  Selected.clear();
  for (int i = 0; i < form.lst_items->count(); ++i)
    if (form.lst_items->item(i)->checkState() == Qt::Checked) Selected << form.lst_items->item(i)->text();
  return true;
}

bool SelectDirectoryDialog(const QString& Caption, const QString& Prompt, QString& Folder) {
  Tfrm_dlg_directory_sel form;
  form.setWindowTitle(Caption);
  form.lbl_prompt->setText(Prompt);
  // An empty or missing folder selects nothing; OK then stays disabled until the user picks a
  // node.
  form.SetSelectedPath(Folder);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Folder = form.SelectedPath();
  return true;
}

bool BrowseForFolder(const QString& Prompt, QString& Folder) {
  return SelectDirectoryDialog(QStringLiteral("浏览文件夹"), Prompt, Folder);
}

bool SelectWorkRange(const QString& WorkName, bool& All) {
  Tfrm_dlg_work_range_sel form;
  form.SetWorkName(WorkName);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  // All is only an output: its value on entry does not preset the form.
  All = form.WorkAll();
  return true;
}

namespace VelInputDialogs_cpp {

int RunDateDialog(const QVariant& GlobalParamstr, const QString& Title, const QString& Prompt, bool AllowEmpty,
                  bool SelADate, QVariant& BeginDate, QVariant* EndDate) {
  Tfrm_sys_sel_date form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetTitle(Title);
  form.SetPrompt(Prompt);
  form.SetEmpty(AllowEmpty);
  form.SetBeginDate(BeginDate);
  // EndDate is null for a single date, so the end date is neither set here nor read back below.
  if (EndDate) form.SetEndDate(*EndDate);
  form.SetSelADate(SelADate);
  form.FormInit();
  // Every result other than mrOk is answered as mrCancel, so callers need to test one value only.
  if (VelDialogs::ExecModal(&form) != mrOk) return mrCancel;
  BeginDate = form.BeginDate();
  if (EndDate) *EndDate = form.EndDate();
  return mrOk;
}

}  // namespace VelInputDialogs_cpp

int ShowDateRangeDialog(const QVariant& GlobalParamstr, const QString& Title, const QString& Prompt, bool AllowEmpty,
                        QVariant& BeginDate, QVariant& EndDate) {
  return VelInputDialogs_cpp::RunDateDialog(GlobalParamstr, Title, Prompt, AllowEmpty, false, BeginDate, &EndDate);
}

int ShowDateDialog(const QVariant& GlobalParamstr, const QString& Title, const QString& Prompt, bool AllowEmpty,
                   QVariant& Date) {
  return VelInputDialogs_cpp::RunDateDialog(GlobalParamstr, Title, Prompt, AllowEmpty, true, Date, nullptr);
}

int SelectSingleDate(const QVariant& GlobalParamstr, const QString& Caption, bool AllowEmpty, QVariant& Date) {
  return ShowDateDialog(GlobalParamstr, Caption, Caption, AllowEmpty, Date);
}

bool TrySelectDateRange(const QString& Title, const QString& Prompt, QVariant& BeginDate, QVariant& EndDate,
                        bool AllowEmpty) {
  return ShowDateRangeDialog(QVariant(), Title, Prompt, AllowEmpty, BeginDate, EndDate) == mrOk;
}

bool TrySelectDate(const QString& Title, const QString& Prompt, QVariant& Date, bool AllowEmpty) {
  return ShowDateDialog(QVariant(), Title, Prompt, AllowEmpty, Date) == mrOk;
}
