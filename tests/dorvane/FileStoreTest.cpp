// The document store and record attachments on both engines, in-process
// and relayed by velmor-server over TCP: who may read, change, grant,
// check out and in, restore and delete a document, its versions and
// password, and the attachments of a record.
#include "DataFixture.h"

#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "VelTestClock.h"

namespace VelFileStoreTest {

// The bytes of a literal are taken as UTF-8, so the Chinese names and messages compare correctly
// only while the source is saved and compiled as UTF-8.
QString FsU(const char* s) { return QString::fromUtf8(s); }

// FileGlobal compares its function with this name to choose the table: this one gives sys_file,
// any other gives sys_attach_file.
const QString kFunction = FsU("系统管理-文件管理");
const QString kAttachFunction = FsU("系统管理-附件管理");

// An upload as the client packs it: the header "00", padding, the bytes.
QByteArray Pack(const QByteArray& raw, const char* digits = "00") {
  // The header is 20 bytes, zero but for the two digits at offsets 0 and 2. Pack("x", "04") is
  // therefore 21 bytes: '0' at 0, '4' at 2 and 'x' at 20. The default "00" is the form the server
  // accepts on upload; a digit that is not zero is refused.
  QByteArray header(20, '\0');
  header[0] = digits[0];
  header[2] = digits[1];
  return header + raw;
}

// Code is what a user logs on with and Name is what the server writes into owners, grants and
// messages. Tests pass codes to the call helpers but expect names in answers, so both must stay in
// step with the literals in the tests.
struct TUser {
  const char* Code;
  const char* Name;
  int Level;
};

// Owner, approver, a reader granted "阅读;", a stranger and a level-3 user.
const TUser kUsers[] = {{"zhang", "张三", 1}, {"li", "李四", 1}, {"wang", "王五", 1}, {"zhao", "赵六", 1}, {"boss", "主管", 3}};

}  // namespace VelFileStoreTest

using namespace VelFileStoreTest;

// Each helper builds the two parameter sets of a call, the global one (suite, token, machine,
// function, table) and the session one, and hands them to Invoke. File reaches the document object
// sys_file, Data the general object sys_data, and Attach either of them under the attachment
// function.
class FileStoreTest : public DataObjectFixture {
protected:
  void SetUp() override {
    DataObjectFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so it has to be
    // asked for here. Going on would use a connection that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    // Everyone gets the same password, the one Token logs on with; changing it here alone breaks
    // the log-on of each of these users.
    for (const TUser& u : kUsers)
      VelSuiteBuilder::AddUser(Conn(), {{FsU("sUserCode"), FsU(u.Code)}, {FsU("sUserName"), FsU(u.Name)}, {FsU("iLevel"), u.Level}},
                               FsU("pw0001"));
    // The goods function open to every user, so attachments follow it alone.
    Exec(FsU("UPDATE sys_deploy SET iLevel = 0 WHERE sFunction = ?"), {kGoodsFunction});
  }

  // Logs a user on at the first request and answers the kept token afterwards, so many calls by
  // one user share a session. The map is filled without a lock: call it on the test's own thread,
  // before parallel calls start.
  QString Token(const char* code) {
    const QString key = FsU(code);
    if (!FTokens.contains(key)) {
      // FToken is put back after the log-on, so the fixture's own calls keep the session they had.
      // "Admin" needs no log-on here, since the token the fixture already holds is taken for it.
      const QString saved = FToken;
      FTokens[key] = key == FsU("Admin") ? saved : LogOn(key, FsU("pw0001"));
      FToken = saved;
    }
    return FTokens[key];
  }

