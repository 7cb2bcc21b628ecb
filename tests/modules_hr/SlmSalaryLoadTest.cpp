// 工资清单 → 装入 on the demo suite, both engines: the loader window is
// answered by a recording loader that hands the action lines in the list's
// layout and keeps what each line came back with. A line stores one salary
// record per item column and shows its employee in the list once; a line
// without item columns, an automatic item and an existing record kept by
// 否 are refused with their messages; 是 with "不再提示" holds for the rest
// of one load only; without a grid the action refuses to start.
#include "VelTestDemoSession.h"
#include "actions/widgets/VelMessageBox.h"
#include "base/VelError.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "modules/hr/widgets/VelSlmSalaryList.h"
#include "modules/hr/widgets/VelSlmSalaryLoad.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_data_loader_frm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString LU(const char* text) { return QString::fromUtf8(text); }

// What the loader window is asked to load in one press of 装入: the lines
// given to it, each handed to the action's per-line routine as the window
// hands it on, with the answer kept.
class TRecordingLoader {
public:
  struct TLine {
    bool Success = false;
    QString Message;
  };
  // A line in the list's layout: the employee, the period and the items.
  void AddLine(const QString& Emp, const QString& Name, const QString& Year, const QString& No, const QList<QPair<QString, double>>& Items) {
    TVelParameters line;
    line.SetValue(QStringLiteral("slm_salary_sEmpCode"), Emp);
    line.SetValue(QStringLiteral("slm_salary_sEmployee"), Name);
    line.SetValue(QStringLiteral("slm_salary_sDept"), LU("门店"));
    line.SetValue(QStringLiteral("slm_salary_sPeriodYear"), Year);
    line.SetValue(QStringLiteral("slm_salary_sPeriodNo"), No);
    for (const auto& item : Items) line.SetValue(QStringLiteral("slm_salary_mAmt_") + item.first, item.second);
    FLines.push_back(line.Str());
  }
  // Answers the loader window of the next modal run.
  void Answer(TVelDialogRecorder& Dialogs, std::function<Tslm_salary_LoadFromExcel*()> Action) {
    Dialogs.QueueModal([this, Action](QObject* o) {
      auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
      EXPECT_NE(loader, nullptr);
      Tslm_salary_LoadFromExcel* action = Action();
      EXPECT_NE(action, nullptr);
      if (!loader || !action) return int(mrCancel);
      EXPECT_EQ(action->Loader(), loader);
      // Dialogs the lines raise come after the loader's own run.
      if (WhileOpen) WhileOpen();
      Title = loader->windowTitle();
      for (const TVelGridColumn& c : loader->Grid()->Columns()) Columns << c.FieldName;
      for (const QVariant& values : FLines) {
        TVelParameters line(values);
        TLine result;
        action->LoadRow(line, result.Success, result.Message);
        Results.push_back(result);
      }
      return int(mrCancel);
    });
  }
  std::function<void()> WhileOpen;
  QString Title;
  QStringList Columns;
  std::vector<TLine> Results;

private:
  QVariantList FLines;
};

class SlmSalaryLoadTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override { return {SourceDir() + LU("/data/demo/Script/功能设计-人事管理-工资清单.txt")}; }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    const TVelRecordsetPtr period =
        Conn().Query(LU("SELECT sPeriodYear, sPeriodNo FROM sys_period WHERE dBeginDate = ?"), {month.toString(Qt::ISODate)});
    ASSERT_FALSE(period->IsEmpty());
    period->First();
    Year = period->AsString(0);
    No = period->AsString(1);
  }

  std::unique_ptr<Tfrm_slm_salary_mtn> OpenList() {
    Session(Admin);
    TVelParameters g(Admin);
    g.AddParamstr(Functions->GetFunctionParamStr(LU("人事管理-工资清单")));
    g.SetValue(LU("功能信息.显示名称"), LU("人事管理\\工资清单"));
    auto w = std::make_unique<Tfrm_slm_salary_mtn>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(g.Str());
    EXPECT_TRUE(w->FormInit());
    w->DelayTimer()->stop();
    w->QueryData();
    return w;
  }
  // Presses 装入 of the list with the recording loader answering.
  void PressLoad(Tfrm_slm_salary_mtn& List, TRecordingLoader& Loader) {
    TVelActionButtonManager* buttons = List.ButtonManager();
    Loader.Answer(Dialogs, [buttons] { return dynamic_cast<Tslm_salary_LoadFromExcel*>(buttons->ActionOf(LU("装入"))); });
    QToolButton* button = List.ButtonManager()->Button(LU("装入"));
    ASSERT_NE(button, nullptr);
    button->click();
  }
  // Answers the overwrite question, with or without "不再提示", while the
  // loader is open.
  void AnswerOverwrite(TRecordingLoader& Loader, bool Yes, bool NoMore) {
    Loader.WhileOpen = [this, Yes, NoMore] { QueueOverwrite(Yes, NoMore); };
  }
  void QueueOverwrite(bool Yes, bool NoMore) {
    Dialogs.QueueModal([this, Yes, NoMore](QObject* o) {
      auto* box = qobject_cast<Tfrm_sys_message_box*>(o);
      EXPECT_NE(box, nullptr);
      if (!box) return int(mrCancel);
      ++Questions;
      EXPECT_EQ(box->MessageLabel->text(), LU("当前记录已经存在，是否需要覆盖？"));
      box->NoMoreCheck->setChecked(NoMore);
      (Yes ? box->YesButton : box->NoButton)->click();
      return box->result();
    });
  }
  QVariant Amount(const char* Emp, const char* Item) {
    const TVelRecordsetPtr rs = Conn().Query(LU("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ? AND sPeriodYear = ? AND sPeriodNo = ?"),
                                             {LU(Emp), LU(Item), Year, No});
    if (rs->IsEmpty()) return QVariant();
    rs->First();
    return rs->Value(0);
  }
  int Records(const char* Emp) {
    return Conn().QueryValue(LU("SELECT COUNT(*) FROM slm_salary WHERE sEmpCode = ?"), {LU(Emp)}).toInt();
  }
  // The list's rows of an employee.
  static int ListRows(Tfrm_slm_salary_mtn& List, const char* Emp) {
    const TVelRecordsetPtr rs = List.Grid()->DataSet();
    int n = 0;
    for (int r = 0; rs && r < rs->RecordCount(); ++r) n += rs->TextAt(r, rs->FieldIndex(QStringLiteral("slm_salary_sEmpCode"))) == LU(Emp);
    return n;
  }

  QString Year, No;
  int Questions = 0;
};

