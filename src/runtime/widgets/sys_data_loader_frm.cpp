/*
 * Collects rows in a list, from a workbook or from the caller's FOnOpen, and hands them to the
 * caller's handlers, which do the storing. FormInit must run first, as it builds the columns and
 * the dataset that Open fills; Load and Update then both end in RunRows, which counts results and
 * writes failure reasons into the status column. Long work pumps events so that CancelRun can get
 * in and set FPause. A second dialog picks one table name, and free functions hold the button,
 * column and sheet-choice steps.
 */
#include "runtime/widgets/sys_data_loader_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelTableSchema.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelDataImports.h"
#include "runtime/widgets/VelGuarded.h"
#include "runtime/widgets/sys_data_viewer_frm.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace SysDataLoaderImpl {

QString LoaderText(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kStatusField = QStringLiteral("LoadStatus");

QToolButton* LoaderButton(QToolBar* bar, const char* name, const char* caption, const char* hint) {
  return VelLoaderButton(bar, name, caption, hint);
}

// Binds the shared test to this form's status column, so that import and field choice leave out
// the same columns.
bool IsLoaderOwnColumn(const QString& field) { return VelIsLoaderOwnColumn(field, kStatusField); }

}  // namespace SysDataLoaderImpl

using namespace SysDataLoaderImpl;

