#pragma once
// The window side of the configuration: placing windows from the saved
// "Forms" section and recording their places.
#include "core/VelConfiguration.h"

class QWidget;

// Tells the configuration the primary screen's size (windows without a
// saved position are centred on it). The desktop start-up calls it before
// it creates the configuration manager.
void VelUseScreenSize();

// The name a window is saved under: its registered class name for a
// TVelForm, else its Qt class name.
QString VelFormClassName(const QWidget* Form);

// When an entry exists under the window's class name: maximises the window
// when it was maximised, otherwise restores its position and size.
void RestoreFormInfo(const TVelFormSettings& Settings, QWidget* Form);
// Records the window's position, size and whether it is maximised, replacing
// an earlier entry of its class name.
void SaveFormInfo(TVelFormSettings& Settings, const QWidget* Form);
// For a window in the normal state: the screen's size less 300 × 150,
// centred on MainForm (on the screen when there is none).
void SetDefaultFormSettings(QWidget* Form, const QWidget* MainForm);
