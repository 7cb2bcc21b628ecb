/*
 * Lets the user tick rows of a query's answer in a modal window and hands them back as a
 * recordset. ShowCaptureSession passes the parameters in, FormInit builds the filters, runs the
 * query and fills the grid, and CheckedRows collects the ticked rows after OK. FRecordset keeps
 * the last answer while the grid gets a clone of it. A filter change arrives in FilterChanged,
 * which narrows the loaded rows, queries again, or does both. The setters must come before
 * FormInit, which uses their values.
 */
#include "workflow/widgets/sys_capture_session_frm.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_capture_session::Tfrm_sys_capture_session(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_capture_session"));
  setWindowTitle(QStringLiteral("交接"));
  resize(720, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbOK = tbButtons->addAction(QStringLiteral("确定"));
  tbOK->setObjectName(QStringLiteral("tbOK"));
  connect(tbOK, &QAction::triggered, this, [this] { tbOKClick(); });
  tbCancel = tbButtons->addAction(QStringLiteral("取消"));
  tbCancel->setObjectName(QStringLiteral("tbCancel"));
  tbCancel->setToolTip(QStringLiteral("关闭本操作画面"));
  connect(tbCancel, &QAction::triggered, this, [this] { tbCancelClick(); });
  layout->addWidget(tbButtons);
  pnl_filter = new QWidget(this);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  pnl_filter->setFixedHeight(28);
  pnl_filter->hide();
  layout->addWidget(pnl_filter);
  FGrid = new TVELDBGrids(this);
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  layout->addWidget(FGrid, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  FStatus = new QLabel(status);
  status->addWidget(FStatus, 1);
  layout->addWidget(status);
}

// Members are destroyed before the child widgets, so the grid wrapper and the filter manager go
// while the widgets they were built on still exist.
Tfrm_sys_capture_session::~Tfrm_sys_capture_session() = default;

bool Tfrm_sys_capture_session::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // Must precede QueryLogic, which copies the session and so sends this name with each query.
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), FLogicName);
  QList<const TVelFilterInfo*> filters;
  for (int i = 0; FCaptureSchema && i < FCaptureSchema->Filters().Count(); ++i) filters << FCaptureSchema->Filters().GetItem(i);
  // QueryLogic reads FFilters, so the manager has to exist before the first query. The handler is
  // set after Initialize, so setting up the filters cannot start a query.
  FFilters = std::make_unique<TVelFilterManager>(pnl_filter, filters);
  FFilters->Initialize();
  FFilters->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds Kinds) { FilterChanged(Kinds); });
  FRecordset = QueryLogic();
  const TVelRecordsetPtr rows = VarToRecordset(FRecordset);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetShowCheckColumn(true);
  // The first answer alone decides the columns: a field it lacks gets none, and after a refused
  // query every column is cancelled.
  FDBGrid->SetOnBeforeCreateColumn([rows](TVelDBGrid*, const TVelGridColumnInfo* Info, bool& Cancel) {
    Cancel = !rows || !rows->HasField(Info->FullName());
  });
  if (FCaptureSchema && FCaptureSchema->Grids().Exists(QStringLiteral("Default"))) FDBGrid->Initialize(FCaptureSchema->Grids().Default());
  // Applies the client filter only; the where and having texts already went into the query above,
  // and passing their kinds too would run it twice.
  FilterChanged(fckFilter);
  ShowRecordset();
  return result;
}

QVariant Tfrm_sys_capture_session::QueryLogic() {
  // The where and having texts the window was given stay as they are: the
  // filters are joined to a copy for each query.
  TVelParameters session(SessionParamstr());
  const QString table = FCaptureSchema ? TVelParameters(FCaptureSchema->GlobalParamstr()).GetValue(QStringLiteral("数据信息.表名")).toString()
                                       : QString();
  // Only the filters' texts pass through here, not the session's own. With table T1, "$table.Qty >
  // 0" becomes "T1.Qty > 0", since case is ignored.
  const auto withTable = [&table](QString Text) { return Text.replace(QStringLiteral("$Table"), table, Qt::CaseInsensitive); };
  const auto kept = [&session](const char* Name) {
    const QVariant value = session.GetValue(QString::fromLatin1(Name));
    return VarIsEmptyOrNull(value) ? QString() : value.toString();
  };
  session.SetValue(QStringLiteral("wherestr"), MergeWhereClause({kept("wherestr"), withTable(FFilters->WhereString())}));
  session.SetValue(QStringLiteral("havingstr"), MergeHavingClause({kept("havingstr"), withTable(FFilters->HavingString())}));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rows;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 0) return QVariant();
  return rows;
}

void Tfrm_sys_capture_session::ShowRecordset() {
  const TVelRecordsetPtr rows = VarToRecordset(FRecordset);
  // A refused query (the proxy has said why) leaves no row to tick.
  const TVelRecordsetPtr shown = FGrid->DataSet();
  // After a refusal the grid keeps the fields of its present dataset but none of its records;
  // without a dataset it is left alone.
  if (rows) FDBGrid->SetRecordset(VarFromRecordset(rows->Clone()));
  else if (shown) FDBGrid->SetRecordset(VarFromRecordset(shown->CloneStructure()));
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
}

// Kinds is a bit mask, so one change can take both steps; an empty filter text switches filtering
// off.
void Tfrm_sys_capture_session::FilterChanged(int Kinds) {
  if (Kinds & fckFilter) {
    const QString filter = FFilters->FilterString();
    FDBGrid->SetFilter(filter);
    FDBGrid->SetFiltered(!filter.isEmpty());
  }
  if (Kinds & (fckWhere | fckHaving)) {
    FRecordset = QueryLogic();
    ShowRecordset();
  }
}

void Tfrm_sys_capture_session::tbOKClick() {
  if (!FDBGrid->HasCheckedRecord()) {
    VelDialogs::MessageBox(QStringLiteral("请勾选需要处理的记录。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  SetModalResult(mrOk);
}

void Tfrm_sys_capture_session::tbCancelClick() { SetModalResult(mrCancel); }

// A null answer from the grid becomes an empty recordset.
TVelRecordsetPtr Tfrm_sys_capture_session::CheckedRows() {
  TVelRecordsetPtr rows = VarToRecordset(FDBGrid->CheckedRecord());
  return rows ? rows : TVelRecordset::Create();
}

bool ShowCaptureSession(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, const QString& LogicName,
                        QVariant& Recordset, const TVelFunctionSchema* CaptureSchema) {
  Tfrm_sys_capture_session form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetSessionParamstr(SessionParamstr);
  form.SetCaptureSchema(CaptureSchema);
  form.SetLogicName(LogicName);
  form.FormInit();
  // Recordset is written only after OK, so a cancel leaves the caller's value alone. The ticked
  // rows must be taken before the return destroys the form.
  if (form.ShowModal() != mrOk) return false;
  Recordset = VarFromRecordset(form.CheckedRows());
  return true;
}
