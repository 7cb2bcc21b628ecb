// The script generator: templates worked against fixture element rows
// (wildcards, loops, their row positions and errors), the template and
// date-column choices, and the encodings of template and script.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "devtools/VelScriptGenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "DevtoolsTestText.h"

namespace ScriptGenerator {

// Two groups, one key, one date column besides the system column hCDate.
TVelRecordsetPtr Elements() {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sys_element_sFunction", "sys_element_sTableName", "sys_element_sFieldName", "sys_element_sFullName",
                        "sys_element_sCaption", "sys_element_sDataType", "sys_element_sSection", "sys_element_sGroup",
                        "sys_element_sMatch", "sys_element_sIsAK", "sys_element_sDataDicName"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  // The integer length is added after the text fields because AppendRecord below fills the fields
  // by position; a field added or moved here needs the same change in the record list.
  rs->AddField(U("sys_element_iMaxLength"), TVelFieldType::ftInteger);
  const auto row = [&](const char* Field, const char* Caption, const char* Type, const char* Section, const char* Group, const char* Match,
                       const char* AK, const char* Dic, int Length) {
    rs->AppendRecord({U("演示-备件"), U("demo_part"), U(Field), U("demo_part_") + U(Field), U(Caption), U(Type), U(Section), U(Group), U(Match),
                      U(AK), U(Dic), Length});
  };
  // The tests address these rows by index (0 sCode, 2 iQty, 3 sKind, 4 dBuy) and expect hCDate as
  // the last row, so the order must stay as it is.
  row("sCode", "编码", "字符串", "表头", "基本", "前方一致", "是", "", 20);
  row("sName", "名称", "字符串", "基本", "基本", "", "否", "", 60);
  row("iQty", "数量", "整数", "表体", "库存", "", "否", "", 0);
  row("sKind", "类别", "字符串", "表头", "库存", "包含", "否", "备件类别", 20);
  row("dBuy", "采购日期", "日期", "表体", "库存", "", "否", "", 10);
  row("hCDate", "创建日期", "日期", "内部", "内部信息", "", "否", "", 10);
  return rs;
}

// A generator bound to a temporary template folder of its own. Dir is declared before Generator,
// so the folder exists when the constructor passes its path on, and it is removed only after the
// generator is gone.
struct TGen {
  QTemporaryDir Dir;
  TVelScriptGenerator Generator;
  TGen() { Generator.SetPatternFolder(Dir.path()); }
  // Returns void because ASSERT_TRUE needs that; a failed open ends only this method, not the
  // calling test. The file is closed, and so flushed, when f leaves scope, before Gen reads it.
  void Template(const char* Name, const QByteArray& Bytes) {
    QFile f(Dir.filePath(U(Name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
  }
  // Overwrites the one standard template, so repeated runs find a single file and no choice
  // arises. The result is the generator's output lines joined by LF, not the written file. The
  // default rows are built anew for each call, so changes made to one recordset don't reach the
  // next.
  QString Run(const QString& Text, const TVelRecordsetPtr& Rows = Elements()) {
    Template("业务功能-标准.txt", AnsiEncode(Text));
    Generator.Gen(U("演示-备件"), Dir.filePath(U("out.txt")), Rows);
    return Generator.Outputs().join(u'\n');
  }
};

// In a gaf or gbf loop the first body line is written once per group, the second once per row
// taken, the third once to close the group. With the body "$GroupName $groupname", "r", "e", the
// group 库存 has three rows in gaf and gives r three times. In gbf the group 内部信息 takes no row, yet
// its opening and closing lines still appear.
TEST(ScriptGenerator, TemplatesAreExpandedLineByLine) {
  struct TCase {
    const char* Template;
    const char* Expected;
  } cases[] = {
      {"<Function>\n\t<A x=\"1\"/>", "<Function>\n\t<A x=\"1\"/>"},
      {"$unknown_name stays", "$unknown_name stays"},
      {"$sys_element_sTableName_rid|$sys_element_sTableName", "demo_part_rid|demo_part"},
      // The shorter name rewrites the start of the longer one.
      {"$sys_element_sCaption $sys_element_sCaptionX", "编码 编码X"},
      {"$function_name|$sys_element_sIndex", "备件|否"},
      {"gen:element\n[$sys_element_sFieldName]\nend_gen", "[sCode]\n[sName]\n[iQty]\n[sKind]\n[dBuy]\n[hCDate]"},
      {"GEN: grid_head_column \n$sys_element_sFieldName\n END_GEN ", "sName"},
      {"gen:classify_node\n$sys_element_sDataDicName\nend_gen", "备件类别"},
      {"gen:statistics_groupby\n$sys_element_sFieldName\nend_gen", "sCode\nsName\nsKind\ndBuy\nhCDate"},
      {"gen:statistics_result\n$sys_element_sFieldName|$grid_sum_type\nend_gen", "iQty|合计"},
      {"gen:gaf\n<$GroupName>\n$sys_element_sFieldName\n</$GroupName>\nend_gen",
       "<基本>\nsCode\nsName\n</基本>\n<库存>\niQty\nsKind\ndBuy\n</库存>\n<内部信息>\nhCDate\n</内部信息>"},
      {"gen:gbf\n<$GroupName>\n$sys_element_sFieldName\n</$GroupName>\nend_gen", "<基本>\nsCode\n</基本>\n<库存>\nsKind\n</库存>\n<内部信息>\n</内部信息>"},
      // Row positions: the last row after a loop, the first after the date node.
      {"gen:element\nend_gen\n$sys_element_sFieldName", "hCDate"},
      {"gen:date_query_node\n$date_fieldname\nend_gen\n$sys_element_sFieldName", "dBuy\nsCode"},
      {"$ak_where|$sys_element_sFieldName", "sCode = '$sCode'|hCDate"},
      // Only the form met first of two spellings is replaced.
      {"gen:gaf\n$GroupName $groupname\nr\ne\nend_gen",
       "基本 $groupname\nr\nr\ne\n库存 $groupname\nr\nr\nr\ne\n内部信息 $groupname\nr\ne"},
      // An open loop swallows the rest; a blank before gen: makes an ordinary line.
      {"a\ngen:element\n$sys_element_sFieldName", "a"},
      {" gen:element", " gen:element"},
  };
  for (const TCase& c : cases) {
    // A new generator for each case, since loops and $ak_where move the row position that later
    // lines read.
    TGen gen;
    EXPECT_EQ(gen.Run(U(c.Template)), U(c.Expected)) << c.Template;
  }
}

TEST(ScriptGenerator, StatementsAndKeysFromTheElements) {
  TGen gen;
  const QString sql = gen.Run(U("$sql_string"));
  // The fixture has no rid row; the statement brings that column in by itself.
  EXPECT_TRUE(sql.contains(U("demo_part.rid AS demo_part_rid"))) << sql.toStdString();
  EXPECT_TRUE(sql.contains(U("demo_part.dBuy AS demo_part_dBuy")));
  // simplified() folds blanks and line ends, so the check on the start doesn't depend on the
  // layout of the statement.
  const QString head = gen.Run(U("$voucher_head_sqlstring"));
  EXPECT_TRUE(head.simplified().startsWith(U("SELECT DISTINCT "))) << head.toStdString();
  EXPECT_TRUE(head.contains(U("AS demo_part_sKind")));
  // Of these only dBuy is a fixture row, and its section is 表体, whereas sKind, which is kept, has
  // 表头.
  for (const char* gone : {"AS demo_part_rid", "AS demo_part_orderno", "AS demo_part_iRecno", "AS demo_part_nReserve", "AS demo_part_dBuy"})
    EXPECT_FALSE(head.contains(U(gone))) << gone;
  // No key element: the record number.
  auto rows = Elements();
  for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(U("sys_element_sIsAK")), U("否"));
  EXPECT_EQ(gen.Run(U("$ak_where"), rows), U("iRecno = $iRecno"));
  // Two keys of different types: the integer iQty is compared bare, the string sKind in quotes,
  // and the conditions are joined by AND in row order.
  rows->SetCellValue(2, rows->FieldIndex(U("sys_element_sIsAK")), U("是"));
  rows->SetCellValue(3, rows->FieldIndex(U("sys_element_sIsAK")), U("是"));
  EXPECT_EQ(gen.Run(U("$ak_where"), rows), U("iQty = $iQty AND sKind = '$sKind'"));
  // A data type the generator doesn't know must end in an error, not in a statement with a guessed
  // type.
  rows->SetCellValue(0, rows->FieldIndex(U("sys_element_sDataType")), U("不知道"));
  TGen fresh;
  EXPECT_THROW(fresh.Run(U("$sql_string"), rows), EVelError);
}

TEST(ScriptGenerator, ErrorsLeaveNoScript) {
  struct TCase {
    const char* Template;
    const char* Message;
  } cases[] = {
      {"gen:gaf\na\nb\nend_gen", "生成GAF脚本的循环体必须由三行构成。"},
      {"gen:gaf\na\nb\nc\nd\nend_gen", "生成GAF脚本的循环体必须由三行构成。"},
      {"gen:gbf\na\nend_gen", "生成GBF脚本的循环体必须由三行构成。"},
      {"gen:columns\na\nend_gen", "找不到 columns 的处理程序，无法进行脚本的生成。"},
  };
  for (const TCase& c : cases) {
    TGen gen;
    try {
      gen.Run(U(c.Template));
      // Reached only if Run returns without throwing, which would otherwise pass unnoticed by the
      // message check.
      ADD_FAILURE() << c.Template;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), U(c.Message));
    }
    // Checked after the catch, so a loop error found midway must not leave a partial script
    // behind.
    EXPECT_FALSE(QFile::exists(gen.Dir.filePath(U("out.txt")))) << c.Template;
  }
  // Gen is called directly because Run would first write a template, and this case needs an empty
  // folder.
  TGen none;
  try {
    none.Generator.Gen(U("x"), none.Dir.filePath(U("out.txt")), Elements());
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("未能发现模板文件，不能进行脚本的生成。"));
  }
}

