#pragma once
// The barcode rules of scanning and single-item capture: parts
// "[caption:width]" in order; text outside brackets is ignored, a "["
// always starts a new part (an unfinished one is dropped) and a part
// without ":" is ignored. Each caption becomes the field name of the
// first element whose caption equals it ignoring capitals, else stays as
// it is. A scan is cut by position: each part with a numeric width > 0
// that starts within the code takes that many characters (fewer at its
// end) and moves on; other parts set nothing and do not move.
#include "core/VelCollections.h"

#include <QPair>
#include <QString>
#include <QVector>

class TVelParameters;

class TVelBarCodeCutter {
public:
  // Elements: (caption, field name) of the function's default data, in order.
  void SetRule(const QString& Rule, const QVector<QPair<QString, QString>>& Elements = {});
  const TVelKeyValues& Parts() const { return FParts; }
  bool IsEmpty() const { return FParts.Count() == 0; }
  // The parts cut from Code into Values.
  void Cut(const QString& Code, TVelParameters& Values) const;

private:
  TVelKeyValues FParts;  // field name = width text
};
