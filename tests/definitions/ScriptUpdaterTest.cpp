#include "core/VelConfiguration.h"
#include "core/VelError.h"
#include "definitions/Vel43101To43102ScriptUpdater.h"
#include "definitions/VelScript.h"
#include "definitions/VelScriptUpdater.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ScriptUpdaterTest {

QString Txt(const char* utf8) { return QString::fromUtf8(utf8); }

QString UpgradeFixtures() { return QStringLiteral(VEL_DEFINITIONS_FIXTURES "/upgrade/"); }

QString ReadFixture(const char* name) {
  QFile f(UpgradeFixtures() + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return VelDecodeXmlBytes(f.readAll());
}

QStringList TopLevelTags(const QDomElement& root) {
  QStringList tags;
  for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) tags << c.tagName();
  return tags;
}

QString Upgrade(const QString& xml, const QString& savePath = QString()) {
  TVelScriptUpdaterManager manager;
  const QDomDocument doc = VelParseXml(xml);
  return VelRunScriptUpdateChain(manager, xml, VelScriptVersion(doc.documentElement()), savePath, QVariant(),
                                 UpgradeFixtures());
}

QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVelError& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace ScriptUpdaterTest

using namespace ScriptUpdaterTest;

TEST(ScriptUpdateChain, CurrentScriptComesBackAsTheSameText) {
  TVelScriptManager manager;
  const QString xml = QStringLiteral("<Function Version=\"4.31.02\">  <Attribute/>\n</Function>");
  EXPECT_EQ(manager.Update(xml, QString()), xml);
}

TEST(ScriptUpdateChain, UnknownVersionsAreRefused) {
  for (const char* version : {"4.31.1", "4.31.03", "4.31.02 ", "5.00.00"}) {
    TVelScriptManager manager;
    const QString xml = QStringLiteral("<Function Version=\"%1\"/>").arg(QString::fromLatin1(version));
    EXPECT_EQ(ErrorOf([&] { manager.Update(xml, QString()); }),
              Txt("不可识别的版本号：") + QString::fromLatin1(version))
        << version;
  }
}

TEST(ScriptUpdateChain, MissingStepNamesBothVersions) {
  TVelScriptUpdaterManager manager;
  manager.Clear();
  manager.AddUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"),
                     &TVelScriptUpdater::CreateUpdater<TVel43101To43102ScriptUpdater>);
  EXPECT_EQ(ErrorOf([&] {
              VelRunScriptUpdateChain(manager, QStringLiteral("<function/>"), QStringLiteral("4.11.00"), QString(),
                                      QVariant(), QString());
            }),
            Txt("未发现从 4.11.01 到 4.31.01 的脚本转换器。"));
  EXPECT_EQ(ErrorOf([&] {
              VelRunScriptUpdateChain(manager, QStringLiteral("<Function/>"), QStringLiteral("4.31.01"), QString(),
                                      QVariant(), QString());
            }),
            Txt("未发现从 4.31.01 到 4.31.02 的脚本转换器。"));
}

TEST(ScriptUpdateChain, DirectStepWinsOverTheNextVersion) {
  TVelScriptUpdaterManager manager;
  EXPECT_NE(manager.GetUpdater(QStringLiteral("4.31.01"), QStringLiteral("4.31.02")), nullptr);
  EXPECT_EQ(manager.GetUpdater(QStringLiteral("4.31.02"), QStringLiteral("4.31.01")), nullptr);
}

TEST(ScriptUpdateChain, SecondRegistrationOfATagFails) {
  TVelScriptUpdater updater;
  updater.AddUpdateProc(QStringLiteral("Datas"), [](const QDomElement&) {});
  EXPECT_THROW(updater.AddUpdateProc(QStringLiteral("datas"), [](const QDomElement&) {}), EVelError);
}

TEST(ScriptUpdateChain, From43101DropsTheMovedSectionsAndKeepsTheRest) {
  const QString out = Upgrade(ReadFixture("script-43101.xml"));
  const QDomElement root = VelParseXml(out).documentElement();
  EXPECT_EQ(root.tagName(), QStringLiteral("Function"));
  EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("4.31.02"));
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Wildcards"), QStringLiteral("Attribute"),
                                             QStringLiteral("Buttons"), QStringLiteral("Nodes"),
                                             QStringLiteral("Filters"), QStringLiteral("Traces"),
                                             QStringLiteral("Sheets")}));
  // Copied sections keep their content.
  EXPECT_EQ(GetChildText(root.firstChildElement(QStringLiteral("Filters")).firstChildElement(), QStringLiteral("WhereStr")),
            QStringLiteral("$Tab.dDate > 0"));
}

