#pragma once
// The message of an error a call raises, for tests that compare it with
// the text the user is shown.
#include "base/VelError.h"

#include <QString>

#include <functional>

// The message of the EVelError F raises; empty when it raises none.
inline QString VelErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EVelError& e) {
    return e.Message();
  }
  return QString();
}
