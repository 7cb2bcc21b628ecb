/*
 * Prepares the global parameters and the database dialect at program start. One function writes
 * folders, machine data and the interface version into the set; the other reads the suite's type
 * from the set, so that value must be there before it is called.
 */
#include "suites/VelStartup.h"

#include "core/VelDatabase.h"
#include "core/VelDatabaseFactory.h"
#include "core/utl_public.h"

void VelFillRunInformation(TVelParameters& Global, const QString& ProgramFolder, bool DebugMode) {
  QString folder = ProgramFolder;
  // The subfolders are joined by plain concatenation and rely on this slash: "C:/App" becomes
  // "C:/App/" and then "C:/App/Image/".
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  Global.SetValue(QStringLiteral("运行信息.运行目录"), folder);
  Global.SetValue(QStringLiteral("运行信息.Image目录"), folder + QStringLiteral("Image/"));
  Global.SetValue(QStringLiteral("运行信息.Icon目录"), folder + QStringLiteral("Icon/"));
  Global.SetValue(QStringLiteral("运行信息.Script目录"), folder + QStringLiteral("Script/"));
  Global.SetValue(QStringLiteral("运行信息.Help目录"), folder + QStringLiteral("Help/"));
  Global.SetValue(QStringLiteral("运行信息.临时目录"), folder + QStringLiteral("Temp/"));
  Global.SetValue(QStringLiteral("运行信息.运行机器"), GetLocalHostName());
  Global.SetValue(QStringLiteral("运行信息.IP地址"), GetLocalIPAddresses());
  Global.SetValue(QStringLiteral("运行信息.OS版本"), GetWindowsProductName());
  Global.SetValue(QStringLiteral("运行信息.MAC地址"), GetMacAddresses());
  Global.SetValue(QStringLiteral("运行信息.接口版本"), QString::fromLatin1(kVelInterfaceVersion));
  if (DebugMode) Global.SetValue(QStringLiteral("运行信息.调试模式"), QStringLiteral("是"));
}

void VelSelectDatabaseContext(const TVelParameters& Global) {
  // The kind is read once, at this moment; a type changed in Global later takes effect after
  // another call.
  const TVelDatabaseKind kind = DatabaseKindFromName(Global.GetValue(QStringLiteral("帐套信息.帐套类型")).toString());
  SetCurrentDatabaseContext(DatabaseFactory().GetDatabaseContext(kind));
}
