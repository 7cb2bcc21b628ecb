// The script migration and upgrade windows: the catalogue tree, the run
// with a recording converter, the upgrade of files in their encodings, and
// the migration on the demo suite on each engine.
#include "VelTestDemoSuite.h"
#include "VelTestDialogDriver.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "devtools/VelScriptConverter.h"
#include "devtools/VelScriptFiles.h"
#include "devtools/widgets/ccp_migrate_frm.h"
#include "devtools/widgets/ccp_script_update_frm.h"
#include "platform/ado/VelRecordset.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ScriptMigrateWindowTestImpl {

// Tests two windows and the file decoding beneath them. The migration window is loaded with
// catalogue rows from a fake server, nodes of its tree are ticked, and a recording converter notes
// which functions are converted, into which file names and in what order. The upgrade window gets
// real files in several encodings and its output is compared byte by byte. The last test repeats
// the migration on a demo suite with the window's own converter. A folder choice has to be queued
// before the button click that asks for it.
QString W(const char* utf8) { return QString::fromUtf8(utf8); }

// The folder is captured by value because the lambda runs later, when the dialog opens; by then a
// temporary path passed by the caller is gone.
void QueueFolder(TVelDialogRecorder& dialogs, const QString& folder) {
  DriveDialog<Tfrm_dlg_directory_sel>(dialogs, [folder](Tfrm_dlg_directory_sel& f) {
    f.SetSelectedPath(folder);
    f.btn_ok->click();
  });
}

// The node of a path of texts ("A", "B", …) from the top level; null when
// there is none.
TVelTreeNode* NodeOf(TVelCheckBoxTreeView* tree, const QStringList& path) {
  // A null node means the top level, so the first part is sought among the roots and later ones
  // among the children of the last match. Texts must match exactly, the first matching sibling
  // wins, and an empty path gives null.
  TVelTreeNode* node = nullptr;
  for (const QString& part : path) {
    TVelTreeNode* child = node ? node->getFirstChild() : tree->Items()->GetFirstNode();
    while (child && child->Text() != part) child = child->getNextSibling();
    if (!child) return nullptr;
    node = child;
  }
  return node;
}

int TopLevelCount(TVelCheckBoxTreeView* tree, const QString& text) {
  int n = 0;
  for (TVelTreeNode* node = tree->Items()->GetFirstNode(); node; node = node->getNextSibling()) n += node->Text() == text;
  return n;
}

// A converter that records its calls and fails on one function.
struct TLog {
  QStringList Calls;
  bool Freed = false;
};
// Writes to a log owned by the test, since the window destroys the converter before the test can
// look at it. The destructor's flag is how a test sees that the run released it. The log must
// outlive the converter.
class TRecordingConverter : public TVelScriptConverter {
public:
  TRecordingConverter(TLog& log, QString fail) : FLog(log), FFail(std::move(fail)) {}
  ~TRecordingConverter() override { FLog.Freed = true; }
  void Convert(const QString& FunctionName, const QString& OutputFileName) override {
    // Thrown before the call is noted, so the failing function does not appear in Calls.
    if (FunctionName == FFail) throw EVelError(W("转换失败：") + FunctionName);
    FLog.Calls << FunctionName + QLatin1Char('>') + QFileInfo(OutputFileName).fileName();
  }

private:
  TLog& FLog;
  QString FFail;
};

class ScriptMigrateWindowTest : public ::testing::Test {
protected:
  // A window loaded from these catalogue rows (orderno, system, code, caption).
  std::unique_ptr<Tfrm_ccp_migrate> Load(const QList<QVariantList>& rows) {
    // The rows are copied into the handler, which the server keeps after Load has returned and the
    // caller's list is gone.
    Server.Answer(W("sys_query"), W("QueryBySQL"), [rows](const TVelFakeCall&) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(W("orderno"), TVelFieldType::ftInteger);
      for (const char* c : {"sSystem", "sFunction", "sCaption"}) rs->AddField(W(c), TVelFieldType::ftWideString, 100);
      for (const QVariantList& r : rows) rs->AppendRecord(r);
      TVelCallResult result;
      result.result = 1;
      result.rstrs = VarFromRecordset(rs);
      return result;
    });
    auto window = std::make_unique<Tfrm_ccp_migrate>();
    TVelParameters global;
    global.SetValue(W("帐套信息.帐套位置"), QString());
    window->SetGlobalParamstr(global.Str());
    EXPECT_TRUE(window->FormInit());
    // Reads Fail when a converter is made, not when the window is loaded, so a test can change it
    // between two runs of one window.
    window->ConverterFactory = [this] { return std::make_unique<TRecordingConverter>(Log, Fail); };
    return window;
  }

  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
  TLog Log;
  QString Fail;
};

