// The hooks of 增加, 修改 and 删除 on the demo 业务期间, through the window's
// own buttons, its script filed with action classes whose hooks answer
// from a table: a veto keeps the record dialog open with what was typed,
// a cancel clears (or closes) it without storing. Also the first stored
// record reloaded into the dialog under its short names, the function
// tester's run of 增加 and 复制, and the dialog's controls found by name.
// The same buttons filed with the pivot record actions work on a repository
// double instead of the grid: placing, changing and removing records, the
// delete loop's questions and record check, and the tester's run.
#include "VelActionsDemoFixture.h"
#include "actions/widgets/VelDelete.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelPivotActions.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "VelTestFakeServer.h"
#include "VelTestRepository.h"

#include <QDate>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace RecordHooksTests {

// Fixed samples, so that a second run sends the same record (and the
// period's dates are in order).
struct TFixedSamples {
  TFixedSamples() {
    SetVelTestSampleSource([](TVelDataType Type) -> QVariant {
      if (Type == dtDate) return QStringLiteral("2026-01-01");
      if (IsNumericDataType(Type)) return 1;
      return QStringLiteral("TT");
    });
  }
  ~TFixedSamples() { SetVelTestSampleSource({}); }
};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// What the test hooks answer.
struct THookAnswer {
  bool Go = true;
  bool Cancel = false;
  int After = 0;      // calls of the After hook
  int Before = 0;     // calls of the Before hook (modify)
  QVariant Stored;    // when valid: DoInsert answers this record instead of storing
  // Delete: the answers for single records by rid (the others get Go, Cancel).
  QMap<int, std::pair<bool, bool>> ByRid;
};
THookAnswer Hook;
THookAnswer Answering(bool Go, bool Cancel) {
  THookAnswer answer;
  answer.Go = Go;
  answer.Cancel = Cancel;
  return answer;
}

// The hooks of an add, modify or delete action answering from Hook; each
// test class below puts them on one action class.
template <class Base>
class THookedInsert : public Base {
protected:
  bool BeforeInsert(bool& Cancel) override {
    Cancel = Hook.Cancel;
    return Hook.Go;
  }
  bool AfterInsert() override {
    ++Hook.After;
    return Base::AfterInsert();
  }
  bool DoInsert() override {
    if (!Hook.Stored.isValid()) return Base::DoInsert();
    this->rstrs = Hook.Stored;
    return true;
  }
};

template <class Base>
class THookedUpdate : public Base {
protected:
  bool BeforeUpdate(bool& Cancel) override {
    ++Hook.Before;
    Cancel = Hook.Cancel;
    return Hook.Go;
  }
  bool AfterUpdate() override {
    ++Hook.After;
    return true;
  }
};

template <class Base>
class THookedDelete : public Base {
protected:
  bool BeforeDelete(bool& Cancel) override {
    const auto answer = Hook.ByRid.value(this->SessionParam.GetValue(QStringLiteral("rid")).toInt(), {Hook.Go, Hook.Cancel});
    Cancel = answer.second;
    return answer.first;
  }
  bool AfterDelete() override {
    ++Hook.After;
    return true;
  }
};

class TTestHookedInsert : public THookedInsert<TVelInsert> {
  VEL_CLASS(TTestHookedInsert, TVelInsert)
};
class TTestHookedCopy : public THookedInsert<TVelCopy> {
  VEL_CLASS(TTestHookedCopy, TVelCopy)
};
class TTestHookedUpdate : public THookedUpdate<TVelUpdate> {
  VEL_CLASS(TTestHookedUpdate, TVelUpdate)
};
class TTestHookedDelete : public THookedDelete<TVelDelete> {
  VEL_CLASS(TTestHookedDelete, TVelDelete)
};
class TTestHookedPivotInsert : public THookedInsert<TVelPivotInsert> {
  VEL_CLASS(TTestHookedPivotInsert, TVelPivotInsert)
};
class TTestHookedPivotCopy : public THookedInsert<TVelPivotCopy> {
  VEL_CLASS(TTestHookedPivotCopy, TVelPivotCopy)
};
class TTestHookedPivotUpdate : public THookedUpdate<TVelPivotUpdate> {
  VEL_CLASS(TTestHookedPivotUpdate, TVelPivotUpdate)
};
class TTestHookedPivotDelete : public THookedDelete<TVelPivotDelete> {
  VEL_CLASS(TTestHookedPivotDelete, TVelPivotDelete)
};

