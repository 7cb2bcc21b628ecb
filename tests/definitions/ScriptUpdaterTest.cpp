/*
 * Checks how older function scripts are rewritten, step by step, until they carry version 4.31.02.
 * A case feeds a fixture or an inline script either through the whole chain or through one step
 * taken from the updater manager, then parses the returned text and compares tags, attributes and
 * texts. The save path shapes the result of 4.11.01 scripts: with a folder the data design goes to
 * a side file, which the test reads back, and without one it stays in the script. Steps from
 * 4.11.00 also read grid files, so their program folder has to be set before Update runs. Cases
 * that write files use a temporary folder of their own and share nothing.
 */
#include "DesignRowsFixture.h"
#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "definitions/Vel43101To43102ScriptUpdater.h"
#include "definitions/VelScript.h"
#include "definitions/VelScriptUpdater.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ScriptUpdaterTest {

// Expected values with Chinese text have to go through here: fromLatin1 would turn each UTF-8 byte
// into a character of its own.
QString Txt(const char* utf8) { return QString::fromUtf8(utf8); }

// The macro must expand to a string literal, since it is joined with the literal beside it at
// compile time. The closing slash lets callers append a file name directly; the same folder also
// serves as the program folder of the upgrade steps.
QString UpgradeFixtures() { return QStringLiteral(VEL_DEFINITIONS_FIXTURES "/upgrade/"); }

// A missing fixture is reported but does not stop the test, because gtest's ASSERT macros cannot
// be used in a function that returns a value. The caller then goes on with the text of an empty
// file and fails again further down.
QString ReadFixture(const char* name) {
  QFile f(UpgradeFixtures() + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return VelDecodeXmlBytes(f.readAll());
}

// Gives the tags in document order with duplicates kept, so comparing the list checks the
// presence, number and order of sections at once. Text and comments between the sections are
// passed over.
QStringList TopLevelTags(const QDomElement& root) {
  QStringList tags;
  for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) tags << c.tagName();
  return tags;
}

// Runs the whole chain from the version the root element states. The document is parsed here just
// to read that version; the chain itself gets the text. An empty save path means that no folder is
// given for a side file.
QString Upgrade(const QString& xml, const QString& savePath = QString()) {
  TVelScriptUpdaterManager manager;
  const QDomDocument doc = VelParseXml(xml);
  return VelRunScriptUpdateChain(manager, xml, VelScriptVersion(doc.documentElement()), savePath, QVariant(),
                                 UpgradeFixtures());
}

}  // namespace ScriptUpdaterTest

using namespace ScriptUpdaterTest;

TEST(ScriptUpdateChain, CurrentScriptComesBackAsTheSameText) {
  TVelScriptManager manager;
  // The two spaces and the bare line feed matter: comparing the whole text also catches a script
  // that was parsed and written out again, which a comparison of elements would miss.
  const QString xml = QStringLiteral("<Function Version=\"4.31.02\">  <Attribute/>\n</Function>");
  EXPECT_EQ(manager.Update(xml, QString()), xml);
}

TEST(ScriptUpdateChain, UnknownVersionsAreRefused) {
  // Versions must match to the character: a shortened number, one past the current version and the
  // current one with a trailing space are all refused. The message repeats the version as written,
  // trailing space included.
  for (const char* version : {"4.31.1", "4.31.03", "4.31.02 ", "5.00.00"}) {
    TVelScriptManager manager;
    const QString xml = QStringLiteral("<Function Version=\"%1\"/>").arg(QString::fromLatin1(version));
    EXPECT_EQ(VelErrorOf([&] { manager.Update(xml, QString()); }),
              Txt("不可识别的版本号：") + QString::fromLatin1(version))
        << version;
  }
}

