#pragma once
// Properties of the definition classes: a getter named as the property, a
// setter Set<Name>, and the field F<Name> with its initial value.
#define VEL_PROPERTY(Type, Name, Init)             \
public:                                            \
  const Type& Name() const { return F##Name; }     \
  void Set##Name(const Type& v) { F##Name = v; }   \
                                                   \
private:                                           \
  Type F##Name = Init;

#define VEL_TEXT_PROPERTY(Name) VEL_PROPERTY(QString, Name, QString())
#define VEL_FLAG_PROPERTY(Name) VEL_PROPERTY(bool, Name, false)
#define VEL_INT_PROPERTY(Name) VEL_PROPERTY(int, Name, 0)
