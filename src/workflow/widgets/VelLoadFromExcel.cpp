/*
 * Imports rows into a function's table from a spreadsheet, from a pivoted spreadsheet or from an
 * XML file. Each Execute works out the table, hooks callbacks into the loader window and shows it;
 * the window then calls back to store or update rows. The spreadsheet and pivot imports keep the
 * button's session as a baseline in FAdditionalParam, rebuild SessionParam from it for each row
 * and work through FDataAccessor, which exists only while Execute runs. The XML import fills
 * SessionParam from the row alone and calls the business service directly. The server's last
 * answer is left in rstno, rststr and rstrs, which later steps read.
 */
#include "workflow/widgets/VelLoadFromExcel.h"

#include "actions/VelDataAccessor.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"
#include "core/VelDataTypes.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_data_loader_frm.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace VelLoadFromExcelImpl {

QString LdText(const char* utf8) { return QString::fromUtf8(utf8); }

// The function grid's row whose field holds Value (view row, -1: none).
int GridRowOf(const IVelActionGrid* Grid, const QString& Field, const QVariant& Value) {
  const TVelRecordsetPtr rows = Grid ? Grid->GridDataSet() : TVelRecordsetPtr();
  if (!rows || VarIsEmptyOrNull(Value)) return -1;
  const int field = rows->FieldIndex(Field);
  if (field < 0) return -1;
  // Both sides are compared as text, so a numeric id and its text form still match.
  const QString want = TVelRecordset::ConvertForField(TVelFieldType::ftWideString, Value, Field).toString();
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (!rows->IsNullAt(r, field) && rows->TextAt(r, field) == want) return r;
  return -1;
}

// The window's OnGetParameter values, when it gives any.
void AddWindowValues(const TVelActionButton& Action, TVelParameters& Session) {
  // Without a callback the session stays as it is.
  if (!Action.OnGetParameter()) return;
  QVariant extra;
  Action.OnGetParameter()(nullptr, extra);
  Session.AddParamstr(extra);
}

// The insert into Table, named for the data service.
void NameInsert(const TVelActionButton& Action, TVelParameters& Session, const QString& Table) {
  Session.SetValue(LdText("会话信息.操作表名"), Table);
  Session.SetValue(LdText("会话信息.操作名称"), LdText("增加"));
  Session.SetValue(QStringLiteral("HCtrlID"), Action.HCtrlIDStr);
}

// Both, in that order.
void AddInsertValues(const TVelActionButton& Action, TVelParameters& Session, const QString& Table) {
  // The insert's keys are written last, so a window value under the same name cannot redirect the
  // insert to another table or operation.
  AddWindowValues(Action, Session);
  NameInsert(Action, Session, Table);
}

QVariant FirstValue(const QVariant& Recordset, const QString& Field) {
  const TVelRecordsetPtr rs = VarToRecordset(Recordset);
  // Yields an invalid value when there is no recordset, row or field; GridRowOf turns that into
  // -1.
  if (!rs || rs->IsEmpty() || !rs->HasField(Field)) return QVariant();
  rs->First();
  return rs->Value(Field);
}

}  // namespace VelLoadFromExcelImpl

using namespace VelLoadFromExcelImpl;

// Removes one leading table name in any letter case: with table "Orders", "orders_code" becomes
// "code", while "code" comes back unchanged.
QString VelStripTablePrefix(const QString& Name, const QString& Table) {
  const QString prefix = Table.toLower() + QLatin1Char('_');
  return Name.startsWith(prefix, Qt::CaseInsensitive) ? Name.mid(prefix.size()) : Name;
}

// ---- spreadsheet import -----------------------------------------------------------

TVelLoadFromExcel::TVelLoadFromExcel() = default;
TVelLoadFromExcel::~TVelLoadFromExcel() = default;

void TVelLoadFromExcel::Initialize() {
  TVelActionButton::Initialize();
  // Keeps the session as the button received it. RowSession starts from this copy, since
  // SessionParam itself is overwritten by each row.
  FAdditionalParam.SetStr(SessionParamstr());
}

