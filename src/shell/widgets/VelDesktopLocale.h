#pragma once
// Chinese for Qt's own texts: the standard buttons, file dialogs, calendar
// month and day names come from Qt's packaged Simplified Chinese
// translations and a zh_CN default locale. The program's own formats stay
// fixed: dates and times are written by explicit formats, and numbers keep
// the decimal point "." without group separators.
#include <QList>

class QObject;
class QTranslator;

// Sets the zh_CN default locale and installs Qt's translations into the
// application (owned by Owner). Answers the translators installed (none
// when the packaged files are missing: Qt's English texts remain).
QList<QTranslator*> VelInstallChineseLocale(QObject* Owner);
