#pragma once
// Enter in the small dialogs: it moves from input to input and confirms in
// the last one.

class QPushButton;
class QWidget;

// Enter in the last input of Inputs (no other input of Inputs follows it
// in the tab order) confirms: the focus goes to Button, so the input is
// left as by a click on it, and Button is pressed when it is enabled and
// kept the focus. Enter in the other inputs keeps its own meaning (the
// next input); multi-line texts keep their line breaks.
void VelConfirmOnEnterInLastInput(QWidget* Inputs, QPushButton* Button);
