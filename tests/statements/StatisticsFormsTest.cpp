// The group-field dialog "分组字段", the detail viewer "明细" and the
// navigation parameters and messages of the detail view action, offscreen
// and without a suite.
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "statements/widgets/VelDetailView.h"
#include "statements/widgets/sys_detail_viewer_frm.h"
#include "statements/widgets/sys_statistics_customize_frm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// An empty list passes as well, so the caller has to add its lines before relying on the result.
bool AllTicked(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() != Qt::Checked) return false;
  return true;
}

}  // namespace

TEST(StatisticsCustomize, SelectAllFollowsTheTicksAndTicksEveryLine) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_statistics_customize dialog;
  EXPECT_EQ(dialog.windowTitle(), SU("分组字段"));
  // The trailing blank belongs to the caption; a trimmed text would fail here.
  EXPECT_EQ(dialog.chk_SelAll()->text(), SU("全选 "));
  dialog.AddItem(SU("区域"), SU("t_region"), true);
  dialog.AddItem(SU("大类"), SU("t_category"), true);
  dialog.AddItem(SU("业务员"), SU("t_salesman"), false);
  // The dialog is never shown in this test, so the test makes this call itself. With two of three
  // lines ticked the box must come out clear.
  dialog.SyncSelectAll();  // as on showing
  QListWidget* list = dialog.lst_fields();
  EXPECT_FALSE(dialog.chk_SelAll()->isChecked());

  // Ticking the last line ticks "全选 "; unticking one unticks it alone.
  list->item(2)->setCheckState(Qt::Checked);
  EXPECT_TRUE(dialog.chk_SelAll()->isChecked());
  list->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dialog.chk_SelAll()->isChecked());
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);  // the others keep their ticks
  EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
  EXPECT_FALSE(dialog.PreventEvent());

  // "全选 " clicked: every line takes its state.
  dialog.chk_SelAll()->click();
  // The box was clear after the untick above, so this first click checks it and ticks the three
  // lines; the second click clears them again.
  EXPECT_TRUE(AllTicked(list));
  dialog.chk_SelAll()->click();
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);

  // Nothing ticked: the message, and the dialog stays.
  dialog.btnOK()->click();
  // The recorder keeps its texts, so the size of 1 checked at the end also shows that the accepted
  // OK added no further message.
  EXPECT_EQ(dialogs.Texts(), QStringList{SU("请至少选择一个分组条件。")});
  EXPECT_NE(dialog.ModalResult(), int(mrOk));

  // Selected: the ticked names in list order.
  list->item(2)->setCheckState(Qt::Checked);
  // The third line is ticked before the first, so the expected order t_region, t_salesman can come
  // from the list alone and not from the order of ticking.
  list->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(dialog.Selected(), (QStringList{SU("t_region"), SU("t_salesman")}));
  dialog.btnOK()->click();
  EXPECT_EQ(dialog.ModalResult(), int(mrOk));
  EXPECT_EQ(dialogs.Texts().size(), 1);
}

