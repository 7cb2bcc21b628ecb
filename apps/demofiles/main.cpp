// velmor-demofiles <folder>: the demo suite's example files into folder, and
// the older database of the upgrade beside it.
#include "base/VelError.h"
#include "suites/VelDemoImportFiles.h"
#include "suites/VelDemoOldSuite.h"
#include "suites/VelDemoPackageFiles.h"
#include "suites/VelDemoRectifyFiles.h"
#include "VelTestJetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: velmor-demofiles <folder>\n");
    return 2;
  }
  try {
    for (const QString& name : VelWriteDemoImportFiles(args[1])) std::printf("%s\n", qPrintable(name));
    // A file of the old Access format, for the Access import.
    QString error;
    if (!VelWriteLegacyProductsFile(QDir(args[1]).filePath(QString::fromUtf8("旧商品.mdb")), &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
    // The older database 产品升级 moves into the demo suite, beside 导入.
    const QString old = QDir::cleanPath(QDir(args[1]).filePath(QString::fromUtf8("../旧版试用帐套.mdb")));
    VelWriteOldDemoSuite(old);
    std::printf("%s\n", qPrintable(old));
    // The workbook of 数据更正 → 客户等级调整, beside 导入 as well.
    std::printf("%s\n", qPrintable(VelWriteDemoRectifyWorkbook(QDir::cleanPath(QDir(args[1]).filePath(QStringLiteral(".."))))));
    // The databases of the package project 产品打包 builds from (Demo/打包).
    for (const QString& name : VelWriteDemoPackageFiles(QDir::cleanPath(QDir(args[1]).filePath(QString::fromUtf8("../打包")))))
      std::printf("%s\n", qPrintable(name));
  } catch (const EVelError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
