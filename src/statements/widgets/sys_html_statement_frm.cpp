/*
 * Runs the function's query and renders the rows through an HTML template into a panel that stands
 * where the grid would be. FormInit builds the schema, the managers and then the renderer, and
 * ends with an initial action or the first query. Refresh, filter changes and the actions of
 * buttons and nodes come back to RunQuery or hand their rows straight to the renderer.
 */
#include "statements/widgets/sys_html_statement_frm.h"

#include "base/VelError.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_html_statement::Tfrm_sys_html_statement(QWidget* AOwner, bool IsMdiChild) : TVelBaseStatementForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("查询"));
  resize(723, 456);
  FLayout = VelBuildStatementLayout(this);
  // The page takes the grid's place; the filter strip stays hidden until
  // the filter panel has something to show.
  FLayout.grd_sys_statement->hide();
  // The page gets the grid's own parent, so it can be inserted in that parent's layout at the
  // grid's index; the cast below relies on this layout being a QVBoxLayout.
  pnl_browser = new QWidget(FLayout.grd_sys_statement->parentWidget());
  pnl_browser->setObjectName(QStringLiteral("pnl_browser"));
  auto* work = static_cast<QVBoxLayout*>(FLayout.grd_sys_statement->parentWidget()->layout());
  work->insertWidget(work->indexOf(FLayout.grd_sys_statement), pnl_browser, 1);
  FLayout.pnl_quick_filter->hide();
  FLayout.Status->setFixedHeight(19);
  tbRefresh = FLayout.tbButtons->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  connect(tbRefresh, &QAction::triggered, this, [this] { RunQuery(); });
  tbPrint = FLayout.tbButtons->addAction(QStringLiteral("打印"));
  tbPrint->setObjectName(QStringLiteral("tbPrint"));
  connect(tbPrint, &QAction::triggered, this, [this] { PrintPreview(); });
  tbOption = FLayout.tbButtons->addAction(QStringLiteral("选项"));
  tbOption->setObjectName(QStringLiteral("tbOption"));
  tbOption->setVisible(false);
  connect(tbOption, &QAction::triggered, this, [this] { ShowOptions(); });
  tbClose = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { close(); });
}

Tfrm_sys_html_statement::~Tfrm_sys_html_statement() = default;

// The slash is added only where it is needed: the folder "D:/app" and the function "F1" give
// "D:/app/Pattern/F1.htm", and so does "D:/app/". An empty folder gives the relative path
// "Pattern/F1.htm".
QString Tfrm_sys_html_statement::TemplateFileName() const {
  QString folder = GlobalParam->GetValue(QStringLiteral("运行信息.运行目录")).toString();
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("Pattern/") + GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString() +
         QStringLiteral(".htm");
}

bool Tfrm_sys_html_statement::FormInit() {
  bool result = false;
  // The frame is hidden while its parts are built; the catch block shows it again before the
  // exception goes on, so a failed start doesn't leave an empty window.
  FLayout.pnl_frm->hide();
  try {
    result = TVelBaseStatementForm::FormInit();
    CreateFunctionSchema();
    CreateButtonManager(FLayout.tbButtons, 2, nullptr, nullptr);
    CreateNodeManager(FLayout.pnl_client, nullptr, nullptr);
    CreateFilterManager(FLayout.pnl_filter);
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { DoFilterChanged(kinds); });
    const QString file = TemplateFileName();
    // The renderer has to exist before the end of FormInit, where an action or RunQuery uses it
    // without a null check.
    FHtmlRender = std::make_unique<TVelHtmlRender>(pnl_browser, file, QFileInfo(file).absolutePath());
    CreateToolBarConfig(FLayout.tbButtons);
    LoadIcon(QStringLiteral("报表"));
    tbOption->setVisible(HasFunctionParams());
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  const QString initial = NavParam().GetValue(QStringLiteral("功能信息.初始功能")).toString();
  // An initial action replaces the first query; RunQuery steps in when none is named or
  // InvokeAction answers false.
  if (initial.isEmpty() || !InvokeAction(initial)) RunQuery();
  return result;
}

bool Tfrm_sys_html_statement::RunQuery() {
  QVariant rows;
  // A failed query leaves before Render, so the renderer isn't touched.
  if (!ExecuteQuery(false, rows)) return false;
  try {
    FHtmlRender->Render(rows);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
  UpdateButtonState();
  return true;
}

void Tfrm_sys_html_statement::PrintPreview() {
  // There is no renderer until FormInit has made it.
  if (!FHtmlRender) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(windowTitle());
  QPrintPreviewDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  // The preview asks for painting again whenever its page settings change, so the handler prints
  // the whole page to the given printer each time. The printer and the dialog live on the stack
  // and outlast the modal call.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { FHtmlRender->Print(target); });
  VelDialogs::ExecModal(&dialog);
}

// The callbacks through which a statement action reaches this form. They capture this, so they
// must not be called after the form is gone.
TVelStatementHooks Tfrm_sys_html_statement::Hooks() {
  TVelStatementHooks h;
  h.Query = [this] { RunQuery(); };
  // Rows that an action already holds are rendered without a second query; a rendering error ends
  // in a message here and doesn't reach the action.
  h.SetRecordset = [this](const QVariant& rows) {
    try {
      FHtmlRender->Render(rows);
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    }
  };
  return h;
}

void Tfrm_sys_html_statement::DoButtonClick(QObject*, const QString& ActionPath) {
  VelRunStatementAction(*this, TVelStatementKind::skHtml, ActionPath, rstrs, Hooks());
}

void Tfrm_sys_html_statement::DoNodeClick(QObject*) {
  // A node click passes a local in the place where a button click passes rstrs, so whatever the
  // action puts there is dropped.
  QVariant unused;
  VelRunStatementAction(*this, TVelStatementKind::skHtml, QString(), unused, Hooks());
}

void Tfrm_sys_html_statement::DoFilterChanged(int Kinds) {
  // Kinds is a bit set: a change of the where or the having part queries again, and a change with
  // neither bit does nothing.
  if (Kinds & (fckWhere | fckHaving)) RunQuery();
}
