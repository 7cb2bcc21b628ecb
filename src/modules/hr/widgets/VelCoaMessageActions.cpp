/*
 * Composes, sends and shows internal messages, and stores agree or disagree comments on mottos. A
 * compose button creates its dialog on the first click and keeps it, fills it through Prepare and
 * shows it modally; the dialog's 确定 comes back through FOnAction to Send, which reads the edits
 * and hands them to SendAll. Every write goes the same way: SessionParam gets the table, the
 * operation and the field values, the Tcio_sys_data proxy is called, and a result of 1 means
 * stored, with the record in rstrs. Because SessionParam belongs to the button and keeps its
 * values between calls, the order of clearing, merging and setting matters throughout.
 */
#include "modules/hr/widgets/VelCoaMessageActions.h"

#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString CMT(const char* utf8) { return QString::fromUtf8(utf8); }

// Also the prefix of the grid's field names: with "sSender" it gives "coa_message_sSender".
const QString kMessageTable = QStringLiteral("coa_message");

// A required edit left empty: named and focused.
bool RequireMessageText(QWidget* Edit, const QString& Text, const QString& Caption) {
  // Text of blanks alone counts as empty.
  if (!Text.trimmed().isEmpty()) return true;
  VelDialogs::ShowWarning(Caption + CMT("：不允许为空！"));
  Edit->setFocus();
  return false;
}

}  // namespace

// ---- the compose dialog -------------------------------------------------------

