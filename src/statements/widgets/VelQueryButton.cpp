/*
 * Carries out four toolbar actions, each of which starts with the inherited Execute and then works
 * on the button's GlobalParam, RecordParam and SessionParam. Two of them hand their outcome to the
 * caller as a parameter string in rec with arParameter, so the caller decides what to do with it.
 * The other two finish the work themselves, one by querying and filling the grid, the other by
 * starting a web search, and return the inherited result.
 */
#include "statements/widgets/VelQueryButton.h"

#include "base/VelError.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNode.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelOptionDialogs.h"
#include "statements/widgets/sys_query_option_frm.h"
#include "statements/widgets/sys_search_engine_frm.h"

namespace {

// Used in both directions by TVelQueryOption: read from SessionParam to preselect the dialog and
// written to the answer, so the two uses must keep the same text.
const QString kGroupBy = QStringLiteral("查询选项.GroupBy字段");
const QString kMultiColumn = QStringLiteral("查询选项.多栏展开基准字段");

// The button's parameter lines as "name=value" texts, empty ones left out.
QStringList ButtonLines(const TVelActionInfo& Info) {
  // A line is dropped when name and value are both empty; a name alone still gives "name=" and a
  // value alone "=value".
  QStringList lines;
  const TVelKeyValues& p = Info.Parameters();
  for (int i = 0; i < p.Count(); ++i)
    if (!p.GetKey(i).isEmpty() || !p.GetValueAt(i).isEmpty()) lines << p.GetKey(i) + QLatin1Char('=') + p.GetValueAt(i);
  return lines;
}

}  // namespace

TVelQueryButton::TVelQueryButton() = default;
TVelQueryButton::~TVelQueryButton() = default;

TVelActionResult TVelQueryButton::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QStringList lines = ButtonLines(ActionInfo());
  // A cancelled dialog returns before SessionParam is cleared, so these blanks are what remains of
  // the earlier conditions in that case.
  SessionParam.SetValue(QStringLiteral("wherestr"), QString());
  SessionParam.SetValue(QStringLiteral("appendwherestr"), QString());
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QVariant());
  // The button's Session wins; the class named in the parameter lines is a fallback.
  QString dialogClass = ActionInfo().Session().trimmed();
  if (dialogClass.isEmpty()) dialogClass = TVelQuery::DialogClassName(lines);
  QString where;
  if (!dialogClass.isEmpty()) {
    // Must be read before SessionParam.Clear() below, which removes it. The dialog is asked for
    // under this title.
    const QString title = SessionParam.GetValue(QStringLiteral("会话信息.操作标题")).toString();
    TVelSessionDialog* dialog = FGBFCache.Get(title, dialogClass, *this);
    if (!dialog || VelDialogs::ExecModal(dialog) != mrOk) return result;
    SessionParam.Clear();
    SessionParam.AddParamstr(dialog->SessionParamstr());
    where = VelPrefixDialogWhere(SessionParam);
  } else {
    SessionParam.Clear();
  }
  // The dialog's condition is a condition of its own (the business server
  // checks it like any other); other values go in the safe way.
  const QList<TVelNodeReplacement> replacements{{VelClickWherePlaceholder, where, true}};
  // Each line is resolved against SessionParam as it stands, so the dialog's values and the
  // results of the lines above are already in it.
  for (const QString& line : lines) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    SessionParam.SetValue(name, VelResolveParameterValue(GlobalParam, SessionParam, name, value, replacements,
                                                         QStringLiteral("按钮参数")));
  }
  rec = SessionParam.Str();
  return arParameter;
}

TVelActionResult TVelQueryBy::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TVelProgressInfo progress;
  progress.Show(QStringLiteral("查询"), 0, TVelProgressStyle::psQuery, false, false);
  // Has to come before the substitution below, because rowValue reads RecordParam.
  RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
  // Copied first, since one of these lines may itself set "wherestr" or the operation name, which
  // are read next.
  for (const QString& line : VelNodeLines(SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString())) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    SessionParam.SetValue(name, value);
  }
  QString where;
  QString refused;
  const auto rowValue = [this](const QString& Name) { return RecordParam.GetValue(Name).toString(); };
  // A refused value raises here, before the server is asked and before the grid is touched.
  if (!VelSubstituteSqlValues(SessionParam.GetValue(QStringLiteral("wherestr")).toString(), rowValue, where, &refused))
    throw EVelError(QStringLiteral("“%1”的值不是数字，不能放在引号外作为查询条件。").arg(refused));
  SessionParam.SetValue(QStringLiteral("wherestr"), where);
  // A default for when neither the session nor the parameter lines named a query.
  if (SessionParam.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty())
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // Emptied so that nothing from an earlier run can pass for this query's answer.
  rststr.clear();
  rstrs = QVariant();
  // The grid changes on a result of exactly 1, and when its grid object is a TVelDBGridEh;
  // otherwise the rows stay in rstrs.
  if (proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1)
    if (auto* grid = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr) grid->Set_RecordSet(rstrs);
  return result;
}

TVelActionResult TVelQueryOption::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const TVelDataInfo* data = VelDefaultData(FunctionSchema());
  if (!data) {
    VelDialogs::MessageBox(QStringLiteral("未发现数据定义信息，不能进行查询选项的设置。"), QStringLiteral("信息"),
                           TVelMsgIcon::Information, mbOK);
    return result;
  }
  Tfrm_sys_query_option dialog;
  dialog.SetGlobalParamstr(GlobalParam.Str());
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    const TVelStatisticsMeans means = e->StatisticsMeans();
    // Elements with another statistics means are not offered. The last argument marks those that
    // can be the multi-column field.
    if (means == smNone || means == smGroupBy || means == smMultiColumn)
      dialog.AddCandidate(e->Caption(), e->FullName(), means == smMultiColumn);
  }
  dialog.SetGroupByFields(SessionParam.GetValue(kGroupBy).toString());
  dialog.SetMultiColumnField(SessionParam.GetValue(kMultiColumn).toString());
  dialog.FormInit();
  // Cancel gives arNone here, unlike TVelQueryButton, which gives the inherited result.
  if (dialog.ShowModal() != mrOk) return arNone;
  // A fresh set, so rec carries just the two options and not the rest of the session.
  TVelParameters options;
  options.SetValue(kGroupBy, dialog.GroupByFields());
  options.SetValue(kMultiColumn, dialog.MultiColumnField());
  rec = options.Str();
  return arParameter;
}

TVelActionResult TVelSearchEngine::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The parameter is the field's name; a script writes it as an empty
  // element, which reads as "name=".
  QString fieldName = SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString().trimmed();
  // For example "sName=" loses its last character and becomes "sName".
  if (fieldName.endsWith(QLatin1Char('='))) fieldName = fieldName.chopped(1).trimmed();
  Tfrm_sys_search_engine dialog;
  dialog.SetGlobalParamstr(GlobalParam.Str());
  dialog.SetSearchValue(RecordParam.GetValue(fieldName).toString());
  dialog.FormInit();
  // A negative index means no engine is chosen. The text is read back from the dialog rather than
  // reused from the row.
  if (dialog.ShowModal() == mrOk && dialog.EngineIndex() >= 0)
    dialog.Engines().Search(dialog.EngineIndex(), dialog.SearchValue());
  return result;
}
