// Picking files of a device and the kit issue against the recording fake
// server: entries looked up and stored, a refused entry keeping its file,
// a bad file reported, files without a refusal offered for deletion; the
// components of a kit issued under one voucher until one is refused.
#include "VelTestActionGrid.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelSessionDialog.h"
#include "modules/trade/widgets/StkPickLoadFromDevice.h"
#include "modules/trade/widgets/StkTrxDetailIssByBom.h"
#include "platform/ado/VelRecordset.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs two grid actions against a fake server: one loads pick entries from XML files, the other
// issues the components of a kit. The handlers write each request down as a short line of text, so
// the tests can compare both the content and the order of the calls. What the user would do is
// queued in TVelDialogRecorder before the action starts, with modal handlers for dialogs and plain
// answers for questions. TTestGrid collects the rows an action adds. DU converts UTF-8 literals to
// QString.
QString DU(const char* utf8) { return QString::fromUtf8(utf8); }

using TTestGrid = TVelTestActionGrid;

// The fatal assertion is allowed because the function returns void; it leaves Write but not the
// calling test. The file is flushed and closed when f goes out of scope, so it is complete before
// an action reads it.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Without rows, rstrs stays unset, so a refusal carries just its result and text.
TVelCallResult Answer(int result, const QString& text = QString(), const TVelRecordsetPtr& rows = nullptr) {
  TVelCallResult r;
  r.result = result;
  r.rststr = text;
  if (rows) r.rstrs = VarFromRecordset(rows);
  return r;
}

