// The function catalogue's actions on a recording fake server: the import
// order and its continue question, the export without highlighted rows,
// and the preview of a class that is not registered.
#include "VelTestActionGrid.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "devtools/widgets/ccp_function_actions.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace FunctionActionsTestImpl {

// Runs the import, export and preview actions of the function catalogue on a one-row grid. A small
// template joins the grid and an action of any type, so that each test just names the action and
// the window class in its row. The import test captures the uploaded names in order, while the
// other two look at recorded dialogs and open windows.
QString FT(const char* utf8) { return QString::fromUtf8(utf8); }

// One catalogue row with fixed system and function names; the window class is the part that
// varies, because the preview takes its window from there. The cursor is put on that row so it is
// the current one.
TVelRecordsetPtr CatalogueRow(const QString& className) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* c : {"sys_function_sSystem", "sys_function_sFunction", "sys_function_sClassName"})
    rs->AddField(FT(c), TVelFieldType::ftWideString, 80);
  rs->AppendRecord({FT("销售管理"), FT("销售管理-销售订单"), className});
  rs->First();
  return rs;
}

// An action of the catalogue on a grid whose current row is a function of that window class.
template <class TAction>
struct TOnGrid {
  // The grid is filled before the action is attached to it. Grid is declared before Action, so it
  // is destroyed later and the pointer given to SetDBGrid stays valid for the action's whole life.
  explicit TOnGrid(const QString& className) {
    Grid.Data = CatalogueRow(className);
    TVelParameters g;
    g.SetValue(FT("帐套信息.帐套位置"), QString());
    Action.SetGlobalParamstr(g.Str());
    Action.SetDBGrid(&Grid);
  }
  TVelTestActionGrid Grid;
  TAction Action;
};

TEST(FunctionActions, ImportUploadsInNameOrderAndAsksOnAFailure) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  QStringList uploaded;
  server.Answer(FT("sys_system"), FT("UploadFunction"), [&](const TVelFakeCall& call) {
    TVelParameters session;
    session.SetStr(call.Session);
    const QString name = session.GetValue(FT("sFunction")).toString();
    uploaded << name;
    TVelCallResult r;
    // Refuses just the function named b. The name is noted before this, so a refused upload also
    // appears in the list.
    r.result = name == FT("b") ? 0 : 1;
    if (!r.result) r.rststr = FT("不能装入 b。");
    return r;
  });
  QTemporaryDir dir;
  QStringList files;
  // The files are handed over as b, A, c, while the expected upload order is A, b, c; the order
  // must come from the import itself.
  for (const char* name : {"b", "A", "c"}) {
    const QString file = dir.filePath(FT(name) + FT(".txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FT("<Function Version=\"4.31.02\"><Attribute><Function>%1</Function></Attribute></Function>").arg(FT(name)).toUtf8());
    files << file;
  }
  TOnGrid<Tccp_function_import> on(FT("x"));
  Tccp_function_import& action = on.Action;
  TVelProgressIndicator indicator;
  dialogs.QueueAnswer(mrYes);
  // Yes lets the import go on after b, so c is uploaded too and the question is asked once.
  action.ImportScripts(&indicator, files);
  EXPECT_EQ(uploaded.join(QLatin1Char(',')), FT("A,b,c"));
  EXPECT_EQ(dialogs.Texts(), QStringList{FT("不能装入 b。\r是否继续？")});

  // No stops the import at the failing file.
  uploaded.clear();
  dialogs.Clear();
  dialogs.QueueAnswer(mrNo);
  // The second run gets an indicator of its own, so nothing left from the first run can affect it.
  TVelProgressIndicator again;
  action.ImportScripts(&again, files);
  EXPECT_EQ(uploaded.join(QLatin1Char(',')), FT("A,b"));
}

TEST(FunctionActions, ExportWithoutHighlightedRowsAsksNothing) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TOnGrid<Tccp_function_export> on(FT("x"));
  QVariant rec;
  // The grid has a current row but nothing highlighted, and the export must go by the
  // highlighting: neither a modal window nor a message may appear.
  on.Action.Execute(rec);
  EXPECT_EQ(dialogs.ModalCount(), 0);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(FunctionActions, PreviewOfAnUnregisteredClassLeavesNoWindow) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TOnGrid<Tccp_function_run> on(FT("Tfrm_no_such_window"));
  QVariant rec;
  on.Action.Execute(rec);
  // Asserted before first() is used, which needs a list that is not empty.
  ASSERT_EQ(dialogs.Texts().size(), 1);
  EXPECT_TRUE(dialogs.Texts().first().contains(FT("Tfrm_no_such_window"))) << dialogs.Texts().first().toStdString();
  EXPECT_EQ(dialogs.ModalCount(), 0);
  // Hidden top-level widgets may exist in the application, so only visible ones count as a window
  // left behind.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

}  // namespace FunctionActionsTestImpl
