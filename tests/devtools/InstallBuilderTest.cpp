// The install builder's reading of a package project on temporary folders:
// the configuration file chosen, the nodes checked in order, parameters
// with date placeholders, the install name's version, the design folders.
#include "VelTestClock.h"
#include "base/VelError.h"
#include "devtools/VelInstallBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString I8(const char* utf8) { return QString::fromUtf8(utf8); }

class InstallBuilderTest : public ::testing::Test {
protected:
  QString Path(const char* name) { return Project.path() + QLatin1Char('/') + I8(name); }
  void Write(const char* name, const QString& content) {
    QDir().mkpath(QFileInfo(Path(name)).absolutePath());
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content.toUtf8());
  }
  // A configuration: these parameters (name, value) and one system.
  static QString Config(const QList<QPair<const char*, const char*>>& params, bool functions = true) {
    QString out = I8("<config><parameters>");
    for (const auto& p : params) out += I8("<p name=\"%1\" value=\"%2\"/>").arg(I8(p.first), I8(p.second));
    out += I8("</parameters>");
    if (functions) out += I8("<functions/>");
    out += I8("<systems><system><name> 销售扩展 </name><subdir>..\\..\\Design</subdir></system>"
              "<system><name>销售扩展</name><subdir>../../Design</subdir></system></systems>"
              "<initdatas><t name=\" sal_x \">SELECT * FROM x</t></initdatas></config>");
    return out;
  }
  static QList<QPair<const char*, const char*>> Product() {
    return {{"产品信息.产品代码", "VM"}, {"产品信息.产品名称", "演示产品"}, {"产品信息.安装文件", "Setup_[VERSION]"},
            {"产品信息.产品版本", " 5.0 "}, {"产品信息.发布日期", "[YYYY]-[MM]-[DD] [hh]:[mm]:[ss] [yyyy]"}};
  }
  QTemporaryDir Project;
};

TEST_F(InstallBuilderTest, TheConfigurationFileIsChosenAmongTheProjects) {
  TVelInstallBuilder builder(Project.path(), QString());
  Write("readme.txt", I8("x"));
  try {
    builder.SelectConfigFile();
    ADD_FAILURE() << "a project without configuration passed";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), I8("缺少打包配置文件。"));
  }
  Write("Config.txt", Config(Product()));
  EXPECT_TRUE(builder.SelectConfigFile());
  EXPECT_EQ(builder.ConfigFile(), Path("Config.txt"));
  Write("config-b.TXT", Config(Product()));
  QStringList offered;
  builder.OnChooseConfig = [&](const QStringList& names, QString& chosen) {
    offered = names;
    chosen = names.last();
    return true;
  };
  EXPECT_TRUE(builder.SelectConfigFile());
  EXPECT_EQ(offered, (QStringList{I8("Config.txt"), I8("config-b.TXT")}));
  EXPECT_EQ(builder.ConfigFile(), Path("config-b.TXT"));
  builder.OnChooseConfig = [](const QStringList&, QString&) { return false; };
  EXPECT_FALSE(builder.SelectConfigFile());
}

TEST_F(InstallBuilderTest, ReadingChecksNodesAndFillsPlaceholders) {
  TVelFixedClock clock(2013, 3, 3, 9, 5, 3);
  TVelInstallBuilder builder(Project.path() + I8("/A/B/C"), QString());
  QDir().mkpath(Project.path() + I8("/A/B/C"));
  builder.SetConfigFile(Path("A/B/C/Config.txt"));
  Write("A/B/C/Config.txt", Config(Product()));
  ASSERT_TRUE(builder.ReadConfig());
  EXPECT_EQ(builder.Parameter(I8("产品信息.发布日期")), I8("2013-03-03 09:05:03 [yyyy]"));
  EXPECT_EQ(builder.InstallName(), I8("Setup_5.0"));
  EXPECT_EQ(builder.ProductCode(), I8("VM"));
  EXPECT_EQ(builder.SystemNames(), QStringList{I8("销售扩展")});
  EXPECT_EQ(builder.DesignPaths(), QStringList{QDir(Project.path()).absolutePath() + I8("/A/Design/")});
  ASSERT_EQ(builder.InitDataMappings().size(), 1);
  EXPECT_EQ(builder.InitDataMappings()[0].first, I8("sal_x"));
  // Refusals, in their order.
  struct TCase {
    QString Content;
    const char* Message;
  };
  QList<QPair<const char*, const char*>> noCode = Product(), noName = Product(), noInstall = Product();
  noCode[0].second = " ";
  noName[1].second = "";
  noInstall[2].second = "";
  const TCase cases[] = {{Config(Product(), false), "配置文件错误，未发现<functions></functions>节点。"},
                         {I8("<c><functions/><systems/></c>"), "配置文件错误，未发现<parameters></parameters>节点。"},
                         {Config(noCode), "配置文件错误，未定义产品编码。"},
                         {Config(noName), "配置文件错误，未定义产品名称。"},
                         {Config(noInstall), "配置文件错误，未定义安装包命名方式。"}};
  for (const TCase& c : cases) {
    Write("A/B/C/Config.txt", c.Content);
    try {
      builder.ReadConfig();
      ADD_FAILURE() << c.Message;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), I8(c.Message));
    }
  }
  // Missing design folders are asked about when the designs are loaded.
  Write("A/B/C/Config.txt", Config(Product()));
  builder.LoadDesignFile = true;
  QStringList asked, log;
  builder.OnLog = [&](QObject*, const QString& text, TVelLogLevel) { log << text; };
  builder.OnMissingFolders = [&](const QStringList& folders) {
    asked = folders;
    return false;
  };
  EXPECT_FALSE(builder.ReadConfig());
  EXPECT_EQ(asked.size(), 1);
  builder.OnMissingFolders = [](const QStringList&) { return true; };
  EXPECT_TRUE(builder.ReadConfig());
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].endsWith(I8("，用户选择了继续打包。")));
}

