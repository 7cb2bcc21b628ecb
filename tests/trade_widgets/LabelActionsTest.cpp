// The label archive's export and import and the product labels' generation
// against the recording fake server.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/VelBarCodeRule.h"
#include "modules/trade/widgets/LblLabelDesign.h"
#include "modules/trade/widgets/LblLabelExchange.h"
#include "modules/trade/widgets/LblProductGenLabel.h"
#include "modules/trade/widgets/LblProductPrintLabel.h"
#include "platform/ado/VelRecordset.h"
#include "platform/report/VelRptEngine.h"
#include "platform/report/VelRptPainter.h"
#include "platform/report/widgets/VelRptDesigner.h"
#include "reports/widgets/sys_report_designer_frm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString LU(const char* utf8) { return QString::fromUtf8(utf8); }

// A file that cannot be opened reads as "<missing>", so a failed comparison tells an absent file
// from an empty one.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The archive's grid: one row per name, every row selected.
class TArchiveGrid {
public:
  // The grid, its column info, the recordset and the action adapter are built in that order
  // because each later step works on the result of the earlier one. FInfo is a member, not a
  // local, because Initialize is given its address. Members are destroyed in reverse order, so the
  // adapter goes before the grid it was built on, and the grid goes before the info and the parent
  // widget.
  explicit TArchiveGrid(const QStringList& Names) {
    FGrid = TVelDBGrid::CreateOnParent(&FParent);
    FInfo.SetName(QStringLiteral("Default"));
    auto column = std::make_unique<TVelGridColumnInfo>();
    // This full name must equal the field name added to the recordset below, as that name is what
    // ties the column to its data.
    column->SetFullName(QStringLiteral("lbl_label_sLabelName"));
    column->SetCaption(LU("标签名称"));
    column->SetVisible(true);
    FInfo.AddColumn(std::move(column));
    FGrid->Initialize(&FInfo);
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("lbl_label_sLabelName"), TVelFieldType::ftWideString, 60);
    for (const QString& n : Names) rs->AppendRecord({n});
    FGrid->SetRecordset(VarFromRecordset(rs));
    // The selection is the list of row numbers, so three names select rows 0, 1 and 2. An empty
    // name list selects nothing.
    QList<int> all;
    for (int i = 0; i < Names.size(); ++i) all << i;
    FGrid->DBGrid()->Set_Row(0);
    FGrid->DBGrid()->SelectRows(all);
    FAdapter = std::make_unique<TVelGridActionAdapter>(FGrid->DBGrid());
  }
  IVelActionGrid* Grid() { return FAdapter.get(); }

private:
  QWidget FParent;
  TVelGridInfo FInfo;
  std::unique_ptr<TVelDBGrid> FGrid;
  std::unique_ptr<TVelGridActionAdapter> FAdapter;
};

// Builds a successful answer with one record whose oContent is the given layout. Empty bytes
// become a null value but the record is still there, so the caller sees a label that exists
// without a layout, not a label that was not found.
TVelCallResult Layout(const QByteArray& bytes) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("oContent"), TVelFieldType::ftBlob);
  rs->AppendRecord({bytes.isEmpty() ? QVariant() : QVariant(bytes)});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

