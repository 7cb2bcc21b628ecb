/*
 * Builds the session parameters of a list's next query from the parameter lines of a tree node.
 * Execute empties the old conditions, asks the node's dialog if it names one, merges the answers,
 * stores the lines and returns the whole set through rec. Test handles the lines in the same way
 * but opens no dialog and sends its queries itself.
 */
#include "runtime/widgets/VelQuery.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace {

const QString kClickSessionClassName = QStringLiteral("ClickSessionClassName");
const QString& kClickWhere = VelClickWherePlaceholder;

// Execute and Test both use this check to keep the dialog line out of the session parameters; case
// and outer blanks do not matter.
bool IsDialogLine(const QString& Name) { return Name.trimmed().compare(kClickSessionClassName, Qt::CaseInsensitive) == 0; }

}  // namespace

TVelQuery::TVelQuery() = default;
TVelQuery::~TVelQuery() = default;

// The first matching line decides, even with a blank value; later ones are not looked at.
QString TVelQuery::DialogClassName(const QStringList& Lines) {
  for (const QString& line : Lines) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    if (IsDialogLine(name)) return value.trimmed();
  }
  return QString();
}

TVelSessionDialog* TVelQuery::CachedDialog(const QString& Caption) const { return FGBFCache.Find(Caption); }

TVelSessionDialog* TVelQueryDialogCache::Get(const QString& Caption, const QString& ClassName, const TVelBaseAction& Action) {
  // The caption alone is the key: once a dialog is kept, ClassName and Action are not looked at
  // again for that caption.
  if (TVelSessionDialog* kept = Find(Caption)) return kept;
  const TVelFunctionSchema* schema = Action.FunctionSchema();
  std::shared_ptr<TVelSessionDialog> dialog = VelCreateSessionDialog(ClassName, Caption, Action.GlobalParamstr(),
                                                                     Action.DataDicManager(), schema ? schema->Forms().GBF() : nullptr);
  FItems.insert(Caption, dialog);
  return dialog.get();
}

QString VelPrefixDialogWhere(TVelParameters& Session) {
  QString where = Session.GetValue(QStringLiteral("wherestr")).toString();
  // The condition a=1 becomes " where a=1", and a blank one gets no prefix. Call this once per
  // merged answer, as a second call would add another " where ".
  if (!where.trimmed().isEmpty()) where = QStringLiteral(" where ") + where;
  Session.SetValue(QStringLiteral("wherestr"), where);
  return where;
}

TVelActionResult TVelQuery::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionNode::Execute(rec);
  const QStringList lines = VelNodeLines(NodeInfo() ? NodeInfo()->FParameter : QString());
  // The node's lines need not set these three, so they are emptied first; otherwise a value
  // already in the set would go into the query.
  SessionParam.SetValue(QStringLiteral("wherestr"), QString());
  SessionParam.SetValue(QStringLiteral("appendwherestr"), QString());
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QVariant());
  QString where;
  if (const QString className = DialogClassName(lines); !className.isEmpty()) {
    const QString caption = SessionParam.GetValue(QStringLiteral("会话信息.操作标题")).toString();
    TVelSessionDialog* dialog = FGBFCache.Get(caption, className, *this);
    // Cancel returns the result of the inherited Execute. The values emptied above stay empty.
    if (!dialog || VelDialogs::ExecModal(dialog) != mrOk) return result;
    // Merged before the lines are stored, so a line with the same name replaces the dialog's
    // answer. With the answer a=1, a wherestr line of the placeholder followed by " and b=2" gives
    // " where a=1 and b=2".
    SessionParam.AddParamstr(dialog->SessionParamstr());
    where = VelPrefixDialogWhere(SessionParam);
  }
  // The dialog's where text is a condition of its own: it goes in as it is
  // (the business server checks it like any other).
  const QList<TVelNodeReplacement> replacements{{kClickWhere, where, true}};
  for (const QString& line : lines) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    if (IsDialogLine(name)) continue;
    SessionParam.SetValue(name, ResolveNodeValue(name, value, replacements));
  }
  rec = SessionParam.Str();
  return arParameter;
}

void TVelQuery::Test(TVelTestExecuteInfo& Info, QString& ErrorText) {
  ErrorText.clear();
  try {
    Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
    proxy.SetSilenceMode(true);
    // The lines are read from the session set here, not from NodeInfo as in Execute.
    const QStringList lines = VelNodeLines(SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString());
    const bool hasDialog = !DialogClassName(lines).isEmpty();
    Info.BeginExecute();
    // Both passes run even without a dialog; the sample conditions are then left out and the same
    // lines are queried twice.
    for (const bool samples : {false, true}) {
      if (hasDialog) SessionParam.SetValue(QStringLiteral("wherestr"), MakeTestWhereString(FunctionSchema(), samples));
      for (const QString& line : lines) {
        QString name, value;
        VelSplitNodeLine(line, name, value);
        if (IsDialogLine(name)) continue;
        // No dialog runs here: its where text stands for nothing.
        SessionParam.SetValue(name, ResolveNodeValue(name, value, {{kClickWhere, QString(), true}}));
      }
      // Set after the lines, so that no line can change the operation being tested.
      SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
      rststr.clear();
      rstrs = QVariant();
      // The throw is caught below and becomes ErrorText; a failure in the first pass skips the
      // second.
      if (proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1)
        throw EVelError(rststr);
      // The rows are shown only if the action has a grid of this type; those of the second pass
      // replace the first.
      if (auto* grid = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr) grid->Set_RecordSet(rstrs);
    }
    Info.EndExecute();
  } catch (const EVelError& e) {
    ErrorText = e.Message();
  } catch (const std::exception& e) {
    ErrorText = QString::fromLocal8Bit(e.what());
  }
}