TVelActionResult TVelLoadFromExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(LdText("外部程序未传递Grid"));
  TableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // Takes the baseline now if Initialize left it empty; this must happen before the first
  // RowSession clears the session.
  if (FAdditionalParam.Count() == 0) FAdditionalParam.SetStr(SessionParamstr());
  // The button's parameter "允许涂抹=是" shows "涂抹".
  bool allowUpdate = false;
  // The button's own parameter text comes first; the session's copy serves when there is no button
  // info.
  const QString lines = ButtonInfo() ? ButtonInfo()->FParameter : SessionParam.GetValue(LdText("会话信息.操作参数")).toString();
  // Lines are read to the end, so a later line for the same key overrides an earlier one, and any
  // value other than 是 switches the mode off.
  for (const QString& line : lines.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts))
    if (line.section(QLatin1Char('='), 0, 0).trimmed() == LdText("允许涂抹"))
      allowUpdate = line.section(QLatin1Char('='), 1).trimmed() == LdText("是");
  // Created before the window is shown, because the callbacks dereference it, and released once
  // ShowModal has returned.
  FDataAccessor = std::make_unique<TVelDataAccessor>(FunctionSchema());
  TVelLoaderRun run(frm_sys_data_loader);
  Tfrm_sys_data_loader& loader = run.Loader();
  loader.SetGlobalParamstr(GlobalParamstr());
  loader.SetFunctionSchema(FunctionSchema());
  loader.SetAllowUpdateMode(allowUpdate);
  loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
  // The joint callback is an addition: the row-by-row one above is set in either case.
  if (ImportsRowsTogether()) loader.SetOnLoadRows([this](QObject*, std::deque<TVelLoadRow>& rows) { LoadRows(rows); });
  loader.SetOnUpdate([this](QObject*, TVelParameters& p, bool& s, QString& e) { UpdateRow(p, s, e); });
  loader.SetOnBeforeLoad([](QObject*) {});
  loader.FormInit();
  loader.ShowModal();
  FDataAccessor.reset();
  return result;
}

// Rebuilds the session from the baseline for one row. Clearing first keeps a value of the previous
// row from surviving where this row has none.
void TVelLoadFromExcel::RowSession(const TVelParameters& LoadParam) {
  SessionParam.Clear();
  SessionParam.AddParamstr(FAdditionalParam.Str());
  // The row current when the button was pressed names no imported record.
  for (const QString& id : {QStringLiteral("rid"), TableName + QStringLiteral("_rid")})
    if (SessionParam.Exists(id)) SessionParam.SetValue(id, QString());
  // Null when the function has no data object; the sheet's names are then used as they come.
  const TVelDataInfo* data = FunctionSchema() && FunctionSchema()->Datas().Count() > 0 ? FunctionSchema()->Datas().Default() : nullptr;
  for (int i = 0; i < LoadParam.Count(); ++i) {
    QString name = LoadParam.GetName(i);
    // A name the data object knows is replaced by its element's field name; an unknown one is
    // kept.
    if (data)
      if (const TVelElementInfo* e = data->FindElement(name)) name = e->FieldName();
    SessionParam.SetValue(name, LoadParam.GetValueAt(i));
  }
}

void TVelLoadFromExcel::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  // The order matters: RowSession clears the session, so the window's values and the insert's keys
  // can only be added after it.
  RowSession(LoadParam);
  AddInsertValues(*this, SessionParam, TableName);
  Success = ImportRecord(ErrorMsg);
}

// The accessor is given pointers to this object's parameter sets, so changes made to SessionParam
// afterwards reach it without another call.
void TVelLoadFromExcel::UseAccessor() {
  FDataAccessor->GlobalParam = &GlobalParam;
  FDataAccessor->RecordParam = &RecordParam;
  FDataAccessor->SessionParam = &SessionParam;
  FDataAccessor->SetSilenceMode(true);
}

// True for this class itself only. A derived class has its own class name and therefore imports
// row by row, through LoadRow and ImportRecord.
bool TVelLoadFromExcel::ImportsRowsTogether() const { return ClassName() == StaticClassName(); }

