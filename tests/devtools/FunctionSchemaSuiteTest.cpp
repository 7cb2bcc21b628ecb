// The design object's GetFunctionSchema and the converter on the demo
// suite, on each engine: the twelve design recordsets, the refusals, and
// every demo function converted and filed again keeping its design.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "core/cio_sys_design.h"
#include "core/utl_public.h"
#include "definitions/VelScript.h"
#include "devtools/VelScriptConverter.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString F8(const char* utf8) { return QString::fromUtf8(utf8); }

class FunctionSchemaSuiteTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }

  // The design of a function as its user's call answers it; the result
  // code in Result.
  QMap<QString, TVelRecordsetPtr> Design(const QVariant& global, const QString& function, int* result = nullptr,
                                         QString* message = nullptr) {
    Tcio_sys_design proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelParameters session;
    session.SetValue(F8("功能信息.功能名称"), function);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int r = proxy.GetFunctionSchema(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs);
    if (result) *result = r;
    if (message) *message = rststr;
    QMap<QString, TVelRecordsetPtr> sets;
    if (r != 1) return sets;
    TVelParameters out;
    out.SetStr(rstrs);
    for (const char* name : {"Lookup", "Function", "Data", "Element", "Button", "Node", "Hyperlink", "Trace", "Relation",
                             "Parameter", "Logic", "Capture"})
      if (out.Exists(F8(name))) sets.insert(F8(name), RecordsetFromStream(out.GetValue(F8(name)).toByteArray()));
    return sets;
  }

  // The rows of a recordset as "a|b|…" lines.
  static QStringList Lines(const TVelRecordsetPtr& rs) {
    QStringList lines;
    for (rs->First(); !rs->Eof(); rs->Next()) {
      QStringList cells;
      for (int i = 0; i < rs->FieldCount(); ++i) cells << (rs->IsNull(i) ? F8("<null>") : rs->AsString(i));
      lines << cells.join(QLatin1Char('|'));
    }
    return lines;
  }

  TVelDialogRecorder Dialogs;
};

