// Related child functions below a list: the child's where clause from its
// foreign keys, the tab manager (a child made once per tab, a class not
// derived refused each time) with a recording pane, and 客户资料 of the demo
// suite whose 联系人 and 销售订单 tabs follow the current customer.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRelChildForm.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_rel_list_frm.h"
#include "runtime/widgets/sys_related_mtn_frm.h"

#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace RelFunctionTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Records what it is asked to do instead of querying.
class TVelTestRelPane : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(TVelTestRelPane, TVelRelChildForm)

public:
  using TVelRelChildForm::TVelRelChildForm;
  bool FormInit() override {
    ++Inits;
    return true;
  }
  void RefreshByWhere(const QString& Where) override { Wheres << Where; }
  int Inits = 0;
  QStringList Wheres;
};

// A window class that is no related pane.
class TVelTestPlainForm : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TVelTestPlainForm, TVelFunctionForm)

public:
  using TVelFunctionForm::TVelFunctionForm;
};

TEST(RelChildForm, WhereFromTheKeys) {
  struct TCase {
    const char* name;
    QStringList values;
    const char* where;
  } cases[] = {
      {"numeric and text", {SU("12"), SU("A-1"), SU("x")}, "sal_order_detail.vid = 12 AND sal_order_detail.sCode = 'A-1'"},
      {"quotes doubled", {SU("3"), SU("O'Neil"), SU("")}, "sal_order_detail.vid = 3 AND sal_order_detail.sCode = 'O''Neil'"},
      {"missing values", {SU(""), SU(""), SU("")}, "1 = 0 AND sal_order_detail.sCode = ''"},
      {"not a number", {SU("1 OR 1=1"), SU("B"), SU("")}, "1 = 0 AND sal_order_detail.sCode = 'B'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVelTestRelPane pane;
    pane.AddForeignKey(SU("sal_order_detail"), SU("vid"), true, true);
    pane.AddForeignKey(SU("sal_order_detail"), SU("sCode"), true, false);
    pane.AddForeignKey(SU("sal_order_detail"), SU("sNote"), false, false);  // carried, not restricting
    pane.Refresh(c.values);
    EXPECT_EQ(pane.Wheres, QStringList{SU(c.where)});
    const TVelParameters keys(pane.GetForeignKeyParamStr());
    EXPECT_EQ(keys.GetValue(SU("sNote")).toString(), c.values[2]);
    EXPECT_EQ(keys.GetValue(SU("sal_order_detail_sCode")).toString(), c.values[1]);
  }
  TVelTestRelPane none;
  none.Refresh({});
  EXPECT_EQ(none.Wheres, QStringList{QString()});
  try {
    none.Refresh({SU("1")});
    FAIL() << "a value without a key";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("传入的外键值数量与参于外键约束的字段数量不符。"));
  }
}

TEST(RelChildForm, HideForeignKeyFieldsHidesTheKeyColumnsOnly) {
  TVelFunctionSchema schema;
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const char* name : {"bas_contact_iCustomerId", "bas_contact_sName"}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(name));
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
  }
  schema.Grids().Add(std::move(grid));
  TVelTestRelPane pane;
  pane.AddForeignKey(SU("bas_contact"), SU("icustomerid"), true, true);
  pane.HideForeignKeyFields(schema);
  EXPECT_FALSE(schema.Grids().Default()->Column(0)->Visible());
  EXPECT_TRUE(schema.Grids().Default()->Column(1)->Visible());
}

class RelManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    VelClassRegistry().RegisterClass<TVelTestRelPane>();
    VelClassRegistry().RegisterClass<TVelTestPlainForm>();
    Info(SU("明细"), SU("TVelTestRelPane"), true);
    Info(SU("其他"), SU("TVelTestPlainForm"), false);
    Info(SU("无关系"), SU("TVelTestRelPane"), false);
    Panel.resize(400, 252);
    Manager = std::make_unique<TVelRelFunctionManager>(&Panel);
    for (auto& info : Infos) Manager->Add(info.get());
    Manager->Initialize();
  }
  void Info(const QString& Caption, const QString& ClassName, bool WithRelations) {
    auto info = std::make_unique<TVelRelFunctionInfo>();
    info->SetCaption(Caption);
    info->SetFunctionName(SU("测试-") + Caption);
    info->SetFunctionClassName(ClassName);
    if (WithRelations) {
      info->AddRelation(SU("sal_order"), SU("vid"), SU("sal_order_detail"), SU("vid"), rpAK);
      info->Relation(0)->SetIsNumeric(true);
      info->AddRelation(SU("sal_order"), SU("sBillNo"), SU("sal_order_detail"), SU("sBillNo"), rpCommon);
    }
    Infos.push_back(std::move(info));
  }
  TVelTestRelPane* Pane(int Index) { return dynamic_cast<TVelTestRelPane*>(Manager->OpenedForm(Index)); }

  std::vector<std::unique_ptr<TVelRelFunctionInfo>> Infos;
  QWidget Panel;
  std::unique_ptr<TVelRelFunctionManager> Manager;
  TVelDialogRecorder Dialogs;
};

