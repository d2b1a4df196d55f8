/*
 * Joins the node runs to the calls object and carries failure texts out of them: Dispatch turns a
 * refused script into an exception, Guarded hands its text to NoteNodeRunFailure, and
 * TakeNodeRunFailure reads and empties the one shared string.
 */
#include "runs/node_run_support.h"

#include "core/environments.h"
#include "core/exceptions.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"

#include <utility>

namespace
{

std::string& LastNodeRunFailure()
{
    static std::string text;
    return text;
}

} // namespace

std::string TakeNodeRunFailure()
{
    return std::exchange(LastNodeRunFailure(), std::string());
}

namespace node_runs
{

void NoteNodeRunFailure(const char* text)
{
    // A null text becomes an empty one, since a std::string must not be assigned a null pointer.
    LastNodeRunFailure() = text != nullptr ? text : "";
}

void Dispatch(const std::string& script, std::int32_t nodeType)
{
    if (!GetNodeRunCalls().DispatchScript(script, nodeType))
        throw CQXException("Failed to dispatch script");
}

void Graph(const NodeRunArguments& run, const std::string& script, const std::string& graphName, bool show)
{
    GetNodeRunCalls().SaveEngineGraph(&run.project, run.trait, script, graphName, false, show);
}

CEnvironment QtlEnvironment(const CEnvironment& environment)
{
    if (environment.GetName() != kSingleEnvironmentName)
        return environment;
    return CEnvironment("", "", true);
}

} // namespace node_runs