class RecordHooksOnDemoTest : public TVelActionsDemoTest {
protected:
  // 业务期间 is filed below with its record buttons on the test classes.
  QStringList Scripts() const override { return {}; }
  // The test classes 增加, 复制, 修改 and 删除 are filed with: this prefix
  // and the action's kind.
  virtual QString HookedClasses() const { return S("TTestHooked"); }
  void SetUp() override {
    TVelActionsDemoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VelClassRegistry().RegisterClass<TTestHookedInsert>();
    VelClassRegistry().RegisterClass<TTestHookedCopy>();
    VelClassRegistry().RegisterClass<TTestHookedUpdate>();
    VelClassRegistry().RegisterClass<TTestHookedDelete>();
    VelClassRegistry().RegisterClass<TTestHookedPivotInsert>();
    VelClassRegistry().RegisterClass<TTestHookedPivotCopy>();
    VelClassRegistry().RegisterClass<TTestHookedPivotUpdate>();
    VelClassRegistry().RegisterClass<TTestHookedPivotDelete>();
    QFile original(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data/Script/") + S("功能设计-业务期间.txt"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(original.readAll());
    for (const char* name : {"Insert", "Copy", "Update", "Delete"})
      text.replace(S("ClassName=\"TVel%1\"").arg(QString::fromLatin1(name)), S("ClassName=\"%1%2\"").arg(HookedClasses(), QString::fromLatin1(name)));
    ASSERT_TRUE(text.contains(HookedClasses() + S("Delete")));
    const QString file = FScripts.filePath(S("功能设计-业务期间.txt"));
    QFile hooked(file);
    ASSERT_TRUE(hooked.open(QIODevice::WriteOnly));
    hooked.write(text.toUtf8());
    hooked.close();
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.UploadFile(file);
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
    Hook = THookAnswer();
    Window = Open(Admin, S("业务期间"));
    ASSERT_NE(Window, nullptr);
  }
  int Periods(const char* year) { return Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = ?"), {S(year)}).toInt(); }
  static void Enter(Tfrm_sys_gaf* d, const char* year, const char* no) {
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(S("sPeriodYear"), S(year));
    e->SetValue(S("sPeriodNo"), S(no));
    e->SetValue(S("sPeriodName"), S("%1年%2期").arg(S(year), S(no)));
    e->SetValue(S("dBeginDate"), QDate(QString::fromLatin1(year).toInt(), QString::fromLatin1(no).toInt(), 1));
    e->SetValue(S("dEndDate"), QDate(QString::fromLatin1(year).toInt(), QString::fromLatin1(no).toInt(), 28));
  }

  QTemporaryDir FScripts;
  Tfrm_sys_maintain* Window = nullptr;
};

TEST_P(RecordHooksOnDemoTest, BeforeInsertVetoesOrCancelsTheStore) {
  struct TCase {
    bool go, cancel;
    int stored;    // new rows in the suite
    bool cleared;  // the dialog empty again
  } cases[] = {{true, false, 1, true}, {false, false, 0, false}, {true, true, 0, true}};
  int no = 0;
  for (const TCase& t : cases) {
    Hook = Answering(t.go, t.cancel);
    const int before = Periods("2092"), rows = Window->Grid()->_RowCount();
    const QString period = QString::number(++no).rightJustified(2, QLatin1Char('0'));
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      Enter(d, "2092", period.toLatin1().constData());
      d->ConfirmButton()->click();
      EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodNo")).toString().isEmpty(), t.cleared) << t.go << t.cancel;
      return int(mrCancel);
    });
    EXPECT_TRUE(Window->InvokeAction(S("增加")));
    EXPECT_EQ(Periods("2092"), before + t.stored) << t.go << t.cancel;
    EXPECT_EQ(Window->Grid()->_RowCount(), rows + t.stored);
    EXPECT_EQ(Hook.After, t.stored);
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// The first stored record comes back into the dialog: a field loses
// "sys_period_" when its name begins with it (capitals ignored); a name
// without it stays whole.
TEST_P(RecordHooksOnDemoTest, TheStoredRecordReturnsToTheDialogUnderItsShortNames) {
  TVelRecordsetPtr stored = TVelRecordset::Create();
  for (const char* f : {"sys_period_sPeriodYear", "SYS_PERIOD_sPeriodNo", "sPeriodName"}) stored->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 40);
  stored->AppendRecord({S("2040"), S("07"), S("服务器给的名称")});
  Hook.Stored = VarFromRecordset(stored);
  Window->Grid()->Set_Row(1);
  Window->GridCellClick();
  const int row = Window->Grid()->_Row();
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->IsCopyMode);
    d->InputEditor()->SetValue(S("sPeriodNo"), S("09"));
    d->ConfirmButton()->click();
    EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodYear")).toString(), S("2040"));
    EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodNo")).toString(), S("07"));
    EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodName")).toString(), S("服务器给的名称"));
    // The grid went back to the copied row.
    EXPECT_EQ(Window->Grid()->_Row(), row);
    return int(mrCancel);
  });
  EXPECT_TRUE(Window->InvokeAction(S("复制")));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
}

