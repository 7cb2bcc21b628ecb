/*
 * Checks how TVelEditInfo turns Chinese design texts into enum values and edit settings, and how
 * its copies and button list behave. SetDataType is the centre: it derives the edit kind and, for
 * some types, also a length limit, postfix or editor class, while leaving the rest as it was. The
 * tests therefore preset values first and look at what survives. The last two cover ownership:
 * Assign gives the target its own buttons, and the list keeps one button per caption.
 */
#include "base/VelError.h"
#include "definitions/VelEditUtils.h"

#include <gtest/gtest.h>

// Matching is on the whole text, so "等于 " with a trailing space gives mtNone. Unknown texts do not
// throw here, unlike in SetDataType. 模糊 and 精确 are second names for mtContains and mtEqual.
TEST(EditInfo, MatchTypeTexts) {
  struct Case {
    const char* text;
    TVelMatchType type;
  } cases[] = {{"包含", mtContains},         {"左边为", mtStartsWith}, {"右边为", mtEndsWith},
               {"大于", mtGreatThen},        {"大于等于", mtGreatThenOrEqual}, {"小于", mtLessThen},
               {"小于等于", mtLessThenOrEqual}, {"区间", mtRange},     {"等于", mtEqual},
               {"不等于", mtUnequal},        {"模糊", mtContains},     {"精确", mtEqual},
               {"", mtNone},                 {"等于 ", mtNone},        {"Equal", mtNone}};
  for (const auto& c : cases) EXPECT_EQ(StrToMatchType(QString::fromUtf8(c.text)), c.type) << c.text;
}

TEST(EditInfo, SetDataTypeDerivesTheEditKind) {
  struct Case {
    const char* name;
    TVelEditType kind;
    int maxLength;        // -1: unchanged (stays 7)
    const char* postfix;  // the postfix afterwards
    const char* editClass;
  } cases[] = {
      {"字符串", etString, -1, "", ""},        {"长字符串", etString, -1, "", ""},
      {"分类", etDropDown, -1, "", ""},        {"枚举", etDropDown, -1, "", ""},
      {"特征", etDropDown, -1, "", ""},        {"多项选择", etMultiChoice, -1, "", ""},
      {"网址", etUrl, -1, "", ""},             {"邮箱", etEmail, -1, "", ""},
      {"电话", etTelephone, -1, "", ""},       {"手机", etMobile, -1, "", ""},
      {"传真", etFax, -1, "", ""},             {"文本", etMemo, -1, "", ""},
      {"整数", etInteger, -1, "", ""},         {"数值", etFloat, -1, "", ""},
      {"浮点", etFloat, -1, "", ""},           {"比率", etFloat, -1, "%", ""},
      {"单价", etFloat, -1, "", ""},           {"数量", etFloat, -1, "", ""},
      {"金额", etCurrency, -1, "", ""},        {"日期", etDate, -1, "", ""},
      {"时间", etTime, -1, "", ""},            {"长时间", etString, 19, "", ""},
      {"二进制", etSpecial, -1, "", ""},       {"图片", etSpecial, -1, "", "TVelImageEdit"},
      {"富文本", etSpecial, -1, "", "TVelRichEdit"}, {"布尔", etEmail, -1, "", ""},
  };
  for (const auto& c : cases) {
    // A new object for each case, because postfix and editor class persist across SetDataType
    // calls and would leak from 比率 or 图片 into later rows.
    TVelEditInfo e;
    e.SetEditType(etEmail);  // the boolean type keeps this
    // 7 is a marker to detect changes: rows with -1 expect it back, and only 长时间 overwrites it,
    // with 19.
    e.SetMaxLength(7);
    e.SetDataType(QString::fromUtf8(c.name));
    EXPECT_EQ(e.EditType(), c.kind) << c.name;
    EXPECT_EQ(e.MaxLength(), c.maxLength < 0 ? 7 : c.maxLength) << c.name;
    EXPECT_EQ(e.Postfix(), QString::fromUtf8(c.postfix)) << c.name;
    EXPECT_EQ(e.EditClassName(), QString::fromUtf8(c.editClass)) << c.name;
    // Compares with DataTypeFromName, so this checks that the two agree on each name and not a
    // fixed enum value.
    EXPECT_EQ(e.DataType(), DataTypeFromName(QString::fromUtf8(c.name))) << c.name;
  }
}

