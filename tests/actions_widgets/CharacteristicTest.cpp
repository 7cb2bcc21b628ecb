// 业务特征 of the demo suite on both engines: a characteristic is a head
// with its property rows, stored through the voucher object. The dialog
// "业务特征" and the actions 增加, 修改 and 删除 as a user meets them, and
// the dialog on its own (no grid, a characteristic without values).
#include "VelActionsDemoFixture.h"
#include "actions/widgets/VelPropertyActions.h"
#include "actions/widgets/sys_property_gaf_frm.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelPropertyEdits.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "platform/ado/VelConnection.h"
#include "reports/widgets/VelReportClasses.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"

#include <QAction>
#include <QDialog>
#include <QSignalSpy>
#include <QTableWidget>
#include <QWidget>

namespace {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

class CharacteristicTest : public TVelActionsDemoTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  QStringList Scripts() const override { return {SU("data/demo/Script/功能设计-基础资料-业务特征.txt")}; }
  // The function's 打印 prints through the report engine's class.
  void SetUp() override {
    RegisterReportClasses();
    TVelActionsDemoTest::SetUp();
  }
  void TearDown() override {
    Host.reset();
    TVelActionsDemoTest::TearDown();
  }
  // The function's own window ("单据维护") as the main window opens it, with its rows.
  Tfrm_sys_maintain* OpenFeatures() {
    Session(Admin);
    Host = std::make_unique<TVelFunctionHost>(&Panel);
    TVelParameters p(Admin);
    p.SetValue(SU("功能信息.显示名称"), SU("基础资料\\业务特征"));
    TVelForm* form = nullptr;
    EXPECT_TRUE(Host->ShowFunction(SU("基础资料\\业务特征"), SU("基础资料-业务特征"), form, p.Str()))
        << Dialogs.Texts().join(u'|').toStdString();
    auto* w = dynamic_cast<Tfrm_sys_voucher_maintain*>(form);
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_TRUE(w->Refresh()) << Dialogs.Texts().join(u'|').toStdString();
    }
    return w;
  }
  QWidget Panel;
  std::unique_ptr<TVelFunctionHost> Host;

  static Tfrm_sys_property_gaf* Dialog(QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_property_gaf*>(o);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The property row of that name (0-based), -1 when the dialog has none.
  static int PropertyRow(Tfrm_sys_property_gaf* d, const char* name) {
    QTableWidget* grid = d->PropertyEditor()->Grid();
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 1) && grid->item(r, 1)->text() == SU(name)) return r;
    return -1;
  }
  static void SetProperty(Tfrm_sys_property_gaf* d, const char* name, const QVariant& value) {
    const int row = PropertyRow(d, name);
    ASSERT_GE(row, 0) << name;
    d->PropertyEditor()->PropertyEdit(row)->SetPropertyValue(value);
    d->PropertyEditor()->SetChanged(true);
  }
  QString Value(qint64 vid, const char* property, const char* field = "sPropertyValue") {
    return Conn()
        .QueryValue(SU("SELECT %1 FROM bas_feature WHERE vid = ? AND sPropertyName = ?").arg(SU(field)), {vid, SU(property)})
        .toString();
  }
  int Rows(qint64 vid) { return Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_feature WHERE vid = ?"), {vid}).toInt(); }
};

}  // namespace

