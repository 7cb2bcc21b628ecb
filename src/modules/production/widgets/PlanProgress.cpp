/*
 * Builds the demand tree in two stages. QueryDemands adds one top row per demand and notes it in
 * FPending; the first expansion of such a row lets ExpandDemand fetch its plans and BOM and hang
 * them below. The button, a node click and Refresh all come in through RefreshByNode, which needs
 * the node manager made by FormInit. FPending points at tree rows and holds row numbers of
 * FOrderInfos, so tree, map and recordset are reset together. Plan columns are asked for by
 * workshop name and translated by PlanField, while the module prefix selects the tables and the
 * BOM service.
 */
#include "modules/production/widgets/PlanProgress.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/cio_mcs_special.h"
#include "core/cio_mrp_special.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <array>
#include <functional>

namespace {

QString PT(const char* utf8) { return QString::fromUtf8(utf8); }

// The tree's columns: title and width.
struct TProgressColumn {
  const char* Title;
  int Width;
};
// The cell lists in QueryDemands and ExpandDemand are filled by position in this order. A column
// moved here has to move there too.
constexpr std::array<TProgressColumn, 16> kColumns{{{"跟踪编号", 120},
                                                     {"执行状态", 60},
                                                     {"物料编码", 120},
                                                     {"物料名称", 120},
                                                     {"物料规格", 120},
                                                     {"物料型号", 120},
                                                     {"计量单位", 60},
                                                     {"存放仓库", 60},
                                                     {"供应方式", 60},
                                                     {"管控部门", 60},
                                                     {"工序名称", 80},
                                                     {"物料状态", 80},
                                                     {"计划数量", 80},
                                                     {"安排数量", 80},
                                                     {"入库数量", 80},
                                                     {"出库数量", 80}}};

// The text of a field of row Row, by its name or with the table in front.
QString Field(const TVelRecordset& Rows, int Row, const QString& Name, const QString& Table) {
  // The bare name wins over the prefixed one: sCode is tried first, then mcs_plan_sCode for the
  // table mcs_plan. A missing column and a null value both read as empty text.
  int f = Rows.FieldIndex(Name);
  if (f < 0) f = Rows.FieldIndex(Table + QLatin1Char('_') + Name);
  return f < 0 || Rows.IsNullAt(Row, f) ? QString() : Rows.TextAt(Row, f);
}

// The five item keys that tie a plan to a BOM component.
QString ItemKey(const QStringList& Values) { return Values.join(QChar(0x1f)); }
// These names serve twice in ExpandDemand: as parameters that tell GetBom the product, and as the
// columns that match plans with components.
const char* const kItemKeys[] = {"sCode", "sName", "sSpec", "sType", "sUom"};

}  // namespace

