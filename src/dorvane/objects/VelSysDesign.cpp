#include "dorvane/objects/VelSysDesign.h"

#include "base/VelError.h"
#include "core/cio_sys_design.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelDesignFiles.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/schema/VelSuiteSchema.h"

namespace VelSysDesignImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The columns that identify a loaded row: the stored reports by function,
// name and level; other tables by their unique index; none (always a new
// row) for a table without one.
QStringList KeyColumns(const QString& table) {
  if (table.compare(S("sys_report"), Qt::CaseInsensitive) == 0) return {S("sFunction"), S("sName"), S("iLevel")};
  if (table.compare(S("sys_param"), Qt::CaseInsensitive) == 0) return {S("sSystem"), S("sName")};
  if (const TVelTableDef* def = VelFindSuiteTable(table))
    for (const TVelIndexDef& index : def->Indexes)
      if (index.Unique) return index.Columns;
  return {};
}

// One row of a definition or customisation file into its design table:
// the session values that name columns of the table, bound; the server's
// columns as the generic insert fills them. A row with the key of a stored
// row replaces it.
void LoadData(TVelCallContext& c) {
  const QString named = c.SessionText(S("会话信息.操作表名")).trimmed();
  const TVelTableColumns cols = VelLoadableDesignTables().contains(named.toLower()) ? VelDataTables::Columns(c, named)
                                                                                     : TVelTableColumns();
  if (cols.Columns.isEmpty()) throw EVelError(S("不允许装入表“%1”。").arg(named));
  if (cols.Table.compare(S("sys_report"), Qt::CaseInsensitive) == 0) {
    const int level = c.SessionText(S("iLevel")).trimmed().toInt();
    if (level != 4 && level != 5) throw EVelError(S("装入的报表级别只能是 4 或 5。"));
  }
  const TVelColumnValues values = VelSessionValues(c);
  // Parameters are keyed by system and name and have no row id; a loaded
  // row replaces the stored one whole.
  if (cols.Table.compare(S("sys_param"), Qt::CaseInsensitive) == 0) {
    QVariantMap key, given;
    for (const TVelTableColumn& col : cols.Columns) {
      const std::optional<QVariant> v = values(col);
      const bool isKey = col.Name.compare(S("sSystem"), Qt::CaseInsensitive) == 0 || col.Name.compare(S("sName"), Qt::CaseInsensitive) == 0;
      if (isKey) key.insert(col.Name, v ? v->toString().trimmed() : QString());
      else given.insert(col.Name, VelDataTables::ColumnValue(col, v ? *v : QVariant()));
    }
    if (key.value(S("sName")).toString().isEmpty()) throw EVelError(S("参数名称不能为空。"));
    c.Upsert(S("sys_param"), key, given);
    c.Answer();
    return;
  }
  QStringList where;
  QVariantList params;
  for (const QString& key : KeyColumns(cols.Table)) {
    const TVelTableColumn* col = cols.Find(key);
    if (!col) continue;
    const std::optional<QVariant> v = values(*col);
    const QVariant value = VelDataTables::ColumnValue(*col, v ? *v : QVariant());
    if (col->Class == TVelColumnClass::ccText) {
      where << S("lower(COALESCE(%1, '')) = lower(?)").arg(col->Name);
      params << value.toString();
    } else {
      where << S("%1 = ?").arg(col->Name);
      params << value;
    }
  }
  if (!where.isEmpty()) c.Exec(S("DELETE FROM %1 WHERE %2").arg(cols.Table, where.join(S(" AND "))), params);
  // A file's own order is kept; without one the row's id orders it.
  const qint64 rid = TVelRecordInserter(c, cols).Insert(values, c.SessionText(S("orderno")).trimmed().toLongLong());
  c.Answer(VelDataTables::PrefixedRecord(c, cols, rid));
}

}  // namespace VelSysDesignImpl

const QStringList& VelLoadableDesignTables() {
  static const QStringList tables{QStringLiteral("sys_report"), QStringLiteral("sys_element_config"), QStringLiteral("sys_flow"),
                                  QStringLiteral("sys_transfer"), QStringLiteral("sys_deploy"), QStringLiteral("sys_param"),
                                  QStringLiteral("sys_rectify"), QStringLiteral("sys_rectify_detail")};
  return tables;
}

QVector<TVelMethodDef> TVelSysDesign::Methods() {
  using namespace VelSysDesignImpl;
  QVector<TVelMethodDef> methods;
  for (const QString& name : Tcio_sys_design::StaticMethodNames()) {
    TVelMethodDef m = VelMethod(name.toUtf8().constData(), {}, ulDesign);
    if (name == S("LoadData")) m.Handler = LoadData;
    if (name == S("SaveDataAsXml")) m.Handler = VelDesignFiles::SaveDataAsXml;
    // A load's file is parsed before the call takes the suite's write lock.
    if (name == S("LoadDataDesign")) {
      m.Handler = VelDesignFiles::LoadDataDesign;
      m.Prepare = VelDesignFiles::FileParser(S("数据设计文件"));
    }
    if (name == S("LoadDataDic")) {
      m.Handler = VelDesignFiles::LoadDataDic;
      m.Prepare = VelDesignFiles::FileParser(S("数据字典文件"));
    }
    if (name == S("LoadRelation")) {
      m.Handler = VelDesignFiles::LoadRelation;
      m.Prepare = VelDesignFiles::FileParser(S("数据关联文件"));
    }
    methods << m;
  }
  return methods;
}
