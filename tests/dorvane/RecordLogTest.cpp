// The operation log of deleted records and their recovery, on both
// engines: the log row a delete writes, the recovering insert, its checks
// and its own log row.
#include "DataFixture.h"

#include "core/VelOperationLog.h"

namespace RecordLogTests {

// Decodes the literal as UTF-8, because the key names, actions and messages compared here are
// Chinese text.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kData = QStringLiteral("sys_data");
const QString kTable = S("会话信息.操作表名");
const QString kOp = S("会话信息.操作名称");
const QString kLogRid = S("会话信息.恢复日志号");

// Rid stays 0 when no row was found, which tells a missing row from a stored one.
struct TLogRow {
  qint64 Rid = 0;
  QString User, System, Function, Action, Parameter;
};

class RecordLogTest : public DataObjectFixture {
protected:
  // The newest log row of that action.
  TLogRow LastLog(const QString& action) {
    // The newest row is the one with the highest rid. There is no filter on user or function, so
    // call this right after the action under test; a later row with the same action hides the
    // earlier one.
    TVelRecordsetPtr rs = Conn().QueryNative(
        S("SELECT rid, sUserName, sSystem, sFunction, sAction, sParameter FROM sys_log WHERE sAction = ? ORDER BY rid DESC"), {action});
    TLogRow r;
    if (rs->IsEmpty()) return r;
    rs->First();
    // Columns are taken by position, so the SELECT list, these indexes and the member order of
    // TLogRow must change together.
    r = {rs->AsInteger(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4), rs->AsString(5)};
    return r;
  }
  std::map<QString, QVariant> Periods() const {
    // The global values for calls on sys_period: the function the caller works in, then its data
    // set and table. The tests on demo_goods omit them.
    return {{S("功能信息.功能名称"), S("业务期间")}, {S("数据信息.数据名称"), S("sys_period")}, {S("数据信息.表名"), S("sys_period")}};
  }
  // The session a recovering client sends for a log row (as TVelRecover).
  std::map<QString, QVariant> RecoverySession(const TLogRow& log) {
    const TVelLoggedRecord logged = VelReadDeletedRecord(log.Parameter);
    std::map<QString, QVariant> session;
    // Cuts the table name and its underscore off each logged name: for sys_period that is 10 + 1
    // characters, so sys_period_sPeriodNo becomes sPeriodNo. The old rid travels along as a plain
    // field.
    for (const auto& [name, text] : logged.Fields) session[name.mid(logged.Table.size() + 1)] = text;
    session[kOp] = S("增加");
    session[kTable] = logged.Table;
    // Asks for no log on purpose; the first test expects the server to write the recovery row
    // regardless.
    session[S("会话信息.是否写日志")] = S("否");
    // Points the server at the log row, which is what makes this insert a recovery. It is set
    // after the field loop, like the other control keys, so a logged field cannot replace it.
    session[kLogRid] = QString::number(log.Rid);
    return session;
  }
  qint64 PeriodRid(const char* no) {
    // Gives 0 when the period does not exist, so the tests can use 0 for "gone" and a positive
    // number for "present". The year is fixed to 2026.
    return Count(S("SELECT COALESCE(MAX(rid), 0) FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo = ?"), {S(no)});
  }
};

TEST_P(RecordLogTest, DeleteLogsTheStoredRecordAndRecoveryBringsItBack) {
  const qint64 rid = PeriodRid("02");
  // Period 02 has to be in the starting data; without it the delete below would prove nothing.
  ASSERT_GT(rid, 0);
  TVelCallResult r = DataCall(kData, S("delete"), {{kTable, S("sys_period")}, {S("rid"), rid}}, {}, Periods());
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const TLogRow log = LastLog(S("删除"));
  EXPECT_EQ(log.Function, S("业务期间"));
  EXPECT_EQ(log.System, S("系统管理"));
  EXPECT_EQ(log.User, S("系统管理员"));
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM sys_log WHERE rid = ? AND sTime <> ''"), {log.Rid}), 1);
  // Every column of the stored record under "<table>_<column>", then the table.
  const TVelLoggedRecord logged = VelReadDeletedRecord(log.Parameter);
  EXPECT_EQ(logged.Table, S("sys_period"));
  std::map<QString, QString> fields;
  // Indexed by name for the lookups below. A column missing from the log reads as an empty string
  // and fails its comparison instead of throwing.
  for (const auto& [name, text] : logged.Fields) fields[name] = text;
  EXPECT_EQ(fields[S("sys_period_rid")], QString::number(rid));
  EXPECT_EQ(fields[S("sys_period_sPeriodName")], S("2026年02期"));
  EXPECT_EQ(fields[S("sys_period_dBeginDate")], S("2026-02-01"));
  EXPECT_TRUE(fields.count(S("sys_period_hCreater")));
  EXPECT_TRUE(log.Parameter.startsWith(S("<log><recordparam><sys_period_"))) << log.Parameter.toStdString();
  // With the prefix checked above this pins the stored layout: the record part comes first and the
  // session part, which names the table, closes the text.
  EXPECT_TRUE(log.Parameter.endsWith(S("</recordparam><sessionparam><会话信息.操作表名>sys_period</会话信息.操作表名></sessionparam></log>")));

  r = DataCall(kData, S("insert"), RecoverySession(log), {}, Periods());
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 back = PeriodRid("02");
  EXPECT_GT(back, 0);
  // A recovery inserts a new row with a new rid, although the old rid was among the fields sent.
  EXPECT_NE(back, rid);
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM sys_period WHERE rid = ? AND sPeriodName = ? AND dBeginDate = ? AND dEndDate = ?"),
                  {back, S("2026年02期"), S("2026-02-01"), S("2026-02-28")}),
            1);
  // Logged as a recovery although the client asked for no log.
  const TLogRow recovery = LastLog(S("恢复"));
  EXPECT_EQ(recovery.Function, S("业务期间"));
  EXPECT_TRUE(recovery.Parameter.contains(QString::number(back))) << recovery.Parameter.toStdString();
  // The period's key is unique: a second recovery of the same row is refused.
  r = DataCall(kData, S("insert"), RecoverySession(log), {}, Periods());
  // The period recovered above now holds the key, so the same session that worked once is turned
  // down.
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.startsWith(S("已经存在"))) << r.rststr.toStdString();
}

