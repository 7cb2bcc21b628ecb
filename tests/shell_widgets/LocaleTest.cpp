#include "shell/widgets/VelDesktopLocale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

// Qt's own texts in Simplified Chinese from the packaged translations and
// the zh_CN locale, while numbers keep the program's own form.
TEST(DesktopLocale, QtsOwnTextsReadChineseAndNumbersStayPlain) {
  const QLocale before;
  const QList<QTranslator*> installed = VelInstallChineseLocale(qApp);
  ASSERT_FALSE(installed.isEmpty()) << "Qt's Chinese translations are missing (qt6-translations-l10n)";

  QMessageBox box(QMessageBox::Question, QStringLiteral("信息"), QStringLiteral("是否继续？"), QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是"))) << box.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

  QCalendarWidget calendar;
  EXPECT_EQ(calendar.locale().monthName(1), QStringLiteral("一月"));
  EXPECT_EQ(QLocale().standaloneDayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
  // The decimal point and no group separator, as the program writes them.
  EXPECT_EQ(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1234567.5"));
  EXPECT_EQ(QLocale().toString(1234567), QStringLiteral("1234567"));
  // Formats the program states itself do not follow the locale.
  EXPECT_EQ(QDate(2026, 3, 1).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("2026-03-01"));

  for (QTranslator* t : installed) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QLocale::setDefault(before);
}
