/*
 * Creates the three parameter sets together with the object and hands each string accessor
 * straight to its set. The public accessors of the class call these virtual ones, which a subclass
 * may override; the sets exist from construction on, so nothing here tests for null.
 */
#include "runtime/VelParameteredObject.h"

TVelParameteredObject::TVelParameteredObject()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()) {}

TVelParameteredObject::~TVelParameteredObject() = default;

QVariant TVelParameteredObject::GetGlobalParamStr() const { return FGlobalParam->Str(); }
QVariant TVelParameteredObject::GetRecordParamStr() const { return FRecordParam->Str(); }
QVariant TVelParameteredObject::GetSessionParamStr() const { return FSessionParam->Str(); }
void TVelParameteredObject::SetGlobalParamStrImpl(const QVariant& Value) { FGlobalParam->SetStr(Value); }
void TVelParameteredObject::SetRecordParamStrImpl(const QVariant& Value) { FRecordParam->SetStr(Value); }
void TVelParameteredObject::SetSessionParamStrImpl(const QVariant& Value) { FSessionParam->SetStr(Value); }
