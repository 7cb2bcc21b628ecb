#pragma once
// Fetches data-dictionary definitions for the rest of the client: the
// element rows of a data object, the default elements every data object
// carries, and the definition of a data relation.
#include "core/VelParameters.h"

class TVelRelationInfo;

class TVelSchemaProvider {
public:
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  bool GetDefaultElements(QVariant& Elements);
  bool GetElements(const QString& DataName, QVariant& Elements);
  // Loads the relation's rows into RelationInfo; on failure it stays as it was.
  bool GetRelationInfo(const QString& RelationName, TVelRelationInfo& RelationInfo);

  int rstno = 0;
  QString rststr;

private:
  bool Call(const char* Method, QVariant& Out);
  TVelParameters FGlobalParam, FRecordParam, FSessionParam;
};

TVelSchemaProvider* VelSchemaProvider();
void SetVelSchemaProvider(TVelSchemaProvider* Provider);
