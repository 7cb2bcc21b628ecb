#pragma once
// A fresh demo account suite on each engine with a business server for it.
// Calls go through Call(), so the same tests run against the in-process
// business server and through the TCP relay.
#include "VelTestDb.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>

// Paths of the seed files in the source tree.
QStringList DorvaneSeeds();

// The suite name of the fixture's suite.
inline QString DorvaneSuiteName() { return QStringLiteral("试用帐套"); }

// A parameter string of name/value pairs.
QVariant Params(const std::map<QString, QVariant>& values);

class DorvaneTest : public TVelDbTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The business server under test (in-process).
  TVelDorvane& Server() { return *FServer; }
  TVelSuiteInfo Suite();
  // A business server for another database (a second suite).
  std::shared_ptr<TVelDorvane> ServerFor(const TVelSuiteInfo& suite) const;

  // One call with the suite's global values and the given token.
  TVelCallResult Call(const QString& object, const QString& method, const QVariant& session = {},
                      const QVariant& record = {}, const QString& token = QStringLiteral("<current>"));
  // Logs on; returns the token (fails the test when the log-on fails).
  QString LogOn(const QString& code, const QString& password);
  QVariant Global(const QString& token) const;

  // Rows of a query on the test's own connection.
  int Count(const QString& sql, const QVariantList& params = {});

  QString FToken;
  TVelDorvaneOptions FOptions;

private:
  std::shared_ptr<TVelDorvane> FServer;
};

// The value of a parameter in a paramstr.
QString ParamText(const QVariant& paramstr, const QString& name);
