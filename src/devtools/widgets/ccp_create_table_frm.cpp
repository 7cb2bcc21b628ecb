/*
 * Lists the tables that the suite's definitions describe and creates the checked ones in the
 * database. FormInit builds the table creator, hooks its callbacks and starts a one-shot timer,
 * whose tick runs the first refresh. A refresh calls Search, during which the creator's callback
 * adds one checked row per table found; creation then walks the rows still checked. FIndicator
 * links the creator's progress callback to the progress window and is set only while Search runs.
 * The small dialog at the top shows the conflicting field definitions that the creator reports.
 */
#include "devtools/widgets/ccp_create_table_frm.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace CcpCreateTableFrm {

QString CT(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace CcpCreateTableFrm

using namespace CcpCreateTableFrm;

// ---- 字段定义错误 -------------------------------------------------------------

Tfrm_ccp_invalid_fields::Tfrm_ccp_invalid_fields(const QString& TableName, const QVector<TVelFieldDefinition>& InvalidFields,
                                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Tfrm_ccp_invalid_fields"));
  setWindowTitle(CT("字段定义错误"));
  auto* layout = new QVBoxLayout(this);
  lbl_prompt = new QLabel(CT("表 ") + TableName + CT(" 的字段出现了以下不一致的情况："), this);
  layout->addWidget(lbl_prompt);
  lv_fields = new QTreeWidget(this);
  lv_fields->setRootIsDecorated(false);
  lv_fields->setHeaderLabels({CT("字段名"), CT("功能名"), CT("数据类型"), CT("长度")});
  lv_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The caller's list is const, so a copy is sorted. Sorting by field name brings the differing
  // definitions of one field next to each other, and since case is ignored, "Code" and "CODE" also
  // meet. The stable sort keeps definitions of the same field in the order they came in.
  QVector<TVelFieldDefinition> rows = InvalidFields;
  std::stable_sort(rows.begin(), rows.end(), [](const TVelFieldDefinition& a, const TVelFieldDefinition& b) {
    return a.FieldName.compare(b.FieldName, Qt::CaseInsensitive) < 0;
  });
  for (const TVelFieldDefinition& f : rows)
    new QTreeWidgetItem(lv_fields, {f.FieldName, f.Function, f.DataType, QString::number(f.Length)});
  layout->addWidget(lv_fields);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BitBtn1 = new QPushButton(CT("关闭"), this);
  BitBtn1->setShortcut(QKeySequence(Qt::Key_Escape));
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  resize(520, 320);
}

void VelShowInvalidFields(const QString& TableName, const QVector<TVelFieldDefinition>& InvalidFields) {
  Tfrm_ccp_invalid_fields dialog(TableName, InvalidFields, QApplication::activeWindow());
  VelDialogs::ExecModal(&dialog);
}

// ---- 创建表结构 ---------------------------------------------------------------

Tfrm_ccp_create_table::Tfrm_ccp_create_table(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CT("创建表结构"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tb_button = new QToolBar(this);
  btn_refresh = new QToolButton(tb_button);
  btn_refresh->setText(CT("刷新"));
  btn_create = new QToolButton(tb_button);
  btn_create->setText(CT("创建表"));
  btn_exit = new QToolButton(tb_button);
  btn_exit->setText(CT("关闭"));
  btn_exit->setToolTip(CT("关闭本操作画面"));
  btn_exit->setShortcut(QKeySequence(Qt::Key_Escape));
  for (QToolButton* b : {btn_refresh, btn_create, btn_exit}) tb_button->addWidget(b);
  layout->addWidget(tb_button);
  lvTables = new QTreeWidget(this);
  lvTables->setRootIsDecorated(false);
  lvTables->setHeaderLabels({CT("表名"), CT("表描述")});
  lvTables->setColumnWidth(0, 200);
  lvTables->setColumnWidth(1, 453);
  lvTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTables->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lvTables);
  PopupMenu1 = new QMenu(this);
  pmi_SelectAll = PopupMenu1->addAction(CT("全部选中"));
  pmi_SelectNone = PopupMenu1->addAction(CT("全部不选"));
  // FormInit starts this timer and returns, so the first search begins from the event loop half a
  // second later and not inside the initialisation. Being single-shot, it fires once per start;
  // later searches come from the refresh button.
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] {
    Timer1->stop();
    btn_refreshClick();
  });
  // For a scroll area such as this tree the point arrives in viewport coordinates, so it is the
  // viewport that maps it to the screen; mapping through the tree itself would shift the menu by
  // the header's height.
  connect(lvTables, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(lvTables->viewport()->mapToGlobal(p)); });
  connect(pmi_SelectAll, &QAction::triggered, this, [this] { pmi_SelectAllClick(); });
  connect(pmi_SelectNone, &QAction::triggered, this, [this] { pmi_SelectNoneClick(); });
  connect(btn_refresh, &QToolButton::clicked, this, [this] { btn_refreshClick(); });
  connect(btn_create, &QToolButton::clicked, this, [this] { btn_createClick(); });
  connect(btn_exit, &QToolButton::clicked, this, &QWidget::close);
  resize(700, 480);
}

