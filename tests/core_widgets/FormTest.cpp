/*
 * Covers the base form class: its global parameters, default answers, destruction signal, icon
 * loading, embedding, modal run and creation by name. Two small descendants stand in for real
 * windows, one logging its destructor and exposing LoadIcon, the other answering an action.
 * Signals are observed with spies or lambdas, and the modal run is answered by a queued handler
 * instead of a user.
 */
#include "core/widgets/VelForm.h"

#include "base/VelVariant.h"

#include "VelTestDialogs.h"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace FormTest {

// A descendant shaped like a function window: it overrides the virtual
// operations and records what its own destructor saw.
class TTestForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TTestForm, TVelForm)
public:
  using TVelForm::TVelForm;
  // Log is null unless a test sets it. The list must outlive the form, since it is written during
  // destruction.
  ~TTestForm() override {
    if (Log) Log->append(QStringLiteral("destructor"));
  }
  void LoadIconForTest(const QString& name) { LoadIcon(name); }
  QStringList* Log = nullptr;
};

class TPlainForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TPlainForm, TVelForm)
public:
  using TVelForm::TVelForm;
  // Accepts the one action 刷新 and refuses others, without asking the base class, whose own answer
  // is false.
  bool InvokeAction(const QString& Action) override { return Action == QStringLiteral("刷新"); }
};

}  // namespace FormTest

using namespace FormTest;

TEST(Form, GlobalParamstrReadsAreIndependentCopies) {
  TVelForm form;
  TVelParameters source;
  source.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("张三"));
  form.SetGlobalParamstr(source.Str());

  const QVariant a = form.GlobalParamstr();
  const QVariant b = form.GlobalParamstr();
  ASSERT_TRUE(TVelParameters::IsParamstr(a));
  // Two reads must not share a recordset, or the change made through pa below would show up in pb
  // and in the form.
  EXPECT_NE(VarToRecordset(a).get(), VarToRecordset(b).get());
  TVelParameters pa(a), pb(b);
  pa.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("李四"));
  EXPECT_EQ(pb.GetValue(QStringLiteral("用户信息.用户姓名")).toString(), QStringLiteral("张三"));
  // A third read, made after the change, shows that the form's own parameters still hold the first
  // name.
  EXPECT_EQ(TVelParameters(form.GlobalParamstr()).GetValue(QStringLiteral("用户信息.用户姓名")).toString(),
            QStringLiteral("张三"));

  // An empty variant clears the parameters; what is read back can still be opened as a parameter
  // list, with no entries.
  form.SetGlobalParamstr(QVariant());
  EXPECT_EQ(TVelParameters(form.GlobalParamstr()).Count(), 0);
}

TEST(Form, BaseOperationsAndFreshState) {
  // The second constructor argument is what IsMdiChild reports below.
  TVelForm form(nullptr, true);
  EXPECT_EQ(form.FormId(), 0);
  EXPECT_FALSE(form.EmbededForm());
  EXPECT_TRUE(form.IsMdiChild());
  EXPECT_TRUE(VarIsEmpty(form.NavParamStr()));
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.FormInit());
  EXPECT_FALSE(form.InvokeAction(QStringLiteral("刷新")));
  EXPECT_FALSE(form.PerformInvokeRefresh());

  TPlainForm plain;
  EXPECT_TRUE(plain.InvokeAction(QStringLiteral("刷新")));
  // Although this class accepts 刷新 in InvokeAction, the refresh call still returns false, so the
  // two answers are independent.
  EXPECT_FALSE(plain.PerformInvokeRefresh());
}

TEST(Form, DestroyedSignalComesOnceAfterTheDescendantsDestructor) {
  QStringList log;
  auto* form = new TTestForm;
  form->Log = &log;
  int calls = 0;
  QObject::connect(form, &TVelForm::OnFormDestroyed, [&](TVelForm* sender) {
    ++calls;
    // The descendant part is already gone when the signal arrives, so a receiver may compare the
    // pointer but must not use members of the descendant.
    EXPECT_EQ(sender, form);
    log.append(QStringLiteral("destroyed"));
  });
  delete form;
  EXPECT_EQ(calls, 1);
  // C++ runs the descendant's destructor before the base one, so a signal sent from the base
  // always comes second in this log.
  EXPECT_EQ(log, QStringList({QStringLiteral("destructor"), QStringLiteral("destroyed")}));
}

