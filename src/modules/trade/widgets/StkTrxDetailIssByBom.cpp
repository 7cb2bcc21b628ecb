/*
 * Issues the components of the current material in two stages. Execute resolves the target table,
 * collects the user's answers in a modal form and replaces the session parameters with them; Issue
 * then runs in the progress window, queries the components and inserts them one by one. Both
 * stages share FTableName and SessionParam, so Execute has to fill them before Issue starts. The
 * voucher number is read back from the insert answers and handed on to the following inserts.
 */
#include "modules/trade/widgets/StkTrxDetailIssByBom.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"

TVelActionResult TStkTrxDetailIssByBom::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TVelFormInfo* form = FunctionSchema() ? FunctionSchema()->Forms().Find(QStringLiteral("套料出库")) : nullptr;
  if (!form) throw EVelError(QStringLiteral("未定义“套料出库”的输入界面。"));
  Tfrm_sys_session dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.SetFormInfo(form);
  dialog.SetDataDicManager(DataDicManager());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return arNone;
  // The table name was resolved above, while the session still held its earlier values. From here
  // the session starts from the dialog's answers, which go out with the query and into every
  // component's record.
  SessionParam.Clear();
  SessionParam.AddParamstr(dialog.SessionParamstr());
  ExecuteWithProgress(QStringLiteral("套料出库..."), 0, [this](TVelProgressIndicator* Indicator, QObject*) { Issue(Indicator); });
  return result;
}

void TStkTrxDetailIssByBom::Issue(TVelProgressIndicator* Indicator) {
  Tcio_sys_data proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("子件查询"));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr components = VarToRecordset(rstrs);
  if (!components || components->IsEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("当前物料没有子件信息，无法进行套料出库。"));
    return;
  }
  // Each component's values: the answers of the dialog and the component
  // row, with only the voucher number carried from one insert to the next.
  const QVariant base = SessionParam.Str();
  // Stays invalid until an insert answers a number, so the first record goes out with whatever
  // sVocno the answers or its component row hold.
  QVariant vocno;
  const int count = components->RecordCount();
  if (Indicator) Indicator->SetMax(count);
  for (int r = 0; r < count; ++r) {
    if (Indicator) {
      Indicator->SetText(QString::asprintf("正在进行套料出库 (%d / %d)", r + 1, count));
      // Tested before the insert: a stop noticed at component 3 of 5 leaves two records inserted
      // and three not sent.
      if (Indicator->Abort()) return;
    }
    SessionParam.SetStr(TVelParameters(base).Str());
    for (int f = 0; f < components->FieldCount(); ++f)
      SessionParam.SetValue(components->FieldDef(f).Name, components->ValueAt(r, f));
    // Set after the component's fields, so the shared voucher number wins over an sVocno column in
    // the component row.
    if (vocno.isValid()) SessionParam.SetValue(QStringLiteral("sVocno"), vocno);
    // Table and operation are written last because base still carries the query's operation name,
    // and a component column of the same name must not replace them.
    SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    const TVelRecordsetPtr rows = VarToRecordset(rstrs);
    if (rows && !rows->IsEmpty()) {
      // The prefixed field is read first and the plain one second, so the plain sVocno wins when
      // both are filled. A missing or null field leaves the number found earlier in place.
      for (const QString& name : {FTableName + QStringLiteral("_sVocno"), QStringLiteral("sVocno")})
        if (rows->HasField(name) && !rows->IsNullAt(0, rows->FieldIndex(name))) vocno = rows->ValueAt(0, rows->FieldIndex(name));
      if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    }
    if (Indicator) Indicator->StepIt();
  }
}
