/*
 * Lists the lines of one voucher with a tick per line for its audit state, and sends each change
 * to the server before showing it. FormInit finds the line table and builds the head and the grid;
 * showing the window then queues RefreshVoucher, which fills the grid through QueryRows.
 * RowTickClick changes one line and chk_auditClick all of them, both through AuditSession for the
 * request and SetRowAudit for the display. The audit flag in the recordset is the source of truth:
 * the ticks and the check box are derived from it.
 */
#include "actions/widgets/sys_voucher_audit_detail_frm.h"

#include "actions/widgets/sys_voucher_status_change_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelVoucherStatus.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace VoucherAuditDetailFrm {

QString ADT(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kSelectCol = QStringLiteral("selectcol");

}  // namespace VoucherAuditDetailFrm

using namespace VoucherAuditDetailFrm;

Tfrm_sys_voucher_audit_detail::Tfrm_sys_voucher_audit_detail(QWidget* AOwner) : TVelFunctionForm(AOwner, false) {
  setObjectName(ADT("frm_sys_voucher_audit_detail"));
  setWindowTitle(ADT("单据审核"));
  resize(720, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(ADT("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* exit = tbButtons->addAction(ADT("关闭"));
  exit->setObjectName(ADT("btn_exit"));
  exit->setToolTip(ADT("关闭本操作画面"));
  connect(exit, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
  layout->addWidget(tbButtons);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { SetModalResult(mrCancel); });

  pnl_main = new QWidget(this);
  pnl_main->setObjectName(ADT("pnl_main"));
  auto* main = new QVBoxLayout(pnl_main);
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);
  layout->addWidget(pnl_main, 1);
  pnl_info = new QWidget(pnl_main);
  pnl_info->setObjectName(ADT("pnl_info"));
  pnl_info->setFixedHeight(0);
  main->addWidget(pnl_info);
  grd_sys_maintain = new TVELDBGrids(pnl_main);
  grd_sys_maintain->setObjectName(ADT("grd_sys_maintain"));
  grd_sys_maintain->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grd_sys_maintain->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  main->addWidget(grd_sys_maintain, 1);
  chk_audit = new QCheckBox(ADT("审核"), pnl_main);
  chk_audit->setObjectName(ADT("chk_audit"));
  main->addWidget(chk_audit);
  // QAbstractButton emits clicked for user actions but not for setChecked, so SyncCheckBox can set
  // the box without starting an audit of all lines.
  connect(chk_audit, &QCheckBox::clicked, this, [this] { chk_auditClick(); });
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_maintain);

  auto* status = new QStatusBar(this);
  status->setObjectName(ADT("stb_Bottom"));
  status->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    FStatusPanels[i] = new QLabel(status);
    status->addWidget(FStatusPanels[i], i == 1 ? 1 : 0);
  }
  FStatusPanels[0]->setFixedWidth(80);
  FStatusPanels[0]->setText(ADT("系统提示"));
  FStatusPanels[2]->setFixedWidth(120);
  layout->addWidget(status);

  grd_sys_maintain->SetOnCellClick([this](int, int Column) {
    const QVector<TVelGridColumn>& columns = grd_sys_maintain->Columns();
    if (Column >= 0 && Column < columns.size() && columns[Column].FieldName.compare(kSelectCol, Qt::CaseInsensitive) == 0) RowTickClick();
  });
}

// The editor was built on pnl_header, so it goes while that panel still exists; child widgets are
// deleted later by the QWidget base destructor.
Tfrm_sys_voucher_audit_detail::~Tfrm_sys_voucher_audit_detail() { FVoucherHeader.reset(); }