TEST(ScriptUpdateChain, MissingStepNamesBothVersions) {
  TVelScriptUpdaterManager manager;
  // Without the built-in steps the single registration below is all the chain can find, so the
  // place where it breaks is known. The updater class is borrowed for another pair of versions:
  // lookup goes by the registered pair, not by the class.
  manager.Clear();
  manager.AddUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"),
                     &TVelScriptUpdater::CreateUpdater<TVel43101To43102ScriptUpdater>);
  EXPECT_EQ(VelErrorOf([&] {
              // The version is passed in because the text has none. The step from 4.11.00 to
              // 4.11.01 is found and run, then the search fails, so the message names the gap from
              // 4.11.01 to the version after it, 4.31.01, and not the starting version.
              VelRunScriptUpdateChain(manager, QStringLiteral("<function/>"), QStringLiteral("4.11.00"), QString(),
                                      QVariant(), QString());
            }),
            Txt("未发现从 4.11.01 到 4.31.01 的脚本转换器。"));
  // Starting at 4.31.01 there is no step at all, so the message names the starting version itself.
  EXPECT_EQ(VelErrorOf([&] {
              VelRunScriptUpdateChain(manager, QStringLiteral("<Function/>"), QStringLiteral("4.31.01"), QString(),
                                      QVariant(), QString());
            }),
            Txt("未发现从 4.31.01 到 4.31.02 的脚本转换器。"));
}

TEST(ScriptUpdateChain, DirectStepWinsOverTheNextVersion) {
  TVelScriptUpdaterManager manager;
  EXPECT_NE(manager.GetUpdater(QStringLiteral("4.31.01"), QStringLiteral("4.31.02")), nullptr);
  // The pair is ordered: asking for the way back gives a null pointer instead of an exception, so
  // callers of GetUpdater have to test the result.
  EXPECT_EQ(manager.GetUpdater(QStringLiteral("4.31.02"), QStringLiteral("4.31.01")), nullptr);
}

TEST(ScriptUpdateChain, SecondRegistrationOfATagFails) {
  TVelScriptUpdater updater;
  // Tags are matched without regard to capitals here, so "Datas" and "datas" are one key. A second
  // handler is an error; it does not replace the first.
  updater.AddUpdateProc(QStringLiteral("Datas"), [](const QDomElement&) {});
  EXPECT_THROW(updater.AddUpdateProc(QStringLiteral("datas"), [](const QDomElement&) {}), EVelError);
}

// Section order counts as well as content. The filter text is expected with its $Tab wildcard
// still in place, because the upgrade copies such text without expanding it.
TEST(ScriptUpdateChain, From43101DropsTheMovedSectionsAndKeepsTheRest) {
  const QString out = Upgrade(ReadFixture("script-43101.xml"));
  const QDomElement root = VelParseXml(out).documentElement();
  EXPECT_EQ(root.tagName(), QStringLiteral("Function"));
  EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Wildcards"), QStringLiteral("Attribute"),
                                             QStringLiteral("Buttons"), QStringLiteral("Nodes"),
                                             QStringLiteral("Filters"), QStringLiteral("Traces"),
                                             QStringLiteral("Sheets"), QStringLiteral("SubFunctions"),
                                             QStringLiteral("RelFunctions"), QStringLiteral("Mappings"),
                                             QStringLiteral("DataMinings")}));
  // Copied sections keep their content.
  EXPECT_EQ(GetChildText(root.firstChildElement(QStringLiteral("Filters")).firstChildElement(), QStringLiteral("WhereStr")),
            QStringLiteral("$Tab.dDate > 0"));
}