TEST(PickLoadFromDevice, EntriesAreLookedUpAndStoredFileByFile) {
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.xml")), b = dir.filePath(QStringLiteral("b.xml")),
                c = dir.filePath(QStringLiteral("c.xml")), d = dir.filePath(QStringLiteral("d.xml"));
  // The four files cover different outcomes. a.xml has two good entries, the second with an
  // attribute and a nested element in sAlias; b.xml is valid but has no entries; c.xml starts with
  // an entry the server refuses; d.xml declares an entity in a DOCTYPE and must be reported as
  // invalid.
  Write(a, DU("<?xml version=\"1.0\" encoding=\"UTF-8\"?><picks>"
              "<pick><sItemCode>SP01</sItemCode><sUnit>华东纸业</sUnit><nIssQty>2</nIssQty></pick>"
              "<pick><sItemCode>SP02</sItemCode><sAlias a=\"x\">别名<deep>y</deep></sAlias></pick></picks>")
               .toUtf8());
  Write(b, "<picks/>");
  Write(c, "<picks><pick><sItemCode>BAD</sItemCode></pick><pick><sItemCode>SP03</sItemCode></pick></picks>");
  Write(d, "<?xml version=\"1.0\"?><!DOCTYPE picks [<!ENTITY x \"boom\">]><picks><pick><sItemCode>&x;</sItemCode></pick></picks>");

  TVelTestFakeServer server;
  QStringList looked, stored;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& call) {
    const TVelParameters s(call.Session);
    // An entry without a unit is looked up too, which leaves a line ending in a blank.
    looked << s.GetValue(DU("会话信息.操作名称")).toString() + u' ' + s.GetValue(QStringLiteral("sUnitName")).toString();
    TVelRecordsetPtr unit = TVelRecordset::Create();
    unit->AddField(QStringLiteral("sUnitCode"), TVelFieldType::ftWideString, 20);
    // An empty unit name gets an answer without rows, so the entry is then stored with an empty
    // sUnitCode.
    if (!s.GetValue(QStringLiteral("sUnitName")).toString().isEmpty()) unit->AppendRecord({QStringLiteral("U01")});
    return Answer(1, QString(), unit);
  });
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& call) {
    const TVelParameters s(call.Session);
    const QString item = s.GetValue(QStringLiteral("sItemCode")).toString();
    // Item, unit code, alias and table are joined by single blanks, so empty values show as blanks
    // in a row: BAD has neither unit nor alias and gives "BAD   stk" with three.
    stored << item + u' ' + s.GetValue(QStringLiteral("sUnitCode")).toString() + u' ' + s.GetValue(QStringLiteral("sItemAlias")).toString() +
                  u' ' + s.GetValue(DU("会话信息.操作表名")).toString();
    TVelRecordsetPtr row = TVelRecordset::Create();
    row->AddField(QStringLiteral("stk_sItemCode"), TVelFieldType::ftWideString, 20);
    row->AppendRecord({item});
    return item == QStringLiteral("BAD") ? Answer(0, DU("商品“BAD”不存在。")) : Answer(1, QString(), row);
  });
  TVelDialogRecorder dialogs;
  dialogs.QueueAnswer(mrYes);  // go on after BAD
  TTestGrid grid;
  TStkPickLoadFromDevice action;
  action.SetDBGrid(&grid);
  TVelParameters session;
  session.SetValue(DU("会话信息.操作表名"), QStringLiteral("stk"));
  action.SetSessionParamstr(session.Str());
  // The table is read when the action starts.
  QVariant rec;
  // Cancelling the dialog makes Execute return arNone after it has taken the table from the
  // session, so LoadFiles can then be called directly with a chosen list of files.
  dialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the file dialog, cancelled
  EXPECT_EQ(action.Execute(rec), arNone);
  dialogs.Clear();
  dialogs.QueueAnswer(mrYes);
  // The braces matter: with parentheses this line would declare a function. In silence mode the
  // refusal text is expected just once, inside the question whether to go on.
  Tcio_sys_data proxy{QString()};
  proxy.SetSilenceMode(true);
  action.LoadFiles(nullptr, proxy, {a, b, c, d});
  // One lookup for each of SP01, SP02, BAD and SP03. d.xml adds none, because it is rejected
  // before any entry is handled.
  EXPECT_EQ(looked, (QStringList{DU("业务单位查询 华东纸业"), DU("业务单位查询 "), DU("业务单位查询 "), DU("业务单位查询 ")}));
  EXPECT_EQ(stored, (QStringList{DU("SP01 U01  stk"), DU("SP02  别名 stk"), DU("BAD   stk"), DU("SP03   stk")}));
  // SP01, SP02 and SP03 reach the grid; BAD does not.
  EXPECT_EQ(grid.Appended.size(), 3);
  // One refusal keeps c.xml off this list even though SP03 from the same file was stored. b.xml is
  // on it, since a file without entries has nothing that could be refused.
  EXPECT_EQ(action.SuccessFiles(), (QStringList{a, b}));
  const QStringList texts = dialogs.Texts();
  ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
  EXPECT_EQ(texts[0], DU("商品“BAD”不存在。\n\r是否继续装入？"));
  // Just the beginning is compared, leaving the detail after the colon open.
  EXPECT_TRUE(texts[1].startsWith(DU("文件 d.xml 不是有效的拣货文件："))) << texts[1].toStdString();

  // 否 after a refusal ends the whole run.
  dialogs.Clear();
  stored.clear();
  dialogs.QueueAnswer(mrNo);
  // c.xml comes first on purpose: after No at BAD, neither SP03 in the same file nor the following
  // a.xml may be stored.
  action.LoadFiles(nullptr, proxy, {c, a});
  EXPECT_EQ(stored, QStringList{DU("BAD   stk")});
}

TEST(PickLoadFromDevice, AFileWithoutEntriesIsOfferedForDeletion) {
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.xml"));
  Write(empty, "<picks></picks>");
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  // Takes the place of the user in the file dialog. The file has to be selected before mrOk is
  // returned, because the action goes on as soon as the dialog closes.
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    // EXPECT_NE does not end the handler, so the null pointer needs its own way out.
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), DU("装入"));
    d->selectFile(empty);
    return int(mrOk);
  });
  dialogs.QueueAnswer(mrYes);
  TTestGrid grid;
  TStkPickLoadFromDevice action;
  action.SetDBGrid(&grid);
  QVariant rec;
  action.Execute(rec);
  EXPECT_EQ(dialogs.Texts(), QStringList{DU("是否删除导入成功的文件？")});
  EXPECT_FALSE(QFile::exists(empty));
}

