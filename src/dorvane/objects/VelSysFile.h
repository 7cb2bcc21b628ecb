#pragma once
// The document store and the record attachments on the business server:
// the document object ("sys_file", proxy Tcio_sys_file) and the data
// object's own operations on the tables sys_file and sys_attach_file.
//
// Content is kept raw. Uploads arrive packed (a 20-byte header before the
// file's bytes) and lose the header; the current content of a document or
// attachment is answered packed again with the header "00", the versions
// raw. Every read and change checks the document's rights on the server:
// the owner (hOwner) and the approver hold all six, every other user what
// a row of sys_file_grant gives them; callers at the administrator level
// pass the rights as they pass every grant check, but not the steps that
// belong to a person (the owner's password and rights, the approver's
// audit, the check-out holder's check-in). A document with a password
// (kept as a salted hash only) answers its content only to a call that
// sends it ("FilePassword"). An attachment follows the function of the
// record it belongs to: using that function reads it, its grant "附件"
// changes it.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelDataTables.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

class TVelSysFile {
public:
  static QVector<TVelMethodDef> Methods();
};

// The data object's method a call came in through.
enum class TVelDataMethod { dmQuery, dmInsert, dmUpdate, dmDelete };

namespace VelFileStore {

// The function that keeps the documents.
QString FileFunction();
// The six rights of a document, in their order.
const QStringList& RightNames();
// The rights a text names (a right counts when its name occurs in it),
// each followed by ";", in their order.
QString NormalRights(const QString& text);

// Runs the call when its table ("会话信息.操作表名", else "数据信息.表名") is
// sys_file or sys_attach_file: the store's own operation of that name, run
// before and instead of any logic row; answers false for the reads the
// generic data object does (its list queries), after refusing conditions
// that name a withheld column. Any other change of those tables is refused.
bool RunDataOperation(TVelCallContext& c, TVelDataMethod method);

// The condition a list of attachments gets below the administrator level:
// attachments of the records of functions the caller may use.
VelDataTables::TVelBoundCondition AttachmentCondition(TVelCallContext& c, const QString& table);

// ---- shared by documents and attachments ----

struct TVelDocument {
  qint64 Rid = 0;
  QString Name;
  QString Owner;
  QString Approver;
  QString User;     // check-out holder
  QString Machine;  // check-out machine
  QString ApproveStatus;
  int Version = 0;
  bool Protected = false;  // has a password
};

// The document of that id; "指定的文件不存在，可能已经被删除。" otherwise.
TVelDocument LoadDocument(TVelCallContext& c, qint64 rid);
// The caller's rights on the document as a rights text.
QString RightsOf(TVelCallContext& c, const TVelDocument& doc);
// Raises "当前操作需要 … 权限，请联系 … 予以授权。" unless the caller holds it.
void RequireRight(TVelCallContext& c, const TVelDocument& doc, const QString& right);
// True when the content of the document may be answered: no password, or
// the call sent the right one. Otherwise the call's answer is set (rstno
// 461 when none was sent, "密码错误，请重新输入！" for a wrong one, kept as a
// wrong try) and false comes back: the caller returns without raising, so
// the wrong try stays recorded.
bool PasswordPasses(TVelCallContext& c, const TVelDocument& doc);

// The bytes of an upload without its 20-byte header; a header that
// carries a password is refused (a password is set by its own operation).
QByteArray UnpackedUpload(const QVariant& value);
// Refuses client conditions ("wherestr", "appendwherestr", "havingstr")
// that name a withheld column of the table: a LIKE on the content would
// read it piece by piece.
void RefuseWithheldConditions(TVelCallContext& c, const QString& table);
// Raw bytes with the header "00" in front.
QByteArray Packed(const QByteArray& raw);
// A record id sent under one of these names; 0 when none is a number.
qint64 IdEntry(const TVelCallContext& c, const QStringList& names);
QString Today();
QString TimeNow();

// Attachments (VelAttachFile.cpp): the document object's "AddAttach" and
// "UpdateAttach", and the data object's operations on sys_attach_file.
void AddAttach(TVelCallContext& c);
void UpdateAttach(TVelCallContext& c);
bool RunAttachmentOperation(TVelCallContext& c, TVelDataMethod method, const QString& op);

}  // namespace VelFileStore