// Prepares a session per row, sends the prepared ones in a single call and spreads the answer back
// over Rows. A row whose preparation throws keeps its own message and is not sent.
void TVelLoadFromExcel::LoadRows(std::deque<TVelLoadRow>& Rows) {
  UseAccessor();
  // What every row's session holds before its own values.
  TVelParameters empty;
  // An empty row leaves just the baseline; the window's values and the insert's keys complete the
  // part shared by the rows.
  RowSession(empty);
  AddInsertValues(*this, SessionParam, TableName);
  const QVariant shared = SessionParam.Str();
  // Built while SessionParam holds nothing but the shared values, before the loop puts row values
  // into it.
  TVelLoadRowsBuilder sent(SessionParam, &RecordParam);
  for (int i = 0; i < int(Rows.size()); ++i) {
    TVelLoadRow& row = Rows[size_t(i)];
    try {
      RowSession(row.Values);
      AddInsertValues(*this, SessionParam, TableName);
      // Written again for each row, because RowSession has just cleared it.
      SessionParam.SetValue(LdText("会话信息.数据字典字符串"), FDataAccessor->DataDicString());
      FDataAccessor->PrepareSessionValues();
      // The index in Rows travels with the row. If row 1 of three fails above, 0 and 2 are sent,
      // and the answer still finds its way back to the right rows.
      sent.AddRow(i, SessionParam);
    } catch (const EVelError& e) {
      row.ErrorMsg = e.Message();
    }
  }
  // No row survived preparation, so there is nothing to ask the server.
  if (sent.IsEmpty()) return;
  // The loop left the last row's values in the session; the call must go out with the shared ones.
  SessionParam.Clear();
  SessionParam.AddParamstr(shared);
  if (!FDataAccessor->LoadRows(sent.Rows(), rstno, rststr, rstrs)) {
    // The call failed as a whole: its message goes to the rows that have none of their own yet.
    for (TVelLoadRow& row : Rows)
      if (row.ErrorMsg.isEmpty()) row.ErrorMsg = rststr;
    return;
  }
  // One answer row for every row sent: its refusal, else the stored record.
  const TVelRecordsetPtr answer = VarToRecordset(rstrs);
  const int rowField = answer ? answer->FieldIndex(QStringLiteral("iRow")) : -1;
  const int statusField = answer ? answer->FieldIndex(QStringLiteral("LoadStatus")) : -1;
  if (rowField < 0 || statusField < 0) return;
  // Collects the stored records without the two control fields. columns maps back to the answer:
  // with iRow and LoadStatus at 0 and 1, it starts 2, 3, 4.
  const TVelRecordsetPtr stored = TVelRecordset::Create();
  QVector<int> columns;
  for (int f = 0; f < answer->FieldCount(); ++f) {
    if (f == rowField || f == statusField) continue;
    const TVelFieldDef& def = answer->FieldDef(f);
    stored->AddField(def.Name, def.DataType, def.Size);
    columns << f;
  }
  for (int r = 0; r < answer->RecordCount(); ++r) {
    const int at = answer->ValueAt(r, rowField).toInt();
    // An index outside Rows belongs to no row here and is skipped.
    if (at < 0 || at >= int(Rows.size())) continue;
    TVelLoadRow& row = Rows[size_t(at)];
    // An empty LoadStatus means the row was stored; any text is the reason for its refusal.
    row.ErrorMsg = answer->TextAt(r, statusField);
    row.Success = row.ErrorMsg.isEmpty();
    if (!row.Success) continue;
    QVariantList values;
    for (const int f : std::as_const(columns)) values << answer->ValueAt(r, f);
    stored->AppendRecord(values);
  }
  // The stored records reach the function's grid in one append, after the whole answer has been
  // read.
  if (!stored->IsEmpty()) DBGrid()->GridAppendRecord(VarFromRecordset(stored));
}

// Expects SessionParam to hold the row and the insert's keys already. On refusal the server's text
// is returned and the grid stays unchanged.
bool TVelLoadFromExcel::ImportRecord(QString& ErrorText) {
  UseAccessor();
  SessionParam.SetValue(LdText("会话信息.数据字典字符串"), FDataAccessor->DataDicString());
  if (!FDataAccessor->Insert(rstno, rststr, rstrs)) {
    ErrorText = rststr;
    return false;
  }
  DBGrid()->GridAppendRecord(rstrs);
  return true;
}

