/*
 * Fills an action's description from its toolbar item and works out the rows, table and function
 * name an action works with.
 */
#include "runtime/widgets/VelActionButton.h"

#include "editors/widgets/VelDBGrids.h"

void TVelActionButton::SetButtonInfo(const TVelActionButtonInfo* Value) {
  FButtonInfo = Value;
  // A null item is stored too, but the description keeps its earlier texts.
  if (!Value) return;
  TVelActionInfo& info = ActionInfo();
  info.SetCaption(Value->FCaption);
  info.SetHint(Value->FHint);
  info.SetActionClassName(Value->FButtonClassName);
  info.Parameters().SetText(Value->FParameter);
  info.SetSession(Value->FSession);
  info.SetLogic(Value->FLogic);
}

QString VelActionFunctionName(const QString& FunctionName, const QString& Caption) {
  QString caption = Caption;
  // Function "Order" with caption "Print\All" gives "Order-Print-All".
  caption.replace(QLatin1Char('\\'), QLatin1Char('-'));
  return FunctionName + QLatin1Char('-') + caption;
}

QVector<TVelBookmark> VelActionSelectedRows(const TVelBaseAction& Action) {
  // A missing grid and a grid of another class both end in the empty list.
  const auto* grid = Action.DBGrid() ? qobject_cast<TVelDBGridEh*>(Action.DBGrid()->GridObject()) : nullptr;
  return grid ? grid->SelectedBookmarks() : QVector<TVelBookmark>();
}

QString VelRecordActionTable(const TVelFunctionSchema* Schema, const TVelParameters& Global, const TVelParameters& Session) {
  // Trimming makes a name of blanks count as unset, so the next source is tried.
  const QString named = Session.GetValue(QStringLiteral("会话信息.操作表名")).toString().trimmed();
  if (!named.isEmpty()) return named;
  if (Schema && Schema->Datas().Count() > 0) return Schema->Datas().GetItem(0)->TableName();
  return Global.GetValue(QStringLiteral("数据信息.数据名称")).toString();
}
