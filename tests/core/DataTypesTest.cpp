/*
 * Pins down the data type tables and the conversions built on them: names to types, types to
 * storage fields and back, entered text to field values, and generated samples. Most tests walk a
 * table of inputs and expected results. Refusals are checked by exception type or, through
 * VelErrorOf, by the exact message.
 */
#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "VelTestErrors.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(DataTypes, NamesAndAliases) {
  struct Case {
    QString name;
    TVelDataType type;
  };
  // Several names may share a type, as 整形 and 整数 do, so name to type to name need not return the
  // name it began with; only type to name to type is guaranteed.
  const Case cases[] = {
      {QStringLiteral("浮点"), dtFloat},       {QStringLiteral("数值"), dtFloat},
      {QStringLiteral("整形"), dtInteger},     {QStringLiteral("整数"), dtInteger},
      {QStringLiteral("百分比"), dtPercentage}, {QStringLiteral("布尔"), dtBoolean},
      {QStringLiteral("长时间"), dtDateTime},   {QStringLiteral("二进制"), dtBlob},
  };
  for (const auto& c : cases) EXPECT_EQ(DataTypeFromName(c.name), c.type) << c.name.toStdString();
  EXPECT_EQ(VelErrorOf([] { DataTypeFromName("Float"); }), QStringLiteral("不可识别的数据类型：Float"));
  // Every type's own name leads back to it.
  for (int t = 0; t < VelDataTypeCount; ++t)
    EXPECT_EQ(DataTypeFromName(DataTypeToName(TVelDataType(t))), TVelDataType(t));
  EXPECT_EQ(VelErrorOf([] { GetDataTypeInfo(TVelDataType(25)); }), QStringLiteral("无法获取数据类型 25 的相关信息。"));
}

TEST(DataTypes, TableColumns) {
  // Kind and storage are separate columns of the table: dtDate has a kind of its own yet is stored
  // as a wide string, whereas dtDateTime counts as a string in kind too.
  EXPECT_EQ(DataTypeToKind(dtDateTime), dtkString);
  EXPECT_EQ(DataTypeToKind(dtDate), dtkDate);
  EXPECT_EQ(DataTypeToFieldType(dtDate), TVelFieldType::ftWideString);
  EXPECT_EQ(DataTypeToFieldType(dtText), TVelFieldType::ftMemo);
  EXPECT_EQ(DataTypeToFieldType(dtCurrency), TVelFieldType::ftCurrency);
  EXPECT_TRUE(IsNumericDataType(dtBoolean));
  EXPECT_FALSE(IsNumericDataType(dtDate));
  EXPECT_TRUE(IsNumericTypeName(QStringLiteral("金额")));
  EXPECT_EQ(GetDataTypeScale(dtPrice), 12);
  EXPECT_EQ(GetDataTypeScale(dtCurrency), 2);
  EXPECT_EQ(GetDataTypeScale(dtDate), 0);
  EXPECT_EQ(GetDataTypeScale(dtInteger), 0);
}

TEST(DataTypes, FieldTypeToDataType) {
  // This is no inverse of DataTypeToFieldType: a date-time field becomes a plain string, narrower
  // numeric types widen, and 64-bit integers are refused.
  EXPECT_EQ(FieldTypeToDataType(TVelFieldType::ftDateTime), dtString);
  EXPECT_EQ(FieldTypeToDataType(TVelFieldType::ftSmallint), dtInteger);
  EXPECT_EQ(FieldTypeToDataType(TVelFieldType::ftBCD), dtFloat);
  EXPECT_EQ(FieldTypeToDataType(TVelFieldType::ftWideMemo), dtText);
  EXPECT_EQ(FieldTypeToDataType(TVelFieldType::ftBlob), dtBlob);
  EXPECT_EQ(VelErrorOf([] { FieldTypeToDataType(TVelFieldType::ftLargeint); }),
            QStringLiteral("无法转换的数据类型：") + VelFieldTypeName(TVelFieldType::ftLargeint));
}

