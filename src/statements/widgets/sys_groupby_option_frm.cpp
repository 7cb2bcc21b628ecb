/*
 * Fills a check list with options and turns the ticks into "是" or "否" entries of one session set.
 * AddOption has to come first: reading a set in and writing it back both walk the items already
 * listed, and find their entries by caption. FOptions holds the ticks, while FSessionParam carries
 * the whole set from SetSessionParamstr to SessionParamstr.
 */
#include "statements/widgets/sys_groupby_option_frm.h"

#include "base/VelVariant.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelOptionDialogs.h"

#include <QListWidget>
#include <QPushButton>

Tfrm_sys_groupby_option::Tfrm_sys_groupby_option(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_groupby_option"));
  setWindowTitle(QStringLiteral("选项"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(260, 280);
  FOptions = new QListWidget(this);
  FOptions->setObjectName(QStringLiteral("lst_option"));
  FOptions->setGeometry(8, 8, 244, 228);
  const TVelOkCancelButtons buttons =
      VelAddOkCancelButtons(this, 96, 246, QStringLiteral("btn_ok"), QStringLiteral("btn_cancel"), [this] { Confirm(); });
  FOK = buttons.OK;
  FCancel = buttons.Cancel;
}

Tfrm_sys_groupby_option::~Tfrm_sys_groupby_option() = default;

void Tfrm_sys_groupby_option::AddOption(const QString& Caption, bool Checked) {
  // The first entry wins: adding "ABC" and then "abc" keeps one item, with the tick it got first.
  for (int i = 0; i < FOptions->count(); ++i)
    if (FOptions->item(i)->text().compare(Caption, Qt::CaseInsensitive) == 0) return;
  auto* item = new QListWidgetItem(Caption);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  FOptions->addItem(item);
}

void Tfrm_sys_groupby_option::SetSessionParamstr(const QVariant& Value) {
  FSessionParam.Clear();
  FSessionParam.AddParamstr(Value);
  for (int i = 0; i < FOptions->count(); ++i) {
    QListWidgetItem* item = FOptions->item(i);
    const QVariant v = FSessionParam.GetValue(item->text());
    // An option without a value in the set keeps the tick that AddOption or the user gave it.
    if (VarIsEmptyOrNull(v) || v.toString().isEmpty()) continue;
    item->setCheckState(v.toString() == QStringLiteral("是") ? Qt::Checked : Qt::Unchecked);
  }
}

QVariant Tfrm_sys_groupby_option::SessionParamstr() {
  for (int i = 0; i < FOptions->count(); ++i) {
    const QListWidgetItem* item = FOptions->item(i);
    FSessionParam.SetValue(item->text(), item->checkState() == Qt::Checked ? QStringLiteral("是") : QStringLiteral("否"));
  }
  // Entries that match no caption stay in the set, so the caller gets them back beside the
  // options.
  return FSessionParam.Str();
}

bool Tfrm_sys_groupby_option::FormInit() {
  const bool result = TVelForm::FormInit();
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

void Tfrm_sys_groupby_option::Confirm() {
  bool any = false;
  // The loop ends at the first ticked item; an empty list counts as nothing ticked.
  for (int i = 0; i < FOptions->count() && !any; ++i) any = FOptions->item(i)->checkState() == Qt::Checked;
  if (!any && !FIsOptional) {
    VelDialogs::MessageBox(QStringLiteral("至少需要选择一个分组条件。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  SetModalResult(mrOk);
}
