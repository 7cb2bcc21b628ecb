// The property windows offscreen: "应收费用计算" (the period's dates filled
// from the period, the ticks, what each action sends) and the house map
// (missing fields named, areas in first-appearance order, tiles by floor
// and code in the status colour, the area filter).
#include "VelTestDialogs.h"
#include "modules/hr/widgets/VelVodChargeActions.h"
#include "modules/hr/widgets/VelVodHouseMap.h"
#include "platform/ado/VelRecordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives two property windows without a server, feeding them recordsets built in memory. The
// charge dialog takes its dates from the chosen period, and TProbe then turns that same dialog
// into the parameters of the contract and the meter action, so the two sets of names can be
// compared. The house map gets its rows through ShowHouses and is read back through its combo box,
// section panels and grid positions. TVelDialogRecorder collects the message texts, which lets a
// refusal be checked without anyone closing a box.
QString VHU(const char* text) { return QString::fromUtf8(text); }

// The dates are text fields, yet the dialog must turn them into the QDate values of its date
// edits. Row order matters: index 1 is June.
TVelRecordsetPtr Periods() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sPeriodYear", "sPeriodNo", "sPeriodName", "dBeginDate", "dEndDate"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 30);
  rs->AppendRecord({VHU("2031"), VHU("05"), VHU("五月"), VHU("2031-05-01"), VHU("2031-05-31")});
  rs->AppendRecord({VHU("2031"), VHU("06"), VHU("六月"), VHU("2031-06-01"), VHU("2031-06-30")});
  return rs;
}

// Makes TakeSettings reachable and reads back what an action would send.
template <class TAction>
class TProbe : public TAction {
public:
  TVelParameters Sent(const TfrmVODActChargeCalcSet& f) {
    // The base depends on TAction, so its members are found only through this->.
    this->TakeSettings(f);
    return TVelParameters(this->FSettings);
  }
};

TEST(VodChargeCalcSet, PeriodDatesTicksAndTheNamesEachActionSends) {
  TVelDialogRecorder dialogs;
  TfrmVODActChargeCalcSet f;
  EXPECT_EQ(f.windowTitle(), VHU("应收费用计算"));
  f.SetPeriods(Periods());
  f.prp_sPeriodYear->setCurrentText(VHU("2031"));
  f.prp_sPeriodNo->setCurrentIndex(1);
  EXPECT_EQ(f.dat_begin->date(), QDate(2031, 6, 1));
  EXPECT_EQ(f.dat_end->date(), QDate(2031, 6, 30));
  EXPECT_FALSE(f.dat_begin->isEnabled());
  // With all three ticks cleared btn_ok must refuse; ticking one of them afterwards is enough to
  // pass.
  for (QCheckBox* c : {f.chk_ByContract, f.chk_ByMeasure, f.chk_ByShare}) c->setChecked(false);
  f.btn_ok->click();
  EXPECT_EQ(dialogs.Texts(), QStringList{VHU("请勾选需要进行计算的计费类型")});
  EXPECT_NE(f.result(), int(mrOk));
  f.chk_ByShare->setChecked(true);
  f.btn_ok->click();
  EXPECT_EQ(f.result(), int(mrOk)) << "only 计算分摊费用 ticked lets the run go";

  f.dat_dNotifyDate->setDate(QDate(2031, 7, 1));
  const TVelParameters contract = TProbe<TVODActChargeByContract>().Sent(f);
  const TVelParameters meter = TProbe<TVODActChargeByMeasure>().Sent(f);
  EXPECT_EQ(contract.GetValue(VHU("dBegDate")).toString(), VHU("2031-06-01"));
  EXPECT_EQ(contract.GetValue(VHU("dEndDate")).toString(), VHU("2031-06-30"));
  // The two actions send the same dates under different names: dBegDate and dEndDate for the
  // contract run, dFeeBegDate and dFeeEndDate for the meter run.
  EXPECT_FALSE(contract.Exists(VHU("dFeeBegDate")));
  EXPECT_EQ(meter.GetValue(VHU("dFeeBegDate")).toString(), VHU("2031-06-01"));
  EXPECT_EQ(meter.GetValue(VHU("dFeeEndDate")).toString(), VHU("2031-06-30"));
  EXPECT_FALSE(meter.Exists(VHU("dBegDate")));
  EXPECT_EQ(meter.GetValue(VHU("sByShare")).toString(), VHU("是"));
  EXPECT_EQ(meter.GetValue(VHU("sByContract")).toString(), VHU("否"));
  EXPECT_EQ(meter.GetValue(VHU("dNotifyDate")).toString(), VHU("2031-07-01"));
  EXPECT_EQ(meter.GetValue(VHU("sPeriodNo")).toString(), VHU("06"));
}