TEST(Form, LoadIconNeverRaises) {
  QTemporaryDir dir;
  const QString iconDir = dir.path() + QLatin1Char('/');
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(iconDir + QStringLiteral("功能.ico"), "ICO"));
  QFile bad(iconDir + QStringLiteral("坏.ico"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The file exists and opens but does not hold an image, which is a different failure from a file
  // that is absent.
  bad.write("not an icon");
  bad.close();

  TTestForm form;
  form.LoadIconForTest(QStringLiteral("功能"));  // no icon folder parameter yet
  EXPECT_TRUE(form.windowIcon().availableSizes().isEmpty());

  TVelParameters params;
  params.SetValue(QStringLiteral("运行信息.Icon目录"), iconDir);
  form.SetGlobalParamstr(params.Str());
  form.LoadIconForTest(QStringLiteral("功能"));
  // The cache key identifies the icon's contents; if it stays the same after a failed load, the
  // earlier icon was neither replaced nor cleared.
  const qint64 loaded = form.windowIcon().cacheKey();
  EXPECT_FALSE(form.windowIcon().availableSizes().isEmpty());

  for (const char* name : {"缺少", "坏", ""}) {
    EXPECT_NO_THROW(form.LoadIconForTest(QString::fromUtf8(name))) << name;
    EXPECT_EQ(form.windowIcon().cacheKey(), loaded) << name;
  }
}

TEST(Form, EmbeddedIsAFramelessChildThatFollowsItsHost) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  auto* form = new TTestForm(&host, false);
  form->EmbedInto(&host);
  form->show();
  EXPECT_TRUE(form->EmbededForm());
  EXPECT_EQ(form->parentWidget(), &host);
  EXPECT_FALSE(form->isWindow());
  EXPECT_EQ(form->geometry(), host.rect());

  host.resize(640, 480);
  // Lets pending resize events reach the host and the form before the size is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(640, 480));

  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());  // Esc does not close an embedded window
}

TEST(Form, EmbeddedWindowActivatesWhenTheFocusMovesIn) {
  QWidget host;
  auto* outside = new QLineEdit(&host);
  auto* panel = new QWidget(&host);
  auto* form = new TVelForm(panel, false);
  auto* inside = new QLineEdit(form);
  auto* inside2 = new QLineEdit(form);
  form->EmbedInto(panel);
  host.show();
  QApplication::setActiveWindow(&host);
  // Focus only moves between widgets of an active window, so without this wait the focus changes
  // below might not happen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  // Created after the host became active, so an activation during showing is not counted.
  QSignalSpy activate(form, &TVelForm::OnFormActivate);

  outside->setFocus();
  inside->setFocus();
  inside2->setFocus();  // moving within the window is no new activation
  EXPECT_EQ(activate.count(), 1);
  outside->setFocus();
  // Focus left the form through outside, so coming back to a field inside it counts again: one
  // activation before, two now.
  inside2->setFocus();
  EXPECT_EQ(activate.count(), 2);
}

TEST(Form, CaptionNotificationAndModalRun) {
  TVelForm form;
  QSignalSpy caption(&form, &TVelForm::OnCaptionChanged);
  form.setWindowTitle(QStringLiteral("数据维护"));
  // Changing the title does not send the signal by itself; the caller has to announce it with
  // NotifyCaptionChanged.
  EXPECT_EQ(caption.count(), 0);
  form.NotifyCaptionChanged();
  ASSERT_EQ(caption.count(), 1);
  EXPECT_EQ(caption.at(0).at(0).value<TVelForm*>(), &form);

  TVelDialogRecorder recorder;
  // The handler's return value becomes the result of ShowModal, so the test needs no click and no
  // waiting.
  recorder.QueueModal([](QObject* dialog) {
    EXPECT_TRUE(qobject_cast<TVelForm*>(dialog));
    return int(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(recorder.ModalCount(), 1);
}

TEST(Form, CreatedByNameThroughTheRegistry) {
  TVelClassRegistry reg;
  reg.RegisterClass<TPlainForm>();
  // Only TPlainForm is registered here, yet its base can be looked up too, and the names match
  // whatever their capitals.
  EXPECT_TRUE(reg.InheritsFrom(QStringLiteral("tplainform"), QStringLiteral("TVelForm")));
  EXPECT_FALSE(reg.GetClass(QStringLiteral("TVelForm"))->IsAbstract());

  QWidget owner;
  // The owner and the flag are handed on to the constructor. As a child of owner the form is
  // deleted with it, so the test does not delete it.
  TVelForm* form = reg.CreateObject<TVelForm>(QStringLiteral("TPLAINFORM"), &owner, true);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ClassName(), QStringLiteral("TPlainForm"));
  EXPECT_EQ(form->parent(), &owner);
  EXPECT_TRUE(form->IsMdiChild());
  EXPECT_TRUE(form->InvokeAction(QStringLiteral("刷新")));
}

#include "FormTest.moc"
