/*
 * Pushes the selected rows through the items the user ticked, as a loop of rows with an inner loop
 * of items. Execute loads the items once, lets the user choose, then hands RunPush to the progress
 * window; RunPush calls PushItem for each ticked item of a row. The parameter sets are shared
 * working state: PushItem refills RecordParam and SessionParam each time, and GetTargetSchema adds
 * the target's data description to GlobalParam before the server is called. A false from PushItem
 * ends the whole run, not just the current row.
 */
#include "workflow/widgets/VelPush.h"

#include "actions/VelMappedParams.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "workflow/widgets/sys_capture_gaf_frm.h"
#include "workflow/widgets/sys_push_sel_frm.h"

namespace VelPushImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The question after a refusal or failure: true to go on with the next item.
bool AskContinue(const QString& Message) {
  // Any answer other than Yes, closing the box included, counts as stopping.
  return VelDialogs::MessageBox(Message + S("\n是否继续？"), S("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}

}  // namespace VelPushImpl

using VelPushImpl::AskContinue;
using VelPushImpl::S;

TVelPush::TVelPush() : FActionName(S("数据流转")) {}
TVelPush::~TVelPush() = default;

TVelActionResult TVelPush::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  LoadPushItems();
  if (!SelectPushItems()) return result;
  // Asked once per press; PushItem may switch the flag off during the run, and the next press asks
  // again.
  FShowSessionForm = VelDialogs::MessageBox(FActionName + S("前，是否需要显示交互画面？"), S("警告"), TVelMsgIcon::Warning,
                                            mbYes | mbNo) == mrYes;
  FPushed = 0;
  ExecuteWithProgress(FActionName + S("..."), int(VelActionSelectedRows(*this).size() * FPushInfos->size()),
                      [this](TVelProgressIndicator* Progress, QObject*) { RunPush(Progress); });
  if (FPushed > 0) VelDialogs::ShowInfo(S("%1完成：%2 条记录。").arg(FActionName).arg(FPushed));
  return result;
}

void TVelPush::LoadPushItems() {
  if (FPushInfos) return;
  // The list is created before the request, so it exists even when the request fails;
  // SelectPushItems and Execute use it without a null test.
  FPushInfos = std::make_unique<QList<TVelPushInfo>>();
  Tcio_sys_data proxy(GlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  int no = 0;
  QString message;
  QVariant rows;
  if (proxy.GetPushItems(GlobalParamstr(), RecordParamstr(), SessionParamstr(), no, message, rows) != 1) return;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (!rs) return;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    // An item is kept only if sEnabled is exactly "是" after trimming and its dependencies hold;
    // others never reach the selection window.
    if (rs->AsString(S("sEnabled")).trimmed() != S("是") ||
        !CheckSystemDependency(GlobalParamstr(), rs->AsString(S("sSystemDepend")), rs->AsString(S("sParamDepend"))))
      continue;
    TVelPushInfo item;
    item.PushId = int(rs->AsInteger(S("rid")));
    item.PushName = rs->AsString(S("sPushName"));
    item.PushFunction = rs->AsString(S("sPushFunction")).trimmed();
    item.Hint = rs->AsString(S("sHint"));
    item.Condition = rs->AsString(S("sCondition"));
    item.PushLogic = rs->AsString(S("sPushLogic")).trimmed();
    FPushInfos->append(item);
  }
}

bool TVelPush::SelectPushItems() {
  if (FPushInfos->isEmpty()) VelDialogs::ShowInfo(S("当前为当前功能定义需要进行推送的项目。"));
  Tfrm_sys_push_sel dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  for (const TVelPushInfo& item : std::as_const(*FPushInfos)) dialog.Add(item.PushName, item.Hint, item.PushId, item.Requried);
  // Leaving before the ticks are copied keeps the earlier choice. Since the list outlives the run,
  // confirmed ticks are what the window is given at the next press.
  if (dialog.ShowModal() != mrOk) return false;
  QList<int> checked;
  dialog.GetCheckedItems(checked);
  for (TVelPushInfo& item : *FPushInfos) item.Requried = checked.contains(item.PushId);
  return true;
}

TVelFunctionSchema* TVelPush::GetTargetSchema(const QString& FunctionName) {
  TVelFunctionSchema* schema = FSchemas.Find(FunctionName);
  if (!schema) {
    TVelParameters global(GlobalParamstr());
    global.SetValue(S("功能信息.功能名称"), FunctionName);
    auto made = std::make_unique<TVelFunctionSchema>();
    made->SetGlobalParamstr(global.Str());
    // The schema needs the target's name in its global values before this call. Afterwards the
    // values it found are merged over the copy and given back, and only then is the schema stored,
    // so an exception here caches nothing.
    InitializeSchema(*made);
    global.AddParamstr(made->GlobalParamstr());
    made->SetGlobalParamstr(global.Str());
    // Keyed in lower case, as GetTargetTableName looks it up, so the case of the function name
    // does not matter there.
    FTableNameMappings.insert(FunctionName.toLower(), global.GetValue(S("数据信息.表名")).toString());
    schema = FSchemas.Add(FunctionName, std::move(made));
  }
  GlobalParam.AssignDataInfo(schema->GlobalParamstr(), FunctionName, FunctionName);
  return schema;
}

QString TVelPush::GetTargetTableName(const QString& FunctionName) const { return FTableNameMappings.value(FunctionName.toLower()); }

void TVelPush::InitializeSchema(TVelFunctionSchema& Schema) { Schema.Initialize(); }

void TVelPush::RunPush(TVelProgressIndicator* Progress) {
  Progress->SetText(S("正在进行") + FActionName + S("前的准备工作，请稍候"));
  Tcio_sys_data proxy(GlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  // Refusals are put to the user by AskContinue with the returned message.
  proxy.SetSilenceMode(true);
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!data) return;
  const int max = Progress->Max();
  for (const TVelBookmark bookmark : selected) {
    const int row = data->ViewRowOf(bookmark);
    if (row < 0) continue;
    data->GotoBookmark(bookmark);
    // The row is read in both forms once, then reused for each item, because PushItem overwrites
    // the parameter sets.
    const QVariant full = GetRecordsetRowParamStr(*data, row, QString());
    const QVariant shortNames = GetRecordsetRowParamStr(*data, row, FTableName);
    for (const TVelPushInfo& item : std::as_const(*FPushInfos)) {
      Progress->SetText(S("正在进行%1(%2 / %3)").arg(FActionName).arg(Progress->Position()).arg(max));
      if (Progress->Abort()) return;
      if (!item.Requried) continue;
      if (!PushItem(proxy, item, full, shortNames)) return;
      Progress->StepIt();
    }
  }
}

bool TVelPush::PushItem(Tcio_sys_data& Proxy, const TVelPushInfo& Item, const QVariant& Row, const QVariant& ShortRow) {
  // Has to come first: it writes the target's data description into GlobalParam, which PushCheck,
  // the mapping and Push all receive.
  TVelFunctionSchema* target = GetTargetSchema(Item.PushFunction);
  RecordParam.SetStr(Row);
  // Clears the values mapped or edited for the previous item, which would otherwise be sent with
  // this one.
  SessionParam.Clear();
  SessionParam.AddParamstr(Row);
  SessionParam.AddParamstr(ShortRow);
  SessionParam.SetValue(S("PushInfo_PushId"), Item.PushId);
  const int checked = Proxy.PushCheck(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
  // A check that was answered but not granted, with no message, skips the item quietly: rstno 0
  // and an empty rststr return true. With a message, or when the call itself failed, the user
  // decides.
  if (checked != 1 || rstno != 1) return (checked == 1 && rststr.isEmpty()) || AskContinue(rststr);

  // The mapping is found by a joined name: function A, item P, target B and logic L give
  // "A-P-B-L"; an empty logic still leaves the last dash, "A-P-B-".
  const QString mapping = QStringList{GlobalParam.GetValue(S("功能信息.功能名称")).toString(), Item.PushName, Item.PushFunction, Item.PushLogic}
                              .join(QLatin1Char('-'));
  // Starts as the plain row values; they stay in use when BuildMappedParams returns false.
  QVariant mapped = SessionParam.Str();
  if (BuildMappedParams(GlobalParamstr(), mapping, SessionParam, mapped)) SessionParam.SetStr(mapped);

  TVelFormInfo* form = target ? target->Forms().GAF() : nullptr;
  if (FShowSessionForm && form) {
    Tfrm_sys_capture_gaf dialog;
    dialog.SetGlobalParamstr(GlobalParamstr());
    dialog.SetFormInfo(form);
    dialog.SetDataDicManager(DataDicManager());
    dialog.FormInit();
    dialog.setWindowTitle(Item.PushName);
    dialog.SetSessionParamstr(SessionParam.Str());
    // Cancelling the form ends the run without a further question; earlier pushes stay counted.
    if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
    SessionParam.AddParamstr(dialog.SessionParamstr());
    FShowSessionForm = !dialog.NotRemind();
  }
  // Set again because the mapped set may have replaced the session values that held it.
  SessionParam.SetValue(S("PushInfo_PushId"), Item.PushId);
  const bool pushed = Proxy.Push(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1;
  if (!pushed && !AskContinue(rststr)) return false;
  // Counts successful pushes, one per row and item: two rows with three items each give 6. After a
  // failure the user chose to pass over, AfterPush still runs but the count stays.
  if (pushed) ++FPushed;
  AfterPush();
  return true;
}
