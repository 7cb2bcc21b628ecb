/*
 * Turns a production notice into material draws or process tasks by querying the server and
 * inserting records into the capture's target. The draw form stores either the previous process's
 * item or one record per child of the product. The task form runs two queries with a choice after
 * each, first the routing and then the tasks, and lets later tasks take over the numbers given to
 * earlier ones. Both make their server proxy in BeforeGenerate, or at the first record if there is
 * none yet, and release it in AfterGenerate.
 */
#include "modules/production/widgets/MesTaskCapture_frm.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace MesTaskCaptureImpl {

QString M(const char* utf8) { return QString::fromUtf8(utf8); }

void Info(const QString& text) { VelDialogs::MessageBox(text, M("信息"), TVelMsgIcon::Information, mbOK); }

// A named query of the capture window with Session as its session values.
bool Query(Tcio_sys_data& proxy, Tfrm_sys_capture& form, const TVelParameters& Session, QVariant& Rows) {
  int rstno = 0;
  QString rststr;
  return proxy.query(form.GlobalParamstr(), form.RecordParamstr(), Session.Str(), rstno, rststr, Rows) == 1;
}

}  // namespace MesTaskCaptureImpl

using MesTaskCaptureImpl::M;

// ---- material draw of a notice ------------------------------------------------

TfrmMesNotifyDrawCapture::TfrmMesNotifyDrawCapture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
// Defined here because the header only declares Tcio_sys_data, and the owning pointer needs the
// full type to destroy it.
TfrmMesNotifyDrawCapture::~TfrmMesNotifyDrawCapture() = default;

void TfrmMesNotifyDrawCapture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(*GlobalParam));
}

void TfrmMesNotifyDrawCapture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_sys_data.reset();
}

bool TfrmMesNotifyDrawCapture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  if (!cio_sys_data) BeforeGenerate();
  // A reference: the values set below go into the capture's own parameters, not into a copy.
  TVelParameters& params = CaptureParam();
  QVariant stored;
  const QString prevProc = params.GetValue(M("sPrevProc")).toString().trimmed();
  // Blanks alone count as no previous process because the text was trimmed. Otherwise a make
  // quantity of 50 is drawn as 50, and no BOM is asked for.
  if (!prevProc.isEmpty()) {
    // The previous process's item is drawn as it is.
    params.SetValue(M("nDrawQty"), params.GetValue(M("nMakeQty")));
    params.SetValue(M("sItemPhase"), prevProc);
    return InsertTargetRecord(params, stored, true);
  }
  // The operation name goes into a copy, so that it does not travel with the records stored from
  // params.
  TVelParameters session(params.Str());
  session.SetValue(M("会话信息.操作名称"), M("子件查询"));
  QVariant answer;
  if (!MesTaskCaptureImpl::Query(*cio_sys_data, *this, session, answer)) return false;
  const TVelRecordsetPtr children = VarToRecordset(answer);
  if (!children || children->IsEmpty()) {
    MesTaskCaptureImpl::Info(M("尚未为产品“") + params.GetValue(M("sItemName")).toString() + M("”定义产品料单，无法进行领料。"));
    return false;
  }
  bool all = true;
  // Each child's fields overwrite those of the child before it, while the notice's other values
  // stay. A refused record does not end the loop: of three children with the second refused, the
  // first and third are stored and the result is false.
  for (int r = 0; r < children->RecordCount(); ++r) {
    for (int f = 0; f < children->FieldCount(); ++f) params.SetValue(children->FieldDef(f).Name, children->ValueAt(r, f));
    if (!InsertTargetRecord(params, stored, true)) all = false;
  }
  return all;
}

// ---- 工序选择 -------------------------------------------------------------------

Tfrm_mes_task_proc_sel::Tfrm_mes_task_proc_sel(QWidget* AOwner) : TVelDialogForm(AOwner) {
  setWindowTitle(M("工序选择"));
  setObjectName(M("frm_mes_task_proc_sel"));
  SetClientSize(this, 480, 300);
  lvItems = new QTreeWidget(this);
  lvItems->setObjectName(M("lvItems"));
  // In the 480 wide window, 8 + 464 leaves the same margin of 8 on the right; the list ends at
  // 248, above the buttons at 262.
  lvItems->setGeometry(8, 8, 464, 240);
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvItems->setHeaderLabels({M("工艺编号"), M("工艺说明")});
  lvItems->header()->resizeSection(0, 120);
  lvItems->header()->resizeSection(1, 330);
  btn_ok = MakeOkButton(this, M("btn_ok"), 316, 262);
  BitBtn2 = MakeCancelButton(this, M("BitBtn2"), 397, 262);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
  connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] { btn_okClick(); });
  UpdateOk();
}