TEST_F(ScriptMigrateWindowTest, CatalogueTree) {
  QString deep, tooDeep;
  // Gives 1\2\…\10, ten levels, the deepest path that still loads; tooDeep adds an eleventh.
  for (int i = 1; i <= 10; ++i) deep += (i > 1 ? W("\\") : QString()) + QString::number(i);
  tooDeep = deep + W("\\11");
  // Rows 1 and 6 have the same path and must share a node. P\R and Q\R need separate R nodes, and
  // R\C needs a third at the top. Row 9 is too deep and stops the loading, which is why row 10
  // with Z must not appear.
  auto w = Load({{1, W("S"), W("a"), W("P\\R\\A")},
                 {2, W("S"), W("b"), W("Q\\R\\B")},
                 {3, W("S"), W("c"), W("R\\C")},
                 {4, W("S"), W("d"), W("X\\ \\D")},
                 {5, W("S"), W("e"), W("X\\E\\ ")},
                 {6, W("S"), W("f"), W("P\\R\\A")},
                 {7, W("系统"), W("g"), W("无路径")},
                 {8, W("S"), W("h"), deep},
                 {9, W("S"), W("i"), tooDeep},
                 {10, W("S"), W("j"), W("Z")}});
  TVelCheckBoxTreeView* tree = w->tvItems;
  EXPECT_NE(NodeOf(tree, {W("P"), W("R"), W("A")}), nullptr);
  EXPECT_NE(NodeOf(tree, {W("Q"), W("R"), W("B")}), nullptr);
  EXPECT_NE(NodeOf(tree, {W("P"), W("R")}), NodeOf(tree, {W("Q"), W("R")})) << "two R nodes";
  EXPECT_EQ(TopLevelCount(tree, W("R")), 1) << "R\\C is a new top-level R";
  EXPECT_NE(NodeOf(tree, {W("X"), W("D")}), nullptr) << "a blank middle part is passed over";
  EXPECT_NE(NodeOf(tree, {W("系统"), W("无路径")}), nullptr) << "a caption without a path stands under its system";
  EXPECT_NE(NodeOf(tree, deep.split(W("\\"))), nullptr) << "ten parts load";
  EXPECT_EQ(TopLevelCount(tree, W("Z")), 0) << "loading stops at eleven parts";
  EXPECT_EQ(Dialogs.Texts(), QStringList{W("目录层次过深。")});
  QStringList codes;
  // The pairs keep the order of the rows. Missing are e, whose last part is blank, and i and j,
  // where loading had stopped.
  for (const auto& [code, node] : w->NodeValues) codes << code;
  EXPECT_EQ(codes.join(QLatin1Char(',')), W("a,b,c,d,f,g,h")) << "a blank last part gives no line";
  // Index 4 is f, not e, because e made no entry.
  EXPECT_EQ(w->NodeValues.at(0).second, w->NodeValues.at(4).second) << "one path, one node";
}

