// The attachments pane on 客户资料's tab "附件", on the shipped demo suite:
// it follows the current customer, uploads, marks an attachment for
// editing (red, its working copy kept and opened without the server),
// submits the edited copy, attaches a document of the store and deletes
// from the end of the list.
#include "DemoWalk.h"
#include "VelTestDialogDriver.h"
#include "controls/VelEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "reports/widgets/VelAttachmentList.h"
#include "reports/widgets/sys_attachment_frm.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace AttachmentPaneTest {

class AttachmentPane : public DemoWalk {
protected:
  // 客户资料 as demo with its 附件 tab shown on customer Row.
  Tfrm_sys_attachment* OpenPane(int Row, qint64* Rid = nullptr) {
    window = Open("demo", "demo01", "基础资料\\客户资料");
    if (!window || !window->RelFunctions()) return nullptr;
    TVelRelFunctionManager* rel = window->RelFunctions();
    int tab = -1;
    for (int i = 0; i < rel->PageControl()->count(); ++i)
      if (rel->PageControl()->tabText(i) == WU("附件")) tab = i;
    if (tab < 0) return nullptr;
    rel->SetActiveIndex(tab);
    SelectCustomer(Row, Rid);
    return dynamic_cast<Tfrm_sys_attachment*>(rel->OpenedForm(tab));
  }
  void SelectCustomer(int Row, qint64* Rid = nullptr) {
    window->Grid()->Set_Row(Row);
    window->GridCellClick();
    if (Rid) *Rid = window->Grid()->GetFieldValue(WU("bas_customer_rid")).toLongLong();
  }
  QStringList Names(Tfrm_sys_attachment* pane) const {
    QStringList names;
    for (int i = 0; i < pane->List()->topLevelItemCount(); ++i) names << pane->List()->topLevelItem(i)->text(0);
    return names;
  }
  void Upload(Tfrm_sys_attachment* pane, const QStringList& Files) {
    FDialogs.QueueModal([this, Files](QObject* o) {
      auto* d = qobject_cast<QFileDialog*>(o);
      if (!d) return int(mrCancel);
      d->setDirectory(Folder.path());
      QStringList quoted;
      for (const QString& f : Files) quoted << WU("\"") + f + WU("\"");
      d->selectFile(quoted.join(u' '));
      return int(mrOk);
    });
    pane->MenuAction(WU("上传"))->trigger();
  }
  QString MakeFile(const QString& Name, const QByteArray& Content) {
    QFile f(Folder.filePath(Name));
    f.open(QIODevice::WriteOnly);
    f.write(Content);
    return f.fileName();
  }
  void SelectOnly(Tfrm_sys_attachment* pane, const QString& Name) {
    pane->List()->clearSelection();
    for (int i = 0; i < pane->List()->topLevelItemCount(); ++i)
      if (pane->List()->topLevelItem(i)->text(0) == Name) pane->List()->topLevelItem(i)->setSelected(true);
  }

  // The next lookup window picks the first row Pick accepts.
  void ChooseInLookup(std::function<bool(TVELDBGrids*)> Pick) {
    FDialogs.QueueModal([Pick](QObject* o) {
      auto* form = qobject_cast<Tfrm_sys_lookup*>(o);
      if (!form) return int(mrCancel);
      form->setResult(0);
      form->show();
      form->tm_delayTimer();
      for (int r = 1; r <= form->Grid()->_RowCount(); ++r) {
        form->Grid()->Set_Row(r);
        if (Pick(form->Grid())) break;
      }
      form->tbOKClick();
      const int result = form->result();
      form->hide();
      return result;
    });
  }

  Tfrm_sys_maintain* window = nullptr;
  QTemporaryDir Folder;
};

TEST_P(AttachmentPane, FollowsTheCustomerAndOffersItsCommandsInTheMenu) {
  qint64 first = 0;
  Tfrm_sys_attachment* pane = OpenPane(1, &first);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->HintLabel()->text(), WU("  请按右键进行附件的相关操作"));
  QStringList menu;
  for (QAction* a : pane->Menu()->actions()) menu << (a->isSeparator() ? WU("-") : a->text());
  EXPECT_EQ(menu, (QStringList{WU("上传"), WU("删除"), WU("阅读"), WU("下载"), WU("刷新"), WU("-"), WU("修改"), WU("提交"), WU("-"),
                               WU("从文件管理中选择..."), WU("按业务模板创建..."), WU("-"), WU("大图标"), WU("小图标"), WU("列表"),
                               WU("详细信息")}));
  EXPECT_TRUE(pane->MenuAction(WU("大图标"))->isChecked());
  EXPECT_FALSE(pane->MenuAction(WU("删除"))->isEnabled());
  EXPECT_EQ(pane->FileCount(), 0);

  Upload(pane, {MakeFile(WU("拜访记录.txt"), "first visit"), MakeFile(WU("名片.png"), "card")});
  EXPECT_EQ(Names(pane), (QStringList{WU("拜访记录.txt"), WU("名片.png")}));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_attach_file WHERE sFunction = '基础资料-客户资料' AND iRid = ?"), {first}).toInt(), 2);

  // Another customer lists its own (none); back on the first, both again.
  SelectCustomer(2);
  EXPECT_EQ(pane->FileCount(), 0);
  SelectCustomer(1);
  EXPECT_EQ(Names(pane), (QStringList{WU("拜访记录.txt"), WU("名片.png")}));

  // Deleting both walks from the end: nothing is skipped.
  pane->List()->selectAll();
  FDialogs.QueueAnswer(mrYes);
  pane->MenuAction(WU("删除"))->trigger();
  EXPECT_EQ(pane->FileCount(), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_attach_file WHERE iRid = ? AND sFunction = '基础资料-客户资料'"), {first}).toInt(), 0);
}

