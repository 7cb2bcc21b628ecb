// The business server's rules for changing one stored record, on both
// engines: stale saves refused by the stamp the caller read, the record
// check on the stored row for callers below level 3, and the level rule of
// queries widened by the records shared with the caller.
#include "DataFixture.h"

#include "base/VelVariant.h"

namespace {

const QString kRulesData = QStringLiteral("sys_data");
const QString kRulesTable = QStringLiteral("会话信息.操作表名");
const QString kRulesOp = QStringLiteral("会话信息.操作名称");

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }
QString GoodsField(const char* column) { return kGoods + QLatin1Char('_') + QString::fromLatin1(column); }

}  // namespace

class RecordRulesTest : public DataObjectFixture {
protected:
  // An update of the record with the stamp the caller read (none: -1).
  TVelCallResult Update(qint64 rid, qint64 stamp, const QString& name, const QString& op = U8("修改")) {
    std::map<QString, QVariant> record{{GoodsField("rid"), rid}};
    if (stamp >= 0) record[GoodsField("hSeqStamp")] = stamp;
    return DataCall(kRulesData, QStringLiteral("update"),
                    {{kRulesTable, kGoods}, {kRulesOp, op}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), name}}, Params(record));
  }
  TVelCallResult Delete(qint64 rid, qint64 stamp) {
    std::map<QString, QVariant> record{{QStringLiteral("rid"), rid}};
    if (stamp >= 0) record[QStringLiteral("hSeqStamp")] = stamp;
    return DataCall(kRulesData, QStringLiteral("delete"), {{kRulesTable, kGoods}, {kRulesOp, U8("删除")}, {QStringLiteral("rid"), rid}},
                    Params(record));
  }
  QString Stored(qint64 rid, const char* column) {
    return Conn().QueryValue(QStringLiteral("SELECT %1 FROM demo_goods WHERE rid = ?").arg(QString::fromLatin1(column)), {rid}).toString();
  }
  // The demo user (level 1) with a level path, holding 修改 and 删除 of the
  // demo function, logged on.
  void LogOnDemo(const QString& level) {
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = 1, sPersonLevel = ? WHERE sUserCode = 'demo'"), {level});
    if (Count(QStringLiteral("SELECT COUNT(*) FROM sys_grant WHERE sUserName = ? AND sFunction = ?"), {U8("演示用户"), U8("演示\\演示商品")}) == 0)
      Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
           {U8("演示用户"), U8("演示\\演示商品"), U8("修改\r\n删除\r\n审核"), U8("是")});
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  void SetPrivateData(bool on) {
    Exec(QStringLiteral("DELETE FROM sys_param WHERE sSystem = ? AND sName = ?"), {U8("演示"), U8("数据是否私有")});
    Exec(QStringLiteral("INSERT INTO sys_param (sSystem, sName, sValue, sType) VALUES (?, ?, ?, ?)"),
         {U8("演示"), U8("数据是否私有"), on ? U8("是") : U8("否"), U8("文本")});
  }
  void Share(qint64 rid, const QString& user) {
    Exec(QStringLiteral("INSERT INTO sys_record_grant (sTableName, iRid, sUserName, sGrant) VALUES (?, ?, ?, '')"), {kGoods, rid, user});
  }
};

TEST_P(RecordRulesTest, AStaleSaveIsRefusedNamingWhoChangedItAndTheFirstChangeStays) {
  const qint64 rid = AddGoods(QStringLiteral("A1"), U8("螺丝"), 1);
  ASSERT_EQ(Stored(rid, "hSeqStamp").toInt(), 0);
  TVelCallResult r = Update(rid, 0, U8("第一次"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, GoodsField("hSeqStamp")), QStringList{QStringLiteral("1")});

  // A second caller that read stamp 0 is refused; nothing changes.
  const QString when = Stored(rid, "hSysTime");
  r = Update(rid, 0, U8("第二次"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U8("该记录已被系统管理员于%1修改，请刷新后重新操作。").arg(when));
  EXPECT_EQ(Stored(rid, "sName"), U8("第一次"));
  EXPECT_EQ(Stored(rid, "hSeqStamp").toInt(), 1);

  // A stamp of another record set's row is not compared; no stamp, no check.
  r = DataCall(kRulesData, QStringLiteral("update"), {{kRulesTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), U8("无戳")}},
               Params({{QStringLiteral("rid"), rid + 1000}, {QStringLiteral("hSeqStamp"), 0}}));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored(rid, "hSeqStamp").toInt(), 2);

  // A named logic raises the stamp too, and refuses a stale caller.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sIf, sParameter, sMessage) "
                      "VALUES (?, ?, 1, ?, ?, '', ?, '')"),
       {kGoodsFunction, U8("标记"), U8("执行"), U8("是"), QStringLiteral("UPDATE demo_goods SET sUnit = 'x' WHERE rid = $rid")});
  r = Update(rid, 2, QString(), U8("标记"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored(rid, "hSeqStamp").toInt(), 3);
  r = Update(rid, 2, QString(), U8("标记"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.startsWith(U8("该记录已被"))) << r.rststr.toStdString();

  // A delete of a record changed since it was listed is refused too.
  r = Delete(rid, 2);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.startsWith(U8("该记录已被"))) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE rid = ?"), {rid}), 1);
  r = Delete(rid, 3);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE rid = ?"), {rid}), 0);
}

