/*
 * Builds filled-in event records for handlers to receive. Each maker starts from OfType, which
 * sets the type on a default Event, and then writes only the fields that belong to that type, so
 * the rest keep the defaults from the struct. Update and Quit events have no maker here.
 */
#include "toolkit/event.h"

namespace toolkit
{
namespace
{

Event OfType(EventType type)
{
    Event event;
    event.type = type;
    return event;
}

} // namespace

Event MakeCreateEvent()
{
    return OfType(EventType::Create);
}

Event MakeDestroyEvent()
{
    return OfType(EventType::Destroy);
}

Event MakeFocusEvent(bool active)
{
    Event event = OfType(EventType::Focus);
    event.active = active;
    return event;
}

Event MakeSizeEvent(int width, int height)
{
    Event event = OfType(EventType::Size);
    event.width = width;
    event.height = height;
    return event;
}

Event MakeCloseEvent()
{
    return OfType(EventType::Close);
}

Event MakeCommandEvent(long tag, bool shift, bool control)
{
    Event event = OfType(EventType::Command);
    event.tag = tag;
    event.shift = shift;
    event.control = control;
    return event;
}

Event MakeControlEvent(int controlId, ControlNotification notification)
{
    Event event = OfType(EventType::Control);
    event.controlId = controlId;
    event.notification = notification;
    return event;
}

Event MakeTimerEvent(long timerId)
{
    Event event = OfType(EventType::Timer);
    event.timerId = timerId;
    return event;
}

Event MakeUserEvent(long userId, void* userData)
{
    Event event = OfType(EventType::User);
    event.userId = userId;
    // Only the pointer is stored, so the data must still exist when a handler reads it.
    event.userData = userData;
    return event;
}

} // namespace toolkit
