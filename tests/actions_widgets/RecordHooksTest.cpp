// The hooks of 增加, 修改 and 删除 on the demo 业务期间, through the window's
// own buttons, its script filed with action classes whose hooks answer
// from a table: a veto keeps the record dialog open with what was typed,
// a cancel clears (or closes) it without storing. Also the first stored
// record reloaded into the dialog under its short names, the function
// tester's run of 增加 and 复制, and the dialog's controls found by name.
#include "VelActionsDemoFixture.h"
#include "actions/widgets/VelDelete.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButtonManager.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace RecordHooksTests {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// What the test hooks answer.
struct THookAnswer {
  bool Go = true;
  bool Cancel = false;
  int After = 0;      // calls of the After hook
  QVariant Stored;    // when valid: DoInsert answers this record instead of storing
};
THookAnswer Hook;

class TTestHookedInsert : public TVelInsert {
  VEL_CLASS(TTestHookedInsert, TVelInsert)
protected:
  bool BeforeInsert(bool& Cancel) override {
    Cancel = Hook.Cancel;
    return Hook.Go;
  }
  bool AfterInsert() override {
    ++Hook.After;
    return TVelInsert::AfterInsert();
  }
  bool DoInsert() override {
    if (!Hook.Stored.isValid()) return TVelInsert::DoInsert();
    rstrs = Hook.Stored;
    return true;
  }
};

class TTestHookedCopy : public TVelCopy {
  VEL_CLASS(TTestHookedCopy, TVelCopy)
protected:
  bool DoInsert() override {
    if (!Hook.Stored.isValid()) return TVelCopy::DoInsert();
    rstrs = Hook.Stored;
    return true;
  }
};

class TTestHookedUpdate : public TVelUpdate {
  VEL_CLASS(TTestHookedUpdate, TVelUpdate)
protected:
  bool BeforeUpdate(bool& Cancel) override {
    Cancel = Hook.Cancel;
    return Hook.Go;
  }
  bool AfterUpdate() override {
    ++Hook.After;
    return true;
  }
};

class TTestHookedDelete : public TVelDelete {
  VEL_CLASS(TTestHookedDelete, TVelDelete)
protected:
  bool BeforeDelete(bool& Cancel) override {
    Cancel = Hook.Cancel;
    return Hook.Go;
  }
  bool AfterDelete() override {
    ++Hook.After;
    return true;
  }
};

class RecordHooksOnDemoTest : public TVelActionsDemoTest {
protected:
  // 业务期间 is filed below with its record buttons on the test classes.
  QStringList Scripts() const override { return {}; }
  void SetUp() override {
    TVelActionsDemoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VelClassRegistry().RegisterClass<TTestHookedInsert>();
    VelClassRegistry().RegisterClass<TTestHookedCopy>();
    VelClassRegistry().RegisterClass<TTestHookedUpdate>();
    VelClassRegistry().RegisterClass<TTestHookedDelete>();
    QFile original(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data/Script/") + S("功能设计-业务期间.txt"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(original.readAll());
    for (const char* name : {"Insert", "Copy", "Update", "Delete"})
      text.replace(S("ClassName=\"TVel%1\"").arg(QString::fromLatin1(name)), S("ClassName=\"TTestHooked%1\"").arg(QString::fromLatin1(name)));
    ASSERT_TRUE(text.contains(S("TTestHookedDelete")));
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
    Hook = THookAnswer{t.go, t.cancel};
    const int before = Periods("2032"), rows = Window->Grid()->_RowCount();
    const QString period = QString::number(++no).rightJustified(2, QLatin1Char('0'));
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      Enter(d, "2032", period.toLatin1().constData());
      d->ConfirmButton()->click();
      EXPECT_EQ(d->InputEditor()->GetValue(S("sPeriodNo")).toString().isEmpty(), t.cleared) << t.go << t.cancel;
      return int(mrCancel);
    });
    EXPECT_TRUE(Window->InvokeAction(S("增加")));
    EXPECT_EQ(Periods("2032"), before + t.stored) << t.go << t.cancel;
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
    Hook = THookAnswer{t.go, t.cancel};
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
    Hook = THookAnswer{t.go, t.cancel};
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

}  // namespace RecordHooksTests
