#pragma once

// The events a toolkit window's handler receives, with the toolkit's event codes that the
// program's handlers are written against.

#include <functional>
#include <string>

class QPainter;

namespace toolkit
{

class Window;

enum class EventType : int
{
    Create = 0,
    Destroy = 1,
    Focus = 2,
    Size = 3,
    Update = 4,
    Close = 5,
    Command = 14,
    Control = 16,
    Timer = 17,
    Quit = 18,
    User = 20,
};

// What happened to a control; carried by control events.
enum class ControlNotification : int
{
    Clicked = 0,     // a button was pressed, a check box or radio button toggled
    TextChanged = 1, // an edit field's text changed
    Selected = 2,    // a list or combo box selection changed
    Activated = 3,   // a list item was double-clicked or a combo item chosen
};

// One record for every event type; only the fields of the type are meaningful.
struct Event
{
    EventType type = EventType::Create;
    bool active = false; // Focus: gained (true) or lost
    int width = 0;       // Size: the new client size
    int height = 0;
    QPainter* painter = nullptr; // Update: draws into the window while the handler runs
    long tag = 0;                // Command: the menu item id
    bool shift = false;          // Command: the modifier keys held
    bool control = false;
    int controlId = 0; // Control: the control's id
    ControlNotification notification = ControlNotification::Clicked;
    long timerId = 0; // Timer: the id StartTimer gave
    long userId = 0;  // User: the program's event number
    void* userData = nullptr;
    bool query = false; // Quit: only asking whether the application may end
};

// A handler returns 0 when it dealt with the event; the toolkit ignores the value otherwise.
using EventHandler = std::function<long(Window* window, const Event& event)>;

Event MakeCreateEvent();
Event MakeDestroyEvent();
Event MakeFocusEvent(bool active);
Event MakeSizeEvent(int width, int height);
Event MakeCloseEvent();
Event MakeCommandEvent(long tag, bool shift, bool control);
Event MakeControlEvent(int controlId, ControlNotification notification);
Event MakeTimerEvent(long timerId);
Event MakeUserEvent(long userId, void* userData = nullptr);

} // namespace toolkit
