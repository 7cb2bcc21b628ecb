/*
 * Exercises the schema's model classes directly, without a server or a script that builds. The
 * tests cover the conversion of Chinese keywords to enum values, the lists that look up their
 * entries by name, copying with Assign, the parsing of capture mappings and the checks at the
 * start of Initialize. Two helpers serve them: one turns a thrown error into text that can be
 * compared, the other makes a ready element. Most list tests add an entry, add it again in other
 * capitals and check the message.
 */
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"

#include <gtest/gtest.h>

namespace {

// Runs the callable and returns the message of the EVelError it throws. An exception of another
// type passes through and fails the test.
template <typename F>
QString ErrorOf(F&& f) {
  try {
    f();
  } catch (const EVelError& e) {
    return e.Message();
  }
  // A marker instead of an empty string, so that a call that did not throw cannot be mistaken for
  // an error without a message.
  return QStringLiteral("<no error>");
}

// The full name joins table and field with an underscore, so t and code give t_code, the key the
// element is found by. With ak set, the field takes part in UniqueString.
std::unique_ptr<TVelElementInfo> Element(const QString& table, const QString& field, const QString& type,
                                         bool ak = false) {
  auto e = std::make_unique<TVelElementInfo>();
  e->SetTableName(table);
  e->SetFieldName(field);
  e->SetFullName(table + QLatin1Char('_') + field);
  e->SetDataType(type);
  e->SetIsAK(ak);
  return e;
}

}  // namespace

// Each word goes through all four readers. A reader that does not know the word must return its
// default instead of failing, so 合计 sets the sum type and leaves alignment, sort and style at
// their defaults. Matching is exact: 居中 with a trailing blank falls back to left.
TEST(SchemaModel, TextConversions) {
  struct Case {
    const char* text;
    TVelAlignment align;
    TVelSortMarker sort;
    TVelFooterValueType sum;
    TVelFormRenderStyle style;
  } cases[] = {
      {"左对齐", taLeftJustify, smNoneEh, fvtNon, frsNormal}, {"右对齐", taRightJustify, smNoneEh, fvtNon, frsNormal},
      {"居中", taCenter, smNoneEh, fvtNon, frsNormal},        {"升序", taLeftJustify, smUpEh, fvtNon, frsNormal},
      {"降序", taLeftJustify, smDownEh, fvtNon, frsNormal},   {"合计", taLeftJustify, smNoneEh, fvtSum, frsNormal},
      {"平均", taLeftJustify, smNoneEh, fvtAvg, frsNormal},   {"计数", taLeftJustify, smNoneEh, fvtCount, frsNormal},
      {"多卡片", taLeftJustify, smNoneEh, fvtNon, frsMultiPage}, {"", taLeftJustify, smNoneEh, fvtNon, frsNormal},
      {"居中 ", taLeftJustify, smNoneEh, fvtNon, frsNormal},  {"公式", taLeftJustify, smNoneEh, fvtNon, frsNormal},
  };
  for (const auto& c : cases) {
    const QString t = QString::fromUtf8(c.text);
    EXPECT_EQ(StrToAlignment(t), c.align) << c.text;
    EXPECT_EQ(StrToSortMarker(t), c.sort) << c.text;
    EXPECT_EQ(StrToSumType(t), c.sum) << c.text;
    EXPECT_EQ(StrToFormRenderStyle(t), c.style) << c.text;
  }
  // The writers give back what the readers take.
  for (TVelAlignment a : {taLeftJustify, taRightJustify, taCenter}) EXPECT_EQ(StrToAlignment(AlignmentToStr(a)), a);
  EXPECT_EQ(SortMarkerToStr(smUpEh), QStringLiteral("升序"));
  EXPECT_EQ(SortMarkerToStr(smDownEh), QStringLiteral("降序"));
  EXPECT_EQ(SortMarkerToStr(smNoneEh), QString());
  EXPECT_EQ(SumTypeToStr(fvtCount), QStringLiteral("计数"));
  // These two kinds have no word of their own. They are written as empty text, which StrToSumType
  // reads back as fvtNon, so they do not survive a round trip.
  EXPECT_EQ(SumTypeToStr(fvtFieldValue), QString());
  EXPECT_EQ(SumTypeToStr(fvtStaticText), QString());
}

// Parts are counted from 0 and trimmed. An index outside the path, here 3 for three parts or -1,
// gives an empty string and no error.
TEST(SchemaModel, GetPathPart) {
  EXPECT_EQ(GetPathPart(QStringLiteral("a\\b\\c"), 1), QStringLiteral("b"));
  EXPECT_EQ(GetPathPart(QStringLiteral("a\\ b \\c"), 1), QStringLiteral("b"));
  EXPECT_EQ(GetPathPart(QStringLiteral("a\\b\\c"), 3), QString());
  EXPECT_EQ(GetPathPart(QStringLiteral("a\\b\\c"), -1), QString());
}

