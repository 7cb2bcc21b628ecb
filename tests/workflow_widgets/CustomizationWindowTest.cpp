// The customisation window offscreen against the recording fake server:
// which files of a customer's folder are queued and in what order, the
// question after a failing file, cancelling, and folders reached only
// through links.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include "core/VelParameters.h"
#include "core/VelProgressSink.h"
#include "workflow/widgets/sys_customization_frm.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Loads small folders of XML files through the customisation window and compares what reached the
// server with what should have. Each file carries its own mark in a "file" attribute, which comes
// back as a session parameter of the LoadData call, so the recorded calls show both choice and
// order. OpenFolder fills the tree, the ticks in it choose the folders, and LoadCustomizationFiles
// does the run, reporting to a sink that can also cancel it. The window can be run again without
// opening the folder anew, as long as the recorders are cleared between runs.
QString CU(const char* s) { return QString::fromUtf8(s); }

class TCancellingSink : public IVelProgressSink {
public:
  void SetText(const QString& Value) override {
    Texts << Value;
    // Only texts that announce a load are counted, since the count stands behind the && and is
    // skipped for others. With a limit of 2, the first two announcements pass and the third sets
    // the flag.
    if (Value.startsWith(CU("正在装入 ")) && ++Loads > CancelAfterLoads) FAbort = true;
  }
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetSecondaryMax(int) override {}
  void SetSecondaryPosition(int) override {}
  bool Abort() const override { return FAbort; }
  QStringList Texts;
  int Loads = 0;
  // Far above the number of files in these tests, so a sink left at its default does not cancel.
  int CancelAfterLoads = 1000;
  bool FAbort = false;
};

class CustomizationWindowTest : public ::testing::Test {
protected:
  // A failed assertion here keeps the test body from running, so no test works without its
  // folders.
  void SetUp() override {
    ASSERT_TRUE(FRoot.isValid());
    ASSERT_TRUE(FOutside.isValid());
  }
  void Write(const QString& relative, const QByteArray& bytes = "<Rows><Row/></Rows>") {
    const QString path = FRoot.filePath(relative);
    // The parent folders are made first, because opening a file does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The file names of the LoadData calls, in order (by the row's "file").
  QStringList LoadedRows() const {
    QStringList out;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == QLatin1String("LoadData")) out << TVelParameters(c.Session).GetValue(QStringLiteral("file")).toString();
    return out;
  }
  // The mark has to be unique within a test, or LoadedRows could not tell two files apart.
  static QByteArray Row(const char* file) { return QByteArray("<Rows><Row file=\"") + file + "\"/></Rows>"; }

  QTemporaryDir FRoot, FOutside;
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  // Declared last, so the window is built after the server and the recorder and destroyed before
  // them.
  Tfrm_sys_customization FWindow;
};

}  // namespace

TEST_F(CustomizationWindowTest, SkippedNamesAreNeverQueued) {
  // The cases turn on the first character: "xml" is skipped although no dash follows the x, and
  // "_x" is kept. An empty name is skipped too.
  struct Case {
    const char* name;
    bool skipped;
  } cases[] = {{"!业务流程-a.txt", true}, {"X业务流程-a.txt", true}, {"x-旧流程.txt", true}, {"xml", true},
               {"", true},  {"业务流程-a.txt", false}, {"Y-a.fr3", false}, {"1.txt", false}, {"_x", false}};
  for (const Case& c : cases) EXPECT_EQ(Tfrm_sys_customization::IsSkipped(CU(c.name)), c.skipped) << c.name;
}

