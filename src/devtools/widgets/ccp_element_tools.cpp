/*
 * Adds element rows to a data object and opens the check form for the object on display. New rows
 * come either from the system fields a table still lacks or from rows picked in a lookup, which
 * are copied or entered as references. Both ways first save the object's names in fields, because
 * their loops clear SessionParam, then build one session per new row and hand it to InsertElement.
 * A refused insert stops the loop, and rows added before it remain.
 */
#include "devtools/widgets/ccp_element_tools.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/VelDataTypes.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "core/VelTableSchema.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "devtools/widgets/ccp_data_check_frm.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelLookupProvider.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace CcpElementTools {

QString ET(const char* utf8) { return QString::fromUtf8(utf8); }

// A value naming the data object of the element list: the session's own,
// else the data object row's on the data object's element page, else the
// current element row's (a list of every element).
QString ObjectValue(const TVelParameters& Session, const TVelParameters& Record, const char* Name) {
  // For sDataName the order is the session's sDataName, the session's sys_data_sDataName, then the
  // record's sDataName. An empty text counts as absent, so the search goes on past it.
  for (const QString& value : {Session.GetValue(ET(Name)).toString(), Session.GetValue(ET("sys_data_") + ET(Name)).toString(),
                               Record.GetValue(ET(Name)).toString()})
    if (!value.isEmpty()) return value;
  return QString();
}

// Inserts the session's row into the element table; the stored row is
// appended to the grid. False when refused (the proxy has said why).
bool InsertElement(Tcio_sys_data& Proxy, const TVelBaseAction& Action, const TVelParameters& Session, IVelActionGrid* Grid) {
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Takes the session as a parameter but the global and record strings from the action, so callers
  // have to fill only the session for each row.
  if (Proxy.insert(Action.GlobalParamstr(), Action.RecordParamstr(), Session.Str(), rstno, rststr, rstrs) == 0) return false;
  if (Grid) Grid->GridAppendRecord(rstrs);
  return true;
}

}  // namespace CcpElementTools

using CcpElementTools::ET;

// Runs in three steps: ask for the table, let the user choose among the missing fields, insert the
// chosen ones. SelectSystemFields reports its result only through FAddFields, and an empty list
// ends the action.
TVelActionResult Tccp_element_add_system_fields::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = SessionParam.GetValue(ET("会话信息.操作表名")).toString();
  FDataName = CcpElementTools::ObjectValue(SessionParam, RecordParam, "sDataName");
  FTargetTableName = CcpElementTools::ObjectValue(SessionParam, RecordParam, "sTableName");
  // Starts with the object's own table, but the user may enter another. The name entered decides
  // both which existing elements are compared and where the new ones belong.
  if (!InputTextBox(ET("表名"), ET("请输入需要添加系统字段的表名："), FTargetTableName, 60, false)) return result;
  // InsertSystemFields clears SessionParam for each field and still needs sSystem from the
  // original session.
  FBackupParam = std::make_unique<TVelParameters>(SessionParam.Str());
  FAddFields.clear();
  // The destructor runs on every way out, including the early return and an exception, so the
  // backup and the chosen fields never outlast one run.
  struct TFree {
    Tccp_element_add_system_fields* Action;
    ~TFree() {
      Action->FBackupParam.reset();
      Action->FAddFields.clear();
    }
  } free{this};
  SelectSystemFields();
  if (FAddFields.isEmpty()) return result;
  ExecuteWithProgress(ET("添加..."), int(FAddFields.size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { InsertSystemFields(Indicator); });
  return result;
}