TEST_F(ScriptMigrateWindowTest, MigratesTheTickedFunctions) {
  // The order numbers are deliberately not ascending. X and V share the node P\A, while W stands
  // on P itself, a node that also has children.
  auto w = Load({{7, W("S"), W("X"), W("P\\A")},
                 {12345, W("S"), W("Y"), W("P\\B")},
                 {3, W("S"), W("Z"), W("Q\\C")},
                 {4, W("S"), W("V"), W("P\\A")},
                 {5, W("S"), W("W"), W("P")}});
  // Nothing ticked: the message, no folder asked.
  w->btn_migrate->click();
  EXPECT_EQ(Dialogs.Texts(), QStringList{W("没有需要进行脚本迁移的功能。")});
  EXPECT_EQ(Dialogs.ModalCount(), 1) << "only the loading ran";

  // In catalogue order; a partly ticked node does not count.
  QTemporaryDir dir;
  TVelCheckBoxTreeView* tree = w->tvItems;
  tree->SetCheckState(NodeOf(tree, {W("P"), W("A")}), csChecked);
  tree->SetCheckState(NodeOf(tree, {W("Q"), W("C")}), csChecked);
  // W belongs to this node, so its absence from the calls shows that a grayed state is not taken
  // as ticked.
  tree->SetCheckState(NodeOf(tree, {W("P")}), csGrayed);
  QueueFolder(Dialogs, dir.path());
  w->btn_migrate->click();
  // The run follows the order number, 3, 4, 7, and not the order of the rows. The number is padded
  // to four digits in the file name, so 3 becomes 0003.
  EXPECT_EQ(Log.Calls.join(QLatin1Char('|')), W("Z>功能设计-0003-Z.txt|V>功能设计-0004-V.txt|X>功能设计-0007-X.txt"));
  EXPECT_TRUE(Log.Freed);
  EXPECT_EQ(w->SavedPath, QDir::fromNativeSeparators(dir.path()));

  // 12345 keeps its digits.
  Log = TLog();
  tree->SetCheckState(NodeOf(tree, {W("P"), W("A")}), csUnchecked);
  tree->SetCheckState(NodeOf(tree, {W("Q"), W("C")}), csUnchecked);
  tree->SetCheckState(NodeOf(tree, {W("P"), W("B")}), csChecked);
  QueueFolder(Dialogs, dir.path());
  w->btn_migrate->click();
  EXPECT_EQ(Log.Calls.join(QLatin1Char('|')), W("Y>功能设计-12345-Y.txt"));

  // An exception ends the run with its message and frees the converter.
  Log = TLog();
  // P\B is still ticked from the previous run, so V, X and Y are due in that order. V is
  // converted, X throws and Y is not reached, which leaves a single call.
  Fail = W("X");
  Dialogs.Clear();
  tree->SetCheckState(NodeOf(tree, {W("P"), W("A")}), csChecked);
  QueueFolder(Dialogs, dir.path());
  w->btn_migrate->click();
  EXPECT_EQ(Log.Calls.join(QLatin1Char('|')), W("V>功能设计-0004-V.txt"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{W("转换失败：X")});
  EXPECT_TRUE(Log.Freed);

  // Cancelling the folder choice runs nothing.
  Log = TLog();
  Fail.clear();
  // No folder is queued this time. The ticks on P\A and P\B remain, so the empty call list comes
  // from the dialog and not from an empty selection.
  w->btn_migrate->click();
  EXPECT_TRUE(Log.Calls.isEmpty());
}

// ---- the upgrade window -------------------------------------------------------

QByteArray Encoded(const QString& text, const char* encoding, bool bom) {
  // The mark is written only on request; the default flag leaves it out. The encoder's result is
  // turned into bytes by the return, while the encoder still exists.
  QStringEncoder e(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  return e(text);
}

class ScriptUpdateWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    QDir().mkpath(Dir.path() + W("/in"));
    QDir().mkpath(Dir.path() + W("/out"));
    TVelParameters global;
    global.SetValue(W("帐套信息.帐套位置"), QString());
    Window.SetGlobalParamstr(global.Str());
    ASSERT_TRUE(Window.FormInit());
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString file = Dir.path() + W("/in/") + name;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file;
  }
  // A file that does not exist gives the text <missing>, which keeps it distinct from one that was
  // written empty.
  QByteArray Out(const QString& name) {
    QFile f(Dir.path() + W("/out/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
  QTemporaryDir Dir;
  Tfrm_ccp_script_update Window;
};

TEST_F(ScriptUpdateWindowTest, UpgradesTheTickedFilesInTheirEncodings) {
  // The %1 is filled with the declared encoding for each file. The line ends are plain \n so that
  // the change to \r\n in the output can be seen.
  const QString script =
      W("<?xml version=\"1.0\" encoding=\"%1\"?>\n<Function Version=\"4.31.02\">\n\t<Attribute>\n\t\t<Caption>订单</Caption>\n"
        "\t</Attribute>\n</Function>");
  const QString utf8 = Write(W("a.txt"), Encoded(script.arg(W("UTF-8")), "UTF-8", true));
  const QString utf16 = Write(W("b.txt"), Encoded(script.arg(W("UTF-16")), "UTF-16LE", true));
  const QString gb = Write(W("c.txt"), Encoded(script.arg(W("GB2312")), "GB18030", false));
  const QString skipped = Write(W("d.txt"), QByteArray("x"));
  // The element is not closed, so reading it fails. It stands last in the second list, after the
  // files that must be written.
  const QString bad = Write(W("e.txt"), QByteArray("<Function Version=\"4.31.02\">"));

  Window.SetFiles({bad, skipped});
  Window.SetFiles({utf8, utf16, gb, skipped, bad});
  ASSERT_EQ(Window.lvItems->count(), 5) << "a second opening replaces the list";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Window.lvItems->item(i)->checkState(), Qt::Checked);
  Window.chkSelectAll->setChecked(false);
  // Called by hand because setChecked does not emit clicked, so the handler would not run by
  // itself.
  Window.chkSelectAllClick();
  Window.btn_migrate->click();
  EXPECT_EQ(Dialogs.Texts(), QStringList{W("请选中需要进行升级的脚本。")});
  Window.chkSelectAll->setChecked(true);
  Window.chkSelectAllClick();
  // Item 3 is d.txt, whose content is not a script; unticked, it must be neither read as one nor
  // written.
  Window.lvItems->item(3)->setCheckState(Qt::Unchecked);

  Dialogs.Clear();
  QueueFolder(Dialogs, Dir.path() + W("/out"));
  Window.btn_migrate->click();
  // The unreadable last file ends the run with its message; the earlier ones stay.
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  // Works on a copy, as replace changes the string itself. The expected text has \r\n throughout
  // and one more at the end, which the input lacked; its version stays the same.
  const QString crlf = QString(script).replace(W("\n"), W("\r\n")) + W("\r\n");
  EXPECT_EQ(Out(W("a.txt")), Encoded(crlf.arg(W("UTF-8")), "UTF-8", true));
  EXPECT_EQ(Out(W("b.txt")), Encoded(crlf.arg(W("UTF-16")), "UTF-16LE", true));
  EXPECT_EQ(Out(W("c.txt")), Encoded(crlf.arg(W("GB2312")), "GB18030", false));
  EXPECT_EQ(Out(W("d.txt")), QByteArray("<missing>")) << "an unticked file is not written";
}

TEST(ScriptFiles, DecodedByMarkThenDeclaration) {
  // One encoding object is reused and overwritten by each decoding, so its checks must directly
  // follow the call they belong to.
  TVelTextEncoding e;
  // The mark is taken off the text and remembered in e.ByteOrderMark, which lets the file be
  // written back with it.
  EXPECT_EQ(VelDecodeScriptFile(QByteArray("\xEF\xBB\xBF<a/>"), &e), W("<a/>"));
  EXPECT_EQ(e.Name, W("UTF-8"));
  EXPECT_TRUE(e.ByteOrderMark);
  EXPECT_EQ(VelDecodeScriptFile(Encoded(W("<?xml version=\"1.0\" encoding=\"GBK\"?><a>订</a>"), "GB18030", false), &e),
            W("<?xml version=\"1.0\" encoding=\"GBK\"?><a>订</a>"));
  // A declared GBK is reported as GB18030, and the declaration in the text stays as it was.
  EXPECT_EQ(e.Name, W("GB18030"));
  EXPECT_FALSE(e.ByteOrderMark);
  EXPECT_EQ(VelDecodeScriptFile(Encoded(W("<a>订</a>"), "GB18030", false), &e), W("<a>订</a>"));
  EXPECT_EQ(e.Name, W("GB18030")) << "no mark, no declaration";
  // Only the lone \n are widened; the \r\n after b is not doubled. The default encoding writes no
  // mark.
  EXPECT_EQ(VelEncodeScriptFile(W("a\nb\r\nc\n"), TVelTextEncoding()), QByteArray("a\r\nb\r\nc\r\n"));
}

// ---- the migration on the demo suite ---------------------------------------------

class ScriptMigrateOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }
  TVelDialogRecorder Dialogs;
};

