// The record form of 演示功能 → 编辑示例 on the demo suite (SQLite and
// PostgreSQL): filled, saved through the data object as the record dialog
// saves it, loaded again; typed dictionary values reach the dictionary; the
// query form's where text selects the rows a hand-written condition does.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "controls/VelMemoryEdit.h"
#include "core/cio_sys_data.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelEditValues.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelQueryEditor.h"
#include "editors/widgets/VelSessionDialog.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace SingleEditorSuiteTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kFunction = "演示功能-编辑示例";

// The source folder, found from the seed files the demo suite is made of.
QString SourceDir() { return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + SU("/../.."); }

class EditFormOnDemoTest : public TVelDemoSuiteTest {
protected:
  // The demo suite with the demo company's content, as velmor-suitegen
  // builds 试用帐套.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterSpecialEditClasses();
    TVelScriptManager admin;
    admin.SetGlobalParamstr(LogOn(SU("Admin"), SU("admin1")));
    admin.SetSkipUnknownActions(true);  // the record actions live above this layer
    admin.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-演示功能-编辑示例.txt"));
    TVelParameters g(LogOn(SU("demo"), SU("demo01")));
    g.SetValue(SU("功能信息.功能名称"), SU(kFunction));
    g.SetValue(SU("功能信息.数据名称"), SU("demo_edit"));
    g.SetValue(SU("数据信息.数据名称"), SU("demo_edit"));
    g.SetValue(SU("数据信息.表名"), SU("demo_edit"));
    Global = g.Str();
    Provider.SetGlobalParamstr(Global);
    Schema = Provider.Get(SU(kFunction));
    ASSERT_TRUE(Schema);
    ASSERT_TRUE(Schema->Forms().GAF());
    Cache.SetGlobalParamstr(Global);
  }

  int Insert(const QVariant& Session, QString& Message) {
    TVelParameters s(Session);
    s.SetValue(SU("会话信息.操作表名"), SU("demo_edit"));
    s.SetValue(SU("会话信息.操作名称"), SU("增加"));
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QVariant rstrs;
    return proxy.insert(Global, QVariant(), s.Str(), rstno, Message, rstrs);
  }

  QStringList DictionaryValues(const QString& Name) {
    TVelDataDicManager fresh;
    fresh.SetGlobalParamstr(Global);
    return fresh.GetItem(Name).Values();
  }

  QVariant Global;
  TVelFunctionSchemaProvider Provider;
  TVelFunctionSchemaPtr Schema;
  TVelDataDicManager Cache;
  TVelDialogRecorder Dialogs;
};

