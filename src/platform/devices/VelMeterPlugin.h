#pragma once
// The measuring-device plug-in: Plugins/libwexmeter.so below the program's
// own folder, loaded for each reading and unloaded right after it. It
// exports
//   extern "C" double GetData(int32_t Port, const char16_t* Settings);
// (Port 3 for COM3, Settings such as "9600,E,8,1") and answers one reading,
// NaN when it has none. The plug-in is never loaded from anywhere else.
#include <QString>

class TVelMeterPlugin {
public:
  // The plug-in's file: <program folder>/Plugins/libwexmeter.so.
  static QString FileName();
  // One reading. Raises EVelError "找不到文件“<file>”" when the file is
  // missing; a library that does not load, a missing export, NaN or an
  // error inside the call give NaN.
  static double Read(int Port, const QString& Settings);
};

// The export the plug-in gives.
using TVelMeterGetData = double (*)(int Port, const char16_t* Settings);
