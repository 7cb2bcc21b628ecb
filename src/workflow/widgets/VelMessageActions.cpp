/*
 * Runs three record actions that share a pattern: the base button's Execute comes first, then the
 * action rebuilds SessionParam for its own purpose and hands over the base's result, even when it
 * stops early. The SMS action reads the text from its editor, then walks the selected rows under a
 * progress window and inserts one task through the data service for each usable mobile number. The
 * link action fills an address pattern from encoded copies of the parameter sets and opens it on
 * the desktop. The file action asks the service for the current record, writes its content to a
 * temporary file and opens that.
 */
#include "workflow/widgets/VelMessageActions.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/sys_sms_editor_frm.h"
#include "controls/VelEdit.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelTempFileManager.h"

#include <QFile>
#include <QUrl>

namespace {

QString MT(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kSmsFunction = "系统管理-短信平台";

// A copy of a parameter set with every value percent-encoded, so that a
// value put into an address stays one value of it.
void Encode(const TVelParameters& Source, TVelParameters& out) {
  const int n = Source.Count();
  for (int i = 0; i < n; ++i) {
    const QVariant v = Source.GetValueAt(i);
    // An empty or Null value is still set, as an empty text, so its name stays known in the copy.
    // A value "A&B 1" becomes "A%26B%201".
    out.SetValue(Source.GetName(i), VarIsEmptyOrNull(v) ? QString() : QString::fromLatin1(QUrl::toPercentEncoding(v.toString())));
  }
}

}  // namespace

// ---- TVelSendSMS ----------------------------------------------------------------------

TVelSendSMS::TVelSendSMS() = default;
// Defined here because the header only forward-declares TVelFunctionSchema, and the unique_ptr
// needs the complete type to delete it.
TVelSendSMS::~TVelSendSMS() = default;

TVelActionResult TVelSendSMS::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // CreateSMSTasks builds the name of the mobile field from this table, so it has to be set before
  // the editor can confirm.
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  Tfrm_sys_sms_editor editor;
  editor.setWindowTitle(MT("手机短信"));
  editor.SetGlobalParamstr(GlobalParam.Str());
  if (!editor.FormInit()) return result;
  // The handler captures by reference. That holds because ExecModal below keeps this function, and
  // with it the editor, alive while the window is open. Subject and text are copied before the
  // progress window starts, so one wording serves the whole run.
  editor.SetOnConfirm([&] {
    const QString caption = editor.edt_sCaption->GetText();
    const QString content = editor.mmo_sContent->toPlainText();
    ExecuteWithProgress(MT("建立短信任务..."), int(VelActionSelectedRows(*this).size()),
                        [&](TVelProgressIndicator* progress, QObject*) { CreateSMSTasks(progress, caption, content); });
  });
  VelDialogs::ExecModal(&editor);
  return result;
}

void TVelSendSMS::LoadSMSSchema() {
  // Loaded once per action. The member is set only after Initialize has returned, so an exception
  // there leaves it null and the next call tries again. The function name is changed in a copy of
  // the global values; the action's own GlobalParam keeps naming the current function.
  if (FSMSSchema) return;
  TVelParameters global(GlobalParam.Str());
  global.SetValue(MT("功能信息.功能名称"), MT(kSmsFunction));
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(global.Str());
  schema->Initialize();
  FSMSTableName = schema->GlobalParam().GetValue(MT("数据信息.表名")).toString();
  FSMSSchema = std::move(schema);
}

