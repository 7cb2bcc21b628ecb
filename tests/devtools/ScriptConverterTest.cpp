// The script converter on a recording fake server: a fixture design that
// exercises every column and null rule converts to a byte-exact file, and
// one change at a time to it shows each rule of the sections.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "devtools/VelScriptConverter.h"
#include "devtools/VelXmlTree.h"
#include "platform/ado/VelRecordset.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include "DevtoolsTestText.h"

namespace {


// A recordset of text columns (integers for the columns starting with "i"),
// rows given as values; an invalid QVariant is Null.
TVelRecordsetPtr Rows(const QStringList& columns, const QList<QVariantList>& rows) {
  // The column list fixes both the type and the position of each value. A name starting with a
  // lower-case "i", such as iLevel, becomes an integer field, and every other name becomes a memo
  // text field.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& c : columns)
    rs->AddField(c, c.startsWith(QLatin1Char('i')) ? TVelFieldType::ftInteger : TVelFieldType::ftWideMemo);
  // Values are matched to columns by position alone, so a row must list them in the order of the
  // column list, with N where there is none.
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  // A reader then starts at the first row. The call is also made for a recordset without rows,
  // which some tests use to empty an entry of the design.
  rs->First();
  return rs;
}

// Null and the empty text are different inputs here: the sSheet element has U("") as its sMatch,
// while the rid element beside it has N.
const QVariant N;  // Null

// The fixture design: every entry of the design result.
struct TDesign {
  // The key is the name under which Paramstr sends the recordset. The map holds pointers, so a
  // cell changed through SetCellValue stays changed until the whole design is built anew.
  QMap<QString, TVelRecordsetPtr> Sets;