// Works in two steps on one session: the record is first located by the row's unique key, then
// updated with the sheet's chosen fields laid over its stored values.
void TVelLoadFromExcel::UpdateRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  QVariant extra;
  if (OnGetParameter()) OnGetParameter()(nullptr, extra);
  RowSession(LoadParam);
  SessionParam.AddParamstr(extra);
  UseAccessor();
  // The constraint given in the global parameters takes precedence over the data object's own.
  QString unique = GlobalParam.GetValue(LdText("数据信息.唯一字符串")).toString();
  if (unique.isEmpty() && FunctionSchema() && FunctionSchema()->Datas().Count() > 0)
    unique = FunctionSchema()->Datas().Default()->UniqueString();
  // A data object without unique elements has the constraint that matches
  // nothing (" WHERE 1 = 0 "): no record could be located by it.
  if (!TVelDataInfo::NamesUniqueKey(unique)) {
    Success = false;
    ErrorMsg = LdText("未发现唯一性约束的定义，无法进行此操作。");
    return;
  }
  SessionParam.SetValue(LdText("会话信息.操作表名"), TableName);
  // This operation name makes the call a lookup; it is replaced by 修改 before the update.
  SessionParam.SetValue(LdText("会话信息.操作名称"), LdText("记录定位"));
  // Located by the row's key values alone: no record id goes along.
  RecordParam.Clear();
  QVariant located;
  // A failed query and an empty result are treated alike: without a located record nothing is
  // changed.
  const TVelRecordsetPtr found = FDataAccessor->Query(rstno, rststr, located) ? VarToRecordset(located) : TVelRecordsetPtr();
  if (!found || found->IsEmpty()) {
    Success = false;
    ErrorMsg = LdText("未在数据库中发现与当前记录相对应的信息，无法进行此操作。");
    return;
  }
  // Only the chosen fields keep the sheet's values; the others are the
  // stored record's.
  const QStringList& chosen = frm_sys_data_loader ? frm_sys_data_loader->OverrideFields() : QStringList();
  found->First();
  // The record changed is the one located (its id and stamp), whatever row
  // of the list was current when the button was pressed.
  RecordParam.Clear();
  for (int f = 0; f < found->FieldCount(); ++f) {
    const QString full = found->FieldDef(f).Name;
    const QString name = VelStripTablePrefix(full, TableName);
    // RecordParam receives the stored value of each field, chosen or not, so it describes the
    // record as it was before the update.
    RecordParam.SetValue(name, found->Value(f));
    // A field may be chosen with or without its table prefix. With only "price" chosen, the
    // sheet's price stays in the session, while a "name" read from the sheet is replaced by the
    // stored one below.
    if (chosen.contains(name, Qt::CaseInsensitive) || chosen.contains(full, Qt::CaseInsensitive)) continue;
    SessionParam.SetValue(name, found->Value(f));
  }
  // RowSession blanked any inherited id, so the located record's id is set here, from the prefixed
  // field if there is one, else from "rid".
  SessionParam.SetValue(QStringLiteral("rid"), found->HasField(TableName + QStringLiteral("_rid"))
                                                   ? found->Value(TableName + QStringLiteral("_rid"))
                                                   : found->Value(QStringLiteral("rid")));
  SessionParam.SetValue(LdText("会话信息.操作表名"), TableName);
  SessionParam.SetValue(LdText("会话信息.操作名称"), LdText("修改"));
  SessionParam.SetValue(QStringLiteral("HCtrlID"), HCtrlIDStr);
  Success = FDataAccessor->Update(rstno, rststr, rstrs);
  ErrorMsg = Success ? QString() : rststr;
  if (!Success) return;
  const QString ridField = TableName + QStringLiteral("_rid");
  // The updated record may not be in the list; row is then -1 and the grid is left alone, though
  // the update itself has succeeded.
  const int row = GridRowOf(DBGrid(), ridField, FirstValue(rstrs, ridField));
  if (auto* grid = qobject_cast<TVELDBGrids*>(DBGrid()->GridObject()); grid && row >= 0) {
    grid->BeginUpdate();
    // GridRowOf counts from 0 and the grid from 1, so view row 0 is passed as 1.
    grid->_UpdateRecord(rstrs, row + 1);
    grid->EndUpdate();
  }
}

