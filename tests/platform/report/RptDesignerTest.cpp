// The designer on Qt's offscreen platform: the mouse, the keys, the undo
// stack, the inspector, the data tree and the save seam.
#include "RptTestReports.h"
#include "VelTestDialogs.h"
#include "platform/report/widgets/VelRptDesigner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace VelRptTest;

namespace {

// A title (40 high), a master band (60) with Memo1 at (10, 5) 100 × 20,
// and a summary (40); the master data set has 金额 and nAmount.
struct TDesignFixture {
  // Declared before the designer, which works on it by reference. Members are destroyed in reverse
  // order, so the designer goes first.
  TVelRptReport Report;
  std::unique_ptr<TVelRptDesigner> D;
  // Owned by the report. It dangles after an undo or redo, since these load the definition anew;
  // look the view up by name from then on.
  TVelRptMemo* Memo = nullptr;
  // Builds the report and binds its rows before the designer is created, then sets the zoom. Views
  // added to the report later need a Repaint call, as the tests below do.
  explicit TDesignFixture(double zoom = 1) {
    TVelRptPage* page = AddPage(Report);
    AddBand(page, QStringLiteral("ReportTitle1"), TVelRptBandType::ReportTitle, 0, 40);
    auto* master = AddBand(page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 1, 60,
                           QStringLiteral("Master"));
    AddBand(page, QStringLiteral("ReportSummary1"), TVelRptBandType::ReportSummary, 2, 40);
    Memo = AddMemo(master, QStringLiteral("Memo1"), QStringLiteral("[Master.\"金额\"]"), 10, 100, 20);
    Memo->Top = 5;
    auto rows = SalesRows(3);
    Report.BindDataSet(QStringLiteral("Master"), rows);
    D = std::make_unique<TVelRptDesigner>(Report);
    D->resize(1200, 900);
    D->show();
    D->SetZoom(zoom);
  }
  // The cast is unchecked, so the name has to belong to a band; the same holds for views in the
  // next method.
  TVelRptBand* Band(const QString& name) const { return static_cast<TVelRptBand*>(Report.FindObject(name)); }
  TVelRptView* View(const QString& name) const { return static_cast<TVelRptView*>(Report.FindObject(name)); }
  // Rounds to whole pixels, which is why the tests use zooms where a pixel step is easy to
  // convert.
  QPoint At(QPointF page) const { return D->Canvas()->ToScreen(page).toPoint(); }
  // Press at one page point, move through the middle to another, release.
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}) const {
    QWidget* c = D->Canvas();
    QTest::mousePress(c, Qt::LeftButton, mods, At(from));
    // The delta in whole screen points, so that it is exact in report units.
    const QPoint end = At(from) + ((to - from) * D->Zoom()).toPoint();
    // The stop halfway gives the canvas more than one move, as a real drag does. A delta of (30,
    // 4) ends 60 and 8 pixels away at zoom 2.
    QTest::mouseMove(c, (At(from) + end) / 2);
    QTest::mouseMove(c, end);
    QTest::mouseRelease(c, Qt::LeftButton, mods, end);
  }
  // Names in the order of the page's band list, which a band drag changes.
  QStringList BandOrder() const {
    QStringList out;
    for (TVelRptBand* b : Report.Pages().front()->Bands()) out << b->Name();
    return out;
  }
};

// The parameter is the zoom factor. Expected values are in report units and so are the same for
// each zoom.
class RptDesignerMouse : public ::testing::TestWithParam<double> {};

