/*
 * Runs two batch actions over a grid, both fed by a query that runs under another function's
 * global values. Each action reads its settings from the key=value lines of the session, throws if
 * a required one is missing, and has ReferenceGlobal build the other function's values once before
 * the loop. TVelSyncUpdate then queries and updates row by row, while TVelSlaveSync queries once
 * and inserts the result for each target row. SessionParam is the shared work area: it is cleared
 * and refilled between server calls, so whatever is needed later is copied to locals first.
 */
#include "workflow/widgets/VelSyncUpdate.h"

#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNode.h"
#include "runtime/widgets/VelFunctionBuilder.h"

namespace {

QString YU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList OperationLines(const TVelParameters& Session) {
  return VelNodeLines(Session.GetValue(QStringLiteral("会话信息.操作参数")).toString());
}

// Only a missing line throws. A line that is there with an empty value passes and gives an empty
// string.
QString RequiredParam(const QStringList& Lines, const char* Key, const char* Missing) {
  bool found = false;
  const QString value = VelOperationParam(Lines, QString::fromLatin1(Key), &found);
  if (!found) throw EVelError(YU(Missing));
  return value;
}

// The global values of a window of the reference function: its calls run
// with that function's name, data and grants; the action's own global set
// is left as it is.
QVariant ReferenceGlobal(const QVariant& Global, const QString& Function) {
  TVelFunctionBuilder builder;
  builder.SetGlobalParamstr(Global);
  // The function's schema publishes its data ("数据信息.") into the set.
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(builder.WindowParamstr(Function));
  schema.Initialize();
  return schema.GlobalParamstr();
}

}  // namespace

QString VelOperationParam(const QStringList& Lines, const QString& Key, bool* Found) {
  for (const QString& line : Lines) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    if (name.trimmed().compare(Key, Qt::CaseInsensitive) != 0) continue;
    if (Found) *Found = true;
    return value.trimmed();
  }
  if (Found) *Found = false;
  return QString();
}

// The line "u=qty;newQty;amount" is joined as "qty;newQty;amount;" and gives three items. The
// value itself must not end in ";": "u=a;b;c;" gives a fourth, empty item, and Execute rejects a
// count that is not a multiple of 3. Without any "u" line the split yields one empty string, which
// removeLast takes away, so the list is empty.
QStringList TVelSyncUpdate::UpdateItems(const QStringList& Lines) {
  QString joined;
  for (const QString& line : Lines) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).trimmed().compare(QStringLiteral("u"), Qt::CaseInsensitive) != 0) continue;
    joined += line.mid(eq + 1) + QLatin1Char(';');
  }
  QStringList items = joined.split(QLatin1Char(';'));
  items.removeLast();  // what follows the last separator
  for (QString& item : items) item = item.trimmed();
  return items;
}

TVelActionResult TVelSyncUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  Tcio_sys_data proxy(Location());
  FTableName = SessionParam.GetValue(YU("会话信息.操作表名")).toString();
  const QStringList lines = OperationLines(SessionParam);
  // Only the presence of this line is checked; its value is not used below.
  RequiredParam(lines, "RefSystem", "未定义参考系统名。");
  const QString refFunction = RequiredParam(lines, "RefFunction", "未定义参考功能名。");
  const QString refAction = RequiredParam(lines, "RefAction", "未定义参考逻辑名。");
  const QString where = VelOperationParam(lines, QStringLiteral("wherestr"));
  QStringList items = UpdateItems(lines);
  if (items.isEmpty()) throw EVelError(YU("未定义更新字段"));
  if (items.size() % 3 != 0) throw EVelError(YU("字段更新定义方式错误。"));

  // In a triple such as qty;newQty;amount, index 0 is the grid field, 1 the session key and 2 the
  // reference field. A column is offered only if its name first occurs at an index divisible by 3.
  // Its title then replaces the name in items, so that a ticked title leads back to its triple. A
  // triple whose field has no column in the grid is not offered.
  QStringList choices;
  for (const TVelGridColumn& column : grid->Columns()) {
    int at = -1;
    for (int i = 0; i < items.size() && at < 0; ++i)
      if (items[i].compare(column.FieldName, Qt::CaseInsensitive) == 0) at = i;
    if (at < 0 || at % 3 != 0 || column.FieldName.isEmpty()) continue;
    items[at] = column.Title;
    choices << column.Title;
  }
  QString chosen = VelLinesText(choices);
  // Leaving the dialog with anything but OK ends the run before any record is touched.
  if (SelectUpdateFields(GlobalParamstr(), YU("请选择需要更新的字段"), true, chosen) != mrOk) return result;
  const QStringList fields = VelTextLines(chosen);
  const QVariant reference = ReferenceGlobal(GlobalParamstr(), refFunction);

  TVelQuietGridRun quiet(grid, false);
  TVelProgressInfo progress;
  progress.Show(YU("正在更新..."), grid->_RowCount(), TVelProgressStyle::psNormal, true, true);
  VelForEachGridRow(*grid, [&](int position, int count) {
    progress.SetText(YU("正在更新(%1/%2)").arg(position).arg(count));
    if (progress.Abort()) return false;
    if (RowMayChange(FTableName, YU("修改"))) {
      const QVariant row = TakeRowAsRecord(FTableName);
      // Cleared for every row, so that the values sent for the previous record do not reach this
      // query.
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("wherestr"), where);
      SessionParam.SetValue(YU("会话信息.操作名称"), refAction);
      // Any answer but 0 counts as found here, while the update further down has to answer exactly
      // 1 before the row is shown anew. A query that answers 0 leaves the row unchanged, and the
      // loop goes on.
      const bool found = proxy.query(reference, RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 0;
      const TVelRecordsetPtr rows = found ? VarToRecordset(rstrs) : nullptr;
      if (found && (!rows || rows->IsEmpty())) {
        VelDialogs::ShowInfo(YU("未找到当前记录的同步信息。"));
      } else if (found && rows->RecordCount() > 1) {
        VelDialogs::ShowInfo(YU("找到多个当前记录的同步信息，请检查定位条件是否正确，或是数据库约束是否遭到破坏。"));
      } else if (found) {
        rows->First();
        // Has to come before the field loop, so that the new values are the last ones set before
        // the update.
        TakeRowAsSession(FTableName, YU("修改"), row);
        for (const QString& caption : fields) {
          // If qty has the title Quantity, items holds Quantity;newQty;amount. The ticked title is
          // found at 0, and the session key newQty receives the value of the reference field
          // amount. The test on 3 passes over a title that first matches a session key or a
          // reference field.
          const int at = items.indexOf(caption);
          if (at < 0 || at % 3 != 0) continue;
          SessionParam.SetValue(items[at + 1], rows->Value(rows->FieldIndex(items[at + 2])));
        }
        if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) ShowStoredRow(rstrs);
      }
    }
    // Rows that may not be changed count as a step too, since the total is the number of grid
    // rows.
    progress.StepIt();
    return true;
  });
  progress.Hide();
  return result;
}