TEST(ScriptUpdateChain, From41100BuildsNodesSessionsAndGridFromTheGridFolder) {
  TVelScriptUpdaterManager manager;
  std::unique_ptr<TVelScriptUpdater> step = manager.GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
  ASSERT_NE(step, nullptr);
  // Grid files are looked up in the Grid folder below this one, so it has to be set before Update.
  // The chain takes the folder as an argument, but a step used on its own needs it set by hand.
  step->SetProgramFolder(UpgradeFixtures());
  const QDomElement root = VelParseXml(step->Update(ReadFixture("script-41100.xml"))).documentElement();
  // This updater was asked for as the step to 4.11.01, yet its output says 4.31.02. The Version
  // attribute of a step's output therefore does not tell which step produced it.
  EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  // Only the four known tags give output; the missing grid file gives nothing.
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Nodes"), QStringLiteral("Sessions"),
                                             QStringLiteral("Datas"), QStringLiteral("Grids")}));

  const QDomElement classify = root.firstChildElement(QStringLiteral("Nodes")).firstChildElement();
  EXPECT_EQ(classify.attribute(QStringLiteral("Caption")), Txt("分类\\地区"));
  EXPECT_EQ(classify.attribute(QStringLiteral("ClassName")), QStringLiteral("TVelReadOnlyClassify"));
  EXPECT_EQ(classify.attribute(QStringLiteral("Hint")), Txt("按地区"));
  EXPECT_EQ(classify.attribute(QStringLiteral("Default")), Txt("是"));
  QStringList params;
  for (QDomElement p = classify.firstChildElement(QStringLiteral("Parameters")).firstChildElement(); !p.isNull();
       p = p.nextSiblingElement())
    params << p.tagName() + QLatin1Char('=') + p.text();
  // Each entry is tag, equals sign, text, so "appendwherestr=1=1" is the tag appendwherestr with
  // the text 1=1. TableName is expected as an element without text, and a dropped empty parameter
  // would shorten the list.
  EXPECT_EQ(params, (QStringList{Txt("DataDicName=地区"), QStringLiteral("TableName="), QStringLiteral("FieldName=sArea"),
                                 QStringLiteral("GridFieldName=cus_sArea"), QStringLiteral("WhereStr=cus.sArea"),
                                 QStringLiteral("appendwherestr=1=1")}));

  const QDomElement inquiry = classify.nextSiblingElement();
  EXPECT_EQ(inquiry.attribute(QStringLiteral("ClassName")), QStringLiteral("TVelQuery"));
  // The attribute must be missing altogether. Reading its value could not show that, since
  // attribute() gives an empty string for a missing attribute and for an empty one.
  EXPECT_FALSE(inquiry.hasAttribute(QStringLiteral("Default")));
  const QDomElement inquiryParams = inquiry.firstChildElement(QStringLiteral("Parameters"));
  EXPECT_EQ(GetChildText(inquiryParams, QStringLiteral("Mode")), Txt("模糊"));
  EXPECT_EQ(GetChildText(inquiryParams, QStringLiteral("ClickSessionClassName")), QStringLiteral("Tfrm_sys_gbf"));

  // The click panel became the session GBF, without the "输入提示" group.
  const QDomElement session = root.firstChildElement(QStringLiteral("Sessions")).firstChildElement();
  EXPECT_EQ(session.attribute(QStringLiteral("Name")), QStringLiteral("GBF"));
  // elementsByTagName searches all levels below the session, so a second group nested deeper would
  // be counted too. The check is an ASSERT because the item below is read from the first child.
  ASSERT_EQ(session.elementsByTagName(QStringLiteral("Group")).count(), 1);
  const QDomElement item = session.firstChildElement().firstChildElement(QStringLiteral("Item"));
  EXPECT_EQ(item.attribute(QStringLiteral("TableName")), QStringLiteral("cus"));
  EXPECT_EQ(item.attribute(QStringLiteral("FieldName")), QStringLiteral("sName"));
  EXPECT_EQ(item.attribute(QStringLiteral("DataDicName")), Txt("客户类别"));
  EXPECT_EQ(item.attribute(QStringLiteral("Match")), Txt("模糊"));
  EXPECT_EQ(item.attribute(QStringLiteral("MaxLength")), QStringLiteral("40"));

  // "selectcol" is an element but no column; "sequence" is neither.
  QStringList elements, columns;
  // The path is Datas, its first data, then Elements. The grid file yields two lists, elements
  // here and columns further down, and they differ on purpose: three elements against two columns.
  for (QDomElement e = root.firstChildElement(QStringLiteral("Datas")).firstChildElement().firstChildElement(
           QStringLiteral("Elements")).firstChildElement();
       !e.isNull(); e = e.nextSiblingElement())
    elements << e.attribute(QStringLiteral("FullName"));
  EXPECT_EQ(elements, (QStringList{QStringLiteral("selectcol"), QStringLiteral("cus_sName"), QStringLiteral("cus_nCredit")}));
  const QDomElement gridColumns =
      root.firstChildElement(QStringLiteral("Grids")).firstChildElement().firstChildElement(QStringLiteral("Columns"));
  for (QDomElement c = gridColumns.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
    columns << c.attribute(QStringLiteral("Name"));
  EXPECT_EQ(columns, (QStringList{QStringLiteral("cus_sName"), QStringLiteral("cus_nCredit")}));
  // The last column is cus_nCredit, as the list just compared shows, so a change of column order
  // fails there before these attributes mislead.
  const QDomElement credit = gridColumns.lastChildElement();
  EXPECT_EQ(credit.attribute(QStringLiteral("DataType")), Txt("金额"));
  EXPECT_EQ(credit.attribute(QStringLiteral("Alignment")), Txt("右对齐"));
  EXPECT_EQ(credit.attribute(QStringLiteral("SumType")), Txt("合计"));
  EXPECT_EQ(credit.attribute(QStringLiteral("Visible")), Txt("否"));
  EXPECT_EQ(gridColumns.firstChildElement().attribute(QStringLiteral("Alignment")), Txt("左对齐"));
}

