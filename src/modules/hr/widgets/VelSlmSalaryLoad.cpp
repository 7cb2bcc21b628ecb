/*
 * Turns each line of a loaded workbook into one salary record per item column. Execute builds the
 * column layout from the list's default grid, opens the loader window modally and hands it LoadRow
 * as callback. For each item, LoadRow has ItemSession rebuild the shared SessionParam and
 * RecordParam, looks for a stored record and then updates or inserts. The data accessor works on
 * those same parameter sets, so the order in which they are filled matters. A line that runs to
 * its end finishes by refreshing its employee's row in the list.
 */
#include "modules/hr/widgets/VelSlmSalaryLoad.h"

#include "actions/VelDataAccessor.h"
#include "actions/widgets/VelMessageBox.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "workflow/widgets/VelLoadFromExcel.h"

#include <QSet>

namespace VelSlmSalaryLoadImpl {

QString LT(const char* utf8) { return QString::fromUtf8(utf8); }

// Text in single quotes, inner quotes doubled.
QString Quoted(const QVariant& Value) {
  // A local copy is needed because replace changes the string in place. O'Neil becomes 'O''Neil'.
  QString text = Value.toString();
  return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The fields that tell one row of the salary list from another: the
// employee and the period.
const char* const KeyFields[] = {"sEmpCode", "sPeriodYear", "sPeriodNo"};

}  // namespace VelSlmSalaryLoadImpl

using namespace VelSlmSalaryLoadImpl;

// Constructor and destructor are defined here because the header only forward-declares the
// accessor and message box types, and unique_ptr needs them complete to delete them.
Tslm_salary_LoadFromExcel::Tslm_salary_LoadFromExcel() = default;
Tslm_salary_LoadFromExcel::~Tslm_salary_LoadFromExcel() = default;

void Tslm_salary_LoadFromExcel::Initialize() {
  TVelActionButton::Initialize();
  // Keeps the session as it stands now; ItemSession starts each item from this copy after clearing
  // SessionParam.
  FAdditionalParam.SetStr(SessionParamstr());
}

// With Table "T", a value named "T_mAmt_Bonus" yields "Bonus", while a bare "T_mAmt_" is skipped
// because no item name follows the prefix.
QStringList Tslm_salary_LoadFromExcel::ItemNames(const TVelParameters& Line, const QString& Table) {
  const QString head = Table + QStringLiteral("_mAmt_");
  QStringList items;
  for (int i = 0; i < Line.Count(); ++i)
    if (Line.GetName(i).startsWith(head, Qt::CaseInsensitive) && Line.GetName(i).size() > head.size()) items << Line.GetName(i).mid(head.size());
  return items;
}

std::unique_ptr<TVelGridInfo> Tslm_salary_LoadFromExcel::LoaderGrid() {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("SalaryLoader"));
  const TVelGridInfo* source = FunctionSchema() ? FunctionSchema()->Grids().Default() : nullptr;
  const QString head = TableName + QStringLiteral("_mAmt_");
  TVelRecordsetPtr listed = DBGrid() ? DBGrid()->GridDataSet() : TVelRecordsetPtr();
  bool itemColumns = false;
  for (int f = 0; listed && f < listed->FieldCount(); ++f) itemColumns = itemColumns || listed->FieldDef(f).Name.startsWith(head, Qt::CaseInsensitive);
  // Also reached when there is no list dataset at all, since the scan above then never runs.
  if (!itemColumns) listed = ItemColumns();
  for (int i = 0; source && i < source->ColumnCount(); ++i) {
    const TVelGridColumnInfo* column = source->Column(i);
    if (!column->MultiColumn()) {
      auto copy = std::make_unique<TVelGridColumnInfo>();
      copy->Assign(*column);
      grid->AddColumn(std::move(copy));
      continue;
    }
    // One column per item of the list ("<table>_mAmt_<item>"), titled by
    // the item.
    for (int f = 0; listed && f < listed->FieldCount(); ++f) {
      const QString field = listed->FieldDef(f).Name;
      if (!field.startsWith(head, Qt::CaseInsensitive) || field.size() <= head.size()) continue;
      auto item = std::make_unique<TVelGridColumnInfo>();
      item->Assign(*column);
      // The copy comes from the multi-column definition, so both multi-column settings are cleared
      // to leave an ordinary column bound to one field.
      item->SetMultiColumn(false);
      item->SetMultiColumnBy(QString());
      // The field keeps its full "<table>_mAmt_<item>" name, the pattern by which ItemNames
      // recognises item values; only the caption is shortened.
      item->SetFullName(field);
      item->SetCaption(field.mid(head.size()));
      grid->AddColumn(std::move(item));
    }
  }
  return grid;
}

