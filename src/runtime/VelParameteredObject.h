#pragma once
// A plain object that carries the three parameter sets of a business call
// (global, record and session), for helpers that call the business server
// on behalf of a window without being one.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <memory>

class TVelParameteredObject {
  VEL_ROOT_CLASS(TVelParameteredObject)

public:
  TVelParameteredObject();
  virtual ~TVelParameteredObject();
  TVelParameteredObject(const TVelParameteredObject&) = delete;
  TVelParameteredObject& operator=(const TVelParameteredObject&) = delete;

  // Each getter answers a copy of its set as a parameter string; each
  // setter replaces the set with the given one.
  QVariant GlobalParamStr() const { return GetGlobalParamStr(); }
  QVariant RecordParamStr() const { return GetRecordParamStr(); }
  QVariant SessionParamStr() const { return GetSessionParamStr(); }
  void SetGlobalParamStr(const QVariant& Value) { SetGlobalParamStrImpl(Value); }
  void SetRecordParamStr(const QVariant& Value) { SetRecordParamStrImpl(Value); }
  void SetSessionParamStr(const QVariant& Value) { SetSessionParamStrImpl(Value); }

protected:
  virtual QVariant GetGlobalParamStr() const;
  virtual QVariant GetRecordParamStr() const;
  virtual QVariant GetSessionParamStr() const;
  virtual void SetGlobalParamStrImpl(const QVariant& Value);
  virtual void SetRecordParamStrImpl(const QVariant& Value);
  virtual void SetSessionParamStrImpl(const QVariant& Value);

  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
};
