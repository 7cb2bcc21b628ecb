/*
 * Generates function scripts from data elements, for two buttons that differ in where the elements
 * come from. The data object button queries them through the proxy for each selected row; the
 * element button takes them from the rows already in its grid, split by sys_element_sDataName.
 * Both ask for a folder first and keep it in FTargetPath, because the loops build their file names
 * from it. Each turn of a loop then adds the function and system columns where they are missing
 * and passes the rows and the file name to a new TVelScriptGenerator.
 */
#include "devtools/widgets/ccp_gen_function.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "devtools/VelScriptGenerator.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDir>

namespace CcpGenFunction {

QString GF(const char* utf8) { return QString::fromUtf8(utf8); }

bool GridHasRows(IVelActionGrid* Grid) {
  // A missing grid and a grid without a recordset both count as having no rows, so the buttons
  // stay disabled.
  const TVelRecordsetPtr rows = Grid ? Grid->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

// The file of a function's script inside the folder: the name made one
// file name, so a name with a path in it stays inside.
QString ScriptFile(const QString& Folder, const QString& Function) {
  return QDir(Folder).filePath(GF("功能设计-") + VelRequireFileName(Function) + GF(".txt"));
}

// The rows of Source whose column Field holds Value (exact), as a
// recordset of their own.
TVelRecordsetPtr RowsOf(const TVelRecordset& Source, const QString& Field, const QString& Value) {
  TVelRecordsetPtr rows = TVelRecordset::Create();
  // The columns are copied in order before any row, because the rows below are appended as plain
  // value lists matched by position.
  for (const TVelFieldDef& f : Source.FieldDefs()) rows->AddField(f.Name, f.DataType, f.Size);
  // For a column that is not there the index is negative; no row matches then, and the result has
  // the columns but no rows.
  const int at = Source.FieldIndex(Field);
  for (int r = 0; r < Source.RecordCount(); ++r) {
    if (at < 0 || Source.TextAt(r, at) != Value) continue;
    QVariantList values;
    for (int f = 0; f < Source.FieldCount(); ++f) values << Source.ValueAt(r, f);
    rows->AppendRecord(values);
  }
  return rows;
}

// The function and system a template names, as columns of the elements
// when the element rows lack them.
void AddFunctionColumns(TVelRecordset& Rows, const QString& Function, const QString& System) {
  // A column that is already present keeps its own values, even where they differ from the
  // arguments. Only a missing one is added, with the same value in each row.
  if (!Rows.HasField(GF("sys_element_sFunction"))) Rows.AddFilledField(GF("sys_element_sFunction"), TVelFieldType::ftWideString, 100, Function);
  if (!Rows.HasField(GF("sys_element_sSystem"))) Rows.AddFilledField(GF("sys_element_sSystem"), TVelFieldType::ftWideString, 60, System);
}

bool AskFolder(QString& Folder) {
  // The dialog works on a copy, so cancelling it or leaving it blank keeps the folder remembered
  // from the last run.
  QString folder = Folder;
  if (!BrowseForFolder(GF("请选择生成到的目录"), folder) || folder.trimmed().isEmpty()) return false;
  Folder = QDir::fromNativeSeparators(folder);
  return true;
}

}  // namespace CcpGenFunction

using CcpGenFunction::GF;

void VelInstallScriptGenChoice() { SetVelScriptGenChoice(&SelectSingleItem); }

bool Tccp_data_gen_function::GetEnabled() const { return CcpGenFunction::GridHasRows(DBGrid()); }

TVelActionResult Tccp_data_gen_function::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!CcpGenFunction::AskFolder(FTargetPath)) return result;
  const int rows = int(VelActionSelectedRows(*this).size());
  ExecuteWithProgress(GF("生成"), rows, [this](TVelProgressIndicator* Indicator, QObject*) { GenFunctions(Indicator); });
  return result;
}

