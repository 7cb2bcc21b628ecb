// The trade module's hand-over windows against a recording fake server:
// receipts from purchase lines (the lot and supplier mark as set, one line
// per serial unit in one voucher, Cancel ending the run), shipping notices
// cut to the stock on hand, issues taken first-in-first-out, and the
// quality checks that make nothing.
#include "VelTestDialogDriver.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCustomDBEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/StkTrxDetailDrawCapture_frm.h"
#include "platform/ado/VelRecordset.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

// The target: table stk with the fields the forms fill.
std::shared_ptr<TVelFunctionSchema> TargetSchema() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(QStringLiteral("stk"));
  data->SetTableName(QStringLiteral("stk"));
  for (const char* field : {"sVocno", "sRefno", "sRotno", "sUnitName", "sItemIdNo", "sSerialNoMgr", "sSerialNo", "nRecQty", "nBalQty",
                            "nNotifyQty", "sItemCode"}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetTableName(QStringLiteral("stk"));
    e->SetFieldName(QString::fromLatin1(field));
    e->SetFullName(QStringLiteral("stk_") + QString::fromLatin1(field));
    e->SetCaption(QString::fromLatin1(field));
    e->SetDataType(field[0] == 'n' ? FU("数量") : FU("字符串"));
    e->SetMaxLength(60);
    data->AddElement(std::move(e));
  }
  TVelParameters g;
  g.SetValue(FU("功能信息.功能名称"), FU("目标功能"));
  g.SetValue(FU("数据信息.表名"), QStringLiteral("stk"));
  schema->SetGlobalParamstr(g.Str());
  return schema;
}

// The source function: its columns mapped one to one onto the target.
std::shared_ptr<TVelFunctionSchema> SourceSchema(const QStringList& Fields) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  for (const QString& f : Fields) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QStringLiteral("src_") + f);
    column->SetCaption(f);
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
    schema->CaptureInfo().Mappings().AddMapping(f, QStringLiteral("$src_") + f, QString());
  }
  schema->Grids().Add(std::move(grid));
  schema->CaptureInfo().SetTargetFunction(FU("目标功能"));
  return schema;
}

QVariant Rows(const QStringList& Fields, const QList<QVariantList>& Values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields)
    rs->AddField(QStringLiteral("src_") + f, f.startsWith(u'n') ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  for (const QVariantList& r : Values) rs->AppendRecord(r);
  return VarFromRecordset(rs);
}

template <class TBase>
class TTestForm : public TBase {
public:
  void CreateTargetSchema() override { this->FTargetSchema = TargetSchema(); }
};

class CaptureFormsTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterWorkflowClasses(); }

  // The form on these rows, every one ticked.
  template <class TBase>
  std::unique_ptr<TTestForm<TBase>> Open(const QStringList& Fields, const QList<QVariantList>& Values) {
    const QVariant rows = Rows(Fields, Values);
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [rows](const TVelFakeCall&) {
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(VarToRecordset(rows)->Clone());
      return r;
    });
    auto form = std::make_unique<TTestForm<TBase>>();
    form->SetCaptureSchema(SourceSchema(Fields));
    form->FormInit();
    form->RefreshData();
    const TVelRecordsetPtr grid = form->Grid()->DataSet();
    for (int r = 0; r < grid->RecordCount(); ++r) grid->SetCellValue(r, grid->FieldIndex(QStringLiteral("selectcol")), true);
    return form;
  }
  // Every insert's session values of these names, one line per insert.
  QStringList Inserted(const QStringList& Names) const {
    QStringList out;
    for (const TVelFakeCall& c : FServer.Calls()) {
      if (c.Method.compare(QStringLiteral("insert"), Qt::CaseInsensitive) != 0) continue;
      const TVelParameters s(c.Session);
      QStringList values;
      for (const QString& n : Names) values << (s.Exists(n) ? s.GetValue(n).toString() : QStringLiteral("-"));
      out << values.join(u' ');
    }
    return out;
  }
  // Inserts answer a row of voucher "RK-<n>".
  void InsertsAnswerVouchers() {
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [this](const TVelFakeCall& c) {
      const QString sent = TVelParameters(c.Session).GetValue(QStringLiteral("sVocno")).toString();
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("stk_sVocno"), TVelFieldType::ftWideString, 20);
      rs->AppendRecord({sent.isEmpty() ? QStringLiteral("RK-%1").arg(++FInserts) : sent});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
  }
  void Serial(const QString& Text) {
    DriveDialog<Tfrm_dlg_input_box>(FDialogs, [Text](Tfrm_dlg_input_box& f) {
      EXPECT_EQ(f.windowTitle(), FU("商品序列号"));
      if (Text.isEmpty()) {
        f.BitBtn2->click();
        return;
      }
      f.FControl1->setText(Text);
      f.btn_ok->click();
    });
  }
  int RowsLeft(Tfrm_sys_capture& Form) const { return Form.Grid()->DataSet()->RecordCount(); }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  int FInserts = 0;
};