TEST(SchemaModel, ElementsKeyedByFullNameIgnoringCapitals) {
  TVelDataInfo data;
  data.AddElement(Element("t", "code", "字符串"));
  // The message shows the spelling of the rejected element, T_CODE, not that of the stored t_code.
  EXPECT_EQ(ErrorOf([&] { data.AddElement(Element("T", "CODE", "字符串")); }),
            QStringLiteral("列 T_CODE 在Element中已经存在。"));
  EXPECT_EQ(data.ElementCount(), 1);
  data.AddElement(Element("t", "name", "字符串"));
  EXPECT_EQ(data.FindElement(QStringLiteral("T_Name")), data.Element(1));
  EXPECT_EQ(data.FindElement(QStringLiteral("t_none")), nullptr);
  // Returns 0 for the element in first place, and -1 once the name is gone.
  EXPECT_EQ(data.DeleteElement(QStringLiteral("T_CODE")), 0);
  EXPECT_EQ(data.DeleteElement(QStringLiteral("t_code")), -1);
  EXPECT_EQ(data.ElementCount(), 1);
}

TEST(SchemaModel, UniqueString) {
  TVelDataInfo data;
  data.AddElement(Element("t", "name", "字符串"));
  // Without a key field the condition is false for every row, so a statement that uses it matches
  // nothing instead of the whole table.
  EXPECT_EQ(data.UniqueString(), QStringLiteral(" WHERE 1 = 0 "));
  data.AddElement(Element("t", "code", "字符串", true));
  data.AddElement(Element("t", "year", "整数", true));
  // Only key fields appear, in the order they were added. The text field gets quotes around its $
  // placeholder, the integer field does not.
  EXPECT_EQ(data.UniqueString(), QStringLiteral(" WHERE t.code = '$code' AND t.year = $year"));
}

TEST(SchemaModel, FormsGridsAndParameters) {
  TVelFormInfo form;
  form.SetName(QStringLiteral("GAF"));
  // Four edits in two alternating groups: each group is listed once, in the order of its first
  // appearance, so 其他 is group 1.
  for (const char* g : {"基本", "其他", "基本", "其他"}) {
    auto e = std::make_unique<TVelEditInfo>();
    // EditCount is read before the edit is added, which gives the names f0 to f3.
    e->SetName(QStringLiteral("f%1").arg(form.EditCount()));
    e->SetGroup(QString::fromUtf8(g));
    form.AddEdit(std::move(e));
  }
  EXPECT_EQ(form.GroupCount(), 2);
  EXPECT_EQ(form.Group(1), QStringLiteral("其他"));
  auto dup = std::make_unique<TVelEditInfo>();
  dup->SetName(QStringLiteral("F1"));
  EXPECT_EQ(ErrorOf([&] { form.AddEdit(std::move(dup)); }), QStringLiteral("控件 F1 在窗体 GAF 中已经存在。"));
  EXPECT_EQ(form.FindEdit(QStringLiteral("f3")), form.Edit(3));

  TVelFormInfos forms;
  // The key is the one passed to Add; the form itself has no name here.
  forms.Add(QStringLiteral("GBF"), std::make_unique<TVelFormInfo>());
  EXPECT_EQ(ErrorOf([&] { forms.Add(QStringLiteral("gbf"), std::make_unique<TVelFormInfo>()); }),
            QStringLiteral("键gbf已经存在于当前列表中"));
  // A form that is missing comes back as a null pointer, while a missing grid below raises an
  // error. Callers have to check the form themselves.
  EXPECT_NE(forms.GBF(), nullptr);
  EXPECT_EQ(forms.GAF(), nullptr);

  TVelGridInfos grids;
  // An empty list has its own message. Once a grid exists, the messages further down name the grid
  // that is missing.
  EXPECT_EQ(ErrorOf([&] { grids.Default(); }), QStringLiteral("未找到当前功能的GRID定义信息。"));
  EXPECT_EQ(ErrorOf([&] { grids.VoucherHeader(); }), QStringLiteral("未找到当前功能的GRID定义信息。"));
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Other"));
  EXPECT_TRUE(grid->AllowSort());
  // Added out of order on purpose: the columns keep no index order until Sort is called.
  for (int index : {2, 0, 1}) {
    auto c = std::make_unique<TVelGridColumnInfo>();
    c->SetFullName(QStringLiteral("t_c%1").arg(index));
    c->SetIndex(index);
    grid->AddColumn(std::move(c));
  }
  auto col = std::make_unique<TVelGridColumnInfo>();
  col->SetFullName(QStringLiteral("T_C0"));
  EXPECT_EQ(ErrorOf([&] { grid->AddColumn(std::move(col)); }), QStringLiteral("GRID列 T_C0 已经存在。"));
  grid->Sort();
  EXPECT_EQ(grid->Column(0)->FullName(), QStringLiteral("t_c0"));
  EXPECT_EQ(grid->Column(2)->FullName(), QStringLiteral("t_c2"));
  // Lookup by name must still hit the right column after Sort has moved them.
  EXPECT_EQ(grid->FindColumn(QStringLiteral("T_C2")), grid->Column(2));
  // Ownership passes to the list, so the local pointer is empty from here on.
  grids.Add(std::move(grid));
  EXPECT_EQ(ErrorOf([&] { grids.Default(); }), QStringLiteral("未找到名称为“Default”的Grid定义"));
  EXPECT_EQ(ErrorOf([&] { grids.VoucherHeader(); }), QStringLiteral("未找到单据头GRID的定义信息。"));
  EXPECT_TRUE(grids.Exists(QStringLiteral("other")));
  EXPECT_EQ(grids.Find(QStringLiteral("OTHER"))->Name(), QStringLiteral("Other"));

  TVelParameterInfos params;
  auto p = std::make_unique<TVelParameterInfo>();
  p->SetName(QStringLiteral("Rate"));
  params.Add(std::move(p));
  auto p2 = std::make_unique<TVelParameterInfo>();
  p2->SetName(QStringLiteral("RATE"));
  EXPECT_EQ(ErrorOf([&] { params.Add(std::move(p2)); }), QStringLiteral("键RATE已经存在于当前列表中"));
  // The type was not set, so this also pins the default, ptBoolean.
  EXPECT_EQ(params.Find(QStringLiteral("rate"))->ParamType(), ptBoolean);
}