TEST_P(RecordHooksOnDemoTest, TheTesterStoresSampleRecordsThroughAddAndCopy) {
  const TFixedSamples samples;
  // Each action made by a first use whose dialog is cancelled.
  for (const char* caption : {"增加", "复制"}) {
    Window->Grid()->Set_Row(1);
    EXPECT_TRUE(Window->InvokeAction(S(caption)));
  }
  auto* add = dynamic_cast<TVelInsert*>(Window->ButtonManager()->ActionOf(S("增加")));
  auto* copy = dynamic_cast<TVelCopy*>(Window->ButtonManager()->ActionOf(S("复制")));
  ASSERT_NE(add, nullptr);
  ASSERT_NE(copy, nullptr);
  // The dialog's controls by object name, capitals ignored.
  ASSERT_NE(add->Dialog(), nullptr);
  EXPECT_EQ(add->FindDialogControl(S("confirmbutton")), add->Dialog()->ConfirmButton());
  EXPECT_EQ(add->FindDialogControl(S("FRM_SYS_GAF")), add->Dialog());
  EXPECT_EQ(add->FindDialogControl(S("NoSuchControl")), nullptr);
  EXPECT_EQ(TVelInsert().FindDialogControl(S("ConfirmButton")), nullptr);

  // 增加 stores the form's sample values; 复制 (its Test is 增加's) sends
  // the same ones and is refused as a repeated 年度、期间: the refusal is the
  // result text, silently (no box, no row).
  const int stored = Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period")).toInt();
  struct TCase {
    TVelInsert* action;
    const char* result;
    int added;
  } cases[] = {{add, "", 1}, {copy, "已经存在“年度、期间”相同的记录。", 0}};
  for (const TCase& t : cases) {
    const int rows = Window->Grid()->_RowCount();
    TVelTestExecuteInfo info;
    QString result = S("untouched");
    t.action->Test(info, result);
    EXPECT_EQ(result, S(t.result)) << t.action->ClassName().toStdString();
    EXPECT_EQ(Window->Grid()->_RowCount(), rows + t.added);
    EXPECT_TRUE(info.Begin().isValid());
    EXPECT_LE(info.Begin(), info.End());
  }
  EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period")).toInt(), stored + 1);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(RecordHooksOnDemoTest, BeforeUpdateVetoesOrCancelsTheSave) {
  struct TCase {
    bool go, cancel;
    bool saved;
    bool closed;  // the dialog accepted
  } cases[] = {{true, false, true, true}, {false, false, false, false}, {true, true, false, true}};
  Window->Grid()->Set_Row(1);
  Window->GridCellClick();
  const qint64 rid = Window->Grid()->GetFieldValue(S("sys_period_rid")).toLongLong();
  int n = 0;
  for (const TCase& t : cases) {
    Hook = Answering(t.go, t.cancel);
    const QString before = Conn().QueryValue(S("SELECT sPeriodName FROM sys_period WHERE rid = ?"), {rid}).toString();
    const QString typed = S("改名%1").arg(++n);
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->setResult(0);  // the dialog is made once: its result of the run before
      d->InputEditor()->SetValue(S("sPeriodName"), typed);
      d->ConfirmButton()->click();
      EXPECT_EQ(d->result() == QDialog::Accepted, t.closed) << t.go << t.cancel;
      EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodName")).toString(), typed);
      return d->result();
    });
    EXPECT_TRUE(Window->InvokeAction(S("修改")));
    EXPECT_EQ(Conn().QueryValue(S("SELECT sPeriodName FROM sys_period WHERE rid = ?"), {rid}).toString(), t.saved ? typed : before);
    EXPECT_EQ(Hook.After, t.saved ? 1 : 0);
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// A row the grid read before someone else changed the record: the dialog
// refuses the save itself, with the server's words, before its hook runs
// or anything is sent, and stays open with what was typed.
TEST_P(RecordHooksOnDemoTest, AStaleRowIsRefusedBeforeTheSaveIsSent) {
  Window->Grid()->Set_Row(1);
  Window->GridCellClick();
  const qint64 rid = Window->Grid()->GetFieldValue(S("sys_period_rid")).toLongLong();
  ASSERT_FALSE(Window->Grid()->GetFieldValue(S("sys_period_hSeqStamp")).toString().isEmpty());
  const QString before = Conn().QueryValue(S("SELECT sPeriodName FROM sys_period WHERE rid = ?"), {rid}).toString();
  Conn().Execute(S("UPDATE sys_period SET hSeqStamp = COALESCE(hSeqStamp, 0) + 1, hModifier = ?, hSysTime = ? WHERE rid = ?"),
                 {S("别人"), S("2026-12-01 08:00:00"), rid});
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->setResult(0);
    d->InputEditor()->SetValue(S("sPeriodName"), S("过期的修改"));
    d->ConfirmButton()->click();
    EXPECT_NE(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodName")).toString(), S("过期的修改"));
    return int(mrCancel);
  });
  EXPECT_TRUE(Window->InvokeAction(S("修改")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("该记录已被别人于2026-12-01 08:00:00修改，请刷新后重新操作。")});
  EXPECT_EQ(Hook.Before, 0);
  EXPECT_EQ(Hook.After, 0);
  EXPECT_EQ(Conn().QueryValue(S("SELECT sPeriodName FROM sys_period WHERE rid = ?"), {rid}).toString(), before);
}