TEST_P(CharacteristicTest, AddChangeViewAndDeleteACharacteristic) {
  Tfrm_sys_maintain* w = OpenFeatures();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Grid()->_RowCount(), 1);  // 红色M码衬衫, one head over three property rows

  // 增加: a name and two values, 保存.
  qint64 added = -1;
  Dialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_property_gaf* d = Dialog(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("业务特征"));
    EXPECT_TRUE(d->InsertMode());
    EXPECT_EQ(d->tbDelete, nullptr);
    EXPECT_EQ(d->tbNew->text(), SU("新建"));
    EXPECT_EQ(d->PropertyEditor()->PropertyCount(), 4);  // 颜色 尺码 备注 含税
    d->VoucherHead()->SetValue(SU("sName"), SU("绿色L码衬衫"));
    d->VoucherHead()->SetValue(SU("sKind"), SU("服装"));
    SetProperty(d, "颜色", SU("绿"));
    SetProperty(d, "尺码", SU("L"));
    d->tbSave->trigger();
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU("特征保存成功。")});
    EXPECT_FALSE(d->InsertMode());
    added = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(w->InvokeAction(SU("增加")));
  ASSERT_GT(added, 1);
  EXPECT_EQ(w->Grid()->_RowCount(), 2);
  EXPECT_EQ(Value(added, "颜色"), SU("绿"));
  EXPECT_EQ(Value(added, "尺码"), SU("L"));
  // The unticked 含税 holds no value and stores no row.
  EXPECT_EQ(Value(added, "含税"), QString());
  EXPECT_EQ(Rows(added), 2);
  // The definition goes with each value.
  EXPECT_EQ(Value(added, "尺码", "sPropertyDescr"), SU("成衣尺码"));
  EXPECT_EQ(Value(added, "尺码", "sPropertyType"), SU("选择"));
  EXPECT_EQ(Conn().QueryValue(SU("SELECT MIN(sStatus) FROM bas_feature WHERE vid = ?"), {added}).toString(), SU("1-编制"));

  // 修改 of the first: the stored values come back; closing after a change
  // asks, Cancel keeps the dialog; a save over a newer one is refused with
  // the values kept.
  ASSERT_TRUE(Select(w, SU("bas_feature_sName"), SU("红色M码衬衫")));
  Dialogs.Clear();
  Dialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_property_gaf* d = Dialog(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->Vid(), 1);
    EXPECT_EQ(d->PropertyEditor()->PropertyEdit(PropertyRow(d, "尺码"))->PropertyValue().toString(), SU("M"));
    SetProperty(d, "尺码", SU("XL"));
    QSignalSpy finished(d, &QDialog::finished);
    Dialogs.QueueAnswer(mrCancel);
    d->tbClose->trigger();
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU("当前特征已经改变，是否保存？")});
    EXPECT_EQ(finished.count(), 0);
    Conn().Execute(SU("UPDATE bas_feature SET hSeqStamp = COALESCE(hSeqStamp, 0) + 1, hModifier = '系统管理员' WHERE vid = 1"));
    Dialogs.Clear();
    d->tbSave->trigger();
    EXPECT_EQ(Dialogs.Texts().size(), 1);
    EXPECT_TRUE(Dialogs.Texts().value(0).startsWith(SU("单据已被系统管理员于"))) << Dialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(d->PropertyEditor()->PropertyEdit(PropertyRow(d, "尺码"))->PropertyValue().toString(), SU("XL"));
    EXPECT_TRUE(d->IsModified());
    // Closing with No leaves it unsaved.
    Dialogs.Clear();
    Dialogs.QueueAnswer(mrNo);
    d->tbClose->trigger();
    EXPECT_EQ(finished.count(), 1);
    return int(mrCancel);
  });
  EXPECT_TRUE(w->InvokeAction(SU("修改")));
  EXPECT_EQ(Value(1, "尺码"), SU("M"));

  // A confirmed characteristic opens only for viewing, on Yes.
  Conn().Execute(SU("UPDATE bas_feature SET sStatus = '2-确认' WHERE vid = 1"));
  w->Refresh();
  ASSERT_TRUE(Select(w, SU("bas_feature_sName"), SU("红色M码衬衫")));
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  Dialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_property_gaf* d = Dialog(o);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->ReadOnly());
    for (QAction* a : {d->tbPrior, d->tbNext, d->tbNew, d->tbSave}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(d->PropertyEditor()->ReadOnly());
    EXPECT_FALSE(d->TopPanel()->isEnabled());
    return int(mrCancel);
  });
  EXPECT_TRUE(w->InvokeAction(SU("修改")));
  EXPECT_EQ(Dialogs.Texts().value(0), SU("当前特征已经审核，不允许进行修改，是否需要查看该记录？"));

  // 删除 of the new one: asked first, then head and rows are gone.
  ASSERT_TRUE(Select(w, SU("bas_feature_sName"), SU("绿色L码衬衫")));
  w->Grid()->SelectRows({w->Grid()->_Row() - 1});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(w->InvokeAction(SU("删除")));
  EXPECT_EQ(Dialogs.Texts().value(0), SU("是否真的要删除所选记录？"));
  EXPECT_EQ(Rows(added), 0);
  EXPECT_EQ(w->Grid()->_RowCount(), 1);
}

TEST_P(CharacteristicTest, TheDialogWithoutAGridAndACharacteristicWithoutValues) {
  // 鞋码: properties that start empty.
  Conn().Execute(SU("INSERT INTO sys_characteristic (rid, sName, sPropertyName, sPropertyDescr, sPropertyType, sPropertyRule, orderno) "
                    "VALUES (9001, '鞋码', '码数', '鞋的码数', '选择', '38\r\n39\r\n40', 10)"));
  Conn().Execute(SU("INSERT INTO sys_characteristic (rid, sName, sPropertyName, sPropertyDescr, sPropertyType, orderno) "
                    "VALUES (9002, '鞋码', '备注', '其他说明', '输入', 20)"));
  Tfrm_sys_maintain* w = OpenFeatures();
  ASSERT_NE(w, nullptr);
  TVelParameters global(w->GlobalParamstr());
  global.SetValue(SU("基础资料.特征名称"), SU("鞋码"));
  Tfrm_sys_property_gaf d;
  d.SetGlobalParamstr(global.Str());
  d.SetDataDicManager(w->DataDicManager());
  d.FunctionSchema = const_cast<TVelFunctionSchema*>(w->FunctionSchema().get());
  d.SetFormInfo(d.FunctionSchema->Forms().GAF());
  d.FormInit();
  d.LoadVoucher(-1);
  d.SetInsertMode(true);
  ASSERT_EQ(d.PropertyEditor()->PropertyCount(), 2);
  d.show();
  EXPECT_FALSE(d.tbPrior->isEnabled());
  EXPECT_FALSE(d.tbNext->isEnabled());

  d.VoucherHead()->SetValue(SU("sName"), SU("运动鞋"));
  EXPECT_FALSE(d.Save(true));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("当前特征没有属性值，无法保存。")});
  Dialogs.Clear();
  SetProperty(&d, "码数", SU("39"));
  ASSERT_TRUE(d.Save(true));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("特征保存成功。")});
  EXPECT_EQ(Value(d.Vid(), "码数"), SU("39"));
  EXPECT_EQ(Rows(d.Vid()), 1);
  EXPECT_FALSE(d.tbPrior->isEnabled());
  EXPECT_FALSE(d.tbNext->isEnabled());
  EXPECT_EQ(w->Grid()->_RowCount(), 1);  // no grid of the dialog's: the window's is untouched
  d.hide();
}

VEL_INSTANTIATE_DB_TEST(CharacteristicTest);
