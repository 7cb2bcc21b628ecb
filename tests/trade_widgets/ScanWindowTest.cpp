// 扫描入库 against the recording fake server: the rule's parts cut a code,
// the item is looked up (none, one, several → the picker), a serial gives
// quantity 1 and none asks, a code already listed and an item outside the
// expected lines are refused; posting compares with the expected lines
// once, asks for the add form without them, and keeps a refused line.
#include "VelTestDialogDriver.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCustomDBEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "core/widgets/dlg_integer_input_box_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelSessionDialog.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"
#include "modules/trade/widgets/stk_trx_detail_single_capture_frm.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString SW(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds the schema the scan windows run on: the table stk with eight visible fields, plus a form
// GAF with the store as its one input. The global parameters are stored in the schema, and the
// tests pass them on to the window from there.
std::shared_ptr<TVelFunctionSchema> ScanSchema() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelParameters g;
  g.SetValue(SW("功能信息.功能名称"), SW("库存管理-扫描入库"));
  g.SetValue(SW("数据信息.表名"), QStringLiteral("stk"));
  schema->SetGlobalParamstr(g.Str());
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(QStringLiteral("stk"));
  data->SetTableName(QStringLiteral("stk"));
  for (const auto& [field, caption] : {std::pair{"sSerialNo", "序列号"}, std::pair{"sItemCode", "物料编号"}, std::pair{"sItemName", "名称"},
                                       std::pair{"sItemSpec", "规格"}, std::pair{"sItemType", "型号"}, std::pair{"sRotno", "批号"},
                                       std::pair{"nRecQty", "数量"}, std::pair{"sStore", "仓库"}}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetTableName(QStringLiteral("stk"));
    e->SetFieldName(QString::fromLatin1(field));
    e->SetFullName(QStringLiteral("stk_") + QString::fromLatin1(field));
    e->SetCaption(SW(caption));
    // The data type follows the first letter of the field name, so nRecQty becomes a quantity and
    // the other seven become strings.
    e->SetDataType(field[0] == 'n' ? SW("数量") : SW("字符串"));
    e->SetVisible(true);
    data->AddElement(std::move(e));
  }
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QStringLiteral("GAF"));
  auto edit = std::make_unique<TVelEditInfo>();
  edit->SetName(QStringLiteral("sStore"));
  edit->SetFieldName(QStringLiteral("sStore"));
  edit->SetCaption(SW("仓库"));
  edit->SetDataType(SW("字符串"));
  edit->SetVisible(true);
  form->AddEdit(std::move(edit));
  schema->Forms().Add(QStringLiteral("GAF"), std::move(form));
  return schema;
}

// Turns lists of values into a server answer. Each inner list is one record and must follow the
// order of the fields. Two empty lists give a successful answer without rows, which is how the
// serial number check reports that it found nothing.
TVelCallResult ScanRows(const QStringList& fields, const QList<QVariantList>& values, int result = 1) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideString, 60);
  for (const QVariantList& v : values) rs->AppendRecord(v);
  TVelCallResult r;
  r.result = result;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

