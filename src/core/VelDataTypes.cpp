#include "core/VelDataTypes.h"

#include "core/VelError.h"
#include "core/VelVariant.h"
#include "core/utl_public.h"

#include <QRandomGenerator>
#include <cmath>

namespace VelDataTypes_cpp {

using FT = TVelFieldType;

// The 25 rows, in the order names are searched.
const TVelDataTypeInfo DataTypeTable[VelDataTypeCount] = {
    {dtString, QStringLiteral("字符串"), false, FT::ftWideString, dtkString},
    {dtClassify, QStringLiteral("分类"), false, FT::ftWideString, dtkString},
    {dtEnum, QStringLiteral("枚举"), false, FT::ftWideString, dtkString},
    {dtProperty, QStringLiteral("特征"), false, FT::ftWideString, dtkString},
    {dtLongString, QStringLiteral("长字符串"), false, FT::ftWideString, dtkString},
    {dtMultiChoice, QStringLiteral("多项选择"), false, FT::ftWideString, dtkString},
    {dtUrl, QStringLiteral("网址"), false, FT::ftWideString, dtkString},
    {dtEmail, QStringLiteral("邮箱"), false, FT::ftWideString, dtkString},
    {dtTelephone, QStringLiteral("电话"), false, FT::ftWideString, dtkString},
    {dtMobile, QStringLiteral("手机"), false, FT::ftWideString, dtkString},
    {dtFax, QStringLiteral("传真"), false, FT::ftWideString, dtkString},
    {dtText, QStringLiteral("文本"), false, FT::ftMemo, dtkText},
    {dtInteger, QStringLiteral("整数"), true, FT::ftInteger, dtkInteger},
    {dtFloat, QStringLiteral("数值"), true, FT::ftFloat, dtkFloat},
    {dtPercentage, QStringLiteral("比率"), true, FT::ftFloat, dtkFloat},
    {dtPrice, QStringLiteral("单价"), true, FT::ftFloat, dtkFloat},
    {dtQuantity, QStringLiteral("数量"), true, FT::ftFloat, dtkFloat},
    {dtCurrency, QStringLiteral("金额"), true, FT::ftCurrency, dtkCurrency},
    {dtDate, QStringLiteral("日期"), false, FT::ftWideString, dtkDate},
    {dtTime, QStringLiteral("时间"), false, FT::ftWideString, dtkTime},
    {dtDateTime, QStringLiteral("长时间"), false, FT::ftWideString, dtkString},
    {dtPicture, QStringLiteral("图片"), false, FT::ftBlob, dtkBlob},
    {dtRichText, QStringLiteral("富文本"), false, FT::ftBlob, dtkBlob},
    {dtBlob, QStringLiteral("二进制"), false, FT::ftBlob, dtkBlob},
    {dtBoolean, QStringLiteral("布尔"), true, FT::ftBoolean, dtkBoolean},
};

// A text read as a number with "." as the decimal point; 0 when it is none.
long double TextToNumber(const QVariant& value) {
  bool ok = false;
  const double d = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0;
}

// Rounds to `digits` decimals, halves to the even digit, in extended precision.
double RoundToEven(long double value, int digits) {
  if (digits < -20 || digits > 20)
    throw EVelConvertError(QStringLiteral("小数位数 %1 超出范围 -20..20。").arg(digits));
  // Powers of ten above 1 are exact; dividing by one keeps 1250 at 12.5 for -2 digits.
  const long double scale = std::pow(10.0L, std::abs(digits));
  const long double scaled = digits >= 0 ? value * scale : value / scale;
  // Beyond 2^63 every long double is an integer already.
  if (std::fabs(scaled) >= 9.2e18L) return double(value);
  const long double rounded = std::nearbyint(scaled);  // the default rounding mode rounds halves to even
  return double(digits >= 0 ? rounded / scale : rounded * scale);
}

QString RandomDate(QRandomGenerator& r) {
  return QStringLiteral("%1-%2-%3")
      .arg(r.bounded(2000, 2020))
      .arg(r.bounded(1, 13), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(1, 29), 2, 10, QLatin1Char('0'));
}

QString RandomTime(QRandomGenerator& r) {
  return QStringLiteral("%1:%2:%3")
      .arg(r.bounded(0, 24), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(0, 60), 2, 10, QLatin1Char('0'))
      .arg(r.bounded(0, 60), 2, 10, QLatin1Char('0'));
}

}  // namespace VelDataTypes_cpp