TEST(EditInfo, SetDataTypeSpecialRules) {
  // A text with its editor dialog is a one-line edit without a length limit.
  TVelEditInfo memo;
  // Set before the data type because SetDataType looks at this flag when it derives the kind.
  // Without it 文本 gives etMemo and keeps the length; with it the 200 set below becomes 0.
  memo.SetShowEditor(true);
  memo.SetMaxLength(200);
  memo.SetDataType(QStringLiteral("文本"));
  EXPECT_EQ(memo.EditType(), etString);
  EXPECT_EQ(memo.MaxLength(), 0);

  // Earlier postfix and special class stay for other types.
  TVelEditInfo e;
  // Each call adds its own trait and the next does not clear it: 比率 leaves "%", 图片 leaves
  // TVelImageEdit, and 整数 changes only the type and kind.
  e.SetDataType(QStringLiteral("比率"));
  e.SetDataType(QStringLiteral("图片"));
  e.SetDataType(QStringLiteral("整数"));
  EXPECT_EQ(e.Postfix(), QStringLiteral("%"));
  EXPECT_EQ(e.EditClassName(), QStringLiteral("TVelImageEdit"));
  EXPECT_EQ(e.EditType(), etInteger);

  // An unknown name changes nothing.
  try {
    // Caught by hand so that the message can be compared; ADD_FAILURE reports the case where
    // nothing is thrown. The type and kind from 整数 must still be in place afterwards.
    e.SetDataType(QStringLiteral("Float"));
    ADD_FAILURE();
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("不可识别的数据类型：Float"));
  }
  EXPECT_EQ(e.DataType(), dtInteger);
  EXPECT_EQ(e.EditType(), etInteger);
}

TEST(EditInfo, AssignCopiesEverythingAndRebuildsButtons) {
  TVelEditInfo src;
  src.SetCaption(QStringLiteral("客户"));
  src.SetSearchable(true);
  src.SetShowEditor(true);
  src.SetIsAK(true);
  src.SetSumType(fvtAvg);
  src.SetProviderType(dptLookup);
  src.SetProvider(QStringLiteral("客户档案"));
  src.SetMatchType(mtRange);
  src.Mappings().Add(QStringLiteral("sCode"), QStringLiteral("code"));
  src.Colors().Add(QStringLiteral("作废"), QStringLiteral("clRed"));
  for (const char* cap : {"选择", "清除"}) {
    auto b = std::make_unique<TVelEditButtonInfo>(&src);
    // The caption is set before Add, since the list uses it as the key to recognise duplicates.
    b->SetCaption(QString::fromUtf8(cap));
    b->SetLogic(QStringLiteral("logic"));
    b->Parameters().Add(QStringLiteral("k"), QStringLiteral("v"));
    src.Buttons().Add(std::move(b));
  }

  TVelEditInfo dst;
  dst.Assign(src);
  // The target already holds two buttons at this point, and the count below must still be 2.
  dst.Assign(src);  // a second assign replaces, not appends
  EXPECT_EQ(dst.Caption(), src.Caption());
  EXPECT_TRUE(dst.Searchable());
  EXPECT_TRUE(dst.ShowEditor());
  EXPECT_TRUE(dst.IsAK());
  EXPECT_EQ(dst.SumType(), fvtAvg);
  EXPECT_EQ(dst.ProviderType(), dptLookup);
  EXPECT_EQ(dst.Provider(), src.Provider());
  EXPECT_EQ(dst.MatchType(), mtRange);
  EXPECT_EQ(dst.Mappings().Text(), src.Mappings().Text());
  EXPECT_EQ(dst.Colors().Text(), src.Colors().Text());
  ASSERT_EQ(dst.Buttons().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // Copied buttons are separate objects that point back to dst. One still tied to src would
    // refer to the wrong edit, and to a dead one once src is gone.
    EXPECT_EQ(dst.Buttons().GetItem(i)->EditInfo(), &dst);
    EXPECT_NE(dst.Buttons().GetItem(i), src.Buttons().GetItem(i));
    EXPECT_EQ(dst.Buttons().GetItem(i)->Caption(), src.Buttons().GetItem(i)->Caption());
    // The list's text ends every pair with a carriage return, the last one included, so the single
    // pair k and v reads "k=v\r".
    EXPECT_EQ(dst.Buttons().GetItem(i)->Parameters().Text(), QStringLiteral("k=v\r"));
  }
}

TEST(EditInfo, ButtonsKeyedByCaptionKeepTheFirst) {
  TVelEditInfo e;
  auto first = std::make_unique<TVelEditButtonInfo>(&e);
  first->SetCaption(QStringLiteral("Pick"));
  first->SetHint(QStringLiteral("first"));
  e.Buttons().Add(std::move(first));
  auto second = std::make_unique<TVelEditButtonInfo>(&e);
  second->SetCaption(QStringLiteral("PICK"));
  second->SetHint(QStringLiteral("second"));
  // Add takes ownership even when it does not keep the button. PICK equals Pick with case ignored,
  // so the second is dropped without an error and the first keeps its hint.
  e.Buttons().Add(std::move(second));
  EXPECT_EQ(e.Buttons().Count(), 1);
  EXPECT_TRUE(e.Buttons().Exists(QStringLiteral("pick")));
  EXPECT_EQ(e.Buttons().Find(QStringLiteral("pIck"))->Hint(), QStringLiteral("first"));
  // A caption that is not found gives null, whereas an index out of range throws: with one button,
  // only index 0 is valid.
  EXPECT_EQ(e.Buttons().Find(QStringLiteral("none")), nullptr);
  EXPECT_THROW(e.Buttons().GetItem(1), EVelListError);
}