TEST(ScriptUpdateChain, GridFileNamesWithAPathAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Grid")));
  // A well-formed grid file one level above Grid, so "../secret.xml" names a file that exists and
  // can be read. The error then has to come from the refused name and not from a missing file.
  QFile outside(dir.path() + QStringLiteral("/secret.xml"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("<grid><columns/></grid>");
  outside.close();
  // Both kinds of slash are tried, and "sub/x.xml" is refused although it would stay below Grid:
  // the name has to be a plain file name without a folder part.
  for (const char* name : {"../secret.xml", "..\\secret.xml", "/etc/passwd", "sub/x.xml", ".."}) {
    // The temporary manager is gone after this statement; the returned step is owned by the
    // pointer and goes on working without it.
    std::unique_ptr<TVelScriptUpdater> step =
        TVelScriptUpdaterManager().GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
    ASSERT_NE(step, nullptr);
    step->SetProgramFolder(dir.path() + QLatin1Char('/'));
    const QString xml = QStringLiteral("<function><grid>%1</grid></function>").arg(QString::fromLatin1(name));
    // Checks just that the message contains the refused name, so its wording may change freely.
    EXPECT_TRUE(VelErrorOf([&] { step->Update(xml); }).contains(QString::fromLatin1(name))) << name;
  }
}

TEST(ScriptUpdateChain, GridFileIsFoundIgnoringCapitals) {
  std::unique_ptr<TVelScriptUpdater> step =
      TVelScriptUpdaterManager().GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
  step->SetProgramFolder(UpgradeFixtures());
  const QDomElement root =
      VelParseXml(step->Update(QStringLiteral("<function><grid>CUS.XML</grid></function>"))).documentElement();
  // A grid file that is not found gives no output and no error, so the presence of these two
  // sections is what proves that CUS.XML was matched.
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Datas"), QStringLiteral("Grids")}));
}

namespace ScriptUpdaterTest {
// The attribute of the element of that full name in an Elements node.
QDomElement ElementNamed(const QDomElement& elements, const QString& fullName) {
  // The full name is compared exactly, with wildcards such as $Tab unexpanded. Without a match the
  // result is a null element, whose attributes read as empty: a check for a value then fails
  // cleanly, but a check that an attribute is absent would pass. Pair such a check with one for a
  // value.
  for (QDomElement e = elements.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    if (e.attribute(QStringLiteral("FullName")) == fullName) return e;
  return QDomElement();
}
// Takes every child element whatever its tag. A child without the attribute adds an empty string,
// so the list is as long as the number of children.
QStringList AttributeList(const QDomElement& parent, const char* name) {
  QStringList out;
  for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    out << e.attribute(QString::fromLatin1(name));
  return out;
}
}  // namespace ScriptUpdaterTest

TEST(ScriptUpdateChain, From41101FunctionScriptMovesTheDataDesignToASideFile) {
  QTemporaryDir dir;
  // The folder is passed with a closing slash, which QTemporaryDir's path does not have.
  const QString out = Upgrade(ReadFixture("script-41101.xml"), dir.path() + QLatin1Char('/'));
  const QDomElement root = VelParseXml(out).documentElement();
  EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Wildcards"), QStringLiteral("Attribute"),
                                             QStringLiteral("Buttons"), QStringLiteral("Nodes"),
                                             QStringLiteral("Filters"), QStringLiteral("Sheets"),
                                             QStringLiteral("Interferes"), QStringLiteral("Reports")}));
  EXPECT_EQ(AttributeList(root.firstChildElement(QStringLiteral("Wildcards")), "Name"),
            (QStringList{QStringLiteral("Tab"), QStringLiteral("MasterData")}));
  // The function now refers to its data through the wildcard MasterData, so that wildcard has to
  // stay in the Wildcards section checked above.
  EXPECT_EQ(GetChildText(root.firstChildElement(QStringLiteral("Attribute")), QStringLiteral("DataName")),
            QStringLiteral("$MasterData"));

  // Excel actions renamed, statistics and analysis gone, the rest in order
  // with their session, logic, convention and filter cleared.
  const QDomElement buttons = root.firstChildElement(QStringLiteral("Buttons"));
  EXPECT_EQ(AttributeList(buttons, "Caption"), (QStringList{Txt("增加"), Txt("导入"), Txt("导出")}));
  for (const char* cleared : {"Session", "Logic", "Convention", "Filter"}) {
    // The default "-" tells a cleared attribute from a removed one: a missing attribute would read
    // as "-" and fail, and one that is present but empty passes.
    EXPECT_EQ(buttons.firstChildElement().attribute(QString::fromLatin1(cleared), QStringLiteral("-")), QString())
        << cleared;
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Nodes")).firstChildElement().attribute(
                  QString::fromLatin1(cleared), QStringLiteral("-")),
              QString())
        << cleared;
  }

  // The file name is the prefix 数据设计-, the data name and .txt, so the data name 客户 gives
  // 数据设计-客户.txt. It has to be usable as a file name, which is why names with a path are refused
  // further down.
  const QString sideFile = dir.path() + Txt("/数据设计-客户.txt");
  ASSERT_TRUE(QFile::exists(sideFile));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  const QDomElement design = VelLoadXmlFile(sideFile).documentElement();
  EXPECT_EQ(design.tagName(), QStringLiteral("Data"));
  EXPECT_EQ(design.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  EXPECT_EQ(TopLevelTags(design), (QStringList{QStringLiteral("Wildcards"), QStringLiteral("Attribute"),
                                               QStringLiteral("Elements"), QStringLiteral("SqlStrings"),
                                               QStringLiteral("Sessions"), QStringLiteral("Interferes"),
                                               QStringLiteral("Grids"), QStringLiteral("Logics")}));
  const QDomElement attribute = design.firstChildElement(QStringLiteral("Attribute"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("System")), Txt("销售"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("DataName")), Txt("客户"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("TableName")), QStringLiteral("$tab"));
  const QDomElement sql = design.firstChildElement(QStringLiteral("SqlStrings")).firstChildElement();
  // In version 4.31.02 the query is an entry of SqlStrings with a name of its own; the step to
  // 4.31.01 writes it as a single SqlString instead.
  EXPECT_EQ(sql.text(), QStringLiteral("select * from cus"));
  EXPECT_EQ(sql.attribute(QStringLiteral("SqlName")), Txt("查询"));

  const QDomElement elements = design.firstChildElement(QStringLiteral("Elements"));
  const QDomElement rid = ElementNamed(elements, QStringLiteral("$Tab_rid"));
  EXPECT_FALSE(rid.hasAttribute(QStringLiteral("SeqNo")));
  EXPECT_FALSE(rid.hasAttribute(QStringLiteral("DropDown")));
  EXPECT_EQ(rid.attribute(QStringLiteral("Interactive")), Txt("隐藏"));  // internal section
  EXPECT_EQ(rid.attribute(QStringLiteral("Lock")), Txt("是"));           // not on the record form
  const QDomElement name = ElementNamed(elements, QStringLiteral("$Tab_sName"));
  EXPECT_EQ(name.attribute(QStringLiteral("ColSpan")), QStringLiteral("2"));
  EXPECT_EQ(name.attribute(QStringLiteral("Lock")), Txt("否"));
  EXPECT_EQ(name.attribute(QStringLiteral("Hint")), Txt("客户的名称"));
  EXPECT_EQ(name.attribute(QStringLiteral("Group")), Txt("基本信息"));
  EXPECT_EQ(name.attribute(QStringLiteral("Interactive")), Txt("交互"));
  EXPECT_EQ(name.attribute(QStringLiteral("Width")), QStringLiteral("120"));  // first grid holding it
  // Holds when Reference is missing and also when it is present but empty.
  EXPECT_FALSE(name.hasAttribute(QStringLiteral("Reference")) && !name.attribute(QStringLiteral("Reference")).isEmpty());
  const QDomElement area = ElementNamed(elements, QStringLiteral("$Tab_sArea"));
  EXPECT_EQ(area.attribute(QStringLiteral("Interactive")), Txt("隐藏"));  // invisible on the form
  EXPECT_EQ(area.attribute(QStringLiteral("DataDicName")), Txt("地区"));
  EXPECT_EQ(area.attribute(QStringLiteral("Statistics")), Txt("分组"));
  const QDomElement credit = ElementNamed(elements, QStringLiteral("$Tab_nCredit"));
  // The area element is given 分组, but a statistic the element already has is not overwritten.
  EXPECT_EQ(credit.attribute(QStringLiteral("Statistics")), Txt("合计"));  // its own stays
  EXPECT_EQ(credit.attribute(QStringLiteral("DisplayPrecision")), QStringLiteral("2"));
  EXPECT_EQ(credit.attribute(QStringLiteral("MultiColumn")), Txt("是"));

  // Names in the design carry the data they belong to, so GAF becomes $MasterData.GAF. Grids and
  // logics follow the same pattern, each with a name attribute of its own.
  EXPECT_EQ(AttributeList(design.firstChildElement(QStringLiteral("Sessions")), "SessionName"),
            (QStringList{QStringLiteral("$MasterData.GAF"), QStringLiteral("$MasterData.GBF")}));
  EXPECT_EQ(AttributeList(design.firstChildElement(QStringLiteral("Grids")), "GridName"),
            (QStringList{QStringLiteral("$MasterData.VoucherHeader"), QStringLiteral("$MasterData.Default")}));
  const QDomElement select = design.firstChildElement(QStringLiteral("Interferes")).firstChildElement();
  EXPECT_EQ(select.attribute(QStringLiteral("Kind")), Txt("数据选择"));
  EXPECT_EQ(select.attribute(QStringLiteral("FullName")), QStringLiteral("$MasterTable_sName"));
  EXPECT_EQ(select.attribute(QStringLiteral("Caption")), Txt("名称选择"));
  EXPECT_EQ(select.attribute(QStringLiteral("Session")), Txt("客户选择"));
  EXPECT_EQ(select.attribute(QStringLiteral("ClassName")), QStringLiteral("TVelDataSelect"));
  // Goes down from Logics to the first logic and on to its first step; the next check climbs back
  // to the parent to read the logic's name.
  const QDomElement step = design.firstChildElement(QStringLiteral("Logics")).firstChildElement().firstChildElement();
  EXPECT_EQ(step.parentNode().toElement().attribute(QStringLiteral("LogicName")), Txt("$MasterData.保存"));
  EXPECT_EQ(step.attribute(QStringLiteral("Level")), QStringLiteral("6"));
  EXPECT_EQ(step.attribute(QStringLiteral("Enabled")), Txt("否"));
  EXPECT_EQ(GetChildText(step, QStringLiteral("If")), QStringLiteral("nCredit < 0"));
  EXPECT_EQ(GetChildText(step, QStringLiteral("Message")), Txt("信用额不能为负"));
}