// Exports three labels twice into one folder, where the middle one has no layout. The first run
// answers no to the question about it and the second answers yes, and the files left in the folder
// show how far each run got.
TEST(LblLabelExport, LayoutsGoToSafeFileNamesAndAMissingOneAsks) {
  TVelTestFakeServer server;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& c) {
    // The layout is chosen by the label name in the request and carries that name in its text, so
    // the exported file shows which name was really sent to the server.
    const QString name = TVelParameters(c.Session).GetValue(QStringLiteral("sLabelName")).toString();
    return Layout(name == LU("空") ? QByteArray() : ("<report " + name.toUtf8() + ">"));
  });
  QTemporaryDir dir;
  // The order of the answers matters because both runs share the folder. After no, C.fr3 must not
  // exist, and after yes it must. With yes first, the file left by that run would break the check
  // of the other.
  for (const int answer : {int(mrNo), int(mrYes)}) {
    TArchiveGrid grid({LU("商品\\标签"), LU("空"), QStringLiteral("C")});
    TVelDialogRecorder dialogs;
    // Stands in for the user picking a folder. It puts the temporary folder into the dialog and
    // accepts it, while a dialog of another class fails the test and is cancelled.
    dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(dir.path());
      return int(mrOk);
    });
    dialogs.QueueAnswer(answer);
    TLblLabelExport action;
    action.SetDBGrid(grid.Grid());
    TVelParameters session;
    session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_label"));
    action.SetSessionParamstr(session.Str());
    QVariant rec;
    action.Execute(rec);
    // One question per run is expected, naming the label without a layout. The two labels that
    // have one must pass without a message.
    EXPECT_EQ(dialogs.Texts(), QStringList{LU("未定义标签 空 的格式，是否继续导出下一个标签？")});
    // The backslash cannot stay in a file name, so 商品\标签 is written to 商品-标签.fr3. The content
    // still holds the backslash, which proves that only the file name is changed and the query
    // uses the real label name.
    EXPECT_EQ(ReadBytes(dir.filePath(LU("商品-标签.fr3"))), LU("<report 商品\\标签>").toUtf8());
    // C comes after the label without a layout, so its file exists only if the export went on past
    // the question.
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("C.fr3"))), answer == mrYes);
  }
  // Checked after both runs: going on to the next label must not leave an empty file for the
  // skipped one.
  EXPECT_FALSE(QFile::exists(dir.filePath(LU("空.fr3"))));
}

// Imports three files while the server refuses the second insert. The label name comes from the
// file name without its extension and the content from the file's bytes, and the refusal must stop
// the import before the third file.
TEST(LblLabelImport, EachFileIsOneRecordUntilOneIsRefused) {
  QTemporaryDir dir;
  QStringList files;
  for (const char* name : {"甲", "乙", "丙"}) {
    files << dir.filePath(LU(name) + QStringLiteral(".fr3"));
    // The file object is local to the loop body, so it is closed and its data written out before
    // the import reads it.
    QFile f(files.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("bytes of ") + name);
  }
  TVelTestFakeServer server;
  QStringList inserted;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    inserted << s.GetValue(QStringLiteral("sLabelName")).toString() + u' ' + QString::fromUtf8(s.GetValue(QStringLiteral("oContent")).toByteArray());
    TVelCallResult r;
    // The name has already been added to the list here, so a size of 2 means the current call is
    // the second one. It gets result 0, the refusal, and the others get 1.
    r.result = inserted.size() == 2 ? 0 : 1;
    r.rststr = QStringLiteral("refused");
    return r;
  });
  TVelDialogRecorder dialogs;
  TLblLabelImport action;
  action.ImportLabels(nullptr, files);
  // 乙 is in the list because its insert was sent and then refused. 丙 is missing because it was
  // never sent.
  EXPECT_EQ(inserted, (QStringList{LU("甲 bytes of 甲"), LU("乙 bytes of 乙")}));
}

// Builds a schema whose single form, Before_Gen, holds five inputs that are all visible. Starting
// from all visible lets the test tell which ones the action hides. The order of the pairs is the
// order in which the form returns them.
std::shared_ptr<TVelFunctionSchema> LabelSchema() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QStringLiteral("Before_Gen"));
  for (const auto& [name, caption] : {std::pair{"sMakeno", "批次号"}, std::pair{"dMakeDate", "生产日期"}, std::pair{"sSubBarCode", "次条码"},
                                      std::pair{"iBegSerialNo", "起始序号"}, std::pair{"iEndSerialNo", "终止序号"}}) {
    auto edit = std::make_unique<TVelEditInfo>();
    edit->SetName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(name));
    edit->SetCaption(LU(caption));
    edit->SetVisible(true);
    form->AddEdit(std::move(edit));
  }
  schema->Forms().Add(QStringLiteral("Before_Gen"), std::move(form));
  return schema;
}