  // Tests address cells by row and column number, counted from 0, so moving a column here silently
  // redirects them. In Function, column 6 is sGroup and 9 is sParameter; in Element, column 9 is
  // sDataType; in Capture, column 2 is sCaption.
  TDesign() {
    // The two rows of 客户 share a function and a master table and so become one lookup with two
    // mappings: sCustomerCode from sCode and sCustomerName from sName. No element of the fixture
    // has the field sProductCode of the third row.
    Sets[U("Lookup")] = Rows({U("sFunction"), U("sMasterTable"), U("sMasterField"), U("sSlaveField")},
                             {{U("客户"), U("bas_customer"), U("sCode"), U("sCustomerCode")},
                              {U("客户"), U("bas_customer"), U("sName"), U("sCustomerName")},
                              {U("商品"), U("bas_product"), U("sCode"), U("sProductCode")}});
    // The group 功能 gives the function both the GAF and the GBF session. With another group, such
    // as 会话, only GBF remains. sParameter is Null, so no script is merged unless a test names one.
    Sets[U("Function")] = Rows(
        {U("sSystem"), U("sFunction"), U("sCaption"), U("sKind"), U("iLevel"), U("sCatalog"), U("sGroup"), U("sClassName"),
         U("sHint"), U("sParameter")},
        {{U("销售管理"), U("销售管理-订单"), U("订单"), U("单据"), 1, U("销售管理"), U("功能"), U("Tfrm_sys_maintain"), N, N}});
    // The table t_order becomes the value of the MasterTable wildcard, and full names are
    // rewritten with it: t_order_sSheet turns into $MasterTable_sSheet, and t_order_detail_sBrand
    // into $MasterTable_detail_sBrand, since only the leading part is replaced.
    Sets[U("Data")] = Rows({U("sTable"), U("sKind"), U("sCaption"), U("sName"), U("sSheet"), U("sSql")},
                           {{U("t_order"), U("单据"), U("订单"), U("t_order"), N, U("SELECT * FROM t_order")}});
    // Every element row below must have exactly these 25 values. A value left out would shift all
    // later ones into the wrong column.
    const QStringList element{U("sCaption"),   U("sHint"),      U("sAllowEmpty"), U("sVisible"),  U("sEnabled"),
                              U("sLock"),      U("sTableName"), U("sFieldName"),  U("sFullName"), U("sDataType"),
                              U("iLength"),    U("iPrecision"), U("sPostfix"),    U("sGroup"),    U("sSection"),
                              U("sAttribute"), U("sMatch"),     U("sDefault"),    U("sDropDown"), U("sSeqNo"),
                              U("sReference"), U("sPlugin"),    U("sRange"),      U("sFormula"),  U("sRemark")};
    // Each row carries a rule of its own. The rid element is in the section 内部, so it gets no
    // interface item and is not saved from the grid. The field name sBrand contains the letters
    // "and". The nAmount element has precision 4, written as 4 in the data element but as 2 in the
    // grid. The sNote element is in the group 扩展信息, which stays out of the interface.
    Sets[U("Element")] = Rows(element, {{U("标识"),
                                         N,
                                         U("是"),
                                         U("否"),
                                         U("否"),
                                         N,
                                         U("t_order"),
                                         U("rid"),
                                         U("t_order_rid"),
                                         U("整数"),
                                         10,
                                         0,
                                         N,
                                         U("基本"),
                                         U("内部"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N},
                                        {U("账页"),
                                         N,
                                         U("是"),
                                         U("是"),
                                         U("是"),
                                         N,
                                         U("t_order"),
                                         U("sSheet"),
                                         U("t_order_sSheet"),
                                         U("字符串"),
                                         20,
                                         0,
                                         N,
                                         U("基本"),
                                         N,
                                         N,
                                         U(""),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N},
                                        {U("客户"),
                                         U("客户编号"),
                                         U("否"),
                                         U("是"),
                                         U("是"),
                                         U("否"),
                                         U("t_order"),
                                         U("sCustomerCode"),
                                         U("t_order_sCustomerCode"),
                                         U("字符串"),
                                         20,
                                         0,
                                         N,
                                         U("基本"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("客户等级"),
                                         U("订单号"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("说明")},
                                        {U("品牌"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("t_order_detail"),
                                         U("sBrand"),
                                         U("t_order_detail_sBrand"),
                                         U("字符串"),
                                         20,
                                         0,
                                         N,
                                         U("明细"),
                                         N,
                                         N,
                                         U("包含"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N},
                                        {U("金额"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("t_order_detail"),
                                         U("nAmount"),
                                         U("t_order_detail_nAmount"),
                                         U("金额"),
                                         18,
                                         4,
                                         N,
                                         U("明细"),
                                         N,
                                         N,
                                         U("范围"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("*:nQty;nPrice"),
                                         N},
                                        {U("备注"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         U("t_order"),
                                         U("sNote"),
                                         U("t_order_sNote"),
                                         U("长字符串"),
                                         200,
                                         N,
                                         N,
                                         U("扩展信息"),
                                         N,
                                         N,
                                         U("包含"),
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N,
                                         N}});
    // A button has two parameter columns, sParameter and sMSSQLParameter, and the rows fill one,
    // the other or neither.
    const QStringList button{U("sFunction"), U("sClass"),   U("sGroup"),   U("sCaption"),   U("sDropDown"),
                             U("sHint"),     U("sDefault"), U("sEnabled"), U("sParameter"), U("sMSSQLParameter")};
    // The three 打印 rows collapse into one button, which takes the hint of the first, 打印订单. The 查询
    // row has a caption of its own and becomes 查询\按客户. The class tvelcapture is in lower case on
    // purpose of the data: such a row must still give no 交接 button.
    Sets[U("Button")] =
        Rows(button, {{U("销售管理-订单"), U("TVelInsert"), U("增加"), U("增加"), U("否"), U("新增"), U("是"), U("是"), N, N},
                      {U("销售管理-订单"), U("TVelQuery"), U("查询"), U("按客户"), N, N, N, N, U("  wherestr=a = 1\r\nx=2 "), N},
                      {U("销售管理-订单"), U("TVelPrint"), U("打印"), U("订单"), N, U("打印订单"), N, U("是"), N, N},
                      {U("销售管理-订单"), U("TVelPrint"), U("打印"), U("送货单"), N, N, N, U("是"), N, U("wherestr=b")},
                      {U("销售管理-订单"), U("TVelPrint"), U("打印"), U("对账单"), N, N, N, U("是"), N, N},
                      {U("销售管理-订单"), U("tvelcapture"), U("交接"), U("从报价转入"), N, U("转入报价"), N, U("是"), N, N}});
    // The second node has no group and must come out without a caption. Its sParameter is only
    // blanks and writes nothing, while "wherestr=1=1" is split at the first equals sign, giving
    // the name wherestr and the value 1=1.
    Sets[U("Node")] = Rows({U("sGroup"), U("sCaption"), U("sHint"), U("sClass"), U("sRemindFlag"), U("sDefault"), U("sEnabled"),
                            U("sParameter"), U("sMSSQLParameter")},
                           {{U("订单"), U("全部"), N, U("TVelQuery"), U("否"), U("是"), U("是"), U("wherestr="), N},
                            {N, U("无组"), N, U("TVelQuery"), N, N, N, U("   "), U("wherestr=1=1")}});
    Sets[U("Hyperlink")] = Rows({U("sCaption"), U("sHint"), U("sClass"), U("sEnabled"), U("sParameter"), U("sMSSQLParameter")},
                                {{U("sCustomerCode"), U("客户资料"), U("TVelHyperlink"), U("是"), U("TargetFunction=客户"), N}});
    // The kind decides the side that is searched. A is of kind 1 and filters the slave table S by
    // master values, with the sheet 基本. B is of kind 2 and filters the master table M by slave
    // values, and its Null sheet becomes ''. C has no relation rows, so it is not written at all.
    Sets[U("Trace")] = Rows({U("sName"), U("sCaption"), U("sFunction"), U("sKind"), U("sSheet")},
                            {{U("A"), U("追溯\\上游\\报价"), U("销售管理-报价"), U("1"), U("基本")},
                             {U("B"), U("客户"), U("基础资料-客户"), U("2"), N},
                             {U("C"), U("无关键"), U("x"), U("1"), N}});
    const QStringList relation{U("sName"),       U("sMasterData"), U("sSlaveData"),   U("sMode"),
                               U("sLevel"),      U("sMessage"),    U("sMasterTable"), U("sMasterField"),
                               U("sSlaveTable"), U("sSlaveField"), U("sFieldLevel")};
    // Rows are grouped by runs of the same name, not by name overall. B stands between the rows of
    // A, so A appears twice, the second time with only the 赋值 item. The two rows without a name
    // follow each other and still become two relations. The trace of A takes just its 关键 rows, x
    // to a and y to b, and leaves out z.
    Sets[U("Relation")] = Rows(
        relation, {{U("A"), U("报价"), U("订单"), U("匹配"), U("平衡"), U("超出"), U("M"), U("x"), U("S"), U("a"), U("关键")},
                   {U("A"), U("报价"), U("订单"), U("匹配"), U("平衡"), U("超出"), U("M"), U("y"), U("S"), U("b"), U("关键")},
                   {U("B"), N, N, N, N, N, U("M"), U("x"), U("S"), U("a"), U("关键")},
                   {U("A"), U("报价"), U("订单"), N, N, N, U("M"), U("z"), U("S"), U("c"), U("赋值")},
                   {N, N, N, N, N, N, U("P"), U("p"), U("Q"), U("q"), N},
                   {N, N, N, N, N, N, U("P"), U("r"), U("Q"), U("s"), N}});
    // The three rows cover the type: 内部 keeps a parameter out of the file, Null writes it without
    // a Type attribute, and 文本 is an ordinary one.
    Sets[U("Parameter")] = Rows({U("sType"), U("sName"), U("sValue"), U("sReference"), U("sDescr")},
                                {{U("内部"), U("隐藏"), U("1"), N, N},
                                 {N, U("侧边栏"), U("客户"), N, U("侧边栏的功能")},
                                 {U("文本"), U("打印份数"), U("2"), U("1-9"), N}});
    // The stored XML has its sections out of order, holds the unlisted names Zeta and Alpha and
    // has a Function value already filled in, and the mapping names sCustomerCode twice. The
    // golden hand-over file records what becomes of each. The last two columns, 销售管理-报价 and 转单,
    // return in the condition of the query for the hand-over's logic.
    Sets[U("Capture")] = Rows(
        {U("sSystem"), U("sFunction"), U("sCaption"), U("sAction"), U("sXml"), U("sMapping"), U("sSrcFunction"), U("sSrcLogic")},
        {{U("销售管理"), U("销售管理-订单"), U("从报价转入"), U("增加"),
          U("<Function Version=\"4.31.02\"><Zeta/><Logics/><Grids/><Attribute><Function>old</Function>"
            "</Attribute><Alpha/><Descr/></Function>"),
          U("sCustomerCode=sCode\r\nsNote=sRemark\r\nsCustomerCode=sOther"), U("销售管理-报价"), U("转单")}});
  }

  // The function's logic rows, the "记录定位" ones made of KeyLogic's
  // statements last (the server sends them with the rest).
  QList<QVariantList> Logic{{U("保存"), U("执行"), U("提示"), U("是"), U(" 1 = 1 \n"), U("  UPDATE t SET a = 1\r\n"), N, U(" 完成 ")},
                            {U("保存"), U("检查"), N, U("是"), N, N, U("  SELECT 1 \n"), N},
                            {U("审核"), U("执行"), N, N, N, U("x"), U("   "), N}};

  // Builds the answer of the design request: each recordset is put as a stream under its key, and
  // the logic rows are added last. It is rebuilt at every request, so it shows the design as it is
  // at that moment.
  QVariant Paramstr(const QStringList& keyLogic) const {
    TVelParameters p;
    for (auto it = Sets.constBegin(); it != Sets.constEnd(); ++it) {
      const TVelRecordsetPtr& rs = it.value();
      p.SetValue(it.key(), RecordsetToStream(*rs));
    }
    QList<QVariantList> logic = Logic;
    // Each statement gives one 记录定位 row with the statement in sParameter. Their number matters:
    // with one row the fields it names become key fields, with two rows no field does.
    for (const QString& k : keyLogic) logic << QVariantList{U("记录定位"), U("执行"), N, U("是"), N, k, N, N};
    p.SetValue(U("Logic"), RecordsetToStream(*Rows({U("sAction"), U("sType"), U("sLevel"), U("sEnabled"), U("sIf"),
                                                     U("sParameter"), U("sMSSQLParameter"), U("sMessage")},
                                                    logic)));
    return p.Str();
  }
};

// Each test changes Design, KeyLogic or the failure flags and then converts. The converter fetches
// its data from the fake server, whose handlers read those members, and the test looks at the
// files in Out, the recorded dialogs and the recorded statements.
class ScriptConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    // Program ends with a slash and Out does not, so paths below Program are appended directly and
    // those below Out need a separator.
    Program = Dir.path() + U("/program/");
    QDir().mkpath(Program + U("Script"));
    Out = Dir.path() + U("/out");
    QDir().mkpath(Out);
    // The handler captures the fixture and reads Design, KeyLogic and DesignFails when it is
    // called. Changes made by a test after SetUp therefore take effect at the next conversion.
    Server.Answer(U("sys_design"), U("GetFunctionSchema"), [this](const TVelFakeCall&) {
      TVelCallResult r;
      r.result = DesignFails ? 0 : 1;
      if (DesignFails)
        r.rststr = U("功能不存在。");
      else
        r.rstrs = Design.Paramstr(KeyLogic);
      return r;
    });
    // The statement travels inside the session parameters under SqlStr, so it has to be unpacked
    // before it can be recorded or recognised.
    Server.Answer(U("sys_query"), U("QueryBySQL"), [this](const TVelFakeCall& call) {
      TVelParameters session;
      session.SetStr(call.Session);
      const QString sql = session.GetValue(U("SqlStr")).toString();
      // Every statement is recorded, also one that is not recognised below, so that a test can
      // assert how many were sent.
      Statements << sql;
      TVelCallResult r;
      // The query for the hand-over's logic is known by this literal in its select list. Another
      // statement gets a result without rows.
      if (sql.contains(U("'查询' as sAction"))) {
        r.result = HandOverQueryFails ? 0 : 1;
        if (HandOverQueryFails) r.rststr = U("查询失败。");
        // The rows are attached even when the query is made to fail, so a converter that looked at
        // the rows and not at the result would still write the hand-over file.
        r.rstrs = VarFromRecordset(Rows({U("sAction"), U("sType"), U("sIf"), U("sParameter"), U("sMSSQLParameter"), U("sMessage"),
                                         U("sLevel"), U("sEnabled")},
                                        {{U("查询"), U("查询"), N, U("SELECT * FROM quote"), N, N, N, U("是")}}));
      }
      return r;
    });
  }

  // The main file of a conversion of the fixture, as text; empty when
  // none was written.
  QString Convert(const QString& name = U("功能设计-0001-销售管理-订单.txt")) {
    // A new converter for each call keeps one conversion from influencing the next. The test of
    // reuse builds its own and calls it twice.
    TVelScriptConverter converter;
    converter.SetProgramFolder(Program);
    converter.Convert(U("销售管理-订单"), Out + QLatin1Char('/') + name);
    return Read(name);
  }
  // Takes a name below Out and decodes from GB18030, the encoding the written XML declares. A file
  // that cannot be opened gives an empty string, which is how callers notice that nothing was
  // written.
  QString Read(const QString& name) const {
    QFile f(Out + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    auto decode = QStringDecoder("GB18030");
    return decode(f.readAll());
  }
  // Takes a full path and leaves the bytes undecoded, as the golden comparison needs them; it
  // would otherwise miss a difference in encoding.
  QByteArray Bytes(const QString& file) const {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir Dir;
  QString Program, Out;
  TVelTestFakeServer Server;
  // Collects the texts of the messages shown, so a refusal that is reported to the user and not
  // thrown can still be checked.
  TVelDialogRecorder Dialogs;
  TDesign Design;
  // The default statement compares rid and sSheet, and from it sSheet is marked IsAK in the data
  // elements. Tests replace or extend this list to change the key fields.
  QStringList KeyLogic{U("SELECT * FROM t_order WHERE rid = :rid AND sSheet = :sSheet")};
  QStringList Statements;
  bool DesignFails = false;
  bool HandOverQueryFails = false;
};

// Set VELMOR_UPDATE_GOLDEN to write the golden files anew.
void ExpectGolden(const QByteArray& actual, const QString& golden) {
  // The folder comes from a macro that the build has to define.
  const QString file = U(VEL_DEVTOOLS_FIXTURES) + QLatin1Char('/') + golden;
  // In this mode the file is written first and then read back below, so the comparison holds by
  // construction. Only a run without the variable checks the converter.
  if (qEnvironmentVariableIsSet("VELMOR_UPDATE_GOLDEN")) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(actual);
  }
  // The writing QFile has gone out of scope by now and was closed by its destructor, so the new
  // content is on disk when it is read here.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  EXPECT_EQ(actual, f.readAll()) << golden.toStdString();
}

// Guards the complete output: a change in order, indentation or encoding anywhere in either file
// shows here, while the tests below tell which rule is concerned.
TEST_F(ScriptConverterTest, FixtureConvertsToTheGoldenFiles) {
  ASSERT_FALSE(Convert().isEmpty());
  ExpectGolden(Bytes(Out + U("/功能设计-0001-销售管理-订单.txt")), U("converted-order.txt"));
  ExpectGolden(Bytes(Out + U("/功能设计-0001-销售管理-订单-交接-从报价转入.txt")), U("converted-order-handover.txt"));
  // The key fields come from the design's logic rows; the one statement
  // sent, the hand-over's logic, quotes its values.
  ASSERT_EQ(Statements.size(), 1);
  // The spaces before sAction are part of the statement's text and have to match exactly.
  EXPECT_TRUE(Statements.at(0).endsWith(U("sFunction = '销售管理-报价' AND      sAction   = '转单' ORDER BY sOrder")));
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// One change to the fixture and a fragment the main file then holds (or,
// with Absent, does not hold).
struct TCase {
  // Shown by SCOPED_TRACE when the case fails, as all cases share one loop.
  const char* Name;
  // Receives the fresh design and the list of key statements. An empty body means that the
  // unchanged fixture already shows the rule.
  std::function<void(TDesign&, QStringList& keyLogic)> Change;
  // Searched as one piece of text, so attribute order, line breaks and tabs must be those of the
  // file. Several cases rely on this to prove that two elements are neighbours.
  const char* Fragment;
  // Keep the fragment of an absent case in the exact spelling of the file, since a misspelled one
  // would be missing as well.
  bool Absent = false;
};

// Runs one conversion per case, under the same file name, which each run replaces.
TEST_F(ScriptConverterTest, EachRuleShowsInTheFile) {
  const TCase cases[] = {
      {"非功能组只有查询界面", [](TDesign& d, QStringList&) { d.Sets[U("Function")]->SetCellValue(0, 6, U("会话")); },
       "<Session Name=\"GAF\"", true},
      {"非功能组仍有查询界面", [](TDesign& d, QStringList&) { d.Sets[U("Function")]->SetCellValue(0, 6, U("会话")); },
       "<Session Name=\"GBF\">"},
      {"记录定位的关键字段", [](TDesign&, QStringList&) {},
       "FieldName=\"sSheet\" FullName=\"$MasterTable_sSheet\" Group=\"基本\" IsAK=\"是\""},
      {"两行记录定位没有关键字段", [](TDesign&, QStringList& k) { k << k.first(); }, "IsAK=\"是\"", true},
      {"sBrand 不在 and 处截断", [](TDesign&, QStringList& k) { k = QStringList{U("select 1 from t where sBrand = 1")}; },
       "FieldName=\"sBrand\" FullName=\"$MasterTable_detail_sBrand\" Group=\"明细\" IsAK=\"是\""},
      {"内部元素不进界面", [](TDesign&, QStringList&) {}, "<Item Caption=\"标识\"", true},
      {"内部元素在表格中不保存", [](TDesign&, QStringList&) {}, "CanBeSave=\"否\""},
      {"扩展信息不进界面", [](TDesign&, QStringList&) {}, "<Item Caption=\"备注\"", true},
      {"扩展信息组不出现", [](TDesign&, QStringList&) {}, "<Group Caption=\"扩展信息\"", true},
      {"精度 4 在表格中为 2", [](TDesign&, QStringList&) {}, "Length=\"18\" MultiColumn=\"否\" Precision=\"2\""},
      {"精度 4 在数据元素中不变", [](TDesign&, QStringList&) {}, "MaxLength=\"18\" Precision=\"4\""},
      {"两段查找不写 Lookup",
       [](TDesign& d, QStringList&) {
         // The row still has sCustomerCode as its slave field, so the lookup is left out because
         // of the row's other values and not because no element matches.
         d.Sets[U("Lookup")] = Rows({U("sFunction"), U("sMasterTable"), U("sMasterField"), U("sSlaveField")},
                                    {{U("客"), N, U("a"), U("sCustomerCode")}});
       },
       "<Lookup>", true},
      {"查找两段映射", [](TDesign&, QStringList&) {},
       "<Mapping FieldName=\"sCustomerCode\" Source=\"sCode\"/>\n\t\t\t\t\t\t\t<Mapping FieldName=\"sCustomerName\" "
       "Source=\"sName\"/>"},
      {"查找条件", [](TDesign&, QStringList&) {}, "<WhereStr>bas_customer.sCode LIKE '%$sCustomerCode%'</WhereStr>"},
      {"无组节点没有标题", [](TDesign&, QStringList&) {}, "<Node ClassName=\"TVelQuery\">"},
      {"空白参数不写", [](TDesign&, QStringList&) {}, "<Parameters UseIn=\"SqlServer\">\n\t\t\t\t<wherestr>1=1</wherestr>"},
      {"打印按钮只一个", [](TDesign&, QStringList&) {},
       "<Button Caption=\"打印\" ClassName=\"TVelPrint\" Hint=\"打印订单\" Visible=\"是\"/>"},
      {"下拉按钮标题", [](TDesign&, QStringList&) {}, "<Button Caption=\"查询\\按客户\""},
      {"交接按钮不是按钮", [](TDesign&, QStringList&) {}, "<Button Caption=\"交接", true},
      {"交接节点", [](TDesign&, QStringList&) {}, "<TargetFunction>销售管理-订单-交接-从报价转入</TargetFunction>"},
      {"记录追溯", [](TDesign&, QStringList&) {},
       "<WhereStr>WHERE S.a = '$M_x' AND S.b = '$M_y' AND S.hSheet = '基本'</WhereStr>"},
      {"追溯标题取最后一段", [](TDesign&, QStringList&) {}, "<Trace Action=\"查询\" Caption=\"报价\""},
      {"实体追溯", [](TDesign&, QStringList&) {}, "<WhereStr>WHERE M.x = '$S_a' AND M.hSheet = ''</WhereStr>"},
      {"没有关键项目的追溯不写", [](TDesign&, QStringList&) {}, "Caption=\"无关键\"", true},
      {"关系按连续分段", [](TDesign&, QStringList&) {},
       "<Relation Name=\"B\">\n\t\t\t<Item Level=\"关键\" MasterField=\"x\" MasterTable=\"M\" SlaveField=\"a\" "
       "SlaveTable=\"S\"/>\n\t\t</Relation>\n"
       "\t\t<Relation Name=\"A\" MasterData=\"报价\" SlaveData=\"订单\">\n\t\t\t<Item Level=\"赋值\""},
      {"空名称的关系各自成段", [](TDesign&, QStringList&) {},
       "<Relation Name=\"\">\n\t\t\t<Item MasterField=\"p\" MasterTable=\"P\" SlaveField=\"q\" "
       "SlaveTable=\"Q\"/>\n\t\t</Relation>\n"
       "\t\t<Relation Name=\"\">"},
      {"内部参数不写", [](TDesign&, QStringList&) {}, "Name=\"隐藏\"", true},
      {"空类型参数没有 Type", [](TDesign&, QStringList&) {}, "<Parameter Name=\"侧边栏\" Hint=\"侧边栏的功能\" Value=\"客户\"/>"},
      {"逻辑参数保留前导空白", [](TDesign&, QStringList&) {},
       "<If>1 = 1</If>\n\t\t\t\t<Parameter>  UPDATE t SET a = 1</Parameter>\n\t\t\t\t<Message>完成</Message>"},
      {"空主表", [](TDesign& d, QStringList&) { d.Sets[U("Element")] = Rows({U("sCaption")}, {}); },
       "<Wildcard Name=\"MasterTable\" Value=\"\"/>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both inputs are reset because the changes write into the recordsets; without this a case
    // would inherit the changes of the ones before it.
    Design = TDesign();
    KeyLogic = QStringList{U("SELECT * FROM t_order WHERE rid = :rid AND sSheet = :sSheet")};
    c.Change(Design, KeyLogic);
    const QString text = Convert();
    ASSERT_FALSE(text.isEmpty());
    // Compares the finding with the expectation in one check: a normal case needs the fragment
    // found, an absent one needs it not found. On failure the whole file is printed.
    EXPECT_EQ(text.contains(U(c.Fragment)), !c.Absent) << text.toStdString();
  }
}

// One converter does both conversions, so a master table remembered from the first would show in
// b.txt as the value t_order or as replaced names.
TEST_F(ScriptConverterTest, EmptyMasterTableAfterAFunctionWithOne) {
  TVelScriptConverter converter;
  converter.SetProgramFolder(Program);
  converter.Convert(U("销售管理-订单"), Out + U("/a.txt"));
  // An entry with a column but no rows leaves the function without a master table.
  Design.Sets[U("Data")] = Rows({U("sTable")}, {});
  converter.Convert(U("销售管理-订单"), Out + U("/b.txt"));
  EXPECT_TRUE(Read(U("a.txt")).contains(U("<Wildcard Name=\"MasterTable\" Value=\"t_order\"/>")));
  const QString b = Read(U("b.txt"));
  EXPECT_TRUE(b.contains(U("<Wildcard Name=\"MasterTable\" Value=\"\"/>")));
  EXPECT_TRUE(b.contains(U("<Column Name=\"t_order_rid\""))) << "no substitution without a master table";
}

// The steps share Out and the fixture, so each one resets what the one before it left behind where
// its own checks depend on it.
TEST_F(ScriptConverterTest, FailuresLeaveNoMainFile) {
  // A refused design request: no file, no exception, the server's message.
  DesignFails = true;
  EXPECT_NO_THROW(Convert());
  // The folder holds neither a main file nor a hand-over file, so the refusal takes effect before
  // anything is written.
  EXPECT_TRUE(QDir(Out).isEmpty());
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("功能不存在。")});
  DesignFails = false;

  // A failing hand-over query: no hand-over file, the main file written.
  HandOverQueryFails = true;
  EXPECT_FALSE(Convert().isEmpty());
  EXPECT_FALSE(QFile::exists(Out + U("/功能设计-0001-销售管理-订单-交接-从报价转入.txt")));
  HandOverQueryFails = false;
  // The main file just written has to go, or the next check for its absence would fail.
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);

  // An element type outside the table ends the conversion.
  Design.Sets[U("Element")]->SetCellValue(1, 9, U("金条"));
  // Row 1, column 9 is the sDataType of the sSheet element. Unlike the refused request above, this
  // is reported by an exception.
  EXPECT_THROW(Convert(), EVelError);
  EXPECT_FALSE(QFile::exists(Out + U("/功能设计-0001-销售管理-订单.txt")));
  Design = TDesign();

  // A malformed script to merge: the hand-over file stays, no main file.
  Design.Sets[U("Function")]->SetCellValue(0, 9, U("订单.txt"));
  // Placed in the Script folder under the name that the function's sParameter now gives. Its
  // elements are never closed, so it does not parse as XML.
  QFile bad(Program + U("Script/订单.txt"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("<Function Version=\"4.31.02\"><Datas>");
  bad.close();
  EXPECT_THROW(Convert(), EVelError);
  EXPECT_FALSE(QFile::exists(Out + U("/功能设计-0001-销售管理-订单.txt")));
  EXPECT_TRUE(QFile::exists(Out + U("/功能设计-0001-销售管理-订单-交接-从报价转入.txt")));

  // A main file already there is replaced whole; a folder of that name is
  // not, and no half-written file is left beside it.
  Design = TDesign();
  // The design is fresh again and names no script, so the malformed file still in the Script
  // folder plays no part from here on.
  QFile old(Out + U("/功能设计-0001-销售管理-订单.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Meant to be far longer than a converted file: if the old content were overwritten without
  // being cut off, a long run of x would remain at the end.
  old.write(QByteArray(200000, 'x'));
  old.close();
  const QString replaced = Convert();
  EXPECT_TRUE(replaced.startsWith(U("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Function Version=\"4.31.02\">")));
  // Looks for eleven x in a row, so a single x in ordinary text does no harm.
  EXPECT_FALSE(replaced.contains(QLatin1Char('x') + QString(10, QLatin1Char('x'))));
  ASSERT_TRUE(QFile::remove(old.fileName()));
  ASSERT_TRUE(QDir(Out).mkdir(U("功能设计-0001-销售管理-订单.txt")));
  EXPECT_THROW(Convert(), EVelError);
  EXPECT_TRUE(QFileInfo(old.fileName()).isDir());
  // Hidden and system entries are listed too, so a temporary file left over under such a name
  // would be found. The order is by name: after the common beginning, "-" comes before ".", which
  // puts the hand-over file first.
  EXPECT_EQ(QDir(Out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{U("功能设计-0001-销售管理-订单-交接-从报价转入.txt"), U("功能设计-0001-销售管理-订单.txt")}));
}

// The script replaces whole sections of the converted function: its Nodes and Grids appear in
// place of the generated ones, its Buttons are ignored, and Datas, which it lacks, comes out
// empty.
TEST_F(ScriptConverterTest, ScriptOfTheFunctionGivesFourSections) {
  Design.Sets[U("Function")]->SetCellValue(0, 9, U("订单.txt"));
  QFile script(Program + U("Script/订单.txt"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script is UTF-8, as its declaration says, while the result is written in GB18030, so the
  // Chinese captions checked below also pass through a change of encoding.
  script.write(
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Function Version=\"4.31.02\"><Nodes><Node Caption=\"旧节点\"/></Nodes>"
          "<Grids><Grid Name=\"Old\"/></Grids><Buttons><Button Caption=\"旧按钮\"/></Buttons></Function>")
          .toUtf8());
  script.close();
  const QString text = Convert();
  EXPECT_TRUE(text.contains(U("<Function Version=\"4.31.02\">")));
  EXPECT_TRUE(text.contains(U("<Node Caption=\"旧节点\"/>")));
  EXPECT_TRUE(text.contains(U("<Grid Name=\"Old\"/>")));
  EXPECT_FALSE(text.contains(U("<Grid Name=\"Default\">")));
  EXPECT_FALSE(text.contains(U("旧按钮"))) << "only the four sections come over";
  EXPECT_TRUE(text.contains(U("<Datas/>"))) << "a section the script lacks is emptied";
  EXPECT_LT(text.indexOf(U("<Datas/>")), text.indexOf(U("<Buttons>"))) << "merged sections keep their places";

  // A parameter that is no plain file name of the Script folder merges nothing.
  Design.Sets[U("Function")]->SetCellValue(0, 9, U("../program/Script/订单.txt"));
  // The generated Default grid, which the merge had replaced above, is back, which shows that
  // nothing was taken from the script.
  EXPECT_TRUE(Convert().contains(U("<Grid Name=\"Default\">")));
}

// A hand-over file is named after the main file without its extension, then -交接- and the caption:
// x.txt with a Null caption gives x-交接-1.txt.
TEST_F(ScriptConverterTest, HandOverFileNames) {
  // A null caption takes the hand-over's number; a caption with a path is one file name.
  Design.Sets[U("Capture")]->SetCellValue(0, 2, QVariant());
  Convert(U("x.txt"));
  EXPECT_TRUE(QFile::exists(Out + U("/x-交接-1.txt")));
  Design.Sets[U("Capture")]->SetCellValue(0, 2, U("a/../b"));
  // The main name has no extension here, yet the hand-over file still gets .txt. In the caption
  // each slash becomes an underscore and the dots stay, so a/../b turns into a_.._b and cannot
  // lead to another folder.
  Convert(U("y"));
  EXPECT_TRUE(QFile::exists(Out + U("/y-交接-a_.._b.txt")));
  EXPECT_TRUE(QFile::exists(Out + U("/y"))) << "the main file keeps its name";
}

TEST(HandOverSections, SortedInTheFixedOrder) {
  QDomDocument doc;
  // The input has known and unknown names mixed, Logics twice and Z before Y.
  ASSERT_TRUE(doc.setContent(QStringLiteral("<F><Logics/><Z/><Attribute/><Y/><Descr/><Logics/><Buttons/></F>")));
  const std::unique_ptr<TVelXmlNode> root = VelXmlTreeFromDom(doc.documentElement());
  // Sorts the children in place. The known sections come first in their fixed order, both Logics
  // are kept, and the unknown ones follow by name, so Y ends up before Z.
  VelSortHandOverSections(*root);
  QStringList names;
  for (const auto& e : root->Children()) names << e->Name();
  EXPECT_EQ(names.join(QLatin1Char(',')), U("Descr,Attribute,Buttons,Logics,Logics,Y,Z"));
}

}  // namespace