TEST(ScriptGenerator, ChoicesOfTemplateAndDateColumn) {
  QStringList asked;
  QString answer;
  bool ok = true;
  // Stands in for the user: it records each question as caption, prompt and items, hands back
  // answer, and returns ok, where false means cancelled. It holds the locals by reference, so it
  // must not stay installed after they are gone.
  SetVelScriptGenChoice([&](const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value) {
    asked << Caption + U("|") + Prompt + U("|") + Items.join(u',');
    Value = answer;
    return ok;
  });
  {
    // One template, one date column: nothing asked.
    TGen gen;
    auto rows = Elements();
    EXPECT_EQ(gen.Run(U("gen:date_query_node\n$date_fieldname\nend_gen"), rows), U("dBuy"));
    // With dBuy turned into a string only hCDate is still a date, and that one is not offered: the
    // loop gives no line and asks nothing.
    rows->SetCellValue(4, rows->FieldIndex(U("sys_element_sDataType")), U("字符串"));
    EXPECT_EQ(gen.Run(U("gen:date_query_node\n$date_fieldname\nend_gen"), rows), QString());
    EXPECT_TRUE(asked.isEmpty());
  }
  {
    // Two date columns: asked by caption.
    TGen gen;
    auto rows = Elements();
    // iQty becomes the second date column. The question lists captions in row order, and the
    // chosen caption 采购日期 is turned back into the field name dBuy.
    rows->SetCellValue(2, rows->FieldIndex(U("sys_element_sDataType")), U("日期"));
    answer = U("采购日期");
    EXPECT_EQ(gen.Run(U("gen:date_query_node\n$date_fieldname\nend_gen"), rows), U("dBuy"));
    EXPECT_EQ(asked, QStringList{U("字段选择(演示-备件)|请选择一个字段用来产生分类树中的查询节点:|数量,采购日期")});
    // Cancelling the column choice drops only the loop's lines; the run itself goes on without an
    // error.
    ok = false;
    EXPECT_EQ(gen.Run(U("gen:date_query_node\n$date_fieldname\nend_gen"), rows), QString());
  }
  {
    // Two templates: the chosen one; cancelled writes nothing.
    asked.clear();
    TGen gen;
    gen.Template("业务功能-单据.txt", AnsiEncode(U("单据")));
    // A UTF-8 template with its byte-order mark.
    gen.Template("业务功能-实体.txt", QByteArray("\xEF\xBB\xBF") + U("实体 $function_name").toUtf8());
    // The block before left ok at false, which would cancel this choice too.
    ok = true;
    // Templates are offered and chosen by file name without the .txt ending.
    answer = U("业务功能-实体");
    gen.Generator.Gen(U("演示-备件"), gen.Dir.filePath(U("out.txt")), Elements());
    EXPECT_EQ(asked, QStringList{U("模板(演示-备件)|请选择一个模板文件：|业务功能-单据,业务功能-实体")});
    QFile out(gen.Dir.filePath(U("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The script is written in the ANSI encoding although the chosen template is UTF-8; the mark
    // is gone, and the single line ends in CR LF though the template has no line end.
    EXPECT_EQ(out.readAll(), AnsiEncode(U("实体 备件\r\n")));
    out.close();
    ok = false;
    // Another file name is used because out.txt already exists from the run above.
    gen.Generator.Gen(U("演示-备件"), gen.Dir.filePath(U("none.txt")), Elements());
    EXPECT_FALSE(QFile::exists(gen.Dir.filePath(U("none.txt"))));
  }
  SetVelScriptGenChoice(nullptr);
}

}  // namespace ScriptGenerator
