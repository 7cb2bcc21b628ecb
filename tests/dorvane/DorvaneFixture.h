#pragma once
// A fresh demo account suite on each engine with a business server for it.
// Calls go through Invoke() and Call(): a test suite instantiated with the
// prefix "Tcp" (VEL_INSTANTIATE_DORVANE_TEST) sends them over TCP to the
// relay service of velmor-server, which hands them to the same business
// server in its process; otherwise they go to the business server directly.
#include "VelTestDemoSuite.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "server/VelRemoteService.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>

// A parameter string of name/value pairs.
QVariant Params(const std::map<QString, QVariant>& values);

class DorvaneTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The business server under test (in-process).
  TVelDorvane& Server() { return *FServer; }
  // True in the instantiation that goes through TCP.
  bool IsTcp() const;
  // One call by the fixture's transport.
  TVelCallResult Invoke(const QString& object, const QString& method, const QVariant& global, const QVariant& record,
                        const QVariant& session);
  // A business server for another database (a second suite).
  std::shared_ptr<TVelDorvane> ServerFor(const TVelSuiteInfo& suite) const;
  // Puts a new business server made with FOptions as they are now in the
  // place of the one under test (for both transports).
  void RestartServer();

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
  std::unique_ptr<TVelRemoteService> FService;
  quint16 FPort = 0;
};

// Runs a suite of DorvaneTest tests on both engines, in-process and over TCP.
#define VEL_INSTANTIATE_DORVANE_TEST(Suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(InProcess, Suite, ::testing::Values(TVelTestEngine::SQLite, TVelTestEngine::PostgreSQL), \
                           VelTestEngineName);                                                                       \
  INSTANTIATE_TEST_SUITE_P(Tcp, Suite, ::testing::Values(TVelTestEngine::SQLite, TVelTestEngine::PostgreSQL),       \
                           VelTestEngineName)

// The value of a parameter in a paramstr.
QString ParamText(const QVariant& paramstr, const QString& name);
// The texts of one field of an answer's recordset, row by row (none when
// the answer holds no recordset).
QStringList AnswerColumn(const QVariant& rstrs, const QString& field);