TEST(ScriptUpdateChain, From41101WithoutASaveFolderKeepsEverythingInTheScript) {
  const QDomElement root = VelParseXml(Upgrade(ReadFixture("script-41101.xml"))).documentElement();
  const QStringList tags = TopLevelTags(root);
  // These are the sections that go to the side file when a folder is given. Without one they have
  // to stay, or the design would be lost; Statistics is dropped either way.
  for (const char* kept : {"Datas", "Sessions", "Grids", "Logics"})
    EXPECT_TRUE(tags.contains(QString::fromLatin1(kept))) << kept;
  EXPECT_FALSE(tags.contains(QStringLiteral("Statistics")));
}

TEST(ScriptUpdateChain, From41101OtherGroupBuildsTheDesignFromGridAndQueryForm) {
  QTemporaryDir dir;
  const QDomElement root =
      VelParseXml(Upgrade(ReadFixture("script-41101-query.xml"), dir.path() + QLatin1Char('/'))).documentElement();
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Attribute"), QStringLiteral("Buttons")}));
  const QString sideFile = dir.path() + Txt("/数据设计-sal_orders.txt");
  ASSERT_TRUE(QFile::exists(sideFile));
  const QDomElement design = VelLoadXmlFile(sideFile).documentElement();
  EXPECT_TRUE(design.firstChildElement(QStringLiteral("SqlStrings")).isNull());
  // The wildcard holds the real name sal_orders, while DataName below stays $MasterData. The side
  // file is named after the resolved value.
  EXPECT_EQ(AttributeList(design.firstChildElement(QStringLiteral("Wildcards")), "Value"),
            (QStringList{QStringLiteral("sal_orders")}));
  const QDomElement attribute = design.firstChildElement(QStringLiteral("Attribute"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("Caption")), QStringLiteral("orders"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("Kind")), Txt("查询"));
  EXPECT_EQ(GetChildText(attribute, QStringLiteral("DataName")), QStringLiteral("$MasterData"));

  const QDomElement elements = design.firstChildElement(QStringLiteral("Elements"));
  // The grid's columns come first in their own order, and the query item without a column is added
  // at the end.
  EXPECT_EQ(AttributeList(elements, "FullName"),
            (QStringList{QStringLiteral("rid"), QStringLiteral("sal_sCode"), QStringLiteral("sal_nAmount"),
                         QStringLiteral("cus_sName")}));
  const QDomElement rid = ElementNamed(elements, QStringLiteral("rid"));
  // The full name rid has no table prefix, so the table is empty and the field is the whole name.
  EXPECT_EQ(rid.attribute(QStringLiteral("TableName")), QString());
  EXPECT_EQ(rid.attribute(QStringLiteral("FieldName")), QStringLiteral("rid"));
  EXPECT_EQ(rid.attribute(QStringLiteral("Section")), Txt("内部"));
  EXPECT_EQ(rid.attribute(QStringLiteral("Interactive")), Txt("隐藏"));
  EXPECT_EQ(rid.attribute(QStringLiteral("Group")), Txt("内部信息"));
  // The hidden column matched by a visible query item becomes an input.
  const QDomElement code = ElementNamed(elements, QStringLiteral("sal_sCode"));
  EXPECT_EQ(code.attribute(QStringLiteral("Interactive")), Txt("输入"));
  EXPECT_EQ(code.attribute(QStringLiteral("Caption")), Txt("订单号"));
  EXPECT_EQ(code.attribute(QStringLiteral("Group")), Txt("条件"));
  const QDomElement amount = ElementNamed(elements, QStringLiteral("sal_nAmount"));
  EXPECT_EQ(amount.attribute(QStringLiteral("Interactive")), Txt("交互"));
  EXPECT_EQ(amount.attribute(QStringLiteral("DispPrecision")), QStringLiteral("2"));
  EXPECT_EQ(amount.attribute(QStringLiteral("SumType")), Txt("合计"));
  // An item without a column adds an element; hidden, with a dictionary.
  const QDomElement customer = ElementNamed(elements, QStringLiteral("cus_sName"));
  EXPECT_EQ(customer.attribute(QStringLiteral("Interactive")), Txt("隐藏"));
  EXPECT_EQ(customer.attribute(QStringLiteral("Statistics")), Txt("分组"));
}

