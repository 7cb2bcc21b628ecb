/*
 * Checks that key names and values fit together and exist before handing the search to the
 * recordset, where a single key uses only the first value and ignores further ones.
 */
#include "core/VelDataSetUtils.h"

bool LocateRecord(TVelRecordset& DataSet, const QStringList& KeyFields, const QVariantList& KeyValues) {
  if (KeyFields.isEmpty() || KeyValues.isEmpty()) return false;
  if (KeyFields.size() > 1 && KeyFields.size() != KeyValues.size()) return false;
  for (const QString& name : KeyFields)
    if (!DataSet.HasField(name)) return false;
  if (KeyFields.size() == 1) return DataSet.Locate(KeyFields.first(), KeyValues.first(), false);
  return DataSet.Locate(KeyFields, KeyValues, false);
}