// ---- pivot import -------------------------------------------------------------------

std::unique_ptr<TVelGridInfo> VelGridInfoOfControl(const TVELDBGrids* Grid) {
  auto info = std::make_unique<TVelGridInfo>();
  info->SetName(QStringLiteral("Default"));
  for (const TVelGridColumn& c : std::as_const(Grid->Columns())) {
    // Unnamed, hidden and selection columns are left out, and of two columns with the same field
    // the first is kept.
    if (c.FieldName.isEmpty() || !c.Visible || c.FieldName.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0 ||
        info->FindColumn(c.FieldName))
      continue;
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(c.FieldName);
    column->SetCaption(c.Title);
    column->SetVisible(true);
    column->SetWidth(c.Width);
    column->SetLength(c.ColLength);
    // A column of unknown type is treated as text.
    column->SetDataType(c.DataType == TVelFieldType::ftUnknown ? dtString : FieldTypeToDataType(c.DataType));
    info->AddColumn(std::move(column));
  }
  return info;
}

TVelPivotLoadFromExcel::TVelPivotLoadFromExcel() = default;
TVelPivotLoadFromExcel::~TVelPivotLoadFromExcel() = default;

void TVelPivotLoadFromExcel::Initialize() {
  TVelActionButton::Initialize();
  // The baseline from which LoadRow rebuilds the session for each sheet row.
  FAdditionalParam.SetStr(SessionParamstr());
}

// Must run while SessionParam still holds the button's values, before the first LoadRow clears
// them. Lists are given one entry a line; blank lines are dropped.
void TVelPivotLoadFromExcel::ReadPivotConfig() {
  const auto lines = [this](const char* key) {
    QStringList list;
    for (const QString& line : SessionParam.GetValue(QString::fromLatin1(key)).toString().split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts))
      if (!line.trimmed().isEmpty()) list << line.trimmed();
    return list;
  };
  FGroupByColumns = lines("PivotConfig_GroupByColumns");
  // Only the first pivot column counts; value(0) gives an empty string when none is configured.
  FPivotColumn = lines("PivotConfig_PivotColumns").value(0);
  FDisplayColumn = SessionParam.GetValue(QStringLiteral("PivotConfig_DisplayColumn")).toString().trimmed();
  FPivotMappings = lines("PivotConfig_PivotMappings");
}

TVelActionResult TVelPivotLoadFromExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  auto* grid = DBGrid() ? qobject_cast<TVELDBGrids*>(DBGrid()->GridObject()) : nullptr;
  if (!grid) throw EVelError(LdText("外部程序未传递Grid"));
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (FAdditionalParam.Count() == 0) FAdditionalParam.SetStr(SessionParamstr());
  ReadPivotConfig();
  FDataAccessor = std::make_unique<TVelDataAccessor>(FunctionSchema());
  // The loader shows the screen's own layout: group columns and one
  // column per pivot value.
  const std::unique_ptr<TVelGridInfo> layout = VelGridInfoOfControl(grid);
  {
    // The inner block ends the loader run before the accessor is released. layout is declared
    // outside it, because the loader receives only a raw pointer to it.
    TVelLoaderRun run(frm_sys_data_loader);
    Tfrm_sys_data_loader& loader = run.Loader();
    loader.SetGlobalParamstr(GlobalParamstr());
    loader.SetFunctionSchema(FunctionSchema());
    loader.SetTemplateGridInfo(layout.get());
    loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
    loader.SetOnBeforeLoad([](QObject*) {});
    loader.FormInit();
    loader.ShowModal();
  }
  FDataAccessor.reset();
  return result;
}

