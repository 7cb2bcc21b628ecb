// A picture of the choice edits as a record form shows them: a drop-down
// field 类别 and a multiple-choice field 标签, both with their lists open.
#include "ControlsTestForm.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelGsy.h"
#include "controls/VelMemoryEdit.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Fills both edits, opens their lists and composes one picture from three grabs: the form first,
// then each list at its place. The picture goes to choice-edits.png, and the test checks that the
// file has content and that the phrase list holds the value of its edit.
TEST(ChoiceEditsScreenshotTest, EditsWithTheirListsOpen) {
  TControlsTestForm form;
  form.resize(520, 300);
  TVelMemoryEdit kind(&form);
  kind._EditLabel()->SetCaption(QStringLiteral("类别"));
  kind.SetBounds(60, 20, 160, 22);
  for (const char* s : {"办公用品", "电子产品", "家具", "耗材"}) kind.Items()->Add(QString::fromUtf8(s));
  kind.Set_Value(QStringLiteral("电子产品"));
  TVelGlossaryEdit tags(&form);
  tags._EditLabel()->SetCaption(QStringLiteral("标签"));
  tags.SetBounds(300, 20, 180, 22);
  for (const char* s : {"新品", "热销", "促销", "进口", "限量"}) tags._AddItems(QString::fromUtf8(s));
  tags.Set_Value(QStringLiteral("热销,促销"));
  ASSERT_TRUE(form.ShowActive());
  kind.showPopup();
  tags.DropDown();
  // Lets the two lists handle their pending show and paint events before they are grabbed.
  QApplication::processEvents();

  // Grabbing the form leaves out the lists, which are windows of their own. Their screen positions
  // are therefore mapped back to form coordinates and painted on top.
  QImage picture = form.grab().toImage();
  QPainter p(&picture);
  QWidget* list = kind.view()->window();
  p.drawPixmap(form.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
  TPopupGlossary* phrases = tags.GetPopupGlossary();
  p.drawPixmap(form.mapFromGlobal(phrases->mapToGlobal(QPoint(0, 0))), phrases->grab());
  p.end();
  QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  QTemporaryDir temp;
  // The temporary folder is deleted with the test, so the picture outlasts it only when the
  // variable names a folder.
  if (folder.isEmpty()) folder = temp.path();
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(QStringLiteral("choice-edits.png"));
  ASSERT_TRUE(picture.save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  EXPECT_EQ(phrases->GetValue(), QVariant(QStringLiteral("热销,促销")));
  kind.hidePopup();
  tags.CloseUp(false);
}

}  // namespace
