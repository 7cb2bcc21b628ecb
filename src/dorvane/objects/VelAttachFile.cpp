// Record attachments: rows of sys_attach_file that belong to a record of
// a function (its table taken from the function's design), holding their
// own content or referring to a document of the store. The owner record's
// hAttach counts its attachments, kept in the same transaction.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelSysFile.h"
#include "dorvane/security/VelRights.h"

#include <QRegularExpression>

namespace VelAttachFileImpl {

using namespace VelFileStore;

// Serves attachment calls in two shapes. A new attachment goes from OwnerOf, which settles
// function, table and record, through Insert to Recount; an existing one is loaded by its id,
// tested for the function's rights and, before a change, for another editor's mark, then written.
// RunAttachmentOperation picks the handler from the data method and the operation's name, while
// AddAttach and UpdateAttach take uploaded content. The row's sStatus and sEditor are the shared
// state that keeps two editors apart. AttachmentCondition limits ordinary queries to the functions
// the caller can use.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kAttachTable = QStringLiteral("sys_attach_file");

// LoadAttachment fills this by position, so the order of the fields must stay that of its SELECT
// list.
struct TAttachment {
  qint64 Rid = 0;
  QString Function;
  QString Table;
  qint64 OwnerRid = 0;
  // Above 0 the content is that of this document in sys_file; 0 means the attachment's own row
  // holds it.
  qint64 FileId = 0;
  QString Name;
  QString Status;
  QString Editor;
};

// Reads everything but the content, so the tests on rights and editor run before a large value is
// fetched.
TAttachment LoadAttachment(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sFunction, sTableName, iRid, iFileId, sName, sStatus, sEditor FROM sys_attach_file "
                                  "WHERE rid = ?"),
                                {rid});
  if (rid <= 0 || rs->IsEmpty()) throw EVelError(S("附件不存在或已被删除。"));
  rs->First();
  return {rs->AsInteger(0), rs->AsString(1), rs->AsString(2),  rs->AsInteger(3),
          rs->AsInteger(4), rs->AsString(5), rs->AsString(6), rs->AsString(7)};
}

