#pragma once
// Empty and Null as the system uses them.
//
// Empty (Unassigned) is an invalid QVariant(). Null is a QVariant holding
// nullptr. QVariant::isNull() mixes the two and must not be used for this.
#include <QVariant>
#include <cstddef>

inline QVariant VarEmpty() { return QVariant(); }
inline QVariant VarNull() { return QVariant::fromValue(nullptr); }

inline bool VarIsEmpty(const QVariant& v) { return !v.isValid(); }
inline bool VarIsNull(const QVariant& v) { return v.isValid() && v.metaType().id() == QMetaType::Nullptr; }
inline bool VarIsEmptyOrNull(const QVariant& v) { return VarIsEmpty(v) || VarIsNull(v); }
