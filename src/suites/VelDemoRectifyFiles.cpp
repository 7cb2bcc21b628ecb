/*
 * Fills an in-memory recordset with customer codes and levels and exports it as an Excel workbook,
 * whose path it returns.
 */
#include "suites/VelDemoRectifyFiles.h"

#include "base/VelError.h"
#include "platform/ado/VelRecordset.h"
#include "platform/office/VelExcel.h"

#include <QDir>

QString VelWriteDemoRectifyWorkbook(const QString& Folder) {
  if (!QDir().mkpath(Folder)) throw EVelError(QString::fromUtf8("无法建立文件夹 %1").arg(Folder));
  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(QStringLiteral("sCode"), TVelFieldType::ftWideString, 20);
  rows->AddField(QStringLiteral("sLevel"), TVelFieldType::ftWideString, 10);
  rows->AppendRecord({QStringLiteral("KH0001"), QStringLiteral("B")});
  rows->AppendRecord({QStringLiteral("KH0003"), QStringLiteral("A")});
  rows->AppendRecord({QStringLiteral("KH0999"), QStringLiteral("C")});
  const QString file = QDir(Folder).filePath(QString::fromUtf8("数据更正-客户等级调整.xlsx"));
  // ExportToExcel reports failure by its result, which is turned into an exception here so that
  // the returned path stands for a finished export.
  if (!ExportToExcel(*rows, file)) throw EVelError(QString::fromUtf8("无法写入文件 %1").arg(file));
  return file;
}