bool Tfrm_sys_voucher_audit_detail::FormInit() {
  // The main panel stays hidden until the head and the grid are built, so the user does not see
  // them being put together.
  pnl_main->hide();
  const bool result = TVelFunctionForm::FormInit();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  FTableName = GlobalParam->GetValue(ADT("数据信息.表名")).toString().trimmed();
  // Lines kept in a table of their own carry their own audit flags.
  FLineTable = FTableName;
  if (const TVelDataInfo* data = schema->Datas().Default())
    for (int i = 0; i < data->ElementCount(); ++i) {
      const TVelElementInfo& e = *data->Element(i);
      // The first element of the 明细 section that names a table decides. If none does, FLineTable
      // remains the voucher's own table. RowAudited, AuditSession and SetRowAudit build their
      // field names from it.
      if (VelElementSection(e) == ADT("明细") && !e.TableName().trimmed().isEmpty()) {
        FLineTable = e.TableName().trimmed();
        break;
      }
    }

  if (TVelFormInfo* gaf = schema->Forms().GAF()) {
    pnl_header = new QFrame(pnl_info);
    pnl_header->setObjectName(ADT("pnl_header"));
    pnl_header->move(8, 8);
    FVoucherHeader = std::make_unique<TVelFlatEditor>(pnl_header, gaf);
    FVoucherHeader->SetGlobalParamstr(GlobalParamstr());
    FVoucherHeader->SetDataDicManager(FDataDicManager.get());
    FVoucherHeader->SetFunctionSchema(schema.get());
    FVoucherHeader->Initialize();
    FVoucherHeader->SetSessionParamstr(SessionParamstr());
    pnl_header->adjustSize();
    pnl_header->setEnabled(false);  // the head is shown, not edited here
    pnl_header->show();
    // The window only grows: a head 900 wide needs 916 with its margins of 8, while a head of 600
    // leaves the 720 as it is. The info panel has height 0 unless there is a head.
    resize(std::max(width(), 2 * 8 + pnl_header->width()), height());
    pnl_info->setFixedHeight(2 * 8 + pnl_header->height());
  }

  FGridInfo = VelVoucherGridInfo(*schema);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetShowCheckColumn(true);
  if (FGridInfo) FDBGrid->Initialize(FGridInfo.get());
  // The tick column is the audit column: its own title, no sorting or
  // ticking of all rows from the title.
  QVector<TVelGridColumn>& columns = grd_sys_maintain->Columns();
  for (TVelGridColumn& column : columns) {
    // The check column is found by name, because its position depends on the grid definition.
    if (column.FieldName.compare(kSelectCol, Qt::CaseInsensitive) != 0) continue;
    column.Title = ADT("审核");
    column.TitleButton = false;
    column.Width = 30;
  }
  grd_sys_maintain->ColumnsChanged();
  FData = std::make_unique<Tcio_sys_data>(VelSuiteLocation(*GlobalParam));
  pnl_main->show();
  return result;
}

void Tfrm_sys_voucher_audit_detail::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // The zero timer runs the query once control is back in the event loop, after the show event has
  // been handled. EVelError is caught inside the lambda because Qt calls it, not a method of this
  // form that could handle the error.
  QTimer::singleShot(0, this, [this] {
    try {
      RefreshVoucher();
    } catch (const EVelError& error) {
      VelDialogs::ShowInfo(error.Message());
    }
  });
}

void Tfrm_sys_voucher_audit_detail::RefreshVoucher() {
  if (FVoucherHeader) FVoucherHeader->SetSessionParamstr(SessionParamstr());
  QueryRows();
}

// A line counts as audited only when its flag equals kVelAudited after trimming. No recordset, a
// missing flag column, a row out of range and a null flag all give false.
bool Tfrm_sys_voucher_audit_detail::RowAudited(int Row) const {
  const TVelRecordsetPtr& rows = grd_sys_maintain->DataSet();
  const int field = rows ? rows->FieldIndex(FLineTable + ADT("_hChecked")) : -1;
  if (field < 0 || Row < 0 || Row >= rows->RecordCount() || rows->IsNullAt(Row, field)) return false;
  return rows->ValueAt(Row, field).toString().trimmed() == ADT(kVelAudited);
}

bool Tfrm_sys_voucher_audit_detail::QueryRows() {
  TVelProgressInfo progress;
  progress.Show(ADT("查询..."), 0, TVelProgressStyle::psQuery, false, false);
  progress.SetText(ADT("正在查询"));
  // The voucher id is a number of the session, never a text put in the SQL.
  bool ok = false;
  const qint64 vid = SessionParam().GetValue(ADT("vid")).toString().trimmed().toLongLong(&ok);
  // A vid of "42" on table T gives "WHERE T.vid = 42"; an empty or non-numeric vid gives -1.
  SessionParam().SetValue(ADT("wherestr"), ADT("WHERE %1.vid = %2").arg(FTableName).arg(ok ? vid : -1));
  SessionParam().SetValue(ADT("会话信息.操作名称"), ADT("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  QVariant rows;
  // A failed query returns before the grid is touched, so the rows shown earlier stay.
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rows) == 0) return false;
  FDBGrid->BeginUpdate();
  try {
    FDBGrid->SetRecordset(rows);
    const TVelRecordsetPtr& shown = grd_sys_maintain->DataSet();
    const int field = shown ? shown->FieldIndex(kSelectCol) : -1;
    // The tick column is filled from the audit flag of each row just loaded, so RowAudited can
    // only be asked after SetRecordset.
    if (field >= 0)
      for (int r = 0; r < shown->RecordCount(); ++r) shown->SetCellValue(r, field, RowAudited(r));
  } catch (...) {
    // The update bracket is closed before the exception goes on; otherwise BeginUpdate would be
    // left without its EndUpdate.
    FDBGrid->EndUpdate();
    throw;
  }
  FDBGrid->EndUpdate();
  if (!grd_sys_maintain->_RowIsEmpty()) grd_sys_maintain->Set_Row(1);
  FStatusPanels[1]->setText(ADT("共 %1 行").arg(grd_sys_maintain->_RowCount()));
  SyncCheckBox();
  UpdateButtonState();
  return true;
}

