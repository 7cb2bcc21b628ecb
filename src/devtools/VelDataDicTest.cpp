/*
 * Collects the dictionaries that the edits of a function's forms draw on, loads them together and
 * reports the ones that lack a definition, content or a reference.
 */
#include "devtools/VelDataDicTest.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"

QStringList TVelDataDicTest::DictionaryNames() const {
  QStringList names;
  // Without a function schema there is nothing to walk and the list is empty.
  if (!FFunctionSchema) return names;
  const TVelFormInfos& forms = FFunctionSchema->Forms();
  for (int f = 0; f < forms.Count(); ++f) {
    const TVelFormInfo* form = forms.GetItem(f);
    for (int i = 0; i < form->EditCount(); ++i) {
      const TVelEditInfo* e = form->Edit(i);
      // Several edits may share a dictionary; it is listed once, where it is first used.
      if (e->ProviderType() == dptDataDic && !e->Provider().isEmpty() && !names.contains(e->Provider())) names << e->Provider();
    }
  }
  return names;
}

void TVelDataDicTest::Test(const QString& TestObject) {
  TVelFunctionTest::Test(TestObject);
  const QStringList names = DictionaryNames();
  // The whole list is loaded before the loop asks for single items.
  FDataDicManager->Load(names);
  bool failed = false;
  for (const QString& name : names) {
    const TVelDataDicItem& item = FDataDicManager->GetItem(name);
    // The branches exclude each other, so a dictionary gets at most one finding, the earliest that
    // applies.
    if (item.IsAutoCreate) {
      ReportError(QStringLiteral("字典定义"), name, QStringLiteral("未进行字典的定义"));
    } else if (!item.CanNew && item.Count() == 0) {
      ReportError(QStringLiteral("字典内容定义"), name, QStringLiteral("当前字典没有内容，且不可以进行新增"));
      failed = true;
    } else if (item.Reference.isEmpty()) {
      ReportWarning(QStringLiteral("字典应用定义"), name, QStringLiteral("未定义字典引用"));
    }
  }
  if (!failed) ReportSuccess(QStringLiteral("数据字典测试"));
}