TEST(ScriptUpdateChain, DataNamesWithAPathWriteNoSideFile) {
  QTemporaryDir dir;
  // The save folder sits one level inside the temporary folder, so both it and the folder above
  // can be listed for stray files at the end.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("save")));
  for (const char* function : {"../evil", "a/b", "..\\x"}) {
    // The function name is the one text in this script that holds a path, so the error has to come
    // from it. The loop checks that there is an error, not what it says.
    const QString xml = QStringLiteral("<Function Version=\"4.11.01\"><Attribute><Function>%1</Function><Group>x</Group>"
                                       "</Attribute></Function>")
                            .arg(QString::fromLatin1(function));
    EXPECT_FALSE(VelErrorOf([&] { Upgrade(xml, dir.path() + QStringLiteral("/save/")); }).isEmpty()) << function;
  }
  // Here the path is in the Name attribute of an otherwise complete script; replace changes every
  // occurrence of it.
  const QString script = ReadFixture("script-41101.xml").replace(Txt("Name=\"客户\""), QStringLiteral("Name=\"../../x\""));
  EXPECT_FALSE(VelErrorOf([&] { Upgrade(script, dir.path() + QStringLiteral("/save/")); }).isEmpty());
  // Counts files alone, so the save folder itself does not disturb the result. A refusal has to
  // come before the file is created: an error raised after writing would still fail here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
  EXPECT_EQ(QDir(dir.path() + QStringLiteral("/save")).entryList(QDir::Files).size(), 0);
}

