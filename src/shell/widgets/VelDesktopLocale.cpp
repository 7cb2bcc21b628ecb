#include "shell/widgets/VelDesktopLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QList<QTranslator*> VelInstallChineseLocale(QObject* Owner) {
  QLocale chinese(QLocale::Chinese, QLocale::China);
  // Numbers a widget writes look like the program's own: "1234.5".
  chinese.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  QLocale::setDefault(chinese);

  QList<QTranslator*> installed;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the standard buttons, file dialogs and the calendar.
  for (const char* catalogue : {"qtbase"}) {
    auto* translator = new QTranslator(Owner);
    if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
      installed << translator;
    else
      delete translator;
  }
  return installed;
}