// Each step changes the model as a user expects; undo returns the bytes
// before it, redo the bytes after it.
TEST_P(RptDesignerMouse, DragsChangeTheModelAndUndoRedoThem) {
  TDesignFixture f(GetParam());
  // Integral zooms keep screen points on whole report units.
  struct TStep {
    const char* Name;
    std::function<void(TDesignFixture&)> Do;
    std::function<void(TDesignFixture&)> Check;
  };
  // The steps build on one another and cannot be reordered: the Left of 40 from the first one is
  // still expected in the third.
  const std::vector<TStep> steps = {
      {"move by the delta",
       [](TDesignFixture& f) {
         // Grabs the middle of the memo, away from its handles, so the drag moves it: 10 + 30 = 40
         // and 5 + 4 = 9.
         const QRectF r = f.D->ViewRect(f.View(QStringLiteral("Memo1")));
         f.Drag(r.center(), r.center() + QPointF(30, 4));
       },
       [](TDesignFixture& f) {
         EXPECT_DOUBLE_EQ(f.View(QStringLiteral("Memo1"))->Left, 40);
         EXPECT_DOUBLE_EQ(f.View(QStringLiteral("Memo1"))->Top, 9);
       }},
      {"corner handle sizes",
       [](TDesignFixture& f) {
         // Selects the memo first so that the press on its corner takes hold of a size handle.
         f.D->Select({f.View(QStringLiteral("Memo1"))});
         const QRectF r = f.D->ViewRect(f.View(QStringLiteral("Memo1")));
         f.Drag(r.bottomRight(), r.bottomRight() + QPointF(20, 10));
       },
       [](TDesignFixture& f) {
         TVelRptView* v = f.View(QStringLiteral("Memo1"));
         EXPECT_DOUBLE_EQ(v->Width, 120);
         EXPECT_DOUBLE_EQ(v->Height, 30);
         EXPECT_DOUBLE_EQ(v->Left, 40);
       }},
      {"into the band below keeps the page place",
       [](TDesignFixture& f) {
         const QRectF r = f.D->ViewRect(f.View(QStringLiteral("Memo1")));
         // Into the summary: master body ends 55 below the memo's top, then a caption strip.
         f.Drag(r.center(), r.center() + QPointF(0, 80));
       },
       [](TDesignFixture& f) {
         TVelRptView* v = f.View(QStringLiteral("Memo1"));
         EXPECT_EQ(v->Parent()->Name(), QStringLiteral("ReportSummary1"));
         // The memo was 9 below the master's body top and moved 80, so it is now at 89. The
         // summary's body starts at 60 + 16 = 76, which leaves a new Top of 13 in that band while
         // the place on the page stays put.
         const double pageTop = f.D->BandBodyTop(f.Band(QStringLiteral("MasterData1"))) + 9 + 80;
         EXPECT_DOUBLE_EQ(f.D->ViewRect(v).top(), pageTop);
         EXPECT_DOUBLE_EQ(v->Top, pageTop - f.D->BandBodyTop(f.Band(QStringLiteral("ReportSummary1"))));
         EXPECT_DOUBLE_EQ(v->Left, 40);
       }},
      {"band edge sizes the band, the bands below follow",
       [](TDesignFixture& f) {
         TVelRptBand* b = f.Band(QStringLiteral("MasterData1"));
         // The lower edge of the body. The x of 400 keeps clear of the views, so the press meets
         // the edge and no view.
         const double edge = f.D->BandBodyTop(b) + b->Height;
         f.Drag(QPointF(400, edge), QPointF(400, edge + 20));
       },
       [](TDesignFixture& f) {
         EXPECT_DOUBLE_EQ(f.Band(QStringLiteral("MasterData1"))->Height, 80);
         TVelRptBand* title = f.Band(QStringLiteral("ReportTitle1"));
         // From the title's body: 40 for the title, a caption strip of 16, the master's new 80,
         // and the summary's own strip of 16.
         const double expected = f.D->BandBodyTop(title) + 40 + 16 + 80 + 16;
         EXPECT_DOUBLE_EQ(f.D->BandBodyTop(f.Band(QStringLiteral("ReportSummary1"))), expected);
         EXPECT_NEAR(f.Band(QStringLiteral("ReportSummary1"))->Top, expected, 0.5);
       }},
      {"a band dragged above another",
       [](TDesignFixture& f) {
         // Eight units above the body is the middle of the 16-unit caption strip, the place where
         // a band is grabbed. Dropping it on the title's strip puts it before the title.
         const double caption = f.D->BandBodyTop(f.Band(QStringLiteral("ReportSummary1"))) - 8;
         const double titleTop = f.D->BandBodyTop(f.Band(QStringLiteral("ReportTitle1"))) - 8;
         f.Drag(QPointF(300, caption), QPointF(300, titleTop));
       },
       [](TDesignFixture& f) {
         EXPECT_EQ(f.BandOrder(), QStringList({"ReportSummary1", "ReportTitle1", "MasterData1"}));
       }},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    const QByteArray before = f.Report.SaveToBytes();
    // One whole drag must add exactly one entry to the undo stack, however many mouse moves it
    // took.
    const int count = f.D->UndoStack()->count();
    s.Do(f);
    s.Check(f);
    // Stops here on failure, since an undo would otherwise take back a different step and confuse
    // the comparisons below.
    ASSERT_EQ(f.D->UndoStack()->count(), count + 1);
    EXPECT_TRUE(f.D->IsModified());
    const QByteArray after = f.Report.SaveToBytes();
    f.D->UndoCmd();
    // Comparing saved bytes covers the whole definition, including properties the step was not
    // meant to touch.
    EXPECT_EQ(f.Report.SaveToBytes(), before);
    f.D->RedoCmd();
    EXPECT_EQ(f.Report.SaveToBytes(), after);
    // Redo has replaced the objects, so the check finds them again by name. It also confirms the
    // state from which the next step starts.
    s.Check(f);
  }
}