// Covers two checks made before labels are generated: which inputs the form offers for the parts
// named in the rules, and the question about the two dates.
TEST(LblProductGenLabel, TheRuleInputsShowOnlyWhatTheRulesNeed) {
  const auto schema = LabelSchema();
  // Session is the list of rule parts given to InputBeforeGen and Visible the inputs left showing,
  // in form order. The batch number alone leaves sMakeno and sSubBarCode, and the serial number
  // part adds the first and last serial. dMakeDate is hidden in both cases.
  struct Case {
    const char* Session;
    QStringList Visible;
  } const cases[] = {
      {"批次号", {QStringLiteral("sMakeno"), QStringLiteral("sSubBarCode")}},
      {"批次号, 产品序列号", {QStringLiteral("sMakeno"), QStringLiteral("sSubBarCode"), QStringLiteral("iBegSerialNo"), QStringLiteral("iEndSerialNo")}},
  };
  for (const Case& c : cases) {
    TVelDialogRecorder dialogs;
    // The form is cancelled at once, so InputBeforeGen returns false. What it hid can still be
    // read from BeforeGenForm afterwards.
    dialogs.QueueModal([](QObject*) { return int(mrCancel); });
    TLblProductGenLabel action;
    action.SetFunctionSchema(schema.get());
    EXPECT_FALSE(action.InputBeforeGen(LU(c.Session)));
    QStringList visible;
    for (int i = 0; i < action.BeforeGenForm()->EditCount(); ++i)
      if (action.BeforeGenForm()->Edit(i)->Visible()) visible << action.BeforeGenForm()->Edit(i)->Name();
    EXPECT_EQ(visible, c.Visible) << c.Session;
  }
  // The shared form is left as it was.
  const TVelFormInfo* shared = schema->Forms().Find(QStringLiteral("Before_Gen"));
  // Both cases ran on this one schema, so an input hidden in it by the first case would have
  // stayed hidden for the next user of the form. The action therefore has to hide inputs in a form
  // of its own.
  for (int i = 0; i < shared->EditCount(); ++i) EXPECT_TRUE(shared->Edit(i)->Visible());

  // An inspection date before the production date asks.
  TVelDialogRecorder dialogs;
  // One answer is enough, because the second validation below uses equal dates and is expected to
  // pass.
  dialogs.QueueAnswer(mrNo);
  TVelParameters dates;
  dates.SetValue(QStringLiteral("dMakeDate"), QStringLiteral("2013-03-25"));
  dates.SetValue(QStringLiteral("dCheckDate"), QStringLiteral("2013-03-20"));
  // 2013-03-20 lies before 2013-03-25, so the question comes up, and the queued no becomes the
  // false result.
  EXPECT_FALSE(TLblProductGenLabel::ValidateBeforeGen(dates.Str()));
  EXPECT_EQ(dialogs.Texts(), QStringList{LU("检验日期不能小于生产日期，是否继续？")});
  // Equal dates are the boundary: an inspection on the day of production is valid.
  dates.SetValue(QStringLiteral("dCheckDate"), QStringLiteral("2013-03-25"));
  EXPECT_TRUE(TLblProductGenLabel::ValidateBeforeGen(dates.Str()));
}

