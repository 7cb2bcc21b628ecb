// "业务条款" and the quantity buttons of 销售管理 → 合同 on the demo suite
// (SQLite and PostgreSQL), run from the contract's record form through the
// edit buttons its design gives: codes picked, added, changed and deleted
// through the business server, the refusals and the button states.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelArticleEditor.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelUnitConvertion.h"
#include "editors/widgets/sys_article_editor_frm.h"
#include "editors/widgets/sys_unit_convertion_frm.h"
#include "editors/widgets/sys_uom_convert_frm.h"
#include "platform/ado/VelConnection.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ArticleEditorSuiteTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kFunction = "销售管理-合同";

// Climbs two levels from the folder of the first seed file, so the seeds must lie exactly that
// deep below the folder that holds data/demo.
QString SourceDir() { return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + SU("/../.."); }

// Builds a record form's editor without showing the form: an administrator uploads the function
// design, a demo user's session reads it back as a schema, and TVelInputEditor is set up on the
// form taken from that schema. Tests then click edit buttons through the editor or open the clause
// form directly, and the recorder answers the dialogs.
class ArticleEditorOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // GoogleTest's skip and assert macros leave just the function they stand in, so a skipped or
    // failed base setup returns here and has to be caught before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Buttons name their action class as text, so the classes must be registered before a button
    // runs.
    VelClassRegistry().RegisterClass<TVelArticleEditor>();
    VelClassRegistry().RegisterClass<TVelUnitConvertion>();
    VelClassRegistry().RegisterClass<TVelUomConvert>();
    TVelScriptManager admin;
    admin.SetGlobalParamstr(LogOn(SU("Admin"), SU("admin1")));
    admin.SetSkipUnknownActions(true);  // the record actions live above this layer
    // The design has to be stored before Provider.Get asks for it below.
    admin.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-销售管理-合同.txt"));
    TVelParameters g(LogOn(SU("demo"), SU("demo01")));
    g.SetValue(SU("功能信息.功能名称"), SU(kFunction));
    g.SetValue(SU("功能信息.所属系统"), SU("销售管理"));
    g.SetValue(SU("数据信息.数据名称"), SU("sal_contract"));
    g.SetValue(SU("数据信息.表名"), SU("sal_contract"));
    // From here on the editor, the provider, the cache and the forms share these parameters, which
    // carry the demo logon as well as the function and table names.
    Global = g.Str();
    Cache.SetGlobalParamstr(Global);
    Provider.SetGlobalParamstr(Global);
    Schema = Provider.Get(SU(kFunction));
    ASSERT_TRUE(Schema && Schema->Forms().GAF());
    // The editor receives a pointer into the schema, so the Schema member has to stay alive as
    // long as the editor does.
    Editor = std::make_unique<TVelInputEditor>(&Host, Schema->Forms().GAF());
    Editor->SetGlobalParamstr(Global);
    Editor->SetDataDicManager(&Cache);
    Editor->Initialize();
  }

  void TearDown() override {
    // The editor goes first, while the database, the schema and the cache it was given still
    // exist.
    Editor.reset();
    TVelDemoSuiteTest::TearDown();
  }

  // Runs the edit button of that caption on the field.
  void Click(const char* field, const char* caption) {
    // Searches the same schema the editor was built on. A failed assertion leaves this helper but
    // not the calling test.
    TVelEditInfo* info = Schema->Forms().GAF()->FindEdit(SU(field));
    ASSERT_TRUE(info) << field;
    TVelEditButtonInfo* button = info->Buttons().Find(SU(caption));
    ASSERT_TRUE(button) << caption;
    Editor->ExecuteEditAction(*info, *button, Editor->GetSessionParamstr(), QRect());
  }

  // Opens "业务条款" for 合同条款 directly on the code.
  std::unique_ptr<Tfrm_sys_article_editor> Open(const QString& code) {
    // The clause kind, the referring field and the code must be set before FormInit, which fills
    // the form from them. The form is not shown; tests call its click handlers themselves.
    auto form = std::make_unique<Tfrm_sys_article_editor>();
    form->SetGlobalParamstr(Global);
    form->SetArticleName(SU("合同条款"));
    form->SetRefFieldName(SU("sal_contract_sArticleCode"));
    form->SetArticleCode(code);
    form->FormInit();
    return form;
  }

  static QStringList Codes(const Tfrm_sys_article_editor& f) {
    QStringList out;
    for (int i = 0; i < f.cboArticleCodes->count(); ++i) out << f.cboArticleCodes->itemText(i);
    return out;
  }
  // Packs the enabled states into three digits for update, delete and OK, so "000" means that all
  // three are off and "111" that all are on.
  static QString States(const Tfrm_sys_article_editor& f) {
    return QStringLiteral("%1%2%3").arg(f.btnUpdate->isEnabled()).arg(f.btnDelete->isEnabled()).arg(f.btnOK->isEnabled());
  }

  QVariant Global;
  QWidget Host;
  TVelFunctionSchemaProvider Provider;
  TVelFunctionSchemaPtr Schema;
  TVelDataDicManager Cache;
  std::unique_ptr<TVelInputEditor> Editor;
  // Takes the place of real dialogs: modal handlers and answers are queued before the call that
  // needs them, and message texts are kept for comparison.
  TVelDialogRecorder Dialogs;
};

