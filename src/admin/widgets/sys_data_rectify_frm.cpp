/*
 * Corrects data in bulk from a workbook through a grid. LoadRectifyItems fetches the methods,
 * SelectNode keeps the id of the chosen one and has BuildRectifyGrid make columns from its
 * template, LoadFile fills them and btn_rectifyClick sends the rows one by one. Each step needs
 * the one before it: without a grid, loading, correcting and saving return at once. All of it runs
 * on the GUI thread, so progress and 取消 depend on the processEvents calls made during the work.
 */
#include "admin/widgets/sys_data_rectify_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_maintain.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelDataImports.h"
#include "runtime/widgets/VelGuarded.h"
#include "runtime/widgets/sys_data_loader_frm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SysDataRectifyImpl {

QString RT(const char* utf8) { return QString::fromUtf8(utf8); }

// Field name that marks the status column in the grid definition, the grid and the import; all
// three must use this constant to find it.
const QString kStatus = QStringLiteral("__status__");


}  // namespace SysDataRectifyImpl

using namespace SysDataRectifyImpl;

Tfrm_sys_data_rectify::Tfrm_sys_data_rectify(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(RT("数据更正"));
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("RzToolbar1"));
  btn_save = VelLoaderButton(bar, "btn_save", "保存", "把列表（含更正状态）保存到电子表格文件中");
  btn_load = VelLoaderButton(bar, "btn_load", "装入", "从 Excel 工作簿装入需要更正的数据");
  btn_rectify = VelLoaderButton(bar, "btn_rectify", "更正", "由业务服务器逐行执行所选的更正方法");
  btn_cancel = VelLoaderButton(bar, "btn_cancel", "取消", "停止正在进行的装入或更正");
  btn_exit = VelLoaderButton(bar, "btn_exit", "关闭", "关闭本操作画面");
  // There is nothing to act on yet: BuildRectifyGrid switches on 装入 and 保存, SetIdle switches on 更正
  // once there are rows, and a running import or correction switches on 取消.
  for (QToolButton* b : {btn_save, btn_load, btn_rectify, btn_cancel}) b->setEnabled(false);
  layout->addWidget(bar);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tvItems = new QTreeWidget(splitter);
  tvItems->setObjectName(QStringLiteral("tvItems"));
  tvItems->setHeaderHidden(true);
  tvItems->setMinimumWidth(180);
  pnlGrid = new QWidget(splitter);
  pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
  auto* grid = new QVBoxLayout(pnlGrid);
  grid->setContentsMargins(0, 0, 0, 0);
  pnlHint = new QLabel(RT("请在左侧分类树中选择一个更正项目"), pnlGrid);
  pnlHint->setAlignment(Qt::AlignCenter);
  grid->addWidget(pnlHint);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  auto* status = new QStatusBar(this);
  lblStatus = new QLabel(status);
  status->addWidget(lblStatus, 1);
  prbMain = new QProgressBar(status);
  prbMain->setObjectName(QStringLiteral("prbMain"));
  prbMain->setFixedWidth(300);
  prbMain->setVisible(false);
  status->addPermanentWidget(prbMain);
  layout->addWidget(status);

  connect(btn_save, &QToolButton::clicked, this, [this] { VelGuarded([this] { btn_saveClick(); }); });
  connect(btn_load, &QToolButton::clicked, this, [this] { VelGuarded([this] { btn_loadClick(); }); });
  // btn_rectifyClick throws its errors on after its own cleanup, so they arrive at this wrapper.
  connect(btn_rectify, &QToolButton::clicked, this, [this] { VelGuarded([this] { btn_rectifyClick(); }); });
  connect(btn_cancel, &QToolButton::clicked, this, [this] { btn_cancelClick(); });
  connect(btn_exit, &QToolButton::clicked, this, [this] { close(); });
  connect(tvItems, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { VelGuarded([this, node] { SelectNode(node); }); });
}

Tfrm_sys_data_rectify::~Tfrm_sys_data_rectify() = default;

bool Tfrm_sys_data_rectify::FormInit() {
  // The base result is only passed on at the end; the steps below run whatever it is.
  const bool result = TVelForm::FormInit();
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  // After an exception the window keeps the global set it had and goes on to load the methods once
  // the warning is closed.
  try {
    FFunctionSchema->Initialize();
    SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
  }
  // The table name is the prefix of each field looked up in RectifyItems: with sys_rectify the
  // method's name is in sys_rectify_sName.
  TableName = GlobalParam->GetValue(RT("数据信息.表名")).toString().trimmed();
  if (TableName.isEmpty()) TableName = QStringLiteral("sys_rectify");
  LoadRectifyItems();
  tvItems->expandAll();
  return result;
}

