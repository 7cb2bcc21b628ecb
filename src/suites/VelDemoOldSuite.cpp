/*
 * Builds a small database of the older suite layout from scratch: an earlier file is deleted, a
 * new one is created through TVelConnection, and the tables and sample rows are written between
 * one BeginTrans and CommitTrans. The inserts name no columns, so the values of each row must
 * follow the column order of the matching CREATE TABLE. T turns the UTF-8 literals into QString,
 * and Rows feeds the sample rows to one prepared text.
 */
#include "suites/VelDemoOldSuite.h"

#include "base/VelError.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

namespace VelDemoOldSuiteImpl {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs the same insert once per row and binds the row's values to the question marks by position,
// so each list needs as many values as the statement has marks.
void Rows(TVelConnection& c, const char* insert, std::initializer_list<QVariantList> rows) {
  for (const QVariantList& row : rows) c.ExecuteNative(T(insert), row);
}

}  // namespace VelDemoOldSuiteImpl

// The same value is written into the 系统表版本 row below, so the version reported to callers and the
// one stored in the file cannot drift apart.
QString VelOldDemoSuiteVersion() { return QStringLiteral("V4.31.001"); }

void VelWriteOldDemoSuite(const QString& FileName) {
  using VelDemoOldSuiteImpl::T;
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  // The old file has to go first, as the CREATE TABLE statements below expect an empty database.
  // An absent file is no error; one that cannot be deleted stops the work before a connection is
  // opened.
  if (QFile::exists(FileName) && !QFile::remove(FileName)) throw EVelError(T("无法写入示例文件 %1").arg(FileName));
  TVelOpenOptions options;
  options.CreateFile = true;
  auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FileName, options);
  c->BeginTrans();
  // The older layout: parameters with a hint, users with their password
  // (never read by the upgrade), dictionary values, customers under other
  // column names.
  c->ExecuteNative(T("CREATE TABLE sys_param (sSystem VARCHAR(60), sName VARCHAR(100), sValue VARCHAR(255), sType VARCHAR(20), sHint VARCHAR(255))"));
  c->ExecuteNative(T("CREATE TABLE sys_deploy (sName VARCHAR(255), sFunction VARCHAR(80))"));
  // Eleven columns, matched by eleven marks in the insert below; a column added here needs a mark
  // and a value in both user rows.
  c->ExecuteNative(T("CREATE TABLE users (rid INTEGER, sUserCode VARCHAR(30), sUserName VARCHAR(30), iLevel INTEGER, sDept VARCHAR(60), "
                     "sPost VARCHAR(60), sEmail VARCHAR(100), sTel VARCHAR(40), sMobile VARCHAR(40), sPassword VARCHAR(60), sMemo VARCHAR(255))"));
  c->ExecuteNative(T("CREATE TABLE dic_value (sDicName VARCHAR(60), sValue VARCHAR(255), sSystem VARCHAR(60))"));
  c->ExecuteNative(T("CREATE TABLE customer (rid INTEGER, cust_code VARCHAR(20), cust_name VARCHAR(100), area VARCHAR(60), grade VARCHAR(10), "
                     "contact VARCHAR(30), phone VARCHAR(40), addr VARCHAR(200), credit FLOAT)"));
  VelDemoOldSuiteImpl::Rows(*c, "INSERT INTO sys_param VALUES (?, ?, ?, ?, ?)",
                            {{T("运行信息"), T("系统表版本"), VelOldDemoSuiteVersion(), T("内部"), QString()},
                             {T("产品信息"), T("产品版本"), T("V4.31"), T("内部"), QString()},
                             {T("用户单位"), T("中文名称"), T("试用单位（旧版）"), T("参数"), T("单位的中文名称")},
                             {T("业务设置"), T("订单审核后允许修改"), T("否"), T("参数"), T("审核过的订单能否再修改")}});
  // The doubled backslash is one character in the stored text: sName holds 业务设置\客户档案, while
  // sFunction holds the same words joined by a dash.
  VelDemoOldSuiteImpl::Rows(*c, "INSERT INTO sys_deploy VALUES (?, ?)", {{T("业务设置\\客户档案"), T("业务设置-客户档案")}});
  VelDemoOldSuiteImpl::Rows(*c, "INSERT INTO users VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {{1, T("Admin"), T("系统管理员"), 6, T("信息部"), T("系统管理员"), QString(), QString(), QString(), T("old-secret"), QString()},
                             {2, T("wangli"), T("王丽"), 1, T("销售部"), T("业务员"), T("wangli@example.com"), T("021-5566 1288"),
                              T("13900000001"), T("old-secret"), T("旧版的业务员")}});
  // The grades listed are A and D, while the customers below carry B and C, so the dictionary does
  // not cover the grades in use.
  VelDemoOldSuiteImpl::Rows(*c, "INSERT INTO dic_value VALUES (?, ?, ?)",
                            {{T("业务设置-客户等级"), T("A"), T("业务设置")}, {T("业务设置-客户等级"), T("D"), T("业务设置")}});
  // The area is a path with a single backslash once stored, such as 华东\杭州. The codes KH1001 to
  // KH1003 are distinct, as are the rids 1 to 3.
  VelDemoOldSuiteImpl::Rows(
      *c, "INSERT INTO customer VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {{1, T("KH1001"), T("杭州旧城文具商行"), T("华东\\杭州"), T("B"), T("孙建"), T("0571-8800 1001"), T("杭州市西湖区文三路 18 号"), 20000.0},
       {2, T("KH1002"), T("南京老街办公用品店"), T("华东\\南京"), T("C"), T("钱芳"), T("025-6600 1002"), T("南京市鼓楼区中山路 66 号"), 8000.0},
       {3, T("KH1003"), T("苏州前店纸品经营部"), T("华东\\苏州"), T("B"), T("李强"), T("0512-6700 1003"), T("苏州市姑苏区人民路 9 号"), 15000.0}});
  c->CommitTrans();
}