using namespace VelDataTypes_cpp;

const TVelDataTypeInfo& GetDataTypeInfo(TVelDataType DataType) {
  for (const auto& row : DataTypeTable)
    if (row.DataType == DataType) return row;
  throw EVelConvertError(QStringLiteral("无法获取数据类型 %1 的相关信息。").arg(int(DataType)));
}

TVelDataType DataTypeFromName(const QString& Name) {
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

int GetDataTypeScale(TVelDataType DataType) {
  switch (DataTypeToKind(DataType)) {
    case dtkFloat: return 12;
    case dtkCurrency: return 2;
    default: return 0;
  }
}

TVelDataType FieldTypeToDataType(TVelFieldType FieldType) {
  switch (FieldType) {
    case FT::ftString:
    case FT::ftWideString:
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime: return dtString;
    case FT::ftSmallint:
    case FT::ftInteger: return dtInteger;
    case FT::ftBoolean: return dtBoolean;
    case FT::ftFloat:
    case FT::ftCurrency:
    case FT::ftBCD: return dtFloat;
    case FT::ftBlob: return dtBlob;
    case FT::ftMemo:
    case FT::ftWideMemo: return dtText;
    default: throw EVelConvertError(QStringLiteral("无法转换的数据类型：") + VelFieldTypeName(FieldType));
  }
}

QVariant ConvertTextToFieldValue(const QString& Caption, const QString& FieldName, TVelDataType DataType,
                                 const QVariant& Value, int Precision, int MaxLength) {
  if (VarIsEmptyOrNull(Value) || DataType == dtBlob || DataType == dtPicture || DataType == dtRichText) return Value;
  if (DataType >= dtString && DataType <= dtFax) {
    const QString text = VarToStr(Value);
    if (text.size() > MaxLength)
      throw EVelConvertError(QStringLiteral("当前字符串的长度为 %1, 超过字段 %2(%3) 的最大长度 %4")
                                 .arg(text.size())
                                 .arg(Caption, FieldName)
                                 .arg(MaxLength));
    return Value;
  }
  switch (DataType) {
    case dtInteger: {
      const double i = RoundToEven(TextToNumber(Value), 0);
      if (std::fabs(i) >= 9.2e18)
        throw EVelConvertError(QStringLiteral("字段 %1(%2) 的值 %3 超出整数范围。").arg(Caption, FieldName, VarToStr(Value)));
      return QVariant(qlonglong(i));
    }
    case dtFloat:
    case dtPercentage:
    case dtPrice:
    case dtQuantity: return QVariant(RoundToEven(TextToNumber(Value), Precision));
    case dtCurrency: return QVariant(RoundToEven(TextToNumber(Value), 2));
    case dtDate: return QVariant(NormalizeDateText(VarToStr(Value)));
    default: return Value;
  }
}

QVariant GenerateSampleValue(TVelDataType DataType) {
  QRandomGenerator& r = *QRandomGenerator::global();
  if (DataType >= dtString && DataType <= dtText) {
    QString s;
    for (int i = 0; i < 3; ++i) s += QChar('A' + r.bounded(26));
    return s;
  }
  if (DataType >= dtInteger && DataType <= dtCurrency) return int(r.bounded(1000));
  switch (DataType) {
    case dtDate: return RandomDate(r);
    case dtTime: return RandomTime(r);
    case dtDateTime: return RandomDate(r) + QLatin1Char(' ') + RandomTime(r);
    default: return QVariant();
  }
}