// Gives each test its own fake server, dialog recorder and lists of what was sent. SetUp installs
// the answers, Open creates a ready window, Expect adds a line to be received, and Quantity
// prepares the reply to the next quantity question.
class ScanWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [this](const TVelFakeCall& c) {
      // The operation name picks the answer. Whatever is neither the rule list nor the serial
      // check is treated as an item lookup.
      const TVelParameters s(c.Session);
      const QString op = s.GetValue(SW("会话信息.操作名称")).toString();
      if (op == SW("条码规则列表"))
        return ScanRows({QStringLiteral("sBarCodeName"), QStringLiteral("sBarCodeRule")}, FRules);
      if (op == SW("序列号检查")) {
        FSerials << s.GetValue(QStringLiteral("sSerialNo")).toString();
        return ScanRows({}, {});
      }
      // 物料档案查询: A has one row, C two, anything else none.
      const QString item = s.GetValue(QStringLiteral("sItemCode")).toString();
      QList<QVariantList> rows;
      // The first letter of the item code decides the number of rows, so a test picks its case
      // through the code it scans: A00001 is found once, C00001 twice under different names, and
      // B00001 not at all.
      if (item.startsWith(u'A')) rows << QVariantList{item, SW("笔"), QString(), QString()};
      if (item.startsWith(u'C')) rows << QVariantList{item, SW("纸一"), QString(), QString()} << QVariantList{item, SW("纸二"), QString(), QString()};
      return ScanRows({QStringLiteral("sItemCode"), QStringLiteral("sItemName"), QStringLiteral("sItemSpec"), QStringLiteral("sItemType")}, rows);
    });
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [this](const TVelFakeCall& c) {
      const TVelParameters s(c.Session);
      // Recorded before the result is decided, so refused lines appear in the list as well.
      FInserted << s.GetValue(QStringLiteral("sSerialNo")).toString() + u' ' + s.GetValue(QStringLiteral("nRecQty")).toString() + u' ' +
                       s.GetValue(QStringLiteral("sStore")).toString();
      TVelCallResult r;
      // A serial number containing F is refused, which lets a test mark a line such as A0000F as
      // the one that fails.
      r.result = s.GetValue(QStringLiteral("sSerialNo")).toString().contains(u'F') ? 0 : 1;
      r.rststr = QStringLiteral("refused");
      return r;
    });
  }
  // The schema and the global parameters are set before FormInit, which then fetches the barcode
  // rules from the server. The window is ready to scan when it is returned.
  std::unique_ptr<Tfrm_stk_trx_detail_scan_rec> Open() {
    auto w = std::make_unique<Tfrm_stk_trx_detail_scan_rec>();
    w->SetFunctionSchema(ScanSchema());
    w->SetGlobalParamstr(w->FunctionSchema()->GlobalParamstr());
    w->FormInit();
    return w;
  }
  // Appends an empty record to the window's own expected lines and fills it by field name. The
  // store 主仓库 matters later, because posted lines are expected to carry it although no scan
  // supplies a store.
  static void Expect(Tfrm_stk_trx_detail_scan& w, const char* item, const char* name, double qty) {
    w.ExpectedLines()->AppendRecord({});
    const TVelRecordsetPtr& e = w.ExpectedLines();
    const int row = e->RecordCount() - 1;
    e->SetCellValue(row, e->FieldIndex(QStringLiteral("stk_sItemCode")), SW(item));
    e->SetCellValue(row, e->FieldIndex(QStringLiteral("stk_sItemName")), SW(name));
    e->SetCellValue(row, e->FieldIndex(QStringLiteral("stk_nRecQty")), qty);
    e->SetCellValue(row, e->FieldIndex(QStringLiteral("stk_sStore")), SW("主仓库"));
  }
  // Must be called before the scan that opens the quantity box, since it only prepares the reply.
  // An empty text presses the cancel button, and any other text is entered and confirmed.
  void Quantity(const char* text) {
    DriveDialog<Tfrm_dlg_integer_input_box>(FDialogs, [text](Tfrm_dlg_integer_input_box& f) {
      EXPECT_EQ(f.windowTitle(), SW("数量"));
      if (!*text) {
        f.BitBtn2->click();
        return;
      }
      f.FControl1->setText(QString::fromLatin1(text));
      f.btn_ok->click();
    });
  }
  // The first rule cuts a code into 6, 2 and 3 characters: item, batch and serial. The second has
  // no serial part, so scans under it lead to the quantity question.
  QList<QVariantList> FRules{{SW("商品条码"), SW("[物料编号:6][批号:2][序列号:3]")}, {SW("流水条码"), SW("[物料编号:6]")}};
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  QStringList FSerials, FInserted;
};

