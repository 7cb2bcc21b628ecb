#include "modules/trade/widgets/CsmReturnConfirm.h"

#include "actions/VelMappedParams.h"
#include "base/VelError.h"
#include "core/VelSqlUtils.h"
#include "core/cio_mek_stk_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHash>
#include <QSet>

namespace CsmReturnConfirmImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Every field of the row under its own name, and in the session values
// also under the part of its name after the last "_".
void SetRowValues(const TVelRecordset& Rows, TVelParameters& Record, TVelParameters& Session) {
  Record.Clear();
  Session.Clear();
  const QStringList names = Rows.FieldNames();
  for (int i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    const QVariant value = Rows.Value(i);
    Record.SetValue(name, value);
    Session.SetValue(name, value);
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut >= 0 && cut + 1 < name.size()) Session.SetValue(name.mid(cut + 1), value);
  }
}

}  // namespace CsmReturnConfirmImpl

using CsmReturnConfirmImpl::S;

TCsmReturnConfirm::TCsmReturnConfirm() { FActionName = S("返仓确认"); }

TVelActionResult TCsmReturnConfirm::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);  // the grant check
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  QStringList vids;
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (data) {
    const int field = data->FieldIndex(FTableName + S("_vid"));
    for (const TVelBookmark bookmark : VelActionSelectedRows(*this)) {
      const int row = data->ViewRowOf(bookmark);
      if (row < 0 || field < 0) continue;
      const QString vid = data->ValueAt(row, field).toString().trimmed();
      if (VelIsPlainNumber(vid) && !vids.contains(vid)) vids << vid;
    }
  }
  if (vids.isEmpty()) throw EVelError(S("请选择需要%1的单据。").arg(FActionName));
  LoadPushItems();
  FPushed = 0;
  ExecuteWithProgress(FActionName + S("..."), 0, [this, vids](TVelProgressIndicator* Progress, QObject*) { Run(Progress, vids); });
  VelDialogs::ShowInfo(S("%1完成：%2 条记录。").arg(FActionName).arg(FPushed));
  return arNone;
}

void TCsmReturnConfirm::Run(TVelProgressIndicator* Progress, const QStringList& Vids) {
  Progress->SetText(S("正在进行") + FActionName + S("前的准备工作，请稍候"));
  const QString location = GlobalParam.GetValue(S("帐套信息.帐套位置")).toString();
  Tcio_sys_data data(location);
  SessionParam.Clear();
  SessionParam.SetValue(S("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(S("会话信息.操作名称"), S("查询"));
  SessionParam.SetValue(S("wherestr"), MakeInWhereString(FTableName + S(".vid"), Vids, true) + S(" AND ") + FTableName +
                                           S(".sStatus = ") + VelSqlQuoted(S("2-确认")));
  if (data.query(GlobalParamstr(), QVariant(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || !FPushInfos) return;
  Progress->SetMax(rows->RecordCount());
  // The last required item of a row closes it.
  int last = -1;
  for (int i = 0; i < FPushInfos->size(); ++i)
    if (FPushInfos->at(i).Requried) last = i;
  Tcio_mek_stk_special stock(location);
  QHash<QString, QString> vouchers;  // source voucher ("sRefno") → issue voucher
  const QString function = GlobalParam.GetValue(S("功能信息.功能名称")).toString();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    for (int i = 0; i <= last; ++i) {
      const TVelPushInfo& item = FPushInfos->at(i);
      Progress->SetText(S("正在进行%1(%2 / %3)").arg(FActionName).arg(Progress->Position()).arg(Progress->Max()));
      if (Progress->Abort()) return;
      if (!item.Requried) continue;
      TVelFunctionSchema* target = GetTargetSchema(item.PushFunction);
      if (!target) continue;
      CsmReturnConfirmImpl::SetRowValues(*rows, RecordParam, SessionParam);
      const qint64 sourceRid = SessionParam.GetValue(S("rid")).toLongLong();
      const QString mapping = QStringList{function, item.PushName, item.PushFunction, item.PushLogic}.join(QLatin1Char('-'));
      QVariant mapped = SessionParam.Str();
      if (BuildMappedParams(GlobalParamstr(), mapping, SessionParam, mapped)) SessionParam.SetStr(mapped);
      const QString refno = SessionParam.GetValue(S("sRefno")).toString();
      if (!refno.isEmpty() && vouchers.contains(refno)) SessionParam.SetValue(S("sVocno"), vouchers.value(refno));
      SessionParam.SetValue(S("PushInfo_PushId"), item.PushId);
      const QString targetTable = GetTargetTableName(item.PushFunction);
      SessionParam.SetValue(S("会话信息.操作表名"), targetTable);
      SessionParam.SetValue(S("会话信息.操作名称"), S("增加"));
      if (i == last) {
        SessionParam.SetValue(S("SourceFunction"), function);
        SessionParam.SetValue(S("SourceRid"), sourceRid);
        SessionParam.SetValue(S("SourceAction"), FActionName);
      }
      if (stock.FIFOIssue(target->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) {
        if (VelDialogs::MessageBox(rststr + S("\n是否继续？"), S("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
        break;  // the row stays confirmed: its later items are not issued either
      }
      ++FPushed;
      if (const TVelRecordsetPtr issued = VarToRecordset(rstrs); issued && !issued->IsEmpty()) {
        issued->First();
        if (!refno.isEmpty()) vouchers.insert(refno, issued->AsString(targetTable + S("_sVocno")));
      }
    }
    Progress->StepIt();
  }
}