Tfrm_coa_message_gaf::Tfrm_coa_message_gaf(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_coa_message_gaf"));
  setWindowTitle(CMT("内部短信"));
  resize(460, 300);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edt_sCaption = new QLineEdit(this);
  edt_sCaption->setObjectName(QStringLiteral("edt_sCaption"));
  // QLineEdit applies this limit to setText as well as to typing, so a subject filled in by code
  // is cut at 80 characters too.
  edt_sCaption->setMaxLength(kMaxCaption);
  form->addRow(CMT("短信主题"), edt_sCaption);
  auto* receivers = new QHBoxLayout;
  edt_receivers = new QLineEdit(this);
  edt_receivers->setObjectName(QStringLiteral("edt_receivers"));
  edt_receivers->setMaxLength(kMaxReceivers);
  btn_receivers = new QPushButton(QStringLiteral("..."), this);
  btn_receivers->setObjectName(QStringLiteral("btn_receivers"));
  btn_receivers->setFixedWidth(28);
  receivers->addWidget(edt_receivers, 1);
  receivers->addWidget(btn_receivers);
  lbl_receivers = new QLabel(CMT("收件人"), this);
  form->addRow(lbl_receivers, receivers);
  mmo_sContent = new QPlainTextEdit(this);
  mmo_sContent->setObjectName(QStringLiteral("mmo_sContent"));
  form->addRow(CMT("短信内容"), mmo_sContent);
  outer->addLayout(form, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btn_ok = new QPushButton(CMT("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(CMT("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  bar->addWidget(btn_ok);
  bar->addWidget(btn_cancel);
  outer->addLayout(bar);
  // The memo keeps at most its length, as the edits do.
  connect(mmo_sContent, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = mmo_sContent->toPlainText();
    // setPlainText below fires textChanged again; that nested call finds the text at the limit and
    // returns here, which ends the recursion. A paste that makes 205 characters is cut to the
    // first 200.
    if (text.size() <= kMaxContent) return;
    mmo_sContent->setPlainText(text.left(kMaxContent));
    // setPlainText moves the cursor to the start, so it is put back at the end where the user was
    // typing.
    QTextCursor cursor = mmo_sContent->textCursor();
    cursor.movePosition(QTextCursor::End);
    mmo_sContent->setTextCursor(cursor);
  });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btn_receivers, &QPushButton::clicked, this, [this] { PickReceivers(); });
}

// Hiding the receivers edit also takes it out of the check in Validity, which asks whether the
// edit is hidden.
void Tfrm_coa_message_gaf::SetViewOnly() {
  edt_sCaption->setReadOnly(true);
  mmo_sContent->setReadOnly(true);
  edt_receivers->setReadOnly(true);
  edt_receivers->hide();
  btn_receivers->hide();
  lbl_receivers->hide();
}

bool Tfrm_coa_message_gaf::Validity() {
  // Receivers are checked before the content, so with both empty only the receivers are named and
  // focused.
  if (!edt_receivers->isHidden() && !RequireMessageText(edt_receivers, edt_receivers->text(), CMT("收件人"))) return false;
  return RequireMessageText(mmo_sContent, mmo_sContent->toPlainText(), CMT("短信内容"));
}

void Tfrm_coa_message_gaf::Confirm() {
  if (!Validity()) return;
  // The callback's result is not used and the dialog is not closed here; for the compose buttons,
  // Send decides whether it closes.
  if (FOnAction) FOnAction(this);
}

void Tfrm_coa_message_gaf::AppendReceivers(const QStringList& Names) {
  QString text = edt_receivers->text();
  // Adds the missing separator after a receiver typed by hand: "A" with B and C picked becomes
  // "A;B;C;", and "A;" gives the same. An empty edit gets no leading ";".
  if (!text.trimmed().isEmpty() && !text.trimmed().endsWith(QLatin1Char(';'))) text += QLatin1Char(';');
  for (const QString& name : Names) text += name + QLatin1Char(';');
  edt_receivers->setText(text);
}

QStringList Tfrm_coa_message_gaf::SuiteUsers() const {
  // The location comes from this dialog's own GlobalParam, so the owner must have copied its
  // values in before the receivers button is used.
  Tcio_sys_system system(VelSuiteLocation(GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  QStringList names;
  // A result of 0 gives an empty list, and the picker then opens with nothing to choose.
  if (system.GetAllUsers(GlobalParam.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return names;
  if (const TVelRecordsetPtr users = VarToRecordset(rstrs))
    for (users->First(); !users->Eof(); users->Next()) names << users->AsString(QStringLiteral("sUserName"));
  return names;
}

void Tfrm_coa_message_gaf::PickReceivers() {
  QStringList chosen;
  // Cancelling, or confirming with nothing chosen, leaves the receivers as they were.
  if (SelectMultipleItems(CMT("收件人"), CMT("请选择收件人："), SuiteUsers(), chosen) && !chosen.isEmpty()) AppendReceivers(chosen);
}

// " A ;;B; " gives A and B. Duplicates are kept, so a receiver entered twice counts twice in Send
// and gets two inbox copies.
QStringList VelMessageReceivers(const QString& Text) {
  QStringList items, receivers;
  SplitText(Text, QLatin1Char(';'), items);
  for (const QString& item : items)
    if (!item.trimmed().isEmpty()) receivers << item.trimmed();
  return receivers;
}

// ---- send, reply and share -------------------------------------------------

QString TCoaMessageCompose::OwnName() const { return GlobalParam.GetValue(CMT("用户信息.用户姓名")).toString(); }

// Reads one message field of the grid's current row; without a grid the result is an empty string,
// which the GetEnabled checks and Prepare can take as it is.
QString TCoaMessageCompose::RowText(const char* Field) const {
  return DBGrid() ? DBGrid()->GridFieldValue(kMessageTable + QLatin1Char('_') + QLatin1String(Field)).toString() : QString();
}

TVelActionResult TCoaMessageCompose::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Created once per button and reused by later clicks, so its edits keep their text unless
  // Prepare overwrites them. The button owns the dialog, so the captured this outlives the
  // callback.
  if (!FGaf) {
    FGaf = std::make_unique<Tfrm_coa_message_gaf>();
    FGaf->GlobalParam.SetStr(GlobalParam.Str());
    FGaf->FOnAction = [this](QObject*) { return Send(); };
  }
  // Must come before Prepare: the reply disables both again there, and enabling them afterwards
  // would undo that.
  FGaf->edt_receivers->setEnabled(true);
  FGaf->btn_receivers->setEnabled(true);
  Prepare(*FGaf);
  VelDialogs::ExecModal(FGaf.get());
  return result;
}

bool TCoaMessageCompose::Send() {
  const QString subject = FGaf->edt_sCaption->text(), receivers = FGaf->edt_receivers->text(),
                content = FGaf->mmo_sContent->toPlainText();
  // Counts the parsed receivers and not the separators, so "A;" is one receiver and runs without a
  // progress indicator.
  const int count = int(VelMessageReceivers(receivers).size());
  // The extra step is the outbox copy: three receivers make four steps, matching the StepIt calls
  // in SendAll.
  if (count > 1)
    ExecuteWithProgress(CMT("发送..."), count + 1,
                        [&](TVelProgressIndicator* progress, QObject*) { SendAll(subject, receivers, content, progress); });
  else
    SendAll(subject, receivers, content, nullptr);
  // A new message closes its dialog here; reply and share keep the default and stay open until the
  // user closes them.
  if (ClosesAfterSend()) FGaf->done(mrOk);
  return true;
}

// Stores the outbox copy first and then one inbox copy per receiver, all from the same
// SessionParam. Subject, content, table and operation are set once and carry over to each copy;
// the loop replaces only what differs. With two receivers and no failure the result is 3.
int TCoaMessageCompose::SendAll(const QString& Subject, const QString& Receivers, const QString& Content, TVelProgressIndicator* Progress) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  const QString own = OwnName();
  int stored = 0;
  // Drops what an earlier action left behind, so that no stale field goes into the new records.
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("sImportant"), CMT("一般"));
  SessionParam.SetValue(QStringLiteral("sUrgency"), CMT("一般"));
  SessionParam.SetValue(QStringLiteral("sCaption"), Subject);
  SessionParam.SetValue(QStringLiteral("sContent"), Content);
  SessionParam.SetValue(CMT("会话信息.操作表名"), kMessageTable);
  SessionParam.SetValue(CMT("会话信息.操作名称"), CMT("增加"));
  SessionParam.SetValue(QStringLiteral("sKind"), CMT("发件箱"));
  SessionParam.SetValue(QStringLiteral("sSender"), own);
  // The outbox copy holds the cleaned list: " A ;;B" is stored as "A;B".
  SessionParam.SetValue(QStringLiteral("sReceiver"), VelMessageReceivers(Receivers).join(QLatin1Char(';')));
  SessionParam.SetValue(QStringLiteral("sStatus"), CMT("已阅"));
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
    ++stored;
    // Only the sender's outbox copy is added to the grid; the inbox copies belong to the
    // receivers.
    if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
  }
  if (Progress) Progress->StepIt();
  // A failing copy has shown its warning; the next receivers still get theirs.
  for (const QString& receiver : VelMessageReceivers(Receivers)) {
    // Asked before each copy, so an abort stops the remaining receivers but does not take back the
    // copies already stored.
    if (Progress && Progress->Abort()) break;
    // Owner and creater are set from here on only; the outbox copy above is inserted without them.
    SessionParam.SetValue(QStringLiteral("hOwner"), receiver);
    SessionParam.SetValue(QStringLiteral("hCreater"), receiver);
    SessionParam.SetValue(QStringLiteral("sKind"), CMT("收件箱"));
    SessionParam.SetValue(QStringLiteral("sSender"), own);
    SessionParam.SetValue(QStringLiteral("sReceiver"), receiver);
    // Inbox copies start as 待阅, the one status that Tcoa_message_view changes to 已阅.
    SessionParam.SetValue(QStringLiteral("sStatus"), CMT("待阅"));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) ++stored;
    if (Progress) Progress->StepIt();
  }
  return stored;
}

