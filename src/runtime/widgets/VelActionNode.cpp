/*
 * Gives tree-node actions their common base and turns their parameter lines into session values.
 * SetNodeInfo fills the action's description from a node, and Initialize takes the parameter lines
 * from the session set, which must therefore be filled before it. Values go through
 * VelResolveParameterValue, which replaces text freely in an ordinary parameter but token by token
 * in an SQL condition.
 */
#include "runtime/widgets/VelActionNode.h"

#include "base/VelError.h"
#include "core/VelWildcardParser.h"

#include <QMenu>
#include <QRegularExpression>

TVelActionNode::TVelActionNode() : FInnerPopupMenu(std::make_unique<QMenu>()) {}
TVelActionNode::~TVelActionNode() = default;

void TVelActionNode::Initialize() {
  TVelBaseAction::Initialize();
  FNodeParams = SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
  CreateInnerMenuItems();
}

// Keeps the pointer, so the info must outlive its use here. Null clears the pointer but leaves the
// description as it was.
void TVelActionNode::SetNodeInfo(const TVelActionNodeInfo* Value) {
  FNodeInfo = Value;
  if (!Value) return;
  TVelActionInfo& info = ActionInfo();
  info.SetCaption(Value->FCaption);
  info.SetHint(Value->FHint);
  info.SetActionClassName(Value->FNodeClassName);
  info.Parameters().SetText(Value->FParameter);
}

QAction* TVelActionNode::AddInnerMenuItem(const QString& Caption, const QString& Name, bool Default,
                                           std::function<void()> OnClick) {
  QAction* item = FInnerPopupMenu->addAction(Caption);
  if (!Name.isEmpty()) item->setObjectName(Name);
  if (Default) FInnerPopupMenu->setDefaultAction(item);
  // The item is also the connection's context, so the handler goes when the item does.
  if (OnClick) QObject::connect(item, &QAction::triggered, item, [OnClick]() { OnClick(); });
  return item;
}

bool TVelActionNode::QueryNodeParameter(TVelTreeNode* Node, QString& NodeParameter) const {
  return FOnQueryNodeParameter ? FOnQueryNodeParameter(Node, NodeParameter) : false;
}

// "a=b=c" gives the name "a" and the value "b=c", because later "=" signs belong to the value.
void VelSplitNodeLine(const QString& Line, QString& Name, QString& Value) {
  const int eq = int(Line.indexOf(QLatin1Char('=')));
  Name = eq < 0 ? Line : Line.left(eq);
  Value = eq < 0 ? QString() : Line.mid(eq + 1);
}

QStringList VelNodeLines(const QString& Parameter) {
  return Parameter.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
}

namespace {

bool IsSqlConditionName(const QString& Name) {
  const QString n = Name.trimmed();
  return n.endsWith(QLatin1String("wherestr"), Qt::CaseInsensitive) ||
         n.endsWith(QLatin1String("havingstr"), Qt::CaseInsensitive);
}

}  // namespace

QString TVelActionNode::ResolveNodeValue(const QString& Name, const QString& Value,
                                         const QList<TVelNodeReplacement>& Replacements) const {
  return VelResolveParameterValue(GlobalParam, SessionParam, Name, Value, Replacements, QStringLiteral("节点参数"));
}

QString VelResolveParameterValue(const TVelParameters& GlobalParam, const TVelParameters& SessionParam, const QString& Name,
                                 const QString& Value, const QList<TVelNodeReplacement>& Replacements,
                                 const QString& What) {
  if (!IsSqlConditionName(Name)) {
    QString text = Value;
    // Replacements run in list order, so a later one also sees text put in by an earlier one, and
    // placeholders brought in this way are resolved below.
    for (const TVelNodeReplacement& r : Replacements) text.replace(r.Text, r.Value, Qt::CaseSensitive);
    return GlobalParam.ReplacePlaceholders(&SessionParam, text);
  }
  // Answers the token that starts exactly at Pos; an unfilled token means that nothing is replaced
  // there. Replacements are tried before brackets, so a text such as "[clicksession.wherestr]" is
  // not taken for a placeholder.
  const auto find = [&](const QString& Sql, int Pos) {
    TVelSqlValueToken token;
    for (const TVelNodeReplacement& r : Replacements)
      if (!r.Text.isEmpty() && QStringView(Sql).mid(Pos).startsWith(r.Text)) {
        token.Length = int(r.Text.size());
        token.Name = r.Text;
        token.Value = r.Value;
        token.Raw = r.Raw;
        return token;
      }
    if (Sql.at(Pos) != QLatin1Char('[')) return token;
    const int close = int(Sql.indexOf(QLatin1Char(']'), Pos));
    if (close < 0) return token;
    const QString name = Sql.mid(Pos + 1, close - Pos - 1);
    // Only what names a value is a placeholder: "[x]" of T-SQL quoting stays.
    if (name.isEmpty() || !(name.startsWith(QStringLiteral("会话参数.")) || name.startsWith(QLatin1Char('$')) ||
                            GlobalParam.Exists(name)))
      return token;
    // For "a = [$n]" with Pos 4, close is 7, the name is "$n" and the length 4, both brackets
    // included.
    token.Length = close - Pos + 1;
    token.Name = Sql.mid(Pos, token.Length);
    token.Value = GlobalParam.ReplacePlaceholders(&SessionParam, token.Name);
    return token;
  };
  QString result, refused;
  if (!VelSubstituteSqlTokens(Value, find, true, result, &refused))
    throw EVelError(QStringLiteral("%1“%2”中“%3”的值不是数字或日期，不能放在引号外作为查询条件。").arg(What, Name.trimmed(), refused));
  return result;
}
