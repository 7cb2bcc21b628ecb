/*
 * Pushes the confirmed rows of the selected vouchers to their target functions. Execute gathers
 * the voucher ids from the grid and starts Run in a progress window; Run fetches the rows and
 * handles each in two passes, first checking the push items and then pushing those that passed.
 * Derived classes decide through CheckItem and PushOne, which read RecordParam and SessionParam
 * and leave their answer in rstno, rststr and rstrs. Those members are shared by all steps, so
 * they must be read before the next server call.
 */
#include "modules/trade/widgets/CsmConfirm.h"

#include "actions/VelMappedParams.h"
#include "base/VelError.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHash>

namespace CsmConfirmImpl {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace CsmConfirmImpl

using CsmConfirmImpl::S;

QString TCsmConfirm::SourceOperation() const { return S("查询"); }

TCsmConfirm::TCheck TCsmConfirm::CheckItem(Tcio_sys_data&, const TVelPushInfo&) { return TCheck::Push; }

bool TCsmConfirm::GoOn(const QString& Message) const {
  return VelDialogs::MessageBox(Message + S("\n是否继续？"), S("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}

TVelActionResult TCsmConfirm::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);  // the grant check
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  QStringList vids;
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (data) {
    const int field = data->FieldIndex(FTableName + S("_vid"));
    for (const TVelBookmark bookmark : VelActionSelectedRows(*this)) {
      const int row = data->ViewRowOf(bookmark);
      // Without a _vid column the index is negative, all rows are passed over and the run is
      // refused below as an empty selection.
      if (row < 0 || field < 0) continue;
      const QString vid = data->ValueAt(row, field).toString().trimmed();
      // The ids go into an SQL condition, so only plain numbers are taken. Several selected rows
      // of one voucher count once: 12, 12, 15 gives 12, 15.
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

// Under its own name, and in the session values also under the part of
// its name after the last "_".
void TCsmConfirm::SetRowValues(const TVelRecordset& Rows) {
  // Both lists are emptied first, so mapped values and Source* entries of an earlier push do not
  // carry over. A column such as stk_trx_detail_sRefno is also stored as sRefno; when two columns
  // share an ending, the later one wins.
  RecordParam.Clear();
  SessionParam.Clear();
  const QStringList names = Rows.FieldNames();
  for (int i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    const QVariant value = Rows.Value(i);
    RecordParam.SetValue(name, value);
    SessionParam.SetValue(name, value);
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut >= 0 && cut + 1 < name.size()) SessionParam.SetValue(name.mid(cut + 1), value);
  }
}

void TCsmConfirm::Run(TVelProgressIndicator* Progress, const QStringList& Vids) {
  Progress->SetText(S("正在进行") + FActionName + S("前的准备工作，请稍候"));
  Tcio_sys_data data(GlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  SessionParam.Clear();
  SessionParam.SetValue(S("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(S("会话信息.操作名称"), SourceOperation());
  // Rows of a selected voucher in another status, such as those already closed, are not fetched.
  SessionParam.SetValue(S("wherestr"), MakeInWhereString(FTableName + S(".vid"), Vids, true) + S(" AND ") + FTableName +
                                           S(".sStatus = ") + VelSqlQuoted(S("2-确认")));
  if (data.query(GlobalParamstr(), QVariant(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
  data.SetSilenceMode(true);  // a failed check or push asks the run's own question
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || !FPushInfos) return;
  Progress->SetMax(rows->RecordCount());
  QHash<QString, QString> vouchers;  // source voucher ("sRefno") → target voucher
  const QString function = GlobalParam.GetValue(S("功能信息.功能名称")).toString();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    // The row's checks first: the last item to push carries the close.
    QList<int> items;
    bool stop = false, skipRow = false;
    for (int i = 0; i < FPushInfos->size() && !skipRow; ++i) {
      Progress->SetText(S("正在进行%1(%2 / %3)").arg(FActionName).arg(Progress->Position()).arg(Progress->Max()));
      if (Progress->Abort()) return;
      const TVelPushInfo& item = FPushInfos->at(i);
      // An item that is not required, or whose target function has no schema, is left out without
      // a message.
      if (!item.Requried || !GetTargetSchema(item.PushFunction)) continue;
      SetRowValues(*rows);
      SessionParam.SetValue(S("PushInfo_PushId"), item.PushId);
      switch (CheckItem(data, item)) {
        // Only the index is kept. The number of passed items must be known before the first push,
        // because the last one is treated differently.
        case TCheck::Push: items << i; break;
        case TCheck::Skip: break;
        case TCheck::Fail:
          // Nothing of the row is pushed; No ends the run.
          stop = !GoOn(rststr);
          skipRow = true;
          break;
        case TCheck::End: return;
      }
    }
    if (stop) return;
    // 0 stands for no such column; the last push then falls back on the rid in the session values.
    const qint64 sourceRid = rows->HasField(FTableName + S("_rid")) ? rows->Value(FTableName + S("_rid")).toLongLong() : 0;
    for (int n = 0; n < items.size() && !skipRow; ++n) {
      if (Progress->Abort()) return;
      const TVelPushInfo& item = FPushInfos->at(items[n]);
      TVelFunctionSchema* target = GetTargetSchema(item.PushFunction);
      // Set again for each item, because the mapping below replaces the session values.
      SetRowValues(*rows);
      const QString mapping = QStringList{function, item.PushName, item.PushFunction, item.PushLogic}.join(QLatin1Char('-'));
      // Starts as the row's own values, which go out unchanged when BuildMappedParams returns
      // false.
      QVariant mapped = SessionParam.Str();
      if (BuildMappedParams(GlobalParamstr(), mapping, SessionParam, mapped)) SessionParam.SetStr(mapped);
      const QString refno = SessionParam.GetValue(S("sRefno")).toString();
      // Rows 1 and 2 both refer to D01: the push of row 1 creates T01, and row 2 is sent with
      // sVocno T01 and joins it. The reference is read after the mapping, so a mapping can decide
      // what is grouped.
      if (!refno.isEmpty() && vouchers.contains(refno)) SessionParam.SetValue(S("sVocno"), vouchers.value(refno));
      SessionParam.SetValue(S("PushInfo_PushId"), item.PushId);
      // With two passed items only the second carries the source values; a single item carries
      // them at once.
      if (n == items.size() - 1) {
        SessionParam.SetValue(S("SourceFunction"), function);
        SessionParam.SetValue(S("SourceRid"), sourceRid > 0 ? sourceRid : SessionParam.GetValue(S("rid")).toLongLong());
        SessionParam.SetValue(S("SourceAction"), FActionName);
      }
      const QString targetTable = GetTargetTableName(item.PushFunction);
      if (!PushOne(data, item, targetTable, *target)) {
        if (!GoOn(rststr)) return;
        break;  // the row stays confirmed: its later items are not pushed either
      }
      ++FPushed;
      // The new voucher number can be remembered only if the answer holds a row and the source row
      // has a reference.
      if (const TVelRecordsetPtr made = VarToRecordset(rstrs); made && !made->IsEmpty() && !refno.isEmpty()) {
        made->First();
        if (made->HasField(targetTable + S("_sVocno"))) vouchers.insert(refno, made->AsString(targetTable + S("_sVocno")));
      }
    }
    Progress->StepIt();
  }
}
