/*
 * Composes a mail and turns it into one mail task per receiver. TEipEmailNew::Execute gives the
 * dialog its global values, schema and callback, calls FormInit to find the provider functions and
 * load the senders, and then shows it modally. When the user confirms, the callback runs
 * CreateTasks, which has BuildTask put the whole mail into SessionParam once and then changes only
 * the receiver fields for each call of SendEmail. The dialog keeps no separate model: receivers
 * are the text of the edit, and attachments are the items of the list.
 */
#include "modules/hr/widgets/VelEipMailForms.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/cio_eip_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/VelReceiverList.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace VelEipMailFormsImpl {

QString ET(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kEipOpName = QStringLiteral("会话信息.操作名称");
const QString kEipOpTable = QStringLiteral("会话信息.操作表名");
const QString kEipFunctionName = QStringLiteral("功能信息.功能名称");

// The schema of another function, over the caller's global values.
std::unique_ptr<TVelFunctionSchema> SchemaOf(const TVelParameters& Global, const QString& Function) {
  // Works on a copy, so naming the other function does not change the caller's own global values.
  // The caller owns the returned schema.
  TVelParameters global(Global.Str());
  global.SetValue(kEipFunctionName, Function);
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(global.Str());
  schema->Initialize();
  return schema;
}

// The provider function of an edit of the schema's record form.
QString ProviderOf(const TVelFunctionSchema* Schema, const char* Field) {
  // A missing schema, form or edit gives an empty string, which callers read as "no provider".
  // Field names are compared without regard to case, and the first match wins.
  if (!Schema) return {};
  const TVelFormInfo* form = Schema->Forms().GAF();
  if (!form) return {};
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* edit = form->Edit(i);
    if (edit->FieldName().compare(QLatin1String(Field), Qt::CaseInsensitive) == 0) return edit->Provider().trimmed();
  }
  return {};
}

QString Text(const TVelRecordsetPtr& Rs, const QString& Field) {
  // A null recordset or an absent field reads as an empty string, so callers need no checks of
  // their own.
  return Rs && Rs->HasField(Field) ? Rs->AsString(Field) : QString();
}

}  // namespace VelEipMailFormsImpl

using namespace VelEipMailFormsImpl;

// Edit and Button are outputs: whatever they pointed to is overwritten with the new widgets, which
// belong to Parent.
void VelAddReceiverRow(QFormLayout& Form, QWidget* Parent, const QString& Caption, QLineEdit*& Edit, QPushButton*& Button) {
  QWidget* parent = Parent;
  auto* row = new QHBoxLayout;
  Edit = new QLineEdit(parent);
  Edit->setObjectName(QStringLiteral("edt_receiver"));
  Button = new QPushButton(QStringLiteral("..."), parent);
  Button->setObjectName(QStringLiteral("btn_receiver"));
  row->addWidget(Edit, 1);
  row->addWidget(Button);
  Form.addRow(Caption, row);
}

// ---- Tfrm_eip_email_new ---------------------------------------------------------------

