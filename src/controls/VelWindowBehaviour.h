#pragma once
// What every window of the program does alike, watched once for the whole
// application:
// - a number edit (a line edit with a number validator, the program's
//   decimal and whole-number edits, a spin box) selects its whole text when
//   it takes the focus, by click, Tab or its window, so that typing
//   replaces the amount a window filled in instead of joining it;
// - a top-level window opens on the screen that shows its parent (or the
//   active window) and is moved to lie wholly inside that screen's work
//   area when it fits there;
// - the program's light palette, whatever the desktop's theme: its windows
//   paint light backgrounds of their own and need dark text on them.
class QEvent;
class QWidget;

// Installs the watcher on the application (once) and the palette.
void VelInstallWindowBehaviour();
// Sets the application's palette to its style's light standard one.
void VelUseProgramPalette();
// Moves a top-level window onto the screen of Reference (its parent window
// when null) and into that screen's work area.
void VelKeepWindowOnScreen(QWidget* Window, const QWidget* Reference = nullptr);
// Whether the widget is a number edit whose text is selected on focus.
bool VelIsNumberEdit(const QWidget* Widget);
// Whether the event is a control being entered: the focus moving to it
// inside its window (click, Tab, a window's own setFocus). The focus coming
// back with its window being activated again is not an entry, so a handler
// that fills a box in on entry leaves what the user typed there alone.
bool VelIsEnterEvent(const QEvent* Event);
