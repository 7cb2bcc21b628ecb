#pragma once
// The registry of classes that the data names.
//
// Function windows, non-visual functions, toolbar and tree-node actions,
// edit actions, print executors and proxies are not referenced by code:
// the function catalogue and the function schemas name them. Every such
// class is registered here once, by name, at start-up; the runtime turns a
// stored name into an object through the registered factory (the "virtual
// constructor" of the class's root).
//
// Names are compared ignoring capitals. Registering a class registers its
// ancestors too, so a caller can ask whether a named class derives from
// TVelForm, TVelFunction or any other registered base before creating it.
//
// A class takes part by declaring itself with one macro:
//
//   class TVelForm : public QWidget {          // a root: its constructor
//     Q_OBJECT                                 // arguments are the factory's
//     VEL_ROOT_CLASS(TVelForm, QWidget*, bool)
//   public:
//     TVelForm(QWidget* owner, bool isMdiChild);
//   };
//   class Tfrm_sys_about : public TVelForm {
//     Q_OBJECT
//     VEL_CLASS(Tfrm_sys_about, TVelForm)
//   public:
//     using TVelForm::TVelForm;
//   };
//
//   VelClassRegistry().RegisterClass<Tfrm_sys_about>();
//   auto* form = VelClassRegistry().CreateObject<TVelForm>("tfrm_sys_ABOUT", host, false);
//
// Abstract classes, and classes the root's factory arguments do not
// construct (a root with a constructor of its own, such as the proxies'
// Tcio_base), are registered (and found) but cannot be created. A
// process may keep further registries of its own (the definition test
// console does); VelClassRegistry() is the one the runtime uses.
#include "base/VelError.h"

#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <type_traits>
#include <typeindex>
#include <utility>

// A name that no registered class carries ("Class %s not found").
class EVelClassNotFound : public EVelError {
public:
  using EVelError::EVelError;
};

// A name already taken by another class ("A class named %s already exists"),
// or a class that cannot be created as the caller asked.
class EVelClassError : public EVelError {
public:
  using EVelError::EVelError;
};

