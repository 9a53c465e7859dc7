// The keys of a classic desktop for push buttons: Enter clicks the focused button in any window,
// as Space already does. Qt lets Enter click only the default buttons of dialogs.
#pragma once

class QWidget;

// Lets Enter (main keyboard and keypad) click every push button of the window while it has the
// focus. Called by every window after its layout is built.
void letEnterClickButtons(QWidget* window);
