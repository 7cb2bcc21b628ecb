#pragma once
// The demo suite with the document store as its windows meet it: Admin and
// demo (演示用户) logged on, helpers that call the document and the data
// proxies directly (to set up rights and passwords the way the server keeps
// them), and local files in a temporary folder.
#include "VelTestDemoSession.h"
#include "VelTestDialogDriver.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_file.h"
#include "platform/ado/VelRecordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <utility>

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct TVelStoreCall {
  int result = 0;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  TVelRecordsetPtr Rows() const { return VarToRecordset(rstrs); }
};

// The bytes of a local file ("<missing>" when it cannot be read).
inline QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using TVelEntries = std::initializer_list<std::pair<QString, QVariant>>;

class TVelDocumentStoreTest : public TVelDemoSessionTest {
protected:
  QStringList ScriptFiles() const override {
    const QString dir = SourceDir() + U("/data/Script/");
    return {dir + U("功能设计-系统管理-文件管理.txt"), dir + U("功能设计-系统管理-附件管理.txt"), dir + U("功能设计-系统管理-用户档案选择.txt")};
  }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Demo = LogOn(U("demo"), U("demo01"));
    ASSERT_TRUE(Demo.isValid());
    ASSERT_TRUE(Folder.isValid());
  }

  static QVariant Entries(TVelEntries entries) {
    TVelParameters s;
    for (const auto& [name, value] : entries) s.SetValue(name, value);
    return s.Str();
  }
  // A method of the document proxy, silently.
  TVelStoreCall File(const QVariant& global, const char* method, TVelEntries entries) {
    Tcio_sys_file proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelStoreCall r;
    r.result = proxy.InvokeMethodByName(U(method), global, TVelParameters().Str(), Entries(entries), r.rstno, r.rststr, r.rstrs);
    return r;
  }
  // A data proxy call on sys_file with an operation name, silently.
  TVelStoreCall Data(const QVariant& global, const char* method, const QString& op, TVelEntries entries) {
    TVelParameters s(Entries(entries));
    s.SetValue(U("会话信息.操作表名"), U("sys_file"));
    s.SetValue(U("会话信息.操作名称"), op);
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelStoreCall r;
    r.result = proxy.InvokeMethodByName(U(method), global, TVelParameters().Str(), s.Str(), r.rstno, r.rststr, r.rstrs);
    return r;
  }
  // A local file of the temporary folder with these bytes.
  QString LocalFile(const QString& name, const QByteArray& bytes) {
    const QString path = Folder.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }

  QVariant Demo;
  QTemporaryDir Folder;
};