TEST_P(ArticleEditorOnDemoTest, TheClauseButtonAddsACodeAndWritesItIntoTheField) {
  // 新增 asks for the code and stores the contents shown.
  Dialogs.QueueModal([this](QObject* d) {
    // This handler runs when the button opens the form, which is why it is queued before Click.
    // Its return value serves as the modal result.
    auto* f = qobject_cast<Tfrm_sys_article_editor*>(d);
    // EXPECT with an early return replaces ASSERT, which cannot leave a lambda that returns an
    // int.
    EXPECT_TRUE(f);
    if (!f) return int(mrCancel);
    EXPECT_EQ(f->windowTitle(), SU("业务条款"));
    EXPECT_EQ(Codes(*f), QStringList{SU("标准")});
    EXPECT_EQ(f->cboArticleCodes->currentIndex(), -1);
    EXPECT_EQ(States(*f), SU("000"));
    EXPECT_EQ(f->ItemTexts(), (QStringList{SU("付款方式"), SU("交货期限"), SU("违约责任")}));
    EXPECT_EQ(f->sgItems->columnWidth(0), 30);
    EXPECT_EQ(f->sgItems->columnWidth(1), 120);
    // Only contents can be typed.
    EXPECT_FALSE(f->sgItems->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(f->sgItems->item(0, 2)->flags() & Qt::ItemIsEditable);
    // Rows 0 and 2 get contents while row 1 stays empty, to show below that a blank item is stored
    // too.
    f->sgItems->item(0, 2)->setText(SU("预付 30%"));
    f->sgItems->item(2, 2)->setText(SU("双倍返还定金"));
    // The input box opens inside btnAddClick, so its handler is queued from within the outer one,
    // just before that call.
    Dialogs.QueueModal([](QObject* box) {
      auto* input = qobject_cast<Tfrm_dlg_input_box*>(box);
      EXPECT_TRUE(input);
      if (!input) return int(mrCancel);
      EXPECT_EQ(input->windowTitle(), SU("条款编号"));
      input->FControl1->setText(SU("A01"));
      input->btn_ok->click();
      // The click on OK has set the box's result; passing it on makes the form see a confirmed
      // input.
      return input->result();
    });
    f->btnAddClick();
    EXPECT_EQ(Codes(*f), (QStringList{SU("标准"), SU("A01")}));
    EXPECT_EQ(f->cboArticleCodes->currentText(), SU("A01"));
    EXPECT_EQ(States(*f), SU("111"));
    EXPECT_EQ(f->ContentTexts(), (QStringList{SU("预付 30%"), QString(), SU("双倍返还定金")}));
    f->btnOKClick();
    return f->result();
  });
  // Opens the form, runs the handler above and, on its OK result, writes the chosen code into the
  // field.
  Click("sArticleCode", "条款");
  EXPECT_EQ(Editor->GetValue(SU("sArticleCode")).toString(), SU("A01"));
  EXPECT_EQ(Dialogs.Texts(), QStringList());
  TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT sArticleItem, sContent FROM sys_article WHERE sArticleCode = 'A01' ORDER BY rid"));
  // One row per listed item, including the one whose contents were left empty.
  EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_P(ArticleEditorOnDemoTest, WithoutAClauseKindNothingOpens) {
  TVelEditInfo* info = Schema->Forms().GAF()->FindEdit(SU("sArticleCode"));
  ASSERT_TRUE(info);
  TVelEditButtonInfo* button = info->Buttons().Find(SU("条款"));
  ASSERT_TRUE(button);
  // The button's parameters carry the clause kind; without it the action shows a message and stops
  // before any form opens.
  button->Parameters().Clear();
  Editor->ExecuteEditAction(*info, *button, Editor->GetSessionParamstr(), QRect());
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("未指定引用的业务条款名称")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);
}

TEST_P(ArticleEditorOnDemoTest, AValueNotAmongTheCodesOpensWithNoneSelected) {
  // An unknown code is no error: the form opens without a message, selects nothing and leaves
  // every content blank.
  auto f = Open(SU("不存在"));
  EXPECT_EQ(f->cboArticleCodes->currentIndex(), -1);
  EXPECT_EQ(States(*f), SU("000"));
  EXPECT_EQ(f->ContentTexts(), (QStringList{QString(), QString(), QString()}));
  EXPECT_TRUE(Dialogs.Texts().isEmpty());

  auto g = Open(SU("标准"));
  EXPECT_EQ(g->cboArticleCodes->currentText(), SU("标准"));
  EXPECT_EQ(States(*g), SU("111"));
  EXPECT_EQ(g->ContentTexts().value(1), SU("签订后 15 天内交货"));
}

TEST_P(ArticleEditorOnDemoTest, ItemsOutsideTheListAreAppendedAndTitlesMatchIgnoringCapitals) {
  // Order numbers 41 and 42 place the two new items behind the three seeded ones.
  for (const auto& [item, order] : {std::pair{"Payment", 1}, std::pair{"Delivery", 2}})
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_article_item"), {{"sArticleName", SU("合同条款")}, {"sArticleItem", SU(item)}, {"orderno", 40 + order}});
  // PAYMENT differs from the listed Payment in case only, so its contents go to that row. The
  // second title is not in the item list and gets a row of its own at the end.
  for (const char* item : {"PAYMENT", "旧项目"})
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_article"), {{"sArticleName", SU("合同条款")}, {"sArticleCode", SU("B01")},
                                                           {"sArticleItem", SU(item)}, {"sContent", SU(item) + SU("内容")}, {"iStamp", 1}});
  auto f = Open(SU("B01"));
  // The listed spelling Payment is shown, not the stored PAYMENT.
  EXPECT_EQ(f->ItemTexts(), (QStringList{SU("付款方式"), SU("交货期限"), SU("违约责任"), SU("Payment"), SU("Delivery"), SU("旧项目")}));
  EXPECT_EQ(f->ContentTexts().value(3), SU("PAYMENT内容"));
  EXPECT_EQ(f->ContentTexts().value(5), SU("旧项目内容"));
  // The first column counts from 1, so row index 5 shows 6.
  EXPECT_EQ(f->sgItems->item(5, 0)->text(), SU("6"));
}

