/*
 * Lets the user pick queries and reminders of the suite's functions and subscribes to them. The
 * window shows the systems in a tree; the first click on one reads the definitions of its
 * functions into the grid, and later clicks just filter the rows already there. The action keeps
 * one window between runs and receives its confirmation through OnConfirm. It then asks for
 * further values in a session dialog and sends one insert for each ticked row, with SessionParam
 * carrying the values from step to step.
 */
#include "admin/widgets/sys_memo_subscribe_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_system.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SysMemoSubscribe {

QString Txt(const char* utf8) { return QString::fromUtf8(utf8); }

QString RootCaption() { return Txt("系统名称"); }

// A quoted text of a recordset filter.
QString FilterQuoted(const QString& Value) {
  // Works on a copy because replace changes the string in place. Doubling the inner quotes keeps
  // the filter text whole: O'Neil becomes 'O''Neil'.
  QString v = Value;
  return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Offers nodes whose action class is a query or a reminder, whatever the letter case. Captions
// holding an ellipsis are left out in both spellings, three dots or the single character U+2026.
bool IsOfferedNode(const TVelNodeInfo& Node) {
  if (Node.Caption().contains(Txt("...")) || Node.Caption().contains(QChar(0x2026))) return false;
  const QString cls = Node.ActionClassName().trimmed();
  return cls.compare(Txt("TVelQuery"), Qt::CaseInsensitive) == 0 || cls.compare(Txt("TVelRemind"), Qt::CaseInsensitive) == 0;
}

}  // namespace SysMemoSubscribe

using namespace SysMemoSubscribe;

Tfrm_sys_memo_subscribe::Tfrm_sys_memo_subscribe(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(Txt("frm_sys_memo_subscribe"));
  setWindowTitle(Txt("订阅"));
  resize(720, 440);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tvSystems = new QTreeWidget(splitter);
  tvSystems->setObjectName(Txt("tvSystems"));
  tvSystems->setHeaderHidden(true);
  tvSystems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grd_sys_data = new TVELDBGrids(splitter);
  grd_sys_data->setObjectName(Txt("grd_sys_data"));
  // Built on the view, which the splitter owns. As a member it is destroyed before the base class
  // deletes the child widgets, so the view outlives it.
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  // Extra width goes to the grid; the starting sizes 160 and 560 add up to the window's 720.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({160, 560});
  layout->addWidget(splitter, 1);
  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(4, 4, 4, 4);
  row->addStretch(1);
  btn_ok = new QPushButton(Txt("订阅"), buttons);
  btn_ok->setObjectName(Txt("btn_ok"));
  btn_cancel = new QPushButton(Txt("关闭"), buttons);
  btn_cancel->setObjectName(Txt("btn_cancel"));
  row->addWidget(btn_ok);
  row->addWidget(btn_cancel);
  layout->addWidget(buttons);
  // Confirming does not close the window, so several subscriptions can be made in one visit.
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(tvSystems, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { ChooseSystem(node); });
}

Tfrm_sys_memo_subscribe::~Tfrm_sys_memo_subscribe() = default;

// Needs SetFunctionSchema to have been called, otherwise it throws. The icons are loaded before
// LoadSystems, which puts them on the nodes.
bool Tfrm_sys_memo_subscribe::FormInit() {
  const bool result = TVelForm::FormInit();
  if (!FFunctionSchema) throw EVelError(Txt("没有备忘功能的定义。"));
  ImageList = TVelImageList(GlobalParam->GetValue(Txt("运行信息.Icon目录")).toString());
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetShowCheckColumn(true);
  FDBGrid->Initialize(FFunctionSchema->Grids().Find(Txt("订阅")));
  FRows = TVelRecordset::Create();
  // LoadSystemItems builds its rows with the same fields in the same order and fills them by
  // position, so both lists must change together.
  for (const char* field : {"sSystem", "sFunction", "sCaption", "sAction"}) FRows->AddField(Txt(field), TVelFieldType::ftWideString, 100);
  FDBGrid->SetRecordset(VarFromRecordset(FRows));
  LoadSystems();
  return result;
}

