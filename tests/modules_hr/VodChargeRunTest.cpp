// The property charge runs against a recording fake server: no row to bill
// says so without a progress window; a refused row answered 否 ends the
// run, answered 是 goes on; a cancel stops before the next row; every row
// is sent with the dialog's values and its own, nothing of the row before.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/widgets/VelVodChargeActions.h"
#include "platform/ado/VelRecordset.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace VodChargeRun {

QString VU(const char* utf8) { return QString::fromUtf8(utf8); }

// The contracts to bill: sContractNo, sHouseCode and, for the first only,
// sPeriodYear of its own.
TVelRecordsetPtr Contracts(int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sContractNo", "sHouseCode", "sPeriodYear"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 30);
  for (int i = 1; i <= count; ++i)
    rs->AppendRecord({QStringLiteral("ZL-%1").arg(i), QStringLiteral("A%1").arg(100 + i), i == 1 ? QVariant(QStringLiteral("1999")) : QVariant()});
  return rs;
}

class TRun : public TVODActChargeByContract {
public:
  TRun() {
    TVelParameters g;
    g.SetValue(VU("帐套信息.帐套位置"), QString());
    g.SetValue(VU("功能信息.功能名称"), VU("物业管理-应收费用"));
    SetGlobalParamstr(g.Str());
    TVelParameters s;
    s.SetValue(QStringLiteral("sPeriodYear"), QStringLiteral("2031"));
    s.SetValue(QStringLiteral("dBegDate"), QStringLiteral("2031-06-01"));
    s.SetValue(QStringLiteral("dEndDate"), QStringLiteral("2031-06-30"));
    FSettings = s.Str();
  }
};

class VodChargeRunTest : public ::testing::Test {
protected:
  // ChargeByContract refuses the contracts named in Refused.
  void Refuse(const QStringList& Refused) {
    FServer.Answer(QStringLiteral("vod_act_special"), QStringLiteral("ChargeByContract"), [Refused](const TVelFakeCall& c) {
      TVelCallResult r;
      const QString no = TVelParameters(c.Session).GetValue(QStringLiteral("sContractNo")).toString();
      r.result = Refused.contains(no) ? 0 : 1;
      if (!r.result) r.rststr = VU("合同“%1”本期的费用已经收款，不能重新计算。").arg(no);
      return r;
    });
  }
  QStringList Billed() const {
    QStringList out;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == QStringLiteral("ChargeByContract")) {
        const TVelParameters s(c.Session);
        out << s.GetValue(QStringLiteral("sContractNo")).toString() + QLatin1Char(' ') + s.GetValue(QStringLiteral("sPeriodYear")).toString();
      }
    return out;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(VodChargeRunTest, NoContractSaysSoWithoutAProgressWindow) {
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall&) {
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(Contracts(0));
    return r;
  });
  TRun run;
  run.CalcCharge();
  EXPECT_EQ(FDialogs.Texts(), QStringList{VU("没有需要进行计费的合同。")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_TRUE(Billed().isEmpty());
}

TEST_F(VodChargeRunTest, ARefusedRowAsksWhetherToGoOn) {
  struct Case {
    const char* What;
    int Answer;
    QStringList Billed;
    int Stored;
  } const cases[] = {
      {"否 ends the run", mrNo, {VU("ZL-1 1999"), VU("ZL-2 2031")}, 1},
      {"是 bills the rest", mrYes, {VU("ZL-1 1999"), VU("ZL-2 2031"), VU("ZL-3 2031")}, 2},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    FDialogs.Clear();
    Refuse({QStringLiteral("ZL-2")});
    FDialogs.QueueAnswer(k.Answer);
    TRun run;
    EXPECT_EQ(run.Bill(Contracts(3), nullptr), k.Stored) << k.What;
    // The second row does not inherit the first one's own period year.
    EXPECT_EQ(Billed(), k.Billed) << k.What;
    ASSERT_EQ(FDialogs.Texts().size(), 1) << k.What;
    EXPECT_TRUE(FDialogs.Texts().first().contains(VU("合同“ZL-2”本期的费用已经收款，不能重新计算。"))) << k.What;
    EXPECT_TRUE(FDialogs.Texts().first().endsWith(VU("是否继续？"))) << k.What;
  }
}

TEST_F(VodChargeRunTest, CancelStopsBeforeTheNextRow) {
  TRun run;
  TVelProgressIndicator progress;
  int calls = 0;
  FServer.Answer(QStringLiteral("vod_act_special"), QStringLiteral("ChargeByContract"), [&](const TVelFakeCall&) {
    // The user presses 取消 while the first row is billed.
    if (++calls == 1) progress.findChild<QPushButton*>()->click();
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  EXPECT_EQ(run.Bill(Contracts(3), &progress), 1);
  EXPECT_EQ(Billed(), QStringList{VU("ZL-1 1999")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

}  // namespace VodChargeRun
