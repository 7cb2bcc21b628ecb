#pragma once
// Drives the input dialogs in tests the way a user would, through the
// dialogs seam.
#include "VelTestDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <gtest/gtest.h>

// Queues a driver for the next modal run: shows the form as the real run
// does, lets act work on it, and answers the form's modal result (mrNone
// while the form is still open).
template <class TForm>
void DriveDialog(TVelDialogRecorder& dialogs, std::function<void(TForm&)> act) {
  dialogs.QueueModal([act](QObject* o) {
    auto* form = qobject_cast<TForm*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    form->show();
    QCoreApplication::processEvents();
    act(*form);
    const int result = form->isVisible() ? int(mrNone) : form->result();
    form->hide();
    return result;
  });
}