TEST_P(RecordRulesTest, OfEightCallersWithOneStampExactlyOneSaves) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  const qint64 rid = AddGoods(QStringLiteral("A1"), U8("螺丝"), 1);
  const QVariant global = FunctionGlobal(FToken);
  QStringList errors;
  const QSet<QString> names = VelParallelCalls(
      8, 1,
      [&](int t, int) {
        return Server().Invoke(kRulesData, QStringLiteral("update"), global,
                               Params({{QStringLiteral("rid"), rid}, {QStringLiteral("hSeqStamp"), 0}}),
                               Params({{kRulesTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), QStringLiteral("T%1").arg(t)}}));
      },
      [](const TVelCallResult& r) { return ResultColumn(r.rstrs, GoodsField("sName")).value(0); }, errors);
  ASSERT_EQ(errors.size(), 7) << errors.join(u'|').toStdString();
  for (const QString& e : errors) EXPECT_TRUE(e.startsWith(U8("该记录已被系统管理员于"))) << e.toStdString();
  names.contains(Stored(rid, "sName")) ? SUCCEED() : ADD_FAILURE() << Stored(rid, "sName").toStdString();
  EXPECT_EQ(Stored(rid, "hSeqStamp").toInt(), 1);
}

// The record check on the stored row: workflow marker, private levels,
// audits; level 3 and "审核" pass.
TEST_P(RecordRulesTest, TheRecordCheckRunsOnTheStoredRecord) {
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sIf, sParameter, sMessage) "
                      "VALUES (?, ?, 1, ?, ?, '', ?, '')"),
       {kGoodsFunction, U8("审核"), U8("执行"), U8("是"), QStringLiteral("UPDATE demo_goods SET sUnit = 'a' WHERE rid = $rid")});
  const qint64 rid = AddGoods(QStringLiteral("A1"), U8("螺丝"), 1);
  struct TCase {
    const char* user;      // the caller's level path; nullptr: Admin
    bool privateData;
    const char* ctrl;      // HCtrlID
    const char* level;     // hPersonLevel
    const char* status;    // hStatus
    const char* modifier;  // hModifier
    const char* op;
    const char* refusal;   // empty: saved
  } cases[] = {
      {"01", false, "wf-7", "01", "", "系统管理员", "修改", "当前记录已经进行了流转，不允许进行“修改”"},
      {"01", false, "wf-7", "01", "", "系统管理员", "审核", ""},
      {nullptr, false, "wf-7", "01", "", "系统管理员", "修改", ""},
      {"01", false, "", "02", "", "系统管理员", "修改", ""},  // levels only with private data
      {"01", true, "", "01", "", "系统管理员", "修改", ""},
      {"01", true, "", "01\\02", "", "系统管理员", "修改", ""},
      {"01", true, "", "", "", "系统管理员", "修改", ""},
      {"01\\02", true, "", "01", "", "系统管理员", "修改",
       "当前记录的用户层级为“01”，您的用户层级为“01\\02”，必须是本层用户或是上层用户才能进行记录的修改"},
      {"01", true, "", "02", "", "系统管理员", "修改",
       "当前记录的用户层级为“02”，您的用户层级为“01”，必须是本层用户或是上层用户才能进行记录的修改"},
      {"01", true, "", "01", "审核", "系统管理员", "修改", "当前记录由 系统管理员 于 2026-12-01  审核，请联系 系统管理员 予以解除审核状态"},
      {"01", true, "", "01", "审核", "演示用户", "修改", "当前记录处于审核状态，请先解除审核状态！"},
      {"01", true, "", "01", "审核", "演示用户", "审核", ""},
      {nullptr, true, "", "02", "审核", "演示用户", "修改", ""},
  };
  for (const TCase& t : cases) {
    SetPrivateData(t.privateData);
    Exec(QStringLiteral("UPDATE demo_goods SET HCtrlID = ?, hPersonLevel = ?, hStatus = ?, hModifier = ?, hMDate = '2026-12-01' WHERE rid = ?"),
         {U8(t.ctrl), U8(t.level), U8(t.status), U8(t.modifier), rid});
    if (t.user) LogOnDemo(U8(t.user));
    else LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    const TVelCallResult r = Update(rid, -1, U8("改"), U8(t.op));
    const std::string what = std::string(t.user ? t.user : "Admin") + " " + t.level + " " + t.status + " " + t.op;
    if (*t.refusal) {
      EXPECT_EQ(r.result, 0) << what;
      EXPECT_EQ(r.rststr, U8(t.refusal)) << what;
    } else {
      EXPECT_EQ(r.result, 1) << what << ": " << r.rststr.toStdString();
    }
  }
  // A delete meets the same check; an ordinary update never clears the marker.
  SetPrivateData(false);
  Exec(QStringLiteral("UPDATE demo_goods SET HCtrlID = 'wf-7' WHERE rid = ?"), {rid});
  LogOnDemo(U8("01"));
  TVelCallResult r = Delete(rid, -1);
  EXPECT_EQ(r.rststr, U8("当前记录已经进行了流转，不允许进行“删除”"));
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  r = DataCall(kRulesData, QStringLiteral("update"), {{kRulesTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("HCtrlID"), QString()}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored(rid, "HCtrlID"), QStringLiteral("wf-7"));
}