TEST_P(FunctionSchemaSuiteTest, SalesOrderDesignAndRefusals) {
  const QVariant admin = LogOn(F8("Admin"), F8("admin1"));
  ASSERT_TRUE(admin.isValid());
  int result = 0;
  const auto sets = Design(admin, F8("销售管理-销售订单"), &result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(sets.size(), 12);
  const QMap<QString, QString> columns{
      {F8("Lookup"), F8("sFunction,sMasterTable,sMasterField,sSlaveField")},
      {F8("Function"), F8("sSystem,sFunction,sCaption,sKind,iLevel,sCatalog,sGroup,sClassName,sHint,sParameter")},
      {F8("Data"), F8("sTable,sKind,sCaption,sName,sSheet,sSql")},
      {F8("Element"), F8("sCaption,sHint,sAllowEmpty,sVisible,sEnabled,sLock,sTableName,sFieldName,sFullName,sDataType,iLength,"
                         "iPrecision,sPostfix,sGroup,sSection,sAttribute,sMatch,sDefault,sDropDown,sSeqNo,sReference,sPlugin,"
                         "sRange,sFormula,sRemark")},
      {F8("Button"), F8("sFunction,sClass,sGroup,sCaption,sDropDown,sHint,sDefault,sEnabled,sParameter,sMSSQLParameter")},
      {F8("Node"), F8("sGroup,sCaption,sHint,sClass,sRemindFlag,sDefault,sEnabled,sParameter,sMSSQLParameter")},
      {F8("Hyperlink"), F8("sCaption,sHint,sClass,sEnabled,sParameter,sMSSQLParameter")},
      {F8("Trace"), F8("sName,sCaption,sFunction,sKind,sSheet")},
      {F8("Relation"), F8("sName,sMasterData,sSlaveData,sMode,sLevel,sMessage,sMasterTable,sMasterField,sSlaveTable,sSlaveField,"
                          "sFieldLevel")},
      {F8("Parameter"), F8("sType,sName,sValue,sReference,sDescr")},
      {F8("Logic"), F8("sAction,sType,sLevel,sEnabled,sIf,sParameter,sMSSQLParameter,sMessage")},
      {F8("Capture"), F8("sSystem,sFunction,sCaption,sAction,sXml,sMapping,sSrcFunction,sSrcLogic")}};
  for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
    EXPECT_EQ(sets.value(it.key())->FieldNames().join(QLatin1Char(',')), it.value()) << it.key().toStdString();

  EXPECT_EQ(Lines(sets.value(F8("Function"))).value(0).section(QLatin1Char('|'), 0, 2),
            F8("销售管理|销售管理-销售订单|销售订单"));
  EXPECT_EQ(Lines(sets.value(F8("Data"))).value(0).section(QLatin1Char('|'), 0, 0), F8("sal_order"));
  EXPECT_GT(sets.value(F8("Element"))->RecordCount(), 5);
  // The actions come from the stored script: seventeen buttons, three nodes.
  const QStringList buttons = Lines(sets.value(F8("Button")));
  ASSERT_EQ(buttons.size(), 17);
  EXPECT_EQ(buttons.first(), F8("销售管理-销售订单|TVelVoucherInsert|增加|增加|否|录入新的销售订单：订单头和商品明细一起保存|<"
                                "null>|<null>|<null>|<null>"));
  const QStringList nodes = Lines(sets.value(F8("Node")));
  ASSERT_EQ(nodes.size(), 3);
  EXPECT_EQ(nodes.at(1),
            F8("|待审核|还在编制、等待确认的订单|TVelRemind|<null>|<null>|<null>|wherestr=sal_order.sStatus = '1-编制'|<null>"));
  // The lookups of the record form, the field's own mapping first.
  const QStringList lookups = Lines(sets.value(F8("Lookup")));
  ASSERT_GE(lookups.size(), 2);
  EXPECT_EQ(lookups.at(0), F8("基础资料-客户资料|bas_customer|sCode|sCustomerCode"));
  EXPECT_EQ(lookups.at(1), F8("基础资料-客户资料|bas_customer|sName|sCustomerName"));
  EXPECT_TRUE(lookups.contains(F8("销售管理-商品选择|bas_product|sCode|sProductCode")));

  // A cell the engine does not give as the design column holds it (here a
  // length beyond the integer range, which SQLite keeps) is read as the
  // suite's rows are read elsewhere: the suite column's range is refused.
  if (GetParam() == TVelTestEngine::SQLite) {
    const TVelRecordsetPtr elements = sets.value(F8("Element"));
    Conn().Execute(F8("UPDATE sys_element SET iMaxLength = 3000000000 WHERE lower(sDataName) = 'sal_order' AND "
                      "rid = (SELECT max(rid) FROM sys_element WHERE lower(sDataName) = 'sal_order')"));
    QString refused;
    Design(admin, F8("销售管理-销售订单"), &result, &refused);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(refused.contains(F8("超出字段 iMaxLength 的范围"))) << refused.toStdString();
    Conn().Execute(F8("UPDATE sys_element SET iMaxLength = 3 WHERE iMaxLength = 3000000000"));
    EXPECT_EQ(Lines(Design(admin, F8("销售管理-销售订单")).value(F8("Element"))).size(), Lines(elements).size());
  }

  // Refused: an unknown function, a user below the design level.
  QString message;
  Design(admin, F8("没有这个功能"), &result, &message);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, F8("功能“没有这个功能”不存在。"));
  Conn().Execute(F8("UPDATE sys_user SET iLevel = 3 WHERE sUserCode = 'demo'"));
  const QVariant manager = LogOn(F8("demo"), F8("demo01"));
  ASSERT_TRUE(manager.isValid());
  Design(manager, F8("销售管理-销售订单"), &result, &message);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(message.isEmpty());
}