  // The machine given here is where the caller is said to sit. Check-in and release compare it
  // with the machine stored at check-out, so tests change it to play a second computer.
  QVariant FileGlobal(const char* user, const QString& machine = FsU("pc-1"), const QString& function = VelFileStoreTest::kFunction) {
    // Table and function must agree; deriving one from the other keeps a caller from sending a
    // document table with the attachment function.
    const QString table = function == VelFileStoreTest::kFunction ? FsU("sys_file") : FsU("sys_attach_file");
    return Params({{FsU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {FsU("用户信息.会话令牌"), Token(user)},
                   {FsU("运行信息.运行机器"), machine},
                   {FsU("功能信息.功能名称"), function},
                   {FsU("数据信息.数据名称"), table},
                   {FsU("数据信息.表名"), table}});
  }

  // Calls a method of the document object. The session map is taken by value, so the entry added
  // here does not reach the caller's map.
  TVelCallResult File(const char* user, const QString& method, std::map<QString, QVariant> session,
                      const QString& machine = FsU("pc-1")) {
    // emplace leaves an entry that is already there alone, so a test can send another table name
    // by putting it into the session itself.
    session.emplace(FsU("会话信息.操作表名"), FsU("sys_file"));
    return Invoke(FsU("sys_file"), method, FileGlobal(user, machine), {}, Params(session));
  }
  // Calls the general data object, where the method (query, insert, update, delete) is only the
  // kind of call and op names the operation that decides what happens. The table comes from the
  // globals.
  TVelCallResult Data(const char* user, const QString& method, const QString& op, std::map<QString, QVariant> session,
                      const QString& machine = FsU("pc-1")) {
    session.emplace(FsU("会话信息.操作名称"), op);
    return Invoke(FsU("sys_data"), method, FileGlobal(user, machine), {}, Params(session));
  }
  // Runs on "pc-1" under the attachment function. The object is a parameter because contents are
  // uploaded through sys_file while queries, marks, links and deletes go through sys_data.
  TVelCallResult Attach(const char* user, const QString& object, const QString& method, const QString& op,
                        std::map<QString, QVariant> session) {
    session.emplace(FsU("会话信息.操作表名"), FsU("sys_attach_file"));
    // An empty op leaves the entry out altogether instead of sending an empty operation name.
    if (!op.isEmpty()) session.emplace(FsU("会话信息.操作名称"), op);
    return Invoke(object, method, FileGlobal(user, FsU("pc-1"), kAttachFunction), {}, Params(session));
  }

  // Uploads a document as the user; answers its rid.
  qint64 Upload(const char* user, const QString& name, const QByteArray& raw, const QString& approver = {}) {
    // iSize is the length of the raw bytes, without the 20 bytes that Pack puts in front.
    const TVelCallResult r = File(user, FsU("Add"),
                                  {{FsU("会话信息.操作名称"), FsU("增加")},
                                   {FsU("sName"), name},
                                   {FsU("iSize"), QString::number(raw.size())},
                                   {FsU("oContent"), Pack(raw)},
                                   {FsU("sApprover"), approver},
                                   {FsU("sPath"), FsU("合同\\2024")}});
    // EXPECT and not ASSERT, since an ASSERT can't be used in a function that returns a value. The
    // failed call is reported here and the rid answered is 0 if no row came back.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    // Records come back with each column prefixed by its table, so rid is read as sys_file_rid.
    const QStringList rid = ResultColumn(r.rstrs, FsU("sys_file_rid"));
    return rid.isEmpty() ? 0 : rid.first().toLongLong();
  }

  // The content "获取文件内容" answers (packed), or the call's failure.
  TVelCallResult Content(const char* user, qint64 rid, std::map<QString, QVariant> extra = {}) {
    // Callers give only what differs, such as FilePassword or GrantName; without a GrantName the
    // tests expect the reading right to be asked for.
    extra.emplace(FsU("rid"), rid);
    return Data(user, FsU("query"), FsU("获取文件内容"), extra);
  }
  // Takes the field from the first row of a result. A call without rows gives the marker "<no
  // rows>" rather than an empty array, so a failed call can't pass for an empty content.
  static QByteArray Bytes(const TVelCallResult& r, const QString& field = FsU("oContent")) {
    TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
    if (!rs || rs->IsEmpty()) return QByteArray("<no rows>");
    rs->First();
    return rs->Value(field).toByteArray();
  }

  // Every stored row of the store's tables as one text: equal before and
  // after a refused call when nothing was touched.
  QString Snapshot() {
    // Every query has a fixed order, so two snapshots differ only if rows differ. The contents are
    // not selected; a changed document shows through its size, version, stamp and the other
    // columns listed.
    QString text;
    const char* queries[] = {
        "SELECT rid, sName, iSize, hOwner, sApprover, sUser, sMachine, iReadTimes, sApproveStatus, iVersion, sPasswordHash, sPath, "
        "hSeqStamp FROM sys_file ORDER BY rid",
        "SELECT iFileId, iVersion, iSize, sDescr FROM sys_file_version ORDER BY iFileId, iVersion",
        "SELECT iFileId, sUserName, sGrant FROM sys_file_grant ORDER BY iFileId, sUserName",
        "SELECT iFileId, sApplicant, sGrant, sStatus FROM sys_file_apply ORDER BY rid",
        "SELECT rid, sName, iSize, sStatus, sEditor, iFileId FROM sys_attach_file ORDER BY rid"};
    for (const char* sql : queries) {
      TVelRecordsetPtr rs = Conn().QueryNative(FsU(sql));
      // The row count goes first, so a table without rows still leaves its mark, "0|" and a line
      // break.
      text += QString::number(rs->RecordCount()) + QLatin1Char('|');
      for (rs->First(); !rs->Eof(); rs->Next())
        for (int i = 0; i < rs->FieldCount(); ++i) text += rs->AsString(i) + QLatin1Char(';');
      text += QLatin1Char('\n');
    }
    return text;
  }

  // User code to session token. GoogleTest makes a new fixture object for each test, so no token
  // passes from one test to the next.
  QHash<QString, QString> FTokens;
};

// One document goes through a table of calls. A refused call must give the exact message and leave
// the stored rows as they were; allowed calls that change something stand at the end.
TEST_P(FileStoreTest, EveryRightIsDecidedByTheServer) {
  // The approver is sent by name, 李四, who is the user "li" in the table. No right is granted to
  // him, yet he is expected to hold all six.
  const qint64 doc = Upload("zhang", FsU("报价单.xlsx"), QByteArray("quote v1"), FsU("李四"));
  ASSERT_GT(doc, 0);
  // The line break at the end of the grant text is not kept: GetGrant is expected to answer
  // "王五=阅读;" without it.
  ASSERT_EQ(File("zhang", FsU("SetGrant"), {{FsU("rid"), doc}, {FsU("GrantText"), FsU("王五=阅读;\r\n")}}).result, 1);

  // One call and its outcome. Refusal and Answer exclude each other: with a Refusal the Answer is
  // not looked at.
  struct TCase {
    const char* Name;
    const char* User;
    const char* Object;  // "file": the document object; "data": the data object
    const char* Method;
    const char* Op;
    std::map<QString, QVariant> Entries;
    const char* Refusal;  // null: allowed
    const char* Answer;   // the message an allowed call answers (null: not compared)
  };
  // The rid is sent as text here and as a number in other tests; the server has to take both.
  const QString rid = QString::number(doc);
  // Rows depend on the grants in force when they run: "reader's rights table" expects 王五 alone, so
  // it must come before "approver grants" adds 赵六. Level 3 opens the content without a grant, but
  // neither assigns rights nor sets a password. "stranger's rights" expects an empty answer, which
  // is compared, unlike a null one.
  const TCase cases[] = {
      {"stranger reads", "zhao", "data", "query", "获取文件内容", {{FsU("rid"), rid}}, "当前操作需要 阅读 权限，请联系 张三 予以授权。", nullptr},
      {"reader reads", "wang", "data", "query", "获取文件内容", {{FsU("rid"), rid}}, nullptr, nullptr},
      {"reader downloads", "wang", "data", "query", "获取文件内容", {{FsU("rid"), rid}, {FsU("GrantName"), FsU("下载")}},
       "当前操作需要 下载 权限，请联系 张三 予以授权。", nullptr},
      {"approver downloads", "li", "data", "query", "获取文件内容", {{FsU("rid"), rid}, {FsU("GrantName"), FsU("下载")}}, nullptr, nullptr},
      {"level 3 reads", "boss", "data", "query", "获取文件内容", {{FsU("rid"), rid}}, nullptr, nullptr},
      {"unknown right", "zhang", "data", "query", "获取文件内容", {{FsU("rid"), rid}, {FsU("GrantName"), FsU("复制")}}, "未知的文件权限“复制”。",
       nullptr},
      {"stranger's history", "zhao", "file", "GetHistory", "", {{FsU("FileId"), rid}}, "当前操作需要 阅读 权限，请联系 张三 予以授权。", nullptr},
      {"reader's history", "wang", "file", "GetHistory", "", {{FsU("FileId"), rid}}, nullptr, nullptr},
      {"stranger's rights", "zhao", "file", "GetGrant", "", {{FsU("FileId"), rid}, {FsU("AllGrant"), FsU("否")}}, nullptr, ""},
      {"stranger's rights table", "zhao", "file", "GetGrant", "", {{FsU("FileId"), rid}, {FsU("AllGrant"), FsU("是")}},
       "您没有文件“报价单.xlsx”的任何权限，不能查看其授权。", nullptr},
      {"reader's rights", "wang", "file", "GetGrant", "", {{FsU("FileId"), rid}, {FsU("AllGrant"), FsU("否")}}, nullptr, "阅读;"},
      {"reader's rights table", "wang", "file", "GetGrant", "", {{FsU("FileId"), rid}, {FsU("AllGrant"), FsU("是")}}, nullptr, "王五=阅读;"},
      {"approver's rights", "li", "file", "GetGrant", "", {{FsU("FileId"), rid}, {FsU("AllGrant"), FsU("否")}}, nullptr, "阅读;打开;下载;修改;删除;打印;"},
      {"reader grants", "wang", "file", "SetGrant", "", {{FsU("rid"), rid}, {FsU("GrantText"), FsU("赵六=阅读;")}},
       "只有文件的所有者或审批人可以分配文件的权限。", nullptr},
      {"level 3 grants", "boss", "file", "SetGrant", "", {{FsU("rid"), rid}, {FsU("GrantText"), FsU("赵六=阅读;")}},
       "只有文件的所有者或审批人可以分配文件的权限。", nullptr},
      {"grant to nobody", "zhang", "file", "SetGrant", "", {{FsU("rid"), rid}, {FsU("GrantText"), FsU("无名氏=阅读;")}}, "用户“无名氏”不存在。", nullptr},
      {"reader shares", "wang", "file", "ShareTo", "", {{FsU("rid"), rid}, {FsU("Users"), FsU("赵六\r\n")}, {FsU("sGrant"), FsU("阅读;")}},
       "只有文件的所有者或审批人可以分发文件。", nullptr},
      {"owner applies", "zhang", "file", "ApplyFrom", "", {{FsU("rid"), rid}, {FsU("sGrant"), FsU("阅读;")}}, "您已经拥有该文件的全部权限，不需要申请。",
       nullptr},
      {"reader changes", "wang", "data", "update", "修改", {{FsU("rid"), rid}, {FsU("sName"), FsU("x.xlsx")}},
       "当前操作需要 修改 权限，请联系 张三 予以授权。", nullptr},
      {"stranger checks out", "zhao", "data", "update", "设置签出状态", {{FsU("rid"), rid}, {FsU("sUser"), FsU("赵六")}, {FsU("sMachine"), FsU("pc-1")}},
       "当前操作需要 修改 权限，请联系 张三 予以授权。", nullptr},
      {"reader deletes", "wang", "data", "delete", "删除", {{FsU("rid"), rid}}, "当前操作需要 删除 权限，请联系 张三 予以授权。", nullptr},
      {"approver sets a password", "li", "data", "update", "设置密码", {{FsU("rid"), rid}, {FsU("NewPassword"), FsU("x")}},
       "只允许对于自己的文档进行加密。", nullptr},
      {"level 3 sets a password", "boss", "data", "update", "设置密码", {{FsU("rid"), rid}, {FsU("NewPassword"), FsU("x")}},
       "只允许对于自己的文档进行加密。", nullptr},
      {"owner audits", "zhang", "data", "update", "审核", {{FsU("rid"), rid}}, "当前记录需要 李四 进行审核。", nullptr},
      {"reader audits", "wang", "data", "update", "审核", {{FsU("rid"), rid}}, "当前记录需要 李四 进行审核。", nullptr},
      {"reader restores", "wang", "file", "Rollback", "", {{FsU("FileId"), rid}, {FsU("Version"), 1}}, "当前操作需要 修改 权限，请联系 张三 予以授权。",
       nullptr},
      {"reader deletes a version", "wang", "file", "DeleteHistory", "", {{FsU("FileId"), rid}, {FsU("Version"), 1}},
       "当前操作需要 删除 权限，请联系 张三 予以授权。", nullptr},
      {"stranger counts a read", "zhao", "data", "update", "设置阅读次数", {{FsU("rid"), rid}}, "当前操作需要 阅读 权限，请联系 张三 予以授权。", nullptr},
      {"any other change", "zhang", "data", "update", "分类", {{FsU("rid"), rid}, {FsU("FieldName"), FsU("oContent")}}, "文件不支持“分类”操作。", nullptr},
      {"a record added as data", "zhang", "data", "insert", "增加", {{FsU("sName"), FsU("a.txt")}}, "文件只能通过上传增加。", nullptr},
      {"content named in a condition", "zhang", "data", "query", "查询", {{FsU("wherestr"), FsU("sys_file.oContent LIKE '%quote%'")}},
       "查询条件中不允许使用字段 oContent。", nullptr},
      {"a missing document", "zhang", "data", "query", "获取文件内容", {{FsU("rid"), 999999}}, "指定的文件不存在，可能已经被删除。", nullptr},
      {"not provided", "zhang", "file", "Open", "", {{FsU("rid"), rid}}, "业务服务器没有提供方法 sys_file.Open。", nullptr},
      {"not provided either", "zhang", "file", "Approve", "", {{FsU("rid"), rid}}, "业务服务器没有提供方法 sys_file.Approve。", nullptr},
      {"unknown", "zhang", "file", "Publish", "", {{FsU("rid"), rid}}, "不可识别的函数名：Publish", nullptr},
      // Allowed changes last: each leaves the document as the next expects.
      {"stranger applies", "zhao", "file", "ApplyFrom", "", {{FsU("rid"), rid}, {FsU("sGrant"), FsU("下载;阅读;")}, {FsU("sApprover"), FsU("王五")}}, nullptr,
       nullptr},
      {"approver grants", "li", "file", "SetGrant", "", {{FsU("rid"), rid}, {FsU("GrantText"), FsU("赵六=阅读;打印;")}}, nullptr, nullptr},
      {"approver audits", "li", "data", "update", "审核", {{FsU("rid"), rid}}, nullptr, nullptr},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    // Taken for each row, since an earlier allowed call may have changed the tables; it is
    // compared only after a refusal.
    const QString before = Snapshot();
    // QLatin1String compares the characters; == on two const char pointers would compare
    // addresses.
    const bool file = QLatin1String(t.Object) == QLatin1String("file");
    // The document object is called without an operation name, so Op is left empty in its rows and
    // not passed on.
    const TVelCallResult r = file ? File(t.User, FsU(t.Method), t.Entries) : Data(t.User, FsU(t.Method), FsU(t.Op), t.Entries);
    if (t.Refusal) {
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(r.rststr, FsU(t.Refusal));
      EXPECT_EQ(Snapshot(), before);
      continue;
    }
    // Stops the whole test, because the rows after a failed change would run against a document in
    // the wrong state.
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    if (t.Answer) {
      EXPECT_EQ(r.rststr, FsU(t.Answer));
    }
  }
  // The stranger's application went to the owner, then was answered by
  // the approver's rights; the audit made the approver the owner.
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file_apply WHERE sApplicant = ? AND sApprover = ? AND sGrant = ? AND sStatus = ?"),
                  {FsU("赵六"), FsU("张三"), FsU("阅读;下载;"), FsU("已处理")}),
            1);
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file WHERE hOwner = ? AND sApproveStatus = ?"), {FsU("李四"), FsU("已审核")}), 1);
  // The printing right given to 赵六 by the approver still holds after the audit has moved the
  // document to another owner.
  EXPECT_EQ(Data("zhao", FsU("query"), FsU("获取文件内容"), {{FsU("rid"), doc}, {FsU("GrantName"), FsU("打印")}}).result, 1);
}

