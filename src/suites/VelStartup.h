#pragma once
// What the desktop client does before anybody has logged on.
#include "core/VelParameters.h"

// The interface version the client reports.
inline constexpr const char* kVelInterfaceVersion = "5.0.2013.03.01";

// Fills the run-information parameters of the global set, in this order:
// 运行目录 (ProgramFolder, ending in "/"), its Image/, Icon/, Script/, Help/
// and Temp/ folders, 运行机器, IP地址, OS版本, MAC地址, 接口版本, and
// 调试模式 = "是" only when DebugMode is on (otherwise absent).
void VelFillRunInformation(TVelParameters& Global, const QString& ProgramFolder, bool DebugMode);

// Makes the dialect of "帐套信息.帐套类型" the current database context.
void VelSelectDatabaseContext(const TVelParameters& Global);
