/*
 * Sends each data-dictionary query by method name to a Tcio_sys_system proxy, with the three
 * parameter sets as arguments and the outcome left in rstno and rststr.
 */
#include "runtime/VelSchemaProvider.h"

#include "core/cio_sys_system.h"
#include "core/VelRelations.h"

namespace {
TVelSchemaProvider* gSchemaProvider = nullptr;
}

TVelSchemaProvider* VelSchemaProvider() { return gSchemaProvider; }
void SetVelSchemaProvider(TVelSchemaProvider* Provider) { gSchemaProvider = Provider; }

// Clears rststr and Out first, so neither can carry over from an earlier query; success is a
// return of exactly 1.
bool TVelSchemaProvider::Call(const char* Method, QVariant& Out) {
  Tcio_sys_system proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  rststr.clear();
  Out = QVariant();
  return proxy.InvokeMethodByName(QString::fromLatin1(Method), FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(),
                                  rstno, rststr, Out) == 1;
}

bool TVelSchemaProvider::GetDefaultElements(QVariant& Elements) { return Call("GetDefElements", Elements); }

bool TVelSchemaProvider::GetElements(const QString& DataName, QVariant& Elements) {
  // FSessionParam outlives the call, so the name stays in the set for later queries until another
  // overwrites it.
  FSessionParam.SetValue(QStringLiteral("数据信息.数据名称"), DataName);
  return Call("GetElements", Elements);
}

bool TVelSchemaProvider::GetRelationInfo(const QString& RelationName, TVelRelationInfo& RelationInfo) {
  FSessionParam.SetValue(QStringLiteral("sRelName"), RelationName);
  QVariant rows;
  if (!Call("GetRelItems", rows)) return false;
  RelationInfo.Load(rows);
  return true;
}
