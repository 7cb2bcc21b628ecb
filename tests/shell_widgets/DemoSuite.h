#pragma once
// A test program folder holding a copy of the staged template and demo
// suite, served by the in-process business server.
#include "core/VelParameters.h"

#include <QTemporaryDir>

class TVelDemoSuite {
public:
  TVelDemoSuite();
  ~TVelDemoSuite();
  bool IsValid() const { return FValid; }
  QString Run() const { return FDir.path() + QLatin1Char('/'); }
  // Run information plus what the log-on dialog gathers for the user
  // (CheckSystem and Login) of a suite of the folder; empty when the
  // log-on fails.
  QVariant LogOn(const QString& UserCode, const QString& Password, const QString& Suite = QStringLiteral("试用帐套")) const;
  // The same for a program folder Run and whatever business server the
  // process has installed.
  static QVariant LogOnAt(const QString& Run, const QString& Suite, const QString& UserCode, const QString& Password);
  // A further local suite of that name, a copy of the staged template
  // suite as the suite manager makes a new one.
  bool AddSuiteFromTemplate(const QString& Name);
  // Copies the staged Help and Pattern folders (pages and HTML templates)
  // into a program folder Run; left out otherwise, as a missing manual is
  // tested.
  static void AddProgramPages(const QString& Run);

private:
  QTemporaryDir FDir;
  bool FValid = false;
};