void Tcoa_message_send::Prepare(Tfrm_coa_message_gaf& Form) {
  // The dialog is kept between clicks, so the previous message has to be cleared out.
  Form.edt_sCaption->clear();
  Form.edt_receivers->clear();
  Form.mmo_sContent->clear();
}

bool Tcoa_message_reply::GetEnabled() const {
  // The test for an empty own name keeps a row without a receiver from matching a user without a
  // name.
  return DBGrid() && !DBGrid()->GridRowIsEmpty() && !OwnName().isEmpty() && RowText("sReceiver") == OwnName();
}

void Tcoa_message_reply::Prepare(Tfrm_coa_message_gaf& Form) {
  // Subject and content stay as this dialog held them last.
  Form.edt_receivers->setText(RowText("sSender"));
  // The reply goes to the sender of the row and nobody else. Disabling blocks the user only; Send
  // still reads the edit's text.
  Form.edt_receivers->setEnabled(false);
  Form.btn_receivers->setEnabled(false);
}

bool Tcoa_message_share::GetEnabled() const {
  if (!DBGrid() || DBGrid()->GridRowIsEmpty() || OwnName().isEmpty()) return false;
  return RowText("sSender") == OwnName() || RowText("sReceiver") == OwnName();
}

// Subject and content come from the row at each click, while the receivers start empty so that the
// user has to name them.
void Tcoa_message_share::Prepare(Tfrm_coa_message_gaf& Form) {
  Form.edt_sCaption->setText(RowText("sCaption"));
  Form.mmo_sContent->setPlainText(RowText("sContent"));
  Form.edt_receivers->clear();
}

// ---- view -------------------------------------------------------------------

