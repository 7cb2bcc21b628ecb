#pragma once
// The data types of elements (fields) in the data dictionary, written in
// definition scripts and design rows by their Chinese names ("字符串",
// "金额", ...): the fixed table of 25 types with their storage kind,
// recordset field type and numeric flag, value conversion for storage, and
// sample values for automatic tests.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QVariant>

enum TVelDataType : int {
  dtString,
  dtClassify,
  dtEnum,
  dtProperty,
  dtLongString,
  dtMultiChoice,
  dtUrl,
  dtEmail,
  dtTelephone,
  dtMobile,
  dtFax,
  dtText,
  dtInteger,
  dtFloat,
  dtPercentage,
  dtPrice,
  dtQuantity,
  dtCurrency,
  dtDate,
  dtTime,
  dtDateTime,
  dtBlob,
  dtPicture,
  dtRichText,
  dtBoolean,
};
constexpr int VelDataTypeCount = 25;

enum TVelDataTypeKind : int { dtkString, dtkFloat, dtkInteger, dtkCurrency, dtkText, dtkDate, dtkTime, dtkBlob, dtkBoolean };

struct TVelDataTypeInfo {
  TVelDataType DataType;
  QString Name;
  bool IsNumeric;
  TVelFieldType FieldType;
  TVelDataTypeKind Kind;
};

// The table row of a data type; EVelConvertError for a value in no row.
const TVelDataTypeInfo& GetDataTypeInfo(TVelDataType DataType);
// The data type of a name: the aliases "浮点", "百分比", "整形" first, then
// the table's names, capitals ignored. EVelConvertError
// "不可识别的数据类型：" + Name when none matches.
TVelDataType DataTypeFromName(const QString& Name);
QString DataTypeToName(TVelDataType DataType);
TVelDataTypeKind DataTypeToKind(TVelDataType DataType);
bool IsNumericDataType(TVelDataType DataType);
bool IsNumericTypeName(const QString& Name);
TVelFieldType DataTypeToFieldType(TVelDataType DataType);
// Default decimals: 12 for the float kind, 2 for currency, 0 otherwise.
int GetDataTypeScale(TVelDataType DataType);
// The data type of a recordset field type read from a database;
// EVelConvertError "无法转换的数据类型：" + the type's name for the others
// (large integers among them).
TVelDataType FieldTypeToDataType(TVelFieldType FieldType);

// Converts an entered value for storage in an element. Null and Empty pass
// unchanged, and so do blobs, texts, times, date-times and booleans. Short
// texts are checked against MaxLength; integers are rounded to the even
// integer; floats to Precision decimals (-20..20), currency to 2, halves to
// the even digit; dates become "yyyy-MM-dd". Raises EVelConvertError with
// the user's message.
QVariant ConvertTextToFieldValue(const QString& Caption, const QString& FieldName, TVelDataType DataType,
                                 const QVariant& Value, int Precision, int MaxLength);

// A random value of the type for automatic tests (Empty for blobs and
// booleans).
QVariant GenerateSampleValue(TVelDataType DataType);
