// Mapping, relation, data design and dictionary files on a recording fake
// server: the layouts, the mapping loader's values per row, the refusal
// texts of the files the server reads, and the data design files.
#include "VelTestProgressSink.h"
#include "VelTestActionGrid.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/VelProgressSink.h"
#include "devtools/widgets/ccp_design_xml.h"
#include "platform/ado/VelRecordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace DesignXmlTestImpl {

// Checks how design files are written from recordsets and loaded back through server calls. The
// writing tests turn prepared rows into XML text, or let the server supply the text, and look at
// the result. The loading tests write small files into a temporary directory, pass them to a
// loader and inspect the captured sessions or the refusal texts. Handlers collect into local lists
// by reference, so those lists must live as long as calls can arrive.
QString DX(const char* utf8) { return QString::fromUtf8(utf8); }

using TSink = TTestProgressSink;

// Prefixes each field with the table name, so sName of sys_mapping becomes sys_mapping_sName, the
// column form the document builders are given together with that table name. The recordset is
// returned positioned on its first row.
TVelRecordsetPtr Rows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 80);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  rs->First();
  return rs;
}

// Writes UTF-8 whatever the platform's encoding is. The file is closed when f goes out of scope,
// so a loader can open it right after the call.
void WriteFile(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

TEST(DesignXml, MappingAndRelationFilesGroupTheRowsOfOneName) {
  // The two 客户 rows are separated by an 订单 row, so the grouping has to go by name and cannot rely
  // on neighbouring rows.
  const TVelRecordsetPtr maps = Rows(DX("sys_mapping"), {DX("sName"), DX("sFieldName"), DX("sSource"), DX("sSourceType")},
                                     {{DX("客户"), DX("sCode"), DX("A"), DX("列")},
                                      {DX("订单"), DX("sBillNo"), DX("B"), QVariant()},
                                      {DX("客户"), DX("sName"), DX("C"), DX("列")}});
  QString text = VelXmlToText(VelMappingDocument(*maps, DX("sys_mapping"), DX("客户")));
  EXPECT_TRUE(text.contains(DX("<Mappings sName=\"客户\">"))) << text.toStdString();
  // The space after the tag name keeps the enclosing <Mappings from being counted as well.
  EXPECT_EQ(text.count(DX("<Mapping ")), 2);
  EXPECT_FALSE(text.contains(DX("sSystem")));  // not a column of the suite's mappings
  text = VelXmlToText(VelMappingDocument(*maps, DX("sys_mapping"), DX("订单")));
  EXPECT_EQ(text.count(DX("<Mapping ")), 1);
  EXPECT_FALSE(text.contains(DX("sSourceType"))) << text.toStdString();  // a Null writes no attribute

  // The second row spells the name "r1", and all three rows are still expected under R1, so the
  // name is matched without regard to case. The rows differ in sSrcDataName, yet the one Relation
  // element takes "a", the value of the first row.
  const TVelRecordsetPtr rels = Rows(DX("sys_relation"), {DX("sRelName"), DX("sSrcDataName"), DX("sSrcFieldName"), DX("sDestFieldName")},
                                     {{DX("R1"), DX("a"), DX("s1"), DX("d1")},
                                      {DX("r1"), DX("x"), DX("s2"), DX("d2")},
                                      {DX("R1"), DX("x"), DX("s3"), DX("d3")}});
  text = VelXmlToText(VelRelationDocument(*rels, DX("sys_relation"), DX("R1")));
  EXPECT_EQ(text.count(DX("<Relation ")), 1);
  EXPECT_TRUE(text.contains(DX("sSrcDataName=\"a\"")));
  EXPECT_EQ(text.count(DX("<Item ")), 3) << text.toStdString();
}

TEST(DesignXml, EveryMappingRowStartsFromTheRootsValues) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  QVariantList sessions;
  // Keeps each session as it was sent, in call order, and accepts the insert so that the loader
  // goes on.
  server.Answer(DX("sys_data"), DX("insert"), [&](const TVelFakeCall& call) {
    sessions << call.Session;
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  QTemporaryDir dir;
  const QString file = dir.filePath(DX("字段映射-a.txt"));
  // The second Mapping leaves out sSource on purpose: a value carried over from the first row
  // would show up in its session.
  WriteFile(file, DX("<Mappings sName=\"客户\"><Mapping sFieldName=\"a\" sSource=\"x\"/><Mapping sFieldName=\"b\"/></Mappings>"));
  const QString bare = dir.filePath(DX("字段映射-b.txt"));
  // The root has another name and no attributes, so it has nothing to hand down to its row.
  WriteFile(bare, DX("<Anything><Mapping sFieldName=\"c\"/></Anything>"));
  TVelTestActionGrid grid;
  Tccp_mapping_load_xml loader;
  // The loader gets its grid and table name before LoadFiles; the grid then records one appended
  // row for each accepted insert.
  loader.SetDBGrid(&grid);
  loader.SetTableName(DX("sys_mapping"));
  TSink sink;
  loader.LoadFiles(&sink, {file, bare});
  // Two rows from the first file and one from the second. The sessions are read by index below, so
  // the count is asserted first.
  ASSERT_EQ(sessions.size(), 3);
  TVelParameters second;
  second.SetStr(sessions[1]);
  EXPECT_EQ(second.GetValue(DX("sName")).toString(), DX("客户"));
  EXPECT_EQ(second.GetValue(DX("sFieldName")).toString(), DX("b"));
  EXPECT_TRUE(second.GetValue(DX("sSource")).toString().isEmpty());  // not the first row's
  TVelParameters third;
  third.SetStr(sessions[2]);
  EXPECT_EQ(third.Count(), 3);  // sFieldName and the two operation values
  EXPECT_EQ(grid.Appended.size(), 3);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(DesignXml, ARefusedDesignFileIsNamedAndARefusedDictionaryIsNot) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  // One refusal serves all three methods, so differences between the texts at the end come from
  // the loaders and not from the server.
  for (const char* method : {"LoadDataDesign", "LoadDataDic", "LoadRelation"})
    server.Answer(DX("sys_design"), DX(method), [](const TVelFakeCall&) {
      TVelCallResult r;
      r.rststr = DX("文件格式错误。");
      return r;
    });
  QTemporaryDir dir;
  const QString file = dir.filePath(DX("x.txt"));
  WriteFile(file, DX("<x/>"));
  TSink sink;
  Tccp_data_load_xml design;
  // Each loader gets exactly one file and asks once, so one answer is queued before each load.
  dialogs.QueueAnswer(mrYes);
  design.LoadFiles(&sink, {file});
  Tccp_datadic_load_xml dictionary;
  dialogs.QueueAnswer(mrYes);
  dictionary.LoadFiles(&sink, {file});
  Tccp_relation_load_xml relation;
  dialogs.QueueAnswer(mrYes);
  relation.LoadFiles(&sink, {file});
  // The first and third texts name the file, while the middle one, from the dictionary loader,
  // begins directly with the server's reason.
  EXPECT_EQ(dialogs.Texts(), (QStringList{DX("在装载文件 ") + file + DX(" 时发生错误：文件格式错误。\r是否继续？"),
                                          DX("文件格式错误。\r是否继续？"),
                                          DX("在装载文件 ") + file + DX(" 时发生错误：文件格式错误。\r是否继续？")}));
}

TEST(DesignXml, DataDesignFilesHoldTheServersTextUnderTheDataName) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  QStringList versions;
  // Notes the requested script version and returns a document that contains the requested data
  // name and system, so the saved file shows which request it came from.
  server.Answer(DX("sys_design"), DX("SaveDataAsXml"), [&](const TVelFakeCall& call) {
    TVelParameters s;
    s.SetStr(call.Session);
    versions << s.GetValue(DX("Script_Version")).toString();
    TVelCallResult r;
    r.result = 1;
    r.rststr = DX("<DataDesign sDataName=\"%1\" sSystem=\"%2\"/>").arg(s.GetValue(DX("sDataName")).toString(),
                                                                          s.GetValue(DX("sSystem")).toString());
    return r;
  });
  TVelTestActionGrid grid;
  // Same data name in two systems: the file name is built from the data name alone, so both rows
  // lead to the same file.
  grid.Data = Rows(DX("sys_data"), {DX("sSystem"), DX("sDataName")}, {{DX("销售管理"), DX("sal_order")}, {DX("库存管理"), DX("sal_order")}});
  Tccp_data_save_xml save;
  save.SetDBGrid(&grid);
  TVelParameters session;
  // The action learns the table from the session, which also gives the prefix of the grid's column
  // names.
  session.SetValue(DX("会话信息.操作表名"), DX("sys_data"));
  save.SetSessionParamstr(session.Str());
  QTemporaryDir dir;
  save.SetSavePath(dir.path());
  TSink sink;
  // The list holds row indexes counted from 0, here both rows of the grid.
  save.SaveDesigns(&sink, {0, 1});
  EXPECT_EQ(versions, (QStringList{DX("4.31.02"), DX("4.31.02")}));
  // One file name for both systems: the second replaced the first.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{DX("数据设计-sal_order.txt")});
  QFile f(dir.filePath(DX("数据设计-sal_order.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The bytes are decoded before the search, and the system of the second row must be in them.
  EXPECT_TRUE(VelDecodeXmlBytes(f.readAll()).contains(DX("库存管理")));
}

}  // namespace DesignXmlTestImpl