TVelActionResult Tcoa_message_view::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Without a current row nothing is marked and no dialog opens.
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  const QString field = kMessageTable + QStringLiteral("_");
  // Outbox copies are stored as 已阅, so opening one of them writes nothing.
  if (DBGrid()->GridFieldValue(field + QStringLiteral("sStatus")).toString() == CMT("待阅")) {
    SessionParam.Clear();
    // The record's present values go in first and the new status and operation are set over them;
    // the other way round the merge could bring the old status back.
    SessionParam.AddParamstr(GetCurrentRecordParamStr(kMessageTable));
    SessionParam.SetValue(QStringLiteral("sStatus"), CMT("已阅"));
    SessionParam.SetValue(CMT("会话信息.操作名称"), CMT("修改"));
    SessionParam.SetValue(CMT("会话信息.操作表名"), kMessageTable);
    Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
    // A failed update leaves the grid row alone, and the message is still shown below.
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) DBGrid()->GridUpdateRecord(rstrs);
  }
  Tfrm_coa_message_gaf form;
  form.GlobalParam.SetStr(GlobalParam.Str());
  form.edt_sCaption->setText(DBGrid()->GridFieldValue(field + QStringLiteral("sCaption")).toString());
  form.mmo_sContent->setPlainText(DBGrid()->GridFieldValue(field + QStringLiteral("sContent")).toString());
  form.SetViewOnly();
  VelDialogs::ExecModal(&form);
  return result;
}

// ---- motto comments -----------------------------------------------------------

TCoaMottoComment::~TCoaMottoComment() = default;

TVelActionResult TCoaMottoComment::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The motto table, taken once: the comment's table replaces it in the
  // session parameters afterwards.
  if (FMottoTable.isEmpty()) FMottoTable = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const QString table = FMottoTable;
  // Built on the first comment and kept. The parameters start from this button's global values and
  // take in those of the function named "<function>-评论".
  if (!FCommentSchema) {
    const QString function = GlobalParam.GetValue(CMT("功能信息.功能名称")).toString() + CMT("-评论");
    TVelParameters params(GlobalParam.Str());
    if (const TVelFunctionProvider* functions = VelFunctionProvider()) params.AddParamstr(functions->GetFunctionParamStr(function));
    // Set after the merge, so the comment function's name stands whatever the merged string
    // contained.
    params.SetValue(CMT("功能信息.功能名称"), function);
    auto schema = std::make_unique<TVelFunctionSchema>();
    schema->SetGlobalParamstr(params.Str());
    schema->Initialize();
    // Stored only after Initialize has returned; if that throws, the member stays empty and the
    // next click builds the schema again.
    FCommentSchema = std::move(schema);
  }
  // Links the comment to the current motto through the row's "<table>_rid" field; without a grid
  // the value is null.
  SessionParam.SetValue(QStringLiteral("iMottoId"), DBGrid() ? DBGrid()->GridFieldValue(table + QStringLiteral("_rid")) : QVariant());
  SessionParam.SetValue(QStringLiteral("sPerson"), GlobalParam.GetValue(CMT("用户信息.用户姓名")));
  SessionParam.SetValue(QStringLiteral("sEvaluate"), Evaluate());
  // Replaces the motto table in SessionParam, which is why FMottoTable was taken before: reading
  // it again on a second click could yield the comment table and add "_comment" twice.
  SessionParam.SetValue(CMT("会话信息.操作表名"), table + QStringLiteral("_comment"));
  SessionParam.SetValue(CMT("会话信息.操作名称"), CMT("增加"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // The insert runs under the comment function's global parameters, not under those of the
  // function that shows the button.
  if (proxy.insert(FCommentSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1)
    VelDialogs::ShowInfo(CMT("评论成功"));
  return result;
}

// These texts are stored as sEvaluate, so changing one splits new comments from those already
// stored.
QString TCoaMottoAgree::Evaluate() const { return CMT("顶"); }
QString TCoaMottoDisagree::Evaluate() const { return CMT("踩"); }

// TCoaMessageCompose and TCoaMottoComment are left out because their pure virtual methods make
// them abstract.
void RegisterCoaMessageClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tcoa_message_send>();
  r.RegisterClass<Tcoa_message_reply>();
  r.RegisterClass<Tcoa_message_share>();
  r.RegisterClass<Tcoa_message_view>();
  r.RegisterClass<TCoaMottoAgree>();
  r.RegisterClass<TCoaMottoDisagree>();
}