// Compares the system fields with the elements already stored for this data object and table,
// ignoring case, and offers the ones not found. FAddFields stays empty after a refused query, a
// cancelled choice or when nothing is missing.
void Tccp_element_add_system_fields::SelectSystemFields() {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // Works on a copy, so the where string and the query operation do not end up in SessionParam.
  TVelParameters session(SessionParam.Str());
  session.SetValue(ET("wherestr"),
                   ET(" WHERE sDataName  = ") + VelSqlLiteral(FDataName) + ET("   AND sTableName = ") + VelSqlLiteral(FTargetTableName));
  session.SetValue(ET("会话信息.操作名称"), ET("查询"));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // Result columns carry the table name as prefix. Without a recordset or this column the index is
  // -1, the inner loop never touches rows, and every system field is offered as missing.
  const int field = rows ? rows->FieldIndex(FTableName + ET("_sFieldName")) : -1;
  QStringList missing;
  const TVelSystemFields& system = SystemFields();
  for (int i = 0; i < system.Count(); ++i) {
    const QString name = system.Item(i)->FieldName();
    bool present = false;
    for (int r = 0; field >= 0 && r < rows->RecordCount() && !present; ++r)
      present = rows->TextAt(r, field).compare(name, Qt::CaseInsensitive) == 0;
    if (!present) missing << name;
  }
  if (missing.isEmpty()) {
    VelDialogs::ShowInfo(ET("当前表中没有需要添加的系统字段。"));
    return;
  }
  QStringList chosen;
  if (SelectMultipleItems(ET("系统字段"), ET("请选择需要添加的系统字段"), missing, chosen)) FAddFields = chosen;
}

void Tccp_element_add_system_fields::InsertSystemFields(TVelProgressIndicator* Indicator) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  const int count = int(FAddFields.size());
  for (int i = 0; i < count; ++i) {
    Indicator->SetText(ET("正在添加字段 (%1 / %2)").arg(i + 1).arg(count));
    if (Indicator->Abort()) return;
    const TVelFieldInfo* f = SystemFields().Find(FAddFields.at(i));
    // A name that is not found is passed over without a progress step.
    if (!f) continue;
    // This field gets the fixed full name selectcol below. Any other is named after its table:
    // target T and field sName give T_sName.
    const bool selectcol = f->FieldName().compare(ET("bReserve"), Qt::CaseInsensitive) == 0;
    // Starts each field from an empty session, so no value of the previous one carries over; from
    // here on sSystem can only be read from the backup or the record.
    SessionParam.Clear();
    const std::initializer_list<std::pair<const char*, QVariant>> values{
        {"sSystem", CcpElementTools::ObjectValue(*FBackupParam, RecordParam, "sSystem")},
        {"sDataName", FDataName},
        {"sCaption", f->Caption()},
        {"sTableName", FTargetTableName},
        {"sFieldName", f->FieldName()},
        {"sDataType", DataTypeToName(f->DataType())},
        {"iMaxLength", f->Size()},
        {"sInteractive", ET("隐藏")},
        {"sIsAK", ET("否")},
        {"sIsIndex", ET("否")},
        {"sSection", ET("内部")},
        {"sAttribute", ET("缺省")},
        {"sGroup", ET("内部信息")},
        {"sVisible", ET("否")},
        {"sIsClassify", ET("否")},
        {"sIsPivot", ET("否")},
        {"sStatistics", ET("普通")},
        {"iWidth", 80},
        {"iDispPrecision", f->Precision()},
        {"sCanBeSave", ET("否")},
        {"sFullName", selectcol ? ET("selectcol") : FTargetTableName + ET("_") + f->FieldName()},
        {"会话信息.操作表名", FTableName},
        {"会话信息.操作名称", ET("增加")}};
    for (const auto& [name, value] : values) SessionParam.SetValue(ET(name), value);
    if (!CcpElementTools::InsertElement(proxy, *this, SessionParam, DBGrid())) return;
    Indicator->StepIt();
  }
}

Tccp_element_copy::Tccp_element_copy() = default;
// Deleting the lookup provider needs the complete TVelLookupProvider type, which is included in
// this file.
Tccp_element_copy::~Tccp_element_copy() = default;

