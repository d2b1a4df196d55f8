#pragma once

// Creation of the events and worker threads of the R jobs. The queue asks an assistant for
// them, so that a test can refuse a thread and see how the queue copes.

#include "platform/manual_reset_event.h"
#include "platform/suspended_thread.h"

#include <cstdint>
#include <memory>

// A worker's start routine: gets the parameter given at creation, returns the thread's result.
using ThreadStartRoutine = int (*)(int32_t parameter);

class HLCThreadAssistant
{
public:
    virtual ~HLCThreadAssistant() = default;

    // A new unnamed manual-reset event, set or not set.
    virtual std::shared_ptr<platform::ManualResetEvent> CreateEvent(bool initiallySet) = 0;

    // A new thread, created suspended, that runs routine(parameter) once it is resumed. Null
    // when no thread can be created.
    virtual std::shared_ptr<platform::SuspendedThread> CreateThread(ThreadStartRoutine routine,
                                                                    int32_t parameter) = 0;
};

// The assistant of the program: the platform's events and suspended threads.
class HLCThreadAssistant_Core : public HLCThreadAssistant
{
public:
    std::shared_ptr<platform::ManualResetEvent> CreateEvent(bool initiallySet) override;
    std::shared_ptr<platform::SuspendedThread> CreateThread(ThreadStartRoutine routine,
                                                            int32_t parameter) override;
};
