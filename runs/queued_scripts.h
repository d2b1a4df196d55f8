#pragma once

// The run code's own engine scripts, queued behind the nodes' scripts: echoed into the Input
// window or quiet. An empty script (a builder with nothing to say) queues nothing.

#include "engine/script_dispatch.h"

#include <string>

inline void QueueEchoed(const std::string& script)
{
    if (!script.empty())
        DispatchScript(script, false, kNoNodeType);
}

inline void QueueQuiet(const std::string& script)
{
    if (!script.empty())
        DispatchScript(script, true, kNoNodeType);
}