TEST_P(ArticleEditorOnDemoTest, AReferencedCodeIsChangedOnlyAfterTheQuestionAndNeverDeleted) {
  auto f = Open(SU("标准"));
  f->sgItems->item(0, 2)->setText(SU("现款"));
  Dialogs.QueueAnswer(mrNo);
  f->btnUpdateClick();
  ASSERT_EQ(Dialogs.Texts(), QStringList{SU("当前条款已经被引用，是否确定需要修改其内容？")});
  // After No the typed text must not have reached the database.
  EXPECT_EQ(Conn().QueryValue(SU("SELECT sContent FROM sys_article WHERE sArticleCode = ? AND sArticleItem = ?"),
                              {SU("标准"), SU("付款方式")}).toString(),
            SU("货到付款，30 天内付清"));
  // Drops the recorded texts, so the next comparison sees those of the second attempt alone.
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  f->btnUpdateClick();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{SU("当前条款已经被引用，是否确定需要修改其内容？"), SU("条款修改成功。")}));
  EXPECT_EQ(Conn().QueryValue(SU("SELECT sContent FROM sys_article WHERE sArticleCode = ? AND sArticleItem = ?"),
                              {SU("标准"), SU("付款方式")}).toString(),
            SU("现款"));

  Dialogs.Clear();
  // No answer is queued because a referenced code is refused outright, without a question.
  f->btnDeleteClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("当前条款已经被引用，不允许删除。")});
  EXPECT_EQ(Codes(*f), QStringList{SU("标准")});
}