// Remembers the target object, lets the user pick source rows in the lookup and keeps them in
// FSelectedRec for the insert loop. Cancelling the lookup adds nothing.
TVelActionResult Tccp_element_copy::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = SessionParam.GetValue(ET("会话信息.操作表名")).toString();
  FSystemName = CcpElementTools::ObjectValue(SessionParam, RecordParam, "sSystem");
  FDataName = CcpElementTools::ObjectValue(SessionParam, RecordParam, "sDataName");
  FTargetTableName = CcpElementTools::ObjectValue(SessionParam, RecordParam, "sTableName");
  // Created on first use and kept for later runs, so the global parameters are handed over only
  // once.
  if (!FLookupProvider) {
    FLookupProvider = std::make_unique<TVelLookupProvider>();
    FLookupProvider->SetGlobalParamstr(GlobalParamstr());
  }
  TVelRecordsetPtr chosen;
  if (!FLookupProvider->LookupRows(ET("选择"), ActionInfo().Session(), QString(), chosen) || !chosen) return result;
  FSelectedRec = chosen;
  ExecuteWithProgress(ET("添加..."), FSelectedRec->RecordCount(),
                      [this](TVelProgressIndicator* Indicator, QObject*) { InsertElements(Indicator); });
  return result;
}

void Tccp_element_copy::CopyElements(TVelProgressIndicator* Indicator) { InsertChosen(Indicator, false); }

// Shared by copying and referencing, which differ only in the flag. Each chosen row is copied
// column by column into a fresh session, then the values that tie it to the target object are
// written over the copied ones.
void Tccp_element_copy::InsertChosen(TVelProgressIndicator* Indicator, bool Reference) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  const int count = FSelectedRec->RecordCount();
  for (int r = 0; r < count; ++r) {
    Indicator->SetText(ET("正在复制字段定义 (%1 / %2)").arg(r + 1).arg(count));
    if (Indicator->Abort()) return;
    SessionParam.Clear();
    // The server numbers the new row itself.
    for (int f = 0; f < FSelectedRec->FieldCount(); ++f) {
      const QString name = FSelectedRec->FieldDef(f).Name;
      if (name.compare(ET("rid"), Qt::CaseInsensitive) != 0) SessionParam.SetValue(name, FSelectedRec->ValueAt(r, f));
    }
    // Has to follow the copy loop; otherwise the source row's own system and data name would win
    // and the new row would belong to the source object.
    SessionParam.SetValue(ET("sSystem"), FSystemName);
    SessionParam.SetValue(ET("sDataName"), FDataName);
    // A reference points back to its source and is never marked sIsAK. Source table A, field f and
    // target table B give sReference A.f, sTableName B and sFullName B_f. With no target table,
    // the copied sTableName and sFullName are kept.
    if (Reference) {
      const QString field = FSelectedRec->TextAt(r, FSelectedRec->FieldIndex(ET("sFieldName")));
      SessionParam.SetValue(ET("sIsAK"), ET("否"));
      SessionParam.SetValue(ET("sReference"), FSelectedRec->TextAt(r, FSelectedRec->FieldIndex(ET("sTableName"))) + ET(".") + field);
      if (!FTargetTableName.isEmpty()) {
        SessionParam.SetValue(ET("sTableName"), FTargetTableName);
        SessionParam.SetValue(ET("sFullName"), FTargetTableName + ET("_") + field);
      }
    }
    // Written last, so a copied column cannot replace the table or the operation of the insert.
    SessionParam.SetValue(ET("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(ET("会话信息.操作名称"), ET("增加"));
    if (!CcpElementTools::InsertElement(proxy, *this, SessionParam, DBGrid())) return;
    Indicator->StepIt();
  }
}

void Tccp_element_reference::ReferenceElements(TVelProgressIndicator* Indicator) { InsertChosen(Indicator, true); }

TVelActionResult Tccp_element_check::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  IVelActionGrid* grid = DBGrid();
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  // Reading row 0 below needs at least one row, so an empty or missing grid ends here.
  if (!rows || rows->RecordCount() == 0) return result;
  // Always the data object of the first row.
  const QString data = rows->TextAt(0, rows->FieldIndex(ET("sys_element_sDataName")));
  // The form is created without a parent widget, so the unique_ptr is its owner and deletes it
  // after the modal run has ended.
  std::unique_ptr<Tfrm_ccp_data_check> form(
      VelClassRegistry().CreateObject<Tfrm_ccp_data_check>(ET("Tfrm_ccp_data_check"), static_cast<QWidget*>(nullptr), false));
  form->SetGlobalParamstr(GlobalParamstr());
  form->FormInit();
  form->AddData(data);
  VelDialogs::ExecModal(form.get());
  return result;
}
