/*
 * Makes events and suspended threads under shared ownership; a thread that cannot be made comes
 * back as null.
 */
#include "engine/thread_assistant.h"

std::shared_ptr<platform::ManualResetEvent> HLCThreadAssistant_Core::CreateEvent(bool initiallySet)
{
    return std::make_shared<platform::ManualResetEvent>(initiallySet);
}

std::shared_ptr<platform::SuspendedThread> HLCThreadAssistant_Core::CreateThread(ThreadStartRoutine routine,
                                                                                 int32_t parameter)
{
    // Refused here, since a null routine would otherwise be called only later, on the new thread.
    if (routine == nullptr)
        return nullptr;
    auto thread = std::make_shared<platform::SuspendedThread>();
    // Captured by value, because the thread runs the lambda after this call's arguments are gone.
    if (!thread->Create([routine, parameter] { return routine(parameter); }))
        return nullptr;
    return thread;
}
