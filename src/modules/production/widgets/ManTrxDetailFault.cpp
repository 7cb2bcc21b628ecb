/*
 * Opens the defect voucher that belongs to the current production row, or a new one filled from
 * that row, in a modal dialog. The action first asks the server for the voucher with a cut-down
 * session, takes the id from the first cell of the answer, and then sets the dialog up under the
 * defect function's schema instead of the button's own. The action's session is narrowed for that
 * lookup and given the row's values again before the dialog is made.
 */
#include "modules/production/widgets/ManTrxDetailFault.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "modules/production/widgets/VelShopFloorActions.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QLayout>
#include <QStatusBar>

namespace ManTrxDetailFaultImpl {
QString F(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace ManTrxDetailFaultImpl

using ManTrxDetailFaultImpl::F;

const TVelEntryLook& Tfrm_man_trx_detail_fault::Look() { return TVelEntryLook::Entry(); }

Tfrm_man_trx_detail_fault::Tfrm_man_trx_detail_fault(QWidget* AOwner) : Tfrm_sys_voucher_gaf(AOwner, Look()) {
  setObjectName(F("frm_man_trx_detail_fault"));
  stb_main = new QStatusBar(this);
  stb_main->setObjectName(F("stb_main"));
  stb_main->setSizeGripEnabled(false);
  auto* hint = new QLabel(F("系统提示："), stb_main);
  hint->setFixedWidth(60);
  stb_main->addWidget(hint);
  auto* message = new QLabel(stb_main);
  message->setFixedWidth(300);
  stb_main->addWidget(message);
  stb_main->addWidget(new QLabel(stb_main), 1);
  if (layout()) layout()->addWidget(stb_main);
}

// A missing head or line editor counts as unchanged, so the question can be asked of a form that
// has not built them.
bool Tfrm_man_trx_detail_fault::IsModified() const {
  return (VoucherHead() && VoucherHead()->Changed()) || (DetailEditor() && DetailEditor()->Changed());
}

TManTrxDetailFault::TManTrxDetailFault() = default;
TManTrxDetailFault::~TManTrxDetailFault() = default;

std::shared_ptr<TVelFunctionSchema> TManTrxDetailFault::MakeSchema() const {
  return VelMakeFunctionSchema(GlobalParamstr(), FaultFunction());
}

TVelActionResult TManTrxDetailFault::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // Made on the first run and kept with the button, so later runs reuse the same schema.
  if (!FSchema) FSchema = MakeSchema();
  const TVelParameters faultGlobal(FSchema->GlobalParamstr());
  const QString faultTable = faultGlobal.GetValue(F("数据信息.表名")).toString();

  // The production row without its table's prefix.
  const TVelParameters row(GetCurrentRecordParamStr(FTableName));
  // The lookup must see only the six row values and the two operation entries, so whatever the
  // session held before goes first.
  SessionParam.Clear();
  for (const char* name : {"sVocno", "sCode", "sName", "sSpec", "sType", "sUom"})
    SessionParam.SetValue(QString::fromLatin1(name), row.GetValue(QString::fromLatin1(name)).toString());
  SessionParam.SetValue(F("会话信息.操作名称"), F("缺陷单定位"));
  SessionParam.SetValue(F("会话信息.操作表名"), faultTable);
  Tcio_sys_data data(GlobalParam.GetValue(F("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (data.query(FSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  // -1 stands for "no voucher found": it is passed to LoadVoucher as it is and picks the
  // new-voucher branch below.
  qint64 vid = -1;
  const TVelRecordsetPtr found = VarToRecordset(rstrs);
  if (found && !found->IsEmpty()) {
    found->First();
    vid = found->Value(0).toLongLong();
  }
  SessionParam.SetStr(row.Str());

  Tfrm_man_trx_detail_fault dialog;
  dialog.SetGlobalParamstr(FSchema->GlobalParamstr());
  // The dialog gets a plain pointer; FSchema stays the owner and outlives the dialog, which is
  // local to this call.
  dialog.FunctionSchema = FSchema.get();
  dialog.SetDataDicManager(DataDicManager());
  dialog.SetFormInfo(FSchema->Forms().GAF());
  dialog.FormInit();
  dialog.setWindowTitle(F("缺陷处理"));
  dialog.LoadVoucher(vid);
  if (vid == -1) {
    // A new voucher: the head starts with the row's values; the row's own
    // ids are not the voucher's.
    static const QStringList ids{QStringLiteral("rid"), QStringLiteral("vid"), QStringLiteral("orderno"), QStringLiteral("hSeqStamp")};
    TVelParameters head;
    for (int i = 0, n = row.Count(); i < n; ++i)
      if (!ids.contains(row.GetName(i), Qt::CaseInsensitive)) head.SetValue(row.GetName(i), row.GetValueAt(i));
    dialog.SetSessionParamstr(head.Str());
    dialog.SetInsertMode(true);
  }
  VelDialogs::ExecModal(&dialog);
  return result;
}