TEST(DataTypes, ConvertRoundsHalvesToEven) {
  struct Case {
    TVelDataType type;
    QVariant in;
    int precision;
    QVariant out;
  };
  // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Currency keeps two
  // decimals whatever precision is passed, so 0.125 with 6 gives 0.12. A negative precision rounds
  // left of the point: 1250 with -2 is 12.5 hundreds, hence 1200. Ties are judged on the decimal
  // digits, since 2.675 gives 2.68 although its nearest double lies just below the half. Text that
  // is no number becomes 0.
  const Case cases[] = {
      {dtInteger, "2.5", 0, qlonglong(2)},   {dtInteger, "3.5", 0, qlonglong(4)},
      {dtInteger, "-2.5", 0, qlonglong(-2)}, {dtInteger, "abc", 0, qlonglong(0)},
      {dtCurrency, "0.125", 6, 0.12},        {dtCurrency, "0.375", 0, 0.38},
      {dtFloat, "1.23456", 3, 1.235},        {dtQuantity, 2.5, 0, 2.0},
      {dtPrice, "1250", -2, 1200.0},         {dtFloat, "x", 2, 0.0},
      {dtCurrency, "2.675", 2, 2.68},        {dtFloat, 2.665, 2, 2.66},
  };
  for (const auto& c : cases) {
    const QVariant got = ConvertTextToFieldValue("c", "f", c.type, c.in, c.precision, 10);
    EXPECT_EQ(got, c.out) << int(c.type) << " " << c.in.toString().toStdString();
  }
  // Unlike unreadable text, a precision of 21 or a value beyond the 64-bit range is an error, not
  // a zero.
  EXPECT_THROW(ConvertTextToFieldValue("c", "f", dtFloat, "1", 21, 10), EVelConvertError);
  EXPECT_THROW(ConvertTextToFieldValue("c", "f", dtInteger, "1e30", 0, 10), EVelConvertError);
}

TEST(DataTypes, ConvertChecksLengthsAndDates) {
  EXPECT_EQ(VelErrorOf([] { ConvertTextToFieldValue(QStringLiteral("名称"), "name", dtString, QString(11, 'x'), 0, 10); }),
            QStringLiteral("当前字符串的长度为 11, 超过字段 名称(name) 的最大长度 10"));
  // Ten characters pass and eleven fail, so the limit is inclusive; dtText and dtPicture below
  // ignore it.
  EXPECT_EQ(ConvertTextToFieldValue("c", "f", dtFax, QString(10, 'x'), 0, 10).toString(), QString(10, 'x'));
  EXPECT_EQ(ConvertTextToFieldValue("c", "f", dtText, QString(500, 'x'), 0, 10).toString().size(), 500);
  // Dates are normalised to padded yyyy-mm-dd and refused when unreadable, but a time comes back
  // as typed.
  EXPECT_EQ(ConvertTextToFieldValue("c", "f", dtDate, "2013/3/5", 0, 10).toString(), "2013-03-05");
  EXPECT_THROW(ConvertTextToFieldValue("c", "f", dtDate, "x", 0, 10), EVelConvertError);
  EXPECT_EQ(ConvertTextToFieldValue("c", "f", dtTime, "1:2", 0, 10).toString(), "1:2");
  // Null and empty are different variants, and each must come through unchanged for every type.
  for (int t = 0; t < VelDataTypeCount; ++t) {
    EXPECT_TRUE(VarIsNull(ConvertTextToFieldValue("c", "f", TVelDataType(t), VarNull(), 0, 0)));
    EXPECT_TRUE(VarIsEmpty(ConvertTextToFieldValue("c", "f", TVelDataType(t), QVariant(), 0, 0)));
  }
  const QByteArray blob(300, 'b');
  EXPECT_EQ(ConvertTextToFieldValue("c", "f", dtPicture, blob, 0, 1).toByteArray(), blob);
}

TEST(DataTypes, SampleValues) {
  // The date pattern allows years 2000 to 2019 and days up to 28, so a matching sample exists in
  // every month.
  const QRegularExpression letters("^[A-Z]{3}$"), date("^20[01]\\d-(0[1-9]|1[0-2])-(0[1-9]|1\\d|2[0-8])$"),
      time("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$");
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(letters.match(GenerateSampleValue(dtText).toString()).hasMatch());
    const int n = GenerateSampleValue(dtCurrency).toInt();
    EXPECT_TRUE(n >= 0 && n <= 999);
    EXPECT_TRUE(date.match(GenerateSampleValue(dtDate).toString()).hasMatch());
    EXPECT_TRUE(time.match(GenerateSampleValue(dtTime).toString()).hasMatch());
    const QStringList dt = GenerateSampleValue(dtDateTime).toString().split(' ');
    ASSERT_EQ(dt.size(), 2);
    EXPECT_TRUE(date.match(dt[0]).hasMatch() && time.match(dt[1]).hasMatch());
  }
  EXPECT_TRUE(VarIsEmpty(GenerateSampleValue(dtBoolean)));
  EXPECT_TRUE(VarIsEmpty(GenerateSampleValue(dtRichText)));
}
