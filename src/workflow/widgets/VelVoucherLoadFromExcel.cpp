/*
 * Imports sheet rows as voucher lines, each saved by a call of its own. Execute prepares the
 * table, the head fields and the head key, then shows the loader, whose row handler is LoadRow.
 * LoadRow rebuilds SessionParam for the row, looks for an existing record, and either overwrites
 * it or completes the head and adds a line, both through SaveLine. The saved record comes back in
 * rstrs and is used to refresh the grid. FMessageBox exists only while Execute is showing the
 * loader, so LoadRow must not be called outside that time.
 */
#include "workflow/widgets/VelVoucherLoadFromExcel.h"

#include "actions/widgets/VelMessageBox.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelDataSetUtils.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "workflow/widgets/VelLoadFromExcel.h"
#include "workflow/widgets/sys_voucher_capture_frm.h"

namespace VelVoucherLoadImpl {

QString VlText(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsHeadSection(const QString& Section) {
  const QString s = Section.trimmed();
  return s.compare(VlText("基本"), Qt::CaseInsensitive) == 0 || s.compare(VlText("表头"), Qt::CaseInsensitive) == 0;
}

// The view row of the function grid whose "<table>_vid" is that of the
// first returned record; -1 when none.
int ListedVoucherRow(const IVelActionGrid* Grid, const QString& Table, const QVariant& Returned) {
  const TVelRecordsetPtr saved = VarToRecordset(Returned);
  const TVelRecordsetPtr rows = Grid ? Grid->GridDataSet() : TVelRecordsetPtr();
  const QString field = Table + QStringLiteral("_vid");
  // Without the id field on both sides nothing can be matched, and the caller gets the same -1 as
  // for a voucher that is not listed.
  if (!saved || saved->IsEmpty() || !saved->HasField(field) || !rows || !rows->HasField(field)) return -1;
  const QString vid = saved->TextAt(0, saved->FieldIndex(field));
  const int at = rows->FieldIndex(field);
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, at) == vid) return r;
  return -1;
}

}  // namespace VelVoucherLoadImpl

using namespace VelVoucherLoadImpl;

TVelVoucherLoadFromExcel::TVelVoucherLoadFromExcel() = default;
TVelVoucherLoadFromExcel::~TVelVoucherLoadFromExcel() = default;

QStringList TVelVoucherLoadFromExcel::HeadFields(const TVelFunctionSchema* Schema) {
  QStringList fields;
  // Without a data definition the list stays empty, and CompleteHead then has nothing to fill in.
  if (!Schema || Schema->Datas().Count() == 0) return fields;
  const TVelDataInfo* data = Schema->Datas().Default();
  for (int i = 0; i < data->ElementCount(); ++i)
    if (IsHeadSection(data->Element(i)->Section())) fields << data->Element(i)->FieldName();
  return fields;
}

void TVelVoucherLoadFromExcel::Initialize() {
  TVelActionButton::Initialize();
  // A copy taken before any press: LoadRow clears SessionParam for every sheet row and starts
  // again from these values.
  FAdditionalParam.SetStr(SessionParamstr());
}

TVelActionResult TVelVoucherLoadFromExcel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid()) throw EVelError(VlText("外部程序未传递Grid"));
  TableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // Fills the copy now if Initialize left it empty. Otherwise the values from Initialize stay in
  // use.
  if (FAdditionalParam.Count() == 0) FAdditionalParam.SetStr(SessionParamstr());
  FVoucherHeadFields = HeadFields(FunctionSchema());
  const QString headKey = TVelVoucherCaptureSaver::HeadKeyFields(FunctionSchema());
  // The head key tells which voucher a line belongs to, so the loader is not opened without one.
  if (headKey.isEmpty()) {
    VelDialogs::MessageBox(VlText("未在单据头上发现唯一性字段的定义，无法进行单据的装入。"), VlText("信息"), TVelMsgIcon::Information, mbOK);
    return result;
  }
  // The "不再提示" answer lives for this press only.
  FMessageBox = std::make_unique<TVelMessageBox>();
  // Has to be set before GlobalParamstr is handed to the loader below. SaveLine sends the same
  // global set with each line.
  GlobalParam.SetValue(VlText("单据信息.单据头AK字段"), headKey);
  {
    // The block ends the run before FMessageBox is released, as LoadRow asks its question through
    // that box.
    TVelLoaderRun run(frm_sys_data_loader);
    Tfrm_sys_data_loader& loader = run.Loader();
    loader.SetGlobalParamstr(GlobalParamstr());
    loader.SetFunctionSchema(FunctionSchema());
    loader.SetOnLoad([this](QObject*, TVelParameters& p, bool& s, QString& e) { LoadRow(p, s, e); });
    loader.FormInit();
    loader.ShowModal();
  }
  FMessageBox.reset();
  return result;
}

