/*
 * Lists the entries one level below the current function and opens the one double-clicked.
 * LoadItems fetches the deploy records into FDeployInfos, filters them and stores each item's
 * record number in the item; OpenItem goes back through that number to the record. From it
 * OpenItem builds the parameters and creates the registered class by name, either a TVelFunction
 * that is executed or a TVelForm that is shown modally. FDeployInfos and the items must therefore
 * always change together.
 */
#include "runtime/widgets/sys_flow_list_frm.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunction.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

// A missing column and a Null both read as empty text. An entry without "sVisible", for example,
// counts as not visible.
QString Cell(const TVelRecordset& rs, int row, const char* field) {
  const int f = rs.FieldIndex(QLatin1StringView(field));
  return f < 0 || rs.IsNullAt(row, f) ? QString() : rs.TextAt(row, f);
}

}  // namespace

Tfrm_sys_flow_list::Tfrm_sys_flow_list(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  // The window deletes itself on close, so whoever creates it on its own must use new and must not
  // delete it again.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("业务流转"));
  resize(618, 383);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  layout->addWidget(pnl_frm);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  lvItems = new QTreeWidget(pnl_frm);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->setColumnCount(2);
  lvItems->setHeaderLabels({QStringLiteral("流转名称"), QStringLiteral("流转说明")});
  lvItems->setColumnWidth(0, 200);
  lvItems->setColumnWidth(1, 397);
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvItems->header()->setStretchLastSection(true);
  frame->addWidget(lvItems);
  connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
}

Tfrm_sys_flow_list::~Tfrm_sys_flow_list() = default;

bool Tfrm_sys_flow_list::FormInit() {
  // The panel stays hidden while the list fills. The catch block shows it again before passing the
  // error on, or the window would stay blank.
  pnl_frm->hide();
  bool result = false;
  try {
    result = TVelForm::FormInit();
    LoadItems();
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  return result;
}

// Answers -1 for no item or an item without a stored number, which OpenItem takes as nothing to
// open.
int Tfrm_sys_flow_list::ItemRow(const QTreeWidgetItem* Item) {
  if (!Item) return -1;
  const QVariant v = Item->data(0, kRowRole);
  return v.isValid() ? v.toInt() : -1;
}

void Tfrm_sys_flow_list::LoadItems() {
  lvItems->clear();
  // Starting from a fresh recordset keeps the cleared list and the records in step when the query
  // fails below.
  FDeployInfos = TVelRecordset::Create();
  const QString own = GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString();
  const int depth = GetPathDepth(own);
  TVelParameters session;
  session.SetValue(QStringLiteral("ParentName"), own);
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_system proxy(VelSuiteLocation(*GlobalParam));
  if (proxy.GetDeploys(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  if (TVelRecordsetPtr rows = VarToRecordset(rstrs)) FDeployInfos = rows;
  // Bound only after the swap above, since a reference to the earlier recordset would be left
  // behind by it.
  const TVelRecordset& rs = *FDeployInfos;
  TVelGrantManager* grants = VelGrantManager();
  // Keeps direct children only: if the own name has depth 2, names of depth 3 stay and those of
  // depth 4 are skipped. Without a grant manager no entry is held back for lack of rights.
  for (int row = 0; row < rs.RecordCount(); ++row) {
    const QString name = Cell(rs, row, "sName");
    if (Cell(rs, row, "sVisible") != QStringLiteral("是") || GetPathDepth(name) != depth + 1) continue;
    // As in the function picker: what the user may not open is not offered.
    if (grants && !grants->HasGrant(name, false)) continue;
    auto* item = new QTreeWidgetItem(lvItems, {ExtractNameAfterBackslash(name).trimmed(), Cell(rs, row, "sHint")});
    // The record number differs from the list position once rows are skipped: if records 0 and 2
    // pass, positions 0 and 1 hold 0 and 2.
    item->setData(0, kRowRole, row);
  }
}

void Tfrm_sys_flow_list::OpenItem(QTreeWidgetItem* Item) {
  const int row = ItemRow(Item);
  if (row < 0 || !FDeployInfos || row >= FDeployInfos->RecordCount()) return;
  const TVelRecordset& rs = *FDeployInfos;
  const QString deploy = Cell(rs, row, "sName");
  const QString name = Cell(rs, row, "sFunction");
  TVelFunctionProvider* provider = VelFunctionProvider();
  if (!provider || !provider->Exists(name)) {
    VelDialogs::MessageBox(QStringLiteral("功能“") + name + QStringLiteral("”尚未实现"), QStringLiteral("信息"),
                           TVelMsgIcon::Information, mbOK);
    return;
  }
  TVelParameters params;
  params.AddParamstr(GlobalParamstr());
  params.AddParamstr(provider->GetFunctionParamStr(name));
  // The grants of the entry, as the function tree gives them to a window.
  if (TVelGrantManager* grants = VelGrantManager()) params.AddParamstr(grants->GetGrantParamStr(deploy));
  // Set after the merged parameters, so that the entry's own values replace those of the current
  // function. The display name matters most: LoadItems reads that same key, so a flow list opened
  // from here shows the children of the entry.
  params.SetValue(QStringLiteral("功能信息.所属系统"), Cell(rs, row, "sSystem"));
  params.SetValue(QStringLiteral("功能信息.功能提示"), Cell(rs, row, "sHint"));
  params.SetValue(QStringLiteral("功能信息.显示名称"), deploy);
  params.SetValue(QStringLiteral("功能信息.功能类名"), Cell(rs, row, "sClassName"));
  const QString className = Cell(rs, row, "sClassName");
  TVelClassRegistry& registry = VelClassRegistry();
  try {
    // Thrown inside the try so that a wrong class name ends in the same message box as an error
    // from the opened function.
    if (!registry.IsRegistered(className)) throw EVelError(QStringLiteral("无法找到指定的类：") + className);
    if (registry.InheritsFrom(className, TVelFunction::StaticClassName())) {
      std::unique_ptr<TVelFunction> function = registry.Create<TVelFunction>(className);
      function->SetGlobalParamstr(params.Str());
      function->Execute();
      return;
    }
    if (!registry.InheritsFrom(className, TVelForm::StaticClassName()))
      throw EVelError(QStringLiteral("功能类必须派生自 TVelFunction 或 TVelForm"));
    // The unique_ptr is the sole owner. A class such as this one sets WA_DeleteOnClose in its
    // constructor; left on, the form would be deleted twice.
    std::unique_ptr<TVelForm> form(registry.CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
    // The window is freed here after its modal run, not by its own close.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setWindowTitle(ExtractNameAfterBackslash(deploy).trimmed());
    form->SetGlobalParamstr(params.Str());
    // Widens small forms and leaves larger ones alone: 618 x 383 opens at 900 x 560, and 1200 x
    // 500 at 1200 x 560.
    form->resize(qMax(form->width(), 900), qMax(form->height(), 560));
    form->FormInit();
    form->ShowModal();
  } catch (const EVelError& e) {
    // EVelError is handled first because its Message() is already a QString, while what() has to
    // be decoded from the local 8-bit encoding.
    VelDialogs::ShowInfo(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowInfo(QString::fromLocal8Bit(e.what()));
  }
}