Tfrm_ccp_create_table::~Tfrm_ccp_create_table() = default;

// When the base initialisation fails, neither the creator nor the timer is set up, so no search
// starts. The callbacks are in place before the timer starts, because the search reports its finds
// through them.
bool Tfrm_ccp_create_table::FormInit() {
  if (!TVelForm::FormInit()) return false;
  TableCreater = std::make_unique<TVelTableCreater>();
  TableCreater->SetGlobalParamstr(GlobalParamstr());
  // Works while Search has set FIndicator. At other times, such as during CreateTables, the report
  // is dropped and Cancel keeps the value the creator gave it. Handing Abort back through Cancel
  // is how the user's stop reaches the creator.
  TableCreater->OnProgress = [this](const QString& Message, int Position, int Max, bool& Cancel) {
    if (!FIndicator) return;
    FIndicator->SetText(Message);
    FIndicator->SetMax(Max);
    FIndicator->SetPosition(Position);
    Cancel = FIndicator->Abort();
  };
  // A found table starts checked, so creating without touching the list takes them all. The
  // description stays empty here and is filled in by Search once loading has ended.
  TableCreater->OnFindNewTable = [this](const QString& TableName) {
    auto* item = new QTreeWidgetItem(lvTables, {TableName, QString()});
    item->setCheckState(0, Qt::Checked);
  };
  TableCreater->OnChooseSystems = [](const QStringList& Systems, QStringList& Chosen) {
    Chosen.clear();
    return SelectMultipleItems(CT("选择"), CT("请选择需要查找表的系统"), Systems, Chosen);
  };
  TableCreater->OnInvalidFields = VelShowInvalidFields;
  Timer1->start();
  return true;
}

// The old rows go first because the creator's callback appends to the list. Creation is disabled
// during the search so that it cannot start from a half-filled list. If tables were found and the
// user agrees, creation follows at once, but btn_createClick still asks its own question about
// losing data.
void Tfrm_ccp_create_table::btn_refreshClick() {
  lvTables->clear();
  btn_create->setEnabled(false);
  ExecuteWithProgress(CT("读取表"), 0, [this](TVelProgressIndicator* Indicator, QObject*) { Search(Indicator); });
  btn_create->setEnabled(true);
  if (lvTables->topLevelItemCount() > 0 &&
      VelDialogs::MessageBox(CT("查找表完成，是否立即进行表的创建？"), CT("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes)
    btn_createClick();
}

void Tfrm_ccp_create_table::Search(TVelProgressIndicator* Indicator) {
  FIndicator = Indicator;
  const bool developer = GlobalParam->GetValue(CT("用户信息.用户级别")).toInt() >= glDeveloper;
  // An EVelError is shown here and goes no further, so FIndicator is still reset below and the
  // rows found before the error still get their descriptions.
  try {
    TableCreater->LoadTables(false, developer);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  }
  // The indicator belongs to the running ExecuteWithProgress call, so the pointer must not outlive
  // this search.
  FIndicator = nullptr;
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvTables->topLevelItem(i);
    item->setText(1, TableCreater->GetTableDescription(item->text(0)));
  }
}

QStringList Tfrm_ccp_create_table::CheckedTables() const {
  QStringList out;
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
    if (lvTables->topLevelItem(i)->checkState(0) == Qt::Checked) out << lvTables->topLevelItem(i)->text(0);
  return out;
}

// The confirmation stands here, so both the button and the offer after a refresh pass through it.
// The bar's maximum is the number of checked rows: with 3 of 5 tables checked it is 3, matching
// the three steps CreateTables makes.
void Tfrm_ccp_create_table::btn_createClick() {
  if (VelDialogs::MessageBox(CT("创建表会导致数据库中数据丢失，是否需要继续？"), CT("警告"), TVelMsgIcon::Warning, mbYes | mbNo) !=
      mrYes)
    return;
  ExecuteWithProgress(CT("创建表"), int(CheckedTables().size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { CreateTables(Indicator); });
}

void Tfrm_ccp_create_table::CreateTables(TVelProgressIndicator* Indicator) {
  // CheckedTables is evaluated once, so the loop runs over a fixed list even if check marks change
  // meanwhile. Abort is asked before a table is started; a stop leaves the tables already created
  // as they are.
  for (const QString& table : CheckedTables()) {
    Indicator->SetText(CT("正在创建表 ") + table);
    if (Indicator->Abort()) return;
    try {
      TableCreater->CreateTable(table);
    } catch (const EVelError& e) {
      // A failed table does not end the run by itself: the user decides. On yes the failed table
      // is still counted by StepIt, so the bar can reach its maximum.
      if (VelDialogs::MessageBox(e.Message() + CT("是否继续？"), CT("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
    }
    Indicator->StepIt();
  }
}

void Tfrm_ccp_create_table::SetAllChecked(bool Checked) {
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
    lvTables->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_ccp_create_table::pmi_SelectAllClick() { SetAllChecked(true); }

void Tfrm_ccp_create_table::pmi_SelectNoneClick() { SetAllChecked(false); }