// Two users apply for rights to one document; the list depends on who asks. The second half
// follows the stored grants through two shares and one replacement.
TEST_P(FileStoreTest, ApplicationsAreSeenByTheOwnerAllAndByOthersTheirOwn) {
  const qint64 doc = Upload("zhang", FsU("a.doc"), QByteArray("a"));
  ASSERT_EQ(File("wang", FsU("ApplyFrom"), {{FsU("rid"), doc}, {FsU("sGrant"), FsU("阅读;")}}).result, 1);
  ASSERT_EQ(File("zhao", FsU("ApplyFrom"), {{FsU("rid"), doc}, {FsU("sGrant"), FsU("打印;修改;")}}).result, 1);
  // An unknown right in an application is passed over, which leaves nothing to ask for, hence this
  // message. A GrantName that is unknown is refused by name instead.
  EXPECT_EQ(File("zhao", FsU("ApplyFrom"), {{FsU("rid"), doc}, {FsU("sGrant"), FsU("复制;")}}).rststr, FsU("没有选择需要申请的权限。"));
  TVelCallResult r = Data("zhang", FsU("query"), FsU("申请信息"), {{FsU("rid"), doc}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // 赵六 applied after 王五 and comes first, so the newest application leads the list.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sApplicant")), (QStringList{FsU("赵六"), FsU("王五")}));
  // "打印;修改;" was sent and "修改;打印;" comes back: rights are stored in a fixed order, not in the
  // order typed.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sGrant")), (QStringList{FsU("修改;打印;"), FsU("阅读;")}));
  // The same query by an applicant who is not the owner: the other application is left out without
  // an error.
  r = Data("wang", FsU("query"), FsU("申请信息"), {{FsU("rid"), doc}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sApplicant")), QStringList{FsU("王五")});
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sStatus")), QStringList{FsU("未处理")});

  // Sharing adds rights; setting them replaces the named users' only.
  ASSERT_EQ(File("zhang", FsU("ShareTo"), {{FsU("rid"), doc}, {FsU("Users"), FsU("王五\r\n赵六\r\n")}, {FsU("sGrant"), FsU("下载;")}}).result, 1);
  // 王五 already holds 下载 from the first share; this one adds 阅读 to it, and he ends with both.
  ASSERT_EQ(File("zhang", FsU("ShareTo"), {{FsU("rid"), doc}, {FsU("Users"), FsU("王五\r\n")}, {FsU("sGrant"), FsU("阅读;")}}).result, 1);
  r = File("zhang", FsU("GetGrant"), {{FsU("FileId"), doc}, {FsU("AllGrant"), FsU("是")}});
  // One line per user, joined by CRLF with none after the last, and 阅读 before 下载 although it was
  // shared later.
  EXPECT_EQ(r.rststr, FsU("王五=阅读;下载;\r\n赵六=下载;"));
  // An empty list takes all rights from 赵六, and his line disappears from the table. 王五 is not
  // named and keeps his.
  ASSERT_EQ(File("zhang", FsU("SetGrant"), {{FsU("rid"), doc}, {FsU("GrantText"), FsU("赵六=")}}).result, 1);
  r = File("zhang", FsU("GetGrant"), {{FsU("FileId"), doc}, {FsU("AllGrant"), FsU("是")}});
  EXPECT_EQ(r.rststr, FsU("王五=阅读;下载;"));
  // Two applications were filed, and one of them is expected to be marked as handled by now.
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file_apply WHERE sStatus = ?"), {FsU("已处理")}), 1);
}

// Follows one document from upload through two check-ins, a restore and the removal of a version,
// comparing the bytes of each version on the way, then tries contents at and beyond the limits.
TEST_P(FileStoreTest, VersionsKeepEveryContentAndAnswerItAsStored) {
  // The length is given because the constructor would otherwise stop at the zero byte. The lengths
  // 11, 14 and 5 return below as iSize.
  const QByteArray v1("first\0bytes", 11), v2("second version"), v3("third");
  const qint64 doc = Upload("zhang", FsU("图纸.dwg"), v1);
  EXPECT_EQ(Bytes(Content("zhang", doc)), Pack(v1));

  // The machine is sent twice: in the session as the one to record, and in the globals as the one
  // the call comes from.
  auto checkOut = [&](const char* machine) {
    return Data("zhang", FsU("update"), FsU("设置签出状态"),
                {{FsU("rid"), doc}, {FsU("sUser"), FsU("张三")}, {FsU("sMachine"), FsU(machine)}, {FsU("sWorkingPath"), FsU("D:\\work")}}, FsU(machine));
  };
  // Check-in takes the raw bytes without the header, unlike an upload. ViewHistory answers raw
  // bytes too, while the content query answers them packed.
  auto checkIn = [&](const QByteArray& raw, const char* machine, const char* user = "zhang") {
    return File(user, FsU("CheckIn"), {{FsU("rid"), doc}, {FsU("oContent"), raw}, {FsU("sCheckinDescr"), FsU("改了尺寸")}}, FsU(machine));
  };
  EXPECT_EQ(checkIn(v2, "pc-1").rststr, FsU("当前文件没有签出，不能签入。"));
  ASSERT_EQ(checkOut("pc-1").result, 1);
  // The holder himself is refused from another machine; being the same user is not enough.
  EXPECT_EQ(checkIn(v2, "pc-2").rststr, FsU("当前文件在 pc-1 上签出，不允许在该机器上进行签入。"));
  // 王五 gets the right to change first, so that the next refusal can only be about who holds the
  // document and not about a missing right.
  ASSERT_EQ(File("zhang", FsU("SetGrant"), {{FsU("rid"), doc}, {FsU("GrantText"), FsU("王五=阅读;修改;")}}).result, 1);
  EXPECT_EQ(checkIn(v2, "pc-1", "wang").rststr, FsU("当前文件由 张三 签出，不允许进行签入。"));
  TVelCallResult r = checkIn(v2, "pc-1");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Check-in releases the document and raises the version in one call, and the answered record
  // already shows both.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_file_sUser")), QStringList{QString()});
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_file_iVersion")), QStringList{FsU("2")});
  // The check-in before has released the document, so the third version needs a check-out of its
  // own.
  ASSERT_EQ(checkOut("pc-1").result, 1);
  ASSERT_EQ(checkIn(v3, "pc-1").result, 1);

  r = File("wang", FsU("GetHistory"), {{FsU("FileId"), doc}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Newest first. The upload itself is version 1, with the description "上传" that the server gives
  // it.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("iVersion")), (QStringList{FsU("3"), FsU("2"), FsU("1")}));
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sPerson")), (QStringList{FsU("张三"), FsU("张三"), FsU("张三")}));
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sDescr")), (QStringList{FsU("改了尺寸"), FsU("改了尺寸"), FsU("上传")}));
  // Sizes of the raw bytes in the same order: "third" is 5, "second version" 14, and the first
  // content 11 with its zero byte.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("iSize")), (QStringList{FsU("5"), FsU("14"), FsU("11")}));
  const QByteArray versions[] = {v1, v2, v3};
  for (int v = 1; v <= 3; ++v)
    EXPECT_EQ(Bytes(File("wang", FsU("ViewHistory"), {{FsU("FileId"), doc}, {FsU("Version"), v}})), versions[v - 1]) << v;
  EXPECT_EQ(Bytes(Content("wang", doc)), Pack(v3));

  // Restoring version 1 makes version 4 of the same bytes; the history stays.
  r = File("wang", FsU("Rollback"), {{FsU("FileId"), doc}, {FsU("Version"), 1}});
  // 王五 restores with his right to change alone; the last check-in released the document and no
  // check-out was made for this.
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Bytes(File("zhang", FsU("ViewHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 4}})), v1);
  EXPECT_EQ(Bytes(Content("zhang", doc)), Pack(v1));
  // The document row follows the restored content: size 11 again, but version 4 and not 1.
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file WHERE rid = ? AND iSize = 11 AND iVersion = 4"), {doc}), 1);
  // Covers the three refusals below: the current version can't be deleted, and version 9 can be
  // neither deleted nor viewed.
  const QString before = Snapshot();
  EXPECT_EQ(File("zhang", FsU("DeleteHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 4}}).rststr, FsU("不能删除文件的当前版本。"));
  EXPECT_EQ(File("zhang", FsU("DeleteHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 9}}).rststr, FsU("指定的版本不存在。"));
  EXPECT_EQ(File("zhang", FsU("ViewHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 9}}).rststr, FsU("指定的版本不存在。"));
  EXPECT_EQ(Snapshot(), before);
  // A version from the middle may go. The others keep their numbers, so the history then reads 4,
  // 3, 1, and code must not expect it to be without gaps.
  ASSERT_EQ(File("zhang", FsU("DeleteHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 2}}).result, 1);
  EXPECT_EQ(ResultColumn(File("zhang", FsU("GetHistory"), {{FsU("FileId"), doc}}).rstrs, FsU("iVersion")),
            (QStringList{FsU("4"), FsU("3"), FsU("1")}));

  // An empty file is the header alone; a header with a password digit is
  // refused, as is a file over the stored-size bound.
  const qint64 empty = Upload("zhang", FsU("空.txt"), QByteArray());
  // Twenty bytes of header are expected; had the query brought no row, Bytes would have given its
  // marker instead.
  EXPECT_EQ(Bytes(Content("zhang", empty)), Pack(QByteArray()));
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file WHERE rid = ? AND iSize = 0"), {empty}), 1);
  // Serves the three malformed uploads and the oversized one alike, so it must be taken before the
  // loop.
  const QString stored = Snapshot();
  // In turn a header whose second digit is not 0, five bytes where the header needs twenty, and
  // text instead of bytes. Either of the two messages is accepted for each.
  for (const QVariant& content : {QVariant(Pack("x", "04")), QVariant(QByteArray("short")), QVariant(FsU("text"))}) {
    r = File("zhang", FsU("Add"), {{FsU("sName"), FsU("b.txt")}, {FsU("oContent"), content}});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.rststr == FsU("文件的密码请通过“设置密码”设置，不随文件内容上传。") || r.rststr == FsU("文件内容格式错误。")) << r.rststr.toStdString();
  }
  // The options are changed first and the server started again after, so that it runs with the new
  // bound. The content is 1024 * 1024 + 1 = 1048577 bytes, one over 1 MB even without its header.
  FOptions.MaxStoredMB = 1;
  RestartServer();
  r = File("zhang", FsU("Add"), {{FsU("sName"), FsU("big.bin")}, {FsU("oContent"), Pack(QByteArray(1024 * 1024 + 1, 'x'))}});
  EXPECT_EQ(r.rststr, FsU("文件超过允许的大小 1 MB。"));
  EXPECT_EQ(Snapshot(), stored);

  // Deleting takes the versions and rights with it.
  ASSERT_EQ(Data("zhang", FsU("delete"), FsU("删除"), {{FsU("rid"), doc}}).result, 1);
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file_version WHERE iFileId = ?"), {doc}), 0);
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file_grant WHERE iFileId = ?"), {doc}), 0);
}

// Eight callers race for one check-out. Which one wins differs from run to run, so what follows is
// worked out from the stored row.
TEST_P(FileStoreTest, OneOfEightCallersAtOnceChecksADocumentOut) {
  const qint64 doc = Upload("zhang", FsU("a.doc"), QByteArray("a"));
  // The right to change without the right to read is enough to take part in the race.
  ASSERT_EQ(File("zhang", FsU("SetGrant"), {{FsU("rid"), doc}, {FsU("GrantText"), FsU("王五=修改;")}}).result, 1);
  // Built before the threads start, since FileGlobal may log a user on and write the token map.
  // Each caller has a machine of its own, four for each user, so the stored machine tells the
  // winner.
  const QVariant globals[] = {FileGlobal("zhang", FsU("m0")), FileGlobal("zhang", FsU("m1")), FileGlobal("zhang", FsU("m2")),
                              FileGlobal("zhang", FsU("m3")), FileGlobal("wang", FsU("m4")),  FileGlobal("wang", FsU("m5")),
                              FileGlobal("wang", FsU("m6")),  FileGlobal("wang", FsU("m7"))};
  QStringList errors;
  VelParallelCalls(
      8, 1,
      [&](int t, int) {
        return Invoke(FsU("sys_data"), FsU("update"), globals[t], {},
                      Params({{FsU("会话信息.操作名称"), FsU("设置签出状态")},
                              {FsU("会话信息.操作表名"), FsU("sys_file")},
                              {FsU("rid"), doc},
                              {FsU("sUser"), FsU("x")},
                              {FsU("sMachine"), FsU("m%1").arg(t)}}));
      },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // Each refused call leaves one message, so seven messages mean exactly one success.
  EXPECT_EQ(errors.size(), 7) << errors.join(QLatin1Char('\n')).toStdString();
  TVelRecordsetPtr rs = Conn().QueryNative(FsU("SELECT sUser, sMachine FROM sys_file WHERE rid = ?"), {doc});
  rs->First();
  // The callers sent "x" as the user, but the steps below need the stored holder to be 张三 or 王五:
  // the name has to come from the session and not from the call.
  const QString holder = rs->AsString(0), machine = rs->AsString(1);
  ASSERT_FALSE(holder.isEmpty());
  // A loser who is not the holder is told the name; the holder's own calls from other machines are
  // told the machine. If m0 wins, m1 to m3 get the second message and m4 to m7 the first.
  for (const QString& e : errors)
    EXPECT_TRUE(e == FsU("当前文件已经由 %1 签出，不允许再次签出。").arg(holder) || e == FsU("您已经在 %1 上签出过该文档，不允许再次签出。").arg(machine))
        << e.toStdString();

  // Only the holder on that machine releases it.
  const char* other = holder == FsU("张三") ? "wang" : "zhang";
  // self is the user who won and other the one who lost; the releases below need both roles.
  const char* self = holder == FsU("张三") ? "zhang" : "wang";
  // A release is the check-out operation with an empty user and machine. The parameter "on" goes
  // into the globals only, as the place the caller sits at.
  auto release = [&](const char* user, const QString& on) {
    return Data(user, FsU("update"), FsU("设置签出状态"), {{FsU("rid"), doc}, {FsU("sUser"), QString()}, {FsU("sMachine"), QString()}}, on);
  };
  // One condition is broken at a time: the wrong user on the right machine, then the right user on
  // a wrong machine. Both refusals must leave the document checked out for the last call to
  // succeed.
  EXPECT_EQ(release(other, machine).rststr, FsU("当前文件由 %1 签出，不允许撤销签出。").arg(holder));
  EXPECT_EQ(release(self, FsU("elsewhere")).rststr, FsU("当前文件在 %1 上签出，不允许在该机器上撤销签出。").arg(machine));
  EXPECT_EQ(release(self, machine).result, 1);
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_file WHERE rid = ? AND sUser = ''"), {doc}), 1);
}

// Follows a password from setting to removal: what opens the document, how wrong tries are
// counted, and that neither the password nor its hash comes out through answers, SQL or the log.
TEST_P(FileStoreTest, APasswordIsCheckedOnTheServerAndNeverAnswered) {
  // The time stands still at 9:00 until it is set again, so the lockout does not depend on how
  // long the test takes.
  TVelFixedClock clock(2026, 3, 2, 9, 0, 0);
  const qint64 doc = Upload("zhang", FsU("合同.pdf"), QByteArray("secret"));
  ASSERT_EQ(File("zhang", FsU("SetGrant"), {{FsU("rid"), doc}, {FsU("GrantText"), FsU("王五=阅读;")}}).result, 1);
  const QString password = FsU("abcdefghijkl");  // longer than any header held
  // No old password is sent because none is set yet; later changes must bring it.
  TVelCallResult r = Data("zhang", FsU("update"), FsU("设置密码"), {{FsU("rid"), doc}, {FsU("NewPassword"), password}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs);
  // The column has to be missing from the answer, not merely empty. It is read from the database
  // below instead.
  EXPECT_FALSE(rs->HasField(FsU("sys_file_sPasswordHash")));
  EXPECT_FALSE(rs->HasField(FsU("sys_file_oContent")));
  rs = Conn().QueryNative(FsU("SELECT sPasswordHash FROM sys_file WHERE rid = ?"), {doc});
  rs->First();
  const QString hash = rs->AsString(0);
  ASSERT_FALSE(hash.isEmpty());
  EXPECT_FALSE(hash.contains(password));

  struct TTry {
    const char* Name;
    const char* User;
    std::map<QString, QVariant> Entries;
    // Rstno 461 tells a client to ask for the password; a wrong password and a missing right both
    // answer 0, and success answers 1.
    int Result, Rstno;
    const char* Message;
  };
  // The shortened password shows that all twelve characters count, the capitals that case does.
  // Level 3 replaces the reading right but not the password, and the password does not replace the
  // right: the stranger who knows it is still refused.
  const TTry tries[] = {
      {"none", "wang", {}, 0, 461, "该文件已设置密码，请输入密码。"},
      {"administrator without one", "boss", {}, 0, 461, "该文件已设置密码，请输入密码。"},
      {"the first eight characters", "wang", {{FsU("FilePassword"), FsU("abcdefgh")}}, 0, 0, "密码错误，请重新输入！"},
      {"capitals", "wang", {{FsU("FilePassword"), FsU("ABCDEFGHIJKL")}}, 0, 0, "密码错误，请重新输入！"},
      {"the right one", "wang", {{FsU("FilePassword"), password}}, 1, 1, ""},
      {"a stranger with the right one", "zhao", {{FsU("FilePassword"), password}}, 0, 0, "当前操作需要 阅读 权限，请联系 张三 予以授权。"},
  };
  for (const TTry& t : tries) {
    SCOPED_TRACE(t.Name);
    r = Content(t.User, doc, t.Entries);
    EXPECT_EQ(r.result, t.Result);
    EXPECT_EQ(r.rstno, t.Rstno);
    EXPECT_EQ(r.rststr, FsU(t.Message));
    if (t.Result == 1) {
      EXPECT_EQ(Bytes(r), Pack("secret"));
    }
  }
  // Old versions are behind the same password; otherwise version 1 would give away the bytes that
  // the content query holds back.
  EXPECT_EQ(File("wang", FsU("ViewHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 1}}).rstno, 461);
  EXPECT_EQ(Bytes(File("wang", FsU("ViewHistory"), {{FsU("FileId"), doc}, {FsU("Version"), 1}, {FsU("FilePassword"), password}})), QByteArray("secret"));

  // Five wrong tries in ten minutes shut the user out of that document for
  // ten minutes, the right password too; others are not affected.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Content("wang", doc, {{FsU("FilePassword"), FsU("wrong%1").arg(i)}}).rststr, FsU("密码错误，请重新输入！"));
  // The table above already had two wrong tries by 王五 at this same clock time, yet all five here
  // were still answered as plain wrong ones. So a correct password in between must have cleared
  // the count; without that the limit would have been reached at the third.
  EXPECT_EQ(Content("wang", doc, {{FsU("FilePassword"), password}}).rststr, FsU("密码错误次数过多，请 10 分钟后再试。"));
  // Same document, same moment, other user: the lock belongs to the pair of user and document.
  EXPECT_EQ(Content("zhang", doc, {{FsU("FilePassword"), password}}).result, 1);
  // Eleven minutes after the wrong tries, one more than the lock lasts.
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 11, 0)));
  EXPECT_EQ(Content("wang", doc, {{FsU("FilePassword"), password}}).result, 1);

  // Changing it needs the old one; the owner alone sets it.
  EXPECT_EQ(Data("zhang", FsU("update"), FsU("设置密码"), {{FsU("rid"), doc}, {FsU("OldPassword"), FsU("x")}, {FsU("NewPassword"), FsU("n")}}).rststr,
            FsU("密码错误，请重新输入！"));
  // 王五 gives the right old password and is refused all the same, because he is not the owner.
  EXPECT_EQ(Data("wang", FsU("update"), FsU("设置密码"), {{FsU("rid"), doc}, {FsU("OldPassword"), password}, {FsU("NewPassword"), FsU("")}}).rststr,
            FsU("只允许对于自己的文档进行加密。"));
  // An empty new password removes the protection, and the next read needs none.
  ASSERT_EQ(Data("zhang", FsU("update"), FsU("设置密码"), {{FsU("rid"), doc}, {FsU("OldPassword"), password}, {FsU("NewPassword"), QString()}}).result, 1);
  EXPECT_EQ(Content("wang", doc).result, 1);

  // The hash is in no answer (the list, the record) and no client SQL reads it.
  r = Data("zhang", FsU("query"), FsU("查询"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  rs = VarToRecordset(r.rstrs);
  // Names are compared in lower case, so a column that comes back in other letter case is caught
  // too.
  for (int i = 0; i < rs->FieldCount(); ++i) {
    EXPECT_NE(rs->FieldDef(i).Name.toLower(), FsU("sys_file_spasswordhash"));
    EXPECT_NE(rs->FieldDef(i).Name.toLower(), FsU("sys_file_ocontent"));
  }
  r = Data("zhang", FsU("query"), FsU("记录定位"), {{FsU("rid"), doc}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_FALSE(VarToRecordset(r.rstrs)->HasField(FsU("sys_file_sPasswordHash")));
  // The administrator is refused as well; the hash is not a matter of level.
  for (const char* user : {"Admin", "wang"}) {
    r = Invoke(FsU("sys_query"), FsU("QueryBySQL"), FileGlobal(user), {}, Params({{FsU("sqlstr"), FsU("SELECT sPasswordHash FROM sys_file")}}));
    EXPECT_EQ(r.result, 0) << user;
  }
  // Looks for the first eight letters of the password and the first twenty characters of the hash,
  // so a shortened copy would be found too. The pattern also covers the wrong try "abcdefgh" made
  // above.
  EXPECT_EQ(Count(FsU("SELECT COUNT(*) FROM sys_log WHERE sParameter LIKE ? OR sParameter LIKE ?"), {FsU("%abcdefgh%"), FsU("%") + hash.left(20) + FsU("%")}),
            0);
}

// Attachments of one goods record: two uploaded files and one link to a store document. The count
// kept in the record is checked as they come and go, and the manual is passed between two editors.
TEST_P(FileStoreTest, AttachmentsFollowTheirRecordAndItsFunction) {
  const qint64 goods = AddGoods(FsU("A1"), FsU("螺丝"), 4);
  // Without an approver or a grant, so among the users here who are not level 3 only zhang may
  // read it.
  const qint64 secret = Upload("zhang", FsU("内部.doc"), QByteArray("only zhang"));
  // The entries that tie an attachment to its record. Uploads, the link and the refused cases each
  // copy this map and change the copy.
  std::map<QString, QVariant> owner{{FsU("BelongToTable"), kGoods}, {FsU("BelongToRid"), goods}, {FsU("sSystem"), FsU("演示")},
                                    {FsU("sFunction"), kGoodsFunction}, {FsU("iRid"), goods}};
  auto add = [&](const char* user, const QString& name, const QByteArray& raw) {
    std::map<QString, QVariant> e = owner;
    e[FsU("sName")] = name;
    e[FsU("iSize")] = raw.size();
    e[FsU("oContent")] = Pack(raw);
    e[FsU("sFlowIndex")] = FsU("演示商品");
    return Attach(user, FsU("sys_file"), FsU("AddAttach"), FsU("增加"), e);
  };
  // Reads the hAttach number kept in the goods row itself, not the number of attachment rows.
  auto attachments = [&] { return Count(FsU("SELECT hAttach FROM demo_goods WHERE rid = ?"), {goods}); };
  TVelCallResult r = add("wang", FsU("说明.txt"), QByteArray("manual"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // value(0) gives an empty string for an empty list, and so 0, where first() would not be
  // allowed.
  const qint64 manual = ResultColumn(r.rstrs, FsU("sys_attach_file_rid")).value(0).toLongLong();
  // No person was sent; the server fills it in from the session.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sPerson")), QStringList{FsU("王五")});
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_iSize")), QStringList{FsU("6")});
  EXPECT_EQ(attachments(), 1);
  ASSERT_EQ(add("zhao", FsU("照片.jpg"), QByteArray("jpeg")).result, 1);
  EXPECT_EQ(attachments(), 2);

  // The store document: attached by one who may read it; its content then
  // needs its right whoever reads the attachment.
  std::map<QString, QVariant> link = owner;
  // The link sends neither a name nor a content. The name "内部.doc" expected below is taken from
  // the document.
  link[FsU("iFileId")] = secret;
  EXPECT_EQ(Attach("wang", FsU("sys_data"), FsU("insert"), FsU("增加"), link).rststr, FsU("当前操作需要 阅读 权限，请联系 张三 予以授权。"));
  r = Attach("zhang", FsU("sys_data"), FsU("insert"), FsU("增加"), link);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 linked = ResultColumn(r.rstrs, FsU("sys_attach_file_rid")).value(0).toLongLong();
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sName")), QStringList{FsU("内部.doc")});
  EXPECT_EQ(attachments(), 3);
  // Picks one attachment by a condition on its rid; the answer is packed, for uploads and links
  // alike.
  auto content = [&](const char* user, qint64 rid) {
    return Attach(user, FsU("sys_data"), FsU("query"), FsU("附件"),
                  {{FsU("sqlstr"), FsU("$sqlstr")}, {FsU("wherestr"), FsU(" where sys_attach_file.rid = %1").arg(rid)}});
  };
  // 王五 may use the goods function, but the link gives him no way round the document's own right.
  EXPECT_EQ(content("wang", linked).rststr, FsU("当前操作需要 阅读 权限，请联系 张三 予以授权。"));
  EXPECT_EQ(Bytes(content("zhang", linked)), Pack("only zhang"));
  // An uploaded attachment has no owner's right to pass: 赵六 reads what 王五 added.
  EXPECT_EQ(Bytes(content("zhao", manual)), Pack("manual"));

  // One editor at a time: marked, submitted, free again.
  auto mark = [&](const char* user, const char* status) {
    return Attach(user, FsU("sys_data"), FsU("update"), FsU("状态设置"), {{FsU("rid"), manual}, {FsU("sStatus"), FsU(status)}});
  };
  // The status "编辑" takes the attachment for one editor and an empty status gives it back. While
  // it is taken, the others can't mark, release, submit or delete it.
  ASSERT_EQ(mark("wang", "编辑").result, 1);
  EXPECT_EQ(mark("zhao", "编辑").rststr, FsU("附件正在由 王五 编辑，不能修改。"));
  EXPECT_EQ(mark("zhao", "").rststr, FsU("附件正在由 王五 编辑，不能结束编辑。"));
  // The empty sStatus travels with the content, so submitting stores the bytes and ends the
  // editing in one call.
  auto submit = [&](const char* user, const QByteArray& raw) {
    return Attach(user, FsU("sys_file"), FsU("UpdateAttach"), FsU("修改"),
                  {{FsU("rid"), manual}, {FsU("oContent"), Pack(raw)}, {FsU("iSize"), raw.size()}, {FsU("sStatus"), QString()}});
  };
  EXPECT_EQ(submit("zhao", "theirs").rststr, FsU("附件正在由 王五 编辑，不能提交。"));
  EXPECT_EQ(Attach("zhao", FsU("sys_data"), FsU("delete"), FsU("删除"), {{FsU("rid"), manual}}).rststr, FsU("附件正在由 王五 编辑，不能删除。"));
  r = submit("wang", "manual v2");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_iSize")), QStringList{FsU("9")});
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sStatus")), QStringList{QString()});
  EXPECT_EQ(Bytes(content("zhao", manual)), Pack("manual v2"));
  // Works only because the submit has released the attachment; 王五 never sent a separate release.
  ASSERT_EQ(mark("zhao", "编辑").result, 1);
  ASSERT_EQ(mark("zhao", "").result, 1);
  r = Attach("zhao", FsU("sys_data"), FsU("update"), FsU("修改"), {{FsU("rid"), manual}, {FsU("sName"), FsU("手册.txt")}, {FsU("sRemark"), FsU("新版")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sName")), QStringList{FsU("手册.txt")});

  // A record id that is no number, a table that is not the function's, a
  // record that does not exist: nothing is added.
  const QString before = Snapshot();
  // Each case replaces one entry of a valid set, so the message can only come from that entry. The
  // condition-like record id must be refused as no number, before it gets into any SQL.
  for (const auto& [key, value, message] :
       {std::tuple{FsU("BelongToRid"), QVariant(FsU("1 OR 1=1")), FsU("附件所属的记录标识“1 OR 1=1”不正确。")},
        std::tuple{FsU("BelongToTable"), QVariant(FsU("sys_user")), FsU("附件所属的表 sys_user 不是功能“演示商品”的表 demo_goods。")},
        std::tuple{FsU("BelongToRid"), QVariant(999999), FsU("附件所属的记录不存在或已被删除。")}}) {
    std::map<QString, QVariant> e = owner;
    e[key] = value;
    e[FsU("sName")] = FsU("x.txt");
    e[FsU("oContent")] = Pack("x");
    r = Attach("wang", FsU("sys_file"), FsU("AddAttach"), FsU("增加"), e);
    EXPECT_EQ(r.rststr, message);
  }
  EXPECT_EQ(Snapshot(), before);

  // Deleting keeps the count; a list below the administrator level holds
  // only the attachments of functions the caller may use.
  ASSERT_EQ(Attach("zhao", FsU("sys_data"), FsU("delete"), FsU("删除"), {{FsU("rid"), manual}}).result, 1);
  // Three were counted before; the two left are the photo and the link.
  EXPECT_EQ(attachments(), 2);
  const qint64 user = Count(FsU("SELECT rid FROM sys_user WHERE sUserCode = 'zhao'"));
  // An attachment to a user record under a function that is not open to everyone. The same entries
  // are accepted from Admin and refused to 王五.
  std::map<QString, QVariant> onUser{{FsU("BelongToRid"), user}, {FsU("sFunction"), FsU("用户管理")}, {FsU("sName"), FsU("简历.pdf")},
                                     {FsU("oContent"), Pack("cv")}};
  ASSERT_EQ(Invoke(FsU("sys_file"), FsU("AddAttach"), FileGlobal("Admin", FsU("pc-1"), kAttachFunction), {}, Params(onUser)).result, 1);
  EXPECT_EQ(Attach("wang", FsU("sys_file"), FsU("AddAttach"), FsU("增加"), onUser).rststr, FsU("您没有该功能的使用权限，请与管理员联系授权。"));
  r = Attach("wang", FsU("sys_data"), FsU("query"), FsU("查询"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The link is listed for 王五 although he can't read its content: the list follows the function,
  // the content follows the document's right.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sFunction")), (QStringList{kGoodsFunction, kGoodsFunction}));
  r = Attach("Admin", FsU("sys_data"), FsU("query"), FsU("查询"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sys_attach_file_sFunction")).size(), 3);
}

// Rows in sys_logic carry the names of two store operations. Were they run, a query would answer
// "logic" as the name and pass by the checks of rights.
TEST_P(FileStoreTest, ALogicRowOfAStoreOperationNameChangesNothing) {
  const qint64 doc = Upload("zhang", FsU("a.txt"), QByteArray("a"));
  for (const char* action : {"获取文件内容", "设置签出状态"})
    VelSuiteBuilder::InsertRow(Conn(), FsU("sys_logic"),
                               {{"sFunction", VelFileStoreTest::kFunction}, {"sAction", FsU(action)}, {"sOrder", 1}, {"sType", FsU("查询")}, {"sEnabled", FsU("是")},
                                {"sParameter", FsU("SELECT 'logic' AS [sName]")}});
  TVelCallResult r = Content("zhao", doc);
  EXPECT_EQ(r.rststr, FsU("当前操作需要 阅读 权限，请联系 张三 予以授权。"));
  r = Content("zhang", doc);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The real name and not "logic" proves that the store's own operation answered.
  EXPECT_EQ(ResultColumn(r.rstrs, FsU("sName")), QStringList{FsU("a.txt")});
  EXPECT_EQ(Data("zhao", FsU("update"), FsU("设置签出状态"), {{FsU("rid"), doc}, {FsU("sUser"), FsU("赵六")}}).rststr,
            FsU("当前操作需要 修改 权限，请联系 张三 予以授权。"));
}

// TEST_P bodies run only once they are instantiated with parameters; without this line the tests
// above would not be executed.
VEL_INSTANTIATE_DORVANE_TEST(FileStoreTest);