TEST_P(RecordHooksOnDemoTest, BeforeDeleteVetoesOrCancelsEachRecord) {
  struct TCase {
    bool go, cancel;
    bool deleted;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  const int last = Window->Grid()->_RowCount();
  Window->Grid()->Set_Row(last);
  Window->GridCellClick();
  Window->Grid()->SelectRows({last - 1});
  const qint64 rid = Window->Grid()->GetFieldValue(S("sys_period_rid")).toLongLong();
  for (const TCase& t : cases) {
    Hook = Answering(t.go, t.cancel);
    const int rows = Window->Grid()->_RowCount();
    Dialogs.Clear();
    Dialogs.QueueAnswer(mrYes);  // "是否真的要删除所选记录？"
    EXPECT_TRUE(Window->InvokeAction(S("删除")));
    EXPECT_EQ(Dialogs.Texts().value(0), S("是否真的要删除所选记录？"));
    EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period WHERE rid = ?"), {rid}).toInt(), t.deleted ? 0 : 1) << t.go << t.cancel;
    EXPECT_EQ(Window->Grid()->_RowCount(), rows - (t.deleted ? 1 : 0));
    EXPECT_EQ(Hook.After, t.deleted ? 1 : 0);
  }
}

VEL_INSTANTIATE_DB_TEST(RecordHooksOnDemoTest);

// The pivot record actions on 业务期间's records, through a repository
// double standing for a pivot screen: its selected records are the cell's,
// and what the actions store, change or delete is handed back to it.
class PivotHooksOnDemoTest : public RecordHooksOnDemoTest {
protected:
  QString HookedClasses() const override { return S("TTestHookedPivot"); }
  void SetUp() override {
    RecordHooksOnDemoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseRepository(Window);
  }
  // The window's records into the repository, which its buttons' actions
  // then work on.
  void UseRepository(Tfrm_sys_maintain* w) {
    Repo.ClearRepository();
    Repo.Load(w->Grid()->DataSet());
    TVelActionButtonManager* buttons = w->ButtonManager();
    buttons->SetDataRepository(&Repo);
    buttons->SetButtonState();
    for (const char* caption : {"增加", "复制", "修改", "删除"}) {
      TVelBaseAction* action = buttons->ActionOf(S(caption));
      ASSERT_NE(action, nullptr) << caption;
      action->SetDataRepository(&Repo);
    }
  }
  TVelActionResult Run(Tfrm_sys_maintain* w, const char* caption) { return w->ButtonManager()->Execute(S(caption)); }
  TVelBaseAction* Action(const char* caption) const { return Window->ButtonManager()->ActionOf(S(caption)); }
  QString Stored(int rid, const char* field) {
    return Conn().QueryValue(S("SELECT %1 FROM sys_period WHERE rid = ?").arg(QString::fromLatin1(field)), {rid}).toString();
  }

  TVelTestRepository Repo{S("sys_period")};
};

TEST_P(PivotHooksOnDemoTest, AddPlacesTheStoredRecordUnlessTheHookVetoesOrCancels) {
  struct TCase {
    bool go, cancel;
    int stored;
    bool closed;  // the dialog accepted (it closes after each store)
  } cases[] = {{true, false, 1, true}, {false, false, 0, false}, {true, true, 0, true}};
  int no = 0;
  for (const TCase& t : cases) {
    Hook = Answering(t.go, t.cancel);
    const int before = Periods("2033"), held = int(Repo.Ids().size()), adds = Repo.AddCalls;
    const QString period = QString::number(++no).rightJustified(2, QLatin1Char('0'));
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->setResult(0);  // the dialog is made once: its result of the run before
      EXPECT_TRUE(d->windowTitle().startsWith(S("增加"))) << d->windowTitle().toStdString();
      Enter(d, "2033", period.toLatin1().constData());
      d->ConfirmButton()->click();
      EXPECT_EQ(d->result() == QDialog::Accepted, t.closed) << t.go << t.cancel;
      if (!t.closed) {
        EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodNo")).toString(), period);
      }
      return d->result();
    });
    EXPECT_EQ(Run(Window, "增加"), arTrue);
    EXPECT_EQ(Periods("2033"), before + t.stored) << t.go << t.cancel;
    EXPECT_EQ(int(Repo.Ids().size()), held + t.stored);
    EXPECT_EQ(Repo.AddCalls, adds + t.stored);
    EXPECT_EQ(Hook.After, t.stored);
    if (t.stored) {
      const int rid = Repo.Ids().last();
      EXPECT_EQ(Repo.Value(rid, S("sPeriodNo")).toString(), period);
      EXPECT_EQ(Stored(rid, "sPeriodYear"), S("2033"));
    }
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(PivotHooksOnDemoTest, CopyAndModifyTakeTheSelectedRecordAndNothingWithoutOne) {
  // Nothing selected: 复制, 修改 and 删除 are off, and run from code they end
  // without a dialog or a question.
  Repo.Select({});
  for (const char* caption : {"复制", "修改", "删除"}) {
    EXPECT_FALSE(Action(caption)->Enabled()) << caption;
    EXPECT_EQ(Run(Window, caption), arTrue) << caption;
  }
  EXPECT_TRUE(Action("增加")->Enabled());
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();

  // 复制 of the selected record: its values in the dialog, a new record stored
  // and placed; the original unchanged.
  const int source = Repo.Ids().first();
  Repo.Select({source});
  for (const char* caption : {"复制", "修改", "删除"}) EXPECT_TRUE(Action(caption)->Enabled()) << caption;
  const QString year = Repo.Value(source, S("sPeriodYear")).toString();
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->IsCopyMode);
    EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodYear")).toString(), year);
    d->InputEditor()->SetValue(S("sPeriodNo"), S("31"));
    d->ConfirmButton()->click();
    return d->result();
  });
  EXPECT_EQ(Run(Window, "复制"), arTrue);
  EXPECT_EQ(Repo.AddCalls, 1);
  const int copy = Repo.Ids().last();
  EXPECT_NE(copy, source);
  EXPECT_EQ(Stored(copy, "sPeriodNo"), S("31"));
  EXPECT_EQ(Stored(copy, "sPeriodYear"), year);
  EXPECT_NE(Stored(source, "sPeriodNo"), S("31"));

  // 修改 of it: the hook's veto keeps the dialog open with what was typed,
  // a cancel closes it; only a store changes the record and the repository.
  struct TCase {
    bool go, cancel;
    bool saved;
    bool closed;
  } cases[] = {{false, false, false, false}, {true, true, false, true}, {true, false, true, true}};
  Repo.Select({copy});
  int n = 0;
  for (const TCase& t : cases) {
    Hook = Answering(t.go, t.cancel);
    const QString before = Stored(copy, "sPeriodName");
    const int updates = Repo.UpdateCalls;
    const QString typed = S("改名%1").arg(++n);
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->setResult(0);
      EXPECT_TRUE(d->windowTitle().startsWith(S("修改"))) << d->windowTitle().toStdString();
      EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodNo")).toString(), S("31"));
      d->InputEditor()->SetValue(S("sPeriodName"), typed);
      d->ConfirmButton()->click();
      EXPECT_EQ(d->result() == QDialog::Accepted, t.closed) << t.go << t.cancel;
      EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodName")).toString(), typed);
      return d->result();
    });
    EXPECT_EQ(Run(Window, "修改"), arTrue);
    EXPECT_EQ(Stored(copy, "sPeriodName"), t.saved ? typed : before) << t.go << t.cancel;
    EXPECT_EQ(Repo.Value(copy, S("sPeriodName")).toString(), t.saved ? typed : before);
    EXPECT_EQ(Repo.UpdateCalls, updates + (t.saved ? 1 : 0));
    EXPECT_EQ(Hook.After, t.saved ? 1 : 0);
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// A cell of five records, deleted one by one: the attachment question once
// for each record that has attachments (No keeps it), the hook's veto and
// cancel keep theirs; each deleted record leaves the repository.
TEST_P(PivotHooksOnDemoTest, DeleteGoesRecordByRecordWithItsQuestionsAndHooks) {
  const QList<int> ids = Repo.Ids();
  ASSERT_GE(ids.size(), 5);
  const int plain = ids[0], keptAttached = ids[1], vetoed = ids[2], cancelled = ids[3], attached = ids[4];
  Conn().Execute(S("UPDATE sys_period SET hAttach = 2 WHERE rid = ?"), {keptAttached});
  Conn().Execute(S("UPDATE sys_period SET hAttach = 1 WHERE rid = ?"), {attached});
  ASSERT_TRUE(Window->Refresh());
  UseRepository(Window);
  Hook.ByRid = {{vetoed, {false, false}}, {cancelled, {true, true}}};
  Repo.Select({plain, keptAttached, vetoed, cancelled, attached});
  Dialogs.QueueAnswer(mrYes);  // "是否真的要删除所选记录？"
  Dialogs.QueueAnswer(mrNo);   // keptAttached's two attachments
  Dialogs.QueueAnswer(mrYes);  // attached's one
  EXPECT_EQ(Run(Window, "删除"), arTrue);
  const QStringList texts = Dialogs.Texts();
  ASSERT_EQ(texts.size(), 3) << texts.join(u'|').toStdString();
  EXPECT_EQ(texts[0], S("是否真的要删除所选记录？"));
  EXPECT_EQ(texts[1], S("该记录有 2 个附件，删除该记录时这些附件也将被删除，是否确认删除？"));
  EXPECT_EQ(texts[2], S("该记录有 1 个附件，删除该记录时这些附件也将被删除，是否确认删除？"));
  struct TCase {
    int rid;
    bool deleted;
  } cases[] = {{plain, true}, {keptAttached, false}, {vetoed, false}, {cancelled, false}, {attached, true}};
  for (const TCase& t : cases) {
    EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period WHERE rid = ?"), {t.rid}).toInt(), t.deleted ? 0 : 1) << t.rid;
    EXPECT_EQ(Repo.Holds(t.rid), !t.deleted) << t.rid;
  }
  EXPECT_EQ(Repo.RemoveCalls, 2);
  EXPECT_EQ(Hook.After, 2);
}