// The box is ticked only when every line is audited: two of three leave it off. Without lines the
// loop never runs, all stays true and the box is ticked.
void Tfrm_sys_voucher_audit_detail::SyncCheckBox() {
  const QSignalBlocker block(chk_audit);
  bool all = true;
  const int count = grd_sys_maintain->DataSet() ? grd_sys_maintain->DataSet()->RecordCount() : 0;
  for (int r = 0; r < count && all; ++r) all = RowAudited(r);
  chk_audit->setChecked(all);
}

// Rebuilds session as the update request for one line. With line table T, the field T_sName is
// sent as sName, while fields of other tables keep their full names. The local tick column is left
// out. A row out of range leaves just the three values set at the end.
void Tfrm_sys_voucher_audit_detail::AuditSession(int Row, bool Audited, TVelParameters& session) const {
  session.Clear();
  const TVelRecordsetPtr& rows = grd_sys_maintain->DataSet();
  const QString prefix = FLineTable + QLatin1Char('_');
  if (rows && Row >= 0 && Row < rows->RecordCount())
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = rows->FieldDef(f).Name;
      if (name.compare(kSelectCol, Qt::CaseInsensitive) == 0) continue;
      session.SetValue(name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name, rows->ValueAt(Row, f));
    }
  // Set after the copied fields, because the row's old hChecked has been copied under the same
  // name and must be replaced by the new state.
  session.SetValue(ADT("hChecked"), ADT(Audited ? kVelAudited : kVelNotAudited));
  session.SetValue(ADT("会话信息.操作名称"), ADT("审核"));
  session.SetValue(ADT("会话信息.操作表名"), FLineTable);
}

// Writes the state to both cells that show it: the flag as the text RowAudited compares with, the
// tick as a boolean. A column the recordset lacks is skipped.
void Tfrm_sys_voucher_audit_detail::SetRowAudit(int Row, bool Audited) {
  const TVelRecordsetPtr& rows = grd_sys_maintain->DataSet();
  if (!rows) return;
  FDBGrid->BeginUpdate();
  for (const QString& name : {FLineTable + ADT("_hChecked"), kSelectCol}) {
    const int field = rows->FieldIndex(name);
    if (field < 0) continue;
    rows->SetCellValue(Row, field, name == kSelectCol ? QVariant(Audited) : QVariant(ADT(Audited ? kVelAudited : kVelNotAudited)));
  }
  FDBGrid->EndUpdate();
}

void Tfrm_sys_voucher_audit_detail::RowTickClick() {
  if (grd_sys_maintain->_RowIsEmpty()) return;
  // Grid rows count from 1 and recordset rows from 0, hence the - 1 here and the + 1 when the row
  // is selected again below.
  const int row = grd_sys_maintain->_Row() - 1;
  // The new state comes from the stored flag and not from the tick cell, so it does not matter
  // whether the click has already changed the tick.
  const bool audit = !RowAudited(row);
  TVelParameters session;
  AuditSession(row, audit, session);
  // The grid takes the new state only after the server answers 1. In the other branch !audit is
  // the state read above.
  if (FData->update(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 1) {
    SetRowAudit(row, audit);
    SyncCheckBox();
  } else {
    // The tick goes back to what the line is.
    SetRowAudit(row, !audit);
  }
  grd_sys_maintain->Set_Row(row + 1);
}

void Tfrm_sys_voucher_audit_detail::chk_auditClick() {
  // Qt has already switched the box when clicked arrives, so its state is the wanted one: ticked
  // audits the lines, unticked takes the audit back.
  const bool audit = chk_audit->isChecked();
  const QString label = ADT(audit ? "审核" : "反审核");
  const int count = grd_sys_maintain->DataSet() ? grd_sys_maintain->DataSet()->RecordCount() : 0;
  ExecuteWithProgress(label, count, [&](TVelProgressIndicator* Indicator, QObject*) {
    for (int r = 0; r < count; ++r) {
      Indicator->SetText(ADT("正在进行%1 (%2 / %3)").arg(label).arg(Indicator->Position()).arg(Indicator->Max()));
      // Handling pending events lets the progress display repaint and a cancel request arrive
      // before Abort is tested.
      QApplication::processEvents();
      if (Indicator->Abort()) break;
      // Every line is sent, whatever it holds now.
      TVelParameters session;
      AuditSession(r, audit, session);
      // Each line is a request of its own. A refused line keeps its old state while the loop goes
      // on, and lines done before an abort stay changed.
      if (FData->update(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 1) SetRowAudit(r, audit);
      Indicator->StepIt();
    }
  });
  // The box is worked out again from the lines: if one of three was refused during an audit, it
  // goes back to unticked.
  SyncCheckBox();
}