// One window is used throughout, so its lines add up from step to step. The first scan,
// A00001L1001, is cut into item A00001, batch L1 and serial 001.
TEST_F(ScanWindowTest, ScansAreCutLookedUpAndCheckedOneByOne) {
  auto w = Open();
  ASSERT_EQ(w->cbo_Names->count(), 2);
  EXPECT_EQ(w->pnl_BarCodeRule->text(), SW("[物料编号:6][批号:2][序列号:3]"));
  w->Scan(QStringLiteral("A00001L1001"));  // a serial: quantity 1 after its check
  ASSERT_EQ(w->ScanLines()->RecordCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  // The check receives the whole code as the serial number, not the three characters cut out by
  // the rule.
  EXPECT_EQ(FSerials, QStringList{QStringLiteral("A00001L1001")});
  EXPECT_EQ(VelCellText(*w->ScanLines(), 0, QStringLiteral("stk_sRotno")), QStringLiteral("L1"));
  EXPECT_EQ(VelCellText(*w->ScanLines(), 0, QStringLiteral("stk_sItemName")), SW("笔"));
  w->Scan(QStringLiteral("A00001L1001"));
  // This is the only message so far, so the first scan of the code passed silently and the second
  // one was refused as a duplicate.
  EXPECT_EQ(FDialogs.Texts(), QStringList{SW("当前条码已经存在于列表中。")});

  // Rule is the index of the barcode rule, 0 with a serial part and 1 without. Lines is the total
  // in the window after the case, not the number added: it starts at 1, A00002 raises it to 2, and
  // the cancelled cases leave it there.
  struct Case {
    const char* What;
    const char* Code;
    int Rule;
    std::function<void()> Answer;
    QStringList Texts;
    int Lines;
  } const cases[] = {
      {"unknown item", "B00001L1002", 0, {}, {SW("未发现编码为“B00001”的物料定义。")}, 1},
      {"no item code", "", 0, {}, {SW("未能从条码中获取物料编码，请确认物料序号规则设置是否正确。")}, 1},
      {"no serial: the quantity is asked", "A00002", 1, [this] { Quantity("3"); }, {}, 2},
      {"the question cancelled", "A00003", 1, [this] { Quantity(""); }, {}, 2},
      {"several items: the picker", "C00001", 1,
       [this] {
         // The picker is recognised by its class name and cancelled, so no line is added for the
         // ambiguous item.
         FDialogs.QueueModal([](QObject* o) { return int(o->inherits("Tfrm_sys_recordset_sel") ? mrCancel : mrAbort); });
       },
       {}, 2},
  };
  for (const Case& c : cases) {
    // Earlier messages are dropped so that the comparison sees those of the current case alone.
    FDialogs.Clear();
    w->ChooseRule(c.Rule);
    if (c.Answer) c.Answer();
    // The empty code is scanned as two spaces, so the window has to treat blank input as a code
    // without an item.
    w->Scan(QString::fromLatin1(c.Code).isEmpty() ? QStringLiteral("  ") : QString::fromLatin1(c.Code));
    EXPECT_EQ(FDialogs.Texts(), c.Texts) << c.What;
    EXPECT_EQ(w->ScanLines()->RecordCount(), c.Lines) << c.What;
  }
  // Row 1 is the line of A00002, and it holds the quantity typed into the box.
  EXPECT_EQ(w->ScanLines()->FloatAt(1, w->ScanLines()->FieldIndex(QStringLiteral("stk_nRecQty"))), 3);

  // With expected lines an item outside them is refused.
  Expect(*w, "A00001", "笔", 5);
  FDialogs.Clear();
  Quantity("1");
  // A00009 is an item the server knows, so the refusal comes from the expected lines and not from
  // the lookup.
  w->Scan(QStringLiteral("A00009"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{SW("当前扫描的物料不包括在待扫描单据中，请选择正确的物料进行扫描。")});
}

// The first line matches its expected 5 and the second has 2 where 3 are expected, so posting has
// to ask. The server then takes the first line and refuses the second.
TEST_F(ScanWindowTest, PostingComparesOnceThenPostsEveryLineAndKeepsTheRefusedOne) {
  auto w = Open();
  w->ChooseRule(1);
  Expect(*w, "A00001", "笔", 5);
  Expect(*w, "A0000F", "笔", 3);
  for (const auto& [code, qty] : {std::pair{"A00001", "5"}, std::pair{"A0000F", "2"}}) {
    Quantity(qty);
    w->Scan(QString::fromLatin1(code));
  }
  ASSERT_EQ(w->ScanLines()->RecordCount(), 2) << FDialogs.Texts().join(u'|').toStdString();
  FDialogs.Clear();
  // One yes is queued, because the comparison is expected to ask once for the whole posting.
  FDialogs.QueueAnswer(mrYes);
  w->Post();
  const QStringList texts = FDialogs.Texts();
  ASSERT_GE(texts.size(), 1);
  // Only the start of the text is compared, and it names the item by 笔, the name given to both
  // expected lines.
  EXPECT_TRUE(texts[0].startsWith(SW("物料“笔”的入库数量小于需要进行入库的数量，是否确认进行入库？\n\r选择“是”，进行入库"))) << texts[0].toStdString();
  // Both lines were sent, in scan order, so the shortage did not hold the second one back once it
  // was confirmed. With a rule that has no serial part, the code itself is sent as the serial
  // number.
  EXPECT_EQ(FInserted, (QStringList{SW("A00001 5 主仓库"), SW("A0000F 2 主仓库")}));
  ASSERT_EQ(w->ScanLines()->RecordCount(), 1);  // the refused line stays
  EXPECT_EQ(VelCellText(*w->ScanLines(), 0, QStringLiteral("stk_sSerialNo")), QStringLiteral("A0000F"));

  // No expected lines: the add form first; its cancel posts nothing.
  FInserted.clear();
  // The add form is recognised by its class and cancelled. The line refused earlier must then
  // still be in the window.
  FDialogs.QueueModal([](QObject* o) { return int(qobject_cast<Tfrm_sys_session*>(o) ? mrCancel : mrAbort); });
  w->Post();
  EXPECT_TRUE(FInserted.isEmpty());
  EXPECT_EQ(w->ScanLines()->RecordCount(), 1);
}

// 单件入库 of one product: the product's rule, another product refused with
// the product shown, a serial gives 1 without a stock check and none asks;
// posting goes through OnInsert, a refused piece keeps the window open, and
// the window closes with OK once every piece is stored.
TEST_F(ScanWindowTest, ASingleItemWindowTakesOnlyItsProductAndClosesWhenAllIsStored) {
  Tfrm_stk_trx_detail_single_rec_capture w;
  w.SetFunctionSchema(ScanSchema());
  w.SetGlobalParamstr(w.FunctionSchema()->GlobalParamstr());
  // The rule and the product are set before FormInit, which writes them into the panels checked
  // below.
  w.BarCodeRule = SW("[物料编号:6][批号:2][序列号:3]");
  w.ItemCode = QStringLiteral("A00001");
  w.ItemName = SW("笔");
  QStringList stored;
  bool refuse = true;
  // Takes the place of the server insert and reports success through its return value. The flag is
  // captured by reference, so clearing it later lets the same piece through on the second attempt.
  w.OnInsert = [&](QObject*, const QVariant& session) {
    const TVelParameters s(session);
    const QString serial = s.GetValue(QStringLiteral("sSerialNo")).toString();
    if (refuse && serial == QStringLiteral("A00001L1002")) return false;
    stored << serial + u' ' + s.GetValue(QStringLiteral("nRecQty")).toString();
    return true;
  };
  w.FormInit();
  EXPECT_EQ(w.windowTitle(), SW("单件入库"));
  EXPECT_EQ(w.pnl_ItemInfo->text(), SW("编码: A00001 名称: 笔"));
  EXPECT_EQ(w.pnl_BarCodeRule->text(), w.BarCodeRule);

  // The code fits the rule, but its item is A00002 and the window is for A00001, so a message
  // appears and no line is added.
  w.Scan(QStringLiteral("A00002L1001"));
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts()[0].startsWith(SW("当前正在处理的物料信息为：\n\r\n\r物料编码: A00001\n\r物料名称: 笔"))) << FDialogs.Texts()[0].toStdString();
  EXPECT_EQ(w.ScanLines()->RecordCount(), 0);
  w.Scan(QStringLiteral("A00001L1001"));
  w.Scan(QStringLiteral("A00001L1002"));
  Quantity("4");
  // The code ends after the six characters of the item, so no serial is left for the rule to cut
  // and the quantity is asked. Together with the two serials this makes three lines.
  w.Scan(QStringLiteral("A00001"));
  ASSERT_EQ(w.ScanLines()->RecordCount(), 3) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(FSerials.isEmpty());  // no stock check of the serial numbers

  // The posting work runs inside a modal progress dialog, so the handler has to call RunAction or
  // nothing would be stored. A new handler is needed for each click, and the next modal dialog
  // must be the progress indicator because the cast is not checked.
  const auto post = [&] {
    FDialogs.QueueModal([](QObject* dialog) {
      static_cast<TVelProgressIndicator*>(dialog)->RunAction();
      return int(mrOk);
    });
    w.btn_Ok->click();
  };
  post();
  // A00001 was scanned after the refused piece and is stored all the same, so one refusal does not
  // stop the rest.
  EXPECT_EQ(stored, (QStringList{QStringLiteral("A00001L1001 1"), QStringLiteral("A00001 4")}));
  EXPECT_EQ(w.ScanLines()->RecordCount(), 1);
  EXPECT_NE(w.result(), int(mrOk));
  // The second click has just the refused piece left to store. Once it is accepted, the list is
  // empty and the window's result turns to OK.
  refuse = false;
  post();
  EXPECT_EQ(w.ScanLines()->RecordCount(), 0);
  EXPECT_EQ(w.result(), int(mrOk));
  EXPECT_TRUE(FInserted.isEmpty());  // every piece through OnInsert
}

}  // namespace
