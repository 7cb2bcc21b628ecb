/*
 * Keeps one entry for each class name and answers lookups, ancestry walks and creation checks from
 * it. The readers work under the shared lock and AddClass under the exclusive one. An entry is
 * held by pointer and is neither replaced nor removed, so what GetClass and FindClass return stays
 * valid after the lock is released, as CreateObject in the header needs.
 */
#include "core/VelClassRegistry.h"

#include <algorithm>
#include <mutex>

namespace VelClassRegistryImpl {
QString Key(const QString& name) { return name.trimmed().toLower(); }
}  // namespace VelClassRegistryImpl

void TVelClassRegistry::AddClass(TVelClassInfo info) {
  std::unique_lock lock(FLock);
  const QString key = VelClassRegistryImpl::Key(info.ClassName);
  auto it = FClasses.find(key);
  if (it != FClasses.end()) {
    // RegisterClass adds the parent again for each descendant, so a repeat with the same type must
    // pass quietly.
    if (it->second->Type == info.Type) return;  // the same class again
    throw EVelClassError(QStringLiteral("A class named %1 already exists").arg(info.ClassName));
  }
  FClasses.emplace(key, std::make_unique<TVelClassInfo>(std::move(info)));
}

// Takes no lock itself: InheritsFrom and Ancestors call it repeatedly under theirs, and a
// std::shared_mutex must not be locked again by the thread that holds it.
const TVelClassInfo* TVelClassRegistry::Lookup(const QString& name) const {
  auto it = FClasses.find(VelClassRegistryImpl::Key(name));
  return it == FClasses.end() ? nullptr : it->second.get();
}

const TVelClassInfo* TVelClassRegistry::GetClass(const QString& name) const {
  std::shared_lock lock(FLock);
  return Lookup(name);
}

const TVelClassInfo& TVelClassRegistry::FindClass(const QString& name) const {
  const TVelClassInfo* info = GetClass(name);
  if (!info) throw EVelClassNotFound(QStringLiteral("Class %1 not found").arg(name));
  return *info;
}

bool TVelClassRegistry::InheritsFrom(const QString& name, const QString& baseName) const {
  std::shared_lock lock(FLock);
  const QString base = VelClassRegistryImpl::Key(baseName);
  // Climbs by parent name until a root's empty ParentName: Tfrm_sys_about, then TVelForm, then the
  // end. An unknown start gives false.
  for (const TVelClassInfo* info = Lookup(name); info; info = info->ParentName.isEmpty() ? nullptr : Lookup(info->ParentName))
    if (VelClassRegistryImpl::Key(info->ClassName) == base) return true;
  return false;
}

QStringList TVelClassRegistry::Ancestors(const QString& name) const {
  std::shared_lock lock(FLock);
  QStringList chain;
  for (const TVelClassInfo* info = Lookup(name); info; info = info->ParentName.isEmpty() ? nullptr : Lookup(info->ParentName))
    chain << info->ClassName;
  return chain;
}

QStringList TVelClassRegistry::ClassNames() const {
  std::shared_lock lock(FLock);
  QStringList names;
  for (const auto& [key, info] : FClasses) names << info->ClassName;  // the map is sorted by lower-cased name
  return names;
}

int TVelClassRegistry::Count() const {
  std::shared_lock lock(FLock);
  return int(FClasses.size());
}

const TVelClassInfo& TVelClassRegistry::CheckCreatable(const QString& name, const QString& baseName) const {
  const TVelClassInfo& info = FindClass(name);
  if (!InheritsFrom(info.ClassName, baseName))
    throw EVelClassError(QStringLiteral("Class %1 is not a %2").arg(info.ClassName, baseName));
  if (info.IsAbstract())
    throw EVelClassError(QStringLiteral("Cannot create an instance of the abstract class %1").arg(info.ClassName));
  return info;
}

void TVelClassRegistry::ThrowWrongRoot(const TVelClassInfo& info, const QString& rootName) {
  throw EVelClassError(QStringLiteral("Class %1 is not a %2").arg(info.ClassName, rootName));
}

TVelClassRegistry& VelClassRegistry() {
  // Built on the first call, which C++ makes thread-safe, so registration during static
  // initialisation finds it ready.
  static TVelClassRegistry registry;
  return registry;
}
