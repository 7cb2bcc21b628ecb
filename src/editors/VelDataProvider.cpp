/*
 * Keeps one data provider for each class name and creates it on first request.
 */
#include "editors/VelDataProvider.h"

TVelDataProviderManager::~TVelDataProviderManager() {
  while (!FProviders.empty()) FProviders.pop_back();  // last first
}

TVelDataProvider* TVelDataProviderManager::GetProvider(const QString& Name) {
  for (auto& [name, provider] : FProviders)
    if (name.compare(Name, Qt::CaseInsensitive) == 0) return provider.get();
  const TVelClassInfo& info = VelClassRegistry().FindClass(Name);
  if (!VelClassRegistry().InheritsFrom(info.ClassName, TVelDataProvider::StaticClassName()))
    throw EVelError(QStringLiteral("类 %1 不是数据提供者，不能使用。").arg(Name));
  // The vector may move its pairs as it grows, but each provider stays at its heap address, so
  // pointers returned earlier remain valid.
  FProviders.emplace_back(Name, VelClassRegistry().Create<TVelDataProvider>(info.ClassName));
  return FProviders.back().second.get();
}