TEST_P(EditFormOnDemoTest, AFilledFormIsStoredAndLoadsBackWithItsNewDictionaryValue) {
  QWidget host, host2;
  TVelInputEditor editor(&host, Schema->Forms().GAF());
  editor.SetGlobalParamstr(Global);
  editor.SetDataDicManager(&Cache);
  editor.Initialize();
  editor.Reset();
  // Every edit kind of the form is there, in its three groups; the five
  // special edits are the real ones.
  EXPECT_EQ(editor.Containers().size(), 3u);
  for (const char* special : {"sPassword", "oPicture", "oRichText", "sAnswers", "sGrades"})
    EXPECT_TRUE(editor.SpecialEdit(SU(special))) << special;
  EXPECT_EQ(editor.GetValue(SU("sColor")).toString(), SU("红"));  // the default of the list-only dictionary
  EXPECT_EQ(editor.GetValue(SU("dDate")).toString(), VelValueText(VelToday()));
  auto* colour = qobject_cast<TVelMemoryEdit*>(editor.Control(SU("sColor")));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->Style(), csDropDownList);

  editor.SetValue(SU("sCode"), editor.GetSequenceNo(*editor.FindEditInfo(SU("sCode"))));
  EXPECT_EQ(editor.GetValue(SU("sCode")).toString(), SU("BJ0003"));  // after the two seeded rows
  editor.SetValue(SU("sName"), SU("O'Neil 的示例"));
  editor.SetValue(SU("sRegion"), SU("华北\\天津"));  // not in the dictionary yet
  editor.SetValue(SU("sColor"), SU("绿"));
  editor.SetValue(SU("nQty"), 4.0);
  editor.SetValue(SU("nPrice"), 2.5);
  editor.SetValue(SU("sMemo"), SU("备注"));
  editor.CalcFormulae();
  EXPECT_DOUBLE_EQ(editor.GetValue(SU("nAmount")).toDouble(), 10.0);
  ASSERT_TRUE(editor.Validate()) << Dialogs.Texts().join(u'|').toStdString();

  const QVariant session = editor.SessionParamstr();
  EXPECT_EQ(TVelParameters(session).GetValue(SU("会话信息.数据字典字符串")).toString(), SU("地区=华北\\天津\r"));
  QString message;
  ASSERT_EQ(Insert(session, message), 1) << message.toStdString();
  EXPECT_TRUE(DictionaryValues(SU("地区")).contains(SU("华北\\天津")));
  EXPECT_TRUE(DictionaryValues(SU("地区")).contains(SU("华北")));  // its level above

  // A second editor on the same cache hears of the value.
  TVelInputEditor second(&host2, Schema->Forms().GAF());
  second.SetGlobalParamstr(Global);
  second.SetDataDicManager(&Cache);
  second.Initialize();
  auto* region2 = qobject_cast<TVelMemoryEdit*>(second.Control(SU("sRegion")));
  ASSERT_TRUE(region2);
  EXPECT_LT(region2->Items()->IndexOf(SU("华北\\天津")), 0);
  editor.RefreshDataDics();
  EXPECT_GE(region2->Items()->IndexOf(SU("华北\\天津")), 0);

  // The stored row, read back as text, shows the same values.
  TVelRecordsetPtr row = Conn().Query(SU("SELECT * FROM demo_edit WHERE sCode = ?"), {SU("BJ0003")});
  ASSERT_EQ(row->RecordCount(), 1);
  row->First();
  TVelParameters stored;
  const QStringList fields = row->FieldNames();
  for (int f = 0; f < fields.size(); ++f)
    stored.SetValue(fields.at(f), row->IsNull(f) ? QVariant() : QVariant(VelValueText(row->Value(f))));
  second.SetSessionParamstr(stored.Str());
  for (int i = 0; i < editor.EditInfoCount(); ++i) {
    const TVelEditInfo* info = editor.GetEditInfo(i);
    if (info->EditType() == etSpecial) continue;
    EXPECT_EQ(VelValueText(second.GetValue(info->Name())), VelValueText(editor.GetValue(info->Name())))
        << info->Name().toStdString();
  }
}

TEST_P(EditFormOnDemoTest, OnlyDictionariesThatTakeNewValuesGrow) {
  TVelParameters s;
  s.SetValue(SU("sCode"), SU("BJ0100"));
  s.SetValue(SU("sName"), SU("字典"));
  s.SetValue(SU("会话信息.数据字典字符串"), SU("颜色=紫\r地区=西北\r地区=\r=空\r地区=a\\\\b"));
  QString message;
  ASSERT_EQ(Insert(s.Str(), message), 1) << message.toStdString();
  EXPECT_FALSE(DictionaryValues(SU("颜色")).contains(SU("紫")));
  EXPECT_TRUE(DictionaryValues(SU("地区")).contains(SU("西北")));
  EXPECT_FALSE(DictionaryValues(SU("地区")).contains(SU("a\\\\b")));  // an empty level is refused, the record kept
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM demo_edit WHERE sCode = 'BJ0100'")).toInt(), 1);
}

