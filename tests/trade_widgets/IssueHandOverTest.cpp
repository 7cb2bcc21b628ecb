// More hand-over windows of the trade module against the recording fake
// server (what each sends and does with the answer): product costs per
// period through their own named query, a refused query ending the run;
// store dispatches issued first-in-first-out along the data relation, a
// refused row staying ticked; and the single-item issue, whose lines are
// done only when their scanning window closes with every piece stored.
#include "VelTestActionGrid.h"
#include "VelTestCaptureForms.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "core/VelRelations.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"
#include "modules/trade/widgets/UamCostCalc_frm.h"
#include "modules/trade/widgets/stk_trx_detail_single_capture_frm.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/VelGlobalObjects.h"
#include "statements/VelPeriodManager.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

QString IU(const char* utf8) { return QString::fromUtf8(utf8); }

TVelCallResult Rows(const QStringList& Fields, const QList<QVariantList>& Values, int Result = 1, const QString& Message = {}) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields) rs->AddField(f, f.startsWith(u'n') ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  for (const QVariantList& v : Values) rs->AppendRecord(v);
  TVelCallResult r;
  r.result = Result;
  r.rststr = Message;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

class IssueHandOverTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterWorkflowClasses(); }
  void TearDown() override { TVelPeriodManager::SetDialogRunner({}); }

  static std::shared_ptr<TVelFunctionSchema> Target() {
    return VelTestCaptureTarget(QStringLiteral("stk"), {QStringLiteral("sItemCode"), QStringLiteral("nIssQty"), QStringLiteral("nPrice"),
                                                        QStringLiteral("mAmt"), QStringLiteral("sSerialNo")});
  }
  // The source values of every call of that method, one line per call.
  QStringList Sent(const char* Method, const QStringList& Names, const char* Operation = nullptr) const {
    QStringList out;
    for (const TVelFakeCall& c : FServer.Calls()) {
      const TVelParameters s(c.Session);
      if (c.Method.compare(QString::fromLatin1(Method), Qt::CaseInsensitive) != 0) continue;
      if (Operation && s.GetValue(IU("会话信息.操作名称")).toString() != IU(Operation)) continue;
      QStringList values;
      for (const QString& n : Names) values << (s.Exists(n) ? s.GetValue(n).toString() : QStringLiteral("-"));
      out << values.join(u' ');
    }
    return out;
  }
  static QStringList Left(Tfrm_sys_capture& Form, const QString& Field) {
    QStringList out;
    const TVelRecordsetPtr rs = Form.Grid()->DataSet();
    for (int r = 0; r < rs->RecordCount(); ++r)
      out << rs->TextAt(r, rs->FieldIndex(Field)) + (rs->ValueAt(r, rs->FieldIndex(QStringLiteral("selectcol"))).toBool() ? "+" : "");
    return out;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

// Both period kinds ask the period first and send their own named query
// with the period and the row; a refused query ends the run at that row
// after the proxy's warning, rows before it staying generated.
TEST_F(IssueHandOverTest, ProductCostsComeFromTheirOwnQueryAndARefusalEndsTheRun) {
  struct Kind {
    const char* Query;
    std::function<std::unique_ptr<Tfrm_sys_capture>()> Open;
  };
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nPrice")};
  const QList<QVariantList> source{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}};
  const Kind kinds[] = {
      {"成本计算", [&] { return std::unique_ptr<Tfrm_sys_capture>(VelTestOpenCapture<TfrmUamProductCostCalc>(FServer, Target, fields, source)); }},
      {"材料价格查询",
       [&] { return std::unique_ptr<Tfrm_sys_capture>(VelTestOpenCapture<TfrmUamMaterialPriceCalc>(FServer, Target, fields, source)); }},
  };
  int periods = 0;
  TVelPeriodManager::SetDialogRunner([&periods](TVelPeriodManager&, const QString& caption, QString& year, QString& no, QVariant& begin,
                                                QVariant& end) {
    EXPECT_EQ(caption, IU("业务期间"));
    ++periods;
    year = QStringLiteral("2031");
    no = QStringLiteral("06");
    begin = QStringLiteral("2031-06-01");
    end = QStringLiteral("2031-06-30");
    return true;
  });
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.Query);
    FServer.ClearCalls();
    FDialogs.Clear();
    auto form = k.Open();
    const QVariant rows = VelTestCaptureRows(fields, source);
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [rows, &k](const TVelFakeCall& c) {
      const TVelParameters s(c.Session);
      const QString op = s.GetValue(IU("会话信息.操作名称")).toString();
      if (op != IU(k.Query)) {
        TVelCallResult r;
        r.result = 1;
        r.rstrs = VarFromRecordset(VarToRecordset(rows)->Clone());
        return r;
      }
      const QString item = s.GetValue(QStringLiteral("sItemCode")).toString();
      if (item == QStringLiteral("B")) return Rows({}, {}, 0, IU("物料“B”本期没有成本。"));
      return Rows({QStringLiteral("nPrice"), QStringLiteral("mAmt")}, {{4.5, 45}});
    });
    periods = 0;
    ASSERT_TRUE(form->ConfirmBeforeCapture());
    EXPECT_EQ(periods, 1);
    FDialogs.QueueAnswer(mrNo);  // no input form
    form->GenerateRecords(nullptr);
    EXPECT_EQ(Sent("query", {QStringLiteral("sItemCode"), QStringLiteral("sPeriodYear"), QStringLiteral("sPeriodNo"),
                             QStringLiteral("dEndDate")},
                   k.Query),
              (QStringList{QStringLiteral("A 2031 06 2031-06-30"), QStringLiteral("B 2031 06 2031-06-30")}));
    EXPECT_EQ(VelTestInserted(FServer, {QStringLiteral("sItemCode"), QStringLiteral("nPrice"), QStringLiteral("mAmt")}),
              QStringList{QStringLiteral("A 4.5 45")});
    EXPECT_TRUE(FDialogs.Texts().contains(IU("物料“B”本期没有成本。"))) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(Left(*form, QStringLiteral("src_sItemCode")), (QStringList{QStringLiteral("B+"), QStringLiteral("C+")}));
  }
}

