/*
 * Runs TVelBaseEditor against the demo database to check two services that need a real server:
 * drawing sequence numbers from a stored rule and loading data dictionaries. Both tests log on,
 * pass the logon to a small editor subclass and call it without any visible form.
 */
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelEditUtils.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelBaseEditor.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

namespace BaseEditorSuiteTest {

class TDicEditor : public TVelBaseEditor {
  VEL_CLASS(TDicEditor, TVelBaseEditor)
public:
  using TVelBaseEditor::TVelBaseEditor;
  // Notes each loaded dictionary, so a test can see which ones arrived and how often.
  void DataDicLoaded(TVelDataDicItem& Item) override { Loaded << Item.Name(); }
  QStringList Loaded;
};

class BaseEditorOnDemoTest : public TVelDemoSuiteTest {};

TEST_P(BaseEditorOnDemoTest, SequenceNumbersFollowEachOther) {
  // The rule's fixed T is followed by a counter of four digits, so the first draw gives T0001 and
  // the second T0002.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_sequenceno (sName, sTableName, sFieldName, sFormat, iLength) "
                                      "VALUES (?, '', '', ?, 4)"),
                       {QStringLiteral("测试单号"), QStringLiteral("T####")});
  TDicEditor editor(nullptr, nullptr);
  editor.SetGlobalParamstr(LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
  TVelEditInfo numbered;
  numbered.SetName(QStringLiteral("sVocno"));
  numbered.SetProvider(QStringLiteral("测试单号"));
  EXPECT_EQ(editor.GetSequenceNo(numbered), QStringLiteral("T0001"));
  EXPECT_EQ(editor.GetSequenceNo(numbered), QStringLiteral("T0002"));

  // Catches a message box the unknown rule may raise; the call itself returns an empty text.
  TVelDialogRecorder boxes;
  TVelEditInfo unknown;
  unknown.SetName(QStringLiteral("sOther"));
  unknown.SetProvider(QStringLiteral("没有的规则"));
  EXPECT_EQ(editor.GetSequenceNo(unknown), QString());
}

TEST_P(BaseEditorOnDemoTest, DictionariesLoadThroughATemporaryCache) {
  TDicEditor editor(nullptr, nullptr);
  editor.SetGlobalParamstr(LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
  TVelEditInfo e;
  e.SetName(QStringLiteral("sKind"));
  e.SetProviderType(dptDataDic);
  e.SetProvider(QStringLiteral("测试字典"));
  editor.AddEditInfo(e);
  editor.LoadDataDics();
  EXPECT_EQ(editor.Loaded, QStringList{QStringLiteral("测试字典")});
  // Loading without an assigned cache must not leave one behind in the editor.
  EXPECT_EQ(editor.DataDicManager(), nullptr);
}

VEL_INSTANTIATE_DB_TEST(BaseEditorOnDemoTest);

}  // namespace BaseEditorSuiteTest