TEST_F(RelManagerTest, TabsMakeTheirChildOnceAndFollowTheRow) {
  ASSERT_EQ(Manager->PageControl()->count(), 3);
  EXPECT_EQ(Manager->PageControl()->tabText(1), SU("其他"));
  // Made without a refresh while disabled.
  Manager->SetEnabled(false);
  Manager->SetActiveIndex(0);
  TVelTestRelPane* pane = Pane(0);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Inits, 1);
  EXPECT_TRUE(pane->Wheres.isEmpty());
  EXPECT_FALSE(pane->CanUse());
  EXPECT_EQ(TVelParameters(pane->GlobalParamstr()).GetValue(SU("功能信息.功能名称")).toString(), SU("测试-明细"));

  TVelParameters row;
  row.SetValue(SU("sal_order_vid"), 12);
  row.SetValue(SU("sal_order_sBillNo"), SU("SO-1"));
  Manager->SetSessionParamstr(row.Str());
  Manager->SetEnabled(true);
  Manager->Refresh();
  Manager->Refresh();
  EXPECT_EQ(Pane(0), pane);
  EXPECT_EQ(pane->Inits, 1);
  EXPECT_TRUE(pane->CanUse());
  EXPECT_EQ(pane->Wheres, (QStringList{SU("sal_order_detail.vid = 12"), SU("sal_order_detail.vid = 12")}));
  EXPECT_EQ(TVelParameters(pane->GetForeignKeyParamStr()).GetValue(SU("sBillNo")).toString(), SU("SO-1"));
  EXPECT_EQ(TVelParameters(pane->ParentParamStr()).GetValue(SU("sal_order_sBillNo")).toString(), SU("SO-1"));

  // A class that is no related pane: the message each time, nothing made.
  Manager->SetActiveIndex(1);
  Manager->SetActiveIndex(1);
  EXPECT_EQ(Manager->OpenedForm(1), nullptr);
  ASSERT_EQ(Dialogs.Messages().size(), 2u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, SU("子功能需要从 TVelRelChildForm 派生"));

  // No relations: an empty where.
  Manager->SetActiveIndex(2);
  ASSERT_NE(Pane(2), nullptr);
  EXPECT_EQ(Pane(2)->Wheres, QStringList{QString()});
}

// 客户资料 of the demo suite with its 联系人 and 销售订单 tabs.
class RelOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  static QString Source() { return SourceDir(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    Admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);  // the record actions live above this layer
    for (const char* name : {"基础资料-客户资料", "基础资料-客户联系人", "销售管理-销售订单"})
      scripts.UploadFile(Source() + SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt"));
  }

  int Count(const QString& Sql, const QVariantList& Params) {
    return Conn().Query(Sql, Params)->ValueAt(0, 0).toInt();
  }

  // The session as the main window holds it: schema cache and functions.
  struct TSession {
    explicit TSession(const QVariant& Global) {
      Objects.SetGlobalParamstr(Global);
      Functions.SetGlobalParamstr(Global);
      Functions.Initialize();
      SetVelGlobalObjects(&Objects);
      SetVelFunctionProvider(&Functions);
      Builder->SetGlobalParamstr(Global);
    }
    ~TSession() {
      Builder.reset();  // its windows go while the session still stands
      SetVelFunctionProvider(nullptr);
      SetVelGlobalObjects(nullptr);
    }
    TVelGlobalObjects Objects;
    TVelFunctionProvider Functions;
    std::unique_ptr<TVelFunctionBuilder> Builder = std::make_unique<TVelFunctionBuilder>();
  };

  QVariant Admin;
  TVelDialogRecorder Dialogs;
};

