/*
 * Creates a series of product labels, one inserted record per serial number, from the layout and
 * bar code rules of a label archive entry. Execute gathers everything in SessionParam: the values
 * of the first dialog, then the archive's layout and rules, then the inputs of the second dialog,
 * from which GenerateLabels builds and inserts the records. The order matters, because sSession
 * may come from the archive and decides which inputs the second dialog shows. A cancelled dialog
 * or a missing layout ends the action before anything is inserted.
 */
#include "modules/trade/widgets/LblProductGenLabel.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "modules/trade/VelBarCodeRule.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDate>

namespace LblProductGenLabelImpl {
QString GL(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace LblProductGenLabelImpl

using LblProductGenLabelImpl::GL;

TLblProductGenLabel::TLblProductGenLabel() = default;
TLblProductGenLabel::~TLblProductGenLabel() = default;

TVelActionResult TLblProductGenLabel::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  cio_sys_data = std::make_unique<Tcio_sys_data>(GlobalParam.GetValue(GL("帐套信息.帐套位置")).toString());
  // Resets the shared proxy on every way out; GenerateLabels takes a null proxy as the sign to
  // make its own.
  struct TFree {
    std::unique_ptr<Tcio_sys_data>& Proxy;
    ~TFree() { Proxy.reset(); }
  } free{cio_sys_data};
  // The first dialog is built once and kept by the button, so its form definition is looked up
  // only on the first run.
  if (!frmSession) {
    TVelFormInfo* form = FunctionSchema() ? FunctionSchema()->Forms().Find(GL("Gen_Session")) : nullptr;
    if (!form) throw EVelError(GL("未定义“Gen_Session”的输入界面。"));
    frmSession = std::make_unique<Tfrm_sys_session>();
    frmSession->SetGlobalParamstr(GlobalParamstr());
    frmSession->SetFormInfo(form);
    frmSession->SetDataDicManager(DataDicManager());
    frmSession->FormInit();
    frmSession->setWindowTitle(GL("标签生成"));
  }
  if (VelDialogs::ExecModal(frmSession.get()) != mrOk) return arTrue;
  SessionParam.AddParamstr(frmSession->SessionParamstr());
  // Cleared after the dialog's values are merged, since values merged later could fill these
  // fields again.
  for (const char* owner : {"hOwner", "hModifier", "hCreater"}) SessionParam.SetValue(QString::fromLatin1(owner), QVariant());
  QByteArray layout;
  if (!LoadLabelLayout(layout)) return arTrue;
  SessionParam.SetValue(GL("sPackageCode"), GL("0"));
  SessionParam.SetValue(GL("oLabelContent"), layout);
  if (!InputBeforeGen(SessionParam.GetValue(GL("sSession")).toString())) return arTrue;
  // The maximum is 0 here because the serial range is read only in GenerateLabels, which sets it.
  ExecuteWithProgress(GL("生成..."), 0, [this](TVelProgressIndicator* Indicator, QObject*) { GenerateLabels(Indicator); });
  return arTrue;
}

bool TLblProductGenLabel::LoadLabelLayout(QByteArray& Layout) {
  // The query's table and operation names go into a copy, so SessionParam gains only the rules
  // taken over below.
  TVelParameters session(SessionParam.Str());
  session.SetValue(GL("会话信息.操作表名"), FTableName);
  session.SetValue(GL("会话信息.操作名称"), GL("标签信息"));
  if (cio_sys_data->query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) {
    VelDialogs::ShowInfo(GL("未找到标签档案的定义信息。"));
    return false;
  }
  // The archive's rules and the captions of their inputs come with it
  // where the first input left them empty.
  for (const char* field : {"sBarCodeRule", "sSubBarCodeRule", "sSession"}) {
    const int column = rows->FieldIndex(QString::fromLatin1(field));
    if (column >= 0 && SessionParam.GetValue(QString::fromLatin1(field)).toString().trimmed().isEmpty())
      SessionParam.SetValue(QString::fromLatin1(field), rows->TextAt(0, column));
  }
  const int content = rows->FieldIndex(GL("oContent"));
  Layout = content >= 0 ? rows->BytesAt(0, content) : QByteArray();
  // Every generated record is sent with this layout in oLabelContent, so an empty one stops the
  // action.
  if (Layout.isEmpty()) {
    VelDialogs::ShowInfo(GL("未定义标签档案的格式。"));
    return false;
  }
  return true;
}

bool TLblProductGenLabel::InputBeforeGen(const QString& Session) {
  QStringList items;
  // Session is a comma-separated list of captions: "批号, 产品序列号" gives two trimmed entries, and
  // "次条码" is added whatever the list says. Inputs are matched by caption without regard to case.
  for (const QString& item : Session.split(QLatin1Char(','))) items << item.trimmed();
  items << GL("次条码");
  const auto listed = [&](const QString& caption) { return items.contains(caption.trimmed(), Qt::CaseInsensitive); };
  const TVelFormInfo* shared = FunctionSchema() ? FunctionSchema()->Forms().Find(GL("Before_Gen")) : nullptr;
  // Visibility is set on a copy, because the function's own form definition is shared and would
  // keep the changed flags. As a member the copy outlives the dialog, which gets a bare pointer to
  // it.
  FBeforeGen = std::make_unique<TVelFormInfo>();
  FBeforeGen->SetName(GL("Before_Gen"));
  bool any = false;
  for (int i = 0; shared && i < shared->EditCount(); ++i) {
    auto edit = std::make_unique<TVelEditInfo>();
    edit->Assign(*shared->Edit(i));
    bool visible = listed(edit->Caption());
    // Both ends of the serial range depend on the one caption "产品序列号", whatever their own captions
    // are.
    if (edit->Name().compare(GL("iBegSerialNo"), Qt::CaseInsensitive) == 0 ||
        edit->Name().compare(GL("iEndSerialNo"), Qt::CaseInsensitive) == 0)
      visible = listed(GL("产品序列号"));
    edit->SetVisible(visible);
    any = any || visible;
    FBeforeGen->AddEdit(std::move(edit));
  }
  // With no input to show the dialog is left out, and generation goes on with the values already
  // gathered.
  if (!any) return true;
  Tfrm_sys_session dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.SetFormInfo(FBeforeGen.get());
  dialog.SetDataDicManager(DataDicManager());
  dialog.SetOnValidate(&TLblProductGenLabel::ValidateBeforeGen);
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  SessionParam.AddParamstr(dialog.SessionParamstr());
  return true;
}

bool TLblProductGenLabel::ValidateBeforeGen(const QVariant& Value) {
  const TVelParameters values(TVelParameters(Value).Str());
  // The first ten characters hold the ISO date, so a time behind it is ignored. The question comes
  // only when both dates are readable and the check lies before the making; equal dates pass.
  const QDate made = QDate::fromString(values.GetValue(GL("dMakeDate")).toString().left(10), Qt::ISODate);
  const QDate checked = QDate::fromString(values.GetValue(GL("dCheckDate")).toString().left(10), Qt::ISODate);
  if (!made.isValid() || !checked.isValid() || checked >= made) return true;
  return VelDialogs::MessageBox(GL("检验日期不能小于生产日期，是否继续？"), GL("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}

void TLblProductGenLabel::GenerateLabels(TVelProgressIndicator* Indicator) {
  if (FTableName.isEmpty()) FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  std::unique_ptr<Tcio_sys_data> own;
  Tcio_sys_data* proxy = cio_sys_data.get();
  if (!proxy) {
    own = std::make_unique<Tcio_sys_data>(GlobalParam.GetValue(GL("帐套信息.帐套位置")).toString());
    proxy = own.get();
  }
  // Empty or non-numeric text reads as 0. From 5 to 7 the loop makes three labels, with both ends
  // empty it makes one with number 0, and with the first above the last it makes none.
  const qint64 first = SessionParam.GetValue(GL("iBegSerialNo")).toString().trimmed().toLongLong();
  const qint64 last = SessionParam.GetValue(GL("iEndSerialNo")).toString().trimmed().toLongLong();
  const QString rule = SessionParam.GetValue(GL("sBarCodeRule")).toString();
  const QString subRule = SessionParam.GetValue(GL("sSubBarCodeRule")).toString();
  const TVelParameters global(GlobalParamstr());
  if (Indicator) Indicator->SetMax(int(qMax<qint64>(0, last - first)));
  for (qint64 n = first; n <= last; ++n) {
    if (Indicator) {
      Indicator->SetText(QString::asprintf("正在生成产品标签(%d / %d)...", Indicator->Position(), Indicator->Max()));
      if (Indicator->Abort()) return;
    }
    // The company code is added to a copy, so the rules can use it without it entering the session
    // sent with the insert.
    TVelParameters values(SessionParam.Str());
    values.SetValue(GL("用户单位.公司代码"), global.GetValue(GL("用户单位.公司代码")));
    // Both codes are expanded with the same number and values, which keeps the main and the second
    // code of a label in step.
    SessionParam.SetValue(GL("sBarCode"), TVelBarCodeRule::ExpandBarCodeRule(rule, n, values));
    SessionParam.SetValue(GL("sSubBarCode"), TVelBarCodeRule::ExpandBarCodeRule(subRule, n, values));
    SessionParam.SetValue(GL("会话信息.操作名称"), GL("增加"));
    SessionParam.SetValue(GL("会话信息.操作表名"), FTableName);
    // Only an accepted record is added to the grid; a refused one does not end the loop.
    if (proxy->insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1 && DBGrid())
      DBGrid()->GridAppendRecord(rstrs);
    if (Indicator) Indicator->StepIt();
  }
}