TEST_F(CustomizationWindowTest, TickedFoldersLoadTheirOwnFilesInOrder) {
  // b is written before a, so the expected order cannot come from the order of creation.
  Write(CU("A/业务流程-b.txt"), Row("A/b"));
  Write(CU("A/业务流程-a.txt"), Row("A/a"));
  Write(CU("A/x-草稿.txt"), Row("A/x"));
  // One level below A. It is missing from the expected loads although A is ticked.
  Write(CU("A/深层/业务流程-c.txt"), Row("A/深层/c"));
  Write(CU("B/传递规则-d.txt"), Row("B/d"));
  Write(CU("C/传递规则-e.txt"), Row("C/e"));
  // A link to a folder outside, and a linked file inside a ticked folder.
  QFile outside(FOutside.filePath(CU("业务流程-外部.txt")));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(Row("outside"));
  outside.close();
  // D never becomes a node of the tree, and the linked file in C is not loaded although C is
  // ticked.
  ASSERT_TRUE(QFile::link(FOutside.path(), FRoot.filePath(CU("D"))));
  ASSERT_TRUE(QFile::link(outside.fileName(), FRoot.filePath(CU("C/业务流程-链接.txt"))));

  FWindow.OpenFolder(FRoot.path());
  // The path was given without the slash. File names are appended to it directly, as the error
  // text in the next test shows.
  EXPECT_TRUE(FWindow.RootPath().endsWith(QLatin1Char('/')));
  QStringList nodes;
  for (int i = 0; i < FWindow.tvDirectories->topLevelItemCount(); ++i) {
    nodes << FWindow.tvDirectories->topLevelItem(i)->text(0);
    EXPECT_EQ(FWindow.tvDirectories->topLevelItem(i)->checkState(0), Qt::Checked);
  }
  EXPECT_EQ(nodes, (QStringList{"A", "B", "C"}));
  FWindow.tvDirectories->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  // Selecting a node lists its files, the skipped ones marked.
  FWindow.tvDirectories->setCurrentItem(FWindow.tvDirectories->topLevelItem(0));
  QStringList listed;
  for (int i = 0; i < FWindow.lvFiles->topLevelItemCount(); ++i) listed << FWindow.lvFiles->topLevelItem(i)->text(0);
  EXPECT_EQ(listed, (QStringList{CU("x-草稿.txt（跳过）"), CU("业务流程-a.txt"), CU("业务流程-b.txt")}));

  TCancellingSink sink;
  FWindow.LoadCustomizationFiles(&sink);
  EXPECT_EQ(LoadedRows(), (QStringList{"A/a", "A/b", "C/e"}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // The count is reported while it grows: it stands at 2 once A's two files are found, before C
  // brings the third.
  EXPECT_TRUE(sink.Texts.contains(CU("正在准备需要装入的文件，已找到 2 个"))) << sink.Texts.join(u'|').toStdString();

  // 全部不选: the run goes through the tree and loads nothing.
  FServer.ClearCalls();
  FWindow.pmi_SelectNone->trigger();
  FWindow.LoadCustomizationFiles(&sink);
  EXPECT_TRUE(LoadedRows().isEmpty());
}

TEST_F(CustomizationWindowTest, AFailingFileAsksAndCancelStopsBeforeTheNextFile) {
  // Not readable as XML, so it makes no LoadData call. As the first file in order it brings the
  // question before b and c are loaded.
  Write(CU("A/业务流程-a.txt"), "not xml");
  Write(CU("A/业务流程-b.txt"), Row("A/b"));
  Write(CU("A/业务流程-c.txt"), Row("A/c"));
  FWindow.OpenFolder(FRoot.path());
  struct Case {
    int answer;
    QStringList loaded;
  } cases[] = {{mrYes, {"A/b", "A/c"}}, {mrNo, {}}};
  // The ticks from OpenFolder last through all the runs; only the calls and the dialogs are
  // cleared.
  for (const Case& c : cases) {
    FServer.ClearCalls();
    FDialogs.Clear();
    FDialogs.QueueAnswer(c.answer);
    TCancellingSink sink;
    FWindow.LoadCustomizationFiles(&sink);
    EXPECT_EQ(LoadedRows(), c.loaded);
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    EXPECT_TRUE(FDialogs.Texts().front().startsWith(CU("在装载文件 ") + FWindow.RootPath() + CU("A/业务流程-a.txt 时发生错误：文件 业务流程-a.txt 不是有效的 XML 文件")))
        << FDialogs.Texts().front().toStdString();
    EXPECT_TRUE(FDialogs.Texts().front().endsWith(CU("\r是否继续？")));
  }
  // 取消 while the second file loads: the third is not started.
  FServer.ClearCalls();
  FDialogs.Clear();
  // The first file fails in this run as well, and without a yes the run would end before b.
  FDialogs.QueueAnswer(mrYes);
  TCancellingSink sink;
  sink.CancelAfterLoads = 2;
  FWindow.LoadCustomizationFiles(&sink);
  EXPECT_EQ(LoadedRows(), QStringList{"A/b"});
}
