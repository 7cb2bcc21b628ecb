/*
 * Checks how relation definitions are read from recordset rows: the first row gives the header,
 * and each row adds one pair of source and destination fields. RelationRows builds the rows,
 * VarFromRecordset wraps them in a variant and TVelRelationInfo::Load reads them. Loading adds to
 * what the object already holds, so pairs from an earlier call still count. Unknown kind or mode
 * texts raise EVelError, and whatever was read before the bad text stays.
 */
#include "base/VelError.h"
#include "core/VelRelations.h"
#include "platform/ado/VelRecordset.h"

#include <gtest/gtest.h>

namespace {

// Design rows of one relation as the business server returns them.
TVelRecordsetPtr RelationRows(const QList<QStringList>& pairs, const QString& kind = QStringLiteral("主从")) {
  auto rs = TVelRecordset::Create();
  // AppendRecord below fills these columns by position, so both lists must keep the same order.
  for (const char* f : {"sType", "sRelName", "sSrcDataName", "sDestDataName", "sSrcFieldName", "sDestFieldName",
                        "sMode", "sRemark"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  int row = 0;
  for (const QStringList& p : pairs) {
    // Only the first row's header values count; later rows carry others.
    const QString suffix = row++ ? QStringLiteral("-x") : QString();
    rs->AppendRecord({kind + suffix, "订单到出库" + suffix, "订单" + suffix, "出库单" + suffix, p[0], p[1], p[2], "r"});
  }
  return rs;
}

}  // namespace

TEST(Relations, KindTexts) {
  struct Case {
    const char* text;
    int kind;  // -1: refused
  } cases[] = {{"主从", rkMasterSlave}, {"从主", rkSlaveMaster}, {"执行", rkExecute},
               {"平衡", rkBalance},     {" 主从", -1},           {"", -1}};
  // The leading blank in " 主从" is refused, so texts must match exactly, without trimming. The -1
  // marker works because the four real kinds are not negative.
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    if (c.kind >= 0) {
      EXPECT_EQ(StrToRelationKind(text), c.kind) << c.text;
      EXPECT_EQ(RelationKindToStr(TVelRelationKind(c.kind)), text);
    } else {
      try {
        StrToRelationKind(text);
        ADD_FAILURE() << c.text;
      } catch (const EVelError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("不可识别的关系类型：") + text);
      }
    }
  }
  EXPECT_EQ(StrToRelationFieldKind(QStringLiteral("匹配")), rfkMatch);
  EXPECT_EQ(StrToRelationFieldKind(QStringLiteral("赋值")), rfkAssign);
  EXPECT_EQ(StrToRelationFieldKind(QStringLiteral("平衡")), rfkBalance);
  try {
    StrToRelationFieldKind(QStringLiteral("复制"));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("不可识别的关联方式：复制"));
  }
}

TEST(Relations, LoadTakesHeaderFromFirstRowAndPairsInOrder) {
  TVelRelationInfo rel;
  rel.Load(VarFromRecordset(RelationRows(
      {{"a", "x", "匹配"}, {"b", "y", "赋值"}, {"c", "z", "平衡"}}, QStringLiteral("平衡"))));
  EXPECT_EQ(rel.Kind(), rkBalance);
  EXPECT_EQ(rel.Name(), QStringLiteral("订单到出库"));
  EXPECT_EQ(rel.SrcDataName(), QStringLiteral("订单"));
  EXPECT_EQ(rel.DestDataName(), QStringLiteral("出库单"));
  ASSERT_EQ(rel.FieldCount(), 3);
  EXPECT_EQ(rel.Field(0)->SrcFieldName(), "a");
  EXPECT_EQ(rel.Field(1)->DestFieldName(), "y");
  EXPECT_EQ(rel.Field(1)->FieldKind(), rfkAssign);
  EXPECT_EQ(rel.Field(2)->FieldKind(), rfkBalance);

  // A second load appends the pairs again.
  rel.Load(VarFromRecordset(RelationRows({{"d", "w", "匹配"}})));
  // Three pairs from the first load plus one from this one.
  EXPECT_EQ(rel.FieldCount(), 4);
}

TEST(Relations, EmptyRowsChangeNothing) {
  TVelRelationInfo rel;
  rel.Load(VarFromRecordset(RelationRows({})));
  // A null variant is accepted like a recordset without rows.
  rel.Load(QVariant());
  EXPECT_TRUE(rel.Name().isEmpty());
  EXPECT_EQ(rel.Kind(), rkMasterSlave);
  EXPECT_EQ(rel.FieldCount(), 0);
}

TEST(Relations, BadTextsFail) {
  TVelRelationInfo rel;
  EXPECT_THROW(rel.Load(VarFromRecordset(RelationRows({{"a", "x", "匹配"}}, QStringLiteral("混合")))), EVelError);
  // The kind text is refused before the name is stored, so the object is still untouched here.
  EXPECT_TRUE(rel.Name().isEmpty());

  // An unknown mode on the second row keeps the first pair.
  try {
    rel.Load(VarFromRecordset(RelationRows({{"a", "x", "匹配"}, {"b", "y", "??"}})));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("不可识别的关联方式：??"));
  }
  EXPECT_EQ(rel.Name(), QStringLiteral("订单到出库"));
  // The same object went through the failed load above, which added no pair; only a/x is counted,
  // as b/y failed on its mode.
  EXPECT_EQ(rel.FieldCount(), 1);
}