// Without the floor field the map has to refuse the rows. The rows are deliberately out of order:
// B座 comes first, and A201 stands before A101.
TVelRecordsetPtr Houses(bool withFloor) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  QStringList fields{VHU("vod_house_sArea"), VHU("vod_house_sHouseCode"), VHU("vod_house_sStatus")};
  if (withFloor) fields << VHU("vod_house_sFloor");
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftString, 30);
  const auto add = [&](const char* area, const char* code, const char* status, const char* floor) {
    QVariantList v{VHU(area), VHU(code), VHU(status)};
    if (withFloor) v << VHU(floor);
    rs->AppendRecord(v);
  };
  add("B座", "B102", "启用", "1层");
  add("A座", "A201", "启用", "2层");
  add("B座", "B101", "禁用", "1层");
  add("A座", "A101", "启用", "1层");
  add("A座", "A102", "禁用", "1层");
  // Floor 10 shows that floors are ordered by number: compared as text, 10层 would fall below 2层.
  add("A座", "A1001", "启用", "10层");
  return rs;
}

TEST(VodHouseMap, AreasTilesColoursAndTheFilter) {
  TVelDialogRecorder dialogs;
  {
    TfrmVODHouseMap map;
    // The refused map lives in its own block, so the checks below start with a fresh window.
    EXPECT_FALSE(map.ShowHouses(Houses(false)));
    EXPECT_EQ(dialogs.Texts(), QStringList{VHU("缺少以下字段：\r\nvod_house_sFloor")});
    EXPECT_TRUE(map.SectionPanels().isEmpty());
  }
  TfrmVODHouseMap map;
  EXPECT_EQ(map.windowTitle(), VHU("示意图"));
  ASSERT_TRUE(map.ShowHouses(Houses(true)));
  QStringList items;
  for (int i = 0; i < map.cboSections->count(); ++i) items << map.cboSections->itemText(i);
  EXPECT_EQ(items, (QStringList{VHU("(全部)"), VHU("B座"), VHU("A座")}));
  EXPECT_EQ(map.cboSections->currentIndex(), -1);
  ASSERT_EQ(map.SectionPanels().size(), 2);
  // Panels keep the order of first appearance, so index 1 is A座.
  QWidget* a = map.SectionPanels()[1];
  EXPECT_EQ(a->objectName(), VHU("A座"));
  EXPECT_TRUE(a->findChild<QLabel*>(VHU("pnlCaption"))->font().bold());
  // Highest floor on top; codes in order within the floor.
  auto* grid = qobject_cast<QGridLayout*>(a->findChild<QWidget*>(VHU("pnlHouses"))->layout());
  ASSERT_NE(grid, nullptr);
  // Column 0 holds the floor name and the tiles start at column 1. An empty position gives an
  // empty string instead of a crash.
  const auto at = [&](int row, int col) {
    QLayoutItem* item = grid->itemAtPosition(row, col);
    return item && item->widget() ? qobject_cast<QLabel*>(item->widget())->text() : QString();
  };
  EXPECT_EQ(at(0, 0), VHU("10层"));
  EXPECT_EQ(at(0, 1), VHU("A1001"));
  EXPECT_EQ(at(1, 1), VHU("A201"));
  EXPECT_EQ(at(2, 1), VHU("A101"));
  EXPECT_EQ(at(2, 2), VHU("A102"));
  EXPECT_EQ(a->findChild<QLabel*>(VHU("A101"))->property("tileColor").value<QColor>(), TfrmVODHouseMap::EnabledColor());
  EXPECT_EQ(a->findChild<QLabel*>(VHU("A102"))->property("tileColor").value<QColor>(), TfrmVODHouseMap::DisabledColor());
  EXPECT_EQ(a->findChild<QLabel*>(VHU("A102"))->toolTip(), VHU("A102"));
  // Choosing an area shows only it; "(全部)" shows all again.
  emit map.cboSections->activated(1);
  ASSERT_EQ(map.SectionPanels().size(), 1);
  EXPECT_EQ(map.SectionPanels()[0]->objectName(), VHU("B座"));
  // The signal is emitted by hand because setCurrentIndex does not raise activated. Item 0 stands
  // for all areas, so area n of the list is item n + 1.
  emit map.cboSections->activated(0);
  EXPECT_EQ(map.SectionPanels().size(), 2);
}

}  // namespace