// Assign copies what an action does and how it looks, but leaves group name, dependency and
// convention of the target alone. Both sides start with different values in these three, so an
// overwrite would show.
TEST(SchemaModel, AssignOfActionsAndColumns) {
  TVelActionInfo src;
  src.SetCaption(QStringLiteral("审核"));
  src.SetActionClassName(QStringLiteral("TVelAuditAction"));
  src.SetDefault(true);
  src.SetVisible(true);
  src.SetHint(QStringLiteral("h"));
  src.SetSession(QStringLiteral("s"));
  src.SetLogic(QStringLiteral("l"));
  src.SetFilter(QStringLiteral("f"));
  src.SetGroupName(QStringLiteral("g-src"));
  src.SetDependency(QStringLiteral("d-src"));
  src.SetConvention(QStringLiteral("c-src"));
  src.Parameters().Add(QStringLiteral("a"), QStringLiteral("1"));

  TVelActionInfo dst;
  dst.SetGroupName(QStringLiteral("g"));
  dst.SetDependency(QStringLiteral("d"));
  dst.SetConvention(QStringLiteral("c"));
  dst.Parameters().Add(QStringLiteral("old"), QStringLiteral("x"));
  dst.Assign(src);
  EXPECT_EQ(dst.Caption(), src.Caption());
  EXPECT_EQ(dst.ActionClassName(), src.ActionClassName());
  EXPECT_TRUE(dst.Default());
  EXPECT_TRUE(dst.Visible());
  EXPECT_EQ(dst.Filter(), QStringLiteral("f"));
  EXPECT_EQ(dst.Logic(), QStringLiteral("l"));
  // The parameters are replaced, not merged: the entry named old is gone. The remaining pair is
  // written as name=value with a carriage return behind it.
  EXPECT_EQ(dst.Parameters().Text(), QStringLiteral("a=1\r"));
  EXPECT_EQ(dst.GroupName(), QStringLiteral("g"));
  EXPECT_EQ(dst.Dependency(), QStringLiteral("d"));
  EXPECT_EQ(dst.Convention(), QStringLiteral("c"));

  TVelGridColumnInfo col;
  col.SetFullName(QStringLiteral("t_amount"));
  col.SetAlignment(taRightJustify);
  col.SetSumType(fvtSum);
  col.SetSortMarker(smDownEh);
  col.SetIsHyperlink(true);
  // The hyperlink is an action object nested in the column, and Assign has to carry its content
  // over too.
  col.HyperlinkInfo().SetActionClassName(QStringLiteral("TVelOpen"));
  TVelGridColumnInfo copy;
  copy.Assign(col);
  EXPECT_EQ(copy.FullName(), col.FullName());
  EXPECT_EQ(copy.Alignment(), taRightJustify);
  EXPECT_EQ(copy.SumType(), fvtSum);
  EXPECT_EQ(copy.SortMarker(), smDownEh);
  EXPECT_TRUE(copy.IsHyperlink());
  EXPECT_EQ(copy.HyperlinkInfo().ActionClassName(), QStringLiteral("TVelOpen"));
}

