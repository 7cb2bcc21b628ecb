/*
 * Opens the characteristics record of a visit's business unit in a modal form. Execute looks the
 * unit up by name with a query of the function the button names, then loads the first record found
 * or starts an empty one. The schema made on the first click serves the query, the form layout and
 * later clicks.
 */
#include "modules/trade/widgets/HsmVisitProperty.h"

#include "actions/widgets/sys_property_gaf_frm.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

namespace HsmVisitPropertyImpl {
QString H(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace HsmVisitPropertyImpl

using HsmVisitPropertyImpl::H;

THsmVisitProperty::THsmVisitProperty() = default;
THsmVisitProperty::~THsmVisitProperty() = default;

// VelSqlQuoted supplies the enclosing quotes, so the name must come in raw: A'B ends up as 'A''B'.
QString THsmVisitProperty::UnitCondition(const QString& Table, const QString& UnitName) {
  return H("WHERE  ") + Table + H(".sUnitName = ") + VelSqlQuoted(UnitName);
}

std::shared_ptr<TVelFunctionSchema> THsmVisitProperty::MakeSchema() const {
  TVelParameters global(GlobalParamstr());
  // Only this copy names the other function; the button's own parameters keep theirs.
  global.SetValue(H("功能信息.功能名称"), ActionInfo().Session().trimmed());
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(global.Str());
  schema->Initialize();
  return schema;
}

TVelActionResult THsmVisitProperty::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  if (!FSchema) FSchema = MakeSchema();
  // The row's values without the table prefix.
  SessionParam.SetStr(RecordParamstr());
  const TVelParameters schemaGlobal(FSchema->GlobalParamstr());
  const QString table = schemaGlobal.GetValue(H("数据信息.表名")).toString();
  const QString unitCode = SessionParam.GetValue(H("sUnitCode")).toString();
  const QString unitName = SessionParam.GetValue(H("sUnitName")).toString();
  TVelParameters session;
  session.SetValue(H("wherestr"), UnitCondition(table, unitName));
  session.SetValue(H("会话信息.操作名称"), H("查询"));
  Tcio_sys_data data(GlobalParam.GetValue(H("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Only an answer of exactly 1 goes on to the form.
  if (data.query(FSchema->GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return arTrue;

  Tfrm_sys_property_gaf dialog;
  dialog.setWindowTitle(H("业务特征"));
  dialog.SetGlobalParamstr(FSchema->GlobalParamstr());
  // The form gets a plain pointer; FSchema stays the owner and outlives the modal form.
  dialog.FunctionSchema = FSchema.get();
  dialog.SetDataDicManager(DataDicManager());
  dialog.SetFormInfo(FSchema->Forms().GAF());
  dialog.FormInit();
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (rows && !rows->IsEmpty()) {
    rows->First();
    // If several records carry the unit's name, the first one opens.
    dialog.LoadVoucher(rows->Value(table + H("_vid")).toLongLong());
  } else {
    // Reached for an empty answer and for one without a record set. The unit code serves only as a
    // prefill here, as the search goes by name alone.
    dialog.LoadVoucher(-1);
    TVelParameters unit;
    unit.SetValue(H("sUnitCode"), unitCode);
    unit.SetValue(H("sUnitName"), unitName);
    dialog.SetSessionParamstr(unit.Str());
  }
  VelDialogs::ExecModal(&dialog);
  return arTrue;
}