// Generates labels for a serial range and compares the two barcodes of every insert the server
// receives, in order. The cases cover a normal range, an empty range and a range whose end lies
// before its start.
TEST(LblProductGenLabel, OneLabelPerSerialNumberWithItsBarcodes) {
  // First and Last are text because the session holds them as typed, and an empty string stands
  // for an input left blank. Blank ends give one label with serial 0, while 5 to 4 gives none.
  struct Case {
    const char* What;
    const char* First;
    const char* Last;
    QStringList Labels;
  } const cases[] = {
      {"1 to 3", "1", "3",
       {QStringLiteral("6901234000016 B7-1"), QStringLiteral("6901234000023 B7-2"), QStringLiteral("6901234000030 B7-3")}},
      {"no range: serial 0", "", "", {QStringLiteral("6901234000009 B7-0")}},
      {"last below first", "5", "4", {}},
  };
  for (const Case& c : cases) {
    TVelTestFakeServer server;
    QStringList labels;
    // The handler runs once per insert, so the list has one entry per label made. The table name
    // is checked here too, since each insert must carry it on from the action's session.
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&](const TVelFakeCall& call) {
      const TVelParameters s(call.Session);
      labels << s.GetValue(QStringLiteral("sBarCode")).toString() + u' ' + s.GetValue(QStringLiteral("sSubBarCode")).toString();
      EXPECT_EQ(s.GetValue(LU("会话信息.操作表名")).toString(), QStringLiteral("lbl_product"));
      TVelCallResult r;
      r.result = 1;
      return r;
    });
    TLblProductGenLabel action;
    TVelParameters global;
    // The rule writes the part as [公司代码], but its value is stored in the global parameters under
    // the longer name 用户单位.公司代码.
    global.SetValue(LU("用户单位.公司代码"), QStringLiteral("01234"));
    action.SetGlobalParamstr(global.Str());
    TVelParameters session;
    session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_product"));
    // For serial 1 the rule gives 69, then 01234, then the serial padded to five digits, 00001.
    // The check digit follows the EAN-13 sum: the digits of 690123400001 weighted 1, 3, 1, 3 and
    // so on add up to 54, and 6 more reach 60, so the code is 6901234000016.
    session.SetValue(QStringLiteral("sBarCodeRule"), LU("69[公司代码][#####][校验码]"));
    // A single # does not pad the serial, so batch B7 with serial 1 gives B7-1.
    session.SetValue(QStringLiteral("sSubBarCodeRule"), LU("[批次号]-[#]"));
    session.SetValue(QStringLiteral("sMakeno"), QStringLiteral("B7"));
    session.SetValue(QStringLiteral("iBegSerialNo"), QString::fromLatin1(c.First));
    session.SetValue(QStringLiteral("iEndSerialNo"), QString::fromLatin1(c.Last));
    action.SetSessionParamstr(session.Str());
    action.GenerateLabels(nullptr);
    EXPECT_EQ(labels, c.Labels) << c.What;
  }
}

}  // namespace