// A level-1 user of level "01" lists the records of their level, below it,
// without a level and shared with them, and changes the shared one.
TEST_P(RecordRulesTest, SharedRecordsAreListedAndChangedBesideTheLevelRule) {
  const qint64 own = AddGoods(QStringLiteral("A1"), U8("本层"), 1);
  const qint64 below = AddGoods(QStringLiteral("A2"), U8("下层"), 1);
  const qint64 none = AddGoods(QStringLiteral("A3"), U8("无层级"), 1);
  const qint64 shared = AddGoods(QStringLiteral("B1"), U8("共享"), 1);
  const qint64 other = AddGoods(QStringLiteral("B2"), U8("他层"), 1);
  const qint64 like = AddGoods(QStringLiteral("B3"), U8("相似"), 1);
  for (const auto& [rid, level] : {std::pair{own, "01"}, std::pair{below, "01\\7"}, std::pair{none, ""}, std::pair{shared, "02"},
                                   std::pair{other, "02"}, std::pair{like, "011"}})
    Exec(QStringLiteral("UPDATE demo_goods SET hPersonLevel = ? WHERE rid = ?"), {U8(level), rid});
  Share(shared, U8("演示用户"));
  Share(other, U8("别人"));
  SetPrivateData(true);
  LogOnDemo(U8("01"));

  TVelCallResult r = DataCall(kRulesData, QStringLiteral("query"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, GoodsField("sCode")), (QStringList{"A1", "A2", "A3", "B1"}));
  // The client's condition still goes through the guard.
  r = DataCall(kRulesData, QStringLiteral("query"), {{QStringLiteral("wherestr"), QStringLiteral("demo_goods.sCode = 'B1'; DROP TABLE sys_user")}});
  EXPECT_EQ(r.result, 0);
  r = DataCall(kRulesData, QStringLiteral("query"), {{QStringLiteral("wherestr"), QStringLiteral("demo_goods.sCode LIKE 'B%'")}});
  EXPECT_EQ(ResultColumn(r.rstrs, GoodsField("sCode")), QStringList{"B1"});
  // "统计" reads through the same rule.
  r = DataCall(kRulesData, QStringLiteral("query"),
               {{kRulesOp, U8("统计")}, {QStringLiteral("groupby_fields"), GoodsField("sName")},
                {QStringLiteral("summary_fields"), QStringLiteral("SUM(%1) AS n").arg(GoodsField("iQty"))}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(VarToRecordset(r.rstrs)->RecordCount(), 4);

  EXPECT_EQ(Update(shared, -1, U8("共享已改")).result, 1);
  EXPECT_EQ(Stored(shared, "sName"), U8("共享已改"));
  r = Update(other, -1, U8("不该改"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U8("当前记录的用户层级为“02”，您的用户层级为“01”，必须是本层用户或是上层用户才能进行记录的修改"));

  // Level 3 sees every record.
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  r = DataCall(kRulesData, QStringLiteral("query"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, GoodsField("sCode")).size(), 6);
}

// A share that names its rights allows only those: 查看 lists the record,
// 修改 and 删除 change it; an empty grant is the whole record.
TEST_P(RecordRulesTest, AShareNamingItsRightsAllowsOnlyThose) {
  const struct {
    const char* grant;
    bool listed, updated, deleted;
  } cases[] = {{"", true, true, true},
               {"查看", true, false, false},
               {"查看\r\n修改", true, true, false},
               {"删除", false, false, true}};
  std::vector<qint64> rids;
  for (const auto& k : cases) {
    const qint64 rid = AddGoods(QStringLiteral("G%1").arg(rids.size()), U8("分发"), 1);
    Exec(QStringLiteral("UPDATE demo_goods SET hPersonLevel = '02' WHERE rid = ?"), {rid});
    Exec(QStringLiteral("INSERT INTO sys_record_grant (sTableName, iRid, sUserName, sGrant) VALUES (?, ?, ?, ?)"),
         {kGoods, rid, U8("演示用户"), U8(k.grant)});
    rids.push_back(rid);
  }
  SetPrivateData(true);
  LogOnDemo(U8("01"));
  TVelCallResult r = DataCall(kRulesData, QStringLiteral("query"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList listed = ResultColumn(r.rstrs, GoodsField("sCode"));
  for (size_t i = 0; i < rids.size(); ++i) {
    SCOPED_TRACE(cases[i].grant);
    EXPECT_EQ(listed.contains(QStringLiteral("G%1").arg(i)), cases[i].listed);
    EXPECT_EQ(Update(rids[i], -1, U8("改过")).result == 1, cases[i].updated);
    EXPECT_EQ(Delete(rids[i], -1).result == 1, cases[i].deleted);
  }
}

// Below level 3 only the owner shares a record: a record without an owner
// is nobody's, so it is refused like one of someone else; nothing of an
// earlier share is touched by a refusal.
TEST_P(RecordRulesTest, OnlyTheOwnerSharesARecord) {
  const struct {
    const char* owner;
    bool shared;
  } cases[] = {{"", false}, {"  ", false}, {"别人", false}, {"演示用户", true}, {"演示用户 ", true}};
  std::vector<qint64> rids;
  for ([[maybe_unused]] const auto& k : cases) rids.push_back(AddGoods(QStringLiteral("S%1").arg(rids.size()), U8("共享"), 1));
  LogOnDemo(U8("01"));
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("owner '") + k.owner + "'");
    const qint64 rid = rids[size_t(&k - cases)];
    Exec(QStringLiteral("UPDATE demo_goods SET hOwner = ? WHERE rid = ?"), {U8(k.owner), rid});
    Share(rid, U8("别人"));
    const TVelCallResult r = DataCall(kRulesData, QStringLiteral("Share"),
                                      {{QStringLiteral("Share_Count"), 1}, {QStringLiteral("UserName0"), U8("系统管理员")},
                                       {QStringLiteral("Grant0"), QString()}},
                                      Params({{GoodsField("rid"), rid}}));
    const QStringList holders = [&] {
      QStringList names;
      TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sUserName FROM sys_record_grant WHERE iRid = ? ORDER BY sUserName"), {rid});
      for (rs->First(); !rs->Eof(); rs->Next()) names << rs->AsString(0);
      return names;
    }();
    if (k.shared) {
      EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
      EXPECT_EQ(holders, QStringList{U8("系统管理员")});
    } else {
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(r.rststr, U8("只允许共享自己的记录。"));
      EXPECT_EQ(holders, QStringList{U8("别人")});
    }
  }
}

VEL_INSTANTIATE_DORVANE_TEST(RecordRulesTest);
