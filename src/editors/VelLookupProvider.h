#pragma once
// The lookup a record editor runs to fill edits from a record of another
// function. The record editors reach it only through this interface; the
// lookup windows implement it (they need the record editors themselves, so
// the editors cannot name them).
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class IVelLookupProvider {
public:
  virtual ~IVelLookupProvider() = default;
  virtual void SetGlobalParamstr(const QVariant& Value) = 0;
  virtual void SetSessionParamstr(const QVariant& Value) = 0;
  // Lets the user choose a record of FunctionName, filtered by WhereStr
  // (empty: every record). True with the chosen record (its current row) in
  // Rec when the user confirmed one; false when cancelled.
  virtual bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                      TVelRecordsetPtr& Rec) = 0;
  // The same with several records allowed: Rec holds every chosen record.
  // A provider that offers one record at a time answers as Lookup does.
  virtual bool LookupRows(const QString& Title, const QString& FunctionName, const QString& WhereStr,
                          TVelRecordsetPtr& Rec) {
    return Lookup(Title, FunctionName, WhereStr, Rec);
  }
};

using TVelLookupProviderFactory = std::function<std::unique_ptr<IVelLookupProvider>()>;
// The factory every new record editor takes its lookup provider from;
// installed by the program at start (none: editors run no lookups).
void VelSetLookupProviderFactory(TVelLookupProviderFactory Factory);
std::unique_ptr<IVelLookupProvider> VelCreateLookupProvider();