TEST_P(RelOnDemoTest, CustomerTabsFollowTheCurrentRow) {
  TSession session(Admin);
  TVelFunctionBuilder& builder = *session.Builder;
  auto* w = builder.Build<Tfrm_sys_maintain>(SU("基础资料-客户资料"));
  ASSERT_NE(w, nullptr);
  TVelRelFunctionManager* rel = w->RelFunctions();
  ASSERT_NE(rel, nullptr);
  EXPECT_FALSE(w->ChildPanel()->isHidden());
  ASSERT_EQ(rel->PageControl()->count(), 2);
  EXPECT_EQ(rel->PageControl()->tabText(0), SU("联系人"));
  EXPECT_EQ(rel->PageControl()->tabText(1), SU("销售订单"));
  // The first tab's pane is made before any row, without a query.
  auto* contacts = dynamic_cast<Tfrm_sys_rel_list*>(rel->OpenedForm(0));
  ASSERT_NE(contacts, nullptr);
  EXPECT_FALSE(rel->Enabled());
  EXPECT_TRUE(contacts->LastWhere().isEmpty());

  ASSERT_TRUE(w->Refresh());
  ASSERT_GT(w->Grid()->_RowCount(), 1);
  w->Grid()->Set_Row(1);
  w->GridCellClick();
  EXPECT_TRUE(rel->Enabled());
  const TVelParameters row(rel->SessionParamstr());
  const QString rid = row.GetValue(SU("bas_customer_rid")).toString();
  const QString code = row.GetValue(SU("bas_customer_sCode")).toString();
  EXPECT_EQ(row.GetValue(SU("sCode")).toString(), code);  // both name forms
  EXPECT_EQ(contacts->LastWhere(), SU("bas_contact.iCustomerId = ") + rid);
  EXPECT_EQ(contacts->Grid()->_RowCount(), Count(SU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {rid.toLongLong()}));

  rel->SetActiveIndex(1);
  auto* orders = dynamic_cast<Tfrm_sys_rel_list*>(rel->OpenedForm(1));
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->LastWhere(), SU("sal_order.sCustomerCode = '") + code + SU("'"));
  const int expected = Count(SU("SELECT COUNT(*) FROM sal_order WHERE sCustomerCode = ?"), {code});
  EXPECT_GT(expected, 0);
  EXPECT_EQ(orders->Grid()->_RowCount(), expected);
  // The order pane lists in the head grid of the voucher function, with the
  // key column hidden in the pane's own schema, not in the cached one.
  const TVelGridInfo* ownGrid = TVelRelChildForm::ListGrid(*orders->FunctionSchema());
  ASSERT_EQ(ownGrid->Name(), SU("VoucherHeader"));
  const TVelGridColumnInfo* own = ownGrid->FindColumn(SU("sal_order_sCustomerCode"));
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->Visible());
  auto cached = VelGlobalObjects()->FunctionSchemaProvider().Get(SU("销售管理-销售订单"));
  EXPECT_TRUE(TVelRelChildForm::ListGrid(*cached)->FindColumn(SU("sal_order_sCustomerCode"))->Visible());
  // A customer without orders shows an empty tab.
  Conn().Execute(SU("DELETE FROM sal_order WHERE sCustomerCode = ?"), {code});
  w->GridCellClick();
  EXPECT_EQ(orders->Grid()->_RowCount(), 0);
  EXPECT_TRUE(Dialogs.Messages().empty());
}

TEST_P(RelOnDemoTest, RelatedMaintenanceShowsOneRecord) {
  TSession session(Admin);
  TVelFunctionBuilder& builder = *session.Builder;
  auto* w = builder.Build<Tfrm_sys_related_mtn>(SU("基础资料-客户资料"));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->RelFunctions()->PageControl()->count(), 2);
  struct TCase {
    const char* where;
    const char* message;
  } cases[] = {
      {"bas_customer.sCode = 'NONE'", "没有找到相关信息，无法完成刷新。"},
      {"bas_customer.sLevel = 'A'", "找到了多个相关信息，无法确定刷新方式。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    Dialogs.Clear();
    w->SessionParam().SetValue(SU("wherestr"), SU(c.where));
    EXPECT_FALSE(w->tbRefreshClick());
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU(c.message)});
    EXPECT_TRUE(w->SessionParam().GetValue(SU("bas_customer_sName")).isNull());
  }
  Dialogs.Clear();
  w->SessionParam().SetValue(SU("wherestr"), SU("bas_customer.sCode = 'KH0001'"));
  w->tm_delayTimer();
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  EXPECT_EQ(w->SessionParam().GetValue(SU("bas_customer_sName")).toString(), SU("上海澄明文具贸易有限公司"));
  auto* contacts = dynamic_cast<Tfrm_sys_rel_list*>(w->RelFunctions()->OpenedForm(0));
  ASSERT_NE(contacts, nullptr);
  const QString rid = w->SessionParam().GetValue(SU("bas_customer_rid")).toString();
  EXPECT_EQ(contacts->LastWhere(), SU("bas_contact.iCustomerId = ") + rid);
  w->SetEmbededForm(true);
  EXPECT_FALSE(w->findChild<QAction*>(SU("tbClose"))->isVisible());

  // From the list of 客户资料: the current customer's rid is the record.
  auto* list = builder.Build<Tfrm_sys_maintain>(SU("基础资料-客户资料"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->OpenRelatedMaintain(), nullptr);  // no current row yet
  ASSERT_TRUE(list->Refresh());
  list->Grid()->Set_Row(2);
  const TVelParameters row(GetGridRowParamStr(list->ActionGrid(), QString()));
  QPointer<QWidget> opened = list->OpenRelatedMaintain();
  auto* mtn = dynamic_cast<Tfrm_sys_related_mtn*>(opened.data());
  ASSERT_NE(mtn, nullptr);
  mtn->tm_delayTimer();
  EXPECT_EQ(mtn->SessionParam().GetValue(SU("bas_customer_sCode")), row.GetValue(SU("bas_customer_sCode")));
  EXPECT_EQ(mtn->RelFunctions()->PageControl()->count(), 2);
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  mtn->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(opened.isNull());
}

VEL_INSTANTIATE_DB_TEST(RelOnDemoTest);

}  // namespace RelFunctionTest

#include "RelFunctionTest.moc"