namespace {

// The labels: layout, batch, rid; a layout using sMakeno, sRemark and sBarCode.
TEST(LblProductPrintLabel, GroupsAskForPaperInFirstOrderAndEmptyFieldsAsk) {
  // Rows are grouped by layout name and batch together. In the first case rows 1 and 3 share 甲 and
  // B7 and are printed as one group although row 2 lies between them, and groups follow the order
  // in which their pair first appears.
  struct Case {
    const char* What;
    QList<std::tuple<const char*, const char*, int>> Labels;
    // The answers are used up one per paper prompt, and a prompt without an answer left is
    // cancelled.
    QList<int> Answers;          // to the paper prompts (and the empty-field question, mrYes/mrNo)
    // The dialogs expected in order. The number after "preview" is the size of the group, given
    // for the reader.
    QStringList Dialogs;         // "paper <name>" and "preview <rows>"
  } const cases[] = {
      {"two labels of one pair, then another batch", {{"甲", "B7", 1}, {"甲", "B8", 2}, {"甲", "B7", 3}},
       {mrOk, mrOk}, {LU("paper 甲"), LU("preview 2"), LU("paper 甲"), LU("preview 1")}},
      {"cancel at the first prompt", {{"甲", "B7", 1}, {"乙", "B7", 2}}, {mrCancel}, {LU("paper 甲")}},
      {"no rows", {}, {}, {}},
  };
  for (const Case& c : cases) {
    TVelTestFakeServer server;
    // Every label name gets the same layout, as the test is about grouping and not about content.
    // Once the &quot; entities are read, the memo text is [Master."sMakeno"][Master."sRemark"], so
    // the layout uses both fields.
    server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall&) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("oLabelContent"), TVelFieldType::ftBlob);
      rs->AppendRecord({QByteArray("<Report Version=\"1\"><Page Name=\"P\"><Band Name=\"B\" Type=\"MasterData\" DataSet=\"Master\" Height=\"20\">"
                                   "<Memo Name=\"M\" Width=\"100\" Height=\"20\" Text=\"[Master.&quot;sMakeno&quot;][Master.&quot;sRemark&quot;]\"/>"
                                   "</Band></Page><DataSet Name=\"Master\" UserName=\"Master\"/></Report>")});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
    TVelDialogRecorder dialogs;
    QStringList shown;
    QList<int> answers = c.Answers;
    // More handlers are queued than any case needs, the longest case having four dialogs, so an
    // unexpected extra dialog is recorded and shows up in the comparison.
    for (int i = 0; i < 8; ++i)
      dialogs.QueueModal([&](QObject* o) {
        // The two kinds of dialog are told apart by class. The paper prompt is recorded with the
        // text of its panel, which names the label whose paper must be loaded.
        if (auto* paper = qobject_cast<Tfrm_lbl_product_paper*>(o)) {
          EXPECT_EQ(paper->windowTitle(), LU("更换标签纸"));
          shown << LU("paper ") + paper->pnlPaper->text();
          return answers.isEmpty() ? int(mrCancel) : answers.takeFirst();
        }
        // Anything else counts as the preview and is closed with cancel. The first case expects a
        // second paper prompt after that, so closing a preview must not end the printing.
        shown << QStringLiteral("preview");
        return int(mrCancel);
      });
    TVelRecordset rows;
    rows.AddField(QStringLiteral("lbl_product_rid"), TVelFieldType::ftInteger);
    rows.AddField(QStringLiteral("lbl_product_sLabelName"), TVelFieldType::ftWideString, 60);
    rows.AddField(QStringLiteral("lbl_product_sMakeno"), TVelFieldType::ftWideString, 60);
    rows.AddField(QStringLiteral("lbl_product_sRemark"), TVelFieldType::ftWideString, 60);
    // sRemark is null in every row although the layout prints it, which sets up the check below
    // that no question about empty fields appears.
    for (const auto& [name, batch, rid] : c.Labels) rows.AppendRecord({rid, LU(name), LU(batch), QVariant()});
    TLblProductPrintLabel action;
    TVelParameters session;
    session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_product"));
    action.SetSessionParamstr(session.Str());
    action.PrintLabels(nullptr, rows);
    // Each group: its paper prompt, then its preview.
    QStringList seen;
    for (const QString& s : shown) seen << s;
    QStringList expected;
    // The handler cannot tell how many rows a preview holds, so the count is cut off and "preview
    // 2" is compared as "preview".
    for (const QString& d : c.Dialogs) expected << (d.startsWith(QStringLiteral("preview")) ? QStringLiteral("preview") : d);
    EXPECT_EQ(seen, expected) << c.What;
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << c.What << dialogs.Texts().join(u'|').toStdString();  // sRemark is never asked
  }
}