// A user below the administrators: a record under a workflow is skipped by
// 删除 with the record check's message, and 修改 only offers it for viewing.
TEST_P(PivotHooksOnDemoTest, TheRecordCheckSkipsARecordUnderAWorkflow) {
  Conn().Execute(S("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?"),
                 {S("增加\r\n修改\r\n删除\r\n查询"), S("演示用户"), S("系统管理\\业务期间")});
  const QList<int> ids = Repo.Ids();
  ASSERT_GE(ids.size(), 2);
  const int flowing = ids[0], free = ids[1];
  Conn().Execute(S("UPDATE sys_period SET HCtrlID = ? WHERE rid = ?"), {S("wf-7"), flowing});
  const QVariant demo = LogOn(S("demo"), S("demo01"));
  ASSERT_TRUE(demo.isValid());
  Session(demo);
  Tfrm_sys_maintain* w = Open(demo, S("业务期间"));
  ASSERT_NE(w, nullptr);
  UseRepository(w);

  Repo.Select({flowing, free});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  EXPECT_EQ(Run(w, "删除"), arTrue);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{S("是否真的要删除所选记录？"), S("当前记录已经进行了流转，不允许进行“删除”")}));
  EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period WHERE rid = ?"), {flowing}).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period WHERE rid = ?"), {free}).toInt(), 0);
  EXPECT_TRUE(Repo.Holds(flowing));
  EXPECT_FALSE(Repo.Holds(free));

  // 修改: the question; No ends it without a dialog.
  Repo.Select({flowing});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrNo);
  EXPECT_EQ(Run(w, "修改"), arTrue);
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("当前记录已经进行了流转，不允许进行“修改”，是否需要查看该记录？")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);
}

