/*
 * Holds three actions on the plan grid: checking the BOM depth of the rows shown, setting or
 * clearing the urgency of a plan and its components, and showing the production plans made from a
 * plan. The server does the checking and storing; the actions prepare the parameters and keep the
 * grid in step. The urgency action stores the current plan first and then works down through child
 * queries, marking matching rows in the grid on the way. The trace action keeps its detail window
 * between runs and gives it a new condition each time.
 */
#include "modules/production/widgets/MpsPlanActions.h"

#include "core/VelParameters.h"
#include "core/cio_mps_special.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunctionTargets.h"
#include "statements/widgets/sys_detail_frm.h"

#include <QApplication>

namespace MpsPlanActionsImpl {

QString AT(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kActOp = QStringLiteral("会话信息.操作名称");
const QString kActOpTable = QStringLiteral("会话信息.操作表名");
const char* const kItemFields[] = {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"};
constexpr int kMaxDepth = 10;

// Any level but "是" gives an empty colour, so the same assignments that mark a row also take the
// mark away.
QString Colour(const QString& level) { return level == AT("是") ? AT("红色") : QString(); }

}  // namespace MpsPlanActionsImpl

using MpsPlanActionsImpl::AT;

// ---- 料单层次检查 -------------------------------------------------------------------

bool TMpsBomLevelCheck::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

TVelActionResult TMpsBomLevelCheck::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!GetEnabled()) return result;
  // Only the value the input box starts with; the user's entry replaces it. A cancelled box leaves
  // the session without the check's entries.
  int maxLevel = 10;
  if (!InputIntegerBox(AT("料单层次检查"), AT("请输入料单所允许的最大层次"), maxLevel, false)) return result;
  SessionParam.SetValue(QStringLiteral("MaxLevel"), maxLevel);
  SessionParam.SetValue(MpsPlanActionsImpl::kActOp, AT("料单层次检查"));
  // The bar's length is the row count because CheckBomLevels steps once for each row it finishes.
  ExecuteWithProgress(AT("料单层次检查..."), DBGrid()->GridDataSet()->RecordCount(),
                      [this](TVelProgressIndicator* Indicator, QObject*) { CheckBomLevels(Indicator); });
  return result;
}