// Both fields used by the layout are empty in the row, yet the question must list 批次号 alone and
// leave out 备注. The question shows the caption from the schema, not the field name.
TEST(LblProductPrintLabel, AnEmptyFieldTheLayoutUsesIsAskedByItsCaption) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(QStringLiteral("lbl_product"));
  data->SetTableName(QStringLiteral("lbl_product"));
  for (const auto& [field, caption] : {std::pair{"sMakeno", "批次号"}, std::pair{"sRemark", "备注"}}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetFieldName(QString::fromLatin1(field));
    // The full name matches the recordset's field name, which lets an empty column be traced back
    // to its caption.
    e->SetFullName(QStringLiteral("lbl_product_") + QString::fromLatin1(field));
    e->SetCaption(LU(caption));
    data->AddElement(std::move(e));
  }
  TLblProductPrintLabel action;
  action.SetFunctionSchema(schema.get());
  TVelParameters session;
  session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_product"));
  action.SetSessionParamstr(session.Str());
  TVelRecordset rows;
  rows.AddField(QStringLiteral("lbl_product_sMakeno"), TVelFieldType::ftWideString, 60);
  rows.AddField(QStringLiteral("lbl_product_sRemark"), TVelFieldType::ftWideString, 60);
  rows.AppendRecord({QString(), QString()});
  // CheckEmptyFields gets the layout as bytes, so a memo whose text names the two fields is enough
  // here, without a page or a data set.
  const QByteArray layout = "<Report Version=\"1\"><Memo Name=\"M\" Text=\"[Master.&quot;sMakeno&quot;][Master.&quot;sRemark&quot;]\"/></Report>";
  TVelDialogRecorder dialogs;
  // The answer is queued before Execute but is meant for CheckEmptyFields. The single text
  // expected at the end also shows that Execute asked nothing.
  dialogs.QueueAnswer(mrNo);
  // The ignored names are set when the action runs; run it on no grid first.
  QVariant rec;
  action.Execute(rec);
  EXPECT_FALSE(action.CheckEmptyFields(layout, rows));
  EXPECT_EQ(dialogs.Texts(), QStringList{LU("尚未填写下列字段的内容，是否进行打印？\r\n批次号")});
}

}  // namespace

namespace LabelDesignTest {

// 设计 on a record without a layout: the new-layout dialog, then the
// designer; the server holds the layouts 商品标签 (a barcode) and 批次标签.
struct TDesignRun {
  QStringList Questions;
  // Counts the queries whose operation name is 查询, the ones that fetch the label names. Requests
  // for a layout are not counted.
  int NameQueries = 0;
  bool DesignerOpened = false;
  bool HasBarcode = false;
  // One entry per update: the label name, the operation name and then 1 if the content had any
  // bytes or 0 if it was empty.
  QStringList Updates;
};

// Runs the design action once on the label 新标签 and returns what happened. Choose plays the user in
// the new-layout dialog, and its return value becomes that dialog's result. MissingAnswer is the
// reply to the question about creating a missing report. Everything is copied into the returned
// struct because the server and the dialog recorder end with the function.
TDesignRun RunDesign(std::function<int(Tfrm_lbl_label_new*)> Choose, int MissingAnswer = mrNo) {
  TVelTestFakeServer server;
  const QByteArray barcode =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report Version=\"1\"><Page Name=\"Page1\"><Band Name=\"MasterData1\">"
      "<Barcode Name=\"BarCode1\" Width=\"150\" Height=\"60\" BarType=\"EAN13\" Expression='Master.\"sBarCode\"'/></Band></Page></Report>";
  TDesignRun run;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    // Two kinds of query arrive at the same handler, so the operation name decides: 查询 gets the
    // two label names, and any other query gets the layout of the label it names.
    if (s.GetValue(LU("会话信息.操作名称")).toString() == LU("查询")) {
      ++run.NameQueries;
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(QStringLiteral("lbl_label_sLabelName"), TVelFieldType::ftWideString, 60);
      rs->AppendRecord({LU("商品标签")});
      rs->AppendRecord({LU("批次标签")});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    }
    // 新标签 gets a record without content, which is what brings up the new-layout dialog. 商品标签 gets
    // the barcode layout, so a copy can be recognised later.
    return Layout(s.GetValue(QStringLiteral("sLabelName")).toString() == LU("商品标签") ? barcode : QByteArray());
  });
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    run.Updates << s.GetValue(QStringLiteral("sLabelName")).toString() + u' ' + s.GetValue(LU("会话信息.操作名称")).toString() +
                       u' ' + QString::number(s.GetValue(QStringLiteral("oContent")).toByteArray().size() > 0);
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  TVelDialogRecorder dialogs;
  // The replies are queued in the order the action asks: the new-layout dialog, the question and
  // then the designer. If the first is cancelled, the designer's handler is simply not reached and
  // DesignerOpened stays false.
  dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_lbl_label_new*>(o);
    return form ? Choose(form) : int(mrCancel);
  });
  // Queued for every run, although a copied layout is expected not to raise the question.
  dialogs.QueueAnswer(MissingAnswer);
  dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    run.DesignerOpened = true;
    // Looked up before the report is changed, so it tells what the designer was opened with:
    // BarCode1 exists in the copied layout and not in a blank one.
    run.HasBarcode = form->frxDesigner->Report().FindObject(QStringLiteral("BarCode1")) != nullptr;
    form->frxDesigner->Select({});
    // A page is added so that there is a change to save. SaveCmd then sends the update that the
    // handler above records.
    form->frxDesigner->NewPageCmd();
    form->frxDesigner->CommandAction(QStringLiteral("SaveCmd"))->trigger();
    return int(mrOk);
  });
  TArchiveGrid grid({LU("新标签")});
  TLblLabelDesign action;
  action.SetDBGrid(grid.Grid());
  action.SetGrantControl(false);
  TVelParameters session;
  session.SetValue(LU("会话信息.操作表名"), QStringLiteral("lbl_label"));
  action.SetSessionParamstr(session.Str());
  QVariant rec;
  action.Execute(rec);
  for (const auto& m : dialogs.Messages()) run.Questions << m.Text;
  return run;
}