// The attachment of a call: "rid", else the one condition the content
// call sends (" where sys_attach_file.rid = <id>").
qint64 AttachmentRid(const TVelCallContext& c) {
  const qint64 rid = IdEntry(c, {S("rid"), S("sys_attach_file_rid")});
  if (rid > 0) return rid;
  // The pattern is anchored at both ends: " where sys_attach_file.rid = 42" gives 42, while the
  // same text followed by "or 1 = 1" does not match and raises. Eighteen digits at most keep the
  // number inside a qint64, so toLongLong cannot overflow.
  static const QRegularExpression where(S("^\\s*where\\s+sys_attach_file\\.rid\\s*=\\s*(\\d{1,18})\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = where.match(c.SessionText(S("wherestr")));
  if (!m.hasMatch()) throw EVelError(S("没有指定附件。"));
  return m.captured(1).toLongLong();
}

struct TOwner {
  QString System;
  QString Function;
  QString Table;
  qint64 Rid = 0;
};

// The record a new attachment belongs to: the function named, its table
// from the function's design, a stored record of it; the caller needs the
// function's grant "附件".
TOwner OwnerOf(TVelCallContext& c) {
  TOwner o;
  o.Function = c.SessionText(S("sFunction")).trimmed();
  if (o.Function.isEmpty()) throw EVelError(S("没有指定附件所属的功能。"));
  // The grant is tested before the design is read, so a caller without it gets no answer that
  // depends on the table.
  VelDataTables::RequireRightsOn(c, o.Function, S("附件"));
  TVelRecordsetPtr rs = c.Query(S("SELECT f.sFunction, f.sSystem, d.sTableName FROM sys_function f "
                                  "JOIN sys_data d ON lower(d.sDataName) = lower(f.sDataName) WHERE lower(f.sFunction) = lower(?)"),
                                {o.Function});
  rs->First();
  if (rs->IsEmpty() || rs->AsString(2).trimmed().isEmpty()) throw EVelError(S("功能“%1”没有数据表，不能添加附件。").arg(o.Function));
  // From here on the stored spelling of the function counts, not the one sent, since Insert writes
  // it into the row.
  o.Function = rs->AsString(0);
  o.System = rs->AsString(1);
  o.Table = rs->AsString(2).trimmed();
  // The table sent is only compared with the designed one, ignoring case; it is never used in its
  // place.
  const QString sent = c.SessionText(S("BelongToTable")).trimmed();
  if (!sent.isEmpty() && sent.compare(o.Table, Qt::CaseInsensitive) != 0)
    throw EVelError(S("附件所属的表 %1 不是功能“%2”的表 %3。").arg(sent, o.Function, o.Table));
  QString rid = c.SessionText(S("BelongToRid")).trimmed();
  if (rid.isEmpty()) rid = c.SessionText(S("iRid")).trimmed();
  bool ok = false;
  o.Rid = rid.toLongLong(&ok);
  if (!ok || o.Rid <= 0) throw EVelError(S("附件所属的记录标识“%1”不正确。").arg(rid));
  // The order matters: the table name goes into the SQL as text, so it must prove to be a designed
  // table before the SELECT is built. A missing record and one that is not the caller's own raise
  // the same message.
  if (!VelDataTables::IsDesignedTable(c, o.Table) ||
      c.Query(S("SELECT 1 FROM %1 WHERE rid = ?").arg(o.Table), {o.Rid})->IsEmpty() || !VelDataTables::IsOwnRow(c, o.Table, o.Rid))
    throw EVelError(S("附件所属的记录不存在或已被删除。"));
  return o;
}

// Counts the rows afresh instead of adding or taking one, so running it twice does no harm; it
// must follow the insert or delete it accounts for. With three attachments and one deleted, the
// subquery finds 2 and writes 2. A table without hAttach is left as it is.
void Recount(TVelCallContext& c, const QString& table, qint64 rid) {
  if (!VelDataTables::IsDesignedTable(c, table) || !VelDataTables::Columns(c, table).Has(S("hAttach"))) return;
  c.Exec(S("UPDATE %1 SET hAttach = (SELECT COUNT(*) FROM sys_attach_file WHERE lower(sTableName) = lower(?) AND iRid = ?) "
           "WHERE rid = ?")
             .arg(table),
         {table, rid, rid});
}

void AnswerAttachment(TVelCallContext& c, qint64 rid) {
  c.Answer(VelDataTables::PrefixedRecord(c, VelDataTables::Columns(c, kAttachTable), rid));
}

// Trims before measuring, so 255 characters with blanks around them pass and 256 without blanks do
// not.
QString CheckedName(const QString& text) {
  const QString name = text.trimmed();
  if (name.isEmpty()) throw EVelError(S("文件名不能为空。"));
  if (name.size() > 255) throw EVelError(S("文件名超过 255 个字符。"));
  return name;
}

// Takes either content with fileId 0 or a null content with the id of a document; Content later
// tells the two apart by that id. Path and remark are cut at 255 characters without an error.
qint64 Insert(TVelCallContext& c, const TOwner& o, const QString& name, qint64 size, const QVariant& content, qint64 fileId) {
  QString path = c.SessionText(S("sPath")).trimmed();
  if (path.isEmpty()) path = c.SessionText(S("sFlowIndex")).trimmed();
  const QString today = Today();
  TVelRecordsetPtr rs = c.Query(
      S("INSERT INTO sys_attach_file (hSysTime, hOwner, hCreater, hCDate, hModifier, hMDate, sSystem, sFunction, sTableName, iRid, "
        "iFileId, sName, iSize, oContent, dTrxDate, tTrxTime, sPerson, sPath, sRemark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING rid"),
      {VelStampNow(), c.User.UserName, c.User.UserName, today, c.User.UserName, today, o.System, o.Function, o.Table, o.Rid, fileId,
       name, size, content, today, TimeNow(), c.User.UserName, path.left(255), c.SessionText(S("sRemark")).trimmed().left(255)});
  rs->First();
  const qint64 rid = rs->AsInteger(0);
  // The id is known only after the insert, so the order number, which equals it, needs a second
  // statement.
  c.Exec(S("UPDATE sys_attach_file SET orderno = rid WHERE rid = ?"), {rid});
  Recount(c, o.Table, o.Rid);
  return rid;
}

// Raises only when all three hold: the mark is set, it names an editor, and that editor is not the
// caller. A mark with a blank name stops nobody here.
void RequireFree(const TVelCallContext& c, const TAttachment& a, const char* what) {
  if (a.Status == S("编辑") && !a.Editor.trimmed().isEmpty() && !c.IsSelf(a.Editor))
    throw EVelError(S("附件正在由 %1 编辑，不能%2。").arg(a.Editor, S(what)));
}

// "附件": the content, packed, as the first field; a document of the
// store needs its "阅读" and its password.
void Content(TVelCallContext& c) {
  const TAttachment a = LoadAttachment(c, AttachmentRid(c));
  VelDataTables::RequireRightsOn(c, a.Function, QString());
  QVariant stored;
  if (a.FileId > 0) {
    const TVelDocument doc = LoadDocument(c, a.FileId);
    RequireRight(c, doc, S("阅读"));
    // False ends the call without reading the content, and RunAttachmentOperation still reports it
    // as handled.
    if (!PasswordPasses(c, doc)) return;
    TVelRecordsetPtr rs = c.Query(S("SELECT oContent FROM sys_file WHERE rid = ?"), {doc.Rid});
    rs->First();
    stored = rs->Value(0);
  } else {
    TVelRecordsetPtr rs = c.Query(S("SELECT oContent FROM sys_attach_file WHERE rid = ?"), {a.Rid});
    rs->First();
    stored = rs->Value(0);
  }
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(S("oContent"), TVelFieldType::ftBlob, 0);
  rs->AddField(S("sName"), TVelFieldType::ftWideString, 255);
  // Missing content is packed as zero bytes rather than refused. The name is the attachment's own,
  // which "修改" can make differ from the document's.
  rs->AppendRecord({Packed(VarIsEmptyOrNull(stored) ? QByteArray() : stored.toByteArray()), a.Name});
  rs->First();
  c.Answer(rs);
}

// "状态设置": "编辑" marks the attachment as the caller's to edit (one
// editor at a time), "" ends that; the test and the write are one statement.
void SetStatus(TVelCallContext& c) {
  const TAttachment a = LoadAttachment(c, AttachmentRid(c));
  VelDataTables::RequireRightsOn(c, a.Function, S("附件"));
  const QString status = c.SessionText(S("sStatus")).trimmed();
  if (!status.isEmpty() && status != S("编辑")) throw EVelError(S("附件状态“%1”不正确。").arg(status));
  const QString editor = status.isEmpty() ? QString() : c.User.UserName;
  // The WHERE clause lets through a free attachment or one the caller already holds. If A holds
  // the mark and B asks for it, neither half is true, no row changes and the 0 leads to the error;
  // A asking again just writes the same values.
  if (c.Exec(S("UPDATE sys_attach_file SET sStatus = ?, sEditor = ? WHERE rid = ? AND (sStatus = '' OR lower(sEditor) = lower(?))"),
             {status, editor, a.Rid, c.User.UserName}) == 0) {
    // The row is loaded again because the mark may have been set after the first load; the message
    // then names the editor who holds it now. If that one has let go meanwhile, RequireFree passes
    // and the plain message below is raised.
    RequireFree(c, LoadAttachment(c, a.Rid), status.isEmpty() ? "结束编辑" : "修改");
    throw EVelError(S("附件正在编辑，不能修改。"));
  }
  AnswerAttachment(c, a.Rid);
}

// "修改": name and remark.
void ChangeProperties(TVelCallContext& c) {
  const TAttachment a = LoadAttachment(c, AttachmentRid(c));
  VelDataTables::RequireRightsOn(c, a.Function, S("附件"));
  RequireFree(c, a, "修改");
  // A name that was not sent leaves the stored one; a name sent blank is refused.
  const QString name = c.Session.Exists(S("sName")) ? CheckedName(c.SessionText(S("sName"))) : a.Name;
  const QString remark = c.SessionText(S("sRemark")).trimmed();
  if (remark.size() > 255) throw EVelError(S("备注超过 255 个字符。"));
  c.Exec(S("UPDATE sys_attach_file SET sName = ?, sRemark = ?, hModifier = ?, hMDate = ?, hSysTime = ? WHERE rid = ?"),
         {name, remark, c.User.UserName, Today(), VelStampNow(), a.Rid});
  AnswerAttachment(c, a.Rid);
}

// The table and the owner's id come from the copy loaded before the delete, as Recount needs them
// once the row is gone. A document of the store that the attachment refers to is not touched.
void Delete(TVelCallContext& c) {
  const TAttachment a = LoadAttachment(c, AttachmentRid(c));
  VelDataTables::RequireRightsOn(c, a.Function, S("附件"));
  RequireFree(c, a, "删除");
  c.Exec(S("DELETE FROM sys_attach_file WHERE rid = ?"), {a.Rid});
  Recount(c, a.Table, a.OwnerRid);
  c.Answer();
}

// "增加": a document of the store attached by its id; the caller must be
// able to read it. Its content stays in the store.
void AttachDocument(TVelCallContext& c) {
  const TOwner o = OwnerOf(c);
  const qint64 fileId = IdEntry(c, {S("iFileId")});
  if (fileId <= 0) throw EVelError(S("没有指定需要附加的文件。"));
  const TVelDocument doc = LoadDocument(c, fileId);
  RequireRight(c, doc, S("阅读"));
  TVelRecordsetPtr rs = c.Query(S("SELECT iSize FROM sys_file WHERE rid = ?"), {fileId});
  rs->First();
  // Name and size are copied from the document into the new row; the null content and the id make
  // Content read sys_file.
  AnswerAttachment(c, Insert(c, o, doc.Name, rs->AsInteger(0), QVariant::fromValue(nullptr), fileId));
}

}  // namespace VelAttachFileImpl

namespace VelFileStore {

using VelAttachFileImpl::S;

// Rights and owner are settled before the upload is unpacked. The size recorded is that of the
// unpacked bytes.
void AddAttach(TVelCallContext& c) {
  const VelAttachFileImpl::TOwner o = VelAttachFileImpl::OwnerOf(c);
  const QString name = VelAttachFileImpl::CheckedName(c.SessionText(S("sName")));
  const QByteArray raw = UnpackedUpload(c.Session.GetValue(S("oContent")));
  c.RequireStoredSize(raw);
  VelAttachFileImpl::AnswerAttachment(c, VelAttachFileImpl::Insert(c, o, name, raw.size(), raw, 0));
}

// The edited content of an attachment of its own; the editor's mark ends.
void UpdateAttach(TVelCallContext& c) {
  using namespace VelAttachFileImpl;
  const TAttachment a = LoadAttachment(c, AttachmentRid(c));
  VelDataTables::RequireRightsOn(c, a.Function, S("附件"));
  // Writing content here would have no effect on what is read, since Content takes a row with a
  // document id from sys_file.
  if (a.FileId > 0) throw EVelError(S("该附件是文件管理中的文件，请在文件管理中签出后修改。"));
  RequireFree(c, a, "提交");
  const QByteArray raw = UnpackedUpload(c.Session.GetValue(S("oContent")));
  c.RequireStoredSize(raw);
  // Content, size and the end of the mark go in one statement, so the attachment is never free
  // with the old content. The number of attachments stays the same, so no recount is needed.
  c.Exec(S("UPDATE sys_attach_file SET oContent = ?, iSize = ?, sStatus = '', sEditor = '', hModifier = ?, hMDate = ?, hSysTime = ? "
           "WHERE rid = ?"),
         {raw, qint64(raw.size()), c.User.UserName, Today(), VelStampNow(), a.Rid});
  AnswerAttachment(c, a.Rid);
}

// True means the call was dealt with here; false, as for a query other than "附件", leaves it to the
// caller after its conditions have been checked. An unknown operation on the other methods raises
// instead of falling through.
bool RunAttachmentOperation(TVelCallContext& c, TVelDataMethod method, const QString& op) {
  using namespace VelAttachFileImpl;
  switch (method) {
    case TVelDataMethod::dmQuery:
      if (op != S("附件")) {
        RefuseWithheldConditions(c, kAttachTable);
        return false;
      }
      Content(c);
      return true;
    case TVelDataMethod::dmUpdate:
      if (op == S("状态设置"))
        SetStatus(c);
      else if (op == S("修改"))
        ChangeProperties(c);
      else
        throw EVelError(S("附件不支持“%1”操作。").arg(op));
      return true;
    case TVelDataMethod::dmDelete:
      if (op != S("删除")) throw EVelError(S("附件不支持“%1”操作。").arg(op));
      Delete(c);
      return true;
    case TVelDataMethod::dmInsert:
      if (op != S("增加")) throw EVelError(S("附件不支持“%1”操作。").arg(op));
      AttachDocument(c);
      return true;
  }
  return false;
}

// An empty condition means no restriction: it is returned for other tables and for users at
// ulAdmin or above.
VelDataTables::TVelBoundCondition AttachmentCondition(TVelCallContext& c, const QString& table) {
  VelDataTables::TVelBoundCondition condition;
  if (table.trimmed().compare(VelAttachFileImpl::kAttachTable, Qt::CaseInsensitive) != 0 || c.User.Level >= ulAdmin) return condition;
  const QSet<QString> functions = VelRights::UsableFunctions(c);
  if (functions.isEmpty()) {
    // Without a usable function the query must find nothing; an empty condition would find every
    // row, and an empty IN list is not standard SQL.
    condition.Where = S("1 = 0");
    return condition;
  }
  QStringList marks;
  for (const QString& f : functions) {
    marks << S("?");
    condition.Params << f;
  }
  // Two functions give "IN (?, ?)" with two parameters in the same order. Only the column is
  // lowered here, so the match relies on UsableFunctions giving names in lower case.
  condition.Where = S("lower(sys_attach_file.sFunction) IN (%1)").arg(marks.join(S(", ")));
  return condition;
}

}  // namespace VelFileStore
