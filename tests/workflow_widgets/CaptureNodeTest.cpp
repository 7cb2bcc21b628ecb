// The hand-over nodes (the capture function's name, the catalogue and the
// class checks) and the hand-over along a relation (the relation's name,
// the balance columns and the mappings they feed).
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelRelations.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "workflow/widgets/VelCapture.h"
#include "workflow/widgets/VelDataCapture.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/sys_data_capture_frm.h"

#include <gtest/gtest.h>

namespace {

QString NU(const char* utf8) { return QString::fromUtf8(utf8); }

// A catalogue of the functions named, each of that class.
std::unique_ptr<TVelFunctionProvider> Catalogue(const QList<QPair<QString, QString>>& Functions) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const auto& mapping : TVelFunctionProvider::FieldMappings()) rs->AddField(mapping.second, TVelFieldType::ftWideString, 200);
  for (const auto& [name, className] : Functions) {
    QVariantList row;
    for (const auto& mapping : TVelFunctionProvider::FieldMappings())
      row << (mapping.second == NU("sFunction") ? name : mapping.second == NU("sClassName") ? className : QString());
    rs->AppendRecord(row);
  }
  auto provider = std::make_unique<TVelFunctionProvider>();
  provider->SetFunctions(rs);
  return provider;
}

class CaptureNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterWorkflowClasses();
  }
  void TearDown() override { SetVelFunctionProvider(nullptr); }

  // A node of the function stk_in with that caption (and parameters).
  template <class T>
  std::unique_ptr<T> Node(const QString& Caption, const QString& Parameters = {}) {
    auto node = std::make_unique<T>();
    TVelParameters global;
    global.SetValue(NU("功能信息.功能名称"), NU("stk_in"));
    global.SetValue(NU("用户信息.用户级别"), 3);
    node->SetGlobalParamstr(global.Str());
    TVelParameters session;
    session.SetValue(NU("会话信息.操作参数"), Parameters);
    node->SetSessionParamstr(session.Str());
    node->ActionInfo().SetCaption(Caption);
    return node;
  }

  // Every function script the fake server hands out is empty.
  void AnswerEmptyScripts() {
    FServer.Answer(NU("sys_system"), NU("DownloadFunction"), [](const TVelFakeCall&) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(NU("oContent"), TVelFieldType::ftBlob);
      rs->AppendRecord({QByteArray()});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(CaptureNodeTest, TheCaptureFunctionIsNamedAndCheckedBeforeAnythingOpens) {
  struct TCase {
    const char* caption;
    const char* parameters;
    QList<QPair<QString, QString>> catalogue;
    const char* message;
  } cases[] = {
      // The node's path with "\" as "-" after the function's name.
      {"入库\\采购入库", "", {}, "未找到功能 “stk_in-入库-采购入库” 的定义信息。"},
      // TargetFunction names it instead.
      {"入库\\采购入库", "TargetFunction=采购交接", {}, "未找到功能 “采购交接” 的定义信息。"},
      // Known, but its window is no hand-over window.
      {"入库\\采购入库", "", {{NU("stk_in-入库-采购入库"), NU("Tfrm_sys_maintain")}}, "数据交接类需要从 Tfrm_sys_capture 派生。"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.message);
    FDialogs.Clear();
    auto catalogue = Catalogue(t.catalogue);
    SetVelFunctionProvider(catalogue.get());
    auto node = Node<TVelCapture>(NU(t.caption), NU(t.parameters));
    QVariant rec;
    // A class check needs the capture function's schema first: the fake
    // server has none, so the class named is checked on a schema built
    // empty.
    AnswerEmptyScripts();
    EXPECT_EQ(node->Execute(rec), arNone);
    EXPECT_EQ(FDialogs.Texts(), QStringList{NU(t.message)});
    EXPECT_EQ(node->Form(), nullptr);
    EXPECT_EQ(node->ImageName(), NU("交接"));
    EXPECT_TRUE(node->Enabled());
  }
}

TEST_F(CaptureNodeTest, TheDataCaptureNodeWantsARelationWindow) {
  auto catalogue = Catalogue({{NU("stk_in-交接"), NU("Tfrm_sys_voucher_capture")}});
  SetVelFunctionProvider(catalogue.get());
  auto node = Node<TVelDataCapture>(NU("交接"));
  QVariant rec;
  EXPECT_EQ(node->Execute(rec), arNone);
  EXPECT_EQ(FDialogs.Texts(), QStringList{NU("数据交接类需要从 Tfrm_sys_data_capture 派生。")});
  EXPECT_EQ(node->Form(), nullptr);  // freed: the next click starts anew
}

// A data capture window whose schemas and relation the test gives.
class TTestDataCapture : public Tfrm_sys_data_capture {
public:
  void Prepare(std::shared_ptr<TVelFunctionSchema> Capture, std::shared_ptr<TVelFunctionSchema> Target,
               std::unique_ptr<TVelRelationInfo> Relation) {
    SetFunctionSchema(Capture);
    FTargetSchema = std::move(Target);
    FRelationInfo = std::move(Relation);
  }
};

std::shared_ptr<TVelFunctionSchema> GridSchema(std::initializer_list<const char*> Columns) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(NU("Default"));
  for (const char* name : Columns) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(NU(name));
    column->SetCaption(NU(name) + NU("列"));
    column->SetVisible(true);
    column->SetDataType(dtQuantity);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  return schema;
}

std::shared_ptr<TVelFunctionSchema> TargetWithQty() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelDataInfo* data = schema->DefaultDataObject();
  auto e = std::make_unique<TVelElementInfo>();
  e->SetFullName(NU("qty"));
  e->SetFieldName(NU("nQty"));
  e->SetCaption(NU("入库数量"));
  e->SetDataType(NU("数量"));
  data->AddElement(std::move(e));
  return schema;
}