void Tfrm_sys_data_rectify::LoadRectifyItems() {
  tvItems->clear();
  // clear() has deleted the nodes, so the old pointer would dangle and SelectNode would use it to
  // reset the font.
  FSelectedNode = nullptr;
  Tcio_sys_data proxy(GlobalParam->GetValue(RT("帐套信息.帐套位置")).toString());
  SessionParam.Clear();
  SessionParam.SetValue(RT("会话信息.操作名称"), RT("查询"));
  // With any answer but 1 the tree stays empty, without even a root.
  if (proxy.query(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  RectifyItems = VarToRecordset(rstrs);
  QString caption = GlobalParam->GetValue(RT("功能信息.显示名称")).toString();
  // The display name may be a path with backslashes; only its last part is shown, so "A\B" gives
  // "B".
  caption = caption.section(QLatin1Char('\\'), -1);
  if (caption.isEmpty()) caption = windowTitle();
  auto* root = new QTreeWidgetItem(tvItems, {caption});
  // A missing recordset or field gives -1, and the loop then adds no nodes below the root.
  const int name = RectifyItems ? RectifyItems->FieldIndex(TableName + QStringLiteral("_sName")) : -1;
  for (int r = 0; name >= 0 && r < RectifyItems->RecordCount(); ++r) new QTreeWidgetItem(root, {RectifyItems->TextAt(r, name)});
  root->setExpanded(true);
}

void Tfrm_sys_data_rectify::SelectNode(QTreeWidgetItem* Node) {
  // The root is no method.
  if (!Node || !Node->parent() || !RectifyItems) return;
  const int name = RectifyItems->FieldIndex(TableName + QStringLiteral("_sName"));
  int row = -1;
  // Nodes carry no row number, so the method is found by its text; of two methods with the same
  // name the first row is taken.
  for (int r = 0; name >= 0 && r < RectifyItems->RecordCount(); ++r)
    if (RectifyItems->TextAt(r, name) == Node->text(0)) {
      row = r;
      break;
    }
  if (row < 0) {
    VelDialogs::ShowInfo(RT("未发现对于更正方法“%1”的定义。").arg(Node->text(0)));
    return;
  }
  // The tree is off while the grid is rebuilt, so a second click cannot start another rebuild in
  // between.
  tvItems->setEnabled(false);
  const int rid = RectifyItems->FieldIndex(TableName + QStringLiteral("_rid"));
  const int fields = RectifyItems->FieldIndex(TableName + QStringLiteral("_sFieldName"));
  FRectifyId = rid >= 0 ? int(RectifyItems->IntegerAt(row, rid)) : 0;
  // The answer is not needed here: a method without a usable template still becomes the selected
  // one, but with 装入, 保存 and 更正 switched off.
  BuildRectifyGrid(fields >= 0 ? RectifyItems->TextAt(row, fields) : QString());
  if (FSelectedNode) {
    QFont plain = FSelectedNode->font(0);
    plain.setBold(false);
    FSelectedNode->setFont(0, plain);
  }
  FSelectedNode = Node;
  QFont bold = Node->font(0);
  bold.setBold(true);
  Node->setFont(0, bold);
  tvItems->setCurrentItem(Node);
  tvItems->setEnabled(true);
}

bool Tfrm_sys_data_rectify::BuildRectifyGrid(const QString& Template) {
  btn_load->setEnabled(false);
  btn_save->setEnabled(false);
  btn_rectify->setEnabled(false);
  if (Template.trimmed().isEmpty()) {
    VelDialogs::ShowInfo(RT("未发现字段模板的定义信息。"));
    return false;
  }
  // The order matters: FDBGrid was built on FGrid and was given a plain pointer to FGridInfo, so
  // it goes first, then the grid, and the old definition last, when the new one is assigned.
  FDBGrid.reset();
  delete FGrid;
  FGrid = nullptr;
  FGridInfo = std::make_unique<TVelGridInfo>();
  FGridInfo->SetName(QStringLiteral("DataRectify"));
  QStringList names{kStatus};
  for (const QString& part : Template.split(QLatin1Char(','))) names << part.trimmed();
  try {
    for (const QString& field : names) {
      auto column = std::make_unique<TVelGridColumnInfo>();
      const bool status = field == kStatus;
      column->SetFullName(field);
      column->SetCaption(status ? RT("更正状态") : field);
      column->SetWidth(status ? 150 : 100);
      // The template gives names but no types, so each column is declared as text of length 255.
      column->SetLength(255);
      column->SetDataType(dtString);
      // The status column shows once a run has something to say.
      column->SetVisible(!status);
      FGridInfo->AddColumn(std::move(column));
    }
  } catch (const EVelError& e) {
    // FGrid is already null here, so the window is left without a grid and the buttons switched
    // off above stay off.
    FGridInfo.reset();
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  pnlHint->setVisible(false);
  FGrid = new TVELDBGrids(pnlGrid);
  FGrid->setObjectName(QStringLiteral("grd_sys_data"));
  FGrid->setFont(font());
  pnlGrid->layout()->addWidget(FGrid);
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->SetAllowMultiColumn(false);
  FDBGrid->Initialize(FGridInfo.get());
  // LoadFile clones the structure of this dataset for the rows it imports, so it has to exist
  // before 装入 is enabled.
  FGrid->CreateDataSet();
  btn_load->setEnabled(true);
  btn_save->setEnabled(true);
  return true;
}

// Searches by field name, so the answer holds wherever the column stands in the grid.
int Tfrm_sys_data_rectify::FindStatusColumn() const {
  if (!FGrid) return -1;
  for (int i = 0; i < FGrid->Columns().size(); ++i)
    if (FGrid->Columns()[i].FieldName.compare(kStatus, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Called from inside LoadData. The processEvents call repaints the bar and lets a click on 取消
// reach btn_cancelClick while the import is still running.
void Tfrm_sys_data_rectify::DataImportProgress(const QString& Msg, int Position, int Max) {
  lblStatus->setText(Msg);
  prbMain->setMaximum(Max);
  prbMain->setValue(Position);
  QApplication::processEvents();
}

void Tfrm_sys_data_rectify::btn_loadClick() {
  const QString file = VelFileDialogs::OpenFileName(this, RT("请选择需要导入的文件"), RT("Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx"));
  if (!file.isEmpty()) LoadFile(file);
}

void Tfrm_sys_data_rectify::LoadFile(const QString& FileName) {
  if (!FGrid) return;
  prbMain->setVisible(true);
  // The import's progress calls also process clicks, so 装入, 保存 and the grid panel are off until
  // SetIdle.
  btn_load->setEnabled(false);
  btn_save->setEnabled(false);
  btn_cancel->setEnabled(true);
  pnlGrid->setEnabled(false);
  QApplication::processEvents();
  try {
    // Held in a member so that btn_cancelClick can reach the running import; it is null again once
    // the import is over, also after an EVelError.
    FDataImport = VelCreateDataImport(FileName);
    FDataImport->SetOnProgress([this](const QString& msg, int position, int max) { DataImportProgress(msg, position, max); });
    // Hidden and nameless columns are not offered to the reader, nor are those
    // VelIsLoaderOwnColumn picks out. The title goes along as the header, the field name as the
    // target.
    for (const TVelGridColumn& c : std::as_const(FGrid->Columns()))
      if (c.Visible && !c.FieldName.isEmpty() && !VelIsLoaderOwnColumn(c.FieldName, kStatus)) FDataImport->AddColumn(c.Title, c.FieldName);
    if (VelPrepareImportSheet(*FDataImport, windowTitle(), QStringLiteral("\n\r"))) {
      // A workbook saved by 保存 brings its 更正状态 back: the reader takes
      // a header naming the status column as well.
      FDataImport->AddColumn(RT("更正状态"), kStatus);
      // The rows are read into a separate recordset and given to the grid in one step, so an error
      // in LoadData leaves the grid with the rows it had.
      const TVelRecordsetPtr rows = FGrid->DataSet()->CloneStructure();
      FDataImport->LoadData(*rows);
      FGrid->Set_RecordSet(VarFromRecordset(rows));
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
  }
  FDataImport.reset();
  SetIdle();
}

// Common end of an import and of a correction, after errors too. The buttons are set from the
// state of the grid, not from what they were before: 装入 and 保存 need a grid, 更正 also needs at least
// one row.
void Tfrm_sys_data_rectify::SetIdle() {
  prbMain->setVisible(false);
  const bool grid = FGrid != nullptr;
  btn_load->setEnabled(grid);
  btn_save->setEnabled(grid);
  btn_cancel->setEnabled(false);
  pnlGrid->setEnabled(true);
  btn_rectify->setEnabled(grid && FGrid->_RowCount() > 0);
  lblStatus->clear();
}

void Tfrm_sys_data_rectify::btn_rectifyClick() {
  // A cancel from an earlier import or run leaves Abort set, and the loop below would then stop
  // before its first row.
  Abort = false;
  if (!FGrid || FGrid->_RowCount() == 0) return;
  const int statusColumn = FindStatusColumn();
  if (statusColumn >= 0) {
    // Visible is changed directly in the column, so ColumnsChanged has to follow for the grid to
    // take it up.
    FGrid->Columns()[statusColumn].Visible = true;
    FGrid->ColumnsChanged();
  }
  prbMain->setRange(0, FGrid->_RowCount());
  prbMain->setValue(0);
  prbMain->setVisible(true);
  btn_rectify->setEnabled(false);
  btn_cancel->setEnabled(true);
  pnlGrid->setEnabled(false);
  Tcio_sys_maintain proxy(GlobalParam->GetValue(RT("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int done = 0;
  // The same global set for every row: the business server then knows it
  // from the row before without comparing it again.
  const QVariant global = GlobalParamstr();
  try {
    int view = 0;
    // Only a refused row moves view on; a corrected one is deleted and the next row takes its
    // place. With rows A, B, C and only B refused, A goes at view 0, B stays at 0 and view becomes
    // 1, then C goes at 1 and B is left. Each turn deletes a row or steps past one, so the loop
    // ends.
    while (view < FGrid->_RowCount() && !Abort) {
      // The grid counts rows from 1 and the dataset from 0, hence view + 1 here and in _DeleteRow
      // but plain view in ValueAt.
      FGrid->Set_Row(view + 1);
      const TVelRecordsetPtr& ds = FGrid->DataSet();
      // The row's set made in one pass (as SetValue of each in turn on an
      // empty set would make it): a workbook sends thousands of rows.
      QStringList names{TableName + QStringLiteral("_iRectifyId")};
      // Names and values are parallel lists: the method's id comes first, then one pair for each
      // field of the dataset.
      QVariantList values{QString::number(FRectifyId)};
      for (int f = 0; f < ds->FieldCount(); ++f) {
        names << ds->FieldDef(f).Name;
        values << ds->ValueAt(view, f);
      }
      SessionParam.SetStr(TVelParameters::EntriesStr(names, values));
      RecordParam.Clear();
      if (proxy.RectifyData(global, RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1) {
        FGrid->_DeleteRow(view + 1);
      } else {
        // The refusal is kept in the row itself, where it can be read after the run and saved with
        // 保存.
        FGrid->SetFieldValue(kStatus, rststr);
        ++view;
      }
      // done counts the rows handled, because view stands still when a row is deleted. The range
      // was fixed to the row count at the start, so the bar still reaches its end.
      prbMain->setValue(++done);
      // 取消 is read between rows.
      QApplication::processEvents();
    }
  } catch (...) {
    // Unlocks the window before the error goes on to the caller. Rows corrected so far have left
    // the grid, so another run takes only the rest.
    SetIdle();
    throw;
  }
  SetIdle();
  btn_rectify->setEnabled(FGrid->_RowCount() > 0);
  // With no rows left there is no reason to show, so the status column is hidden again; it stays
  // visible while refused or unsent rows remain.
  if (statusColumn >= 0 && FGrid->_RowCount() == 0) {
    FGrid->Columns()[statusColumn].Visible = false;
    FGrid->ColumnsChanged();
  }
}

// Serves both kinds of work: the import is told through its own flag, while the correction tests
// Abort at the top of its loop, so the row being sent is still finished.
void Tfrm_sys_data_rectify::btn_cancelClick() {
  if (FDataImport) FDataImport->SetCancel(true);
  Abort = true;
  QApplication::processEvents();
}

void Tfrm_sys_data_rectify::btn_saveClick() {
  if (!FGrid) return;
  // For a method named X the proposed file is 数据更正-X.xlsx.
  const QString proposal = RT("数据更正-") + (FSelectedNode ? FSelectedNode->text(0) : QString()) + QStringLiteral(".xlsx");
  // The grid's own export asks where, proposing the method's name.
  if (FGrid->ExportToExcel(proposal)) VelDialogs::ShowInfo(RT("数据保存成功。"));
}