// Needs the process definitions set beforehand. The items belong to the list, so clear also
// deletes those of an earlier call. A column missing from the answer gives empty text, and the row
// is still shown.
void Tfrm_mes_task_proc_sel::FormInit() {
  lvItems->clear();
  const TVelRecordsetPtr rows = VarToRecordset(FProcDefines);
  if (rows) {
    const int no = rows->FieldIndex(M("sProcNo"));
    const int descr = rows->FieldIndex(M("sDescr"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      new QTreeWidgetItem(lvItems, {no < 0 ? QString() : rows->TextAt(r, no), descr < 0 ? QString() : rows->TextAt(r, descr)});
  }
  UpdateOk();
}

QString Tfrm_mes_task_proc_sel::SelectedProcNo() const {
  const QList<QTreeWidgetItem*> chosen = lvItems->selectedItems();
  return chosen.isEmpty() ? QString() : chosen.first()->text(0);
}

void Tfrm_mes_task_proc_sel::UpdateOk() { btn_ok->setEnabled(!lvItems->selectedItems().isEmpty()); }

// Checks the selection itself, since a double click and outside callers reach it without going
// through the button's enabled state.
void Tfrm_mes_task_proc_sel::btn_okClick() {
  if (lvItems->selectedItems().isEmpty()) return;
  SetModalResult(mrOk);
}

// ProcNo is written only on OK; after a cancel the caller's value is unchanged. The definitions go
// in before FormInit, which fills the list from them.
bool SelectTaskProcess(const QVariant& GlobalParamstr, const QVariant& ProcDefines, QString& ProcNo) {
  Tfrm_mes_task_proc_sel dialog;
  dialog.SetGlobalParamstr(GlobalParamstr);
  dialog.SetProcDefines(ProcDefines);
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  ProcNo = dialog.SelectedProcNo();
  return true;
}

// ---- tasks of a process --------------------------------------------------------

TfrmMesTaskCapture::TfrmMesTaskCapture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
TfrmMesTaskCapture::~TfrmMesTaskCapture() = default;

void TfrmMesTaskCapture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(*GlobalParam));
}

// The selection schema goes as well, so the next run makes it anew.
void TfrmMesTaskCapture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FProcSelSchema.reset();
  cio_sys_data.reset();
}

// Copies the window's global parameters and changes only the function name, which must be in place
// before Initialize runs. A second call returns at once.
void TfrmMesTaskCapture::CreateProcSelSchema() {
  if (FProcSelSchema) return;
  TVelParameters global(GlobalParamstr());
  const QString target = FunctionSchema() ? FunctionSchema()->CaptureInfo().TargetFunction().trimmed() : QString();
  global.SetValue(M("功能信息.功能名称"), target + M("-生产工艺选择"));
  FProcSelSchema = std::make_unique<TVelFunctionSchema>();
  FProcSelSchema->SetGlobalParamstr(global.Str());
  FProcSelSchema->Initialize();
}

bool TfrmMesTaskCapture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  if (!cio_sys_data) BeforeGenerate();
  TVelParameters& params = CaptureParam();
  // The table name set in the parameters comes first, the target's own data table second. It is
  // needed further down as the prefix of the number fields in a stored answer.
  QString table = params.GetValue(M("会话信息.操作表名")).toString();
  if (table.isEmpty() && TargetSchema()) table = TVelParameters(TargetSchema()->GlobalParamstr()).GetValue(M("数据信息.表名")).toString();
  TVelParameters p(params.Str());
  p.SetValue(M("会话信息.操作名称"), M("工序编号查询"));
  QVariant answer;
  if (!MesTaskCaptureImpl::Query(*cio_sys_data, *this, p, answer)) return false;
  const TVelRecordsetPtr routings = VarToRecordset(answer);
  if (!routings || routings->IsEmpty()) {
    MesTaskCaptureImpl::Info(M("未发现产品 ") + params.GetValue(M("sItemName")).toString() + M(" 的工序定义信息。"));
    return false;
  }
  QString procNo;
  // A single routing is taken without asking. A cancelled choice ends the record with nothing
  // stored.
  if (routings->RecordCount() > 1) {
    if (!SelectTaskProcess(GlobalParamstr(), answer, procNo)) return false;
  } else {
    routings->First();
    procNo = routings->AsString(M("sProcNo"));
  }
  // The second query goes out with the values of the first, plus the routing and with the
  // operation name replaced.
  p.SetValue(M("sProcNo"), procNo);
  p.SetValue(M("会话信息.操作名称"), M("需生成任务查询"));
  QVariant tasks;
  if (!MesTaskCaptureImpl::Query(*cio_sys_data, *this, p, tasks)) return false;
  CreateProcSelSchema();
  QVariant chosen;
  // Still before the first insert, so leaving here stores no task.
  if (!SelectRecordsetRows(FProcSelSchema->GlobalParamstr(), FProcSelSchema->Grids().Default(), tasks, chosen)) return false;

  const TVelRecordsetPtr rows = VarToRecordset(chosen);
  const QString vocnoField = table + M("_sVocno");
  const QString makenoField = table + M("_sMakeno");
  QVariant vocno, makeno;
  bool all = true;
  for (int r = 0; rows && r < rows->RecordCount(); ++r) {
    // Built afresh for each task, so no field of the previous task lingers. The task's own fields
    // are set last and win over notice values of the same name.
    p.Clear();
    p.AddParamstr(GetGroupByParamstr());
    p.AddParamstr(params.Str());
    for (int f = 0; f < rows->FieldCount(); ++f) p.SetValue(rows->FieldDef(f).Name, rows->ValueAt(r, f));
    // If the first of three tasks is stored under number W7, the second and third are sent with
    // W7, whatever number their own rows carry.
    if (r > 0) {
      p.SetValue(M("sVocno"), vocno);
      p.SetValue(M("sMakeno"), makeno);
    }
    QVariant stored;
    if (!InsertTargetRecord(p, stored, true)) {
      all = false;
      continue;
    }
    // The next tasks go under the numbers this one was given.
    const TVelRecordsetPtr made = VarToRecordset(stored);
    // A number is replaced only when the answer holds its field; otherwise the one from an earlier
    // task stays in use.
    if (made && !made->IsEmpty()) {
      made->First();
      if (made->HasField(vocnoField)) vocno = made->Value(vocnoField);
      if (made->HasField(makenoField)) makeno = made->Value(makenoField);
    }
  }
  return all;
}
