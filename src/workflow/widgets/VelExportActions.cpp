/*
 * Writes the rows of a list grid to a workbook or an XML file. Both workbook buttons let
 * ConfigureExportColumns fill the column dialog and return field names, which WriteChosenColumns
 * then passes to the grid; the voucher button first queries the voucher lines and loads them into
 * a hidden grid. The XML button asks only for a file name and appends one element per row through
 * AddItem while a progress indicator runs. Inside the dialog, PreventEvent stops the list and the
 * select-all box from triggering each other.
 */
#include "workflow/widgets/VelExportActions.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/VelSqlUtils.h"
#include "core/VelTableSchema.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_data_viewer_frm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

namespace VelExportActionsImpl {

QString ExText(const char* utf8) { return QString::fromUtf8(utf8); }

// Null both without a grid and when the grid's object is not a TVELDBGrids, so callers need only
// one check.
TVELDBGrids* GridControl(const IVelActionGrid* Grid) {
  return Grid ? qobject_cast<TVELDBGrids*>(const_cast<IVelActionGrid*>(Grid)->GridObject()) : nullptr;
}

// The field name after its last "_" (the name without its table).
QString BareName(const QString& Field) { return Field.section(QLatin1Char('_'), -1); }

bool WriteChosenColumns(TVELDBGrids* Grid, const QString& FileName, const QStringList& Columns) {
  if (!Grid->ExportToExcel(FileName, &Columns)) return false;
  VelDialogs::ShowInfo(ExText("数据保存完毕"));
  return true;
}

}  // namespace VelExportActionsImpl

using namespace VelExportActionsImpl;

// ---- column choice ------------------------------------------------------------------