const QStringList kPurchase{QStringLiteral("sRefno"), QStringLiteral("sUnitName"), QStringLiteral("sSerialNoMgr"), QStringLiteral("nRecQty")};

TEST_F(CaptureFormsTest, PurchaseLinesFillTheLotAndSupplierMarkAsSet) {
  struct Case {
    const char* What;
    const char* Lot;   // the radio ticked in "设置"
    const char* Mark;
    QString Expected;  // "sRotno sItemIdNo"
  } const cases[] = {
      {"the order number, the supplier", "rdoSetRotnoAsVocno", "rdoSetItemNoAsUnitName", FU("CG-1 华东纸业")},
      {"a new lot, no mark", "rdoSetRotnoAsNew", "rdoSetItemNoAsEmpty", FU("- ")},
      {"no lot", "rdoSetRotnoAsEmpty", "rdoSetItemNoAsUnitName", FU(" 华东纸业")},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-1"), FU("华东纸业"), FU("否"), 5}});
    DriveDialog<TfrmStkTrxDetailCaptureFromPurchaseConfig>(FDialogs, [&](TfrmStkTrxDetailCaptureFromPurchaseConfig& d) {
      EXPECT_EQ(d.windowTitle(), FU("设置"));
      EXPECT_TRUE(d.rdoSetRotnoAsNew->isChecked());
      EXPECT_TRUE(d.rdoSetItemNoAsUnitName->isChecked());
      d.findChild<QRadioButton*>(QString::fromLatin1(k.Lot))->setChecked(true);
      d.findChild<QRadioButton*>(QString::fromLatin1(k.Mark))->setChecked(true);
      d.btn_ok->click();
    });
    ASSERT_TRUE(form->ConfirmBeforeCapture()) << k.What;
    form->GenerateRecords(nullptr);
    EXPECT_EQ(Inserted({QStringLiteral("sRotno"), QStringLiteral("sItemIdNo")}), QStringList{k.Expected}) << k.What;
    EXPECT_EQ(RowsLeft(*form), 0) << k.What;
  }
  // Cancel in "设置": nothing runs.
  auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-1"), FU("华东纸业"), FU("否"), 5}});
  DriveDialog<TfrmStkTrxDetailCaptureFromPurchaseConfig>(FDialogs, [](TfrmStkTrxDetailCaptureFromPurchaseConfig& d) { d.BitBtn2->click(); });
  EXPECT_FALSE(form->ConfirmBeforeCapture());
}

TEST_F(CaptureFormsTest, ASerialLineMakesOneReceiptLinePerUnitInOneVoucher) {
  struct Case {
    const char* What;
    double Qty;
    QStringList Serials;  // answers; an empty one cancels
    QStringList Lines;    // "nRecQty sSerialNo sVocno" of every insert
    int Left;             // source rows left
  } const cases[] = {
      {"three units", 3, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")},
       {QStringLiteral("1 S1 -"), QStringLiteral("1 S2 RK-1"), QStringLiteral("1 S3 RK-1")}, 0},
      {"2.5 units ask two", 2.5, {QStringLiteral("S1"), QStringLiteral("S2")}, {QStringLiteral("1 S1 -"), QStringLiteral("1 S2 RK-1")}, 0},
      {"none asks nothing", 0, {}, {}, 0},
      {"cancel at the second keeps the first", 3, {QStringLiteral("S1"), QString()}, {QStringLiteral("1 S1 -")}, 1},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    FInserts = 0;
    auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-2"), FU("华东纸业"), FU("是"), k.Qty}});
    InsertsAnswerVouchers();
    for (const QString& s : k.Serials) Serial(s);
    form->GenerateRecords(nullptr);
    EXPECT_EQ(Inserted({QStringLiteral("nRecQty"), QStringLiteral("sSerialNo"), QStringLiteral("sVocno")}), k.Lines) << k.What;
    EXPECT_EQ(RowsLeft(*form), k.Left) << k.What;
  }
}

TEST_F(CaptureFormsTest, ANoticeAboveTheStockMayBeCutToIt) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nBalQty"), QStringLiteral("nNotifyQty")};
  struct Case {
    const char* What;
    double Stock;
    int Answer;       // 0: no question expected
    QString Notified;
  } const cases[] = {
      {"yes: the stock", 4, mrYes, QStringLiteral("4")},
      {"no: as ordered", 4, mrNo, QStringLiteral("10")},
      {"below zero, yes: nothing", -2, mrYes, QStringLiteral("0")},
      {"enough stock: no question", 12, 0, QStringLiteral("10")},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    FDialogs.Clear();
    auto form = Open<TfrmSalShipNotifyCapture>(fields, {{QStringLiteral("SP1"), k.Stock, 10}});
    FDialogs.QueueAnswer(mrNo);  // no input form
    if (k.Answer) FDialogs.QueueAnswer(k.Answer);
    form->GenerateRecords(nullptr);
    const QStringList inserted = Inserted({QStringLiteral("nNotifyQty")});
    ASSERT_EQ(inserted.size(), 1) << k.What;
    EXPECT_EQ(inserted[0].toDouble(), k.Notified.toDouble()) << k.What;
    const bool asked = FDialogs.Texts().size() > 1 && FDialogs.Texts()[1].startsWith(FU("当前需要进行通知的数量为 10, 库存数量为 "));
    EXPECT_EQ(asked, k.Answer != 0) << k.What << FDialogs.Texts().join(u'|').toStdString();
  }
}

