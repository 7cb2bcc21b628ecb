// The BOM windows: the comparison rule as a table of cases, and on the demo
// workshop on both engines the "产品结构" tree of the filing cabinet and the
// "产品结构比较" of its three- and four-drawer versions.
#include "VelTestDemoSession.h"
#include "controls/VelEdit.h"
#include "editors/widgets/VelTreeListView.h"
#include "modules/production/VelBomCompare.h"
#include "modules/production/widgets/VelBomTrace.h"
#include "modules/production/widgets/VelProductionClasses.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString SU(const char* text) { return QString::fromUtf8(text); }

// BOM rows from "level code rate" texts ("-" for no rate).
TVelRecordsetPtr Bom(const QStringList& lines) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("iLevel"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("sCode"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("nInRate"), TVelFieldType::ftFloat);
  for (const QString& line : lines) {
    const QStringList p = line.split(QLatin1Char(' '));
    rs->AppendRecord({p[0].toInt(), p[1], p[2] == QLatin1String("-") ? QVariant() : QVariant(p[2].toDouble())});
  }
  return rs;
}

TEST(BomCompare, RowsMatchByTheirPathFromTheProduct) {
  const QStringList cabinet3{"0 WJG -", "1 GT 1", "2 GB 2", "1 CT 3", "2 MB 1", "3 GB 0.5"};
  struct Case {
    const char* What;
    QStringList Left, Right;
    QStringList LeftStatus, RightStatus;
    int Differences;
  } const cases[] = {
      {"the same BOM", cabinet3, cabinet3, {"相同", "相同", "相同", "相同", "相同", "相同"}, {"相同", "相同", "相同", "相同", "相同", "相同"}, 0},
      {"a changed quantity counts once",
       cabinet3,
       {"0 WJG -", "1 GT 1", "2 GB 2", "1 CT 4", "2 MB 1", "3 GB 0.5"},
       {"相同", "相同", "相同", "用量不同", "相同", "相同"},
       {"相同", "相同", "相同", "用量不同", "相同", "相同"},
       1},
      {"a removed branch counts once with its rows",
       cabinet3,
       {"0 WJG -", "1 GT 1", "2 GB 2"},
       {"相同", "相同", "相同", "删除", "删除", "删除"},
       {"相同", "相同", "相同"},
       1},
      {"the same item elsewhere is another row",
       {"0 P -", "1 A 1", "2 X 1"},
       {"0 P -", "1 A 1", "1 X 1"},
       {"相同", "相同", "删除"},
       {"相同", "相同", "新增"},
       2},
      {"a repeated line matches in order", {"0 P -", "1 A 1", "1 A 2"}, {"0 P -", "1 A 1"}, {"相同", "相同", "删除"}, {"相同", "相同"}, 1},
      {"another product", {"0 P -", "1 A 1"}, {"0 Q -", "1 A 1"}, {"删除", "删除"}, {"新增", "新增"}, 2},
  };
  for (const Case& c : cases) {
    const TVelBomComparison got = VelCompareBoms(*Bom(c.Left), *Bom(c.Right));
    EXPECT_EQ(QStringList(got.Left.begin(), got.Left.end()), c.LeftStatus) << c.What;
    EXPECT_EQ(QStringList(got.Right.begin(), got.Right.end()), c.RightStatus) << c.What;
    EXPECT_EQ(got.Differences, c.Differences) << c.What;
  }
}

// "level code" of each placed row, the level as the tree shows it.
QStringList Placed(const TVelLevelTree& tree) {
  QStringList rows;
  for (const TVelLevelTreeRow& r : tree.Rows) rows << QStringLiteral("%1 %2").arg(r.Level).arg(r.Cells.value(0));
  return rows;
}

class BomWindowTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterProductionClasses();
  }
  QStringList ScriptFiles() const override { return {SourceDir() + SU("/data/demo/Script/功能设计-产品管理-产品料单.txt")}; }
  QVariant FunctionGlobal() const {
    TVelParameters g(Admin);
    g.AddParamstr(Functions->GetFunctionParamStr(SU("产品管理-产品料单")));
    return g.Str();
  }
};

