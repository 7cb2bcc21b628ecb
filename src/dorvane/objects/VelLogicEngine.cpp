/*
 * Runs the steps stored in sys_logic for one function and action, in their stored order. The step
 * list is read through the design facts, so a logic need not be queried again on each run. Every
 * step that is enabled and whose condition holds gets its placeholders bound from the caller's
 * sources and then queries, executes, checks or refuses. A refusal, a failed check or an unknown
 * type throws and ends the run there; otherwise the caller receives the rows of the last query
 * step.
 */
#include "dorvane/objects/VelLogicEngine.h"

#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"

#include "base/VelError.h"
#include "base/VelVariant.h"

#include <QRegularExpression>

namespace VelLogicEngine {

// These texts are compared with the stored sType, so changing one here makes Run reject the
// existing steps of that type.
const char* const StepQuery = "查询";
const char* const StepExecute = "执行";
const char* const StepCheck = "检查";
const char* const StepRefuse = "禁止";

// Null, blank, 否, "false" and any text that reads as zero, such as "0.00", are false. Other text
// counts as true.
bool IsTrue(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return false;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString text = v.toString().trimmed();
  if (text.isEmpty() || text == QStringLiteral("否") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const double d = text.toDouble(&ok);
  return !ok || d != 0;
}

TVelRecordsetPtr QueryBound(TVelCallContext& c, const QString& designSql, const TVelBindSources& sources) {
  const TVelBoundSql bound = VelSqlBind(designSql, sources, !c.IsPostgreSQL());
  return c.AnswerQuery(c.Db().Translate(bound.Sql), bound.Params);
}

namespace {

// One stored step of a logic, as sys_logic holds it.
struct TStep {
  QString Type, Enabled, If, Sql, PgSql, Message;
};

// The steps of a logic in order, kept with the suite's design.
std::shared_ptr<const QVector<TStep>> Steps(TVelCallContext& c, const QString& function, const QString& action) {
  // Trimmed and lower-cased like the lookup below, so that spellings differing only in case share
  // one entry.
  const QString key = QStringLiteral("logic\n") + function.trimmed().toLower() + QLatin1Char('\n') + action.trimmed().toLower();
  return VelDataTables::DesignFact<QVector<TStep>>(c, key, [&] {
    QVector<TStep> steps;
    TVelRecordsetPtr rs = c.Query(
        QStringLiteral("SELECT sType, sEnabled, sIf, sParameter, sMSSQLParameter, sMessage, sOrder FROM sys_logic "
                       "WHERE lower(sFunction) = lower(?) AND lower(sAction) = lower(?) ORDER BY sOrder, rid"),
        {function.trimmed(), action.trimmed()});
    // Filled by position: the select order must match the members of TStep.
    for (rs->First(); !rs->Eof(); rs->Next())
      steps.push_back({rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4), rs->AsString(5)});
    return steps;
  });
}

}  // namespace

// Disabled steps count too, so a logic may exist although Run would carry out none of it.
bool Exists(TVelCallContext& c, const QString& function, const QString& action) { return !Steps(c, function, action)->isEmpty(); }

TVelLogicRun Run(TVelCallContext& c, const QString& function, const QString& action, const TVelBindSources& sources) {
  TVelLogicRun run;
  const std::shared_ptr<const QVector<TStep>> steps = Steps(c, function, action);
  if (steps->isEmpty()) return run;
  run.Found = true;
  const bool pg = c.IsPostgreSQL();
  int index = 0;
  for (const TStep& step : *steps) {
    // Counted before any skip, so the number in a message is the step's place in the stored order.
    ++index;
    if (step.Enabled.trimmed() == QStringLiteral("否")) continue;
    const QString type = step.Type.trimmed();
    const QString condition = step.If.trimmed();
    if (!condition.isEmpty()) {
      // The database evaluates the condition; the CASE turns an unknown result into 0, which skips
      // the step.
      TVelRecordsetPtr holds = QueryBound(c, QStringLiteral("SELECT CASE WHEN (%1) THEN 1 ELSE 0 END").arg(condition), sources);
      holds->First();
      if (holds->IsEmpty() || !IsTrue(holds->Value(0))) continue;
    }
    QString sql = step.Sql;
    if (pg && !step.PgSql.trimmed().isEmpty()) sql = step.PgSql;
    const auto message = [&]() {
      const QString m = step.Message.trimmed();
      if (m.isEmpty()) return QStringLiteral("“%1”的第 %2 步检查没有通过。").arg(action).arg(index);
      // The message may name values of the call: "$sVocno 已经审核".
      QString filled = m;
      QRegularExpression re(QStringLiteral("\\$([\\p{L}\\p{N}_]+(?:\\.[\\p{L}\\p{N}_]+)*)"));
      auto it = re.globalMatch(m);
      QList<QRegularExpressionMatch> found;
      while (it.hasNext()) found << it.next();
      // Replaces from the back, because a value of another length would shift the offsets of the
      // matches behind it.
      for (int i = found.size() - 1; i >= 0; --i) {
        const QVariant v = VelPlaceholderValue(found[i].captured(1), sources);
        // A name without a value stays in the message as written, while a Null becomes empty text.
        if (VarIsEmpty(v)) continue;
        filled.replace(found[i].capturedStart(), found[i].capturedLength(), VarIsNull(v) ? QString() : v.toString());
      }
      return filled;
    };
    // Comes before the blank-SQL test, since a refusal needs no statement.
    if (type == QString::fromUtf8(StepRefuse)) throw EVelError(message());
    if (sql.trimmed().isEmpty()) continue;
    ++run.Steps;
    if (type == QString::fromUtf8(StepQuery)) {
      run.Rows = QueryBound(c, sql, sources);
    } else if (type == QString::fromUtf8(StepExecute)) {
      VelModuleOperations::RequireLogicMayWrite(sql);
      const TVelBoundSql bound = VelSqlBind(sql, sources, !pg);
      c.Db().Execute(bound.Sql, bound.Params);
    } else if (type == QString::fromUtf8(StepCheck)) {
      TVelRecordsetPtr rs = QueryBound(c, sql, sources);
      rs->First();
      // No row at all fails the check, just like a false first column.
      if (rs->IsEmpty() || rs->FieldCount() == 0 || !IsTrue(rs->Value(0))) throw EVelError(message());
    } else {
      throw EVelError(QStringLiteral("业务逻辑“%1”第 %2 步的类型“%3”不可识别。").arg(action).arg(index).arg(type));
    }
  }
  return run;
}

}  // namespace VelLogicEngine