// Checks row by row with the shared session, where MaxLevel and the operation name stay while the
// row's columns are overwritten. A return of 0 ends the whole check; a result number of -1 means
// the row's BOM is too deep and lets the user decide whether to go on.
void TMpsBomLevelCheck::CheckBomLevels(TVelProgressIndicator* Indicator) {
  Tcio_mps_special proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  const QStringList names = rows->FieldNames();
  for (int r = 0; r < rows->RecordCount(); ++r) {
    for (int f = 0; f < names.size(); ++f) SessionParam.SetValue(names[f], rows->ValueAt(r, f));
    // Reset for each row, so that a -1 from the row before cannot be taken for this one's result.
    rstno = 0;
    if (proxy.BomLevelCheck(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
    if (rstno == -1) {
      // The name is shown if there is one, otherwise the product code.
      QString product = SessionParam.GetValue(QStringLiteral("mps_bom_sProductName")).toString();
      if (product.isEmpty()) product = SessionParam.GetValue(QStringLiteral("mps_bom_sProductCode")).toString();
      if (VelDialogs::MessageBox(AT("产品 ") + product + AT(" 的料单层数超过了指定的层数，是否继续检查？"), AT("提示"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return;
    }
    if (Indicator) {
      // Events are handled between the step and the question for Abort, so that a click made
      // during the server call is noticed before the next row.
      Indicator->StepIt();
      QApplication::processEvents();
      if (Indicator->Abort()) return;
    }
  }
}

// ---- 加急 ------------------------------------------------------------------------

QString TMpsPlanSetPlanLevel::Question() {
  return AT("是否需要对当前计划进行加急处理？") + QString(29, QLatin1Char(' ')) + QStringLiteral("\n\n") +
         AT("点击 “是”，对当前计划进行加急处理，\n") + AT("点击 “否”，取消对当前计划的加急处理。\n");
}

TVelActionResult TMpsPlanSetPlanLevel::Execute(QVariant& rec) {
  using namespace MpsPlanActionsImpl;
  const TVelActionResult result = TVelActionButton::Execute(rec);
  IVelActionGrid* grid = DBGrid();
  if (!grid || grid->GridRowIsEmpty()) return result;
  // The session's table comes first, the function's own second. It is kept in a field because the
  // child queries and the search for grid columns use it after this method has set it.
  FTableName = SessionParam.GetValue(kActOpTable).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = GlobalParam.GetValue(QStringLiteral("数据信息.表名")).toString().trimmed();
  // Any answer but Yes counts as "否", so this box has no way to leave the plan untouched.
  const QString level =
      VelDialogs::MessageBox(Question(), AT("提示"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes ? AT("是") : AT("否");
  if (grid->GridFieldValue(FTableName + QStringLiteral("_sUrgency")).toString() == level) return result;
  // The current plan first: the row as the record, the row without its prefix as the session.
  RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
  // A local set: the new level and colour go to the server without staying in the action's own
  // session.
  TVelParameters session(GetCurrentRecordParamStr(FTableName));
  session.SetValue(QStringLiteral("sPlanLevel"), level);
  session.SetValue(QStringLiteral("hBackColor"), Colour(level));
  session.SetValue(kActOpTable, FTableName);
  session.SetValue(kActOp, AT("修改"));
  Tcio_sys_data proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  QVariant rows;
  // When the plan itself is refused, its components are not touched.
  if (proxy.update(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 0) return result;
  grid->GridUpdateRecord(rows);
  // The current row's colour at once.
  if (const TVelRecordsetPtr shown = grid->GridDataSet(); shown && grid->GridCurrentRow() >= 0 && shown->HasField(QStringLiteral("hBackColor")))
    shown->SetCellValue(grid->GridCurrentRow(), shown->FieldIndex(QStringLiteral("hBackColor")), Colour(level));
  // Cleared once per run, so the message about a circular BOM appears at most once however many
  // branches meet the loop.
  FLoopShown = false;
  int failed = 0;
  QStringList item;
  for (const char* f : kItemFields) item << session.GetValue(QString::fromLatin1(f)).toString();
  SetChildPlanLevel(item, 0, level, {item.value(0).trimmed()}, failed);
  VelDialogs::ShowInfo(failed == 0 ? AT("优先级设置完成。") : AT("优先级设置完成，其中 %1 项未能设置。").arg(failed));
  return result;
}

// Goes depth first: asks for the children of Item, stores the level for one child and descends
// into it before taking the next. Path holds the codes from the plan down to Item, and each call
// gets its own longer copy. A part D used under both B and C is therefore no loop, because the
// paths A, B and A, C are separate. A failed query or an answer without a recordset ends the
// branch.
void TMpsPlanSetPlanLevel::SetChildPlanLevel(const QStringList& Item, int Depth, const QString& Level, const QStringList& Path, int& Failed) {
  using namespace MpsPlanActionsImpl;
  TVelParameters p;
  for (int i = 0; i < 5; ++i) p.SetValue(QString::fromLatin1(kItemFields[i]), Item.value(i));
  p.SetValue(kActOp, AT("子件查询"));
  p.SetValue(kActOpTable, FTableName);
  Tcio_sys_data proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  QVariant answer;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, answer) == 0) return;
  const TVelRecordsetPtr children = VarToRecordset(answer);
  if (!children) return;
  for (int r = 0; r < children->RecordCount(); ++r) {
    QStringList child;
    for (const char* f : kItemFields) {
      const int c = children->FieldIndex(QString::fromLatin1(f));
      child << (c < 0 ? QString() : children->TextAt(r, c));
    }
    // For A containing B containing A, the second A is found on the path and stops the walk. The
    // depth starts at 0 and is compared with "greater than 10", so calls at depth 0 to 10 handle
    // their children and a call at depth 11 refuses them.
    const QString code = child.value(0).trimmed();
    // A component already on the path would walk the loop again.
    if (Path.contains(code) || Depth > kMaxDepth) {
      if (!FLoopShown) VelDialogs::ShowInfo(AT("料单层次过深，料单可能出现了循环引用的情况。"));
      FLoopShown = true;
      return;
    }
    // The set used for the query is reused for the update; the children were already read into
    // their own recordset, so overwriting the parent's fields does no harm.
    for (int i = 0; i < 5; ++i) p.SetValue(QString::fromLatin1(kItemFields[i]), child.value(i));
    p.SetValue(QStringLiteral("sPlanLevel"), Level);
    p.SetValue(QStringLiteral("hBackColor"), Colour(Level));
    p.SetValue(kActOp, AT("设置优先级"));
    QVariant stored;
    if (proxy.update(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, stored) == 0) {
      ++Failed;
      return;
    }
    MarkShownPlans(child, Level);
    SetChildPlanLevel(child, Depth + 1, Level, Path + QStringList{code}, Failed);
  }
}

// Changes only the cells shown in the grid; the storing was done by the caller. All rows of the
// item are marked, not just the first.
void TMpsPlanSetPlanLevel::MarkShownPlans(const QStringList& Item, const QString& Level) {
  using namespace MpsPlanActionsImpl;
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return;
  // The grid's own rows of the item, by a predicate: no filter text to quote.
  int columns[5];
  for (int i = 0; i < 5; ++i) columns[i] = rows->FieldIndex(FTableName + QLatin1Char('_') + QString::fromLatin1(kItemFields[i]));
  const int level = rows->FieldIndex(FTableName + QStringLiteral("_sPlanLevel"));
  const int colour = rows->FieldIndex(QStringLiteral("hBackColor"));
  const int ownColour = rows->FieldIndex(FTableName + QStringLiteral("_hBackColor"));
  for (int r = 0; r < rows->RecordCount(); ++r) {
    // The item code column is required, as without it no row matches. Another item column missing
    // from the grid counts as equal: with only code and name shown, those two decide.
    bool same = columns[0] >= 0;
    for (int i = 0; same && i < 5; ++i) same = columns[i] < 0 || rows->TextAt(r, columns[i]).trimmed() == Item.value(i).trimmed();
    if (!same) continue;
    // Each column is written only if the grid has it; the colour may be under its plain name,
    // under the table's prefix, or both.
    if (level >= 0) rows->SetCellValue(r, level, Level);
    if (colour >= 0) rows->SetCellValue(r, colour, Colour(Level));
    if (ownColour >= 0) rows->SetCellValue(r, ownColour, Colour(Level));
  }
}

// ---- TMpsPlanTraceMakePlan ------------------------------------------------------------

TMpsPlanTraceMakePlan::TMpsPlanTraceMakePlan() = default;
TMpsPlanTraceMakePlan::~TMpsPlanTraceMakePlan() = default;

// One arg call fills all three places together, so a "%1" inside a voucher number is not taken for
// a place marker, as it could be with chained calls.
QString TMpsPlanTraceMakePlan::MadePlansCondition(const QString& Table, const QString& Vocno) {
  return QStringLiteral("WHERE %1.sKind = %2 AND %1.sRefno = %3").arg(Table, VelSqlQuoted(QString::fromUtf8("生产计划")), VelSqlQuoted(Vocno));
}

TVelActionResult TMpsPlanTraceMakePlan::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const TVelParameters current(GetCurrentRecordParamStr(table));
  SessionParam.AddParamstr(current.Str());
  // Set after the row's values, so that a field of the same name in the row cannot replace the
  // condition.
  SessionParam.SetValue(QStringLiteral("wherestr"), MadePlansCondition(table, current.GetValue(QStringLiteral("sVocno")).toString().trimmed()));
  if (!FDetail) {
    // Held locally until FormInit is through: if that throws, FDetail stays empty and the next run
    // builds the window again.
    auto window = std::make_unique<Tfrm_sys_detail>();
    window->SetGlobalParamstr(VelTargetGlobalParamstr(
        GlobalParam, GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString() + QString::fromUtf8("-生产计划")));
    window->FormInit();
    FDetail = std::move(window);
  }
  // Done on every run and before showing, since the kept window would otherwise still have the
  // condition of the plan traced before.
  FDetail->SetNavParamStr(SessionParamstr());
  FDetail->ShowModal();
  return result;
}