TEST_P(EditFormOnDemoTest, TheQueryFormSelectsWhatAHandWrittenConditionSelects) {
  TVelFormInfo* gbf = Schema->Forms().GBF();
  ASSERT_TRUE(gbf);
  EXPECT_EQ(gbf->Style(), frsMultiPage);
  Conn().ExecuteNative(SU("UPDATE demo_edit SET dDate = ? WHERE sCode = 'BJ0001'"), {QDate(2026, 1, 5)});
  Conn().ExecuteNative(SU("UPDATE demo_edit SET dDate = ? WHERE sCode = 'BJ0002'"), {QDate(2026, 2, 5)});
  QWidget host;
  TVelTabbedQueryEditor editor(&host, gbf);
  editor.SetGlobalParamstr(Global);
  editor.SetDataDicManager(&Cache);
  editor.Initialize();
  ASSERT_TRUE(editor.PageControl());
  EXPECT_EQ(editor.PageControl()->count(), 2);
  struct Case {
    std::vector<std::pair<const char*, QVariant>> Values;
    const char* HandWritten;
  };
  const Case cases[] = {
      {{{"demo_edit_dDate", SU("2026-01-01")}, {"demo_edit_dDate2", SU("2026-01-31")}},
       "dDate >= '2026-01-01' AND dDate <= '2026-01-31'"},
      {{{"demo_edit_dDate", SU("2026-02-01")}}, "dDate >= '2026-02-01'"},
      {{{"demo_edit_sName", SU("第二")}}, "sName LIKE '%第二%'"},
      {{{"demo_edit_nQty", 3.0}}, "nQty = 3"},
      {{{"demo_edit_sColor", SU("蓝")}}, "sColor = '蓝'"},
      {{{"demo_edit_sName", SU("O'Neil")}}, "sName = 'nobody'"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < editor.EditInfoCount(); ++i) editor.SetValue(editor.GetEditInfo(i)->Name(), QVariant());
    for (const auto& [name, value] : c.Values) editor.SetValue(SU(name), value);
    const QString where = editor.WhereString();
    SCOPED_TRACE(where.toStdString());
    const auto codes = [&](const QString& condition) {
      QStringList out;
      TVelRecordsetPtr rs = Conn().Query(SU("SELECT sCode FROM demo_edit WHERE ") + condition + SU(" ORDER BY sCode"));
      for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
      return out;
    };
    EXPECT_EQ(codes(where), codes(SU(c.HandWritten)));
  }
}

// A drop-down filled by a query offers the values the table holds when it
// is entered; a table name that is no plain name asks nothing.
TEST_P(EditFormOnDemoTest, QueryDropDownsSuggestTheStoredValues) {
  TVelFormInfo form;
  auto e = std::make_unique<TVelEditInfo>();
  e->SetName(SU("sName"));
  e->SetFieldName(SU("sName"));
  e->SetTableName(SU("demo_edit"));
  e->SetCaption(SU("名称"));
  e->SetEditType(etDropDown);
  e->SetProviderType(dptQuery);
  e->SetEnabled(true);
  e->SetVisible(true);
  e->SetAllowEmpty(true);
  form.AddEdit(std::move(e));
  QWidget host;
  TVelInputEditor editor(&host, &form);
  editor.SetGlobalParamstr(Global);
  editor.Initialize();
  auto* edit = qobject_cast<TVelMemoryEdit*>(editor.Control(SU("sName")));
  ASSERT_TRUE(edit);
  editor.EditEnter(edit);
  QStringList items;
  for (int i = 0; i < edit->count(); ++i) items << edit->itemText(i);
  items.sort();
  EXPECT_EQ(items, (QStringList{SU("第一条示例"), SU("第二条示例")}));
  EXPECT_TRUE(edit->_CanNew());

  editor.FindEditInfo(SU("sName"))->SetTableName(SU("demo_edit; DELETE FROM demo_edit"));
  editor.EditEnter(edit);
  EXPECT_EQ(edit->count(), 0);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM demo_edit")).toInt(), 2);
}

// The input dialog on the demo form, drawn into VELMOR_SCREENSHOT_DIR when
// that is set (the README's picture of the record form).
TEST_P(EditFormOnDemoTest, TheInputDialogShowsTheForm) {
  Tfrm_sys_session dialog;
  dialog.SetGlobalParamstr(Global);
  dialog.SetFormInfo(Schema->Forms().GAF());
  dialog.FormInit();
  EXPECT_TRUE(dialog.OwnsDataDicManager());
  dialog.InputEditor()->SetValue(SU("sName"), SU("第一条示例"));
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (!shots.isEmpty() && !IsPg()) {
    QDir().mkpath(shots);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(shots + SU("/edit-form.png")));
  }
}

VEL_INSTANTIATE_DB_TEST(EditFormOnDemoTest);

}  // namespace SingleEditorSuiteTest
