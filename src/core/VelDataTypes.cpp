/*
 * Describes the data types through one constant table and turns entered values into the form that
 * is stored. Name, kind, numeric flag and field type are all read through GetDataTypeInfo, so a
 * type without a row raises in each of them. Conversion reads a number with DataTypeNumber, then
 * rounds it with RoundToEvenDecimals. Conversion and sample generation both test ranges of the
 * enum, so the order of TVelDataType in the header matters: a new type has to sit in the right run
 * as well as get a row.
 */
#include "core/VelDataTypes.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "base/VelVariant.h"
#include "core/utl_public.h"

#include <QRandomGenerator>
#include <cmath>

namespace VelDataTypes_cpp {

using DtField = TVelFieldType;

// The 25 rows, in the order names are searched.
const TVelDataTypeInfo DataTypeTable[VelDataTypeCount] = {
    {dtString, QStringLiteral("字符串"), false, DtField::ftWideString, dtkString},
    {dtClassify, QStringLiteral("分类"), false, DtField::ftWideString, dtkString},
    {dtEnum, QStringLiteral("枚举"), false, DtField::ftWideString, dtkString},
    {dtProperty, QStringLiteral("特征"), false, DtField::ftWideString, dtkString},
    {dtLongString, QStringLiteral("长字符串"), false, DtField::ftWideString, dtkString},
    {dtMultiChoice, QStringLiteral("多项选择"), false, DtField::ftWideString, dtkString},
    {dtUrl, QStringLiteral("网址"), false, DtField::ftWideString, dtkString},
    {dtEmail, QStringLiteral("邮箱"), false, DtField::ftWideString, dtkString},
    {dtTelephone, QStringLiteral("电话"), false, DtField::ftWideString, dtkString},
    {dtMobile, QStringLiteral("手机"), false, DtField::ftWideString, dtkString},
    {dtFax, QStringLiteral("传真"), false, DtField::ftWideString, dtkString},
    {dtText, QStringLiteral("文本"), false, DtField::ftMemo, dtkText},
    {dtInteger, QStringLiteral("整数"), true, DtField::ftInteger, dtkInteger},
    {dtFloat, QStringLiteral("数值"), true, DtField::ftFloat, dtkFloat},
    {dtPercentage, QStringLiteral("比率"), true, DtField::ftFloat, dtkFloat},
    {dtPrice, QStringLiteral("单价"), true, DtField::ftFloat, dtkFloat},
    {dtQuantity, QStringLiteral("数量"), true, DtField::ftFloat, dtkFloat},
    {dtCurrency, QStringLiteral("金额"), true, DtField::ftCurrency, dtkCurrency},
    {dtDate, QStringLiteral("日期"), false, DtField::ftWideString, dtkDate},
    {dtTime, QStringLiteral("时间"), false, DtField::ftWideString, dtkTime},
    {dtDateTime, QStringLiteral("长时间"), false, DtField::ftWideString, dtkString},
    {dtPicture, QStringLiteral("图片"), false, DtField::ftBlob, dtkBlob},
    {dtRichText, QStringLiteral("富文本"), false, DtField::ftBlob, dtkBlob},
    {dtBlob, QStringLiteral("二进制"), false, DtField::ftBlob, dtkBlob},
    {dtBoolean, QStringLiteral("布尔"), true, DtField::ftBoolean, dtkBoolean},
};

// A text read as a number with "." as the decimal point; 0 when it is none.
long double DataTypeNumber(const QVariant& value) {
  bool ok = false;
  const double d = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0;
}

// Rounds to `digits` decimals, halves to the even digit. Zero and more
// decimals round as the editors do (on the value's shortest text, so 2.675
// gives 2.68); fewer round to tens, hundreds, ... in extended precision.
double RoundToEvenDecimals(long double value, int digits) {
  if (digits < -20 || digits > 20)
    throw EVelConvertError(QStringLiteral("小数位数 %1 超出范围 -20..20。").arg(digits));
  if (digits >= 0) return VelRoundHalfEven(double(value), digits);
  // Powers of ten above 1 are exact; dividing by one keeps 1250 at 12.5 for -2 digits.
  const long double scale = std::pow(10.0L, -digits);
  // For 1250 and -2 digits the scale is 100 and this gives 12.5, which rounds to the even 12 and
  // returns 1200; 1350 gives 13.5, then 14, and returns 1400.
  const long double scaled = value / scale;
  // Beyond 2^63 every long double is an integer already.
  if (std::fabs(scaled) >= 9.2e18L) return double(value);
  const long double rounded = std::nearbyint(scaled);  // the default rounding mode rounds halves to even
  return double(rounded * scale);
}

// The upper bounds of bounded are exclusive: years run from 2000 to 2019 and months from 1 to 12.
// Days stop at 28 so that the date exists in every month, February included.
QString SampleDate(QRandomGenerator& r) {
  return QStringLiteral("%1-%2-%3")
      .arg(r.bounded(2000, 2020))
      .arg(r.bounded(1, 13), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(1, 29), 2, 10, QLatin1Char('0'));
}

// With exclusive upper bounds the result lies between 00:00:00 and 23:59:59, each part padded to
// two digits.
QString SampleTime(QRandomGenerator& r) {
  return QStringLiteral("%1:%2:%3")
      .arg(r.bounded(0, 24), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(0, 60), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(0, 60), 2, 10, QLatin1Char('0'));
}

}  // namespace VelDataTypes_cpp