TEST_P(BomWindowTest, TheTraceShowsTheItemAboveItsBom) {
  Session(Admin);
  Tfrm_pdm_bom_trace w;
  w.SetGlobalParamstr(FunctionGlobal());
  TVelParameters row;
  row.SetValue(QStringLiteral("pdm_item_sCode"), QStringLiteral("WJG-01"));
  row.SetValue(QStringLiteral("pdm_item_sName"), SU("文件柜"));
  row.SetValue(QStringLiteral("pdm_item_sUom"), SU("台"));
  w.SetSessionParamstr(row.Str());
  ASSERT_TRUE(w.FormInit());
  EXPECT_EQ(w.windowTitle(), SU("产品结构"));
  EXPECT_EQ(w.TreeListView()->ColumnCount(), 7);
  EXPECT_FALSE(w.TreeListView()->ShowRoot());
  w.FormShow();
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Placed(w.Tree()), (QStringList{"1 WJG-01", "2 GT-01", "3 GB-01", "3 KQ-01", "3 LS-01", "2 CT-01", "3 MB-01", "4 GB-01",
                                           "4 KQ-01", "3 HG-01", "3 LS-01"}));
  // The root row: the grid row's item, no rate; 冷轧钢板 under 抽屉面板.
  EXPECT_EQ(w.Tree().Rows[0].Cells, (QStringList{"WJG-01", SU("文件柜"), "", "", SU("台"), "", ""}));
  EXPECT_EQ(w.Tree().Rows[7].Parent, 6);
  EXPECT_EQ(w.Tree().Rows[7].Cells.value(6), QStringLiteral("0.5"));
  EXPECT_EQ(w.TreeListView()->RowCount(), 11);

  // A bought item: the root row alone.
  Tfrm_pdm_bom_trace bought;
  bought.SetGlobalParamstr(FunctionGlobal());
  row.SetValue(QStringLiteral("pdm_item_sCode"), QStringLiteral("GB-01"));
  bought.SetSessionParamstr(row.Str());
  bought.FormInit();
  bought.FormShow();
  EXPECT_EQ(Placed(bought.Tree()), QStringList{"1 GB-01"});
}

TEST_P(BomWindowTest, TwoVersionsAreComparedSideBySide) {
  Session(Admin);
  Tfrm_pdm_bom_compare w;
  w.SetGlobalParamstr(FunctionGlobal());
  ASSERT_TRUE(w.FormInit());
  EXPECT_FALSE(w.CompareButton()->isEnabled());
  // The left side by its exact number: taken without a selection window.
  w.VocnoEdit(0)->SetText(QStringLiteral("PB-WJG-3"));
  w.edt_sVocno1_EditButtons0_OnClick();
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(w.LeftReady());
  EXPECT_FALSE(w.CompareButton()->isEnabled());
  EXPECT_EQ(Placed(w.Tree(0)).mid(0, 3), (QStringList{"1 WJG-01", "2 GT-01", "3 GB-01"}));
  // Typed % and _ are searched for as written: "PB_WJG-3" and "PB%3" name no voucher and load nothing.
  for (const QString& typed : {QStringLiteral("PB_WJG-3"), QStringLiteral("PB%3")}) {
    w.VocnoEdit(1)->SetText(typed);
    w.edt_sVocno2_EditButtons0_OnClick();
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
    EXPECT_FALSE(w.RightReady()) << typed.toStdString();
    EXPECT_EQ(w.VocnoEdit(1)->GetText(), typed);
  }
  // A voucher without a BOM leaves the right side as it was.
  w.LoadBom(QStringLiteral("PB-9"), 1);
  Dialogs.Clear();
  EXPECT_FALSE(w.RightReady());
  w.LoadBom(QStringLiteral("PB-MB"), 1);
  EXPECT_TRUE(w.CompareButton()->isEnabled());
  EXPECT_EQ(Placed(w.Tree(1)), (QStringList{"1 MB-01", "2 GB-01", "2 KQ-01"}));
  // A second voucher on the same side replaces it; the left is untouched.
  w.LoadBom(QStringLiteral("PB-WJG-4"), 1);
  EXPECT_EQ(w.Rows(1)->RecordCount(), 11);
  EXPECT_EQ(w.Rows(0)->RecordCount(), 11);
  w.CompareButton()->click();
  EXPECT_FALSE(w.CompareButton()->isEnabled());
  EXPECT_EQ(w.StatusLabel()->text(), SU("共 1 处差异"));
  EXPECT_EQ(w.Statuses(0)[5], SU("用量不同"));
  EXPECT_EQ(w.Statuses(1)[5], SU("用量不同"));
  EXPECT_EQ(w.Tree(0).Rows[5].Cells.value(0), QStringLiteral("CT-01"));
  EXPECT_TRUE(w.Tree(0).Rows[5].BackColor.has_value());
  EXPECT_FALSE(w.Tree(0).Rows[1].BackColor.has_value() && *w.Tree(0).Rows[1].BackColor != VelWindowColor());
}

VEL_INSTANTIATE_DB_TEST(BomWindowTest);

}  // namespace