// Runs the three ways through the new-layout dialog, a blank layout, a copy and a cancel, and
// compares the questions asked, the name queries and the updates stored for each.
TEST(LblLabelDesign, ANewLayoutIsBlankOrACopyAndIsSavedInTheRecord) {
  // 复制现有标签 clicked twice without a pick: the names asked once, a blank layout.
  TDesignRun blank = RunDesign([](Tfrm_lbl_label_new* f) {
    f->rdoCopy->click();
    f->rdoCopy->click();
    EXPECT_TRUE(f->cboLabelNames->isEnabled());
    EXPECT_EQ(f->cboLabelNames->count(), 2);
    // No label is picked although copying is chosen, so OK has to fall back to a blank layout.
    f->cboLabelNames->setCurrentIndex(-1);
    f->btn_ok->click();
    // The click has already set the dialog's result, which is handed on as the outcome of the
    // modal call.
    return f->result();
  });
  EXPECT_EQ(blank.NameQueries, 1);
  // The question is answered with no, the default of RunDesign, and the designer is still expected
  // to open with a blank report.
  EXPECT_EQ(blank.Questions, QStringList{LU("当前报表文件不存在，是否需要自动创建？")});
  EXPECT_TRUE(blank.DesignerOpened);
  EXPECT_FALSE(blank.HasBarcode);
  EXPECT_EQ(blank.Updates, QStringList{LU("新标签 修改 1")});

  // A copy of 商品标签: its layout, no question.
  TDesignRun copy = RunDesign([](Tfrm_lbl_label_new* f) {
    f->rdoCopy->click();
    // The first name in the server's answer is 商品标签, the label whose layout has the barcode.
    f->cboLabelNames->setCurrentIndex(0);
    f->btn_ok->click();
    return f->result();
  });
  EXPECT_TRUE(copy.Questions.isEmpty());
  EXPECT_TRUE(copy.HasBarcode);
  EXPECT_EQ(copy.Updates, QStringList{LU("新标签 修改 1")});

  // Cancel: no designer, nothing stored; the blank choice never asks for names.
  TDesignRun cancelled = RunDesign([](Tfrm_lbl_label_new* f) {
    // The list of names stays disabled until copying is chosen, which is why no name query is
    // expected in this run.
    EXPECT_FALSE(f->cboLabelNames->isEnabled());
    f->BitBtn2->click();
    return f->result();
  });
  EXPECT_FALSE(cancelled.DesignerOpened);
  EXPECT_EQ(cancelled.NameQueries, 0);
  EXPECT_TRUE(cancelled.Updates.isEmpty());
}

}  // namespace LabelDesignTest

