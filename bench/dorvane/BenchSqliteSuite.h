#pragma once
// A SQLite suite file made from the template and demo seeds in a
// temporary folder, with an in-process business server over it: the
// benchmarks of the business server add their designs and rows, then log
// on and call.
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

struct TVelBenchSqliteSuite {
  QTemporaryDir Dir;
  QString File = Dir.filePath("bench.mdb");
  TVelSuiteInfo Info;
  std::shared_ptr<TVelDorvane> Server;

  // Design: rows added through the suite's connection (designs, tables);
  // Fill: then, with every connection closed, the bulk rows (sqlite3).
  TVelBenchSqliteSuite(const std::function<void(TVelConnection&)>& Design, const std::function<void(const QString& File)>& Fill) {
    const QString source = QStringLiteral(VELMOR_BENCH_SOURCE_DIR);
    VelSuiteBuilder::CreateSqliteFile(File, {source + "/data/suite/template.json", source + "/data/suite/demo.json"}, true);
    Info.Name = QString::fromUtf8("基准帐套");
    Info.DatabaseKind = "Access";
    Info.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + File + ";Persist Security Info=False";
    {
      TVelConnectionPtr c = TVelConnection::Open(Info.ConnectionString);
      Design(*c);
    }
    VelCloseThreadConnections();
    Fill(File);
    Server = std::make_shared<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(Info, Dir.path()));
  }

  // The global values of a call: the suite, the session token when there
  // is one, and any further values.
  QVariant Global(const QString& Token, const std::map<QString, QString>& Values = {}) const {
    TVelParameters g;
    g.SetValue(QString::fromUtf8("帐套信息.帐套名称"), Info.Name);
    g.SetValue(QString::fromUtf8("运行信息.运行机器"), "bench");
    if (!Token.isEmpty()) g.SetValue(QString::fromUtf8("用户信息.会话令牌"), Token);
    for (const auto& [name, value] : Values) g.SetValue(name, value);
    return g.Str();
  }

  // The session token of a log-on (empty when refused).
  QString LogOn(const QString& Code, const QString& Password) const {
    TVelParameters login;
    login.SetValue("UserCode", Code);
    login.SetValue("Password", Password);
    const TVelCallResult r = Server->Invoke("sys_system", "Login", Global(QString()), {}, login.Str());
    TVelParameters answer;
    answer.AddParamstr(r.rstrs);
    return answer.GetValue(QString::fromUtf8("用户信息.会话令牌")).toString();
  }
};