TEST_P(RecordLogTest, RecoveringTwiceInsertsTwiceAndBlobsAreNotLogged) {
  const qint64 rid = AddGoods(S("A1"), S("螺丝"), 3, 12.5);
  TVelCallResult r = DataCall(kData, S("delete"), {{kTable, kGoods}, {S("rid"), rid}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const TLogRow log = LastLog(S("删除"));
  // No global values were passed to this delete, yet its row must name the goods function.
  EXPECT_EQ(log.Function, kGoodsFunction);
  for (int i = 0; i < 2; ++i) {
    // The same log row serves both rounds: recovering does not use it up, and demo_goods accepts a
    // second row with code A1.
    r = DataCall(kData, S("insert"), RecoverySession(log));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // Leaving out the deleted rid makes sure that both rows found are new ones.
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM demo_goods WHERE sCode = 'A1' AND sName = ? AND iQty = 3 AND rid <> ?"), {S("螺丝"), rid}), 2);
  // r still holds the answer to the second insert, so this checks the price the server returned,
  // not a fresh read of the table.
  EXPECT_DOUBLE_EQ(ResultColumn(r.rstrs, kGoods + S("_nPrice")).value(0).toDouble(), 12.5);
  // An exact count over the whole table, so it relies on a database that starts without 恢复 rows.
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {S("恢复")}), 2);
  // A failed delete writes no log row.
  const int logged = Count(S("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {S("删除")});
  // This record is already gone since the first delete, so deleting it again must fail and leave
  // the count taken above unchanged.
  r = DataCall(kData, S("delete"), {{kTable, kGoods}, {S("rid"), rid}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {S("删除")}), logged);
}

TEST_P(RecordLogTest, TheServerChecksTheLogRowAndTheRights) {
  const qint64 rid = PeriodRid("03");
  ASSERT_EQ(DataCall(kData, S("delete"), {{kTable, S("sys_period")}, {S("rid"), rid}}, {}, Periods()).result, 1);
  const TLogRow log = LastLog(S("删除"));
  const std::map<QString, QVariant> session = RecoverySession(log);
  // Works on a copy of the valid session, so each refused case differs from it in one value and
  // the refusal can be traced to that value.
  auto with = [&](const QString& name, const QVariant& value) {
    std::map<QString, QVariant> s = session;
    s[name] = value;
    return s;
  };
  // A log row that is no delete, or whose text cannot be read.
  Exec(S("INSERT INTO sys_log (sUserName, sFunction, sAction, sParameter) VALUES ('x', '业务期间', '修改', ?)"), {log.Parameter});
  // Its text is the good one from the real delete; the action alone makes this row unfit.
  const qint64 update = LastLog(S("修改")).Rid;
  Exec(S("INSERT INTO sys_log (sUserName, sFunction, sAction, sParameter) VALUES ('x', '业务期间', '删除', '<log><recordparam/></log>')"));
  // This row is now the newest delete, which is why the real one was read into log before it was
  // added.
  const qint64 broken = LastLog(S("删除")).Rid;
  const struct {
    const char* what;
    std::map<QString, QVariant> session;
    std::map<QString, QVariant> global;
    QString message;
  } refused[] = {
      {"an update row", with(kLogRid, QString::number(update)), Periods(), S("只能恢复删除的记录")},
      {"a row without session part", with(kLogRid, QString::number(broken)), Periods(),
       S("日志文件错误，无法进行恢复，错误描述：\r\n未找到要恢复记录的会话记录")},
      {"no such row", with(kLogRid, S("99999")), Periods(), S("要恢复的日志记录不存在。")},
      {"into another function", session, {{S("功能信息.功能名称"), kGoodsFunction}},
       S("功能“演示商品”的数据中没有表 sys_period，不允许访问。")},
      {"another operation", with(kOp, S("导入")), Periods(), S("恢复删除的记录只能以“增加”进行。")},
  };
  for (const auto& c : refused) {
    const TVelCallResult r = DataCall(kData, S("insert"), c.session, {}, c.global);
    EXPECT_EQ(r.result, 0) << c.what;
    // The whole message is compared, so a case refused for a different reason than the intended
    // one fails as well.
    EXPECT_EQ(r.rststr, c.message) << c.what;
  }
  // Period 03 is still missing after every refusal, so none of them inserted the record before
  // answering.
  EXPECT_EQ(PeriodRid("03"), 0);

  // The demo user may add periods but not use the log: refused. With the
  // log opened to them and its 恢复 granted, periods come back, goods
  // (no grant) do not.
  LogOn(S("demo"), S("demo01"));
  TVelCallResult r = DataCall(kData, S("insert"), session, {}, Periods());
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, S("您没有该功能的使用权限，请与管理员联系授权。"));
  // Lowers the level of the log function to 1, as the first half of opening it; the grant below
  // adds the right to recover.
  Exec(S("UPDATE sys_function SET iLevel = 1 WHERE sFunction = ?"), {S("操作日志")});
  // The grant names the function with its system in front, joined by one backslash, while
  // sys_function above uses the bare name.
  Exec(S("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {S("演示用户"), S("系统管理\\操作日志"), S("恢复"), S("是")});
  // Back to the administrator to create and delete the goods record, since the demo user is meant
  // to try only the recovery.
  LogOn(S("Admin"), S("admin1"));
  const qint64 goods = AddGoods(S("B2"), S("螺母"), 5);
  ASSERT_EQ(DataCall(kData, S("delete"), {{kTable, kGoods}, {S("rid"), goods}}).result, 1);
  const TLogRow goodsLog = LastLog(S("删除"));
  LogOn(S("demo"), S("demo01"));
  r = DataCall(kData, S("insert"), RecoverySession(goodsLog));
  EXPECT_EQ(r.result, 0);
  // Checks the table as well as the answer: a refused recovery must not leave the record behind.
  EXPECT_EQ(Count(S("SELECT COUNT(*) FROM demo_goods WHERE sCode = 'B2'")), 0);
  // The very session refused before the grant now succeeds, so the changed rights made the
  // difference.
  r = DataCall(kData, S("insert"), session, {}, Periods());
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_GT(PeriodRid("03"), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(RecordLogTest);

}  // namespace RecordLogTests