TEST(ScriptUpdateChain, From41100BuildsNodesSessionsAndGridFromTheGridFolder) {
  TVelScriptUpdaterManager manager;
  std::unique_ptr<TVelScriptUpdater> step = manager.GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
  ASSERT_NE(step, nullptr);
  step->SetProgramFolder(UpgradeFixtures());
  const QDomElement root = VelParseXml(step->Update(ReadFixture("script-41100.xml"))).documentElement();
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
  EXPECT_EQ(params, (QStringList{Txt("DataDicName=地区"), QStringLiteral("TableName="), QStringLiteral("FieldName=sArea"),
                                 QStringLiteral("GridFieldName=cus_sArea"), QStringLiteral("WhereStr=cus.sArea"),
                                 QStringLiteral("appendwherestr=1=1")}));

  const QDomElement inquiry = classify.nextSiblingElement();
  EXPECT_EQ(inquiry.attribute(QStringLiteral("ClassName")), QStringLiteral("TVelQuery"));
  EXPECT_FALSE(inquiry.hasAttribute(QStringLiteral("Default")));
  const QDomElement inquiryParams = inquiry.firstChildElement(QStringLiteral("Parameters"));
  EXPECT_EQ(GetChildText(inquiryParams, QStringLiteral("Mode")), Txt("模糊"));
  EXPECT_EQ(GetChildText(inquiryParams, QStringLiteral("ClickSessionClassName")), QStringLiteral("Tfrm_sys_gbf"));

  // The click panel became the session GBF, without the "输入提示" group.
  const QDomElement session = root.firstChildElement(QStringLiteral("Sessions")).firstChildElement();
  EXPECT_EQ(session.attribute(QStringLiteral("Name")), QStringLiteral("GBF"));
  ASSERT_EQ(session.elementsByTagName(QStringLiteral("Group")).count(), 1);
  const QDomElement item = session.firstChildElement().firstChildElement(QStringLiteral("Item"));
  EXPECT_EQ(item.attribute(QStringLiteral("TableName")), QStringLiteral("cus"));
  EXPECT_EQ(item.attribute(QStringLiteral("FieldName")), QStringLiteral("sName"));
  EXPECT_EQ(item.attribute(QStringLiteral("DataDicName")), Txt("客户类别"));
  EXPECT_EQ(item.attribute(QStringLiteral("Match")), Txt("模糊"));
  EXPECT_EQ(item.attribute(QStringLiteral("MaxLength")), QStringLiteral("40"));

  // "selectcol" is an element but no column; "sequence" is neither.
  QStringList elements, columns;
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
  QFile outside(dir.path() + QStringLiteral("/secret.xml"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("<grid><columns/></grid>");
  outside.close();
  for (const char* name : {"../secret.xml", "..\\secret.xml", "/etc/passwd", "sub/x.xml", ".."}) {
    std::unique_ptr<TVelScriptUpdater> step =
        TVelScriptUpdaterManager().GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
    ASSERT_NE(step, nullptr);
    step->SetProgramFolder(dir.path() + QLatin1Char('/'));
    const QString xml = QStringLiteral("<function><grid>%1</grid></function>").arg(QString::fromLatin1(name));
    EXPECT_TRUE(ErrorOf([&] { step->Update(xml); }).contains(QString::fromLatin1(name))) << name;
  }
}

TEST(ScriptUpdateChain, GridFileIsFoundIgnoringCapitals) {
  std::unique_ptr<TVelScriptUpdater> step =
      TVelScriptUpdaterManager().GetUpdater(QStringLiteral("4.11.00"), QStringLiteral("4.11.01"));
  step->SetProgramFolder(UpgradeFixtures());
  const QDomElement root =
      VelParseXml(step->Update(QStringLiteral("<function><grid>CUS.XML</grid></function>"))).documentElement();
  EXPECT_EQ(TopLevelTags(root), (QStringList{QStringLiteral("Datas"), QStringLiteral("Grids")}));
}
