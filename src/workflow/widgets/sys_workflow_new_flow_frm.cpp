/*
 * Shows a tree of functions on the left and an input form for the clicked one on the right.
 * FormInit fills the tree and records in FormNodes which nodes stand for functions; SelectForm
 * deals with unsaved input and calls LoadForm, which finds or builds the schema and puts a new
 * editor on a new panel. Schemas owns the schemas, while FSchema and the editor only point into
 * them, so an editor must go before its schema does. The buttons then work on the current editor
 * and FSchema.
 */
#include "workflow/widgets/sys_workflow_new_flow_frm.h"

#include "base/VelVariant.h"
#include "core/VelCollections.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelFlatEditor.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelReport.h"
#include "runtime/VelGlobalObjects.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString NF(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Defined here so that the header needs only a forward declaration. The unique_ptr holding it
// needs the complete type on deletion, so the destructor has to stay in this file too.
struct Tfrm_sys_workflow_new_flow::TSchemas {
  TVelMRUObjectList<TVelFunctionSchema> List{20};
};

Tfrm_sys_workflow_new_flow::Tfrm_sys_workflow_new_flow(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild), Schemas(std::make_unique<TSchemas>()) {
  setObjectName(QStringLiteral("frm_sys_workflow_new_flow"));
  setWindowTitle(NF("新建"));
  auto* splitter = new QSplitter(this);
  tvForms = new QTreeWidget(splitter);
  tvForms->setObjectName(QStringLiteral("tvForms"));
  tvForms->setHeaderHidden(true);
  connect(tvForms, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { SelectForm(node); });
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  pnl_title = new QLabel(right);
  pnl_title->setObjectName(QStringLiteral("pnl_title"));
  pnl_title->setAlignment(Qt::AlignCenter);
  QFont big = pnl_title->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  pnl_title->setFont(big);
  rightLayout->addWidget(pnl_title);
  pnl_form = new QWidget(right);
  pnl_form->setObjectName(QStringLiteral("pnl_form"));
  // pnl_form has no layout, so the hint, and later ControlsPanel, are positioned and sized by
  // hand.
  FHint = new QLabel(NF("请在左侧分类树中选择一个表单"), pnl_form);
  FHint->move(10, 10);
  FHint->adjustSize();
  rightLayout->addWidget(pnl_form, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_ok = new QPushButton(NF("申请"), right);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_print = new QPushButton(NF("打印"), right);
  btn_print->setObjectName(QStringLiteral("btn_print"));
  BitBtn2 = new QPushButton(NF("取消"), right);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_print);
  buttons->addWidget(BitBtn2);
  rightLayout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_print, &QPushButton::clicked, this, [this] { btn_printClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({180, 560});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
  SetButtons(false);
  int height = 600;
  // An available height of 1040 gives 890, one of 500 gives the lower bound 400; without a screen
  // the height stays 600.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) height = std::max(400, screen->availableGeometry().height() - 150);
  resize(760, height);
}

Tfrm_sys_workflow_new_flow::~Tfrm_sys_workflow_new_flow() {
  // The editor points into its schema: it goes first.
  FInputEditor.reset();
}

void Tfrm_sys_workflow_new_flow::SetButtons(bool Enabled) {
  btn_ok->setEnabled(Enabled);
  btn_print->setEnabled(Enabled);
}

// Rows given by SetFunctions win, then the shared global objects, then a temporary loader. Only
// the loader's result is kept in FFunctions, so later calls reuse it, whereas the shared objects
// are asked again each time.
TVelRecordsetPtr Tfrm_sys_workflow_new_flow::Catalogue() {
  if (FFunctions) return FFunctions;
  if (TVelGlobalObjects* objects = VelGlobalObjects()) return objects->Functions();
  TVelGlobalObjects loader;
  loader.SetGlobalParamstr(GlobalParamstr());
  FFunctions = loader.Functions();
  return FFunctions;
}

bool Tfrm_sys_workflow_new_flow::FormInit() {
  const bool result = TVelForm::FormInit();
  tvForms->clear();
  // The keys point to items that clear() has just deleted, so they must go as well.
  FormNodes.clear();
  const TVelRecordsetPtr functions = Catalogue();
  if (!functions) return result;
  const QIcon icon = ImageList.IconByName(NF("分类"));
  QHash<QString, QTreeWidgetItem*> systems;
  // The catalogue is read row by row, its own cursor left where it was.
  for (int row = 0; row < functions->RecordCount(); ++row) {
    if (VelCellText(*functions, row, QStringLiteral("sKind")).trimmed() != NF("业务表单")) continue;
    const QString system = VelCellText(*functions, row, QStringLiteral("sSystem"));
    // The reference is the hash slot itself: a new system gets a null entry, and assigning root
    // below stores the node in it. Rows of one system therefore need not be adjacent.
    QTreeWidgetItem*& root = systems[system];
    if (!root) {
      root = new QTreeWidgetItem(tvForms, {system});
      root->setIcon(0, icon);
    }
    const QString caption = VelCellText(*functions, row, QStringLiteral("sCaption"));
    // "A\B\C" is shown as "C". Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole
    // caption.
    auto* node = new QTreeWidgetItem(root, {caption.mid(caption.lastIndexOf(QLatin1Char('\\')) + 1)});
    node->setIcon(0, icon);
    // System nodes are not entered here, which is how SelectForm tells them from forms.
    FormNodes.insert(node, VelCellText(*functions, row, QStringLiteral("sFunction")));
  }
  tvForms->expandAll();
  return result;
}

// Compares the shortened caption exactly. If two systems show the same caption, the hash order
// decides which node is returned.
QTreeWidgetItem* Tfrm_sys_workflow_new_flow::FormNode(const QString& Caption) const {
  for (auto it = FormNodes.cbegin(); it != FormNodes.cend(); ++it)
    if (it.key()->text(0) == Caption) return it.key();
  return nullptr;
}

QStringList Tfrm_sys_workflow_new_flow::SchemaNames() const { return Schemas->List.Keys(); }

bool Tfrm_sys_workflow_new_flow::SelectForm(QTreeWidgetItem* Node) {
  if (!Node || Node->childCount() > 0 || !FormNodes.contains(Node)) return false;
  if (FInputEditor && FInputEditor->Changed()) {
    const int answer = VelDialogs::MessageBox(NF("当前表单内容已经发生更改，是否需要保存？"), NF("提示"), TVelMsgIcon::Warning,
                                              mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return false;
    if (answer == mrYes) btn_okClick();
  }
  // The buttons stay disabled if LoadForm throws, so they cannot act on a half-built form.
  SetButtons(false);
  pnl_title->clear();
  FHint->hide();
  pnl_title->setText(Node->text(0));
  LoadForm(FormNodes.value(Node));
  SetButtons(true);
  return true;
}

// Replaces the panel and editor even when the same function is loaded again; only the schema is
// reused.
void Tfrm_sys_workflow_new_flow::LoadForm(const QString& FunctionName) {
  if (!Schemas->List.ContainsKey(FunctionName)) {
    // Works on a copy, so the function name reaches the new schema without changing the window's
    // own global parameters.
    TVelParameters global(GlobalParamstr());
    global.SetValue(NF("功能信息.功能名称"), FunctionName);
    auto schema = std::make_unique<TVelFunctionSchema>();
    schema->SetGlobalParamstr(global.Str());
    schema->Initialize();
    // The form shown is always the most recent entry: the one that falls
    // out of a full list is never the editor's.
    Schemas->List.Add(FunctionName, std::move(schema));
  }
  // The editor was built on ControlsPanel and goes before it; the pointer is then cleared because
  // the code below may throw before a new panel exists.
  FInputEditor.reset();
  delete ControlsPanel;
  ControlsPanel = nullptr;
  FSchema = Schemas->List.Get(FunctionName);
  ControlsPanel = new QWidget(pnl_form);
  ControlsPanel->setAutoFillBackground(false);
  ControlsPanel->move(10, -5);
  TVelFormInfo* gaf = FSchema->Forms().GAF();
  // Without a form FInputEditor stays null while FSchema is set: btn_okClick then returns false,
  // and PrintParamstr returns an empty set.
  if (!gaf) {
    auto* none = new QLabel(NF("当前功能没有定义表单（GAF），无法填写申请。"), ControlsPanel);
    none->move(0, 15);
    none->adjustSize();
    ControlsPanel->adjustSize();
    ControlsPanel->show();
    return;
  }
  FInputEditor = std::make_unique<TVelFlatEditor>(ControlsPanel, gaf);
  FInputEditor->SetGlobalParamstr(FSchema->GlobalParamstr());
  FInputEditor->SetFunctionSchema(FSchema);
  if (FDataDicManager) FInputEditor->SetDataDicManager(FDataDicManager);
  FInputEditor->SetControlCountPerLine(2);
  FInputEditor->SetFullGridLine(true);
  FInputEditor->SetInputControlWidth(250);
  FInputEditor->Initialize();
  // Values filled in during Initialize must not count as user input, or SelectForm would ask about
  // saving an untouched form.
  FInputEditor->SetChanged(false);
  ControlsPanel->adjustSize();
  // A child widget created after its parent became visible stays hidden until it is shown
  // explicitly.
  ControlsPanel->show();
}

// Formulas are calculated after validation and before the values are read, so the handler receives
// the calculated results. If validation fails or the handler returns false, the form is not reset
// and the input stays for correction.
bool Tfrm_sys_workflow_new_flow::btn_okClick() {
  if (!FOnNewForm || !FInputEditor || !FSchema) return false;
  if (!FInputEditor->Validate()) return false;
  FInputEditor->CalcFormulae();
  if (!FOnNewForm(this, FInputEditor->SessionParamstr(), FSchema)) return false;
  FInputEditor->SetChanged(false);
  FInputEditor->RefreshDataDics();
  FInputEditor->Reset();
  // Cleared again after Reset, so the blank form starts as unchanged whatever Reset did to the
  // mark.
  FInputEditor->SetChanged(false);
  FInputEditor->SetFocus();
  return true;
}

QVariant Tfrm_sys_workflow_new_flow::PrintParamstr() {
  // Starts from an empty set, so values merged earlier remain only if the editor supplies them
  // again.
  SessionParam.Clear();
  if (!FInputEditor) return SessionParam.Str();
  SessionParam.AddParamstr(FInputEditor->SessionParamstr());
  // The report reads every field of the form: an empty one as ''.
  for (int i = 0; i < FInputEditor->EditInfoCount(); ++i) {
    const QString name = FInputEditor->GetEditInfo(i)->Name();
    // Unset, null and "" all become an empty string, while a number 0 reads as "0" and is kept.
    if (VarIsEmptyOrNull(SessionParam.GetValue(name)) || SessionParam.GetValue(name).toString().isEmpty())
      SessionParam.SetValue(name, QString());
  }
  return SessionParam.Str();
}

void Tfrm_sys_workflow_new_flow::btn_printClick() {
  if (!FSchema) return;
  // The rows carry no data; the form's values reach the report through its session parameters.
  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(QStringLiteral("Temp"), TVelFieldType::ftWideString, 100);
  for (int i = 0; i < 3; ++i) rows->AppendRecord({QVariant()});
  TVelReport report;
  report.SetGlobalParamstr(FSchema->GlobalParamstr());
  report.SetSessionParamstr(PrintParamstr());
  report.SetReportName(NF("申请单"));
  report.Show(VarFromRecordset(rows));
}

// Merges without clearing, so names the editor does not supply keep their earlier values.
QVariant Tfrm_sys_workflow_new_flow::SessionParamstr() {
  if (FInputEditor) SessionParam.AddParamstr(FInputEditor->SessionParamstr());
  return SessionParam.Str();
}

void Tfrm_sys_workflow_new_flow::SetSessionParamstr(const QVariant& Value) {
  SessionParam.AddParamstr(Value);
  if (FInputEditor) FInputEditor->SetSessionParamstr(SessionParam.Str());
}
