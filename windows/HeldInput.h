// The user's input while a command waits: kept in the program's own queue, in the order it came,
// and handed to its windows once the command is over, whatever its outcome. Held there rather
// than in the platform's queue, a box that the command ends with cannot eat it (a modal loop
// drops input meant for the windows it blocks), and a request to end the program is seen at once.
//
// What is not held while waiting: input to an open menu (the menu key and the menu's own keys
// and clicks only navigate; the command an item asks for is held like any other), a close
// request for a window whose closing ends the program, and a click on a control that ends it.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace heldinput {

// Marks a control, an action or a top-level window: clicking the control, triggering the action
// or closing the window ends the program, so that is taken at once even during a wait.
void markEndControl(QObject* control);
bool isEndControl(const QObject* control);

// While one lives, the platform's input to the program's windows is held (on the user-interface
// thread only; waits nest).
class Holding final {
public:
    Holding();
    ~Holding();
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

// True while input is being held.
bool isHolding();

// Queues a command asked for while input is held (an assistive technology's "press", a menu
// item picked during the wait); it runs in its place among the held input.
void holdCommand(std::function<void()> command);

// While one lives (a command runs, a box is up), held input stays held.
class Pause final {
public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
};

// Hands the held input and commands to their windows, in order, unless a Pause lives, input is
// being held or a modal window is up; input held by a wait that one of them starts goes after
// what is left. Safe to call at any time on the user-interface thread.
void replay();

// Forgets everything held: the program ends.
void drop();

// How many events and commands are held.
int heldCount();

} // namespace heldinput