TEST(DetailViewer, InfoItemsFillLinesOfFourAndExportOnlyWhenSavable) {
  Tfrm_sys_detail_viewer viewer;
  EXPECT_EQ(viewer.windowTitle(), SU("明细"));
  // The viewer is never shown, and isVisible() would be false for its children whatever their
  // state. isHidden() tells whether the widget itself was hidden.
  EXPECT_TRUE(viewer.InfoPanel()->isHidden());
  EXPECT_TRUE(viewer.ExportButton()->isHidden());
  EXPECT_TRUE(viewer.PrintButton()->isHidden());
  for (int i = 1; i <= 5; ++i) viewer.AddInfoItem(SU("项目%1").arg(i), SU("值%1").arg(i));
  EXPECT_FALSE(viewer.InfoPanel()->isHidden());
  // Direct children come back in the order they were added, so edits[i] belongs to item i + 1;
  // edits nested deeper are not counted.
  const QList<TVelEdit*> edits = viewer.InfoPanel()->findChildren<TVelEdit*>(Qt::FindDirectChildrenOnly);
  // The loop below indexes five edits, so a wrong count has to end the test here.
  ASSERT_EQ(edits.size(), 5);
  const QPoint places[] = {{70, 15}, {280, 15}, {490, 15}, {700, 15}, {70, 40}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(edits[i]->geometry(), QRect(places[i], QSize(140, 20)));
    EXPECT_TRUE(edits[i]->isReadOnly());
    EXPECT_EQ(edits[i]->_Value().toString(), SU("值%1").arg(i + 1));
  }
  EXPECT_EQ(viewer.InfoPanel()->height(), 40 + 35);  // the second line's top + 35

  // Export follows the savable flag in both directions, while the print button appears once a
  // report file name is set.
  viewer.SetSavable(true);
  EXPECT_FALSE(viewer.ExportButton()->isHidden());
  viewer.SetSavable(false);
  EXPECT_TRUE(viewer.ExportButton()->isHidden());
  viewer.SetReportFileName(SU("销售.fr3"));
  EXPECT_FALSE(viewer.PrintButton()->isHidden());
}

TEST(DetailViewAction, NavigationCarriesGroupingMergedConditionAndParameters) {
  TVelDetailView action;
  TVelParameters global;
  global.SetValue(SU("用户信息.用户名称"), SU("张三"));
  action.SetGlobalParamstr(global.Str());
  TVelParameters session;
  // The names are split at the semicolon and trimmed: " t_a ; t_b " must give t_a and t_b, each
  // also with the GroupBy_ prefix.
  session.SetValue(SU("查询选项.GroupBy字段"), SU(" t_a ; t_b "));
  session.SetValue(SU("wherestr"), SU(" WHERE t.y = 1"));
  session.SetValue(SU("who"), SU("O'Neil"));
  action.SetSessionParamstr(session.Str());
  action.ActionInfo().Parameters().Add(SU("TargetFunction"), SU("经营分析-销售明细"));
  // Two kinds of placeholder are filled here: $who from the session parameters and the bracketed
  // name from the global ones.
  action.ActionInfo().Parameters().Add(SU("wherestr"), SU("t.x = '$who' and t.u = '[用户信息.用户名称]'"));
  action.ActionInfo().Parameters().Add(SU("extra"), SU("1"));
  EXPECT_EQ(action.TargetFunction(), SU("经营分析-销售明细"));
  action.ActionInfo().SetSession(SU("经营分析-另一功能"));
  EXPECT_EQ(action.TargetFunction(), SU("经营分析-另一功能"));  // Session first

  const TVelParameters nav(action.NavigationParamstr());
  for (const char* name : {"t_a", "GroupBy_t_a", "t_b", "GroupBy_t_b"}) EXPECT_EQ(nav.GetValue(SU(name)).toString(), SU("是")) << name;
  // The session's condition loses its leading blank and keeps its WHERE; the action's own follows
  // after AND. O'Neil is put into a quoted text, so its apostrophe is doubled.
  EXPECT_EQ(nav.GetValue(SU("wherestr")).toString(), SU("WHERE t.y = 1 AND t.x = 'O''Neil' and t.u = '张三'"));
  EXPECT_EQ(nav.GetValue(SU("extra")).toString(), SU("1"));
  // The parameter itself travels on with a single apostrophe; the doubling belongs to the
  // condition text.
  EXPECT_EQ(nav.GetValue(SU("who")).toString(), SU("O'Neil"));
}

TEST(DetailViewAction, NoTargetShowsItsMessage) {
  TVelDialogRecorder dialogs;
  TVelDetailView action;
  QVariant rec;
  // Neither a Session nor a TargetFunction parameter is set, so Execute ends with the message and
  // DetailForm stays null.
  action.Execute(rec);
  EXPECT_EQ(dialogs.Texts(), QStringList{SU("未指定当前操作需要调用的功能名称。")});
  EXPECT_EQ(action.DetailForm(), nullptr);
}
