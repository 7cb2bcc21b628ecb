/*
 * Shows a forum topic as a stack of posts and lets the user add a reply. The action copies the
 * grid's current record and its table name into the thread window's parameters, then calls
 * FormInit, which queries the posts and hands them to a repeater. The repeater keeps its own
 * recordset and calls back into the window to fill each new panel. A reply goes from a separate
 * editor dialog to an insert, whose returned rows are appended to the same repeater. FormInit has
 * to run after the parameters are set.
 */
#include "modules/hr/widgets/VelForumReply.h"

#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelRichEditor.h"
#include "modules/hr/widgets/VelUserFace.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString FR(const char* utf8) { return QString::fromUtf8(utf8); }

// The forum's colours: the poster column and the border lines.
const QString kPosterColour = QStringLiteral("#F6F9FE");  // RGB(246, 249, 254)
const QString kLineColour = QStringLiteral("#A9CBEE");    // RGB(169, 203, 238)

// Post values are keyed by table and field joined with an underscore: table "bbs" and field
// "sFace" read "bbs_sFace".
QVariant PostField(const TVelParameters& Post, const QString& Table, const char* Field) {
  return Post.GetValue(Table + QLatin1Char('_') + QLatin1String(Field));
}

}  // namespace

// ---- the repeater ---------------------------------------------------------------

TVelRepeater::TVelRepeater(QWidget* AParent) : FDataSet(TVelRecordset::Create()) {
  FScrollBox = new QScrollArea(AParent);
  FScrollBox->setObjectName(QStringLiteral("scb_repeater"));
  FScrollBox->setWidgetResizable(true);
  FScrollBox->setFrameShape(QFrame::NoFrame);
  FContent = new QWidget;
  FContent->setAutoFillBackground(false);
  FLayout = new QVBoxLayout(FContent);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  // The stretch stays the last layout item and takes up spare height, so a few panels sit at the
  // top instead of spreading out.
  FLayout->addStretch(1);
  FScrollBox->setWidget(FContent);
  if (AParent) {
    auto* fill = AParent->layout() ? AParent->layout() : new QVBoxLayout(AParent);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(FScrollBox);
  }
}

// Deletes the panels only; the scroll box is left to its Qt parent. The panels must still exist
// here, so the repeater has to go before the widget that holds them.
TVelRepeater::~TVelRepeater() {
  // The panels go from the last to the first.
  while (!FRenderPanels.isEmpty()) delete FRenderPanels.takeLast();
}

TVelRecordsetPtr TVelRepeater::Recordset() const { return FDataSet->Clone(); }

// A null recordset becomes an empty one, so the other methods can use FDataSet without a check.
// The loop moves the cursor because RenderCurrent reads its values from the current row.
void TVelRepeater::SetRecordset(const TVelRecordsetPtr& Value) {
  FDataSet = Value ? Value->Clone() : TVelRecordset::Create();
  for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) RenderCurrent();
}

void TVelRepeater::Append(const TVelRecordsetPtr& Rec) {
  if (!Rec) return;
  // With no columns yet, the first append takes over the incoming structure; otherwise the field
  // loop below would copy nothing.
  if (FDataSet->FieldCount() == 0) FDataSet = Rec->CloneStructure();
  for (Rec->First(); !Rec->Eof(); Rec->Next()) {
    QVariantList values;
    for (int f = 0; f < FDataSet->FieldCount(); ++f) {
      // Matching by name lets the incoming columns differ in order; a field absent there is stored
      // as null, and extra incoming ones are dropped.
      const int from = Rec->FieldIndex(FDataSet->FieldDef(f).Name);
      values << (from >= 0 ? Rec->Value(from) : QVariant());
    }
    FDataSet->AppendRecord(values);
    // RenderCurrent works on the cursor's row, so the cursor is moved to the new record first.
    FDataSet->Last();
    RenderCurrent();
  }
}

// Turns the cursor's row into a panel. Without a handler no panel is made, so SetOnRender has to
// come before the records are loaded.
void TVelRepeater::RenderCurrent() {
  if (!FOnRender) return;
  const int position = FDataSet->ViewRowOf(FDataSet->Bookmark());
  // Positions count from 0 and panels are added in order, so a position below the panel count
  // already has its panel.
  if (position < FRenderPanels.size()) return;
  TVelParameters values;
  for (int f = 0; f < FDataSet->FieldCount(); ++f) values.SetValue(FDataSet->FieldDef(f).Name, FDataSet->Value(f));
  auto* panel = new QFrame(FContent);
  panel->setObjectName(QStringLiteral("pnl_render_%1").arg(position));
  panel->setFrameShape(QFrame::NoFrame);
  // Inserts before the closing stretch: with two panels the layout holds three items, so the third
  // panel goes in at index 2.
  FLayout->insertWidget(FLayout->count() - 1, panel);
  FRenderPanels << panel;
  FOnRender(nullptr, panel, position, values.Str());
}

