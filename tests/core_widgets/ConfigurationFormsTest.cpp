/*
 * Saves a form's place into a TVelFormSettings list under its class name, then applies that entry
 * to a second instance of the same class. A separate test covers the place a form gets when it is
 * laid out against a main window. The settings object is the only link between the saving and the
 * restoring form.
 */
#include "core/widgets/VelConfigurationForms.h"

#include "core/widgets/VelForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace ConfigurationFormsTest {
class TSavedForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TSavedForm, TVelForm)
public:
  using TVelForm::TVelForm;
};
}  // namespace ConfigurationFormsTest

using namespace ConfigurationFormsTest;

TEST(ConfigurationForms, WindowPlacesAreSavedAndRestoredByClassName) {
  TVelFormSettings settings;
  TSavedForm a;
  a.move(40, 50);
  a.resize(640, 480);
  SaveFormInfo(settings, &a);
  ASSERT_EQ(settings.Count(), 1);
  EXPECT_EQ(settings.Item(0).Name, QStringLiteral("TSavedForm"));
  EXPECT_EQ(settings.Item(0).Width, 640);
  EXPECT_EQ(settings.Item(0).Height, 480);
  EXPECT_FALSE(settings.Item(0).Max);

  TSavedForm b;
  RestoreFormInfo(settings, &b);
  EXPECT_EQ(b.size(), QSize(640, 480));
  // Compared with the stored Left and Top, not with 40 and 50, so the check ties the restored
  // place to the saved record.
  EXPECT_EQ(b.pos(), QPoint(settings.Item(0).Left, settings.Item(0).Top));

  // Same name as the entry saved above; its last value, true, is what makes the next form come up
  // maximised.
  settings.SetFormInfo({QStringLiteral("TSavedForm"), 1, 2, 3, 4, true});
  TSavedForm c;
  RestoreFormInfo(settings, &c);
  EXPECT_TRUE(c.windowState() & Qt::WindowMaximized);

  // A window of another class is left alone.
  QWidget other;
  // The list only holds TSavedForm, so the lookup under QWidget finds no entry and the size must
  // stay 123 by 45.
  other.resize(123, 45);
  RestoreFormInfo(settings, &other);
  EXPECT_EQ(other.size(), QSize(123, 45));
  EXPECT_EQ(VelFormClassName(&other), QStringLiteral("QWidget"));
}

TEST(ConfigurationForms, DefaultPlaceIsCentredOnTheMainWindow) {
  VelUseScreenSize();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(TVelFormSettings::ScreenSize(), screen);

  QWidget main;
  main.setGeometry(100, 100, 800, 600);
  TVelForm form;
  SetDefaultFormSettings(&form, &main);
  // On a 1920 by 1080 screen this gives 1620 by 930.
  EXPECT_EQ(form.size(), QSize(screen.width() - 300, screen.height() - 150));
  EXPECT_EQ(form.frameGeometry().center(), main.frameGeometry().center());

  TVelForm maximised;
  maximised.setWindowState(Qt::WindowMaximized);
  // Taken after the window state is set, so a later difference could only come from
  // SetDefaultFormSettings.
  const QRect before = maximised.geometry();
  SetDefaultFormSettings(&maximised, &main);
  EXPECT_EQ(maximised.geometry(), before);
  SetDefaultFormSettings(nullptr, &main);  // nothing to place
}

#include "ConfigurationFormsTest.moc"
