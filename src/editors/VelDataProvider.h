#pragma once
// Data providers: classes named by an edit (provider type "customize")
// that show a dialog of their own and return a text that becomes the
// edit's value. A record editor keeps one object per class name.
#include "core/VelClassRegistry.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TVelDataProvider {
  VEL_ROOT_CLASS(TVelDataProvider)

public:
  TVelDataProvider() = default;
  virtual ~TVelDataProvider() = default;
  TVelDataProvider(const TVelDataProvider&) = delete;
  TVelDataProvider& operator=(const TVelDataProvider&) = delete;

  // The edit's text going in, the result coming out.
  const QString& Value() const { return FValue; }
  void SetValue(const QString& Value) { FValue = Value; }
  // Runs the provider's dialog; true when Value holds a new result.
  virtual bool Execute() { return false; }

private:
  QString FValue;
};

class TVelDataProviderManager {
public:
  TVelDataProviderManager() = default;
  ~TVelDataProviderManager();
  TVelDataProviderManager(const TVelDataProviderManager&) = delete;
  TVelDataProviderManager& operator=(const TVelDataProviderManager&) = delete;

  // The provider kept under Name (capitals ignored), created through the
  // class registry on the first request. Raises EVelClassNotFound for an
  // unknown class and EVelError for a class that is no data provider.
  TVelDataProvider* GetProvider(const QString& Name);
  int Count() const { return int(FProviders.size()); }

private:
  std::vector<std::pair<QString, std::unique_ptr<TVelDataProvider>>> FProviders;
};