TEST_P(RptDesignerMouse, RubberBandSelectsExactlyTheEnclosedViews) {
  TDesignFixture f(GetParam());
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  // The numbers are left, width and height: Memo2 spans 150 to 200 and Memo3 spans 300 to 350.
  auto* m2 = AddMemo(master, QStringLiteral("Memo2"), QStringLiteral("b"), 150, 50, 20);
  auto* m3 = AddMemo(master, QStringLiteral("Memo3"), QStringLiteral("c"), 300, 50, 20);
  m2->Top = m3->Top = 4;
  // The memos were added straight to the report, so the designer has to be told to take them in.
  f.D->Repaint();
  const QRectF r1 = f.D->ViewRect(f.Memo), r3 = f.D->ViewRect(m3);
  // From left of Memo1 past Memo2's right edge: Memo3 is only half in.
  f.Drag(QPointF(r1.left() - 4, f.D->BandBodyTop(master) + 2), QPointF(r3.center().x(), r1.bottom() + 4));
  // The rectangle runs from 6 to 325 across the band. It encloses 10 to 110 and 150 to 200 but
  // cuts through Memo3, and touching is not enough.
  EXPECT_EQ(f.D->SelectedViews(), std::vector<TVelRptView*>({f.Memo, m2}));
  // Shift adds a view to the selection.
  QTest::mouseClick(f.D->Canvas(), Qt::LeftButton, Qt::ShiftModifier, f.At(r3.center()));
  EXPECT_EQ(f.D->SelectedViews().size(), 3u);
}

TEST_P(RptDesignerMouse, TheObjectBarDrawsANewViewInTheBand) {
  TDesignFixture f(GetParam());
  f.D->SetTool(TVelRptTool::Barcode);
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  // Starts 4 below the top of the body, so a barcode 50 high still fits in the band of 60.
  const QPointF from(200, f.D->BandBodyTop(master) + 4);
  f.Drag(from, from + QPointF(120, 50));
  // Must hold before front() is used, as that is undefined on an empty selection.
  ASSERT_EQ(f.D->SelectedViews().size(), 1u);
  TVelRptView* v = f.D->SelectedViews().front();
  EXPECT_EQ(v->Kind(), TVelRptKind::Barcode);
  EXPECT_EQ(v->Name(), QStringLiteral("BarCode1"));
  EXPECT_EQ(v->Parent(), master);
  EXPECT_DOUBLE_EQ(v->Width, 120);
  EXPECT_DOUBLE_EQ(v->Height, 50);
  // The tool serves for one view, then the pointer is back to selecting.
  EXPECT_EQ(f.D->Tool(), TVelRptTool::Select);
}