using namespace VelDataTypes_cpp;

// Searches by value instead of indexing, because the rows do not follow the enum: dtPicture and
// dtRichText come before dtBlob in the table but after it in the enum. Using the enum value as an
// index would return the wrong row for them.
const TVelDataTypeInfo& GetDataTypeInfo(TVelDataType DataType) {
  for (const auto& row : DataTypeTable)
    if (row.DataType == DataType) return row;
  throw EVelConvertError(QStringLiteral("无法获取数据类型 %1 的相关信息。").arg(int(DataType)));
}

TVelDataType DataTypeFromName(const QString& Name) {
  // The aliases are absent from the table and work in one direction only: "浮点" is read as dtFloat,
  // but DataTypeToName(dtFloat) gives "数值".
  if (Name == QStringLiteral("浮点")) return dtFloat;
  if (Name == QStringLiteral("百分比")) return dtPercentage;
  if (Name == QStringLiteral("整形")) return dtInteger;
  for (const auto& row : DataTypeTable)
    if (row.Name.compare(Name, Qt::CaseInsensitive) == 0) return row.DataType;
  throw EVelConvertError(QStringLiteral("不可识别的数据类型：") + Name);
}

QString DataTypeToName(TVelDataType DataType) { return GetDataTypeInfo(DataType).Name; }

TVelDataTypeKind DataTypeToKind(TVelDataType DataType) { return GetDataTypeInfo(DataType).Kind; }

bool IsNumericDataType(TVelDataType DataType) { return GetDataTypeInfo(DataType).IsNumeric; }

bool IsNumericTypeName(const QString& Name) { return IsNumericDataType(DataTypeFromName(Name)); }

TVelFieldType DataTypeToFieldType(TVelDataType DataType) { return GetDataTypeInfo(DataType).FieldType; }

// Decides by kind, so percentage, price and quantity share the 12 decimals of dtFloat.
int GetDataTypeScale(TVelDataType DataType) {
  switch (DataTypeToKind(DataType)) {
    case dtkFloat: return 12;
    case dtkCurrency: return 2;
    default: return 0;
  }
}

