#include "dorvane/objects/VelSysArticle.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/security/VelRights.h"

#include <QSet>

namespace VelSysArticleImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kNameSize = 60;

// The clause kind of the call ("sArticleName"); every method needs one.
QString Kind(const TVelCallContext& c) {
  const QString kind = c.SessionText(S("sArticleName")).trimmed();
  if (kind.isEmpty()) throw EVelError(S("未指定业务条款名称。"));
  return kind;
}

QString Code(const TVelCallContext& c) { return c.SessionText(S("sArticleCode")).trimmed(); }

void GetItems(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT sArticleItem AS \"sArticleItem\" FROM sys_article_item WHERE lower(sArticleName) = lower(?) "
                     "ORDER BY orderno, rid"),
                   {Kind(c)}));
}

void GetCodes(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT DISTINCT sArticleCode AS \"sArticleCode\" FROM sys_article WHERE lower(sArticleName) = lower(?) "
                     "ORDER BY sArticleCode"),
                   {Kind(c)}));
}

// The contents of one code: the kind's items first in their order, then
// items the kind no longer lists. A code without rows answers no rows.
void GetDetail(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT a.sArticleItem AS \"sArticleItem\", a.sContent AS \"sContent\", a.iStamp AS \"iStamp\" "
                     "FROM sys_article a LEFT JOIN sys_article_item i ON lower(i.sArticleName) = lower(a.sArticleName) "
                     "AND lower(i.sArticleItem) = lower(a.sArticleItem) "
                     "WHERE lower(a.sArticleName) = lower(?) AND lower(a.sArticleCode) = lower(?) "
                     "ORDER BY CASE WHEN i.rid IS NULL THEN 1 ELSE 0 END, i.orderno, a.rid"),
                   {Kind(c), Code(c)}));
}

// The stamp of a stored code; 0 when the code has no rows.
qint64 StoredStamp(const TVelCallContext& c, const QString& kind, const QString& code) {
  TVelRecordsetPtr rs = c.Query(S("SELECT MAX(iStamp), COUNT(*) FROM sys_article WHERE lower(sArticleName) = lower(?) "
                                  "AND lower(sArticleCode) = lower(?)"),
                                {kind, code});
  rs->First();
  if (rs->AsInteger(1) == 0) return 0;
  return std::max<qint64>(1, rs->AsInteger(0));
}

struct TArticleRow {
  QString Item;
  QString Content;
};

// The rows of a save: one per item, items unique and of the designed size.
QVector<TArticleRow> SavedRows(const TVelCallContext& c) {
  const TVelRecordsetPtr rs = VarToRecordset(c.RecordRaw);
  if (!rs || !rs->HasField(S("sArticleItem")) || !rs->HasField(S("sContent")))
    throw EVelError(S("条款内容的数据格式错误，条款没有保存。"));
  QVector<TArticleRow> rows;
  QSet<QString> seen;
  rs->SetFilter(QString());
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString item = rs->AsString(S("sArticleItem")).trimmed();
    if (item.isEmpty()) continue;
    if (item.size() > kNameSize) throw EVelError(S("条款项目“%1”超过 %2 个字符。").arg(item).arg(kNameSize));
    if (seen.contains(item.toLower())) throw EVelError(S("条款项目“%1”重复。").arg(item));
    seen.insert(item.toLower());
    rows.push_back({item, rs->IsNull(S("sContent")) ? QString() : rs->AsString(S("sContent"))});
  }
  return rows;
}