// Every demo function converted and filed again keeps its buttons, nodes,
// hyperlinks, traces, parameters, logics and hand-overs, and the data its
// data design describes. With VELMOR_SCREENSHOT_DIR set, the converted
// scripts are left in that folder for reading.
TEST_P(FunctionSchemaSuiteTest, ConvertDemoFunctionsRoundTrip) {
  const QVariant admin = LogOn(F8("Admin"), F8("admin1"));
  ASSERT_TRUE(admin.isValid());
  QTemporaryDir temp;
  QString folder = temp.path();
  const QString keep = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (!keep.isEmpty() && GetParam() == TVelTestEngine::SQLite) {
    folder = keep + F8("/converted-scripts");
    QDir(folder).removeRecursively();
  }
  QDir().mkpath(folder);

  QStringList functions;
  TVelRecordsetPtr rs = Conn().Query(F8("SELECT sFunction FROM sys_function WHERE sXml IS NOT NULL ORDER BY orderno, sFunction"));
  for (rs->First(); !rs->Eof(); rs->Next()) functions << rs->AsString(0);
  ASSERT_GT(functions.size(), 50);

  // Traces are left out: a stored trace names no relation of the suite.
  static const char* const kKept[] = {"Function",  "Data",      "Element", "Button", "Node",
                                      "Hyperlink", "Parameter", "Logic",   "Capture"};
  QMap<QString, QMap<QString, QStringList>> before;
  TVelScriptConverter converter;
  converter.SetGlobalParamstr(admin);
  converter.SetProgramFolder(temp.path() + F8("/none/"));
  QStringList files;
  int index = 0;
  for (const QString& f : functions) {
    const auto sets = Design(admin, f);
    for (const char* name : kKept) before[f][F8(name)] = Lines(sets.value(F8(name)));
    const QString file = folder + F8("/功能设计-%1-%2.txt").arg(++index, 4, 10, QLatin1Char('0')).arg(VelRequireFileName(f));
    ASSERT_NO_THROW(converter.Convert(f, file)) << f.toStdString();
    ASSERT_TRUE(QFile::exists(file)) << f.toStdString();
    files << file;
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(F8(" | ")).toStdString();

  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(admin);
  scripts.SetSkipUnknownActions(true);
  for (const QString& file : files) ASSERT_NO_THROW(scripts.UploadFile(file)) << file.toStdString();
  for (const QString& f : functions) {
    const auto sets = Design(admin, f);
    for (const char* name : kKept) {
      QStringList after = Lines(sets.value(F8(name)));
      QStringList was = before[f][F8(name)];
      // The catalogue's parameter is no part of a converted script.
      if (QByteArray(name) == "Function") {
        for (QString& l : was) l = l.section(QLatin1Char('|'), 0, 8);
        for (QString& l : after) l = l.section(QLatin1Char('|'), 0, 8);
      }
      EXPECT_EQ(after.join(F8("\n")).toStdString(), was.join(F8("\n")).toStdString()) << f.toStdString() << " " << name;
    }
  }
}

// DeleteSystem removes exactly one system's definitions and refuses the
// systems the suite runs on and users below the design level.
TEST_P(FunctionSchemaSuiteTest, DeleteSystemRemovesOnlyItsDefinitions) {
  const QVariant admin = LogOn(F8("Admin"), F8("admin1"));
  ASSERT_TRUE(admin.isValid());
  const auto count = [&](const char* sql) { return Conn().QueryValue(F8(sql)).toInt(); };
  const auto remove = [&](const QVariant& global, const char* system, QString* message = nullptr) {
    Tcio_sys_design proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelParameters session;
    session.SetValue(F8("sSystem"), F8(system));
    session.SetValue(F8("sMenuCaption"), F8(system));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int r = proxy.DeleteSystem(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs);
    if (message) *message = rststr;
    return r;
  };
  const char* const kept[] = {
      "SELECT COUNT(*) FROM sys_function WHERE sSystem <> '销售管理'",
      "SELECT COUNT(*) FROM sys_deploy WHERE sSystem <> '销售管理'",
      "SELECT COUNT(*) FROM sys_param",
      "SELECT COUNT(*) FROM sys_user",
      "SELECT COUNT(*) FROM sys_grant",
      "SELECT COUNT(*) FROM sys_datadic_desc",
      "SELECT COUNT(*) FROM sal_order",
      "SELECT COUNT(*) FROM sys_element WHERE sDataName NOT IN (SELECT sDataName FROM sys_data WHERE sSystem = '销售管理')"};
  QList<int> before;
  for (const char* sql : kept) before << count(sql);
  ASSERT_GT(count("SELECT COUNT(*) FROM sys_function WHERE sSystem = '销售管理'"), 0);
  ASSERT_GT(count("SELECT COUNT(*) FROM sal_order"), 0);

  // Refused, nothing changed: a protected system, a user below the design level.
  QString message;
  EXPECT_EQ(remove(admin, "系统管理", &message), 0);
  EXPECT_EQ(message, F8("系统“系统管理”不能删除。"));
  Conn().Execute(F8("UPDATE sys_user SET iLevel = 3 WHERE sUserCode = 'demo'"));
  const QVariant manager = LogOn(F8("demo"), F8("demo01"));
  ASSERT_TRUE(manager.isValid());
  EXPECT_EQ(remove(manager, "销售管理"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM sys_function WHERE sSystem = '销售管理'"), 0);

  ASSERT_EQ(remove(admin, "销售管理", &message), 1) << message.toStdString();
  for (const char* sql :
       {"SELECT COUNT(*) FROM sys_function WHERE sSystem = '销售管理'",
        "SELECT COUNT(*) FROM sys_deploy WHERE sSystem = '销售管理'", "SELECT COUNT(*) FROM sys_menu WHERE sSystem = '销售管理'",
        "SELECT COUNT(*) FROM sys_data WHERE sSystem = '销售管理'",
        "SELECT COUNT(*) FROM sys_logic WHERE sFunction LIKE '销售管理-%'"})
    EXPECT_EQ(count(sql), 0) << sql;
  QList<int> after;
  for (const char* sql : kept) after << count(sql);
  EXPECT_EQ(after, before);
}

VEL_INSTANTIATE_DB_TEST(FunctionSchemaSuiteTest);

}  // namespace