TEST_P(AttachmentPane, AnEditedCopyIsKeptUntilItIsSubmitted) {
  qint64 rid = 0;
  Tfrm_sys_attachment* pane = OpenPane(1, &rid);
  ASSERT_NE(pane, nullptr);
  Upload(pane, {MakeFile(WU("报价说明.doc"), "v1"), MakeFile(WU("其他.txt"), "other")});
  ASSERT_EQ(pane->FileCount(), 2);

  // Reading one not being edited always fetches a fresh copy (a document
  // the program does not show itself goes to the desktop's program).
  SelectOnly(pane, WU("报价说明.doc"));
  pane->MenuAction(WU("阅读"))->trigger();
  ASSERT_EQ(FDialogs.LocalFiles().size(), 1);
  const QString copy = FDialogs.LocalFiles().first();
  EXPECT_EQ(QFileInfo(copy).fileName(), WU("报价说明.doc"));
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stale");
  }
  pane->MenuAction(WU("阅读"))->trigger();
  QFile fresh(copy);
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  EXPECT_EQ(fresh.readAll(), QByteArray("v1"));
  fresh.close();

  // 修改: marked on the server, red, opened; the user's edits stay while it
  // is read again, even with the server's content gone.
  pane->MenuAction(WU("修改"))->trigger();
  QTreeWidgetItem* item = pane->List()->selectedItems().first();
  EXPECT_TRUE(Tfrm_sys_attachment::IsEditing(item));
  EXPECT_EQ(item->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(Value(WU("SELECT sStatus FROM sys_attach_file WHERE sName = '报价说明.doc'")).toString(), WU("编辑"));
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("version two");
  }
  Conn().Execute(WU("UPDATE sys_attach_file SET oContent = NULL WHERE sName = '报价说明.doc'"));
  pane->MenuAction(WU("阅读"))->trigger();
  QFile kept(copy);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("version two"));
  kept.close();

  // 提交 sends the selected edited copies only; the others just step.
  pane->List()->selectAll();
  pane->MenuAction(WU("提交"))->trigger();
  EXPECT_FALSE(Tfrm_sys_attachment::IsEditing(item));
  EXPECT_EQ(item->text(1), WU("11"));
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_EQ(Value(WU("SELECT iSize FROM sys_attach_file WHERE sName = '报价说明.doc'")).toInt(), 11);
  EXPECT_EQ(Value(WU("SELECT COALESCE(sStatus, '') FROM sys_attach_file WHERE sName = '报价说明.doc'")).toString(), QString());
}

TEST_P(AttachmentPane, ADocumentOfTheStoreIsAttachedWithItsOwnNameAndSize) {
  Tfrm_sys_attachment* pane = OpenPane(1);
  ASSERT_NE(pane, nullptr);
  ChooseInLookup([](TVELDBGrids* grid) { return grid->GetFieldValue(WU("sys_file_sName")).toString() == WU("考勤制度.pdf"); });
  pane->MenuAction(WU("从文件管理中选择..."))->trigger();
  ASSERT_EQ(pane->FileCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  QTreeWidgetItem* item = pane->List()->topLevelItem(0);
  EXPECT_EQ(item->text(0), WU("考勤制度.pdf"));
  EXPECT_EQ(item->text(1), Value(WU("SELECT iSize FROM sys_file WHERE sName = '考勤制度.pdf'")).toString());
  EXPECT_GT(item->data(0, TVelAttachmentList::kFileIdRole).toLongLong(), 0);
}

// 按业务模板创建...: the demo's template 客户拜访记录.txt of 基础资料 under
// the typed name with the template's extension, then 是 opens it for
// editing with the template's text.
TEST_P(AttachmentPane, AFileMadeFromABusinessTemplateOpensForEditing) {
  Tfrm_sys_attachment* pane = OpenPane(1);
  ASSERT_NE(pane, nullptr);
  QStringList offered;
  ChooseInLookup([&offered](TVELDBGrids* grid) {
    offered << grid->GetFieldValue(WU("sys_template_sTemplateName")).toString();
    return offered.last() == WU("客户拜访记录.txt");
  });
  QString preset;
  DriveDialog<Tfrm_dlg_input_box>(FDialogs, [&](Tfrm_dlg_input_box& f) {
    EXPECT_EQ(f.windowTitle(), WU("新建附件"));
    preset = f.FControl1->text();
    f.FControl1->setText(WU("客户拜访-三月"));
    f.btn_ok->click();
  });
  FDialogs.QueueAnswer(mrYes);
  pane->MenuAction(WU("按业务模板创建..."))->trigger();
  EXPECT_TRUE(offered.contains(WU("客户拜访记录.txt"))) << offered.join(u'|').toStdString();
  EXPECT_EQ(preset, WU("客户拜访记录"));
  ASSERT_EQ(Names(pane), QStringList{WU("客户拜访-三月.txt")}) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts().contains(WU("文件创建完成，是否需要立即编辑该文件？")));
  EXPECT_TRUE(Tfrm_sys_attachment::IsEditing(pane->List()->topLevelItem(0)));
  ASSERT_EQ(FDialogs.LocalFiles().size(), 1);
  QFile opened(FDialogs.LocalFiles().first());
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(opened.readAll());
  EXPECT_TRUE(text.startsWith(WU("客户拜访记录\r\n拜访日期："))) << text.left(40).toStdString();
}

VEL_INSTANTIATE_DB_TEST(AttachmentPane);

}  // namespace AttachmentPaneTest
