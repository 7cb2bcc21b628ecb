/*
 * Asks the server for the rows of one named mapping and folds them into a parameter set, reading
 * constants from the row itself and other values from the caller's source.
 */
#include "actions/VelMappedParams.h"

#include "core/cio_sys_data.h"

bool BuildMappedParams(const QVariant& GlobalParamstr, const QString& MappingName, const TVelParameters& Source,
                       QVariant& Result) {
  const TVelParameters global(GlobalParamstr);
  Tcio_sys_data proxy(global.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(QStringLiteral("sName"), MappingName);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetMappings(GlobalParamstr, QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  TVelParameters mapped;
  // A successful answer without rows still returns true, with an empty set.
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs)) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const QString field = rows->AsString(QStringLiteral("sFieldName")).trimmed();
      const QString source = rows->AsString(QStringLiteral("sSource"));
      if (field.isEmpty()) continue;
      // Rows (A, constant "1") then (A, source b) give A the value of b, or leave "1" when Source
      // has no b. Only names are trimmed; a constant keeps its spaces.
      if (rows->AsString(QStringLiteral("sSourceType")).trimmed() == QStringLiteral("常量"))
        mapped.SetValue(field, source);
      else if (Source.Exists(source.trimmed()))
        mapped.SetValue(field, Source.GetValue(source.trimmed()));
    }
  }
  Result = mapped.Str();
  return true;
}
