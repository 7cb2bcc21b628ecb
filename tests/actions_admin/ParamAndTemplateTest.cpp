// The parameter dialog "系统参数维护" (editor by value rule, the four values
// it sends) and the business templates on the demo suite, on both engines:
// upload, content, download, names that would leave the folder.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "actions/widgets/VelTemplateManager.h"
#include "actions/widgets/sys_param_gaf_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "controls/VelMemoryEdit.h"
#include "definitions/VelScript.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// The hint enters as sHint, but the tests read it back as sDescr. sReference carries the editor
// rule and is not one of the four values that are sent.
QVariant Row(const char* reference, const char* value) {
  TVelParameters p;
  p.SetValue(T("sSystem"), T("系统管理"));
  p.SetValue(T("sName"), T("参数"));
  p.SetValue(T("sValue"), T(value));
  p.SetValue(T("sHint"), T("说明文字"));
  p.SetValue(T("sReference"), T(reference));
  return p.Str();
}

TEST(ParamDialogTest, TheRuleChoosesOneEditorAndFourValuesGoBack) {
  // The first four constants must keep the order of shown[] below, because each one is compared
  // with an index of that array. kNone is 4, which the loop over 0 to 3 never reaches, so the
  // "i=x" case demands that all four editors are hidden.
  enum { kText, kFloat, kInteger, kList, kNone };
  struct {
    const char* reference;
    const char* value;
    int editor;
    const char* sent;
  } const cases[] = {
      {"i=f", "12.5", kFloat, "12.5"},
      {"i=f", "abc", kFloat, "0"},  // shown as 0
      {"I=S", "Abc", kText, "Abc"},
      {"i=i", "42", kInteger, "42"},
      {"i=x", "kept?", kNone, ""},
      {"=a;b", "b", kList, "b"},
      {"x=a; b ;", "b", kList, "b"},
      {"x=a; b ;", "c", kList, "c"},  // a stored value that is no item stays
      {"", "free", kText, "free"},
  };
  for (const auto& t : cases) {
    Tfrm_sys_param_gaf form;
    form.SetSessionParamstr(Row(t.reference, t.value));
    // The form is never shown, so isVisible() would be false for each editor. isVisibleTo(&form)
    // tells whether the editor would appear once the form did.
    const bool shown[] = {form.edt_sValue_string->isVisibleTo(&form), form.edt_sValue_Float->isVisibleTo(&form),
                          form.edt_sValue_Integer->isVisibleTo(&form), form.prp_sValue->isVisibleTo(&form)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i], i == t.editor) << t.reference << " editor " << i;
    // The number editor and the list occupy the same rectangle, so either can stand in the other's
    // place.
    EXPECT_EQ(form.edt_sValue_Float->geometry(), form.prp_sValue->geometry());
    const TVelParameters sent(form.SessionParamstr());
    // The count rules out extra entries, such as the rule or the hint under its incoming name.
    EXPECT_EQ(sent.Count(), 4);
    EXPECT_EQ(sent.GetValue(T("sValue")).toString(), T(t.sent)) << t.reference << " " << t.value;
    EXPECT_EQ(sent.GetValue(T("sSystem")).toString(), T("系统管理"));
    EXPECT_EQ(sent.GetValue(T("sName")).toString(), T("参数"));
    EXPECT_EQ(sent.GetValue(T("sDescr")).toString(), T("说明文字"));
  }
  // The list offers the trimmed items; a picked item is sent.
  Tfrm_sys_param_gaf form;
  // The rule splits into "a", " b " and an empty tail; trimming and dropping the tail leaves two
  // items. "c" matches neither, hence index -1 until an item is picked.
  form.SetSessionParamstr(Row("x=a; b ;", "c"));
  ASSERT_EQ(form.prp_sValue->count(), 2);
  EXPECT_EQ(form.prp_sValue->itemText(1), T("b"));
  EXPECT_EQ(form.prp_sValue->currentIndex(), -1);
  form.prp_sValue->setCurrentIndex(0);
  EXPECT_EQ(TVelParameters(form.SessionParamstr()).GetValue(T("sValue")).toString(), T("a"));
}

class TemplateTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip raised in the base SetUp() only leaves that function, so without this check the code
    // below would run for a skipped engine.
    if (IsSkipped()) return;
    const QVariant admin = LogOn(T("Admin"), T("admin1"));
    ASSERT_TRUE(admin.isValid());
    TVelScriptManager scripts;
    scripts.SetSkipUnknownActions(true);
    scripts.SetGlobalParamstr(admin);
    for (const char* name : {"功能设计-系统管理-业务模板.txt", "功能设计-系统管理-业务模板选择.txt"}) {
      QFile f(T(VELMOR_TEST_SOURCE_DIR) + T("/data/Script/") + T(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
      scripts.Upload(QString::fromUtf8(f.readAll()));
    }
    TVelParameters global(admin);
    // The apostrophe would end an SQL literal if the system name were pasted into a statement
    // unescaped. The upload test reads the same text back from sSystem.
    global.SetValue(T("功能信息.所属系统"), T("销'售"));
    FManager.SetGlobalParamStr(global.Str());
    FManager.Initialize();
    ASSERT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  }
  // EXPECT is used because ASSERT needs a function returning void. The file is closed when f goes
  // out of scope, so the bytes are on disk before a caller uses the path.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = FFiles.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Declared before FManager, so the recorder exists before the manager is built and outlives it.
  TVelDialogRecorder FDialogs;
  TVelTemplateManager FManager;
  QTemporaryDir FFiles;
};

TEST_P(TemplateTest, UploadedFilesComeBackByteForByte) {
  static constexpr char raw[] = "PK\x03\x04\0\xff binary \r\n content";
  // The explicit length is needed because a plain conversion would stop at the zero byte and keep
  // four bytes. The array holds 25 with its terminator, so 24 are written.
  const QByteArray bytes(raw, sizeof raw - 1);  // with the zero byte inside
  const QString file = WriteFile(T("报价单.xlsx"), bytes);
  QVariant first;
  QVariant second;
  ASSERT_TRUE(FManager.Upload(file, first)) << FDialogs.Texts().join(u'|').toStdString();
  ASSERT_TRUE(FManager.Upload(file, second));  // the same file twice: two templates
  // Ordering by rid lets the first row be matched with the result of the first upload.
  const TVelRecordsetPtr rows = Conn().Query(T("SELECT rid, sTemplateName, sSystem FROM sys_template ORDER BY rid"));
  ASSERT_EQ(rows->RecordCount(), 2);
  rows->First();
  EXPECT_EQ(rows->AsString(1), T("报价单.xlsx"));
  EXPECT_EQ(rows->AsString(2), T("销'售"));
  const qint64 rid = rows->AsInteger(0);
  const TVelRecordsetPtr inserted = VarToRecordset(first);
  ASSERT_TRUE(inserted && !inserted->IsEmpty());
  inserted->First();
  EXPECT_EQ(inserted->AsInteger(T("sys_template_rid")), rid);

  QVariant content;
  ASSERT_TRUE(FManager.GetContent(rid, content));
  EXPECT_EQ(content.toByteArray(), bytes);
  EXPECT_FALSE(FManager.GetContent(rid + 100, content));  // no row: no content, no message
  EXPECT_TRUE(FDialogs.Texts().isEmpty());

  QTemporaryDir out;
  const QString target = out.filePath(T("报价单.xlsx"));
  WriteFile(T("unused"), {});
  // The target lies in a folder of its own, so the uploaded source of the same name cannot pass
  // for the download.
  ASSERT_TRUE(FManager.Download(rid, target));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), bytes);
  // A folder that cannot be written raises the file's error.
  EXPECT_THROW(FManager.Download(rid, out.filePath(T("no/such/folder/x.bin"))), EVelError);
  // An unreadable file is refused before anything is sent.
  QVariant none;
  EXPECT_THROW(FManager.Upload(FFiles.filePath(T("missing.doc")), none), EVelError);
}

// An empty result means the name is refused. A name with a path is not cut down to its last part:
// "../x.txt" gives "", not "x.txt". Both kinds of slash count on every platform, while surrounding
// blanks are merely trimmed.
TEST_P(TemplateTest, OnlyABaseNameBecomesAFileName) {
  struct {
    const char* name;
    const char* file;
  } const cases[] = {{"合同.docx", "合同.docx"}, {" a.txt ", "a.txt"}, {"../x.txt", ""}, {"a/b.txt", ""},
                     {"a\\b.txt", ""},        {"..", ""},               {"", ""}};
  for (const auto& t : cases) EXPECT_EQ(VelTemplateFileName(T(t.name)), T(t.file)) << t.name;
}

// TEST_P bodies run only once their suite is instantiated. The dialog test above is a plain TEST
// and needs no engine.
VEL_INSTANTIATE_DB_TEST(TemplateTest);

}  // namespace