// The dispatch window along a relation whose schemas and relation the
// test gives; its rows come from the relation's query.
class TDispatchCapture : public TfrmMekStkTrxDetailCaptureByCsmDispatch {
public:
  std::shared_ptr<TVelFunctionSchema> Target;
  std::unique_ptr<TVelRelationInfo> Relation;
  void InitCapture() override {
    FRelationInfo = std::move(Relation);
    FTargetDataName = QStringLiteral("stk");
    FSourceDataName = QStringLiteral("csm");
  }
  void CreateTargetSchema() override { FTargetSchema = Target; }
};

std::unique_ptr<TVelRelationInfo> DispatchRelation() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sType", "sRelName", "sSrcDataName", "sDestDataName", "sSrcFieldName", "sDestFieldName", "sMode"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const auto& [src, dest, kind] : {std::tuple{"stk_sItemCode", "csm_sItemCode", rfkAssign}, std::tuple{"stk_nIssQty", "csm_nQty", rfkBalance}})
    rs->AppendRecord({RelationKindToStr(rkBalance), IU("门店配送"), QStringLiteral("stk"), QStringLiteral("csm"), QString::fromLatin1(src),
                      QString::fromLatin1(dest), RelationFieldKindToStr(kind)});
  auto relation = std::make_unique<TVelRelationInfo>();
  relation->Load(VarFromRecordset(rs));
  return relation;
}