Tfrm_sys_export_excel_config::Tfrm_sys_export_excel_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(ExText("Excel导出设置"));
  resize(480, 360);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ExText("请选择需要进行导出的列："), this));
  lstColumns = new QListWidget(this);
  lstColumns->setObjectName(QStringLiteral("lstColumns"));
  lstColumns->setFlow(QListView::TopToBottom);
  lstColumns->setWrapping(true);
  lstColumns->setResizeMode(QListView::Adjust);
  layout->addWidget(lstColumns, 1);
  auto* bottom = new QHBoxLayout;
  chkSelAll = new QCheckBox(ExText("全选"), this);
  chkSelAll->setObjectName(QStringLiteral("chkSelAll"));
  bottom->addWidget(chkSelAll);
  bottom->addStretch();
  btnOk = new QPushButton(ExText("确定"), this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(ExText("取消"), this);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  connect(btnOk, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(chkSelAll, &QCheckBox::toggled, this, [this](bool on) {
    if (PreventEvent) return;
    // Each setCheckState raises itemChanged. Without the flag, SyncSelectAll would run after the
    // first item, find others still unticked and clear the box while the loop is running.
    PreventEvent = true;
    for (int i = 0; i < lstColumns->count(); ++i) lstColumns->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    PreventEvent = false;
  });
  connect(lstColumns, &QListWidget::itemChanged, this, [this] { SyncSelectAll(); });
}

void Tfrm_sys_export_excel_config::SetColumns(const QStringList& Captions, const QStringList& Names, const QStringList& Checked) {
  // Adding and ticking items raises itemChanged as well; the flag holds that back so that the box
  // is worked out once, when the list is complete.
  PreventEvent = true;
  lstColumns->clear();
  FColumnNames = Names;
  for (int i = 0; i < Captions.size(); ++i) {
    auto* item = new QListWidgetItem(Captions[i], lstColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Names.value(i) gives an empty name instead of failing when Names is shorter than Captions.
    item->setCheckState(Checked.contains(Names.value(i), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
  PreventEvent = false;
  SyncSelectAll();
}

void Tfrm_sys_export_excel_config::SyncSelectAll() {
  if (PreventEvent) return;
  // An empty list does not count as fully ticked; otherwise the loop stops at the first unticked
  // item.
  bool all = lstColumns->count() > 0;
  for (int i = 0; i < lstColumns->count() && all; ++i) all = lstColumns->item(i)->checkState() == Qt::Checked;
  // setChecked raises toggled when the state changes. Unguarded, unticking one of five items would
  // clear the box, and its handler would then untick the other four.
  PreventEvent = true;
  chkSelAll->setChecked(all);
  PreventEvent = false;
}

// Item i stands for FColumnNames[i], so the list must keep the order in which SetColumns filled
// it.
QStringList Tfrm_sys_export_excel_config::CheckedNames() const {
  QStringList names;
  for (int i = 0; i < lstColumns->count(); ++i)
    if (lstColumns->item(i)->checkState() == Qt::Checked) names << FColumnNames.value(i);
  return names;
}

// Returning without a modal result keeps the dialog open, so the user can tick a column and try
// again.
void Tfrm_sys_export_excel_config::Confirm() {
  if (CheckedNames().isEmpty()) {
    VelDialogs::ShowInfo(ExText("请选择需要进行导出的列。"));
    return;
  }
  SetModalResult(mrOk);
}

bool ConfigureExportColumns(const QVariant& GlobalParamstr, TVELDBGrids* Grid, QStringList& ExportColumnNames) {
  const TVelParameters global(GlobalParamstr);
  // A level that does not convert to a number counts as 0. Level 3 is still refused the system
  // columns; 4 is the first to get them.
  const bool systemToo = global.GetValue(ExText("用户信息.用户级别")).toInt() > 3;
  QStringList captions, names, checked;
  for (const TVelGridColumn& c : std::as_const(Grid->Columns())) {
    if (c.FieldName.isEmpty() || c.FieldName.compare(QStringLiteral("sequence"), Qt::CaseInsensitive) == 0 ||
        c.FieldName.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0)
      continue;
    // The test needs the name without its table: "sys_flow_to_sUserName" is looked up as
    // "sUserName", and a name without "_" is looked up whole.
    if (SystemFields().IsSystemField(BareName(c.FieldName)) && !systemToo) continue;
    captions << (c.Title.isEmpty() ? c.FieldName : c.Title);
    names << c.FieldName;
    if (c.Visible) checked << c.FieldName;
  }
  Tfrm_sys_export_excel_config dialog;
  dialog.SetGlobalParamstr(GlobalParamstr);
  dialog.FormInit();
  dialog.SetColumns(captions, names, checked);
  if (dialog.ShowModal() != mrOk) return false;
  ExportColumnNames = dialog.CheckedNames();
  return true;
}

// ---- list to a workbook ----------------------------------------------------------------

TVelActionResult TVelSaveToExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TVELDBGrids* grid = GridControl(DBGrid());
  if (!grid) throw EVelError(ExText("外部程序未传递Grid"));
  QStringList columns;
  if (!ConfigureExportColumns(GlobalParamstr(), grid, columns)) return result;
  WriteChosenColumns(grid, VelExportFileName(GlobalParam), columns);
  return result;
}

// ---- the lines of the listed vouchers ------------------------------------------------------

bool TVelVoucherSaveToExcel::GetEnabled() const {
  // An empty list names no voucher to query, so the button is off.
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : TVelRecordsetPtr();
  return rows && rows->RecordCount() > 0;
}

// With table "T" and the texts "12", " 15 ", "12" and "x" the result is "T.vid IN (12, 15)". A
// recordset without the "_vid" column gives index -1, the loop does not run and the result is
// empty.
QString TVelVoucherSaveToExcel::VoucherCondition(const TVelRecordset& Rows, const QString& Table) {
  const int field = Rows.FieldIndex(Table + QStringLiteral("_vid"));
  QStringList vids;
  for (int r = 0; field >= 0 && r < Rows.RecordCount(); ++r) {
    bool ok = false;
    const qint64 vid = Rows.TextAt(r, field).trimmed().toLongLong(&ok);
    // The number is printed again rather than the cell text copied, so "07" and "7" count as one
    // voucher.
    if (ok && !vids.contains(QString::number(vid))) vids << QString::number(vid);
  }
  if (vids.isEmpty()) return QString();
  return Table + QStringLiteral(".vid IN (") + vids.join(QStringLiteral(", ")) + QLatin1Char(')');
}

TVelActionResult TVelVoucherSaveToExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(ExText("外部程序未传递Grid"));
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const TVelRecordsetPtr listed = DBGrid()->GridDataSet();
  const QString condition = listed ? VoucherCondition(*listed, table) : QString();
  // Without a condition the run ends before the query, since nothing would limit it to the listed
  // vouchers.
  if (condition.isEmpty()) return result;
  // The condition, table and operation travel in the session, so they must be set before
  // SessionParamstr() is taken for the query.
  SessionParam.SetValue(QStringLiteral("wherestr"), condition);
  SessionParam.SetValue(ExText("会话信息.操作表名"), table);
  SessionParam.SetValue(ExText("会话信息.操作名称"), ExText("查询"));
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  const TVelRecordsetPtr lines = VarToRecordset(rstrs);
  if (!lines) return result;
  if (lines->HasField(table + QStringLiteral("_orderno"))) lines->SetSort(table + QStringLiteral("_orderno"));
  // The lines go through a grid of their own, laid out by the function's
  // default grid, that nobody sees.
  QWidget hidden;
  // The hidden widget owns the grid and deletes it on every way out. The wrapper is declared after
  // the widget and so destroyed before it, while the grid still exists.
  auto* grid = new TVELDBGrids(&hidden);
  TVelDBGrid wrapper(grid);
  wrapper.SetGlobalParamstr(GlobalParamstr());
  wrapper.SetAllowSaveFormat(false);
  // The function's default grid; a function without one (its list shows
  // the voucher heads) lays the lines out by its data object's elements.
  const TVelGridInfo* lineGrid = nullptr;
  // A "Default" grid without columns is passed over, so such a function is also laid out by its
  // data object.
  for (int i = 0; i < FunctionSchema()->Grids().Count() && !lineGrid; ++i)
    if (FunctionSchema()->Grids().GetItem(i)->Name() == QStringLiteral("Default") && FunctionSchema()->Grids().GetItem(i)->ColumnCount() > 0)
      lineGrid = FunctionSchema()->Grids().GetItem(i);
  if (lineGrid) wrapper.Initialize(lineGrid);
  else wrapper.Initialize(FunctionSchema()->Datas().Default()->Name());
  wrapper.SetRecordset(VarFromRecordset(lines));
  QStringList columns;
  // The columns offered are those of the hidden grid, not of the list the user sees.
  if (!ConfigureExportColumns(GlobalParamstr(), grid, columns)) return result;
  WriteChosenColumns(grid, VelExportFileName(GlobalParam), columns);
  return result;
}

// ---- list to XML ---------------------------------------------------------------------------

bool TVelSaveToXml::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : TVelRecordsetPtr();
  return rows && rows->RecordCount() > 0;
}

// A field is left out by its name, type or validity as an element name, never because it is empty,
// so rows of one recordset get the same elements.
void TVelSaveToXml::AddItem(QDomDocument& Doc, QDomElement& Root, const TVelRecordset& Rows, int Row, const QString& Table) {
  QDomElement item = Doc.createElement(QStringLiteral("item"));
  Root.appendChild(item);
  const QString prefix = Table + QLatin1Char('_');
  for (int f = 0; f < Rows.FieldCount(); ++f) {
    QString name = Rows.FieldDef(f).Name;
    if (name.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("LoadStatus"), Qt::CaseInsensitive) == 0)
      continue;
    // With table "T", "T_sName" becomes "sName", while a field joined from another table keeps its
    // whole name. The check for an empty table matters because the prefix would then be just "_"
    // and cut names that begin with it.
    if (!Table.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
    // Must follow the cutting of the prefix, since system fields are looked up by the bare name.
    if (SystemFields().IsSystemField(name) || Rows.FieldDef(f).DataType == TVelFieldType::ftBlob) continue;
    // A column name that XML does not allow as an element name is dropped together with its value.
    if (!VelIsXmlName(name)) continue;
    // Null is written as an empty element, so in the file it looks the same as an empty text.
    AddTextChildNode(item, name, Rows.IsNullAt(Row, f) ? QString() : Rows.TextAt(Row, f));
  }
}

// Builds the document in one go; Execute has its own loop because it must step the indicator and
// can stop early.
QDomDocument TVelSaveToXml::BuildDocument(const TVelRecordset& Rows, const QString& Table, int Count) {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("items"));
  doc.appendChild(root);
  // For 3 rows, a Count of 5 gives 3 items, 2 gives 2, 0 leaves the root empty and -1 takes all 3.
  const int n = Count < 0 ? Rows.RecordCount() : std::min(Count, Rows.RecordCount());
  for (int r = 0; r < n; ++r) AddItem(doc, root, Rows, r, Table);
  return doc;
}

TVelActionResult TVelSaveToXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(ExText("外部程序未传递Grid"));
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  QString proposed = VelExportFileName(GlobalParam);
  // The pattern is tied to the end of the name: "list.xlsx" is proposed as "list.xml", while
  // ".xlsx" in the middle stays.
  proposed.replace(QRegularExpression(QStringLiteral("\\.xlsx$")), QStringLiteral(".xml"));
  QString file = VelFileDialogs::SaveFileName(nullptr, ExText("导出"), ExText("Xml文件(*.xml)|*.xml"), proposed);
  if (file.isEmpty()) return result;
  // Another extension is kept and extended: "a.txt" is saved as "a.txt.xml".
  if (!file.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) file += QStringLiteral(".xml");
  FXmlFileName = file;
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  // Without a recordset the count is 0, so the loop below never dereferences the null pointer.
  const int count = rows ? rows->RecordCount() : 0;
  // The lambda captures count, rows and this by reference or pointer, so it must have finished
  // before Execute returns.
  ExecuteWithProgress(ExText("导出..."), count, [&](TVelProgressIndicator* progress, QObject*) {
    QDomDocument doc = CreateXmlDocument();
    QDomElement root = doc.createElement(QStringLiteral("items"));
    doc.appendChild(root);
    for (int r = 0; r < count; ++r) {
      progress->SetText(ExText("正在导出 (%1 / %2)").arg(progress->Position()).arg(count));
      // Asked before the row is added, and left by break rather than return, so that the save
      // after the loop still runs.
      if (progress->Abort()) break;
      AddItem(doc, root, *rows, r, FTableName);
      progress->StepIt();
    }
    // What was written is saved, also after 取消.
    VelSaveXmlFile(doc, FXmlFileName);
  });
  return result;
}