// Declares a root class: the base whose constructor arguments every
// registered descendant accepts. Ends in public access.
#define VEL_ROOT_CLASS(ClassT, ...)                                                        \
public:                                                                                    \
  using TVelClassParent = void;                                                            \
  using TVelClassRoot = ClassT;                                                            \
  using TVelClassFactory = std::function<ClassT*(__VA_ARGS__)>;                            \
  static QString StaticClassName() { return QStringLiteral(#ClassT); }                     \
  virtual QString ClassName() const { return StaticClassName(); }                         \
  template <class TVelDerived>                                                             \
  static TVelClassFactory MakeClassFactory() {                                             \
    return [](auto&&... args) -> ClassT* {                                                 \
      return new TVelDerived(std::forward<decltype(args)>(args)...);                       \
    };                                                                                     \
  }                                                                                        \
                                                                                           \
public:

// Declares a registrable descendant of ParentT. Ends in public access.
#define VEL_CLASS(ClassT, ParentT)                                     \
public:                                                                \
  using TVelClassParent = ParentT;                                     \
  static QString StaticClassName() { return QStringLiteral(#ClassT); } \
  QString ClassName() const override { return StaticClassName(); }     \
                                                                       \
public:

// Whether T can be made by a factory of type Factory (the root's
// TVelClassFactory, a std::function<Root*(Args...)>).
template <class T, class Factory>
struct TVelConstructibleBy : std::false_type {};
template <class T, class R, class... Args>
struct TVelConstructibleBy<T, std::function<R*(Args...)>> : std::bool_constant<std::is_constructible_v<T, Args...>> {};

struct TVelClassInfo {
  QString ClassName;
  QString ParentName;  // empty for a root
  QString RootName;
  std::type_index Type = std::type_index(typeid(void));
  // The root's TVelClassFactory creating this class; empty when abstract.
  std::any Factory;

  bool IsAbstract() const { return !Factory.has_value(); }
};

class TVelClassRegistry {
public:
  TVelClassRegistry() = default;
  TVelClassRegistry(const TVelClassRegistry&) = delete;
  TVelClassRegistry& operator=(const TVelClassRegistry&) = delete;

  // Adds T and its ancestors. Registering the same class again does
  // nothing; another class under a taken name raises EVelClassError
  // "A class named %s already exists".
  template <class T>
  void RegisterClass() {
    using Parent = typename T::TVelClassParent;
    using Root = typename T::TVelClassRoot;
    static_assert(std::is_base_of_v<Root, T>, "a registered class derives from its root");
    TVelClassInfo info;
    if constexpr (!std::is_void_v<Parent>) {
      static_assert(std::is_base_of_v<Parent, T>, "VEL_CLASS names the direct parent");
      RegisterClass<Parent>();
      info.ParentName = Parent::StaticClassName();
    }
    info.ClassName = T::StaticClassName();
    info.RootName = Root::StaticClassName();
    info.Type = std::type_index(typeid(T));
    if constexpr (!std::is_abstract_v<T> && TVelConstructibleBy<T, typename Root::TVelClassFactory>::value)
      info.Factory = typename Root::TVelClassFactory(Root::template MakeClassFactory<T>());
    AddClass(std::move(info));
  }

  // The class of that name, or nullptr. The entry lives as long as the
  // registry.
  const TVelClassInfo* GetClass(const QString& name) const;
  // The class of that name; raises EVelClassNotFound "Class %s not found".
  const TVelClassInfo& FindClass(const QString& name) const;
  bool IsRegistered(const QString& name) const { return GetClass(name) != nullptr; }

  // True when the class named name is registered and is baseName itself or
  // one of its descendants (capitals ignored on both).
  bool InheritsFrom(const QString& name, const QString& baseName) const;
  // The class and its ancestors, the class first, as registered.
  QStringList Ancestors(const QString& name) const;
  // Every registered name, sorted ignoring capitals.
  QStringList ClassNames() const;
  int Count() const;

  // Creates the class named name through its root's factory and returns it
  // as a Base (raw pointer: the caller, or the Qt parent it passes, owns
  // it). Raises EVelClassNotFound for an unknown name, EVelClassError when
  // the class is not a Base or is abstract.
  template <class Base, class... Args>
  Base* CreateObject(const QString& name, Args&&... args) const {
    using Root = typename Base::TVelClassRoot;
    const TVelClassInfo& info = CheckCreatable(name, Base::StaticClassName());
    const auto* factory = std::any_cast<typename Root::TVelClassFactory>(&info.Factory);
    if (!factory) ThrowWrongRoot(info, Root::StaticClassName());
    Root* object = (*factory)(std::forward<Args>(args)...);
    Base* result = dynamic_cast<Base*>(object);
    if (!result) {
      delete object;
      ThrowWrongRoot(info, Base::StaticClassName());
    }
    return result;
  }
  // CreateObject for objects without a Qt parent.
  template <class Base, class... Args>
  std::unique_ptr<Base> Create(const QString& name, Args&&... args) const {
    return std::unique_ptr<Base>(CreateObject<Base>(name, std::forward<Args>(args)...));
  }

private:
  void AddClass(TVelClassInfo info);
  const TVelClassInfo* Lookup(const QString& name) const;  // caller holds the lock
  const TVelClassInfo& CheckCreatable(const QString& name, const QString& baseName) const;
  [[noreturn]] static void ThrowWrongRoot(const TVelClassInfo& info, const QString& rootName);

  mutable std::shared_mutex FLock;
  // Keyed by the lower-cased name; entries never move once added.
  std::map<QString, std::unique_ptr<TVelClassInfo>> FClasses;
};

// The process-wide registry of the runtime classes.
TVelClassRegistry& VelClassRegistry();
