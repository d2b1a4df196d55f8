#pragma once

// What the node runs under both engines share: the guarded frame, queueing with the dispatch
// failure as an exception, and the environment and folder rules.

#include "runs/node_run_calls.h"
#include "runs/node_runs.h"

#include <cstdint>
#include <exception>
#include <string>

class CEnvironment;
class CProject;

namespace node_runs
{

// Keeps the text of a discarded exception for TakeNodeRunFailure (node_runs.h).
void NoteNodeRunFailure(const char* text);

// Runs the steps; any std::exception they raise is discarded, its text kept, and gives false.
template <class Steps> bool Guarded(Steps&& steps)
{
    try
    {
        steps();
        return true;
    }
    catch (const std::exception& error)
    {
        NoteNodeRunFailure(error.what());
        return false;
    }
}

// Queues the script with the node-type code; throws CQXException "Failed to dispatch script"
// when it was not queued.
void Dispatch(const std::string& script, std::int32_t nodeType);

// SaveEngineGraph (project, trait, script, graph name, not a file name, show).
void Graph(const NodeRunArguments& run, const std::string& script, const std::string& graphName,
           bool show = true);

// The environment a QTL node works for: the argument, or an empty active one for
// "Single environment".
CEnvironment QtlEnvironment(const CEnvironment& environment);

} // namespace node_runs