// Keeps the answered catalogue in FCatalogue for the later counting and loading. A zero answer or
// a missing recordset leaves the tree empty.
void Tfrm_sys_memo_subscribe::LoadSystems() {
  tvSystems->clear();
  Tcio_sys_system proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetValidFunction(GlobalParamstr(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return;
  FCatalogue = VarToRecordset(rstrs);
  if (!FCatalogue) return;
  auto* root = new QTreeWidgetItem(tvSystems, {RootCaption()});
  root->setIcon(0, ImageList.IconByName(Txt("分类")));
  QStringList systems;
  for (FCatalogue->First(); !FCatalogue->Eof(); FCatalogue->Next()) {
    const QString system = FCatalogue->AsString(Txt("sSystem")).trimmed();
    // The catalogue names functions, so a system can repeat: rows A, A, B give the nodes A and B,
    // in order of first appearance.
    if (system.isEmpty() || systems.contains(system)) continue;
    systems << system;
    auto* node = new QTreeWidgetItem(root, {system});
    node->setIcon(0, ImageList.IconByName(Txt("分类")));
  }
  tvSystems->expandAll();
}

void Tfrm_sys_memo_subscribe::ChooseSystem(QTreeWidgetItem* Node) {
  if (!Node) return;
  if (!Node->parent()) {
    // The root lifts the filter and shows the rows of the systems read so far; it loads nothing
    // itself.
    FDBGrid->SetFiltered(false);
    return;
  }
  const QString system = Node->text(0);
  if (!FLoadedSystems.contains(system)) {
    // A system whose reading failed counts as read too.
    FLoadedSystems.insert(system);
    // Counts the system's functions for the progress range, matching the one step LoadSystemItems
    // makes after each function.
    int count = 0;
    if (FCatalogue)
      for (FCatalogue->First(); !FCatalogue->Eof(); FCatalogue->Next())
        if (FCatalogue->AsString(Txt("sSystem")).trimmed() == system) ++count;
    ExecuteWithProgress(Txt("读取关注项目..."), count,
                        [this, system](TVelProgressIndicator* Indicator, QObject*) { LoadSystemItems(system, Indicator); });
  }
  FDBGrid->SetFilter(Txt("sSystem = ") + FilterQuoted(system));
  FDBGrid->SetFiltered(true);
}

void Tfrm_sys_memo_subscribe::LoadSystemItems(const QString& System, TVelProgressIndicator* Indicator) {
  if (!FCatalogue) return;
  // The names are copied out first, because processEvents below can run other handlers that move
  // the catalogue's cursor.
  QStringList functions;
  for (FCatalogue->First(); !FCatalogue->Eof(); FCatalogue->Next())
    if (FCatalogue->AsString(Txt("sSystem")).trimmed() == System) functions << FCatalogue->AsString(Txt("sFunction"));
  TVelRecordsetPtr rows = TVelRecordset::Create();
  for (const char* field : {"sSystem", "sFunction", "sCaption", "sAction"}) rows->AddField(Txt(field), TVelFieldType::ftWideString, 100);
  for (const QString& function : functions) {
    if (Indicator) {
      Indicator->SetText(Txt("正在读取功能：") + function);
      QApplication::processEvents();
      // Leaves the loop rather than the method, so the rows gathered before the abort still reach
      // the grid.
      if (Indicator->Abort()) break;
    }
    // A fresh schema and parameter set for each function: the window's own parameters are copied
    // and just the function name is replaced, leaving GlobalParam untouched.
    TVelFunctionSchema schema;
    TVelParameters global;
    global.AddParamstr(GlobalParamstr());
    global.SetValue(Txt("功能信息.功能名称"), function);
    schema.SetGlobalParamstr(global.Str());
    try {
      schema.Initialize();
    } catch (const EVelError&) {
      // The rows read so far stay; the error ends the reading.
      if (!rows->IsEmpty()) FDBGrid->AppendRecord(VarFromRecordset(rows));
      throw;
    }
    for (int i = 0; i < schema.Nodes().Count(); ++i) {
      const TVelNodeInfo* node = schema.Nodes().GetItem(i);
      // The caption fills both sCaption and sAction.
      if (node && IsOfferedNode(*node)) rows->AppendRecord({System, function, node->Caption(), node->Caption()});
    }
    if (Indicator) Indicator->StepIt();
  }
  if (!rows->IsEmpty()) FDBGrid->AppendRecord(VarFromRecordset(rows));
}

void Tfrm_sys_memo_subscribe::btn_okClick() {
  if (!FDBGrid->HasCheckedRecord()) {
    VelDialogs::ShowInfo(Txt("请选择需要进行订阅的记录"));
    return;
  }
  if (OnConfirm) OnConfirm(this);
}

// ---------------------------------------------------------------------------

Tsys_memo_subscribe::Tsys_memo_subscribe() = default;
Tsys_memo_subscribe::~Tsys_memo_subscribe() = default;

TVelActionResult Tsys_memo_subscribe::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The session's table name wins; the global one is the fallback. It is read again on every run,
  // although the window is reused.
  FTableName = SessionParam.GetValue(Txt("会话信息.操作表名")).toString();
  if (FTableName.isEmpty()) FTableName = GlobalParam.GetValue(Txt("数据信息.表名")).toString();
  if (!frm_subscribe) {
    auto form = std::make_unique<Tfrm_sys_memo_subscribe>();
    form->SetGlobalParamstr(GlobalParamstr());
    form->SetFunctionSchema(FunctionSchema());
    form->FormInit();
    // Stored after FormInit has returned, so an exception there leaves the member empty and the
    // next run builds a new window.
    frm_subscribe = std::move(form);
  }
  frm_subscribe->OnConfirm = [this](Tfrm_sys_memo_subscribe* Sender) { DoSubscribe(Sender); };
  frm_subscribe->ShowModal();
  return result;
}

// Cancelling the dialog returns before SessionParam is touched. After OK its values are merged in
// first, so they travel with every row that SubscribeRows sends.
void Tsys_memo_subscribe::DoSubscribe(Tfrm_sys_memo_subscribe* Sender) {
  Q_UNUSED(Sender);
  Tfrm_sys_session dialog;
  dialog.setWindowTitle(Txt("输入"));
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.SetFormInfo(FunctionSchema() ? FunctionSchema()->Forms().GAF() : nullptr);
  dialog.SetDataDicManager(DataDicManager());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  SessionParam.AddParamstr(dialog.SessionParamstr());
  // Used just for the progress range; SubscribeRows fetches the ticked rows itself.
  TVelRecordsetPtr checked = VarToRecordset(frm_subscribe->DBGrid()->CheckedRecord());
  ExecuteWithProgress(Txt("订阅..."), checked ? checked->RecordCount() : 0,
                      [this](TVelProgressIndicator* Indicator, QObject*) { SubscribeRows(Indicator); });
}

void Tsys_memo_subscribe::SubscribeRows(TVelProgressIndicator* Indicator) {
  TVelRecordsetPtr rows = VarToRecordset(frm_subscribe->DBGrid()->CheckedRecord());
  if (!rows) return;
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  for (rows->First(); !rows->Eof(); rows->Next()) {
    // Stops before the next insert; rows already inserted stay.
    if (Indicator && Indicator->Abort()) return;
    const QString function = rows->AsString(Txt("sFunction")), caption = rows->AsString(Txt("sCaption"));
    // The same SessionParam serves all rows, so these values must be set anew before
    // SessionParamstr is taken. Function "F1" with caption "Stock" gives the content "F1 Stock".
    SessionParam.SetValue(Txt("sSystem"), rows->AsString(Txt("sSystem")));
    SessionParam.SetValue(Txt("sFunction"), function);
    SessionParam.SetValue(Txt("sCaption"), caption);
    SessionParam.SetValue(Txt("sContent"), function + QLatin1Char(' ') + caption);
    SessionParam.SetValue(Txt("sAction"), rows->AsString(Txt("sAction")));
    SessionParam.SetValue(Txt("会话信息.操作名称"), Txt("增加"));
    SessionParam.SetValue(Txt("会话信息.操作表名"), FTableName);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // A zero answer ends the run, and the remaining ticked rows are not sent.
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
    // This is the action's own grid, not the window's; it may be absent, and the insert stands
    // without it.
    if (IVelActionGrid* grid = DBGrid()) grid->GridAppendRecord(rstrs);
    if (Indicator) Indicator->StepIt();
  }
}
