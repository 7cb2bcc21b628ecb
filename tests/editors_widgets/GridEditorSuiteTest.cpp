// The detail rows editor on the demo suite: the lines of a stored sales
// order, read through the data object's query, go in with their ids and
// come back with states that mark exactly the changed and the new lines.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/cio_sys_data.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridEditor.h"
#include "platform/ado/VelConnection.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace GridEditorSuiteTest {

QString U(const char* s) { return QString::fromUtf8(s); }

class GridEditorOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }
  // The lines of one order as the data object of 订单明细 answers them.
  TVelRecordsetPtr OrderLines(qint64 Vid) {
    // The log-on answer is the base of the global parameters. The function name has to be set on
    // it before schemas.Get, which receives nothing else to choose the schema by.
    TVelParameters global(LogOn(U("Admin"), U("admin1")));
    global.SetValue(U("功能信息.功能名称"), U("销售管理-订单明细"));
    TVelFunctionSchemaProvider schemas;
    const TVelFunctionSchemaPtr schema = schemas.Get(global);
    TVelParameters session;
    session.SetValue(U("wherestr"), U("sal_order_detail.vid = %1").arg(Vid));
    session.SetValue(U("会话信息.操作名称"), U("查询"));
    Tcio_sys_data proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // A result of 1 means the query succeeded. gtest's ASSERT macros cannot be used in a function
    // that returns a value, so a failure is only recorded here and the test itself checks the
    // recordset before using it.
    EXPECT_EQ(proxy.query(schema->GlobalParamstr(), TVelParameters{}.Str(), session.Str(), rstno, rststr, rstrs), 1)
        << rststr.toStdString();
    return VarToRecordset(rstrs);
  }
  // The line edits of an order form.
  static void AddLineEdits(TVelFormInfo& Form) {
    const struct {
      const char *Name, *Caption, *Type;
    } edits[] = {{"sProductCode", "商品编号", "字符串"}, {"sProductName", "商品名称", "字符串"}, {"sUnit", "单位", "字符串"},
                 {"nQty", "数量", "数量"},               {"nPrice", "单价", "单价"},               {"nAmount", "金额", "金额"}};
    for (const auto& d : edits) {
      auto e = std::make_unique<TVelEditInfo>();
      e->SetName(U(d.Name));
      e->SetFieldName(U(d.Name));
      e->SetTableName(U("sal_order_detail"));
      // The query's recordset names its columns this way, for example
      // sal_order_detail_sProductCode, while the editor's own rows use the bare sProductCode. The
      // test reads each side under its own form of the name.
      e->SetFullName(U("sal_order_detail_") + U(d.Name));
      e->SetCaption(U(d.Caption));
      e->SetDataType(U(d.Type));
      e->SetGroup(U("明细信息"));
      e->SetColSpan(1);
      e->SetEnabled(true);
      e->SetVisible(true);
      e->SetAllowEmpty(true);
      Form.AddEdit(std::move(e));
    }
  }
  TVelDialogRecorder Dialogs;
};

TEST_P(GridEditorOnDemoTest, StoredLinesGoInWithTheirIdsAndComeBackMarkedChangedOrNew) {
  // Taking the id from the detail table itself, not from the order heads, picks an order that has
  // at least one line, which the count check below relies on.
  const qint64 vid = Conn().QueryValue(U("SELECT MIN(vid) FROM sal_order_detail")).toLongLong();
  const TVelRecordsetPtr lines = OrderLines(vid);
  ASSERT_TRUE(lines);
  const int count = lines->RecordCount();
  ASSERT_GE(count, 1);
  TVelFormInfo form;
  AddLineEdits(form);
  QWidget host;
  TVelGridEditor editor(&host, &form);
  editor.Initialize();
  editor.SetRecordset(VarFromRecordset(lines));
  const TVelRecordsetPtr& rows = editor.DataSet();
  // The blank rows for typing follow the stored ones, so stored lines sit at 0 to count - 1 and
  // the first blank row is at index count.
  ASSERT_EQ(rows->RecordCount(), count + TVelGridEditor::BlankRowCount);
  for (int r = 0; r < count; ++r) {
    EXPECT_EQ(rows->ValueAt(r, rows->FieldIndex(U("rid"))).toLongLong(), lines->ValueAt(r, lines->FieldIndex(U("sal_order_detail_rid"))).toLongLong());
    EXPECT_EQ(rows->ValueAt(r, rows->FieldIndex(U("sProductCode"))).toString(),
              lines->ValueAt(r, lines->FieldIndex(U("sal_order_detail_sProductCode"))).toString());
    EXPECT_EQ(editor.RowState(r), 1);
  }
  EXPECT_FALSE(editor.Changed());
  // Untouched, every line comes back unchanged.
  const TVelRecordsetPtr same = VarToRecordset(editor.Recordset());
  // Only the stored lines come back; the blank rows behind them are dropped.
  ASSERT_EQ(same->RecordCount(), count);
  for (int r = 0; r < count; ++r) EXPECT_EQ(same->ValueAt(r, same->FieldIndex(U("__State__"))).toInt(), 1);

  TVelGridModel* model = editor.Grid()->Model();
  const auto cell = [&](int Row, const char* Name) { return model->index(Row, editor.Grid()->ColumnByField(U(Name))); };
  // Row 0 is a stored line, so this edit moves its state from 1 to 3. Row count is the first blank
  // one: its first edit below moves it from 0 to 2 and the second leaves it at 2.
  ASSERT_TRUE(model->setData(cell(0, "nQty"), 99.0, Qt::EditRole));
  ASSERT_TRUE(model->setData(cell(count, "sProductCode"), U("NEW-1"), Qt::EditRole));
  ASSERT_TRUE(model->setData(cell(count, "nQty"), 2.0, Qt::EditRole));
  const TVelRecordsetPtr out = VarToRecordset(editor.Recordset());
  ASSERT_EQ(out->RecordCount(), count + 1);
  const int rid = out->FieldIndex(U("rid")), state = out->FieldIndex(U("__State__"));
  EXPECT_EQ(out->ValueAt(0, rid).toLongLong(), lines->ValueAt(0, lines->FieldIndex(U("sal_order_detail_rid"))).toLongLong());
  EXPECT_EQ(out->ValueAt(0, state).toInt(), 3);
  EXPECT_DOUBLE_EQ(out->ValueAt(0, out->FieldIndex(U("nQty"))).toDouble(), 99.0);
  for (int r = 1; r < count; ++r) EXPECT_EQ(out->ValueAt(r, state).toInt(), 1);
  // A new line has no id until it is stored, so rid must be null. The index count is valid here
  // because the result was just checked to hold count + 1 rows.
  EXPECT_TRUE(out->IsNullAt(count, rid));
  EXPECT_EQ(out->ValueAt(count, state).toInt(), 2);
  EXPECT_EQ(out->ValueAt(count, out->FieldIndex(U("sProductCode"))).toString(), U("NEW-1"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// A TEST_P body runs only for the parameters that an instantiation supplies.
VEL_INSTANTIATE_DB_TEST(GridEditorOnDemoTest);

}  // namespace GridEditorSuiteTest