std::unique_ptr<TVelRelationInfo> Relation(TVelRelationKind Kind, QList<std::tuple<const char*, const char*, TVelRelationFieldKind>> Pairs) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sType", "sRelName", "sSrcDataName", "sDestDataName", "sSrcFieldName", "sDestFieldName", "sMode"})
    rs->AddField(NU(f), TVelFieldType::ftWideString, 60);
  for (const auto& [src, dest, kind] : Pairs)
    rs->AppendRecord({RelationKindToStr(Kind), NU("关系"), NU("tgt"), NU("src"), NU(src), NU(dest), RelationFieldKindToStr(kind)});
  auto relation = std::make_unique<TVelRelationInfo>();
  relation->Load(VarFromRecordset(rs));
  return relation;
}

TEST_F(CaptureNodeTest, ABalancePairShowsWhatWasHandedOverAndWhatIsOwed) {
  for (const TVelRelationKind kind : {rkBalance, rkMasterSlave}) {
    SCOPED_TRACE(int(kind));
    TTestDataCapture form;
    form.Prepare(GridSchema({"code", "qty_in", "price"}), TargetWithQty(),
                 Relation(kind, {{"code", "code", rfkAssign}, {"qty", "qty_in", rfkBalance}}));
    form.LoadFieldMappings();
    form.CreateDataGrid();
    QStringList columns, captions;
    for (int i = 0; i < form.GridInfo()->ColumnCount(); ++i) {
      columns << form.GridInfo()->Column(i)->FullName();
      captions << form.GridInfo()->Column(i)->Caption();
      EXPECT_EQ(form.GridInfo()->Column(i)->Index(), i);
    }
    // A balance relation shows only the paired columns; any other kind
    // every column of the grid.
    EXPECT_EQ(columns, (QStringList{NU("code"), NU("qty_in"), NU("qty"), NU("qty_in__Owed")} +
                        (kind == rkBalance ? QStringList{} : QStringList{NU("price")})));
    EXPECT_EQ(captions.mid(1, 3), (QStringList{NU("qty_in列"), NU("入库数量"), NU("需入库数量")}));
    // The target's field nQty is filled from what is owed.
    ASSERT_EQ(form.FieldMappings().size(), 1);
    EXPECT_EQ(form.FieldMappings()[0]->FieldName(), NU("nQty"));
    EXPECT_EQ(form.FieldMappings()[0]->Source(), NU("qty_in__Owed"));
  }
}

TEST_F(CaptureNodeTest, NoRelationNameAndNoDataNameStopTheWindow) {
  TTestDataCapture form;
  form.Prepare(GridSchema({"code"}), TargetWithQty(), nullptr);
  try {
    form.InitCapture();
    FAIL() << "no relation, no window";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), NU("未定义当前交接所依赖的关系名称，请在功能参数中定义参数“关系名称”"));
  }
  EXPECT_EQ(FServer.CallCount(), 0);  // nothing was asked of the server
}

}  // namespace

namespace {

// The hand-over button: the function from the button's Session text, else
// "TargetFunction", checked in the catalogue and by its window class;
// nothing is kept after a refusal.
TEST_F(CaptureNodeTest, TheCaptureButtonNamesAndChecksItsFunctionBeforeAnythingOpens) {
  struct TCase {
    const char* session;
    const char* target;
    QList<QPair<QString, QString>> catalogue;
    const char* message;
  } cases[] = {
      {"", "", {}, "未找到功能 “” 的定义信息。"},
      {"", "采购交接", {}, "未找到功能 “采购交接” 的定义信息。"},
      {"订单交接", "采购交接", {}, "未找到功能 “订单交接” 的定义信息。"},
      {"", "采购交接", {{NU("采购交接"), NU("Tfrm_sys_maintain")}}, "数据交接类需要从 Tfrm_sys_capture 派生。"},
  };
  AnswerEmptyScripts();
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.message);
    FDialogs.Clear();
    auto catalogue = Catalogue(t.catalogue);
    SetVelFunctionProvider(catalogue.get());
    auto button = std::make_unique<TVelCaptureButton>();
    TVelParameters global;
    global.SetValue(NU("功能信息.功能名称"), NU("stk_in"));
    global.SetValue(NU("用户信息.用户级别"), 3);
    button->SetGlobalParamstr(global.Str());
    button->ActionInfo().SetCaption(NU("按订单入库"));
    button->ActionInfo().SetSession(NU(t.session));
    if (*t.target) button->ActionInfo().Parameters().Add(NU("TargetFunction"), NU(t.target));
    EXPECT_TRUE(button->Enabled());
    QVariant rec;
    EXPECT_EQ(button->Execute(rec), arNone);
    EXPECT_EQ(FDialogs.Texts(), QStringList{NU(t.message)});
    EXPECT_EQ(button->Form(), nullptr);
  }
}

}  // namespace