Tfrm_sys_data_loader::Tfrm_sys_data_loader(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(LoaderText("数据装入"));
  resize(820, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  RzToolbar1 = new QToolBar(this);
  RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
  tbCancel = LoaderButton(RzToolbar1, "tbCancel", "取消", "停止正在进行的读取或装入");
  tbOpen = LoaderButton(RzToolbar1, "tbOpen", "打开", "打开需要导入的文件，把其中的数据列在下面");
  tbLoad = LoaderButton(RzToolbar1, "tbLoad", "装入", "把列表中的数据逐条导入到数据库中");
  tbUpdate = LoaderButton(RzToolbar1, "tbUpdate", "涂抹", "用列表中选定字段的值修改数据库中对应的记录");
  tbExport = LoaderButton(RzToolbar1, "tbExport", "导出", "把列表（含装入状态）保存到电子表格文件中");
  tbClose = LoaderButton(RzToolbar1, "tbClose", "关闭", "关闭窗口");
  tbCancel->setVisible(false);
  tbUpdate->setVisible(false);
  layout->addWidget(RzToolbar1);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  auto* inner = new QVBoxLayout(pnl_frm);
  inner->setContentsMargins(0, 0, 0, 0);
  grd_sys_data = new TVELDBGrids(pnl_frm);
  grd_sys_data->setObjectName(QStringLiteral("grd_sys_data"));
  inner->addWidget(grd_sys_data);
  layout->addWidget(pnl_frm, 1);
  stb_main = new QStatusBar(this);
  stb_main->setObjectName(QStringLiteral("stb_main"));
  lbl_state = new QLabel(stb_main);
  lbl_state->setMinimumWidth(400);
  stb_main->addWidget(lbl_state);
  prb_main = new QProgressBar(stb_main);
  prb_main->setObjectName(QStringLiteral("prb_main"));
  prb_main->setFixedWidth(300);
  prb_main->setVisible(false);
  stb_main->addWidget(prb_main);
  layout->addWidget(stb_main);

  connect(tbCancel, &QToolButton::clicked, this, [this] { CancelRun(); });
  connect(tbOpen, &QToolButton::clicked, this, [this] { VelGuarded([this] { Open(); }); });
  connect(tbLoad, &QToolButton::clicked, this, [this] { VelGuarded([this] { Load(); }); });
  connect(tbUpdate, &QToolButton::clicked, this, [this] { VelGuarded([this] { Update(); }); });
  connect(tbExport, &QToolButton::clicked, this, [this] { VelGuarded([this] { Export(); }); });
  connect(tbClose, &QToolButton::clicked, this, [this] { reject(); });
}

Tfrm_sys_data_loader::~Tfrm_sys_data_loader() = default;

// Builds the list's column description: the status column first, then copies of a source grid's
// columns. FTemplateGridInfo wins over the function schema, where an empty FGridName means the
// default grid. With no source, the description holds just the status column.
bool Tfrm_sys_data_loader::FormInit() {
  const bool result = TVelForm::FormInit();
  tbUpdate->setVisible(FAllowUpdateMode);
  FGridInfo = std::make_unique<TVelGridInfo>();
  FGridInfo->SetName(QStringLiteral("DataLoader"));
  auto status = std::make_unique<TVelGridColumnInfo>();
  status->SetFullName(kStatusField);
  status->SetCaption(LoaderText("装入状态"));
  status->SetWidth(120);
  status->SetLength(255);
  status->SetVisible(true);
  status->SetDataType(dtString);
  FGridInfo->AddColumn(std::move(status));
  const TVelGridInfo* source = FTemplateGridInfo;
  if (!source && FFunctionSchema)
    source = FGridName.isEmpty() ? FFunctionSchema->Grids().Default() : FFunctionSchema->Grids().Find(FGridName);
  if (source)
    for (int i = 0; i < source->ColumnCount(); ++i) {
      // A source column named like the status column is dropped, whatever its capitals, since the
      // status column added above already has that name.
      if (source->Column(i)->FullName().compare(kStatusField, Qt::CaseInsensitive) == 0) continue;
      auto copy = std::make_unique<TVelGridColumnInfo>();
      // The source belongs to someone else, so its columns are copied and FGridInfo owns the
      // copies.
      copy->Assign(*source->Column(i));
      FGridInfo->AddColumn(std::move(copy));
    }
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->SetAllowMultiColumn(false);
  FDBGrid->Initialize(FGridInfo.get());
  grd_sys_data->CreateDataSet();
  // Sets the buttons for the list as it is now; with no rows, Load and Update stay disabled.
  Restore();
  return result;
}

QString Tfrm_sys_data_loader::StateString() const { return lbl_state->text(); }

// Pumping events repaints the label during a long run and also lets a click on tbCancel through,
// so FPause may have changed when this returns.
void Tfrm_sys_data_loader::SetStateString(const QString& Value) {
  lbl_state->setText(Value);
  QApplication::processEvents();
}

// While busy, the other buttons and the list are disabled, so the events pumped during a run
// cannot start a second run or edit the rows by hand.
void Tfrm_sys_data_loader::SetBusy(bool Busy) {
  for (QToolButton* b : {tbOpen, tbLoad, tbUpdate, tbExport, tbClose}) b->setEnabled(!Busy);
  tbCancel->setVisible(Busy);
  prb_main->setVisible(Busy);
  pnl_frm->setEnabled(!Busy);
}

// Ends a busy phase. SetBusy enables Load and Update without looking at the list, so the row count
// has to be applied after it.
void Tfrm_sys_data_loader::Restore() {
  SetBusy(false);
  const bool rows = grd_sys_data->_RowCount() > 0;
  tbLoad->setEnabled(rows);
  tbUpdate->setEnabled(rows);
  lbl_state->clear();
}

// Works for both kinds of run: the importer, which exists only while a file is being read, gets
// its own cancel mark, and RunRows looks at FPause before each step.
void Tfrm_sys_data_loader::CancelRun() {
  if (FDataImport) FDataImport->SetCancel(true);
  FPause = true;
  QApplication::processEvents();
}

void Tfrm_sys_data_loader::Open() {
  if (FOnOpen) {
    try {
      FOnOpen(this, grd_sys_data);
    } catch (const EVelError& e) {
      VelDialogs::ShowWarning(e.Message());
    }
    // The reasons are keyed by bookmarks of the earlier rows and would otherwise be attached to
    // the handler's rows.
    FRefusedRows.clear();
    Restore();
    return;
  }
  const QString file = VelFileDialogs::OpenFileName(this, LoaderText("请选择需要导入的文件"),
                                                    LoaderText("Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx"));
  if (!file.isEmpty()) OpenFile(file);
}

void Tfrm_sys_data_loader::OpenFile(const QString& FileName) {
  SetBusy(true);
  try {
    // Held in a member rather than a local, so that CancelRun can reach it while the progress
    // callback pumps events.
    FDataImport = VelCreateDataImport(FileName);
    FDataImport->SetOnProgress([this](const QString& msg, int position, int max) {
      prb_main->setMaximum(max);
      prb_main->setValue(position);
      SetStateString(msg);
    });
    // The importer gets the column's title, to be matched in the workbook, together with the field
    // it fills. For the system field test only the text after the last underscore counts:
    // "order_sName" is tested as "sName".
    for (const TVelGridColumn& c : std::as_const(grd_sys_data->Columns()))
      // System columns (ids, stamps) come from the server, never a workbook.
      if (!c.FieldName.isEmpty() && !IsLoaderOwnColumn(c.FieldName) && c.Visible &&
          !SystemFields().IsSystemField(c.FieldName.section(QLatin1Char('_'), -1)))
        FDataImport->AddColumn(c.Title, c.FieldName);
    if (VelPrepareImportSheet(*FDataImport, windowTitle(), QStringLiteral("\n"))) {
      // The rows are read into an empty copy of the list's fields, which
      // then becomes the list.
      const TVelRecordsetPtr rows = grd_sys_data->DataSet()->CloneStructure();
      // The list is replaced only after reading has finished, so an error thrown here leaves the
      // earlier rows in place.
      FDataImport->LoadData(*rows);
      grd_sys_data->Set_RecordSet(VarFromRecordset(rows));
      FRefusedRows.clear();
      // Copied because the importer is destroyed below, while RunRows needs the reasons later. It
      // looks them up by the bookmark of a row in the list just set.
      for (auto it = FDataImport->RefusedRows().cbegin(); it != FDataImport->RefusedRows().cend(); ++it)
        FRefusedRows.insert(it.key(), it.value());
      if (!FDataImport->Notice().isEmpty()) VelDialogs::ShowWarning(FDataImport->Notice());
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
  }
  FDataImport.reset();
  Restore();
}

void Tfrm_sys_data_loader::Load() {
  // A cancel during an earlier run or file reading leaves FPause set, and RunRows would then stop
  // before its first row.
  FPause = false;
  if ((!FOnLoad && !FOnLoadRows) || grd_sys_data->_RowCount() == 0) return;
  RunRows(FOnLoad, FOnLoadRows);
}

void Tfrm_sys_data_loader::Update() {
  FPause = false;
  if (!FOnLoad || !FOnUpdate || grd_sys_data->_RowCount() == 0 || !FFunctionSchema) return;
  // The fields offered: the edits of the add form "GAF", else (a function
  // whose form is made from its elements) the list's own columns.
  QStringList captions, fields;
  // captions and fields are filled in parallel: the same index in both means the same field, which
  // the search by caption below relies on.
  if (FFunctionSchema->Forms().Exists(QStringLiteral("GAF"))) {
    const TVelFormInfo* form = FFunctionSchema->Forms().Find(QStringLiteral("GAF"));
    for (int i = 0; i < form->EditCount(); ++i) {
      captions << form->Edit(i)->Caption();
      fields << form->Edit(i)->FieldName();
    }
  } else {
    for (const TVelGridColumn& c : std::as_const(grd_sys_data->Columns()))
      if (!c.FieldName.isEmpty() && c.Visible && !IsLoaderOwnColumn(c.FieldName) &&
          !SystemFields().IsSystemField(c.FieldName.section(QLatin1Char('_'), -1))) {
        captions << c.Title;
        fields << c.FieldName;
      }
  }
  if (captions.isEmpty()) return;
  QStringList chosen;
  if (!SelectMultipleItems(LoaderText("涂抹"), LoaderText("请选择需要进行涂抹的字段"), captions, chosen)) return;
  // The chosen fields are kept in a member, as the handler's arguments carry only the row's values
  // and its result.
  FOverrideFields.clear();
  // A caption names the first field of that caption (capitals ignored).
  for (const QString& caption : std::as_const(chosen))
    for (int i = 0; i < captions.size(); ++i)
      if (captions[i].compare(caption, Qt::CaseInsensitive) == 0) {
        FOverrideFields << fields[i];
        break;
      }
  if (FOverrideFields.isEmpty()) return;
  // The empty rows handler makes RunRows take one row per step, so an update always goes through
  // FOnUpdate row by row.
  RunRows(FOnUpdate, TVelDataLoadRowsEvent());
}

// Runs the list in steps: gather the rows, call the handler, then book each row as loaded or
// failed. Load may pass both handlers, and RowsHandler is preferred when it is set. Declining the
// question ends the run before any hook or counter is touched.
void Tfrm_sys_data_loader::RunRows(const TVelDataLoadEvent& Handler, const TVelDataLoadRowsEvent& RowsHandler) {
  if (VelDialogs::MessageBox(LoaderText("将列表中的数据导入到数据库中吗?"), windowTitle(), TVelMsgIcon::Warning,
                             mbOK | mbCancel) != mrOk)
    return;
  if (FOnBeforeLoad) FOnBeforeLoad(this);
  // Counted after FOnBeforeLoad, so rows that the hook adds or removes are included. The total
  // then stays fixed, although the list shrinks when loaded rows are deleted.
  FTotalCount = grd_sys_data->_RowCount();
  FLoadedCount = 0;
  FFailedCount = 0;
  prb_main->setRange(0, FTotalCount);
  prb_main->setValue(0);
  SetBusy(true);
  const bool hasStatus = grd_sys_data->DataSet() && grd_sys_data->DataSet()->HasField(kStatusField);
  // view is the dataset's view row (from 0); the grid counts from 1.
  int view = 0;
  while (view < grd_sys_data->_RowCount()) {
    // A cancel takes effect between steps. Rows already handed over keep their results, and
    // neither FOnLoadComplete nor the closing message follows.
    if (FPause) {
      Restore();
      return;
    }
    // The remainder is worked out from the fixed total: of 10 rows with 3 loaded and 2 failed, 5
    // are left.
    SetStateString(LoaderText("正在装入数据，共 %1 条，已装入 %2 条，失败 %3 条，剩余 %4 条")
                       .arg(FTotalCount)
                       .arg(FLoadedCount)
                       .arg(FFailedCount)
                       .arg(FTotalCount - FLoadedCount - FFailedCount));
    grd_sys_data->Set_Row(view + 1);
    const TVelRecordsetPtr& ds = grd_sys_data->DataSet();
    // The rows of this step: one through Handler, or up to LoadStep
    // through RowsHandler. A row the reader refused keeps that reason.
    const int count = RowsHandler ? qMin(LoadStep, grd_sys_data->_RowCount() - view) : 1;
    // Deques, because outcome holds pointers to their elements: emplace_back on a deque leaves
    // existing elements where they are, while a growing vector would move them.
    std::deque<TVelLoadRow> step;
    std::deque<TVelLoadRow> sent;
    QVector<TVelLoadRow*> outcome;
    for (int k = 0; k < count; ++k) {
      const auto refused = FRefusedRows.constFind(ds->BookmarkAt(view + k));
      // Refused rows go to step, which no handler sees, and the others to sent; outcome keeps the
      // list's order across both. With the second of three rows refused, sent holds rows 1 and 3,
      // step holds row 2, and outcome points to 1, 2, 3.
      TVelLoadRow& row = refused != FRefusedRows.cend() ? step.emplace_back() : sent.emplace_back();
      outcome << &row;
      if (refused != FRefusedRows.cend()) {
        row.ErrorMsg = refused.value();
        continue;
      }
      for (int f = 0; f < ds->FieldCount(); ++f) {
        const QString name = ds->FieldDef(f).Name;
        // Null cells are left out rather than passed as empty values, so a handler finds no entry
        // for them. The status text is the list's own and is not data to store.
        if (name.compare(kStatusField, Qt::CaseInsensitive) == 0 || ds->IsNullAt(view + k, f)) continue;
        row.Values.SetValue(name, ds->ValueAt(view + k, f));
      }
    }
    // A step made up only of refused rows calls no handler and goes straight to booking.
    if (!sent.empty()) {
      try {
        if (RowsHandler) RowsHandler(this, sent);
        else Handler(this, sent.front().Values, sent.front().Success, sent.front().ErrorMsg);
      } catch (const EVelError& e) {
        // A row's conversion or length error is that row's reason; a
        // step's error that of every row it had not done.
        for (TVelLoadRow& row : sent) {
          if (RowsHandler && (row.Success || !row.ErrorMsg.isEmpty())) continue;
          // A single-row handler may have set Success before it threw, and the row would then be
          // counted as loaded.
          row.Success = false;
          row.ErrorMsg = e.Message();
        }
      } catch (...) {
        // Other kinds of error end the whole run: the form is released from its busy state first,
        // then the error goes on to the caller. The rows of this step are not booked.
        Restore();
        throw;
      }
    }
    {
      // A step's rows change the list at once: one repaint, not one a row.
      struct TStepUpdate {
        TVELDBGrids* Grid;
        ~TStepUpdate() {
          if (Grid) Grid->EndUpdate();
        }
      } update{RowsHandler ? grd_sys_data : nullptr};
      if (update.Grid) update.Grid->BeginUpdate();
      for (const TVelLoadRow* row : std::as_const(outcome)) {
        if (row->Success) {
          ++FLoadedCount;
          // Deleting moves the next row up into the same place, so view stands still; otherwise it
          // advances. With rows A, B, C and A loaded, B is at view 0 afterwards. Outcome was
          // gathered in list order, so its next entry matches that row.
          if (FDeleteSuccessItem) grd_sys_data->_DeleteRow(view + 1);
          else ++view;
        } else {
          if (hasStatus) {
            grd_sys_data->Set_Row(view + 1);
            grd_sys_data->SetFieldValue(kStatusField, row->ErrorMsg);
          }
          ++FFailedCount;
          ++view;
        }
      }
    }
    // Loaded and failed rows together reach the maximum set above once every row is booked, even
    // if loaded rows were deleted from the list.
    prb_main->setValue(FLoadedCount + FFailedCount);
    QApplication::processEvents();
  }
  Restore();
  if (FOnLoadComplete) FOnLoadComplete(this);
  // How many rows were stored, so an import that stored nothing says so.
  VelDialogs::ShowInfo(LoaderText("数据导入完毕：导入 %1 条，失败 %2 条。").arg(FLoadedCount).arg(FFailedCount));
}

void Tfrm_sys_data_loader::Export() { VelExportGridRows(grd_sys_data, VelExportFileName(*GlobalParam)); }

// ---- table choice ---------------------------------------------------------------

Tfrm_sys_data_loader_table_sel::Tfrm_sys_data_loader_table_sel(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(LoaderText("请选择需要装入的表"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(LoaderText("请选择需要装入的表"), this));
  lstTables = new QListWidget(this);
  lstTables->setObjectName(QStringLiteral("lstTables"));
  layout->addWidget(lstTables, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(LoaderText("确定"), this);
  ok->setObjectName(QStringLiteral("btn_ok"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(LoaderText("取消"), this);
  cancel->setObjectName(QStringLiteral("btn_cancel"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(lstTables, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });
}

QStringList Tfrm_sys_data_loader_table_sel::Tables() const {
  QStringList tables;
  for (int i = 0; i < lstTables->count(); ++i) tables << lstTables->item(i)->text();
  return tables;
}

void Tfrm_sys_data_loader_table_sel::SetTables(const QStringList& Value) {
  lstTables->clear();
  lstTables->addItems(Value);
}

// An item can be current without being selected, so both are required; otherwise the result is
// empty, which Confirm takes as no choice.
QString Tfrm_sys_data_loader_table_sel::Table() const {
  return lstTables->currentItem() && lstTables->currentItem()->isSelected() ? lstTables->currentItem()->text() : QString();
}

// Shared by the OK button and a double click. Without a choice the dialog stays open after the
// message.
void Tfrm_sys_data_loader_table_sel::Confirm() {
  if (Table().isEmpty()) {
    VelDialogs::ShowInfo(LoaderText("请选择需要装入的表。"));
    return;
  }
  SetModalResult(mrOk);
}

// Table is written only on mrOk, so the caller's value survives a cancelled dialog.
int SelectLoadTable(const QVariant& GlobalParamstr, const QStringList& Tables, QString& Table) {
  Tfrm_sys_data_loader_table_sel dialog;
  dialog.SetGlobalParamstr(GlobalParamstr);
  dialog.FormInit();
  dialog.SetTables(Tables);
  const int result = dialog.ShowModal();
  if (result == mrOk) Table = dialog.Table();
  return result;
}

QToolButton* VelLoaderButton(QToolBar* Bar, const char* Name, const char* Caption, const char* Hint) {
  auto* b = new QToolButton(Bar);
  b->setObjectName(QString::fromLatin1(Name));
  b->setText(QString::fromUtf8(Caption));
  b->setToolTip(QString::fromUtf8(Hint));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Bar->addWidget(b);
  return b;
}

bool VelIsLoaderOwnColumn(const QString& Field, const QString& Status) {
  return Field.compare(QStringLiteral("sequence"), Qt::CaseInsensitive) == 0 ||
         Field.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0 || Field.compare(Status, Qt::CaseInsensitive) == 0;
}

// Readies an import for LoadData; False means that it should not go on. A single sheet is taken
// without asking, and several are offered with the first as the starting value. Cancelling that
// choice returns False without a message, whereas a file with no sheets gives a warning.
bool VelPrepareImportSheet(TVelBaseDataImport& Import, const QString& Title, const QString& LineBreak) {
  Import.Prepare();
  QStringList sheets;
  Import.GetSheets(sheets);
  if (sheets.isEmpty()) {
    VelDialogs::ShowWarning(LoaderText("未在当前文件中找到需要进行装入的数据。"));
    return false;
  }
  QString sheet = sheets.first();
  if (sheets.size() > 1 &&
      (!SelectSingleItem(LoaderText("工作表选择"), LoaderText("请选择需要导入的工作表"), sheets, sheet) || sheet.isEmpty()))
    return false;
  // The sheet has to be active before the missing columns are asked for, since they are judged
  // against its contents. With none missing there is no question; otherwise only an explicit Yes
  // continues.
  Import.SetActiveSheetName(sheet);
  const QString missing = Import.GetMissingColumns();
  return missing.isEmpty() || VelDialogs::MessageBox(LoaderText("文件中缺少字段：") + missing + LineBreak + LoaderText("是否继续？"), Title,
                                                     TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}
