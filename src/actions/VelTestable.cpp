/*
 * Makes a session parameter string for trying out a function, with one sample value per edit of a
 * form, picked by the edit's data kind.
 */
#include "actions/VelTestable.h"

#include "core/VelDataTypes.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"

QVariant MakeTestSessionParamstr(const TVelFunctionSchema* Schema) {
  const TVelFormInfo* form = Schema ? Schema->Forms().GAF() : nullptr;
  if (!form) return QVariant();
  TVelParameters p;
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* e = form->Edit(i);
    QVariant v;
    switch (DataTypeToKind(e->DataType())) {
      case dtkString:
      case dtkText: {
        QString text = QStringLiteral("测试");
        // With a maximum of 1 the text becomes "测"; a maximum of 0 or less leaves it whole.
        if (e->MaxLength() > 0) text = text.left(e->MaxLength());
        v = text;
        break;
      }
      case dtkInteger: v = 1; break;
      case dtkFloat:
      case dtkCurrency: v = 1.5; break;
      case dtkDate: v = QDate::currentDate(); break;
      case dtkTime: v = QTime(12, 0); break;
      case dtkBoolean: v = QStringLiteral("是"); break;
      // This continues the for loop, so a blob field gets no entry at all.
      case dtkBlob: continue;
    }
    p.SetValue(e->FieldName(), v);
  }
  return p.Str();
}