// The kit issue's schema: its form "套料出库" with one edit.
std::shared_ptr<TVelFunctionSchema> KitSchema() {
  // The form is stored under the same name it carries, and the globals supply the function name
  // and the table. The edit and the form are filled before std::move, since the local pointers are
  // empty afterwards.
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelParameters g;
  g.SetValue(DU("功能信息.功能名称"), DU("库存管理-领料"));
  g.SetValue(DU("数据信息.表名"), QStringLiteral("stk"));
  schema->SetGlobalParamstr(g.Str());
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(QStringLiteral("stk"));
  data->SetTableName(QStringLiteral("stk"));
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(DU("套料出库"));
  auto edit = std::make_unique<TVelEditInfo>();
  edit->SetName(QStringLiteral("sProduct"));
  edit->SetFieldName(QStringLiteral("sProduct"));
  edit->SetCaption(DU("产品"));
  edit->SetDataType(DU("字符串"));
  edit->SetVisible(true);
  form->AddEdit(std::move(edit));
  schema->Forms().Add(DU("套料出库"), std::move(form));
  return schema;
}

TEST(StkTrxDetailIssByBom, ComponentsGoUnderOneVoucherUntilOneIsRefused) {
  struct Case {
    const char* What;
    QStringList Components;  // item codes; "X" is refused
    // A dash stands for an insert without any sVocno parameter, which is different from one with
    // an empty value.
    QStringList Inserts;     // "item sVocno" of every insert
    QStringList Texts;
  } const cases[] = {
      {"three components", {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")},
       {QStringLiteral("C1 -"), QStringLiteral("C2 LL-1"), QStringLiteral("C3 LL-1")}, {}},
      {"a refusal ends the run", {QStringLiteral("C1"), QStringLiteral("X"), QStringLiteral("C3")},
       {QStringLiteral("C1 -"), QStringLiteral("X LL-1")}, {DU("组件X被拒绝。")}},
      {"no components", {}, {}, {DU("当前物料没有子件信息，无法进行套料出库。")}},
  };
  // Shared by all cases and declared outside the loop, because each action receives just a raw
  // pointer to it.
  const auto schema = KitSchema();
  for (const Case& k : cases) {
    TVelTestFakeServer server;
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& call) {
      EXPECT_EQ(TVelParameters(call.Session).GetValue(DU("会话信息.操作名称")).toString(), DU("子件查询"));
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
      // Without components the query still succeeds, with an empty record set; the action must
      // then show its message and insert nothing.
      for (const QString& c : k.Components) rs->AppendRecord({c});
      return Answer(1, QString(), rs);
    });
    QStringList inserts;
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& call) {
      const TVelParameters s(call.Session);
      const QString item = s.GetValue(QStringLiteral("sItemCode")).toString();
      // C1 goes out without a voucher and its answer returns LL-1 in stk_sVocno; C2 and C3 must
      // send that number, which keeps the kit under one voucher.
      inserts << item + u' ' + (s.Exists(QStringLiteral("sVocno")) ? s.GetValue(QStringLiteral("sVocno")).toString() : QStringLiteral("-"));
      // Refusing X in second place shows that the run ends there: C3 never appears among the
      // inserts.
      if (item == QStringLiteral("X")) return Answer(0, DU("组件X被拒绝。"));
      TVelRecordsetPtr row = TVelRecordset::Create();
      row->AddField(QStringLiteral("stk_sVocno"), TVelFieldType::ftWideString, 20);
      row->AppendRecord({QStringLiteral("LL-1")});
      return Answer(1, QString(), row);
    });
    TVelDialogRecorder dialogs;
    dialogs.QueueModal([](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_session*>(o);
      EXPECT_NE(d, nullptr);
      // mrOk confirms the kit form and lets the action go on to the component query.
      return int(d ? mrOk : mrCancel);
    });
    TTestGrid grid;
    TStkTrxDetailIssByBom action;
    action.SetFunctionSchema(schema.get());
    action.SetGlobalParamstr(schema->GlobalParamstr());
    action.SetDBGrid(&grid);
    QVariant rec;
    action.Execute(rec);
    EXPECT_EQ(inserts, k.Inserts) << k.What;
    EXPECT_EQ(dialogs.Texts(), k.Texts) << k.What;
  }
}

}  // namespace