int TVelSendSMS::CreateSMSTasks(TVelProgressIndicator* Progress, const QString& Caption, const QString& Content) {
  LoadSMSSchema();
  TVelParameters placeholders(GlobalParam.Str());
  Tcio_sys_data proxy(GlobalParam.GetValue(MT("帐套信息.帐套位置")).toString());
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  auto* grid = DBGrid() ? qobject_cast<TVELDBGrids*>(DBGrid()->GridObject()) : nullptr;
  if (!data) return 0;
  int created = 0;
  const int max = Progress ? Progress->Max() : 0;
  // Rows are addressed by bookmark and looked up in the view on each turn; a row the view no
  // longer shows gives a negative index and gets no task, but still advances the progress.
  for (const TVelBookmark bookmark : VelActionSelectedRows(*this)) {
    const int row = data->ViewRowOf(bookmark);
    if (Progress) {
      Progress->SetText(MT("正在建立短信任务 (%1 / %2)").arg(Progress->Position()).arg(max));
      if (Progress->Abort()) break;
    }
    if (row >= 0) {
      data->GotoBookmark(bookmark);
      // A text names a value by the caption the user sees above its column.
      if (grid)
        for (const TVelGridColumn& column : grid->Columns())
          if (data->HasField(column.FieldName)) placeholders.SetValue(column.Title, data->ValueAt(row, data->FieldIndex(column.FieldName)));
      const QString mobileField = FTableName + MT("_sMobile");
      const QVariant mobile = data->HasField(mobileField) ? data->ValueAt(row, data->FieldIndex(mobileField)) : QVariant();
      if (!VarIsEmptyOrNull(mobile) && !mobile.toString().trimmed().isEmpty()) {
        // Starts each task from an empty set, so nothing of the previous recipient's record or of
        // the button's own session values is sent with it.
        SessionParam.Clear();
        SessionParam.SetValue(MT("sKind"), MT("发件箱"));
        SessionParam.SetValue(MT("sSystem"), GlobalParam.GetValue(MT("功能信息.所属系统")));
        SessionParam.SetValue(MT("dCreateDate"), VelToday().toString(MT("yyyy-MM-dd")));
        SessionParam.SetValue(MT("sPerson"), GlobalParam.GetValue(MT("用户信息.用户姓名")));
        SessionParam.SetValue(MT("sCaption"), Caption);
        // The replacement sees the row's captions through placeholders and the session values set
        // up to here; sMobile and sStatus are added afterwards and are not among them.
        SessionParam.SetValue(MT("sContent"), placeholders.ReplacePlaceholders(&SessionParam, Content));
        SessionParam.SetValue(MT("sMobile"), mobile.toString().trimmed());
        SessionParam.SetValue(MT("sStatus"), MT("等待发送"));
        SessionParam.SetValue(MT("会话信息.操作名称"), MT("增加"));
        SessionParam.SetValue(MT("会话信息.操作表名"), FSMSTableName);
        // The global values sent are those of the SMS function's schema, not this action's, which
        // directs the insert to that function. A refusal leaves the loop but keeps the tasks
        // already stored: with five rows and the third refused, the result is 2.
        if (proxy.insert(FSMSSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) break;
        ++created;
      }
    }
    if (Progress) Progress->StepIt();
  }
  return created;
}

// ---- TVelSendEmail --------------------------------------------------------------------

TVelActionResult TVelSendEmail::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Drops what the base put into the session set, so the address is built from the current row's
  // values alone; without a current row the set stays empty.
  SessionParam.Clear();
  if (const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr; data && DBGrid()->GridCurrentRow() >= 0)
    SessionParam.AddParamstr(GetRecordsetRowParamStr(*data, DBGrid()->GridCurrentRow(), QString()));
  const QString pattern = ActionInfo().Parameters().GetValue(MT("Url")).trimmed();
  if (pattern.isEmpty()) {
    VelDialogs::ShowInfo(MT("未定义需要打开的链接（Url）。"));
    return result;
  }
  TVelParameters global, record, session;
  // Only the values are encoded, never the pattern, so separators such as "?" and "&" work where
  // the pattern has them. A path kept in a field does not survive as a path: "a/b" goes in as
  // "a%2Fb".
  Encode(GlobalParam, global);
  Encode(RecordParam, record);
  Encode(SessionParam, session);
  const QString address = ParseWildcards(&global, &record, &session, pattern).trimmed();
  // StrictMode rejects a malformed address instead of repairing it, and the test runs on the
  // finished text, after the values are in.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !VelDialogs::IsOpenableUrl(url)) {
    VelDialogs::ShowInfo(MT("只能打开 http、https 或 mailto 地址：%1").arg(address));
    return result;
  }
  VelDialogs::OpenUrl(url);
  return result;
}

// ---- TVelReadFile ---------------------------------------------------------------------

TVelActionResult TVelReadFile::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The table must be read before SetStr below replaces the session set; it is then put back
  // together with the operation name for the query. The session's table wins over the function's
  // own.
  QString table = SessionParam.GetValue(MT("会话信息.操作表名")).toString().trimmed();
  if (table.isEmpty()) table = GlobalParam.GetValue(MT("数据信息.表名")).toString().trimmed();
  SessionParam.SetStr(GetCurrentRecordParamStr(table));
  SessionParam.SetValue(MT("会话信息.操作表名"), table);
  SessionParam.SetValue(MT("会话信息.操作名称"), MT("记录定位"));
  Tcio_sys_data proxy(GlobalParam.GetValue(MT("帐套信息.帐套位置")).toString());
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return result;
  rows->First();
  // The answer names its columns as they stand or after the table.
  const auto column = [&](const char* name) {
    // For a table T, sCaption is read if the answer has that column, otherwise T_sCaption.
    const QString plain = MT(name);
    return rows->Value(rows->HasField(plain) ? plain : table + QLatin1Char('_') + plain);
  };
  // The stored name becomes one plain file name in the user's own folder.
  const QString name = VelRequireFileName(column("sCaption").toString() + column("sFileExt").toString());
  TVelTempFileManager& temp = VelGlobalObjects()->TempFiles();
  const QString path = temp.GetTempFileName(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EVelError(MT("无法写入临时文件“%1”。").arg(path));
  file.write(column("oContent").toByteArray());
  // Closed before OpenLocalFile so that buffered content is on disk when the other program reads
  // it.
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  VelDialogs::OpenLocalFile(path);
  return result;
}