TEST_P(SlmSalaryLoadTest, EachItemColumnOfALineBecomesOneRecordAndTheEmployeeOneListRow) {
  auto list = OpenList();
  ASSERT_TRUE(list);
  const int listed = list->Grid()->DataSet() ? list->Grid()->DataSet()->RecordCount() : 0;
  TRecordingLoader loader;
  loader.AddLine(QStringLiteral("E002"), LU("李娜"), Year, No, {{LU("奖金"), 300}, {LU("其他扣款"), 50}});
  loader.AddLine(QStringLiteral("E004"), LU("赵敏"), Year, No, {{LU("奖金"), 200}});
  // No item column: nothing to store.
  loader.AddLine(QStringLiteral("E005"), LU("刘洋"), Year, No, {});
  // An item the business server refuses ends the line there: an automatic
  // one, an unknown one after a stored one (the item after it is not
  // stored, the employee not shown).
  loader.AddLine(QStringLiteral("E003"), LU("张伟"), Year, No, {{LU("应发工资"), 9999}});
  loader.AddLine(QStringLiteral("E006"), LU("周杰"), Year, No, {{LU("奖金"), 10}, {LU("加班费"), 1}, {LU("其他扣款"), 5}});
  // An item that came into being with an earlier item of the same line (the
  // server computes the employee's other items) is updated without a
  // question; its refusal does not stop the later items, and the line
  // answers for its last item.
  loader.AddLine(QStringLiteral("E001"), LU("王芳"), Year, No, {{LU("奖金"), 20}, {LU("应发工资"), 9999}, {LU("其他扣款"), 7}});
  PressLoad(*list, loader);
  EXPECT_EQ(loader.Title, LU("数据装入"));
  // The loader shows the list's columns with one column per item.
  // (Field names as the engine answers them: capitals may differ.)
  EXPECT_TRUE(loader.Columns.contains(LU("slm_salary_mAmt_其他扣款"), Qt::CaseInsensitive)) << loader.Columns.join(u'|').toStdString();
  EXPECT_TRUE(loader.Columns.contains(QStringLiteral("slm_salary_sEmpCode")));
  ASSERT_EQ(loader.Results.size(), 6u);
  const QStringList outcome = [&] {
    QStringList out;
    for (const auto& r : loader.Results) out << (r.Success ? QStringLiteral("ok") : r.Message);
    return out;
  }();
  EXPECT_EQ(outcome, (QStringList{QStringLiteral("ok"), QStringLiteral("ok"), LU("未发现工资项的定义"),
                                  LU("工资项“应发工资”为自动计算，不能直接修改。"), LU("未发现工资项“加班费”的定义。"), QStringLiteral("ok")}))
      << outcome.join(u'|').toStdString();
  EXPECT_EQ(Questions, 0);
  // No message box for a failed insert: the message goes back to the loader.
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();

  EXPECT_DOUBLE_EQ(Amount("E002", "奖金").toDouble(), 300.0);
  EXPECT_DOUBLE_EQ(Amount("E002", "其他扣款").toDouble(), 50.0);
  EXPECT_DOUBLE_EQ(Amount("E004", "奖金").toDouble(), 200.0);
  EXPECT_EQ(Records("E005"), 0);
  EXPECT_EQ(Records("E003"), 0);
  EXPECT_DOUBLE_EQ(Amount("E006", "奖金").toDouble(), 10.0);
  EXPECT_FALSE(Amount("E006", "加班费").isValid());
  EXPECT_NE(Amount("E006", "其他扣款").toDouble(), 5.0) << "not stored after the refused item";
  EXPECT_DOUBLE_EQ(Amount("E001", "其他扣款").toDouble(), 7.0);
  EXPECT_NE(Amount("E001", "应发工资").toDouble(), 9999.0);
  // One list row per employee whose line was stored, none for the refused lines.
  for (const char* emp : {"E002", "E004", "E001"}) EXPECT_EQ(ListRows(*list, emp), 1) << emp;
  for (const char* emp : {"E005", "E003", "E006"}) EXPECT_EQ(ListRows(*list, emp), 0) << emp;
  EXPECT_EQ(list->Grid()->DataSet()->RecordCount(), listed + 3);
}

