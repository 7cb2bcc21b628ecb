// Survey votes and their result chart, and the XML exports of a function's
// rows and of data dictionaries, on the demo suite (问卷调查 with its
// companion 问卷调查-投票, 业务期间's 导出) and on the dialogs alone.
#include "VelActionsDemoFixture.h"
#include "actions/widgets/SysSyncSaveToXml.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_chart_view_frm.h"
#include "actions/widgets/sys_datadic_save_xml.h"
#include "actions/widgets/sys_survey_vote_gaf_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QBarSeries>
#include <QBarSet>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace SurveyExportTests {

// Checks survey voting, the result chart and two XML exports, first on objects built by hand and
// then through the windows of the demo suite. The suite tests queue handlers for the coming
// dialogs before they press a button, because those dialogs run inside DoButtonClick. The handlers
// act as the user and copy what they see into locals, which are checked once the click has
// returned. Stored votes are counted straight from the database, and exported files are read back
// through the XML reader.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// ---- the dialogs alone ------------------------------------------------------------------

TEST(SurveyVoteDialog, OptionsAreTrimmedAndTenOrMoreMakeItTaller) {
  TVelDialogRecorder dialogs;
  // The first text splits into five pieces, of which only 是 and 否 are left once blanks, carriage
  // returns and empty lines are dropped. The other two rows sit on both sides of the limit: nine
  // options keep the designed height, ten do not.
  struct {
    const char* options;
    int buttons;
    bool taller;
  } cases[] = {{" 是 \n\n  \r\n否\r\n", 2, false}, {"1\n2\n3\n4\n5\n6\n7\n8\n9", 9, false}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Tfrm_sys_survey_vote_gaf d;
    d.SetQuestion(S("问题"));
    d.SetOption(S(c.options));
    d.FormInit();
    ASSERT_EQ(d.OptionButtons().size(), c.buttons);
    EXPECT_EQ(d.OptionButtons().first()->text(), S(c.options).startsWith(u' ') ? S("是") : S("1"));
    // Buttons stand 20 pixels apart starting at y 10, so the third one is at (15, 50).
    for (int i = 0; i < c.buttons; ++i) EXPECT_EQ(d.OptionButtons()[i]->pos(), QPoint(15, 10 + 20 * i));
    // Ten options need the question panel, 20 * 11 = 220 pixels for the buttons and one spare row,
    // and the button panel.
    const int expected = c.taller ? d.QuestionPanel()->height() + 20 * (c.buttons + 1) + d.ButtonPanel()->height()
                                  : Tfrm_sys_survey_vote_gaf::DesignedHeight;
    EXPECT_EQ(d.height(), expected);
  }
  // No choice: the message, and the dialog stays open.
  Tfrm_sys_survey_vote_gaf d;
  d.SetOption(S("是\n否"));
  d.FormInit();
  d.show();
  d.VoteClick();
  EXPECT_EQ(dialogs.Texts(), QStringList{S("请选择一个答案")});
  EXPECT_TRUE(d.isVisible());
  d.OptionButtons()[1]->setChecked(true);
  d.VoteClick();
  EXPECT_EQ(d.Answer(), S("否"));
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  // isHidden reports an explicit hide. The accepted dialog is closed by now, so a check for "not
  // visible" would hold for any of its children and prove nothing.
  EXPECT_TRUE(d.QueryButton()->isHidden());
}

TEST(ChartView, RowsBecomeSlicesAndBarsAnEmptyCountIsZero) {
  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(S("答案"), TVelFieldType::ftWideString, 20);
  rows->AddField(S("票数"), TVelFieldType::ftInteger);
  rows->AppendRecord({S("是"), 3});
  // A null count must still give a slice and a bar, both with value 0, so that the answer is not
  // lost from the chart.
  rows->AppendRecord({S("否"), VarNull()});
  Tfrm_sys_chart_view view;
  view.SetRec(VarFromRecordset(rows));
  view.FormInit();
  ASSERT_EQ(view.PieSeries()->count(), 2);
  EXPECT_EQ(view.PieSeries()->slices()[0]->value(), 3.0);
  EXPECT_EQ(view.PieSeries()->slices()[1]->value(), 0.0);
  // Only the start of the label is compared, since the chart may put more text after the answer.
  EXPECT_TRUE(view.PieSeries()->slices()[1]->label().startsWith(S("否")));
  ASSERT_EQ(view.BarSeries()->count(), 1);
  EXPECT_EQ(view.BarSeries()->barSets()[0]->count(), 2);
  // Both answers share one bar set, and the null count keeps its place at index 1.
  EXPECT_EQ(view.BarSeries()->barSets()[0]->at(1), 0.0);
  EXPECT_TRUE(view.PieButton()->isChecked());
  EXPECT_TRUE(view.PieSeries()->isVisible());
  EXPECT_FALSE(view.BarSeries()->isVisible());
  // Checking the bar button alone must switch the view: the pie is hidden and the bars appear,
  // with no further call.
  view.BarButton()->setChecked(true);
  EXPECT_FALSE(view.PieSeries()->isVisible());
  EXPECT_TRUE(view.BarSeries()->isVisible());
  EXPECT_EQ(view.ExitButton()->text(), S("关闭"));
  // No recordset: an empty chart.
  Tfrm_sys_chart_view empty;
  empty.FormInit();
  EXPECT_EQ(empty.PieSeries()->count(), 0);
}