// Turns one sheet row into one insert for each filled pivot cell. With mappings "q1=East" and
// "q2=West", a row with q1 = 5 and q2 empty gives a single record: pivot column East, display
// column 5, plus the group columns.
void TVelPivotLoadFromExcel::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  SessionParam.Clear();
  SessionParam.AddParamstr(FAdditionalParam.Str());
  for (const QString& id : {QStringLiteral("rid"), FTableName + QStringLiteral("_rid")})
    if (SessionParam.Exists(id)) SessionParam.SetValue(id, QString());
  const auto rowValue = [&](const QString& field) {
    // The value is looked up under the plain name first and, if that is missing or empty, under
    // the name with the table prefix.
    const QVariant v = LoadParam.GetValue(field);
    return VarIsEmptyOrNull(v) || v.toString().isEmpty() ? LoadParam.GetValue(FTableName + QLatin1Char('_') + field) : v;
  };
  for (const QString& column : std::as_const(FGroupByColumns)) SessionParam.SetValue(VelStripTablePrefix(column, FTableName), rowValue(column));
  AddWindowValues(*this, SessionParam);
  // A row without any filled pivot cell makes no insert and so ends unsuccessful with an empty
  // message.
  Success = false;
  ErrorMsg.clear();
  FDataAccessor->GlobalParam = &GlobalParam;
  FDataAccessor->RecordParam = &RecordParam;
  FDataAccessor->SessionParam = &SessionParam;
  FDataAccessor->SetSilenceMode(true);
  for (const QString& mapping : std::as_const(FPivotMappings)) {
    // The part before the first "=" is the sheet's field; everything after it is the pivot value,
    // so "a=b=c" gives field "a" and value "b=c".
    const QString field = mapping.section(QLatin1Char('='), 0, 0);
    const QVariant value = LoadParam.GetValue(field);
    if (VarIsEmptyOrNull(value) || value.toString().isEmpty()) continue;
    // The session is not cleared between mappings: the group values stay, while the pivot and
    // display values are overwritten each time.
    SessionParam.SetValue(VelStripTablePrefix(FPivotColumn, FTableName), mapping.section(QLatin1Char('='), 1));
    SessionParam.SetValue(VelStripTablePrefix(FDisplayColumn, FTableName), value);
    NameInsert(*this, SessionParam, FTableName);
    Success = FDataAccessor->Insert(rstno, rststr, rstrs);
    ErrorMsg = Success ? QString() : rststr;
    if (Success) AddToRepository(rstrs);
    // Lets the window repaint and react between the inserts of one row.
    QApplication::processEvents();
  }
}

// ---- XML import ------------------------------------------------------------------

TVelActionResult TVelLoadFromXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(LdText("外部程序未传递Grid"));
  // Needed before the window opens: ReadXmlFile builds its field prefix from it, and
  // LoadThroughService names the insert with it.
  TableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TVelLoaderRun run(frm_sys_data_loader);
  Tfrm_sys_data_loader& loader = run.Loader();
  loader.SetGlobalParamstr(GlobalParamstr());
  loader.SetFunctionSchema(FunctionSchema());
  loader.SetOnOpen([this](QObject*, TVELDBGrids* grid) { OpenXml(grid); });
  loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
  loader.FormInit();
  loader.ShowModal();
  return result;
}

void TVelLoadFromXml::OpenXml(TVELDBGrids* Grid) {
  const QString file = VelFileDialogs::OpenFileName(nullptr, LdText("请选择需要装入的XML文件"), LdText("XML文件(*.xml *.txt)|*.xml;*.txt"));
  // A cancelled dialog leaves the grid as it was.
  if (!file.isEmpty()) ReadXmlFile(file, Grid);
}

