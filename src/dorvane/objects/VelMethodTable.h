#pragma once
// Building the method tables of the business objects.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>
#include <initializer_list>

// One method of an object's table; without a handler the method is one of
// the interface that the server does not provide.
inline TVelMethodDef VelMethod(const char* name, TVelMethodHandler handler, int level = ulAll) {
  TVelMethodDef d;
  d.Name = QString::fromUtf8(name);
  d.Handler = std::move(handler);
  d.Level = level;
  return d;
}

// A method that only reads: it runs without the suite's write lock.
inline TVelMethodDef VelReading(TVelMethodDef d) {
  d.ReadOnly = true;
  return d;
}

// The table followed by the methods of the interface no part of the
// system calls.
inline QVector<TVelMethodDef> VelWithUncalled(QVector<TVelMethodDef> methods, std::initializer_list<const char*> names) {
  for (const char* n : names) methods << VelMethod(n, {});
  return methods;
}