// Builds the line in layers: the values kept from Initialize with the record ids emptied, then
// those of the OnGetParameter handler, then the sheet's own. The outcome goes back to the loader
// through Success and ErrorMsg.
void TVelVoucherLoadFromExcel::LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  QVariant extra;
  if (OnGetParameter()) OnGetParameter()(nullptr, extra);
  SessionParam.Clear();
  SessionParam.AddParamstr(FAdditionalParam.Str());
  // The row current when the button was pressed names no imported line.
  for (const QString& id : {QStringLiteral("rid"), TableName + QStringLiteral("_rid")})
    if (SessionParam.Exists(id)) SessionParam.SetValue(id, QString());
  SessionParam.AddParamstr(extra);
  // Names pass through VelStripTablePrefix because CompleteHead looks up the head fields without
  // the table's prefix.
  for (int i = 0; i < LoadParam.Count(); ++i)
    SessionParam.SetValue(VelStripTablePrefix(LoadParam.GetName(i), TableName), LoadParam.GetValueAt(i));

  // Does the line exist already (by the function's unique constraint)?
  // Without one every line is added.
  QString unique = GlobalParam.GetValue(VlText("数据信息.唯一字符串")).toString();
  // The schema's constraint is used only if the parameter does not exist at all. A parameter that
  // exists but is empty is taken as it stands.
  if (!GlobalParam.Exists(VlText("数据信息.唯一字符串")) && FunctionSchema() && FunctionSchema()->Datas().Count() > 0)
    unique = FunctionSchema()->Datas().Default()->UniqueString();
  if (TVelDataInfo::NamesUniqueKey(unique)) {
    // The search works on a copy, so its operation name does not get into the SessionParam that is
    // saved later.
    TVelParameters locate;
    locate.AddParamstr(SessionParamstr());
    locate.SetValue(VlText("会话信息.操作表名"), TableName);
    locate.SetValue(VlText("会话信息.操作名称"), VlText("记录定位"));
    Tcio_sys_data data(VelSuiteLocation(GlobalParam));
    QVariant found;
    const TVelRecordsetPtr rows =
        data.query(GlobalParamstr(), TVelParameters().Str(), locate.Str(), rstno, rststr, found) == 1 ? VarToRecordset(found) : nullptr;
    if (rows && !rows->IsEmpty()) {
      const QString question = VlText("当前记录已经存在，是否需要覆盖？");
      // Any answer but 1 refuses the line: nothing is saved, and the loader receives the reason.
      if (FMessageBox->Show(FMessageBox->GetMessageId(question), question, mbiInformation) != 1) {
        Success = false;
        ErrorMsg = VlText("当前记录已经存在。");
        return;
      }
      rows->First();
      const QString rid = TableName + QStringLiteral("_rid");
      // Points the save at the record just found. The id under the table's prefix is preferred,
      // with plain "rid" as the fallback.
      SessionParam.SetValue(QStringLiteral("rid"), rows->HasField(rid) ? rows->Value(rid) : rows->Value(QStringLiteral("rid")));
      Success = SaveLine("修改", ErrorMsg);
      const int row = Success ? ListedVoucherRow(DBGrid(), TableName, rstrs) : -1;
      if (auto* grid = qobject_cast<TVELDBGrids*>(DBGrid()->GridObject()); grid && row >= 0) {
        grid->BeginUpdate();
        // ListedVoucherRow counts from 0 while the grid call is given row + 1, so the first listed
        // row is passed as 1.
        grid->_UpdateRecord(rstrs, row + 1);
        grid->EndUpdate();
      }
      // An overwritten line ends here, whether or not it was saved; only added lines go through
      // CompleteHead.
      return;
    }
  }
  // Must run before the save, so that a partly empty head is filled in when the line is sent.
  CompleteHead();
  Success = SaveLine("增加", ErrorMsg);
  const TVelRecordsetPtr saved = VarToRecordset(rstrs);
  // A line that went into a voucher already listed appends nothing, which keeps one row per
  // voucher here however many lines it receives.
  if (Success && saved && !saved->IsEmpty() && ListedVoucherRow(DBGrid(), TableName, rstrs) < 0) {
    if (auto* grid = qobject_cast<TVELDBGrids*>(DBGrid()->GridObject())) grid->BeginUpdate();
    DBGrid()->GridAppendRecord(rstrs);
    if (auto* grid = qobject_cast<TVELDBGrids*>(DBGrid()->GridObject())) grid->EndUpdate();
  }
}

// Suppose the head fields are no, date and customer, and the line gives only no = 7. The list of
// table T is searched for T_no = 7, and date and customer are taken from the row found. If several
// fields are given, all of them are searched for together. When no row matches, the line stays as
// it came.
void TVelVoucherLoadFromExcel::CompleteHead() {
  QStringList missing, present;
  QVariantList values;
  for (const QString& field : std::as_const(FVoucherHeadFields)) {
    const QVariant value = SessionParam.GetValue(field);
    if (VarIsEmptyOrNull(value) || value.toString().isEmpty()) {
      missing << field;
    } else {
      present << TableName + QLatin1Char('_') + field;
      values << value;
    }
  }
  // A full head needs no help, and an entirely empty one offers nothing to search by.
  if (missing.isEmpty() || present.isEmpty()) return;
  const TVelRecordsetPtr listed = DBGrid()->GridDataSet();
  if (!listed) return;
  // A copy, so the list's own cursor stays where the user left it.
  const TVelRecordsetPtr rows = listed->Clone();
  if (!LocateRecord(*rows, present, values)) return;
  for (const QString& field : std::as_const(missing)) {
    const QString full = TableName + QLatin1Char('_') + field;
    if (rows->HasField(full)) SessionParam.SetValue(field, rows->Value(full));
  }
}

// Sends the current SessionParam as one line under the given operation; only the answer 1 counts
// as saved. The returned record stays in rstrs for LoadRow, and ErrorMsg is emptied on success or
// receives the server's text on failure.
bool TVelVoucherLoadFromExcel::SaveLine(const char* Operation, QString& ErrorMsg) {
  SessionParam.SetValue(VlText("会话信息.操作表名"), TableName);
  SessionParam.SetValue(VlText("会话信息.操作名称"), VlText(Operation));
  SessionParam.SetValue(QStringLiteral("HCtrlID"), HCtrlIDStr);
  Tcio_sys_voucher voucher(VelSuiteLocation(GlobalParam));
  voucher.SetSilenceMode(true);
  const bool saved = voucher.SaveSingle(GlobalParamstr(), TVelParameters().Str(), SessionParamstr(), rstno, rststr, rstrs) == 1;
  ErrorMsg = saved ? QString() : rststr;
  return saved;
}