// Each ticked dispatch is issued by FIFOIssue with what is still owed;
// every row the server wrote joins the target grid; a refused dispatch
// stays listed and ticked after the server's message, the run going on.
TEST_F(IssueHandOverTest, DispatchesAreIssuedFirstInFirstOutAlongTheRelation) {
  FServer.Answer(QStringLiteral("sys_query"), QStringLiteral("CaptureQuery"), [](const TVelFakeCall&) {
    // Each dispatch, what was issued of it already and what is still owed.
    return Rows({QStringLiteral("csm_sItemCode"), QStringLiteral("csm_nQty"), QStringLiteral("stk_nIssQty"), QStringLiteral("csm_nQty__Owed")},
                {{QStringLiteral("A"), 5, 2, 3}, {QStringLiteral("B"), 2, 0, 2}, {QStringLiteral("C"), 1, 0, 1}});
  });
  FServer.Answer(QStringLiteral("mek_stk_special"), QStringLiteral("FIFOIssue"), [](const TVelFakeCall& c) {
    const QString item = TVelParameters(c.Session).GetValue(QStringLiteral("sItemCode")).toString();
    if (item == QStringLiteral("B")) return Rows({}, {}, 0, IU("商品“B”在“门市部”的库存不足（现有 0，需要 2）。"));
    QList<QVariantList> lots{{item, QStringLiteral("L1")}};
    if (item == QStringLiteral("A")) lots << QVariantList{item, QStringLiteral("L2")} << QVariantList{item, QStringLiteral("L3")};
    return Rows({QStringLiteral("stk_sItemCode"), QStringLiteral("stk_sRotno")}, lots);
  });
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  for (const char* name : {"csm_sItemCode", "csm_nQty"}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QString::fromLatin1(name));
    column->SetCaption(QString::fromLatin1(name));
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  schema->CaptureInfo().SetTargetFunction(IU("目标功能"));
  TDispatchCapture form;
  form.Target = Target();
  form.Relation = DispatchRelation();
  form.SetCaptureSchema(schema);
  TVelTestActionGrid target;
  form.SetTargetGrid(&target);
  form.FormInit();
  form.RefreshData();
  const TVelRecordsetPtr rows = form.Grid()->DataSet();
  ASSERT_EQ(rows->RecordCount(), 3) << FDialogs.Texts().join(u'|').toStdString();
  for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(QStringLiteral("selectcol")), true);
  FServer.ClearCalls();
  FDialogs.QueueAnswer(mrNo);  // no input form
  form.GenerateRecords(nullptr);
  EXPECT_EQ(Sent("FIFOIssue", {QStringLiteral("sItemCode"), QStringLiteral("nIssQty")}),
            (QStringList{QStringLiteral("A 3"), QStringLiteral("B 2"), QStringLiteral("C 1")}));
  EXPECT_TRUE(VelTestInserted(FServer, {QStringLiteral("sItemCode")}).isEmpty()) << "issues are the server's FIFOIssue, never a plain insert";
  EXPECT_TRUE(FDialogs.Texts().contains(IU("商品“B”在“门市部”的库存不足（现有 0，需要 2）。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Left(form, QStringLiteral("csm_sItemCode")), QStringList{QStringLiteral("B+")});
  int appended = 0;
  for (const QVariant& rs : target.Appended) appended += VarToRecordset(rs)->RecordCount();
  EXPECT_EQ(appended, 4);  // A's three lots and C's one
}

// The single-item issue: per line the product's barcode rule is asked
// ("条码规则查询"); with one, the scanning window of "<target>-单件出库"
// opens for that product, and the line is done only when it closes with
// OK, every piece stored with the line's values; a product without a rule
// is refused with "未发现当前物料的条码规则信息".
TEST_F(IssueHandOverTest, ASingleItemLineIsDoneWhenItsScanningWindowStoredEveryPiece) {
  FServer.Answer(QStringLiteral("sys_system"), QStringLiteral("DownloadFunction"), [](const TVelFakeCall&) {
    return Rows({QStringLiteral("oContent")}, {{QByteArray()}});
  });
  const QStringList fields{QStringLiteral("sCode"), QStringLiteral("sName"), QStringLiteral("sItemCode"), QStringLiteral("nIssQty")};
  auto form = VelTestOpenCapture<TfrmStkTrxDetailSingleIssCapture>(FServer, Target, fields,
                                                                  {{QStringLiteral("P1"), IU("文件柜"), QStringLiteral("P1"), 2},
                                                                   {QStringLiteral("P2"), IU("书架"), QStringLiteral("P2"), 1},
                                                                   {QStringLiteral("P3"), IU("台灯"), QStringLiteral("P3"), 1},
                                                                   {QStringLiteral("P4"), IU("椅子"), QStringLiteral("P4"), 1}});
  const QVariant source = VelTestCaptureRows(fields, {});
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    const QString code = s.GetValue(QStringLiteral("sCode")).toString();
    if (code == QStringLiteral("P2")) return Rows({QStringLiteral("sBarCodeRule")}, {});
    if (code == QStringLiteral("P4")) return Rows({}, {}, 0, IU("条码规则查询失败。"));
    return Rows({QStringLiteral("sBarCodeRule")}, {{QStringLiteral("[物料编号:2][序列号:3]")}});
  });
  // The scanning window takes its function from the session's schemas.
  TVelGlobalObjects objects;
  objects.SetGlobalParamstr(form->GlobalParamstr());
  SetVelGlobalObjects(&objects);
  struct TEnd {
    ~TEnd() { SetVelGlobalObjects(nullptr); }
  } end;
  FServer.ClearCalls();
  QStringList windows;
  const auto scanning = [&](bool store) {
    FDialogs.QueueModal([&, store](QObject* o) {
      auto* w = qobject_cast<Tfrm_stk_trx_detail_single_iss_capture*>(o);
      EXPECT_NE(w, nullptr);
      if (!w) return int(mrCancel);
      windows << w->windowTitle() + u' ' + w->Globals().GetValue(IU("功能信息.功能名称")).toString() + u' ' + w->BarCodeRule + u' ' +
                     w->pnl_ItemInfo->text();
      if (!store) return int(mrCancel);
      for (const char* serial : {"P1001", "P1002"}) {
        TVelParameters piece;
        piece.SetValue(QStringLiteral("sSerialNo"), QString::fromLatin1(serial));
        piece.SetValue(QStringLiteral("nIssQty"), 1);
        EXPECT_TRUE(w->OnInsert(w, piece.Str()));
      }
      return int(mrOk);
    });
  };
  FDialogs.QueueAnswer(mrNo);  // no input form
  scanning(true);              // P1: both pieces stored
  scanning(false);             // P3: closed with pieces left
  form->GenerateRecords(nullptr);
  EXPECT_EQ(windows, (QStringList{IU("单件出库 目标功能-单件出库 [物料编号:2][序列号:3] 编码: P1 名称: 文件柜"),
                                  IU("单件出库 目标功能-单件出库 [物料编号:2][序列号:3] 编码: P3 名称: 台灯")}));
  EXPECT_EQ(Sent("query", {QStringLiteral("sCode")}, "条码规则查询"),
            (QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4")}));
  // Each piece is one target record: the line's values, the piece's own.
  EXPECT_EQ(VelTestInserted(FServer, {QStringLiteral("sItemCode"), QStringLiteral("sSerialNo"), QStringLiteral("nIssQty")}),
            (QStringList{QStringLiteral("P1 P1001 1"), QStringLiteral("P1 P1002 1")}));
  EXPECT_TRUE(FDialogs.Texts().contains(IU("未发现当前物料的条码规则信息"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Left(*form, QStringLiteral("src_sCode")), (QStringList{QStringLiteral("P2+"), QStringLiteral("P3+"), QStringLiteral("P4+")}));
}

}  // namespace