TVelRecordsetPtr Tslm_salary_LoadFromExcel::ItemColumns() {
  // The list has not been queried yet: its columns from a query that
  // finds nobody.
  TVelParameters session, record;
  session.AddParamstr(SessionParamstr());
  session.SetValue(LT("会话信息.操作表名"), TableName);
  session.SetValue(LT("会话信息.操作名称"), LT("查询"));
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE %1.sEmpCode = ''").arg(TableName));
  TVelDataAccessor accessor(FunctionSchema());
  accessor.GlobalParam = &GlobalParam;
  accessor.RecordParam = &record;
  accessor.SessionParam = &session;
  accessor.SetSilenceMode(true);
  int no = 0;
  QString text;
  QVariant rows;
  // A refused query gives null, and LoaderGrid then adds no item columns.
  return accessor.Query(no, text, rows) ? VarToRecordset(rows) : TVelRecordsetPtr();
}

TVelActionResult Tslm_salary_LoadFromExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(LT("外部程序未传递Grid"));
  // Must be set before LoaderGrid runs, which builds its field prefix from it, as LoadRow does
  // later.
  TableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (FAdditionalParam.Count() == 0) FAdditionalParam.SetStr(SessionParamstr());
  // The question's "不再提示" answer, the loader and the accessor live for
  // this press only.
  FMessageBox = std::make_unique<TVelMessageBox>();
  FDataAccessor = std::make_unique<TVelDataAccessor>(FunctionSchema());
  // Declared outside the block so that it outlives the loader run, which is given only a raw
  // pointer to it.
  const std::unique_ptr<TVelGridInfo> columns = LoaderGrid();
  {
    TVelLoaderRun run(frm_sys_data_loader);
    Tfrm_sys_data_loader& loader = run.Loader();
    loader.SetGlobalParamstr(GlobalParamstr());
    loader.SetFunctionSchema(FunctionSchema());
    loader.SetTemplateGridInfo(columns.get());
    // The callback uses FDataAccessor and FMessageBox, so both are released only after the block
    // has ended the run.
    loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
    loader.FormInit();
    loader.ShowModal();
  }
  FDataAccessor.reset();
  FMessageBox.reset();
  return result;
}

// Later layers override earlier ones: the saved session, the extra parameters, the line's values,
// and last the item, its amount and the table name.
void Tslm_salary_LoadFromExcel::ItemSession(const TVelParameters& LoadParam, const QVariant& Extra, const QString& Item) {
  SessionParam.Clear();
  SessionParam.AddParamstr(FAdditionalParam.Str());
  // The row current when the button was pressed names no loaded record.
  for (const QString& id : {QStringLiteral("rid"), TableName + QStringLiteral("_rid")})
    if (SessionParam.Exists(id)) SessionParam.SetValue(id, QString());
  SessionParam.AddParamstr(Extra);
  for (int i = 0; i < LoadParam.Count(); ++i)
    SessionParam.SetValue(VelStripTablePrefix(LoadParam.GetName(i), TableName), LoadParam.GetValueAt(i));
  SessionParam.SetValue(QStringLiteral("sItem"), Item);
  SessionParam.SetValue(QStringLiteral("mAmt"), LoadParam.GetValue(TableName + QStringLiteral("_mAmt_") + Item));
  SessionParam.SetValue(LT("会话信息.操作表名"), TableName);
  SessionParam.SetValue(QStringLiteral("HCtrlID"), HCtrlIDStr);
  // Emptied so that the old values of a previously updated item are not sent along with this one.
  RecordParam.Clear();
  FDataAccessor->GlobalParam = &GlobalParam;
  FDataAccessor->RecordParam = &RecordParam;
  FDataAccessor->SessionParam = &SessionParam;
}

// Needs ItemSession to have run for the item. It leaves the operation name at "记录定位", so the
// caller must set its own before storing.
TVelRecordsetPtr Tslm_salary_LoadFromExcel::LocateItem() {
  SessionParam.SetValue(LT("会话信息.操作名称"), LT("记录定位"));
  QVariant located;
  const TVelRecordsetPtr found = FDataAccessor->Query(rstno, rststr, located) ? VarToRecordset(located) : TVelRecordsetPtr();
  return found && !found->IsEmpty() ? found : TVelRecordsetPtr();
}