TEST(ScriptUpdateChain, From41100RunsTwoSteps) {
  QTemporaryDir dir;
  TVelScriptManager manager;
  // Without a program Grid folder the grids give nothing; the nodes stay.
  const QDomElement root =
      VelParseXml(manager.Update(ReadFixture("script-41100.xml"), dir.path() + QLatin1Char('/'))).documentElement();
  // The first step already writes 4.31.02, so the version alone does not show that the second one
  // ran. The nodes below show that what the first step built survives the rest of the chain.
  EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  EXPECT_EQ(AttributeList(root.firstChildElement(QStringLiteral("Nodes")), "ClassName"),
            (QStringList{QStringLiteral("TVelReadOnlyClassify"), QStringLiteral("TVelQuery")}));
}

TEST(ScriptUpdateChain, StepTo43101KeepsFormsAndGridsInTheScript) {
  QTemporaryDir dir;
  std::unique_ptr<TVelScriptUpdater> step =
      TVelScriptUpdaterManager().GetUpdater(QStringLiteral("4.11.01"), QStringLiteral("4.31.01"));
  ASSERT_NE(step, nullptr);
  // Set by hand, as this step runs outside the chain; the design file read at the end is written
  // to this folder.
  step->SetSavePath(dir.path() + QLatin1Char('/'));
  const QDomElement root = VelParseXml(step->Update(ReadFixture("script-41101.xml"))).documentElement();
  const QStringList tags = TopLevelTags(root);
  // Even this step moves the data out of the script. Logics, grids and sessions stay, and the
  // names are still plain, such as Default and not $MasterData.Default.
  EXPECT_FALSE(tags.contains(QStringLiteral("Datas")));
  EXPECT_TRUE(tags.contains(QStringLiteral("Logics")));
  EXPECT_EQ(AttributeList(root.firstChildElement(QStringLiteral("Grids")), "Name"),
            (QStringList{QStringLiteral("VoucherHeader"), QStringLiteral("Default")}));
  EXPECT_EQ(AttributeList(root.firstChildElement(QStringLiteral("Sessions")), "SourceType"),
            (QStringList{QStringLiteral("Element"), QStringLiteral("Element")}));
  const QDomElement select = root.firstChildElement(QStringLiteral("Interferes")).firstChildElement();
  EXPECT_TRUE(select.hasAttribute(QStringLiteral("Convention")));
  const QDomElement design = VelLoadXmlFile(dir.path() + Txt("/数据设计-客户.txt")).documentElement();
  EXPECT_EQ(design.firstChildElement(QStringLiteral("SqlString")).text(), QStringLiteral("select * from cus"));
  EXPECT_TRUE(design.firstChildElement(QStringLiteral("SqlStrings")).isNull());
}