// A source may start with a sign, followed by $ for a field. For -$num the minus sets Reverse, the
// $ makes it a field and num remains; 1 has no $ and stays a constant. Only the leading $ is
// removed, so +$a$b becomes a$b. The type must be exactly 交互 to be interactive: an empty type, or
// 交互 with a trailing blank, means assignment.
TEST(SchemaModel, CaptureMappings) {
  TVelMappingInfos m;
  struct Case {
    const char* field;
    const char* source;
    const char* type;
    const char* wantSource;
    TVelMappingSourceKind kind;
    bool reverse;
    TVelMappingType mtype;
  } cases[] = {
      {"qty", "-$num", "交互", "num", mskField, true, mtInteractive},
      {"flag", "1", "", "1", mskConstant, false, mtAssign},
      {"code", "$sCode", "赋值", "sCode", mskField, false, mtAssign},
      {"x", "+$a$b", "交互 ", "a$b", mskField, false, mtAssign},
  };
  for (const auto& c : cases) {
    const TVelMappingInfo* info =
        m.AddMapping(QString::fromUtf8(c.field), QString::fromUtf8(c.source), QString::fromUtf8(c.type));
    EXPECT_EQ(info->FieldName(), QString::fromUtf8(c.field));
    EXPECT_EQ(info->Source(), QString::fromUtf8(c.wantSource)) << c.source;
    EXPECT_EQ(info->SourceKind(), c.kind) << c.source;
    EXPECT_EQ(info->Reverse(), c.reverse) << c.source;
    EXPECT_EQ(info->MappingType(), c.mtype) << c.source;
  }
  EXPECT_EQ(m.Count(), 4);
}

// The default data object is created on the first request and returned again afterwards, so merely
// asking for it changes the count from 0 to 1.
TEST(SchemaModel, DefaultDataObjectAndDataDictionaryLookups) {
  TVelFunctionSchema schema;
  EXPECT_EQ(schema.Datas().Count(), 0);
  TVelDataInfo* data = schema.DefaultDataObject();
  EXPECT_EQ(schema.Datas().Count(), 1);
  EXPECT_EQ(schema.DefaultDataObject(), data);
  data->SetTableName(QStringLiteral("crm_customer"));
  data->SetName(QStringLiteral("客户"));
  auto e = Element("crm_customer", "sKind", "分类");
  e->SetDataDicName(QStringLiteral("客户分类"));
  data->AddElement(std::move(e));
  EXPECT_EQ(schema.GetDataDicNameByFullName(QStringLiteral("CRM_CUSTOMER_SKIND")), QStringLiteral("客户分类"));
  EXPECT_EQ(schema.GetDataDicNameByFieldName(QStringLiteral("skind")), QStringLiteral("客户分类"));
  // An unknown field gives an empty name, not an error.
  EXPECT_EQ(schema.GetDataDicNameByFieldName(QStringLiteral("sName")), QString());
  EXPECT_EQ(schema.Datas().Find(QStringLiteral("客户")), data);
  EXPECT_EQ(schema.Datas().Find(QStringLiteral("供应商")), nullptr);
  EXPECT_EQ(schema.FunctionType(), ftEntity);
}

TEST(SchemaModel, InitializeChecksRootAndVersion) {
  TVelFunctionSchema schema;
  schema.Initialize(QStringLiteral(" \r\n\t "));  // blank: nothing built, no error
  EXPECT_EQ(schema.Datas().Count(), 0);
  EXPECT_EQ(ErrorOf([&] { schema.Grids().Default(); }), QStringLiteral("未找到当前功能的GRID定义信息。"));

  // Root name and version are compared strictly. A lower-case function root is refused before its
  // version matters, and the blank behind 4.31.02 is kept, which makes it an unknown version. A
  // missing attribute is reported as an empty version.
  struct Case {
    const char* xml;
    const char* error;
  } cases[] = {
      {"<function Version=\"4.31.02\"/>", "脚本错误，脚本根节点与要求的不相符。"},
      {"<Function Version=\"4.31.02 \"/>", "无法处理的脚本版本号：4.31.02 "},
      {"<Function/>", "无法处理的脚本版本号："},
      {"<Function Version=\"4.11.00\"/>", "无法处理的脚本版本号：4.11.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { schema.Initialize(QString::fromUtf8(c.xml)); }), QString::fromUtf8(c.error)) << c.xml;
  // The text of a parse error is not fixed here; the test only asks that it arrives as an
  // EVelError.
  EXPECT_NE(ErrorOf([&] { schema.Initialize(QStringLiteral("<Function")); }), QStringLiteral("<no error>"));
}
