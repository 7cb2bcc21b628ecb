/*
 * Lets the user vote on the survey in the current record, or shows its results when the button's
 * title asks for that. Execute switches the global parameters to a companion function for the
 * length of the run, checks the survey, asks for an answer and inserts it. ShowResult serves three
 * ways in: the title, the vote dialog and the question after voting.
 */
#include "actions/widgets/sys_survey_vote.h"

#include "actions/widgets/sys_chart_view_frm.h"
#include "actions/widgets/sys_survey_vote_gaf_frm.h"
#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QScopeGuard>

namespace SysSurveyVoteImpl {
QString SurveyText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace SysSurveyVoteImpl

using namespace SysSurveyVoteImpl;

Tsys_survey_vote::Tsys_survey_vote() = default;
Tsys_survey_vote::~Tsys_survey_vote() = default;

// Tries the name with the table prefix first: for table "survey" and column "rid" that is
// "survey_rid", then plain "rid".
QString Tsys_survey_vote::SurveyValue(const QString& Column) const {
  const QString full = FTableName + QLatin1Char('_') + Column;
  if (RecordParam.Exists(full)) return RecordParam.GetValue(full).toString();
  return RecordParam.GetValue(Column).toString();
}

// Replaces the session values, so callers must read or rebuild theirs around it. The survey itself
// is found through RecordParam and FTableName, which it leaves alone.
bool Tsys_survey_vote::ShowResult() {
  SessionParam.Clear();
  SessionParam.SetValue(SurveyText("iCaptionID"), SurveyValue(SurveyText("rid")));
  SessionParam.SetValue(SurveyText("会话信息.操作名称"), SurveyText("投票结果查询"));
  if (cio_sys_data->query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  ShowChartView(GlobalParamstr(), SurveyText("投票结果"), rstrs);
  return true;
}

TVelActionResult Tsys_survey_vote::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Kept in a member because the session values are cleared later, while SurveyValue and the
  // insert still need the table name.
  FTableName = SessionParam.GetValue(SurveyText("会话信息.操作表名")).toString();
  cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(GlobalParam));
  // The companion function's definition for the vote; the caller's global
  // values come back however the run ends.
  const QVariant kept = GlobalParam.Str();
  // The guard also runs when one of the checks below throws.
  const auto restore = qScopeGuard([&] { GlobalParam.AddParamstr(kept); });
  // The suffix selects the companion function: "问卷" becomes "问卷-投票".
  GlobalParam.SetValue(SurveyText("功能信息.功能名称"), GlobalParam.GetValue(SurveyText("功能信息.功能名称")).toString() + SurveyText("-投票"));
  FSchema = std::make_unique<TVelFunctionSchema>();
  FSchema->SetGlobalParamstr(GlobalParam.Str());
  FSchema->Initialize();
  GlobalParam.SetStr(FSchema->GlobalParamstr());

  if (SessionParam.GetValue(SurveyText("会话信息.操作标题")).toString() == SurveyText("结果")) {
    ShowResult();
    return result;
  }
  if (SurveyValue(SurveyText("hLock")).trimmed() == SurveyText("锁定")) throw EVelError(SurveyText("当前问卷处于锁定状态，不能进行投票！"));
  const QString options = SurveyValue(SurveyText("sOption")).trimmed();
  if (options.isEmpty()) throw EVelError(SurveyText("当前问卷无答案选项，无法进行投票！"));
  QString answer;
  if (ShowVoteDialog(SurveyValue(SurveyText("sCaption")), options, answer, [this] { return ShowResult(); }) != mrOk) return result;
  // The vote dialog may have called ShowResult, which leaves its own query values here, so the
  // insert starts from an empty set.
  SessionParam.Clear();
  SessionParam.SetValue(SurveyText("会话信息.操作名称"), SurveyText("增加"));
  SessionParam.SetValue(SurveyText("会话信息.操作表名"), FTableName + SurveyText("_vote"));
  SessionParam.SetValue(SurveyText("iCaptionID"), SurveyValue(SurveyText("rid")));
  SessionParam.SetValue(SurveyText("sPerson"), GlobalParam.GetValue(SurveyText("用户信息.登录名称")));
  SessionParam.SetValue(SurveyText("sAnswer"), answer);
  // An answer of 0 means the vote was not stored, so the question about viewing results is
  // skipped.
  if (cio_sys_data->insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return result;
  if (VelDialogs::MessageBox(SurveyText("投票完成，是否查看投票结果？"), SurveyText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes) ShowResult();
  return result;
}
