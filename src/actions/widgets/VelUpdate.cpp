/*
 * Edits the current record in a dialog and stores it, guarding against changes made by others
 * meanwhile. Execute decides between editing and viewing, fills the session set from the grid row
 * and the stored record, and opens the dialog, whose save calls back SaveRecord. The stamp,
 * modifier and time located at opening are kept in fields until that save compares them with the
 * row. The free functions here do the deciding, locating and storing for any action passed to
 * them.
 */
#include "actions/widgets/VelUpdate.h"

#include "actions/VelDataAccessor.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelRecordRules.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

namespace {

QString UpdText(const char* utf8) { return QString::fromUtf8(utf8); }

bool AskToView(const QString& text) {
  return VelDialogs::MessageBox(text, UpdText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}

}  // namespace

// False means the user declined to view a record that may not be changed, so the caller should
// open nothing. True with ViewOnly set means open it for reading. The reason from the record check
// stays in Action.rststr.
bool VelDecideUpdateOrView(TVelActionButton& Action, const QString& Table, bool& ViewOnly, const QString& Noun) {
  ViewOnly = false;
  Action.rststr = Action.CheckRecordState(Table, UpdText("修改"));
  if (!Action.rststr.isEmpty()) {
    if (!AskToView(Action.rststr + UpdText("，是否需要查看该记录？"))) return false;
    ViewOnly = true;
  }
  // Looked at only when the record check passed, so the user is asked at most once. Any status
  // other than the two named here allows the change.
  if (!ViewOnly && Action.FunctionSchema() && Action.FunctionSchema()->HasVoucherStatus() && Action.DBGrid()) {
    const QString status = Action.DBGrid()->GridFieldValue(Table + UpdText("_sStatus")).toString();
    const char* refusal = status == UpdText("2-确认")   ? "已经审核"
                          : status == UpdText("3-关闭") ? "已经关闭"
                                                  : nullptr;
    if (refusal) {
      if (!AskToView(UpdText("当前") + Noun + UpdText(refusal) + UpdText("，不允许进行修改，是否需要查看该记录？"))) return false;
      ViewOnly = true;
    }
  }
  return true;
}

bool VelStoreUpdate(const TVelFunctionSchema* Schema, TVelParameters& Global, TVelParameters& Record,
                    TVelParameters& Session, int& rstno, QString& rststr, QVariant& rstrs) {
  TVelDataAccessor accessor(Schema);
  accessor.GlobalParam = &Global;
  accessor.RecordParam = &Record;
  accessor.SessionParam = &Session;
  try {
    return accessor.Update(rstno, rststr, rstrs);
  } catch (const EVelError& e) {
    // A raised EVelError is shown here and becomes false, so the caller handles it like a refused
    // save; exceptions of other types pass through.
    VelDialogs::MessageBox(e.Message(), UpdText("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
}

TVelUpdate::TVelUpdate() = default;
TVelUpdate::~TVelUpdate() = default;

void TVelUpdate::MakeDialog() {
  FGAF = VelMakeRecordDialog(*this, UpdText("修改"), false, false, [this] { return SaveRecord(); });
}

TVelActionResult TVelUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  bool viewOnly = false;
  if (!VelDecideUpdateOrView(*this, FTableName, viewOnly)) return result;
  if (!FGAF) MakeDialog();
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  // Must come between filling SessionParam and handing it to the dialog: it adds the stored fields
  // the grid row lacks.
  LocateRecord();
  FGAF->SetSessionParamstr(SessionParam.Str());
  FGAF->SetReadOnly(viewOnly);
  VelDialogs::ExecModal(FGAF.get());
  return result;
}

void TVelUpdate::LocateRecord() {
  // A fresh set on each opening, so a failed locate leaves the stamp, modifier and time empty and
  // not those of the previous record.
  TVelParameters stored;
  FLocatedStamp = VelLocateRecord(*this, SessionParam, FTableName, &stored);
  FLocatedModifier = stored.GetValue(UpdText("hModifier")).toString();
  FLocatedTime = stored.GetValue(UpdText("hSysTime")).toString();
}

QVariant VelLocateRecord(const TVelBaseAction& Action, TVelParameters& Session, const QString& Table, TVelParameters* Stored) {
  QVariant stamp;
  TVelParameters locate;
  // The query works on a copy, so the table and operation names do not end up among the caller's
  // record fields.
  locate.AddParamstr(Session.Str());
  locate.SetValue(UpdText("会话信息.操作表名"), Table);
  locate.SetValue(UpdText("会话信息.操作名称"), UpdText("记录定位"));
  const TVelParameters global(Action.GlobalParamstr());
  Tcio_sys_data proxy(global.GetValue(UpdText("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(Action.GlobalParamstr(), Action.RecordParamstr(), locate.Str(), rstno, rststr, rstrs) != 1) return stamp;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return stamp;
  rows->First();
  // The stored record's fields come as "<table>_<field>", like the grid's:
  // they fill the same names the row gave, never over a value it has.
  const QString prefix = Table + QLatin1Char('_');
  for (int i = 0; i < rows->FieldCount(); ++i) {
    QString name = rows->FieldDefs()[i].Name;
    // For table T, "T_sName" and "t_sName" both become "sName"; a name without the prefix is kept
    // whole.
    if (!Table.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
    if (name.compare(UpdText("hSeqStamp"), Qt::CaseInsensitive) == 0) stamp = rows->Value(i);
    // Stored takes every field, even where Session keeps its own value, which lets the caller see
    // what the server holds.
    if (Stored) Stored->SetValue(name, rows->Value(i));
    if (VarIsEmptyOrNull(Session.GetValue(name))) Session.SetValue(name, rows->Value(i));
  }
  return stamp;
}

void VelLocateCopiedRecord(const TVelBaseAction& Action, TVelParameters& Session, const QString& Table, TVelParameters& Additional) {
  TVelParameters before;
  // A snapshot from before the locate shows which names were blank. If Session has sA=1 and the
  // record brings sA=2 and sB=3, sA stays 1 and only sB=3 goes into Additional.
  before.AddParamstr(Session.Str());
  VelLocateRecord(Action, Session, Table);
  for (int i = 0; i < Session.Count(); ++i)
    if (VarIsEmptyOrNull(before.GetValue(Session.GetName(i)))) Additional.SetValue(Session.GetName(i), Session.GetValueAt(i));
}

bool TVelUpdate::SaveRecord() {
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  // The dialog's values follow the row's fields, and what the parameter hook supplies comes after
  // both.
  SessionParam.AddParamstr(FGAF->SessionParamstr());
  if (OnGetParameter()) {
    QVariant more;
    OnGetParameter()(nullptr, more);
    SessionParam.AddParamstr(more);
  }
  SessionParam.SetValue(UpdText("HCtrlID"), HCtrlIDStr);
  VelSetRecordTarget(SessionParam, DBGrid(), FTableName, UpdText("修改"));
  // The record set describes the row as the grid read it, without the user's edits, so the server
  // can tell which state the edit was based on.
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  RecordParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  // The server refuses a save over a change made since this row was read:
  // it compares the stamp the row carries, or the stored one read above.
  const QVariant read = RecordParam.GetValue(UpdText("hSeqStamp"));
  if (VarIsEmptyOrNull(read) && !VarIsEmptyOrNull(FLocatedStamp)) RecordParam.SetValue(UpdText("hSeqStamp"), FLocatedStamp);
  // A row already behind the record located when the dialog opened is
  // refused here, with the server's words, before any hook or call.
  bool readOk = false, storedOk = false;
  const qint64 readStamp = VarIsEmptyOrNull(read) ? 0 : read.toString().trimmed().toLongLong(&readOk);
  const qint64 storedStamp = VarIsEmptyOrNull(FLocatedStamp) ? 0 : FLocatedStamp.toString().trimmed().toLongLong(&storedOk);
  // Compared only when both stamps are whole numbers. Row 41 against located 43 is refused; a row
  // without a stamp skips this test and is sent with 43. The test uses the row's own stamp, taken
  // before the fallback above.
  if (readOk && storedOk && readStamp != storedStamp) {
    VelDialogs::MessageBox(VelStaleRecordMessage(FLocatedModifier, FLocatedTime), UpdText("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }

  bool cancel = false;
  const bool go = BeforeUpdate(cancel);
  // The hook can end the save without storing: false is passed on as a failed save, while cancel
  // with true answers success.
  if (!go || cancel) return go;
  if (!VelStoreUpdate(FunctionSchema(), GlobalParam, RecordParam, SessionParam, rstno, rststr, rstrs)) return false;
  const TVelRecordsetPtr row = VarToRecordset(rstrs);
  // The grid row is refreshed only when a record came back; AfterUpdate runs after every
  // successful store.
  if (DBGrid() && row && !row->IsEmpty()) DBGrid()->GridUpdateRecord(rstrs);
  AfterUpdate();
  return true;
}

void TVelUpdate::Test(TVelTestExecuteInfo& Info, QString& ResultText) {
  ResultText.clear();
  TVelDataAccessor accessor(FunctionSchema());
  QString table;
  if (!VelBeginActionTest(*this, GlobalParam, RecordParam, SessionParam, accessor, Info, table)) return;
  SessionParam.Clear();
  SessionParam.AddParamstr(MakeTestSessionParamstr(FunctionSchema()));
  VelSetRecordTarget(SessionParam, DBGrid(), table, UpdText("修改"));
  accessor.SessionParam = &SessionParam;
  // Calls the accessor directly and not through VelStoreUpdate, so a refusal lands in ResultText
  // and no message box halts the test.
  if (accessor.Update(rstno, rststr, rstrs))
    DBGrid()->GridUpdateRecord(rstrs);
  else
    ResultText = rststr;
  Info.EndExecute();
}