// ---- the reply dialog -------------------------------------------------------------

Tfrm_sys_forum_reply_gaf::Tfrm_sys_forum_reply_gaf(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_sys_forum_reply_gaf"));
  setWindowTitle(FR("回复"));
  resize(560, 360);
  auto* outer = new QVBoxLayout(this);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* fill = new QVBoxLayout(Panel1);
  fill->setContentsMargins(0, 0, 0, 0);
  RichEditor = new TVelRichEditor(Panel1);
  fill->addWidget(RichEditor);
  outer->addWidget(Panel1, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btn_ok = new QPushButton(FR("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(FR("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  bar->addWidget(btn_ok);
  bar->addWidget(btn_cancel);
  outer->addLayout(bar);
  connect(btn_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    // An empty reply keeps the dialog open, so OK gives mrOk only when there is something to save.
    if (RichEditor->GetTextLen() == 0) {
      VelDialogs::ShowInfo(FR("请输入回复内容。"));
      return;
    }
    done(mrOk);
  });
}

// ---- the thread window ------------------------------------------------------------

Tfrm_sys_forum_reply::Tfrm_sys_forum_reply(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_sys_forum_reply"));
  setWindowTitle(FR("论坛回复"));
  resize(760, 560);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 4);
  btn_reply = new QPushButton(FR("回复"), this);
  btn_reply->setObjectName(QStringLiteral("btn_reply"));
  btn_exit = new QPushButton(FR("关闭"), this);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(FR("按ESC关闭"));
  bar->addWidget(btn_reply);
  bar->addWidget(btn_exit);
  bar->addStretch(1);
  outer->addLayout(bar);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  pnl_frm->setBackgroundRole(QPalette::Base);
  pnl_frm->setAutoFillBackground(true);
  outer->addWidget(pnl_frm, 1);
  connect(btn_exit, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btn_reply, &QPushButton::clicked, this, [this] { Reply(); });
}

// Drops the repeater while the panels under pnl_frm are still alive: it holds plain pointers to
// them, and QWidget's own destructor deletes the children later.
Tfrm_sys_forum_reply::~Tfrm_sys_forum_reply() { Repeater.reset(); }

// Needs GlobalParam and SessionParam set beforehand, and FacePath if one is used. TableName,
// UserFace and the render handler must be ready before SetRecordset, which runs RenderPost for the
// posts before it returns.
void Tfrm_sys_forum_reply::FormInit() {
  TableName = SessionParam.GetValue(FR("会话信息.操作表名")).toString();
  UserFace = std::make_unique<TVelUserFace>(FacePath);
  Repeater = std::make_unique<TVelRepeater>(pnl_frm);
  Repeater->SetOnRender([this](QObject*, QFrame* panel, int, const QVariant& values) { RenderPost(panel, values); });
  TVelParameters session(SessionParam.Str());
  // The query's operation name goes into a separate parameter object, not into SessionParam, which
  // Reply reads again later.
  session.SetValue(FR("会话信息.操作名称"), FR("论坛内容"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A refused query has shown its warning; the window stays empty.
  if (proxy.query(GlobalParam.Str(), RecordParam.Str(), session.Str(), rstno, rststr, rstrs) == 1)
    Repeater->SetRecordset(VarToRecordset(rstrs));
}

void Tfrm_sys_forum_reply::RenderPost(QFrame* RenderPanel, const QVariant& RenderParamStr) {
  const TVelParameters post(RenderParamStr);
  auto* fill = new QVBoxLayout(RenderPanel);
  fill->setContentsMargins(5, 5, 5, 5);
  auto* outer = new QFrame(RenderPanel);
  outer->setObjectName(QStringLiteral("pnl_post"));
  // The object name in the selector keeps the border off the child widgets; a bare QFrame rule
  // would also reach the labels inside, as QLabel derives from QFrame.
  outer->setStyleSheet(QStringLiteral("QFrame#pnl_post { border: 1px solid %1; }").arg(kLineColour));
  fill->addWidget(outer);
  auto* row = new QHBoxLayout(outer);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);

  auto* poster = new QFrame(outer);
  poster->setObjectName(QStringLiteral("pnl_poster"));
  poster->setFixedWidth(120);
  poster->setStyleSheet(QStringLiteral("QFrame#pnl_poster { background-color: %1; border-right: 1px solid %2; }").arg(kPosterColour, kLineColour));
  auto* posterColumn = new QVBoxLayout(poster);
  posterColumn->setContentsMargins(0, 10, 0, 0);
  auto* face = new QLabel(poster);
  face->setObjectName(QStringLiteral("img_face"));
  face->setPixmap(UserFace->FacePicture(PostField(post, TableName, "sFace").toString(), TVelFaceSize::fsLarge));
  face->setAlignment(Qt::AlignHCenter);
  auto* name = new QLabel(PostField(post, TableName, "sPerson").toString(), poster);
  name->setObjectName(QStringLiteral("lbl_person"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setAlignment(Qt::AlignHCenter);
  name->setAttribute(Qt::WA_TranslucentBackground);
  posterColumn->addWidget(face);
  posterColumn->addWidget(name);
  posterColumn->addStretch(1);
  row->addWidget(poster);

  auto* body = new QWidget(outer);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  auto* header = new QLabel(FR(" 发表于：") + PostField(post, TableName, "dTrxDate").toString() + QLatin1Char(' ') +
                                PostField(post, TableName, "tTrxTime").toString(),
                            body);
  header->setObjectName(QStringLiteral("lbl_header"));
  header->setFixedHeight(25);
  header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setStyleSheet(QStringLiteral("QLabel#lbl_header { border-bottom: 1px solid %1; }").arg(kLineColour));
  bodyColumn->addWidget(header);
  auto* contentPanel = new QWidget(body);
  auto* contentFill = new QVBoxLayout(contentPanel);
  contentFill->setContentsMargins(5, 5, 5, 5);
  auto* content = new TVelRichEditor(contentPanel);
  content->setObjectName(QStringLiteral("re_content"));
  content->setFrameShape(QFrame::NoFrame);
  content->SetShowToolBar(false);
  content->SetReadOnly(true);
  const QVariant bytes = PostField(post, TableName, "oContent");
  // A post without content leaves its editor blank instead of loading empty bytes.
  if (!bytes.isNull() && !bytes.toByteArray().isEmpty()) content->LoadFromBytes(bytes.toByteArray());
  contentFill->addWidget(content);
  bodyColumn->addWidget(contentPanel, 1);
  row->addWidget(body, 1);
  ContentEditors << content;
  RenderPanel->setFixedHeight(200);
}

// Saves a reply under the open topic, whose rid becomes the new post's iParentId. The dialog lives
// on the stack, so its editor can still be read after the modal loop ends.
void Tfrm_sys_forum_reply::Reply() {
  Tfrm_sys_forum_reply_gaf dialog(this);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  TVelParameters session;
  session.SetValue(QStringLiteral("iParentId"), SessionParam.GetValue(QStringLiteral("rid")));
  session.SetValue(QStringLiteral("oContent"), dialog.RichEditor->SaveToBytes());
  session.SetValue(FR("会话信息.操作表名"), TableName);
  session.SetValue(FR("会话信息.操作名称"), FR("增加"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The insert runs first; Repeater is tested only once it has succeeded. The rows it returns are
  // what gets shown, so the thread is not queried again.
  if (proxy.insert(GlobalParam.Str(), RecordParam.Str(), session.Str(), rstno, rststr, rstrs) == 1 && Repeater)
    Repeater->Append(VarToRecordset(rstrs));
}

// ---- the action -------------------------------------------------------------------

TVelActionResult TSysForumReply::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The table is worked out before SessionParam is cleared because the call takes SessionParam as
  // input.
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  SessionParam.Clear();
  if (DBGrid()) SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
  SessionParam.SetValue(FR("会话信息.操作表名"), table);
  Tfrm_sys_forum_reply form;
  form.GlobalParam.SetStr(GlobalParam.Str());
  form.SessionParam.SetStr(SessionParam.Str());
  form.setWindowTitle(SessionParam.GetValue(QStringLiteral("sCaption")).toString());
  form.FormInit();
  VelDialogs::ExecModal(&form);
  return result;
}

void RegisterForumClasses() { VelClassRegistry().RegisterClass<TSysForumReply>(); }