// The function tester's run of 增加: a sample record stored silently and
// placed; the server's refusal (the same sample again) or a call that fails
// becomes the result text, and nothing is placed.
TEST_P(PivotHooksOnDemoTest, TheTesterStoresASampleOrReportsTheFailure) {
  const TFixedSamples samples;
  auto* add = dynamic_cast<TVelPivotInsert*>(Action("增加"));
  ASSERT_NE(add, nullptr);
  const int stored = Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period")).toInt();
  struct TCase {
    const char* result;
    int placed;
  } cases[] = {{"", 1}, {"已经存在“年度、期间”相同的记录。", 0}};
  for (const TCase& t : cases) {
    const int adds = Repo.AddCalls, held = int(Repo.Ids().size());
    TVelTestExecuteInfo info;
    QString result = S("untouched");
    add->Test(info, result);
    EXPECT_EQ(result, S(t.result));
    EXPECT_EQ(Repo.AddCalls, adds + t.placed);
    EXPECT_EQ(int(Repo.Ids().size()), held + t.placed);
    EXPECT_TRUE(info.Begin().isValid());
    EXPECT_LE(info.Begin(), info.End());
  }
  EXPECT_EQ(Conn().QueryValue(S("SELECT COUNT(*) FROM sys_period")).toInt(), stored + 1);

  // A business server that cannot answer (the call raises): its message is
  // the result, and the run is still timed.
  {
    TVelTestFakeServer broken;
    broken.SetThrow(S("帐套数据库无法连接"));
    TVelTestExecuteInfo info;
    QString result;
    add->Test(info, result);
    EXPECT_EQ(result, S("帐套数据库无法连接"));
    EXPECT_EQ(broken.CallCount(), 1);
    EXPECT_TRUE(info.End().isValid());
  }
  EXPECT_EQ(Repo.AddCalls, 1);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

VEL_INSTANTIATE_DB_TEST(PivotHooksOnDemoTest);

}  // namespace RecordHooksTests
