/*
 * Lets the user tick lines of a text in a small modal dialog. SelectUpdateFields splits the text
 * with VelTextLines, fills the list through SetFields and, after OK, writes the ticked captions
 * back with VelLinesText. The free helpers keep no state, so other dialogs can use them with their
 * own lists and buttons.
 */
#include "actions/widgets/sys_field_sel_frm.h"

#include "core/VelParameters.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

void VelFillCheckList(QListWidget* List, const QStringList& Captions, bool Ticked) {
  List->clear();
  for (const QString& caption : Captions) {
    auto* item = new QListWidgetItem(caption, List);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item has no check box until a check state is set, so the unticked state is set explicitly
    // too.
    item->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
  }
}

QStringList VelCheckedItems(const QListWidget* List) {
  QStringList out;
  for (int i = 0; i < List->count(); ++i)
    if (List->item(i)->checkState() == Qt::Checked) out << List->item(i)->text();
  return out;
}

void VelLoadButtonGlyphs(const QVariant& GlobalParamstr, std::initializer_list<QPushButton*> Buttons) {
  const QString folder = TVelParameters(GlobalParamstr).GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  if (folder.isEmpty()) return;
  for (QPushButton* b : Buttons) {
    // Folder and caption are joined as they are, so the folder must end with a separator and the
    // captions must be set before this runs.
    QImageReader reader(folder + b->text() + QStringLiteral(".bmp"));
    const QImage glyph = reader.read();
    if (!glyph.isNull()) b->setIcon(QIcon(QPixmap::fromImage(glyph)));
  }
}

QStringList VelTextLines(const QString& Text) {
  QStringList out;
  // A run of CR and LF counts as one break: "a\r\n\r\n b " gives "a" and "b". The blank test drops
  // the empty piece after a closing break and lines of spaces.
  for (const QString& line : Text.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
    if (!line.trimmed().isEmpty()) out << line.trimmed();
  return out;
}

QString VelLinesText(const QStringList& Items) {
  QString text;
  for (const QString& item : Items) text += item + QStringLiteral("\r\n");
  return text;
}

void VelAddConfirmButtons(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& Ok, QPushButton*& Cancel, std::function<void()> OnOk) {
  auto* row = new QHBoxLayout;
  Ok = new QPushButton(QStringLiteral("确定"), Dialog);
  Ok->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("取消"), Dialog);
  row->addStretch(1);
  row->addWidget(Ok);
  row->addWidget(Cancel);
  Layout->addLayout(row);
  // The OK button does not accept the dialog by itself; OnOk has to. With Dialog as context the
  // connection ends when the dialog is destroyed.
  QObject::connect(Ok, &QPushButton::clicked, Dialog, std::move(OnOk));
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

Tfrm_sys_field_sel::Tfrm_sys_field_sel(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  lbl_prompt = new QLabel(this);
  layout->addWidget(lbl_prompt);
  lv_field = new QListWidget(this);
  lv_field->setObjectName(QStringLiteral("lv_field"));
  layout->addWidget(lv_field, 1);
  VelAddConfirmButtons(this, layout, btn_ok, btn_cancel, [this] { btn_okClick(); });
  SetPrompt(QStringLiteral("请选择需要更新的字段"));
  resize(300, 360);
}

void Tfrm_sys_field_sel::SetPrompt(const QString& Prompt) {
  setWindowTitle(Prompt);
  lbl_prompt->setText(Prompt);
}

void Tfrm_sys_field_sel::SetFields(const QStringList& Captions, bool Ticked) {
  VelFillCheckList(lv_field, Captions, Ticked);
  btn_ok->setEnabled(lv_field->count() > 0);
}

void Tfrm_sys_field_sel::btn_okClick() {
  // With this check a dialog accepted by the button has at least one ticked caption, so OK does
  // not empty the caller's Fields.
  if (Selected().isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择需要更新的字段。"));
    return;
  }
  accept();
}

int SelectUpdateFields(const QVariant& GlobalParamstr, const QString& Prompt, bool SelectAll, QString& Fields) {
  Tfrm_sys_field_sel form;
  form.SetPrompt(Prompt);
  form.SetFields(VelTextLines(Fields), SelectAll);
  VelLoadButtonGlyphs(GlobalParamstr, {form.btn_ok, form.btn_cancel});
  const int result = VelDialogs::ExecModal(&form);
  // A result other than mrOk leaves the caller's text untouched.
  if (result == mrOk) Fields = VelLinesText(form.Selected());
  return result;
}