// Reads the file by nesting depth: the root is at 1, each element at 2 is a record, each at 3 a
// field. With table "Orders", a record's <code>A1</code> fills field "Orders_code" with A1. The
// grid receives the rows only when the whole file has been read, so an error keeps its former
// content.
void TVelLoadFromXml::ReadXmlFile(const QString& FileName, TVELDBGrids* Grid) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(LdText("无法打开文件 %1：%2").arg(FileName, f.errorString()));
  const QString text = VelDecodeXmlBytes(f.readAll());
  const TVelRecordsetPtr rows = Grid->DataSet() ? Grid->DataSet()->CloneStructure() : TVelRecordset::Create();
  const QString prefix = TableName + QLatin1Char('_');
  QXmlStreamReader x(text);
  int depth = 0;
  int records = 0;
  QString element;
  QString value;
  auto fail = [&](const QString& why) { throw EVelError(LdText("XML文件读取失败：") + why); };
  // Checked before the first token is read, so a text beyond the bounds is refused without being
  // parsed.
  if (const QString beyond = VelXmlBoundsError(text, QFileInfo(FileName).fileName()); !beyond.isNull()) fail(beyond);
  while (!x.atEnd()) {
    const QXmlStreamReader::TokenType t = x.readNext();
    // fail throws, so reading stops at the declaration, before any record that could use entities
    // declared there.
    if (t == QXmlStreamReader::DTD) fail(LdText("文件中含有文档类型声明"));
    // A malformed file produces this token before the loop can end, so a broken file is not
    // mistaken for a complete one.
    if (t == QXmlStreamReader::Invalid)
      fail(LdText("第 %1 行第 %2 列：%3").arg(x.lineNumber()).arg(x.columnNumber()).arg(x.errorString()));
    if (t == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 2) {
        rows->Append();
        ++records;
        // Updates the state text at records 1, 51, 101 and so on, not for each one.
        if (records % 50 == 1 && frm_sys_data_loader) frm_sys_data_loader->SetStateString(LdText("正在读取数据 (%1)").arg(records));
      } else if (depth == 3) {
        element = x.name().toString();
        value.clear();
      }
    } else if (t == QXmlStreamReader::Characters && depth == 3) {
      // One field's text can arrive in several pieces, for example around a CDATA section, so it
      // is appended. Text of elements nested deeper is skipped.
      value += x.text();
    } else if (t == QXmlStreamReader::EndElement) {
      // depth still counts the element being closed here; it is lowered only after this branch.
      if (depth == 3) {
        // Elements without a matching field are ignored, and an empty element leaves its field
        // null for the defaults below.
        const int field = rows->FieldIndex(prefix + element);
        if (field >= 0 && !value.isEmpty())
          rows->SetValue(field, TVelRecordset::ConvertForField(rows->FieldDef(field).DataType, value, rows->FieldDef(field).Name));
      } else if (depth == 2) {
        // Defaults for what the record left out.
        for (int field = 0; field < rows->FieldCount(); ++field) {
          const TVelFieldDef& def = rows->FieldDef(field);
          // LoadStatus is exempt from the defaults and stays null if the file did not fill it.
          if (!rows->IsNull(field) || def.Name.compare(QStringLiteral("LoadStatus"), Qt::CaseInsensitive) == 0) continue;
          // Numbers become 0, booleans false and texts an empty, non-null string; other types,
          // such as dates, stay null.
          if (VelFieldTypeIsNumeric(def.DataType)) rows->SetValue(field, 0);
          else if (def.DataType == TVelFieldType::ftBoolean) rows->SetValue(field, false);
          else if (VelFieldTypeIsText(def.DataType)) rows->SetValue(field, QString(QLatin1String("")));
        }
        rows->Post();
      }
      --depth;
    }
  }
  Grid->Set_RecordSet(VarFromRecordset(rows));
  if (frm_sys_data_loader) frm_sys_data_loader->SetStateString(QString());
}

bool TVelLoadFromXml::LoadThroughService(const TVelParameters& LoadParam, bool WithWindowValues, QString& ErrorMsg) {
  // Starts from an empty session, not from the button's. The row's values are written last, so
  // they win over a window value of the same name.
  SessionParam.Clear();
  if (WithWindowValues) AddWindowValues(*this, SessionParam);
  NameInsert(*this, SessionParam, TableName);
  // The service is given field names without the table prefix, as in "code" for "orders_code".
  for (int i = 0; i < LoadParam.Count(); ++i)
    SessionParam.SetValue(VelStripTablePrefix(LoadParam.GetName(i), TableName), LoadParam.GetValueAt(i));
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  // The parameter sets travel as strings, so the session has to be complete before this call.
  const int answer = data.load(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
  ErrorMsg = rststr;
  // A "load" that answers with a message has not stored the row.
  return answer == 1 && rststr.isEmpty();
}

void TVelLoadFromXml::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  Success = LoadThroughService(LoadParam, true, ErrorMsg);
  // rstrs holds the service's answer to this very row, and it is appended only once the row is
  // stored.
  if (Success) DBGrid()->GridAppendRecord(rstrs);
}