TEST(DataDictionaryXml, AttributesInOrderMarkupEscapedAndNamesKeptInTheFolder) {
  TVelParameters row;
  // The values carry <, >, & and quotes on purpose: each would break the XML if it were written
  // unescaped.
  row.SetValue(S("sSystem"), S("基础<资料>"));
  row.SetValue(S("sName"), S("地区/省&市"));
  row.SetValue(S("sNew"), S("是"));
  row.SetValue(S("sTree"), S("否"));
  row.SetValue(S("sReference"), S("\"a\""));
  const QString xml = Tsys_datadic_save_xml::DictionaryXml(row, {S("华北"), S("a<b&c")});
  EXPECT_TRUE(xml.startsWith(S("<?xml version=\"1.0\" encoding=\"GB18030\"?>")));
  const int datadic = xml.indexOf(S("<datadic "));
  ASSERT_GE(datadic, 0);
  int last = datadic;
  // sType, sDescr and sUseIn were never set in the row, yet they must be written. A missing
  // attribute makes indexOf return -1, which fails the comparison with the last position.
  for (const char* a : {"sSystem=", "sType=", "sName=", "sDescr=", "sNew=", "sTree=", "sUseIn=", "sReference="}) {
    const int at = xml.indexOf(S(a), datadic);
    EXPECT_GT(at, last) << a;
    last = at;
  }
  QTemporaryDir dir;
  // The slash in 地区/省&市 would name a subfolder. It becomes an underscore, while the & stays
  // because a file name may hold it.
  const QString file = Tsys_datadic_save_xml::DictionaryFileName(dir.path(), row.GetValue(S("sName")).toString());
  EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(QFileInfo(file).fileName(), S("数据字典-地区_省&市.txt"));
  Tsys_datadic_save_xml::SaveText(xml, file);
  // Read back through our XML reader: the declaration's encoding, the values.
  const QDomDocument doc = VelLoadXmlFile(file);
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.tagName(), S("数据字典"));
  EXPECT_EQ(root.attribute(S("type")), S("data"));
  EXPECT_EQ(root.attribute(S("selected")), S("true"));
  const QDomElement d = root.firstChildElement(S("datadic"));
  EXPECT_EQ(d.attribute(S("sSystem")), S("基础<资料>"));
  EXPECT_EQ(d.attribute(S("sReference")), S("\"a\""));
  // attribute() also gives an empty string for an attribute that is absent. That sDescr is really
  // written is shown by the order loop above.
  EXPECT_EQ(d.attribute(S("sDescr")), QString());
  QStringList values;
  for (QDomElement o = d.firstChildElement(S("option")); !o.isNull(); o = o.nextSiblingElement(S("option"))) {
    // Each option carries its value as a child element, and a sStatus element has to be there as
    // well.
    values << GetChildText(o, S("sValue"));
    EXPECT_FALSE(o.firstChildElement(S("sStatus")).isNull());
  }
  EXPECT_EQ(values, (QStringList{S("华北"), S("a<b&c")}));
  // The file is read again as raw bytes, because the XML reader hands out decoded text and would
  // not show which encoding is on disk.
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB18030\"?>"));
  EXPECT_TRUE(bytes.contains(QByteArray("\xbb\xaa\xb1\xb1")));  // 华北 in GB18030
  // A dictionary the server does not know: datadic without option.
  EXPECT_FALSE(Tsys_datadic_save_xml::DictionaryXml(row, {}).contains(S("<option")));
  // Names of dots only are refused.
  EXPECT_THROW(Tsys_datadic_save_xml::DictionaryFileName(dir.path(), S("..")).isEmpty(), EVelError);
}