TEST_P(ArticleEditorOnDemoTest, AfterADeleteNoCodeIsSelected) {
  // No record refers to this new code, so deleting it leads to the question instead of the
  // refusal.
  VelSuiteBuilder::InsertRow(Conn(), SU("sys_article"), {{"sArticleName", SU("合同条款")}, {"sArticleCode", SU("C01")},
                                                         {"sArticleItem", SU("付款方式")}, {"sContent", SU("x")}, {"iStamp", 1}});
  auto f = Open(SU("C01"));
  Dialogs.QueueAnswer(mrNo);
  f->btnDeleteClick();
  // No keeps the code; the second attempt with Yes removes it.
  EXPECT_EQ(Codes(*f), (QStringList{SU("C01"), SU("标准")}));
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  f->btnDeleteClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("是否确定需要删除当前条款？")});
  EXPECT_EQ(Codes(*f), QStringList{SU("标准")});
  EXPECT_EQ(f->cboArticleCodes->currentIndex(), -1);
  EXPECT_EQ(States(*f), SU("000"));
  // The item rows remain, but their contents are blanked along with the selection.
  EXPECT_EQ(f->ContentTexts(), (QStringList{QString(), QString(), QString()}));
  Dialogs.Clear();
  // Calling the handler directly gets round the disabled button and shows that the handler itself
  // insists on a selected code.
  f->btnOKClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("请选择或新建一个条款")});
}

TEST_P(ArticleEditorOnDemoTest, UnitConversionOfTheItemsRules) {
  Editor->SetValue(SU("sProductCode"), SU("SP0003"));
  Editor->SetValue(SU("nQty"), 30);
  Dialogs.QueueModal([](QObject* d) {
    auto* f = qobject_cast<Tfrm_sys_unit_convertion*>(d);
    EXPECT_TRUE(f);
    if (!f) return int(mrCancel);
    // One row per unit: row 0 is the base unit and row 1 the box.
    EXPECT_EQ(f->sgList->rowCount(), 2);
    EXPECT_EQ(f->sgList->item(1, 0)->text(), SU("箱"));
    EXPECT_EQ(f->QuantityEdit(0)->text(), SU("30"));
    EXPECT_EQ(f->lblTotal->text(), SU("总数量：30 个"));
    f->QuantityEdit(0)->setText(SU("3"));
    // The total follows each change at once: 3 single pieces plus 2 boxes of 12 make 27.
    f->QuantityEdit(1)->setText(SU("2"));
    EXPECT_EQ(f->lblTotal->text(), SU("总数量：27 个"));
    return int(mrOk);
  });
  Click("nQty", "单位换算");
  // The confirmed total replaces the 30 set at the start.
  EXPECT_DOUBLE_EQ(Editor->GetValue(SU("nQty")).toDouble(), 27.0);

  // Cancelled: the quantity stays; an item without rules opens nothing.
  Dialogs.QueueModal([](QObject*) { return int(mrCancel); });
  Click("nQty", "单位换算");
  EXPECT_DOUBLE_EQ(Editor->GetValue(SU("nQty")).toDouble(), 27.0);
  Editor->SetValue(SU("sProductCode"), SU("SP9999"));
  // The count includes the dialogs opened earlier in this test, so the check compares against this
  // value rather than 0.
  const int modals = Dialogs.ModalCount();
  Click("nQty", "单位换算");
  EXPECT_EQ(Dialogs.ModalCount(), modals);
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("未发现当前物料信息，无法进行单位换算处理。")});
}

TEST_P(ArticleEditorOnDemoTest, PackageQuantityFromTheRecordsRate) {
  Editor->SetValue(SU("sItemPkgUom"), SU("箱"));
  Editor->SetValue(SU("sPkgSpec"), SU("12个/箱"));
  // The package form works with this rate: 24 pieces / 12 give 2 packages, and 3 packages * 12
  // give 36 pieces.
  Editor->SetValue(SU("nConvertRate"), 12);
  Editor->SetValue(SU("nQty"), 24);
  Dialogs.QueueModal([](QObject* d) {
    auto* f = qobject_cast<Tfrm_sys_uom_convert*>(d);
    EXPECT_TRUE(f);
    if (!f) return int(mrCancel);
    EXPECT_EQ(f->edt_sPkgUom->text(), SU("箱"));
    EXPECT_DOUBLE_EQ(f->PkgQty(), 2.0);
    f->flt_nPkgQty->setText(SU("3"));
    EXPECT_DOUBLE_EQ(f->Quantity(), 36.0);
    // Returning mrOk is what makes the action write the 36 back; with a cancel the field would
    // keep 24.
    return int(mrOk);
  });
  Click("nQty", "包装换算");
  EXPECT_DOUBLE_EQ(Editor->GetValue(SU("nQty")).toDouble(), 36.0);
}

}  // namespace ArticleEditorSuiteTest

using namespace ArticleEditorSuiteTest;
// Tests written with TEST_P do not run until they are instantiated. The macro stands outside the
// namespace, hence the using directive above.
VEL_INSTANTIATE_DB_TEST(ArticleEditorOnDemoTest);