void Tccp_data_gen_function::GenFunctions(TVelProgressIndicator* Indicator) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const int count = int(selected.size());
  for (int i = 0; i < count; ++i) {
    if (!rows->GotoBookmark(selected.at(i))) continue;
    // Moves the grid's own row along with the recordset, so the user sees which object is being
    // worked on.
    if (grid) grid->Set_Row(rows->RecNo());
    Indicator->SetText(GF("正在生成脚本 (%1 / %2)").arg(i + 1).arg(count));
    if (Indicator->Abort()) return;
    const QString system = rows->AsString(GF("sys_data_sSystem"));
    // System "ERP" and caption "订单" give the function "ERP-订单", which names both the script and
    // its file.
    const QString function = system + GF("-") + rows->AsString(GF("sys_data_sCaption"));
    SessionParam.SetValue(GF("sFunction"), function);
    // The data name goes into the condition as an SQL literal, so a quote character in it does not
    // end the string early. The session values are overwritten for each row and must be set before
    // SessionParamstr is read for the query.
    SessionParam.SetValue(GF("wherestr"), GF(" WHERE sys_element.sDataName = ") + VelSqlLiteral(rows->AsString(GF("sys_data_sDataName"))));
    SessionParam.SetValue(GF("会话信息.操作名称"), GF("数据元素查询"));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // A failed query ends the whole run instead of skipping the row; scripts generated for earlier
    // rows remain.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
    const TVelRecordsetPtr elements = VarToRecordset(rstrs);
    if (!elements) return;
    CcpGenFunction::AddFunctionColumns(*elements, function, system);
    TVelScriptGenerator generator;
    generator.Gen(function, CcpGenFunction::ScriptFile(FTargetPath, function), elements);
    Indicator->StepIt();
  }
}

bool Tccp_element_gen_function::GetEnabled() const { return CcpGenFunction::GridHasRows(DBGrid()); }

TVelActionResult Tccp_element_gen_function::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return result;
  // The grid's rows are read, never filtered, so its current row and view
  // stay as they are.
  QStringList names;
  // Without the data name column the index is negative, the loop does not run and the list of
  // names stays empty.
  const int field = rows->FieldIndex(GF("sys_element_sDataName"));
  for (int r = 0; field >= 0 && r < rows->RecordCount(); ++r) {
    const QString name = rows->TextAt(r, field);
    // Names are compared exactly and kept in the order of their first row, so ten rows of two data
    // objects give two entries.
    if (!names.contains(name)) names << name;
  }
  // The choice starts with all names; clearing every one has the same effect as cancelling.
  QStringList chosen = names;
  if (!SelectMultipleItems(GF("选择"), GF("请选择需要生成脚本的功能："), names, chosen) || chosen.isEmpty()) return result;
  if (!CcpGenFunction::AskFolder(FTargetPath)) return result;
  ExecuteWithProgress(GF("生成"), int(chosen.size()),
                      [this, chosen](TVelProgressIndicator* Indicator, QObject*) { GenFunctions(Indicator, chosen); });
  return result;
}

void Tccp_element_gen_function::GenFunctions(TVelProgressIndicator* Indicator, const QStringList& Names) {
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  for (const QString& name : Names) {
    Indicator->SetText(GF("正在生成"));
    if (Indicator->Abort()) return;
    // RowsOf compares exactly, as the list of names was built, so a chosen name finds its rows.
    // The result is a copy, and the columns added next do not appear in the grid. For "ERP-订单" the
    // system becomes "ERP"; a name without "-" is used whole.
    const TVelRecordsetPtr elements = CcpGenFunction::RowsOf(*rows, GF("sys_element_sDataName"), name);
    // The system is the part of the name before its first "-".
    CcpGenFunction::AddFunctionColumns(*elements, name, name.section(QLatin1Char('-'), 0, 0));
    TVelScriptGenerator generator;
    generator.Gen(name, CcpGenFunction::ScriptFile(FTargetPath, name), elements);
    Indicator->StepIt();
  }
}