// ---- on the demo suite ----------------------------------------------------------------

class SurveyOnDemoTest : public TVelActionsDemoTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  QStringList Scripts() const override {
    return {S("data/Script/功能设计-业务期间.txt"), S("data/demo/Script/功能设计-问卷调查.txt"),
            S("data/demo/Script/功能设计-问卷调查-投票.txt")};
  }
  // Votes for the answer in the dialog; the chart that follows (answer
  // Yes) is handed to Chart.
  void QueueVote(const QString& Answer, const std::function<void(Tfrm_sys_chart_view*)>& Chart) {
    // Answer is captured by value, since the handler runs later, during the button click, when
    // QueueVote has already returned.
    Dialogs.QueueModal([Answer](QObject* d) {
      auto* vote = qobject_cast<Tfrm_sys_survey_vote_gaf*>(d);
      // EXPECT with an explicit return is needed here: ASSERT leaves through a plain return, which
      // does not compile in a lambda that returns an int.
      EXPECT_NE(vote, nullptr);
      if (!vote) return int(mrCancel);
      for (QRadioButton* b : vote->OptionButtons())
        if (b->text() == Answer) b->setChecked(true);
      vote->VoteClick();
      // The result follows the dialog's own state. If no button matched Answer, VoteClick does not
      // accept, and the caller gets a cancel.
      return vote->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    // Without a Chart the queue ends after the vote. That suits a vote the server refuses, where
    // neither the question nor the chart follows.
    if (!Chart) return;
    Dialogs.QueueAnswer(mrYes);
    Dialogs.QueueModal([Chart](QObject* d) {
      auto* view = qobject_cast<Tfrm_sys_chart_view*>(d);
      EXPECT_NE(view, nullptr);
      if (view) Chart(view);
      return int(mrCancel);
    });
  }
  // The key is the label up to its first space, so an answer that itself contains a space would be
  // cut short, and two answers with the same first word would fall together.
  static QMap<QString, double> Slices(Tfrm_sys_chart_view* v) {
    QMap<QString, double> out;
    for (QPieSlice* s : v->PieSeries()->slices()) out[s->label().section(u' ', 0, 0)] = s->value();
    return out;
  }
  // Counts over all surveys, so the expected numbers in the tests are totals for the person and
  // not for one survey.
  int Votes(const QString& person) {
    return Conn().Query(S("SELECT COUNT(*) FROM oa_survey_vote WHERE sPerson = ?"), {person})->ValueAt(0, 0).toInt();
  }
};

TEST_P(SurveyOnDemoTest, DemoUserVotesOnceAndSeesThePie) {
  const QVariant demo = LogOn(S("demo"), S("demo01"));
  ASSERT_TRUE(demo.isValid());
  Tfrm_sys_maintain* w = Open(demo, S("问卷调查"));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Select(w, S("oa_survey_sCaption"), S("您对本系统的使用体验满意吗？")));
  QMap<QString, double> shown;
  QString title;
  // The view is only used inside the handler. Its slices and title are copied out, and the checks
  // below work on the copies.
  QueueVote(S("一般"), [&](Tfrm_sys_chart_view* v) {
    shown = Slices(v);
    title = v->windowTitle();
  });
  w->DoButtonClick(nullptr, S("投票"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("投票完成，是否查看投票结果？")});
  EXPECT_EQ(title, S("投票结果"));
  // The vote just cast gives 一般 its 1; the other two slices come from votes that were already
  // stored.
  EXPECT_EQ(shown.value(S("一般")), 1.0);
  EXPECT_EQ(shown.value(S("满意")), 1.0);
  EXPECT_EQ(shown.value(S("非常满意")), 1.0);
  // The stored voter is the logged-on user.
  EXPECT_EQ(Votes(S("demo")), 1);

  // A second vote: the server refuses, nothing more is stored.
  Dialogs.Clear();
  // The dialog itself accepts the second vote, as it knows nothing of the first. The refusal comes
  // after it, so no chart is queued.
  QueueVote(S("满意"), nullptr);
  w->DoButtonClick(nullptr, S("投票"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("您已经对这份问卷投过票了，不能重复投票！")});
  EXPECT_EQ(Votes(S("demo")), 1);

  // The locked survey: no vote; its result still shows.
  ASSERT_TRUE(Select(w, S("oa_survey_sCaption"), S("年终聚餐选在哪一天？")));
  Dialogs.Clear();
  w->DoButtonClick(nullptr, S("投票"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("当前问卷处于锁定状态，不能进行投票！")});
  // No modal was opened at all: the lock is checked before the voting dialog appears.
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  Dialogs.Clear();
  Dialogs.QueueModal([&](QObject* d) {
    auto* view = qobject_cast<Tfrm_sys_chart_view*>(d);
    if (view) shown = Slices(view);
    return int(mrCancel);
  });
  w->DoButtonClick(nullptr, S("结果"));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
  // The whole map is compared, because shown still held the slices of the first survey. A view
  // that was never opened would leave those and fail here.
  EXPECT_EQ(shown, (QMap<QString, double>{{S("12月28日"), 1.0}}));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(SurveyOnDemoTest, TheServerTakesTheVoterFromTheSessionAndRefusesALockedSurvey) {
  TVelParameters global(Admin);
  global.SetValue(S("功能信息.功能名称"), S("问卷调查-投票"));
  global.SetValue(S("数据信息.数据名称"), S("oa_survey_vote"));
  // The claimed name is passed both as the record's sPerson and as the login name in the session
  // parameters, while the global parameters belong to Admin. It returns 1 for a stored vote and 0
  // for a refused one.
  auto vote = [&](qint64 survey, const QString& claimed, QString& message) {
    TVelParameters session;
    session.SetValue(S("会话信息.操作名称"), S("增加"));
    session.SetValue(S("会话信息.操作表名"), S("oa_survey_vote"));
    session.SetValue(S("iCaptionID"), survey);
    session.SetValue(S("sPerson"), claimed);
    session.SetValue(S("用户信息.登录名称"), claimed);
    session.SetValue(S("sAnswer"), S("满意"));
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QVariant rstrs;
    return proxy.insert(global.Str(), QVariant(), session.Str(), rstno, message, rstrs);
  };
  QString message;
  ASSERT_EQ(vote(1, S("lisi"), message), 1) << message.toStdString();
  // The vote claimed for lisi is stored under Admin.
  EXPECT_EQ(Votes(S("Admin")), 1);
  EXPECT_EQ(Votes(S("lisi")), 1);  // the seeded vote only
  // Another claimed name does not help: the voter is still Admin, who has voted on survey 1.
  EXPECT_EQ(vote(1, S("wangwu"), message), 0);
  EXPECT_EQ(message, S("您已经对这份问卷投过票了，不能重复投票！"));
  // Admin has no vote on survey 2, so this refusal can only come from the lock and not from the
  // check for a second vote.
  EXPECT_EQ(vote(2, S("Admin"), message), 0);
  EXPECT_EQ(message, S("当前问卷处于锁定状态，不能进行投票！"));
  EXPECT_EQ(Votes(S("Admin")), 1);
  EXPECT_EQ(Votes(S("wangwu")), 0);
}

TEST_P(SurveyOnDemoTest, PeriodsExportAsSyncXmlAndCancelKeepsWhatWasWritten) {
  Tfrm_sys_maintain* w = Open(Admin, S("业务期间"));
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  const QString file = dir.filePath(S("periods.txt"));
  QString offered;
  Dialogs.QueueModal([&](QObject* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(files, nullptr);
    if (!files) return int(mrCancel);
    // The proposed name has to be read before selectFile, which replaces it with the test's own
    // path.
    offered = QFileInfo(files->selectedFiles().value(0)).fileName();
    files->selectFile(file);
    return int(mrOk);
  });
  // Columns in another order than the elements: each element keeps its value.
  w->Grid()->View()->horizontalHeader()->moveSection(2, 5);
  // moveSection changes only where a column is shown, not its logical index. An export that went
  // by the visible order would put values under the wrong elements.
  w->DoButtonClick(nullptr, S("导出"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(offered.contains(S("-业务期间-"))) << offered.toStdString();
  EXPECT_TRUE(offered.endsWith(S(".txt")));
  const QDomDocument doc = VelLoadXmlFile(file);
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.tagName(), S("syncs"));
  const QDomElement first = root.firstChildElement(S("sync"));
  ASSERT_FALSE(first.isNull());
  QStringList children;
  for (QDomElement c = first.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) children << c.tagName();
  EXPECT_EQ(children, (QStringList{S("sPeriodYear"), S("sPeriodNo"), S("sPeriodName"), S("dBeginDate"), S("dEndDate"), S("sPeriodDescr")}));
  EXPECT_EQ(GetChildText(first, S("sPeriodName")), S("2026年01期"));
  EXPECT_EQ(GetChildText(first, S("dBeginDate")), S("2026-01-01"));
  int rows = 0;
  for (QDomElement s = first; !s.isNull(); s = s.nextSiblingElement(S("sync"))) ++rows;
  // One sync element is expected for each grid row, counted by walking the siblings from the
  // first.
  EXPECT_EQ(rows, w->Grid()->_RowCount());

  // Cancelled at once: the file holds the rows written so far (none).
  Dialogs.QueueModal([&](QObject* d) {
    // The same file is chosen again. It still holds all rows of the first export, so an empty
    // result below proves that it was written anew.
    qobject_cast<QFileDialog*>(d)->selectFile(file);
    return int(mrOk);
  });
  Dialogs.QueueModal([&](QObject* d) {
    auto* progress = qobject_cast<TVelProgressIndicator*>(d);
    EXPECT_NE(progress, nullptr);
    if (!progress) return int(mrCancel);
    // Cancel is pressed before RunAction starts the work, so the export finds the request before
    // its first row.
    for (QPushButton* b : progress->findChildren<QPushButton*>())
      if (b->text() == S("取消")) b->click();
    progress->RunAction();
    return int(mrCancel);
  });
  w->DoButtonClick(nullptr, S("导出"));
  const QDomDocument cancelled = VelLoadXmlFile(file);
  EXPECT_EQ(cancelled.documentElement().tagName(), S("syncs"));
  // The cancelled file must still be well-formed, with its root closed, or the reader could not
  // load it.
  EXPECT_TRUE(cancelled.documentElement().firstChildElement(S("sync")).isNull());
}

TEST_P(SurveyOnDemoTest, DictionariesExportOneFileEachUnknownOnesWithoutOptions) {
  TVELDBGrids grid;
  TVelRecordsetPtr rows = TVelRecordset::Create();
  for (const char* f : {"sys_datadic_sName", "sys_datadic_sSystem", "sys_datadic_sNew"}) rows->AddField(S(f), TVelFieldType::ftWideString, 60);
  rows->AppendRecord({S("客户等级"), S("基础资料"), S("是")});
  rows->AppendRecord({S("没有的字典"), S("基础资料"), S("否")});
  // This row is left out of the selection below and must not produce a file.
  rows->AppendRecord({S("计量单位"), S("基础资料"), S("是")});
  grid.Set_RecordSet(VarFromRecordset(rows));
  grid.SelectRows({0, 1});
  TVelGridActionAdapter adapter(&grid);
  Tsys_datadic_save_xml action;
  action.SetGlobalParamstr(Admin);
  action.SetDBGrid(&adapter);
  // The table name in the session matches the prefix of the grid fields, as in sys_datadic_sName.
  TVelParameters session;
  session.SetValue(S("会话信息.操作表名"), S("sys_datadic"));
  action.SetSessionParamstr(session.Str());
  QTemporaryDir dir;
  Dialogs.QueueModal([&](QObject* d) {
    auto* folder = qobject_cast<Tfrm_dlg_directory_sel*>(d);
    EXPECT_NE(folder, nullptr);
    if (!folder) return int(mrCancel);
    folder->SetSelectedPath(dir.path());
    return int(mrOk);
  });
  QVariant rec;
  action.Execute(rec);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(action.SavePath(), dir.path());
  const QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  // The full list is compared, so a file for the unselected 计量单位 would fail the test too.
  EXPECT_EQ(written, (QStringList{S("数据字典-客户等级.txt"), S("数据字典-没有的字典.txt")}));
  const QDomElement known = VelLoadXmlFile(dir.filePath(S("数据字典-客户等级.txt"))).documentElement().firstChildElement(S("datadic"));
  EXPECT_EQ(known.attribute(S("sName")), S("客户等级"));
  EXPECT_EQ(known.attribute(S("sSystem")), S("基础资料"));
  // The grid rows carry no options, so the ones found here were fetched for the dictionary by its
  // name.
  EXPECT_FALSE(known.firstChildElement(S("option")).isNull());
  const QDomElement unknown = VelLoadXmlFile(dir.filePath(S("数据字典-没有的字典.txt"))).documentElement().firstChildElement(S("datadic"));
  EXPECT_FALSE(unknown.isNull());
  EXPECT_TRUE(unknown.firstChildElement(S("option")).isNull());
}

// Parameterised tests do not run until they are instantiated, so the suite tests above depend on
// this line.
VEL_INSTANTIATE_DB_TEST(SurveyOnDemoTest);

}  // namespace SurveyExportTests