void Tslm_salary_LoadFromExcel::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  QVariant extra;
  if (OnGetParameter()) OnGetParameter()(nullptr, extra);
  const QStringList items = ItemNames(LoadParam, TableName);
  if (items.isEmpty()) {
    Success = false;
    ErrorMsg = LT("未发现工资项的定义");
    return;
  }
  QString unique = GlobalParam.GetValue(LT("数据信息.唯一字符串")).toString();
  if (unique.isEmpty() && FunctionSchema() && FunctionSchema()->Datas().Count() > 0)
    unique = FunctionSchema()->Datas().Default()->UniqueString();
  // Without a unique string no lookup is made: no question is asked and each item is inserted.
  const bool locate = !unique.trimmed().isEmpty();
  // The items stored before this line: the first stored item makes the
  // server compute the employee's other items (their records appear), which
  // are then the line's own, not records to ask about.
  QSet<QString> existing;
  // This pass must finish before anything is stored. Say a line has items A and B, neither stored:
  // inserting A may make the server create B, and B is then updated without a question because it
  // is not in this set.
  if (locate)
    for (const QString& item : items) {
      ItemSession(LoadParam, extra, item);
      if (LocateItem()) existing << item;
    }
  for (const QString& item : items) {
    ItemSession(LoadParam, extra, item);
    if (existing.contains(item)) {
      const QString question = LT("当前记录已经存在，是否需要覆盖？");
      // Any answer other than 1 ends the line here, so its remaining items are not stored and the
      // list is not refreshed.
      if (FMessageBox->Show(1, question, mbiQuestion) != 1) {
        Success = false;
        ErrorMsg = LT("当前记录已经存在。");
        return;
      }
    }
    // Looked up again instead of reusing the first pass, since storing an earlier item may have
    // created this record in the meantime.
    const TVelRecordsetPtr found = locate ? LocateItem() : TVelRecordsetPtr();
    FDataAccessor->SetSilenceMode(true);
    if (found) {
      found->First();
      // The stored record's values as they were (the service checks
      // nobody changed it since).
      for (int f = 0; f < found->FieldCount(); ++f) RecordParam.SetValue(VelStripTablePrefix(found->FieldDef(f).Name, TableName), found->Value(f));
      const QString rid = TableName + QStringLiteral("_rid");
      // Fills the row id that ItemSession blanked, taking the table-prefixed column when the
      // result has one.
      SessionParam.SetValue(QStringLiteral("rid"), found->HasField(rid) ? found->Value(rid) : found->Value(QStringLiteral("rid")));
      SessionParam.SetValue(LT("会话信息.操作名称"), LT("修改"));
      Success = FDataAccessor->Update(rstno, rststr, rstrs);
      ErrorMsg = Success ? QString() : rststr;
      continue;
    }
    SessionParam.SetValue(LT("会话信息.操作名称"), LT("增加"));
    Success = FDataAccessor->Insert(rstno, rststr, rstrs);
    ErrorMsg = Success ? QString() : rststr;
    if (!Success) return;
  }
  RefreshListRow();
}

// Relies on the session left by the last stored item, whose employee and period identify the row.
void Tslm_salary_LoadFromExcel::RefreshListRow() {
  QStringList where, fields;
  QVariantList values;
  // The employee and period as the server stored them (the sheet's name
  // and department may differ from the employee file's).
  for (const char* key : KeyFields) {
    const QString field = QString::fromLatin1(key);
    const QVariant value = SessionParam.GetValue(field);
    where << QStringLiteral("%1.%2 = %3").arg(TableName, field, Quoted(value));
    fields << TableName + QLatin1Char('_') + field;
    values << value.toString();
  }
  SessionParam.SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")));
  SessionParam.SetValue(LT("会话信息.操作名称"), LT("查询"));
  RecordParam.Clear();
  QVariant rows;
  // A refused or empty answer leaves the list as it was and does not alter the line's reported
  // result.
  if (!FDataAccessor->Query(rstno, rststr, rows)) return;
  const TVelRecordsetPtr returned = VarToRecordset(rows);
  if (!returned || returned->IsEmpty()) return;
  const TVelRecordsetPtr listed = DBGrid()->GridDataSet();
  int row = -1;
  for (int r = 0; listed && row < 0 && r < listed->RecordCount(); ++r) {
    bool same = true;
    for (int k = 0; same && k < fields.size(); ++k) {
      const int at = listed->FieldIndex(fields[k]);
      // A key column missing from the list counts as a mismatch, so the record is then appended.
      same = at >= 0 && listed->TextAt(r, at) == values[k].toString();
    }
    if (same) row = r;
  }
  auto* grid = qobject_cast<TVELDBGrids*>(DBGrid()->GridObject());
  if (grid) grid->BeginUpdate();
  // The index found above counts from 0 and the grid is passed one more: the first row, 0, goes as
  // 1.
  if (grid && row >= 0) grid->_UpdateRecord(rows, row + 1);
  else DBGrid()->GridAppendRecord(rows);
  if (grid) grid->EndUpdate();
}