TEST_P(ScriptMigrateOnDemoTest, SalesOrderMigratesToANumberedFile) {
  const QVariant admin = LogOn(W("Admin"), W("admin1"));
  ASSERT_TRUE(admin.isValid());
  // No converter factory is set here, so the run goes through the window's own conversion and the
  // file content is real.
  Tfrm_ccp_migrate window;
  window.SetGlobalParamstr(admin);
  ASSERT_TRUE(window.FormInit());
  TVelTreeNode* order = NodeOf(window.tvItems, {W("销售管理"), W("销售订单")});
  ASSERT_NE(order, nullptr);
  window.tvItems->SetCheckState(order, csChecked);
  QTemporaryDir dir;
  QueueFolder(Dialogs, dir.path());
  window.btn_migrate->click();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(W(" | ")).toStdString();
  const QStringList files = QDir(dir.path()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files.first().startsWith(W("功能设计-"))) << files.first().toStdString();
  EXPECT_TRUE(files.first().endsWith(W("-销售管理-销售订单.txt"))) << files.first().toStdString();
  QFile f(dir.filePath(files.first()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The function name in the file is the full path joined with a dash, the same form that ends the
  // file name.
  EXPECT_TRUE(VelDecodeScriptFile(f.readAll()).contains(W("<Function>销售管理-销售订单</Function>")));
}

// Creates the runs of the parameterised test, one for each engine; a TEST_P without an
// instantiation has no cases to run.
VEL_INSTANTIATE_DB_TEST(ScriptMigrateOnDemoTest);

}  // namespace ScriptMigrateWindowTestImpl
