/*
 * Lets the user write one text message and inserts one SMS row per receiver. Execute of the action
 * button notes the target table, opens the dialog that CreateForm supplies and hangs a send
 * handler on it. The dialog gathers receivers and text, typed or picked from other functions'
 * records, and Confirm runs the handler once both are filled in. The handler passes plain copies
 * of the two texts to SendAll, which rebuilds SessionParam for each receiver and calls the data
 * proxy. The subclasses differ in the card function they pick receivers from.
 */
#include "modules/hr/widgets/VelSmsInsertForms.h"

#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/VelReceiverList.h"
#include "modules/hr/widgets/VelEipMailForms.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ST(const char* utf8) { return QString::fromUtf8(utf8); }

// The function's name decides the column prefix: "商务管理-商务名片" starts with 商务管理 and gives biz_card,
// while "办公管理-通讯录" gives eip_card, as does any other name.
QString TableOf(const QString& Function) {
  return Function.startsWith(ST("商务管理")) ? QStringLiteral("biz_card") : QStringLiteral("eip_card");
}

}  // namespace

Tfrm_sms_insert_gaf::Tfrm_sms_insert_gaf(const QString& CardFunction, QWidget* parent)
    : TVelDialogForm(parent), FCardFunction(CardFunction) {
  setWindowTitle(ST("新短信"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  resize(460, 300);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  VelAddReceiverRow(*form, this, ST("收件人"), edt_receiver, btn_receiver);
  auto* contentRow = new QHBoxLayout;
  edt_content = new QPlainTextEdit(this);
  edt_content->setObjectName(QStringLiteral("edt_content"));
  edt_content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  btn_content = new QPushButton(QStringLiteral("..."), this);
  btn_content->setObjectName(QStringLiteral("btn_content"));
  contentRow->addWidget(edt_content, 1);
  contentRow->addWidget(btn_content, 0, Qt::AlignTop);
  form->addRow(ST("短信内容"), contentRow);
  outer->addLayout(form, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btn_ok = new QPushButton(ST("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(ST("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  bar->addWidget(btn_ok);
  bar->addWidget(btn_cancel);
  outer->addLayout(bar);
  connect(btn_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  // The picker works with this form's GlobalParam, so Execute must have filled it before the
  // dialog is shown.
  connect(btn_receiver, &QPushButton::clicked, this, [this] {
    TVelRecordsetPtr picked;
    if (SelectFunctionRecords(GlobalParam.Str(), FCardFunction, picked)) AppendReceivers(picked);
  });
  connect(btn_content, &QPushButton::clicked, this, [this] {
    TVelRecordsetPtr picked;
    if (!SelectFunctionRecords(GlobalParam.Str(), ST("商务管理-商务短语"), picked) || !picked || picked->IsEmpty()) return;
    // Just the first picked phrase is used, and it replaces the text typed so far instead of
    // adding to it.
    picked->First();
    const QString field = QStringLiteral("biz_phrase_sContent");
    if (picked->HasField(field)) edt_content->setPlainText(picked->AsString(field));
  });
}

// Picked cards are added behind what the line already holds, so typed receivers survive repeated
// picking. With the biz_card table the columns read are biz_card_sName and biz_card_sMobile; a
// column the rows don't have counts as empty text.
void Tfrm_sms_insert_gaf::AppendReceivers(const TVelRecordsetPtr& Picked) {
  if (!Picked) return;
  const QString table = TableOf(FCardFunction);
  QString text = edt_receiver->text();
  for (Picked->First(); !Picked->Eof(); Picked->Next()) {
    const QString name = table + QStringLiteral("_sName"), mobile = table + QStringLiteral("_sMobile");
    text += VelReceiverItem(Picked->HasField(name) ? Picked->AsString(name) : QString(), Picked->HasField(mobile) ? Picked->AsString(mobile) : QString());
  }
  edt_receiver->setText(text);
}

// Text of nothing but blanks counts as empty. A failed check returns without done(), so the dialog
// stays open with its input.
void Tfrm_sms_insert_gaf::Confirm() {
  if (edt_receiver->text().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(ST("收件人不能为空。"));
    return;
  }
  if (edt_content->toPlainText().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(ST("短信内容不能为空。"));
    return;
  }
  if (FOnAction) {
    // The handler runs before done(), while the dialog and its edits still hold what is to be
    // sent.
    FOnAction(this);
    done(mrOk);
  }
}

// The function name passed on has two uses: it is what the picker opens, and its beginning makes
// TableOf choose the biz_card columns.
Tfrm_biz_sms_insert_gaf::Tfrm_biz_sms_insert_gaf(QWidget* parent) : Tfrm_sms_insert_gaf(ST("商务管理-商务名片"), parent) {
  setObjectName(QStringLiteral("frm_biz_sms_insert_gaf"));
}

Tfrm_eip_sms_insert_gaf::Tfrm_eip_sms_insert_gaf(QWidget* parent) : Tfrm_sms_insert_gaf(ST("办公管理-通讯录"), parent) {
  setObjectName(QStringLiteral("frm_eip_sms_insert_gaf"));
}

std::unique_ptr<Tfrm_sms_insert_gaf> TVelSmsInsert::CreateForm() const { return std::make_unique<Tfrm_eip_sms_insert_gaf>(); }
std::unique_ptr<Tfrm_sms_insert_gaf> Tbiz_sms_insert::CreateForm() const { return std::make_unique<Tfrm_biz_sms_insert_gaf>(); }
std::unique_ptr<Tfrm_sms_insert_gaf> Teip_sms_insert::CreateForm() const { return std::make_unique<Tfrm_eip_sms_insert_gaf>(); }

// The result of the inherited Execute is returned unchanged, whether the dialog was confirmed or
// cancelled.
TVelActionResult TVelSmsInsert::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The table name is kept in a field now because SendAll clears SessionParam for each receiver
  // and has to put the name back. A name already in the session wins over the one derived from the
  // schema.
  FTableName = SessionParam.GetValue(QStringLiteral("会话信息.操作表名")).toString();
  if (FTableName.isEmpty()) FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  std::unique_ptr<Tfrm_sms_insert_gaf> form = CreateForm();
  form->GlobalParam.SetStr(GlobalParam.Str());
  // The handler uses a plain pointer because a std::function can't hold a lambda that owns a
  // unique_ptr. It stays valid since form lives until Execute returns.
  Tfrm_sms_insert_gaf* f = form.get();
  form->FOnAction = [this, f](QObject*) {
    const QString receivers = f->edt_receiver->text(), content = f->edt_content->toPlainText();
    // The progress range is the number of receiver items, matching the one step SendAll makes per
    // item, including items that yield no receiver.
    ExecuteWithProgress(ST("发送..."), int(VelReceiverItems(receivers).size()),
                        [&](TVelProgressIndicator* progress, QObject*) { SendAll(receivers, content, progress); });
    return true;
  };
  VelDialogs::ExecModal(form.get());
  return result;
}

int TVelSmsInsert::SendAll(const QString& Receivers, const QString& Content, TVelProgressIndicator* Progress) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  const QStringList items = VelReceiverItems(Receivers);
  const int max = int(items.size());
  int made = 0, position = 0;
  for (const QString& item : items) {
    if (Progress) {
      // position counts the items already finished, so three receivers show 0 / 3, 1 / 3 and 2 /
      // 3.
      Progress->SetText(ST("正在进行短信发送 (%1 / %2)").arg(position).arg(max));
      // Stopping here leaves the rows inserted so far in place; the return value counts them.
      if (Progress->Abort()) break;
    }
    const QList<TVelReceiver> one = VelParseReceivers(item);
    if (!one.isEmpty()) {
      // Clearing first keeps values of the previous receiver out of this row. The table and
      // operation names go with it, so they must be set again on each pass.
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("sPerson"), one.front().Name);
      SessionParam.SetValue(QStringLiteral("sMobile"), one.front().Address);
      SessionParam.SetValue(QStringLiteral("sContent"), Content);
      SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
      SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), ST("增加"));
      // Only a result of 1 counts as an inserted row; any other result moves on to the next
      // receiver. The returned rows go straight into the grid when the button has one.
      if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
        ++made;
        if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
      }
    }
    ++position;
    if (Progress) Progress->StepIt();
  }
  return made;
}

void RegisterSmsInsertClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelSmsInsert>();
  r.RegisterClass<Tbiz_sms_insert>();
  r.RegisterClass<Teip_sms_insert>();
}