void Save(TVelCallContext& c) {
  VelDataTables::RequireRights(c, S("修改"));
  const QString kind = Kind(c), code = Code(c);
  if (code.isEmpty()) throw EVelError(S("条款编号不能为空。"));
  if (code.size() > kNameSize) throw EVelError(S("条款编号不能超过 %1 个字符。").arg(kNameSize));
  const QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  const bool adding = op == S("增加") || op == S("新增");
  if (!adding && op != S("修改")) throw EVelError(S("没有指定条款的保存方式（增加或修改）。"));
  const QVector<TArticleRow> rows = SavedRows(c);
  const qint64 stored = StoredStamp(c, kind, code);
  if (adding && stored > 0) throw EVelError(S("条款编号“%1”已经存在。").arg(code));
  if (!adding) {
    if (stored == 0) throw EVelError(S("条款编号“%1”不存在。").arg(code));
    // The version the user changed must still be the stored one.
    bool ok = false;
    const qint64 read = c.SessionText(S("iStamp")).trimmed().toLongLong(&ok);
    if (!ok || read != stored)
      throw EVelError(S("条款“%1”已经被其他用户修改，请重新选择该条款后再修改。").arg(code));
  }
  c.Exec(S("DELETE FROM sys_article WHERE lower(sArticleName) = lower(?) AND lower(sArticleCode) = lower(?)"), {kind, code});
  const qint64 stamp = stored + 1;
  const QString now = VelStampNow();
  for (const TArticleRow& r : rows)
    c.Exec(S("INSERT INTO sys_article (sArticleName, sArticleCode, sArticleItem, sContent, iStamp, hModifier, hSysTime) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {kind, code, r.Item, r.Content, stamp, c.User.UserName, now});
  // A version without any item still keeps its code.
  if (rows.isEmpty())
    c.Exec(S("INSERT INTO sys_article (sArticleName, sArticleCode, sArticleItem, sContent, iStamp, hModifier, hSysTime) "
             "VALUES (?, ?, '', '', ?, ?, ?)"),
           {kind, code, stamp, c.User.UserName, now});
  TVelRecordsetPtr out = TVelRecordset::Create();
  out->AddField(S("sArticleCode"), TVelFieldType::ftWideString, kNameSize);
  out->AddField(S("iStamp"), TVelFieldType::ftInteger, 0);
  out->AppendRecord({code, stamp});
  out->First();
  c.Answer(out);
}

// The rows of the referring field's table that hold the code. The field is
// named by its full name in the data designs; table and column come from
// there, never from the caller.
qint64 References(TVelCallContext& c, const QString& code) {
  const QString fullName = c.SessionText(S("sRefFieldName")).trimmed();
  if (fullName.isEmpty()) throw EVelError(S("未指定引用条款的字段，无法检查条款是否被引用。"));
  TVelRecordsetPtr element = c.Query(S("SELECT sTableName, sFieldName FROM sys_element WHERE lower(sFullName) = lower(?) "
                                       "ORDER BY rid"),
                                     {fullName});
  if (element->IsEmpty()) throw EVelError(S("“%1”不是数据设计中的字段，无法检查条款的引用。").arg(fullName));
  element->First();
  const QString table = element->AsString(0).trimmed(), field = element->AsString(1).trimmed();
  if (!VelDataTables::IsDesignedTable(c, table))
    throw EVelError(S("“%1”不是数据设计中的字段，无法检查条款的引用。").arg(fullName));
  const TVelTableColumns cols = VelDataTables::Columns(c, table);
  const TVelTableColumn* column = cols.Find(field);
  if (!column) throw EVelError(S("表 %1 没有字段 %2。").arg(table, field));
  TVelRecordsetPtr rs = c.Query(S("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(cols.Table, column->Name), {code});
  rs->First();
  return rs->AsInteger(0);
}

void CheckReference(TVelCallContext& c) {
  const qint64 n = References(c, Code(c));
  c.Answer();
  if (n > 0) c.Result.rstno = VelArticleReferenced;
}

// Checks the references again inside the delete's own transaction: a row
// stored since the user's check still keeps the code.
void Delete(TVelCallContext& c) {
  VelDataTables::RequireRights(c, S("修改"));
  const QString kind = Kind(c), code = Code(c);
  if (code.isEmpty()) throw EVelError(S("条款编号不能为空。"));
  if (StoredStamp(c, kind, code) == 0) throw EVelError(S("条款编号“%1”不存在。").arg(code));
  if (References(c, code) > 0) throw EVelError(S("当前条款已经被引用，不允许删除。"));
  c.Exec(S("DELETE FROM sys_article WHERE lower(sArticleName) = lower(?) AND lower(sArticleCode) = lower(?)"), {kind, code});
  c.Answer();
}

}  // namespace VelSysArticleImpl

QVector<TVelMethodDef> TVelSysArticle::Methods() {
  using namespace VelSysArticleImpl;
  return {VelReading(VelMethod("GetItems", GetItems)), VelReading(VelMethod("GetDetail", GetDetail)),
          VelMethod("Save", Save),
          VelReading(VelMethod("CheckReference", CheckReference)), VelReading(VelMethod("GetCodes", GetCodes)),
          VelMethod("Delete", Delete)};
}