Tfrm_eip_email_new::Tfrm_eip_email_new(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_eip_email_new"));
  setWindowTitle(ET("邮件"));
  resize(640, 520);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btn_ok = new QPushButton(ET("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_attach = new QPushButton(ET("附件"), this);
  btn_attach->setObjectName(QStringLiteral("btn_attach"));
  btn_cancel = new QPushButton(ET("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setToolTip(ET("按ESC关闭"));
  bar->addWidget(btn_ok);
  bar->addWidget(btn_attach);
  bar->addWidget(btn_cancel);
  bar->addStretch(1);
  outer->addLayout(bar);
  auto* form = new QFormLayout;
  auto* senderRow = new QHBoxLayout;
  cbo_sender = new QComboBox(this);
  cbo_sender->setObjectName(QStringLiteral("cbo_sender"));
  edt_sender_address = new QLineEdit(this);
  edt_sender_address->setObjectName(QStringLiteral("edt_sender_address"));
  edt_sender_address->setReadOnly(true);
  senderRow->addWidget(cbo_sender);
  senderRow->addWidget(edt_sender_address, 1);
  form->addRow(ET("发件人"), senderRow);
  VelAddReceiverRow(*form, this, ET("收件人"), edt_receiver, btn_receiver);
  edt_subject = new QLineEdit(this);
  edt_subject->setObjectName(QStringLiteral("edt_subject"));
  form->addRow(ET("主题"), edt_subject);
  lv_attachment = new QListWidget(this);
  lv_attachment->setObjectName(QStringLiteral("lv_attachment"));
  lv_attachment->setViewMode(QListView::IconMode);
  lv_attachment->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv_attachment->setMaximumHeight(90);
  // With this policy Qt builds the context menu from the list's own actions, so the two addAction
  // calls below are the whole menu.
  lv_attachment->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* add = new QAction(ET("添加附件..."), lv_attachment);
  auto* remove = new QAction(ET("删除附件"), lv_attachment);
  remove->setShortcut(QKeySequence::Delete);
  // Limits the Delete key to the moment when the list has the focus; a wider context would also
  // catch it while the user edits the text fields.
  remove->setShortcutContext(Qt::WidgetShortcut);
  // Nothing is selected at first; the itemSelectionChanged handler below keeps the state in step
  // from then on.
  remove->setEnabled(false);
  lv_attachment->addAction(add);
  lv_attachment->addAction(remove);
  form->addRow(ET("附件"), lv_attachment);
  mmo_content = new QPlainTextEdit(this);
  mmo_content->setObjectName(QStringLiteral("mmo_content"));
  form->addRow(ET("内容"), mmo_content);
  outer->addLayout(form, 1);
  // Giving the dialog the focus puts it into the content edit.
  setFocusProxy(mmo_content);

  // Shared by the button and the menu action. Every chosen file goes through AddAttachment, which
  // checks it by itself, so one refused file does not stop the others.
  const auto pick = [this] {
    QFileDialog dialog(this, ET("请选择需要发送的附件"));
    dialog.setNameFilter(ET("所有文件(*.*)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (VelDialogs::ExecModal(&dialog) != mrOk) return;
    for (const QString& f : dialog.selectedFiles()) AddAttachment(f);
  };
  connect(btn_attach, &QPushButton::clicked, this, pick);
  connect(add, &QAction::triggered, this, pick);
  connect(remove, &QAction::triggered, this, [this] { DeleteAttachments(); });
  connect(lv_attachment, &QListWidget::itemSelectionChanged, this, [this, remove] { remove->setEnabled(!lv_attachment->selectedItems().isEmpty()); });
  connect(lv_attachment, &QListWidget::itemDoubleClicked, this,
          [](QListWidgetItem* item) { VelDialogs::OpenLocalFile(item->data(Qt::UserRole).toString()); });
  // activated fires on a choice by the user only, so filling the box and resetting its index in
  // LoadSenders do not call ChooseSender.
  connect(cbo_sender, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChooseSender(index); });
  connect(btn_receiver, &QPushButton::clicked, this, [this] {
    // Without a provider function on the schema's sReceiver edit there is nothing to pick from,
    // and receivers can only be typed.
    if (ReceiverProvider.isEmpty()) return;
    TVelRecordsetPtr picked;
    if (SelectFunctionRecords(GlobalParam.Str(), ReceiverProvider, picked)) AppendReceivers(picked);
  });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
}

void Tfrm_eip_email_new::FormInit() {
  // FFunctionSchema and GlobalParam must be set before this call. Both providers are read first
  // because LoadSenders relies on SenderProvider.
  SenderProvider = ProviderOf(FFunctionSchema, "sSender");
  ReceiverProvider = ProviderOf(FFunctionSchema, "sReceiver");
  LoadSenders();
}

void Tfrm_eip_email_new::LoadSenders() {
  cbo_sender->clear();
  edt_sender_address->clear();
  Senders.reset();
  // Without a provider the box stays quite empty, without even the 随机选择 entry.
  if (SenderProvider.isEmpty()) return;
  // Takes index 0, so the accounts start at index 1; ChooseSender relies on this entry coming
  // first.
  cbo_sender->addItem(ET("随机选择"));
  const std::unique_ptr<TVelFunctionSchema> schema = SchemaOf(GlobalParam, SenderProvider);
  SessionParam.SetValue(kEipOpName, ET("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // If the query fails, Senders stays null and 随机选择 is the only entry.
  if (proxy.query(schema->GlobalParamstr(), QVariant(), SessionParam.Str(), rstno, rststr, rstrs) == 1) {
    Senders = VarToRecordset(rstrs);
    if (Senders)
      for (Senders->First(); !Senders->Eof(); Senders->Next()) cbo_sender->addItem(Text(Senders, ET("eip_email_account_sName")));
  }
  // Adding items to an empty box selects the first one; this clears it, so the dialog opens with
  // no sender chosen.
  cbo_sender->setCurrentIndex(-1);
}

void Tfrm_eip_email_new::ChooseSender(int Index) {
  edt_sender_address->clear();
  // Index 0 is 随机选择: the address was cleared above and stays empty, so the task goes out with an
  // empty sSender.
  if (Index <= 0 || !Senders) return;
  const QString name = cbo_sender->itemText(Index);
  // The account is found again by its displayed name, since the box holds no other key to the
  // recordset.
  for (Senders->First(); !Senders->Eof(); Senders->Next())
    if (Text(Senders, ET("eip_email_account_sName")) == name) {
      edt_sender_address->setText(Text(Senders, ET("eip_email_account_sEmail")));
      return;
    }
}

void Tfrm_eip_email_new::AddAttachment(const QString& FileName) {
  const QFileInfo info(FileName);
  if (!info.exists()) {
    VelDialogs::ShowInfo(ET("文件 ") + FileName + ET(" 不存在。"));
    return;
  }
  for (const QString& path : AttachmentPaths())
    if (path.compare(FileName, Qt::CaseInsensitive) == 0) {
      VelDialogs::ShowInfo(ET("当前文件已经存在于附件列表中。"));
      return;
    }
  static QFileIconProvider icons;
  // Passing the list as parent inserts the item. The label drops the last suffix, "a.tar.gz"
  // showing as "a.tar", so the full path is kept in UserRole for opening, comparing and reading
  // the file.
  auto* item = new QListWidgetItem(icons.icon(info), info.completeBaseName(), lv_attachment);
  item->setData(Qt::UserRole, FileName);
  item->setToolTip(FileName);
}

void Tfrm_eip_email_new::DeleteAttachments() {
  const QList<QListWidgetItem*> selected = lv_attachment->selectedItems();
  if (selected.isEmpty()) return;
  if (VelDialogs::MessageBox(ET("是否确定删除所选附件？"), windowTitle(), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  // Deleting an item takes it out of the list widget. selectedItems returned a separate list of
  // pointers, so the loop is not disturbed as the widget shrinks.
  qDeleteAll(selected);
}

QStringList Tfrm_eip_email_new::AttachmentPaths() const {
  QStringList paths;
  for (int i = 0; i < lv_attachment->count(); ++i) paths << lv_attachment->item(i)->data(Qt::UserRole).toString();
  return paths;
}

// Adds the picked cards after the text already there, so several picks add up and typed receivers
// are kept.
void Tfrm_eip_email_new::AppendReceivers(const TVelRecordsetPtr& Picked) {
  if (!Picked) return;
  QString text = edt_receiver->text();
  for (Picked->First(); !Picked->Eof(); Picked->Next())
    text += VelReceiverItem(Text(Picked, ET("eip_card_sName")), Text(Picked, ET("eip_card_sEmail")));
  edt_receiver->setText(text);
}

void Tfrm_eip_email_new::BuildTask(TVelParameters& Task, QStringList& Missing) const {
  // This is the whole receiver text; CreateTasks replaces it with a single address before each
  // send.
  Task.SetValue(QStringLiteral("sReceiver"), edt_receiver->text());
  Task.SetValue(QStringLiteral("sSender"), edt_sender_address->text().trimmed());
  Task.SetValue(QStringLiteral("sSubject"), edt_subject->text());
  Task.SetValue(QStringLiteral("sContent"), mmo_content->toPlainText());
  // Counts only the files that could be read, so the numbered values have no gaps. With three
  // files and the second unreadable, the third is stored as number 2 and 附件数量 is 2.
  int n = 0;
  for (const QString& path : AttachmentPaths()) {
    QFile f(path);
    // The file may have gone since it was added, so its path is collected for the caller to report
    // and the rest of the mail is still built.
    if (!f.open(QIODevice::ReadOnly)) {
      Missing << path;
      continue;
    }
    const QByteArray bytes = f.readAll();
    ++n;
    Task.SetValue(ET("附件名称") + QString::number(n), QFileInfo(path).fileName());
    Task.SetValue(ET("附件大小") + QString::number(n), qint64(bytes.size()));
    Task.SetValue(ET("附件内容") + QString::number(n), bytes);
  }
  Task.SetValue(ET("附件数量"), n);
}

void Tfrm_eip_email_new::Confirm() {
  // The receiver is the only required entry; subject, content and attachments may be empty.
  if (edt_receiver->text().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(ET("收件人不能为空。"));
    edt_receiver->setFocus();
    return;
  }
  if (FOnAction) FOnAction(this);
}

// ---- TEipEmailNew ------------------------------------------------------------------------

TVelActionResult TEipEmailNew::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Taken before the dialog opens because CreateTasks clears SessionParam, which is one of the
  // sources of the table name.
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  Tfrm_eip_email_new form;
  form.GlobalParam.SetStr(GlobalParam.Str());
  form.FFunctionSchema = FunctionSchema();
  // Holds the form by reference, which is valid because the form lives on this stack frame until
  // ExecModal has returned.
  form.FOnAction = [this, &form](QObject*) {
    const int items = int(VelReceiverItems(form.edt_receiver->text()).size());
    ExecuteWithProgress(ET("建立邮件任务..."), items, [&](TVelProgressIndicator* progress, QObject*) { CreateTasks(form, progress); });
    return true;
  };
  // Comes after GlobalParam and FFunctionSchema are set, since it reads both, and before the
  // dialog is shown.
  form.FormInit();
  VelDialogs::ExecModal(&form);
  return result;
}

// Returns the number of tasks made, which is lower than the number of receiver items after an
// abort, a failed send or an item that does not parse.
int TEipEmailNew::CreateTasks(Tfrm_eip_email_new& Form, TVelProgressIndicator* Progress) {
  Tcio_eip_special proxy(VelSuiteLocation(GlobalParam));
  // The receiver provider's captions and fields, for merging its values.
  QStringList mappings;
  if (!Form.ReceiverProvider.isEmpty()) {
    const std::unique_ptr<TVelFunctionSchema> schema = SchemaOf(GlobalParam, Form.ReceiverProvider);
    // Each line reads "caption=field name". A schema without data definitions gives no mappings,
    // as does a missing provider.
    if (const TVelDataInfo* data = schema->Datas().Count() > 0 ? schema->Datas().Default() : nullptr)
      for (int i = 0; i < data->ElementCount(); ++i) mappings << data->Element(i)->Caption() + QLatin1Char('=') + data->Element(i)->FieldName();
  }
  // Cleared once before BuildTask and not again in the loop: the subject, content and attachments
  // have to last for every receiver.
  SessionParam.Clear();
  QStringList missing;
  Form.BuildTask(SessionParam, missing);
  // Unreadable attachments are only reported; the mail is still created with the others.
  if (!missing.isEmpty()) {
    QStringList names;
    for (const QString& m : missing) names << QFileInfo(m).fileName();
    VelDialogs::ShowInfo(ET("以下附件已经不存在，不会发送：%1").arg(names.join(ET("、"))));
  }
  SessionParam.SetValue(kEipOpTable, FTableName);
  SessionParam.SetValue(kEipOpName, ET("增加"));
  const QStringList items = VelReceiverItems(Form.edt_receiver->text());
  const int max = int(items.size());
  int made = 0, position = 0;
  for (const QString& item : items) {
    if (Progress) {
      // position counts the items already done, so three receivers show 0 / 3, 1 / 3 and 2 / 3.
      Progress->SetText(ET("正在建立邮件任务 (%1 / %2)").arg(position).arg(max));
      // Leaves before the closing call at the end, so after an abort the dialog stays open with
      // its text, and tasks already made remain.
      if (Progress->Abort()) return made;
    }
    const QList<TVelReceiver> one = VelParseReceivers(item);
    // An item that yields no receiver is skipped, but position and progress still advance for it.
    if (!one.isEmpty()) {
      SessionParam.SetValue(QStringLiteral("sReceiver"), one.front().Address);
      // Address and name are sent apart, both from the first receiver parsed out of this item.
      SessionParam.SetValue(QStringLiteral("sReceiver_Name"), one.front().Name);
      SessionParam.SetValue(QStringLiteral("sKind"), ET("发件箱"));
      SessionParam.SetValue(QStringLiteral("FieldMappings"), mappings.join(QLatin1Char('\n')));
      if (proxy.SendEmail(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
        ++made;
        if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
      }
    }
    ++position;
    if (Progress) Progress->StepIt();
  }
  // Ends the modal loop that Execute is waiting in, once every item has been handled.
  Form.done(mrOk);
  return made;
}

void RegisterEipClasses() { VelClassRegistry().RegisterClass<TEipEmailNew>(); }