TEST_F(CaptureFormsTest, IssuesGoFirstInFirstOutAndARefusedRowStays) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nIssQty")};
  FServer.Answer(QStringLiteral("mek_stk_special"), QStringLiteral("FIFOIssue"), [](const TVelFakeCall& c) {
    TVelCallResult r;
    const QString item = TVelParameters(c.Session).GetValue(QStringLiteral("sItemCode")).toString();
    r.result = item == QStringLiteral("B") ? 0 : 1;
    r.rststr = r.result ? QString() : FU("商品“B”在“门市部”的库存不足（现有 0，需要 1）。");
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("stk_sItemCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("stk_sRotno"), TVelFieldType::ftWideString, 20);
    if (r.result) {
      rs->AppendRecord({item, QStringLiteral("L1")});
      rs->AppendRecord({item, QStringLiteral("L2")});
    }
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  auto form = Open<TfrmMekStkTrxDetailIssueCapture>(fields, {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 2}});
  form->GenerateRecords(nullptr);
  int calls = 0;
  for (const TVelFakeCall& c : FServer.Calls()) calls += c.Method == QStringLiteral("FIFOIssue");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(RowsLeft(*form), 1);
  EXPECT_EQ(form->Grid()->DataSet()->Value(QStringLiteral("src_sItemCode")).toString(), QStringLiteral("B"));
  EXPECT_TRUE(FDialogs.Texts().contains(FU("商品“B”在“门市部”的库存不足（现有 0，需要 1）。")));  // the proxy's warning
}

TEST_F(CaptureFormsTest, QualityChecksAreNotMadeHere) {
  auto form = Open<Tfrm_qcm_item_check_capture>({QStringLiteral("sItemCode")}, {{QStringLiteral("A")}, {QStringLiteral("B")}});
  form->GenerateRecords(nullptr);
  // After the base's question about the input form, said once.
  EXPECT_EQ(FDialogs.Texts().mid(1), QStringList{FU("质检记录不在此生成。")});
  EXPECT_EQ(RowsLeft(*form), 2);
  EXPECT_TRUE(Inserted({QStringLiteral("sItemCode")}).isEmpty());
}

// Issue by bill of materials: a product's components each become one
// record from the line's values plus the component; a line naming a
// previous process issues the product itself in that process without a
// component query; a product without components asks, and 否 makes nothing.
TEST_F(CaptureFormsTest, DrawCaptureIssuesComponentsOrTheProductInItsProcess) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("sName"), QStringLiteral("sPrevProc"), QStringLiteral("sRotno")};
  auto form = Open<TfrmStkTrxDetailDrawCapture>(fields, {{QStringLiteral("P1"), FU("文件柜"), QString(), QStringLiteral("L9")},
                                                         {QStringLiteral("P2"), FU("柜体"), FU("喷涂"), QString()},
                                                         {QStringLiteral("P3"), FU("抽屉"), QString(), QString()}});
  FServer.ClearCalls();
  QStringList asked;
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    asked << s.GetValue(QStringLiteral("sItemCode")).toString() + u' ' + s.GetValue(FU("会话信息.操作名称")).toString() + u' ' +
                 (s.Exists(QStringLiteral("sRotno")) ? QStringLiteral("lot") : QStringLiteral("no-lot"));
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("nIssQty"), TVelFieldType::ftFloat);
    if (s.GetValue(QStringLiteral("sItemCode")).toString() == QStringLiteral("P1")) {
      rs->AppendRecord({QStringLiteral("C1"), 2});
      rs->AppendRecord({QStringLiteral("C2"), 4});
    }
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  FDialogs.QueueAnswer(mrNo);  // no input form
  FDialogs.QueueAnswer(mrNo);  // P3: not by hand
  form->GenerateRecords(nullptr);
  EXPECT_EQ(asked, (QStringList{FU("P1 子件查询 no-lot"), FU("P3 子件查询 no-lot")}));
  EXPECT_EQ(Inserted({QStringLiteral("sItemCode"), QStringLiteral("nIssQty"), QStringLiteral("sName"), QStringLiteral("sPhase")}),
            (QStringList{FU("C1 2 文件柜 -"), FU("C2 4 文件柜 -"), FU("P2 - 柜体 喷涂")}));
  EXPECT_TRUE(FDialogs.Texts().contains(FU("尚未为产品“抽屉”定义产品料单，是否需要手工输入物料信息进行出库？")))
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(RowsLeft(*form), 1);
}

}  // namespace