namespace LabelScanTest {

// The shipped layout of a label archive row of the demo company.
QByteArray ShippedLayout(const QString& Name) {
  // The macro is joined to the path at compile time, so it has to be a string literal. An
  // unreadable file and an unknown label both give empty bytes, which the test below rejects
  // before it prints anything.
  QFile f(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data/demo/company.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object()[QStringLiteral("tables")].toObject()[QStringLiteral("lbl_label")].toArray();
  for (const QJsonValue& r : rows)
    if (r.toObject()[QStringLiteral("sLabelName")].toString() == Name)
      return QByteArray::fromBase64(r.toObject()[QStringLiteral("oContent")].toString().toLatin1());
  return {};
}

// 商品标签 printed for serials 1..3 of rule 69[公司代码][#####][校验码] with
// 公司代码 01234: the label pictures scan as the EAN-13 codes the rule made.
TEST(LblLabelScan, LabelsMadeFromTheRuleScan) {
  // The test needs the external zbarimg program, so it is skipped and not failed on a machine
  // without it.
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbar-tools not installed";
  const QByteArray layout = ShippedLayout(LU("商品标签"));
  ASSERT_FALSE(layout.isEmpty());
  TVelParameters values;
  values.SetValue(LU("用户单位.公司代码"), QStringLiteral("01234"));
  QTemporaryDir dir;
  for (qint64 serial = 1; serial <= 3; ++serial) {
    // Serial 1 gives 6901234000016. The same string goes into the label's data and into the
    // expected scan result, so the test compares the picture with the rule itself.
    const QString code = TVelBarCodeRule::ExpandBarCodeRule(LU("69[公司代码][#####][校验码]"), serial, values);
    SCOPED_TRACE(code.toStdString());
    TVelRptReport report;
    report.LoadFromBytes(layout);
    TVelRecordsetPtr rs = TVelRecordset::Create();
    // The names must be those the layout reads from its Master data set, to which the recordset is
    // bound below.
    for (const char* f : {"sBarCode", "sSubBarCode", "sItemCode", "sItemDescr", "sMakeno"})
      rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
    rs->AppendRecord({code, QStringLiteral("B7-%1").arg(serial), QStringLiteral("SP0001"), LU("商品"), QStringLiteral("B7")});
    rs->First();
    report.BindDataSet(QStringLiteral("Master"), rs);
    // Names the engine asks for through this hook are reported as found with an empty text, so
    // such values print as blanks.
    report.OnGetValue = [](const QString&, bool& found) {
      found = true;
      return QVariant(QString());
    };
    TVelRptEngine engine(report);
    const auto pages = engine.Prepare();
    ASSERT_TRUE(pages);
    const QString png = dir.filePath(QStringLiteral("label%1.png").arg(serial));
    ASSERT_TRUE(VelRptPageImage(*pages, 0, 600).save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    // The wait is limited to 30 seconds, and it also fails if the program could not be started.
    ASSERT_TRUE(zbar.waitForFinished(30000));
    // zbarimg prints one line per symbol, made of its type and its data. The whole output is
    // compared, so the picture must hold exactly one readable symbol, and it must be an EAN-13
    // code.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QStringLiteral("EAN-13:") + code);
  }
}

}  // namespace LabelScanTest
