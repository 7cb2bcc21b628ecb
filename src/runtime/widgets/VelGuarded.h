#pragma once
// A click's or a timer's work run so that no error reaches the event loop:
// the system's own errors in an information box, any other error in an
// error box.
#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"

#include <exception>

template <class F>
void VelGuarded(F&& Work) {
  try {
    Work();
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowError(QString::fromLocal8Bit(e.what()));
  }
}