TEST(InstallBuilderSteps, TwelveInOrder) {
  QStringList steps;
  TVelInstallBuilder::GetSteps(steps);
  ASSERT_EQ(steps.size(), 12);
  EXPECT_EQ(steps.front(), I8("准备"));
  EXPECT_EQ(steps[4], I8("创建表结构"));
  EXPECT_EQ(steps.back(), I8("压缩安装包"));
}

// Initial data between two suite files: columns by name, nulls by the
// destination's column kind, refusals that write nothing.
TEST(InstallBuilderCopy, RowsOfOneSelectGoIntoAnExistingTable) {
  QTemporaryDir dir;
  const QString jet = I8("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
  TVelOpenOptions create;
  create.CreateFile = true;
  {
    auto src = TVelConnection::Open(jet + dir.path() + I8("/src.db"), create);
    src->ExecuteNative(I8("CREATE TABLE src (a INTEGER, b TEXT(20), c BLOB, extra TEXT(5))"));
    src->ExecuteNative(I8("INSERT INTO src VALUES (1, 'x', X'01', 'e'), (NULL, NULL, NULL, NULL)"));
  }
  TVelOpenOptions readOnly;
  readOnly.ReadOnly = true;
  auto source = TVelConnection::Open(jet + dir.path() + I8("/src.db"), readOnly);
  auto dest = TVelConnection::Open(jet + dir.path() + I8("/dest.db"), create);
  dest->ExecuteNative(I8("CREATE TABLE t (a INTEGER NOT NULL, b TEXT(20) NOT NULL, c BLOB)"));
  EXPECT_EQ(TVelInstallBuilder::CopyTableData(*source, I8("SELECT a, b, c, extra FROM src ORDER BY a DESC"), *dest, I8("t")), 2);
  EXPECT_EQ(dest->QueryValue(I8("SELECT COUNT(*) FROM t WHERE a = 0 AND b = '' AND c IS NULL")).toInt(), 1);
  EXPECT_EQ(dest->QueryValue(I8("SELECT b FROM t WHERE a = 1")).toString(), I8("x"));
  // Rows without nulls whose every column has its place go in as read.
  EXPECT_EQ(TVelInstallBuilder::CopyTableData(*source, I8("SELECT b, a FROM src WHERE a = 1"), *dest, I8("t")), 1);
  EXPECT_EQ(dest->QueryValue(I8("SELECT COUNT(*) FROM t WHERE a = 1 AND b = 'x'")).toInt(), 2);
  dest->ExecuteNative(I8("DELETE FROM t WHERE rowid = (SELECT MAX(rowid) FROM t)"));
  for (const char* query : {"DELETE FROM src", "SELECT 1; DELETE FROM src", "SELECT a FROM src -- x", "SELECT a INTO u FROM src", ""}) {
    EXPECT_THROW(TVelInstallBuilder::CopyTableData(*source, I8(query), *dest, I8("t")), EVelError) << query;
  }
  EXPECT_THROW(TVelInstallBuilder::CopyTableData(*source, I8("SELECT a FROM src"), *dest, I8("missing")), EVelError);
  EXPECT_THROW(TVelInstallBuilder::CopyTableData(*source, I8("SELECT a FROM src"), *dest, I8("t; DROP TABLE t")), EVelError);
  EXPECT_EQ(dest->QueryValue(I8("SELECT COUNT(*) FROM t")).toInt(), 2);
  EXPECT_EQ(source->QueryValue(I8("SELECT COUNT(*) FROM src")).toInt(), 2);
}

}  // namespace
