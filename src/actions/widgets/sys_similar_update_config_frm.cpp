/*
 * Asks for two sets of fields by caption and hands them back as text. SimilarUpdateConfig fills
 * both lists with the same captions, runs the dialog and reads the ticks afterwards, while the OK
 * handler refuses to close until each list has at least one tick.
 */
#include "actions/widgets/sys_similar_update_config_frm.h"

#include "actions/widgets/sys_field_sel_frm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_sys_similar_update_config::Tfrm_sys_similar_update_config(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("请设置相似涂抹条件"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("请选择需要涂抹的字段"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("请选择相似判断条件"), this), 0, 1);
  lvUpdateFields = new QListWidget(this);
  lvUpdateFields->setObjectName(QStringLiteral("lvUpdateFields"));
  lvCompareFields = new QListWidget(this);
  lvCompareFields->setObjectName(QStringLiteral("lvCompareFields"));
  lists->addWidget(lvUpdateFields, 1, 0);
  lists->addWidget(lvCompareFields, 1, 1);
  layout->addLayout(lists, 1);
  // Both button members have no initial value and are filled in by this call, so nothing may use
  // them earlier.
  VelAddConfirmButtons(this, layout, btn_ok, btn_cancel, [this] { btn_okClick(); });
  resize(460, 380);
}

void Tfrm_sys_similar_update_config::SetFields(const QStringList& Captions) {
  VelFillCheckList(lvUpdateFields, Captions, false);
  VelFillCheckList(lvCompareFields, Captions, false);
}

// Each missing choice returns before accept(), so the dialog stays open with its ticks. With both
// lists empty only the message about the condition appears.
void Tfrm_sys_similar_update_config::btn_okClick() {
  if (VelCheckedItems(lvCompareFields).isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择涂抹的条件。"));
    return;
  }
  if (VelCheckedItems(lvUpdateFields).isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择需要涂抹的字段。"));
    return;
  }
  accept();
}

int SimilarUpdateConfig(const QVariant& GlobalParamstr, const QString& Captions, QString& CompareFields, QString& UpdateFields) {
  Tfrm_sys_similar_update_config form;
  form.SetFields(VelTextLines(Captions));
  VelLoadButtonGlyphs(GlobalParamstr, {form.btn_ok, form.btn_cancel});
  const int result = VelDialogs::ExecModal(&form);
  // Leaves both output strings untouched on cancel, so the caller must check the result before
  // using them.
  if (result != mrOk) return result;
  CompareFields = VelLinesText(VelCheckedItems(form.lvCompareFields));
  UpdateFields = VelLinesText(VelCheckedItems(form.lvUpdateFields));
  return result;
}