TEST_P(SlmSalaryLoadTest, AnExistingRecordIsOverwrittenOnlyAfterTheQuestion) {
  auto list = OpenList();
  ASSERT_TRUE(list);
  {
    TRecordingLoader first;
    first.AddLine(QStringLiteral("E002"), LU("李娜"), Year, No, {{LU("奖金"), 300}, {LU("其他扣款"), 50}});
    first.AddLine(QStringLiteral("E004"), LU("赵敏"), Year, No, {{LU("奖金"), 200}});
    PressLoad(*list, first);
    ASSERT_EQ(first.Results.size(), 2u);
  }
  const int rows = list->Grid()->DataSet()->RecordCount();

  // 否: the line ends with "当前记录已经存在。" and nothing changes.
  Questions = 0;
  TRecordingLoader refused;
  refused.AddLine(QStringLiteral("E002"), LU("李娜"), Year, No, {{LU("奖金"), 111}, {LU("其他扣款"), 11}});
  AnswerOverwrite(refused, false, false);
  PressLoad(*list, refused);
  ASSERT_EQ(refused.Results.size(), 1u);
  EXPECT_FALSE(refused.Results[0].Success);
  EXPECT_EQ(refused.Results[0].Message, LU("当前记录已经存在。"));
  EXPECT_EQ(Questions, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金").toDouble(), 300.0);
  EXPECT_DOUBLE_EQ(Amount("E002", "其他扣款").toDouble(), 50.0);

  // 是 with "不再提示": asked once for the whole load; every existing
  // record is overwritten and the list rows are replaced, not added.
  Questions = 0;
  TRecordingLoader overwrite;
  overwrite.AddLine(QStringLiteral("E002"), LU("李娜"), Year, No, {{LU("奖金"), 400}, {LU("其他扣款"), 60}});
  overwrite.AddLine(QStringLiteral("E004"), LU("赵敏"), Year, No, {{LU("奖金"), 250}});
  AnswerOverwrite(overwrite, true, true);
  PressLoad(*list, overwrite);
  ASSERT_EQ(overwrite.Results.size(), 2u);
  for (const auto& r : overwrite.Results) EXPECT_TRUE(r.Success) << r.Message.toStdString();
  EXPECT_EQ(Questions, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金").toDouble(), 400.0);
  EXPECT_DOUBLE_EQ(Amount("E002", "其他扣款").toDouble(), 60.0);
  EXPECT_DOUBLE_EQ(Amount("E004", "奖金").toDouble(), 250.0);
  EXPECT_EQ(list->Grid()->DataSet()->RecordCount(), rows);
  EXPECT_EQ(ListRows(*list, "E002"), 1);
  // The list row shows the stored amount.
  const TVelRecordsetPtr shown = list->Grid()->DataSet();
  for (int r = 0; r < shown->RecordCount(); ++r)
    if (shown->TextAt(r, shown->FieldIndex(QStringLiteral("slm_salary_sEmpCode"))) == QStringLiteral("E004")) {
      EXPECT_DOUBLE_EQ(shown->ValueAt(r, shown->FieldIndex(LU("slm_salary_mAmt_奖金"))).toDouble(), 250.0);
    }

  // The remembered answer lasts one load: the next press asks again.
  Questions = 0;
  TRecordingLoader again;
  again.AddLine(QStringLiteral("E004"), LU("赵敏"), Year, No, {{LU("奖金"), 260}});
  AnswerOverwrite(again, true, false);
  PressLoad(*list, again);
  EXPECT_EQ(Questions, 1);
  EXPECT_DOUBLE_EQ(Amount("E004", "奖金").toDouble(), 260.0);
}

TEST_P(SlmSalaryLoadTest, WithoutAGridTheActionRefusesToStart) {
  Session(Admin);
  std::unique_ptr<TVelFunctionSchema> schema;
  auto action = VelTestFunctionAction<Tslm_salary_LoadFromExcel>(*Functions, Admin, LU("人事管理-工资清单"), schema);
  action->Initialize();
  QVariant rec;
  try {
    action->Execute(rec);
    ADD_FAILURE() << "no refusal";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), LU("外部程序未传递Grid"));
  }
  EXPECT_EQ(Dialogs.ModalCount(), 0) << "no loader window";
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(SlmSalaryLoadTest);