// Only the widgets are made here. Columns, schema and node tree wait for FormInit, because the
// derived constructor sets the module after this body has run and a virtual AddColumns called from
// here would not reach an override.
TVelPlanProgressForm::TVelPlanProgressForm(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(PT("计划跟踪"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tb_button = new QToolBar(this);
  tb_button->setObjectName(QStringLiteral("tb_button"));
  tb_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_refresh = tb_button->addAction(PT("刷新"));
  btn_refresh->setObjectName(QStringLiteral("btn_refresh"));
  btn_exit = tb_button->addAction(PT("关闭"));
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(PT("按ESC关闭"));
  layout->addWidget(tb_button);
  connect(btn_refresh, &QAction::triggered, this, [this] { RefreshByNode(); });
  connect(btn_exit, &QAction::triggered, this, [this] { close(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });

  // The node tree goes in front of the work area.
  pnl_client = new QWidget(this);
  pnl_client->setObjectName(QStringLiteral("pnl_client"));
  auto* row = new QHBoxLayout(pnl_client);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  layout->addWidget(pnl_client, 1);
  Panel1 = new QWidget(pnl_client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  row->addWidget(Panel1, 1);
  auto* work = new QVBoxLayout(Panel1);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  auto* filter = new QWidget(Panel1);
  filter->setObjectName(QStringLiteral("pnl_filter"));
  auto* boxes = new QHBoxLayout(filter);
  boxes->setContentsMargins(4, 2, 4, 2);
  boxes->addWidget(new QLabel(PT("显示这些状态的数据："), filter));
  // The captions of the three boxes are also the status values put into the SQL condition, so
  // rewording one changes what is queried.
  chk_edit = new QCheckBox(PT("1-编制"), filter);
  chk_confirm = new QCheckBox(PT("2-确认"), filter);
  chk_close = new QCheckBox(PT("3-关闭"), filter);
  // Closed plans are left out until the user ticks their box.
  chk_edit->setChecked(true);
  chk_confirm->setChecked(true);
  for (QCheckBox* box : {chk_edit, chk_confirm, chk_close}) boxes->addWidget(box);
  boxes->addStretch(1);
  work->addWidget(filter);
  auto* treePanel = new QWidget(Panel1);
  work->addWidget(treePanel, 1);
  FTreeListView = std::make_unique<TVelTreeListView>(treePanel);
  stb_Bottom = new QLabel(this);
  stb_Bottom->setObjectName(QStringLiteral("stb_Bottom"));
  layout->addWidget(stb_Bottom);
  // The signal also comes for component rows and for rows expanded by code; ExpandDemand sorts
  // those out itself.
  connect(FTreeListView->TreeView(), &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ExpandDemand(item); });
}

TVelPlanProgressForm::~TVelPlanProgressForm() {
  // The node manager holds the panel; it goes first.
  FNodeManager.reset();
}

Tfrm_mcs_plan_progress::Tfrm_mcs_plan_progress(QWidget* AOwner, bool IsMdiChild) : TVelPlanProgressForm(AOwner, IsMdiChild) {
  SetModule(QStringLiteral("mcs"));
}

Tfrm_mrp_plan_progress::Tfrm_mrp_plan_progress(QWidget* AOwner, bool IsMdiChild) : TVelPlanProgressForm(AOwner, IsMdiChild) {
  // The prefix makes mrp_plan the plan table and sends the BOM request to Tcio_mrp_special.
  SetModule(QStringLiteral("mrp"));
}

bool TVelPlanProgressForm::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // The work area stays hidden while columns and nodes are being set up, and is shown again just
  // before the first query.
  Panel1->hide();
  FImages = std::make_unique<TVelImageList>(GlobalParam->GetValue(PT("运行信息.Icon目录")).toString());
  AddColumns();
  // The schema has to be in place before ReadPlanColumns, which takes the column names from it,
  // and before the node manager, which receives a plain pointer to it.
  SetFunctionSchema(CreateOwnFunctionSchema());
  ReadPlanColumns();
  FNodeManager = std::make_unique<TVelActionNodeManager>(pnl_client);
  FNodeManager->SetGlobalParamstr(GlobalParamstr());
  FNodeManager->SetDataDicManager(FDataDicManager.get());
  FNodeManager->SetFunctionSchema(FFunctionSchema.get());
  FNodeManager->SetReadOnly(true);
  FNodeManager->OnClick = [this](QObject* Sender) { DoNodeClick(Sender); };
  FNodeManager->Initialize();
  const QString folder = GlobalParam->GetValue(PT("运行信息.Icon目录")).toString();
  if (!folder.isEmpty())
    for (QAction* action : tb_button->actions()) {
      QPixmap glyph;
      // The bitmap is found by the button's caption, such as 刷新.bmp. The folder text is joined as
      // it stands, so the setting must end with its own separator. A picture that does not load
      // leaves the button with its text only.
      if (glyph.load(folder + action->text() + QStringLiteral(".bmp"))) action->setIcon(glyph);
    }
  Panel1->show();
  RefreshByNode();
  return result;
}

// Without a schema or data the list of names stays empty, and the trace column is then sTraceNo.
void TVelPlanProgressForm::ReadPlanColumns() {
  QStringList names;
  if (FFunctionSchema && FFunctionSchema->Datas().Count() > 0)
    for (int i = 0; i < FFunctionSchema->Datas().Default()->ElementCount(); ++i) {
      const TVelElementInfo* e = FFunctionSchema->Datas().Default()->Element(i);
      // The default data may hold elements of other tables too; only those of the plan table
      // describe its vocabulary.
      if (e->TableName().compare(PlanTable(), Qt::CaseInsensitive) == 0) names << e->FieldName();
    }
  FPlanNames = names;
  FFields = TVelPlanFields::FromFieldNames(names);
  // A design with a make number and no trace number traces by the make
  // number; any other reads sTraceNo.
  FTrace = QStringLiteral("sTraceNo");
  if (!names.contains(FTrace, Qt::CaseInsensitive) && names.contains(QStringLiteral("sMakeno"), Qt::CaseInsensitive)) FTrace = QStringLiteral("sMakeno");
}

QString TVelPlanProgressForm::PlanField(const QString& WorkshopName) const {
  if (WorkshopName == QLatin1String("sTraceNo")) return FTrace;
  // The planners keep the supply type of a plan in sMakeType.
  if (WorkshopName == QLatin1String("sProvType") && !FFields.MakeType.isEmpty() && !FPlanNames.contains(WorkshopName, Qt::CaseInsensitive))
    return FFields.MakeType;
  // An empty answer stands for a column the plan table lacks: PlanText then gives blank text and
  // HasPlanColumn answers false.
  return FFields.Field(WorkshopName);
}

void TVelPlanProgressForm::AddColumns() {
  for (const TProgressColumn& c : kColumns) FTreeListView->AddColumn(PT(c.Title), c.Width);
}

bool TVelPlanProgressForm::Refresh() {
  RefreshByNode();
  return true;
}

void TVelPlanProgressForm::DoNodeClick(QObject*) { RefreshByNode(); }

void TVelPlanProgressForm::RefreshByNode() {
  // Nothing can be run until FormInit has made the node manager.
  if (!FNodeManager) return;
  FNodeManager->SetRecordParamstr(RecordParamstr());
  FNodeManager->SetSessionParamstr(SessionParamstr());
  QVariant rec;
  // A node that answers anything other than parameters leaves the session and the listed demands
  // as they are.
  if (FNodeManager->Execute(rec) != arParameter) return;
  // The previous node's values are dropped first, so a condition that the new node does not set
  // cannot linger.
  SessionParam().Clear();
  SessionParam().AddParamstr(rec);
  // The call is virtual, so a derived window runs its own query with the same session.
  QueryDemands();
}

QString TVelPlanProgressForm::StatusCondition() const {
  QStringList statuses;
  for (const QCheckBox* box : {chk_edit, chk_confirm, chk_close})
    if (box->isChecked()) statuses << VelSqlQuoted(box->text());
  // The kind is part of the condition whatever is ticked. With no box ticked the status part is
  // left out, and demands of every status are asked for.
  QString condition = QStringLiteral(" ") + PlanTable() + QStringLiteral(".sKind = ") + VelSqlQuoted(PT("市场需求"));
  if (!statuses.isEmpty())
    condition += QStringLiteral(" and ") + PlanTable() + QStringLiteral(".sStatus IN (") + statuses.join(QStringLiteral(", ")) + QLatin1Char(')');
  return condition;
}

QString TVelPlanProgressForm::PlanText(const TVelRecordset& Rows, int Row, const QString& WorkshopName) const {
  const QString name = PlanField(WorkshopName);
  return name.isEmpty() ? QString() : Field(Rows, Row, name, PlanTable());
}

// Looks for the same two spellings as Field, so a true answer means that PlanText can find the
// column.
bool TVelPlanProgressForm::HasPlanColumn(const TVelRecordset& Rows, const QString& WorkshopName) const {
  const QString name = PlanField(WorkshopName);
  return !name.isEmpty() && (Rows.FieldIndex(name) >= 0 || Rows.FieldIndex(PlanTable() + QLatin1Char('_') + name) >= 0);
}

// Parent must be a row of this tree view, as the cast relies on it, or null for a top row. An icon
// that is not found leaves the row without one.
QTreeWidgetItem* TVelPlanProgressForm::AddRow(QTreeWidgetItem* Parent, const QStringList& Cells, const QString& Icon) {
  TVelTreeListItem* row = FTreeListView->AddChild(static_cast<TVelTreeNode*>(Parent), Cells);
  QTreeWidgetItem* node = row->Node();
  const QIcon icon = FImages ? FImages->IconByName(Icon) : QIcon();
  if (!icon.isNull()) node->setIcon(0, icon);
  return node;
}

bool TVelPlanProgressForm::QueryDemands() {
  TVelProgressInfo progress;
  progress.Show(PT("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
  // The keys are pointers to rows that Clear removes, so the map is emptied before the tree. With
  // the recordset dropped as well, a failed query leaves an empty list with nothing to expand.
  FPending.clear();
  FTreeListView->Clear();
  FOrderInfos.reset();
  SessionParam().SetValue(PT("appendwherestr"), StatusCondition());
  SessionParam().SetValue(PT("会话信息.操作名称"), PT("查询"));
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  FOrderInfos = VarToRecordset(rstrs);
  if (!FOrderInfos) return false;
  for (int r = 0; r < FOrderInfos->RecordCount(); ++r) {
    QStringList cells;
    for (const char* name : {"sTraceNo", "sStatus", "sCode", "sName", "sSpec", "sType", "sUom", "sStore", "sProvType", "sProvDept"})
      cells << PlanText(*FOrderInfos, r, PT(name));
    // The two blanks stand under procedure and material state, which are not filled for a demand.
    // They bring nReqQty into the 13th column, the planned quantity.
    cells << QString() << QString() << PlanText(*FOrderInfos, r, PT("nReqQty"));
    QTreeWidgetItem* node = AddRow(nullptr, cells, PT("订单"));
    // The row has no children yet. Without the forced indicator there would be no arrow to click,
    // and the fetch on first expansion could not be started that way.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // The row number leads back to the demand's fields in FOrderInfos when the row is expanded.
    FPending.insert(node, r);
  }
  stb_Bottom->setText(PT("共 %1 条需求").arg(FOrderInfos->RecordCount()));
  return true;
}

void TVelPlanProgressForm::ExpandDemand(QTreeWidgetItem* Node) {
  // Component and plan rows have a parent, and a demand already filled is no longer in FPending,
  // so both end here without a query.
  if (!Node || Node->parent() || !FPending.contains(Node) || !FOrderInfos) return;
  const int order = FPending.value(Node);
  const QString table = PlanTable();
  TVelProgressInfo progress;
  progress.Show(PT("查询"), 0, TVelProgressStyle::psQuery, false, false);
  const QString traceNo = PlanText(*FOrderInfos, order, PT("sTraceNo"));
  // Without a trace number every plan that has none would pass for this
  // demand's: nothing is fetched, and the demand stays to be expanded.
  if (traceNo.trimmed().isEmpty()) {
    stb_Bottom->setText(PT("需求 %1 没有跟踪编号，没有可以跟踪的计划。").arg(PlanText(*FOrderInfos, order, PT("sName"))));
    return;
  }

  // The plans of the trace number, in one call.
  TVelParameters session;
  // The condition goes into a parameter set of its own, which keeps the window's session as the
  // node and the status boxes left it.
  session.SetValue(PT("wherestr"), QStringLiteral(" where ") + table + QLatin1Char('.') + FTrace + QStringLiteral(" = ") + VelSqlQuoted(traceNo) +
                                      QStringLiteral("   and ") + table + PT(".sKind IN ('生产计划', '采购计划', '外协计划') "));
  session.SetValue(PT("会话信息.操作名称"), PT("生产排程信息"));
  Tcio_sys_data data(VelSuiteLocation(*GlobalParam));
  rststr.clear();
  rstrs = QVariant();
  // This return and the ones below, up to the removal from FPending, leave the demand pending, so
  // expanding it again repeats the fetch.
  if (data.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr plans = VarToRecordset(rstrs);
  if (!plans) return;

  // The product's BOM, in one call.
  const QString prefix = Module() + QStringLiteral("_item_");
  // The demand's item fields travel under module names such as mcs_item_sCode. They are added to
  // the same parameters that carried the plan query.
  for (const char* key : kItemKeys) session.SetValue(prefix + PT(key), PlanText(*FOrderInfos, order, PT(key)));
  QVariant bom;
  const QString location = VelSuiteLocation(*GlobalParam);
  // Any module other than mrp is answered by the workshop's service.
  const int got = Module() == QLatin1String("mrp")
                      ? Tcio_mrp_special(location).GetBom(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, bom)
                      : Tcio_mcs_special(location).GetBom(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, bom);
  if (got == 0) return;
  const TVelRecordsetPtr components = VarToRecordset(bom);
  if (!components) return;

  // The plans by their item, once (a component met twice lists its plans
  // twice, without filtering them again). An item column the plan table
  // has not (the planners keep no item type) is not compared.
  QStringList keys;
  for (const char* k : kItemKeys)
    if (HasPlanColumn(*plans, PT(k))) keys << PT(k);
  QHash<QString, QVector<int>> plansOfItem;
  for (int p = 0; p < plans->RecordCount(); ++p) {
    QStringList key;
    for (const QString& k : keys) key << PlanText(*plans, p, k);
    // The separator inside the key keeps the fields apart: "AB" with "C" and "A" with "BC" would
    // otherwise give the same text. Several plans of one item are kept in the order of the rows.
    plansOfItem[ItemKey(key)] << p;
  }
  // The three quantity columns come from other tables than the plan's. Their names are already
  // complete, which is why they are read with Field and an empty table name.
  const QString taskQty = Module() + QStringLiteral("_task_nMakeQty");
  const QString recQty = Module() == QLatin1String("mrp") ? PT("mrp_trx_detail_nRecQty") : PT("stk_trx_detail_nRecQty");
  const QString issQty = Module() == QLatin1String("mrp") ? PT("mrp_trx_detail_nIssQty") : PT("stk_trx_detail_nIssQty");

  // Both answers are in hand, so from here the demand counts as expanded and is not fetched again
  // until the next query.
  FPending.remove(Node);
  // Slot n holds the row last placed at level n. The demand takes slot 0 and levels 1 to 30 the
  // rest, which makes 31.
  std::array<QTreeWidgetItem*, 31> levelRows{};
  levelRows[0] = Node;
  int placed = 0, unplaced = 0;
  for (int b = 0; b < components->RecordCount(); ++b) {
    QStringList key;
    // The component's key is built from the same columns in the same order as the plans' keys; any
    // difference would make the lookup miss.
    for (const QString& k : keys) key << Field(*components, b, k, QString());
    const auto found = plansOfItem.constFind(ItemKey(key));
    if (found == plansOfItem.constEnd()) continue;
    bool ok = false;
    // Text that is not a whole number, blank included, clears ok and is treated like a level out
    // of range. The level is also used as an index into levelRows, so the check must come first.
    const int level = Field(*components, b, PT("iLevel"), QString()).toInt(&ok);
    if (!ok || level < 1 || level > 30) {
      // Counts only components that have plans, since the others were passed over before the level
      // was read.
      ++unplaced;
      continue;
    }
    // The nearest shallower row placed, the demand at the latest.
    QTreeWidgetItem* parent = nullptr;
    for (int l = level - 1; l >= 0 && !parent; --l) parent = levelRows[size_t(l)];
    QStringList cells{traceNo, QString()};
    for (const char* k : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore"}) cells << Field(*components, b, PT(k), QString());
    QTreeWidgetItem* component = AddRow(parent, cells, PT("产品"));
    levelRows[size_t(level)] = component;
    // Rows deeper than this one belong to an earlier branch. After rows at levels 1, 2 and 3, a
    // new level 1 empties slots 2 to 30, so a level 3 row that follows directly hangs below the
    // new level 1. Clearing starts at slot 2 at the earliest, so the demand stays in slot 0 and
    // the search for a parent ends there at the latest.
    for (int l = level + 1; l < int(levelRows.size()); ++l) levelRows[size_t(l)] = nullptr;
    ++placed;
    for (const int p : *found) {
      QStringList planCells{traceNo, PlanText(*plans, p, PT("sStatus"))};
      // The item texts are the component's, so a plan row reads the same as the row above it even
      // where the plan table lacks an item column.
      for (const char* k : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore"}) planCells << Field(*components, b, PT(k), QString());
      for (const char* k : {"sProvType", "sProvDept", "sProcName", "sPhase", "nProvQty"}) planCells << PlanText(*plans, p, PT(k));
      // With these three the plan row fills all 16 columns.
      planCells << Field(*plans, p, taskQty, QString()) << Field(*plans, p, recQty, QString()) << Field(*plans, p, issQty, QString());
      AddRow(component, planCells, PT("工序"));
    }
  }
  Node->setExpanded(true);
  // A std::function lets the lambda call itself by name. Each expansion raises itemExpanded again,
  // but the rows below the demand have a parent, so ExpandDemand ignores them.
  std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
      item->child(i)->setExpanded(true);
      expand(item->child(i));
    }
  };
  expand(Node);
  // The first number counts BOM rows, so an item placed at two positions counts twice. The second
  // form is used when no level was refused.
  stb_Bottom->setText(unplaced > 0 ? PT("跟踪编号 %1：%2 个物料有计划，%3 行料单的层次不在 1 到 30 之间，未显示。").arg(traceNo).arg(placed).arg(unplaced)
                                   : PT("跟踪编号 %1：%2 个物料有计划。").arg(traceNo).arg(placed));
}