// This does not reverse DataTypeToFieldType. dtCurrency maps to ftCurrency, which comes back as
// dtFloat, and dates and times come back as dtString, so a design type cannot be recovered from
// its field type.
TVelDataType FieldTypeToDataType(TVelFieldType FieldType) {
  switch (FieldType) {
    case DtField::ftString:
    case DtField::ftWideString:
    case DtField::ftDate:
    case DtField::ftTime:
    case DtField::ftDateTime: return dtString;
    case DtField::ftSmallint:
    case DtField::ftInteger: return dtInteger;
    case DtField::ftBoolean: return dtBoolean;
    case DtField::ftFloat:
    case DtField::ftCurrency:
    case DtField::ftBCD: return dtFloat;
    case DtField::ftBlob: return dtBlob;
    case DtField::ftMemo:
    case DtField::ftWideMemo: return dtText;
    default: throw EVelConvertError(QStringLiteral("无法转换的数据类型：") + VelFieldTypeName(FieldType));
  }
}

QVariant ConvertTextToFieldValue(const QString& Caption, const QString& FieldName, TVelDataType DataType,
                                 const QVariant& Value, int Precision, int MaxLength) {
  if (VarIsEmptyOrNull(Value) || DataType == dtBlob || DataType == dtPicture || DataType == dtRichText) return Value;
  // The run from dtString to dtFax holds the short texts. dtText lies just after it, so long text
  // skips the length check and leaves through the default case below.
  if (DataType >= dtString && DataType <= dtFax) {
    const QString text = VarToStr(Value);
    // The size counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two. A text of exactly MaxLength passes.
    if (text.size() > MaxLength)
      throw EVelConvertError(QStringLiteral("当前字符串的长度为 %1, 超过字段 %2(%3) 的最大长度 %4")
                                 .arg(text.size())
                                 .arg(Caption, FieldName)
                                 .arg(MaxLength));
    // The original variant is returned, not the text used for measuring, so a number entered in a
    // text field keeps its variant type.
    return Value;
  }
  switch (DataType) {
    case dtInteger: {
      // Halves go to the even integer: 2.5 becomes 2 and 3.5 becomes 4. Text that is no number is
      // stored as 0 without an error.
      const double i = RoundToEvenDecimals(DataTypeNumber(Value), 0);
      // Casting a double beyond the 64-bit range is undefined, so the limit is set a little below
      // 2^63, about 9.22e18, and larger values raise before the cast.
      if (std::fabs(i) >= 9.2e18)
        throw EVelConvertError(QStringLiteral("字段 %1(%2) 的值 %3 超出整数范围。").arg(Caption, FieldName, VarToStr(Value)));
      return QVariant(qlonglong(i));
    }
    case dtFloat:
    case dtPercentage:
    case dtPrice:
    case dtQuantity: return QVariant(RoundToEvenDecimals(DataTypeNumber(Value), Precision));
    // Currency has a fixed two decimals; the Precision argument is ignored here.
    case dtCurrency: return QVariant(RoundToEvenDecimals(DataTypeNumber(Value), 2));
    case dtDate: return QVariant(NormalizeDateText(VarToStr(Value)));
    default: return Value;
  }
}

QVariant GenerateSampleValue(TVelDataType DataType) {
  QRandomGenerator& r = *QRandomGenerator::global();
  // This run reaches one type further than the one in ConvertTextToFieldValue and takes in dtText,
  // so long texts also get three random capital letters.
  if (DataType >= dtString && DataType <= dtText) {
    QString s;
    for (int i = 0; i < 3; ++i) s += QChar('A' + r.bounded(26));
    return s;
  }
  // The numeric run from dtInteger to dtCurrency gets a whole number from 0 to 999, so samples for
  // floats and currency never have decimals.
  if (DataType >= dtInteger && DataType <= dtCurrency) return int(r.bounded(1000));
  switch (DataType) {
    case dtDate: return SampleDate(r);
    case dtTime: return SampleTime(r);
    case dtDateTime: return SampleDate(r) + QLatin1Char(' ') + SampleTime(r);
    default: return QVariant();
  }
}