// Each value needs its own test name. A third zoom would also be called Zoom200 here and clash, so
// extend the naming together with the values.
INSTANTIATE_TEST_SUITE_P(Zoom, RptDesignerMouse, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? "Zoom100" : "Zoom200"; });

TEST(RptDesigner, KeysMoveSizeDeleteCopyAndPaste) {
  TDesignFixture f;
  QWidget* c = f.D->Canvas();
  f.D->Select({f.Memo});
  // Plain arrows move by one unit, and with Shift they size instead: Left narrows 100 to 99, Down
  // raises 20 to 21.
  QTest::keyClick(c, Qt::Key_Right);
  QTest::keyClick(c, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(f.Memo->Left, 11);
  EXPECT_DOUBLE_EQ(f.Memo->Top, 6);
  QTest::keyClick(c, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(c, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(f.Memo->Width, 99);
  EXPECT_DOUBLE_EQ(f.Memo->Height, 21);

  QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
  // The second paste takes the clipboard again, and each copy gets the next free number in its
  // name.
  QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  QStringList names;
  for (const auto& v : master->Children()) names << v->Name();
  EXPECT_EQ(names, QStringList({"Memo1", "Memo2", "Memo3"}));
  EXPECT_EQ(static_cast<TVelRptMemo*>(f.View(QStringLiteral("Memo3")))->Text, f.Memo->Text);

  QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
  // The title and the summary have no views, so the three memos in the master band are the whole
  // selection.
  EXPECT_EQ(f.D->SelectedViews().size(), 3u);
  QTest::keyClick(c, Qt::Key_Delete);
  // The pointer to the band still holds after a deletion. Past the undo below it no longer does,
  // hence the lookups by name.
  EXPECT_TRUE(master->Children().empty());
  // Undo and redo load the definition again: the band is a new object.
  QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.Band(QStringLiteral("MasterData1"))->Children().size(), 3u);
  QTest::keyClick(c, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(f.Band(QStringLiteral("MasterData1"))->Children().empty());
}

TEST(RptDesigner, GroupUngroupAndPaintOrder) {
  TDesignFixture f;
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  auto* m2 = AddMemo(master, QStringLiteral("Memo2"), QStringLiteral("b"), 150, 50, 20);
  auto* m3 = AddMemo(master, QStringLiteral("Memo3"), QStringLiteral("c"), 300, 50, 20);
  f.D->Repaint();
  f.D->Select({f.Memo, m2});
  EXPECT_TRUE(f.D->CommandAction(QStringLiteral("GroupCmd"))->isEnabled());
  f.D->GroupCmd();
  // A click on one member selects the group.
  f.D->Select({});
  // The selection was emptied first, so both members come from this one click on Memo2.
  QTest::mouseClick(f.D->Canvas(), Qt::LeftButton, {}, f.At(f.D->ViewRect(m2).center()));
  EXPECT_EQ(f.D->SelectedViews().size(), 2u);
  f.D->UngroupCmd();
  f.D->Select({m2});
  EXPECT_EQ(f.D->SelectedViews().size(), 1u);

  f.D->Select({f.Memo});
  f.D->BringToFrontCmd();
  // Children are kept in paint order, the last one on top. Bringing Memo1 to the front therefore
  // moves it to the end, and sending Memo3 to the back moves it to the start.
  QStringList order;
  for (const auto& v : master->Children()) order << v->Name();
  EXPECT_EQ(order, QStringList({"Memo2", "Memo3", "Memo1"}));
  f.D->Select({m3});
  f.D->SendToBackCmd();
  order.clear();
  for (const auto& v : master->Children()) order << v->Name();
  EXPECT_EQ(order, QStringList({"Memo3", "Memo2", "Memo1"}));
}

TEST(RptDesigner, InspectorSetsACommonPropertyOfTheSelection) {
  TDesignFixture f;
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  auto* m2 = AddMemo(master, QStringLiteral("Memo2"), QStringLiteral("b"), 150, 50, 20);
  auto* line = master->Add<TVelRptLine>(QStringLiteral("Line1"));
  // Chosen to differ from the memos' widths of 100 and 50, so the common Width has no single value
  // to show.
  line->Width = 80;
  f.D->Repaint();
  f.D->Select({f.Memo, m2, line});
  QTableWidget* t = f.D->Inspector();
  // A value of -1 means that the inspector has no such row, which is expected for Text.
  int leftRow = -1, textRow = -1, widthRow = -1;
  for (int r = 0; r < t->rowCount(); ++r) {
    if (t->item(r, 0)->text() == QLatin1String("Left")) leftRow = r;
    if (t->item(r, 0)->text() == QLatin1String("Text")) textRow = r;
    if (t->item(r, 0)->text() == QLatin1String("Width")) widthRow = r;
  }
  ASSERT_GE(leftRow, 0);
  EXPECT_EQ(textRow, -1);                      // a line has no text
  EXPECT_EQ(t->item(widthRow, 1)->text(), "");  // widths differ
  // Changing the item's text stands for typing into the cell: the table reports the change and the
  // designer applies it to each selected view.
  t->item(leftRow, 1)->setText(QStringLiteral("33"));
  EXPECT_DOUBLE_EQ(f.Memo->Left, 33);
  EXPECT_DOUBLE_EQ(m2->Left, 33);
  EXPECT_DOUBLE_EQ(line->Left, 33);
  // Three views changed, yet one undo entry is made.
  EXPECT_EQ(f.D->UndoStack()->count(), 1);
  // A value that does not fit is refused and changes nothing.
  TVelDialogRecorder dialogs;
  EXPECT_FALSE(f.D->SetProperty(QStringLiteral("Left"), QStringLiteral("abc")));
  EXPECT_DOUBLE_EQ(f.Memo->Left, 33);
  f.D->Select({m2});
  // Memo1 already has this name. The check ignores case, so memo1 is refused for Memo2 as well.
  EXPECT_FALSE(f.D->SetProperty(QStringLiteral("Name"), QStringLiteral("memo1")));
}

TEST(RptDesigner, DataTreeDropMakesAFieldText) {
  TDesignFixture f;
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("nAmount"), TVelFieldType::ftFloat);
  // Binds the name Master again, this time to a set with the one field the test looks for.
  f.Report.BindDataSet(QStringLiteral("Master"), rs);
  f.Report.AddVariable(QStringLiteral("系统参数"), QStringLiteral("公司名称"), QStringLiteral("'X'"));
  f.D->Repaint();
  QTreeWidgetItem* field = nullptr;
  QTreeWidgetItem* variable = nullptr;
  // Walks the tree at all depths, since fields and variables sit below their parent nodes.
  for (QTreeWidgetItemIterator it(f.D->DataTree()); *it; ++it) {
    if ((*it)->text(0) == QLatin1String("nAmount")) field = *it;
    if ((*it)->text(0) == QStringLiteral("公司名称")) variable = *it;
  }
  ASSERT_TRUE(field && variable);
  // The caller owns the returned data. It has to outlive the drag events below, which merely point
  // to it.
  std::unique_ptr<QMimeData> data(f.D->TreeMimeData(field));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text(), QStringLiteral("[Master.\"nAmount\"]"));
  std::unique_ptr<QMimeData> var(f.D->TreeMimeData(variable));
  EXPECT_EQ(var->text(), QStringLiteral("[公司名称]"));

  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  const QPointF at(300, f.D->BandBodyTop(master) + 10);
  // No real drag takes place, so the events are sent by hand, and in the order Qt delivers them:
  // enter, then drop.
  QDragEnterEvent enter(f.D->Canvas()->ToScreen(at).toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(f.D->Canvas(), &enter);
  QDropEvent drop(f.D->Canvas()->ToScreen(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(f.D->Canvas(), &drop);
  auto* memo = static_cast<TVelRptMemo*>(f.View(QStringLiteral("Memo2")));
  // The cast keeps a null pointer null, so this catches a drop that made no memo.
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->Text, QStringLiteral("[Master.\"nAmount\"]"));
  EXPECT_EQ(memo->Parent(), master);
  EXPECT_DOUBLE_EQ(f.D->ViewRect(memo).topLeft().x(), 300);
}

TEST(RptDesigner, ABarcodeGivenAnExpressionPrints) {
  TDesignFixture f;
  TVelRptBand* master = f.Band(QStringLiteral("MasterData1"));
  // Filled in by the callable passed to Change, which has run by the time Change returns.
  TVelRptView* v = nullptr;
  f.D->Change(QStringLiteral("x"), [&] {
    v = f.D->AddView(TVelRptKind::Barcode, QRectF(200, f.D->BandBodyTop(master) + 2, 150, 50));
  });
  ASSERT_TRUE(v);
  f.D->Select({v});
  TVelDialogRecorder dialogs;
  // The answer is queued before the command opens its dialog, because the modal dialog would
  // otherwise hold up the test. The returned number becomes the dialog's result.
  dialogs.QueueModal([](QObject* o) {
    o->findChild<QComboBox*>(QStringLiteral("Kind"))->setCurrentIndex(0);
    o->findChild<QLineEdit*>(QStringLiteral("Expression"))->setText(QStringLiteral("Master.\"编号\""));
    return int(QDialog::Accepted);
  });
  f.D->EditCmd();
  EXPECT_EQ(static_cast<TVelRptBarcode*>(v)->Expression, QStringLiteral("Master.\"编号\""));
  TVelRptEngine engine(f.Report);
  auto pages = engine.Prepare();
  ASSERT_TRUE(pages);
  // Three records print three barcodes, but a single one carries the 编号 of 2, so the expression
  // was evaluated for each row and not printed as text.
  int bars = 0;
  for (const auto& it : pages->Pages[0].Items)
    if (it.Kind == TVelRptItemKind::Bars && it.Text == QStringLiteral("2")) ++bars;
  EXPECT_EQ(bars, 1);
}

TEST(RptDesigner, SaveIsTheOwnersAndTheBytesLoadBackEqual) {
  TDesignFixture f;
  QTemporaryDir dir;
  const QString cwd = QDir::currentPath();
  // Moves into an empty folder so that a file saved under a relative name would be seen there.
  QDir::setCurrent(dir.path());
  QSignalSpy saved(f.D.get(), &TVelRptDesigner::saveRequested);
  f.D->MoveSelection(1, 1);  // nothing selected: nothing changes
  EXPECT_FALSE(f.D->IsModified());
  f.D->Select({f.Memo});
  f.D->MoveSelection(5, 0);
  EXPECT_TRUE(f.D->IsModified());
  f.D->CommandAction(QStringLiteral("SaveCmd"))->trigger();
  // Saving just emits the signal once; the folder check after it shows that the designer writes
  // nothing itself.
  EXPECT_EQ(saved.count(), 1);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  // Put back before the temporary folder is deleted at the end, so that later tests do not run in
  // a folder that is gone.
  QDir::setCurrent(cwd);
  f.D->SetModified(false);
  EXPECT_FALSE(f.D->IsModified());
  const QByteArray bytes = f.Report.SaveToBytes();
  TVelRptReport back;
  back.LoadFromBytes(bytes);
  // Loading and saving again must give the same bytes, which would reveal a property that is
  // written but not read.
  EXPECT_EQ(back.SaveToBytes(), bytes);
  EXPECT_FALSE(f.D->CommandAction(QStringLiteral("NewDialogCmd"))->isEnabled());
}

TEST(RptDesigner, DialogsEditPageOptionsVariablesAndFind) {
  TDesignFixture f;
  TVelDialogRecorder dialogs;
  // The dialog's widgets are found by object name. Renaming one makes findChild return null and
  // the handler crash.
  dialogs.QueueModal([](QObject* o) {
    o->findChild<QComboBox*>(QStringLiteral("Orientation"))->setCurrentIndex(1);
    o->findChild<QDoubleSpinBox*>(QStringLiteral("LeftMargin"))->setValue(20);
    return int(QDialog::Accepted);
  });
  f.D->PageSettingsCmd();
  TVelRptPage* page = f.Report.Pages().front();
  // Choosing the second orientation swaps the sides of the A4 sheet to 297 by 210.
  EXPECT_DOUBLE_EQ(page->PaperWidth, 297);
  EXPECT_DOUBLE_EQ(page->PaperHeight, 210);
  EXPECT_DOUBLE_EQ(page->LeftMargin, 20);

  dialogs.QueueModal([](QObject* o) {
    o->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("订单"));
    o->findChild<QCheckBox*>(QStringLiteral("DoublePass"))->setChecked(true);
    return int(QDialog::Accepted);
  });
  f.D->ReportOptionsCmd();
  EXPECT_TRUE(f.Report.DoublePass);
  EXPECT_EQ(f.Report.Name(), QStringLiteral("订单"));

  dialogs.QueueModal([](QObject* o) {
    auto* t = o->findChild<QTableWidget*>(QStringLiteral("Rows"));
    // Cuts the list to a single row, whose columns are category, name and value. The table takes
    // ownership of the new items.
    t->setRowCount(1);
    t->setItem(0, 0, new QTableWidgetItem(QStringLiteral("系统参数")));
    t->setItem(0, 1, new QTableWidgetItem(QStringLiteral("制表人")));
    t->setItem(0, 2, new QTableWidgetItem(QStringLiteral("'张三'")));
    return int(QDialog::Accepted);
  });
  f.D->VariablesCmd();
  ASSERT_TRUE(f.Report.FindVariable(QStringLiteral("制表人")));
  EXPECT_EQ(f.Report.FindVariable(QStringLiteral("制表人"))->Value, QStringLiteral("'张三'"));

  // The logic query data set with its four properties.
  dialogs.QueueModal([](QObject* o) {
    auto* t = o->findChild<QTableWidget*>(QStringLiteral("Rows"));
    // Appends after the existing rows, so the entry for Master stays and can be checked below.
    const int r = t->rowCount();
    t->setRowCount(r + 1);
    // One text per column. As the checks show, the second is the name to find the set by, the
    // third its kind, the sixth the logic name and the last the having condition.
    const QStringList cells = {"Lines", "明细", "Logic", "", "销售订单", "明细查询", "x = 1", "sum(n) > 0"};
    for (int c = 0; c < cells.size(); ++c) t->setItem(r, c, new QTableWidgetItem(cells[c]));
    return int(QDialog::Accepted);
  });
  f.D->ReportDataCmd();
  TVelRptDataSet* ds = f.Report.FindDataSet(QStringLiteral("明细"));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->DataSetKind, TVelRptDataSetKind::Logic);
  EXPECT_EQ(ds->LogicName, QStringLiteral("明细查询"));
  EXPECT_EQ(ds->HavingStr, QStringLiteral("sum(n) > 0"));
  // Accepting the dialog must not cut the link between Master and its bound rows.
  EXPECT_TRUE(f.Report.FindDataSet(QStringLiteral("Master"))->Recordset);  // rows kept

  dialogs.QueueModal([](QObject* o) {
    o->findChild<QLineEdit*>(QStringLiteral("FindText"))->setText(QStringLiteral("金额"));
    o->findChild<QLineEdit*>(QStringLiteral("ReplaceText"))->setText(QStringLiteral("名称"));
    return int(QDialog::Accepted);
  });
  f.D->ReplaceCmd();
  // The replacement works inside the expression and leaves the brackets and quotes around the
  // field name alone.
  EXPECT_EQ(f.Memo->Text, QStringLiteral("[Master.\"名称\"]"));
  // The count is reported in a message box, so the recorder's last text has it.
  EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("共替换了 1 处。"));
}

}  // namespace
