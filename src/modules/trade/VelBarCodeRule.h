#pragma once
// Barcodes of product labels built from a rule: literal text, one serial
// group "[##…#]" (the serial number with at least as many digits as the
// group has characters between its brackets, zero-padded) and bracket
// tokens replaced by the label's values:
//   公司代码  "用户单位.公司代码"     产品代码  sItemBarCode
//   批次号    sMakeno                 生产日期  dMakeDate "yyMMdd"
//   检验日期  dCheckDate "yyMMdd"     有效期    dSterileEndDate "yyyyMM"
//   包装代码  sPackageCode            校验码    the check digit of the text
//                                               before it
//   any other token: itself with YYYY, YY, MM, DD, hh, mm, ss replaced by
//   the parts of the production date.
// Token names compare ignoring capitals; an empty or unreadable date is
// the clock's now (VelNow). The check digit is the GS1 one (weights 3, 1,
// 3, … from the rightmost digit), so EAN-13 and ITF codes made from a rule
// scan.
#include <QString>

class TVelParameters;

class TVelBarCodeRule {
public:
  // The first serial group replaced; the rule unchanged without one.
  static QString ExpandSerialNo(const QString& Rule, qint64 SerialNo);
  // The whole rule for one serial number; raises
  // "条码规则定义错误，通配符中不能包括[" for a "[" inside a token.
  static QString ExpandBarCodeRule(const QString& Rule, qint64 SerialNo, const TVelParameters& Values);
  // The check digit of the digits ending Text (up to its last non-digit).
  static QString CalcCheckDigit(const QString& Text);
};