TVelActionResult TVelSlaveSync::Execute(QVariant& rec) {
  // The button's grant, and the server checks the add right of the slave
  // table's function.
  TVelActionButton::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  // The current row supplies the keys of the rows to copy. At least two rows are needed, because
  // the first one is never a target.
  if (!grid || !DBGrid() || DBGrid()->GridCurrentRow() < 0 || grid->_RowCount() < 2) return arNone;
  Tcio_sys_data proxy(Location());
  const QString table = SessionParam.GetValue(YU("会话信息.操作表名")).toString();
  const QStringList lines = OperationLines(SessionParam);
  const QString refFunction = RequiredParam(lines, "RefFunction", "未定义需要引用的功能名");
  const QString refAction = RequiredParam(lines, "RefAction", "未定义需要引用的操作名");
  const QString foreignKey = RequiredParam(lines, "ForeignKey", "未定义外键名");
  const QString slaveTable = RequiredParam(lines, "SlaveTableName", "未定义子表名称");
  QList<QPair<QString, QString>> pairs;  // slave key, master field
  for (const QString& item : foreignKey.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const int eq = item.indexOf(QLatin1Char('='));
    // An item without "=" or beginning with it is dropped: "bill_id=id;x" gives the single pair
    // bill_id and id.
    if (eq > 0) pairs << qMakePair(item.left(eq).trimmed(), item.mid(eq + 1).trimmed());
  }
  // The keys of the current row go into the query under the slave's names. For the pair bill_id
  // and id and a table T, bill_id receives the grid's T_id.
  for (const auto& [key, master] : pairs) SessionParam.SetValue(key, DBGrid()->GridFieldValue(table + QLatin1Char('_') + master));
  const QVariant reference = ReferenceGlobal(GlobalParamstr(), refFunction);
  SessionParam.SetValue(YU("会话信息.操作名称"), refAction);
  if (proxy.query(reference, RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return arNone;
  // Held in its own pointer, because every insert below writes its answer to rstrs while the loop
  // still reads the source rows.
  const TVelRecordsetPtr slaves = VarToRecordset(rstrs);
  if (!slaves || slaves->IsEmpty()) throw EVelError(YU("当前记录无子记录"));

  TVelQuietGridRun quiet(grid, false);
  TVelProgressInfo progress;
  // One step per copied row: 3 slave rows and a grid of 5 rows make 3 * 4 = 12 steps.
  progress.Show(YU("正在进行统一..."), slaves->RecordCount() * (grid->_RowCount() - 1), TVelProgressStyle::psNormal, false, true);
  VelForEachGridRow(*grid, [&](int position, int count) {
    if (position == 1) return true;  // the first row is never a target
    progress.SetText(YU("正在进行统一(%1 / %2)").arg(position - 1).arg(count));
    for (int r = 0; r < slaves->RecordCount(); ++r) {
      // Every insert starts from an empty session, so nothing from the query or the previous copy
      // is sent along.
      SessionParam.Clear();
      for (int f = 0; f < slaves->FieldCount(); ++f) SessionParam.SetValue(slaves->FieldDef(f).Name, slaves->ValueAt(r, f));
      // The keys last: a copied row belongs to its target record.
      for (const auto& [key, master] : pairs) SessionParam.SetValue(key, DBGrid()->GridFieldValue(table + QLatin1Char('_') + master));
      SessionParam.SetValue(YU("会话信息.操作名称"), YU("增加"));
      SessionParam.SetValue(YU("会话信息.操作表名"), slaveTable);
      proxy.insert(reference, RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
      progress.StepIt();
    }
    return true;
  });
  progress.Hide();
  return arNone;
}
