#pragma once

// What the node runs ask of the engine link and of their neighbours: queueing a script,
// saving a graph, asking for a report page, and the statements that other parts of the run
// side build for the node scripts. The runs reach all of it through the installed INodeRunCalls,
// so that tests record what a run queued and in which order; by default the engine link's own
// operations are used.

#include <cstdint>
#include <string>

class CGxEReportStatements;
class CImportFollowUpScripts;
class CNodeTraitStatements;
class CProject;

class INodeRunCalls
{
public:
    virtual ~INodeRunCalls() = default;
    // DispatchScript (script, not quiet, node-type code); false when it could not be queued.
    virtual bool DispatchScript(const std::string& script, std::int32_t nodeType) = 0;
    // SaveEngineGraph (project, prefix, statements, graph name, name-is-file flag, announce).
    virtual void SaveEngineGraph(CProject* project, const std::string& prefix, const std::string& statements,
                                 const std::string& graphName, bool nameIsFile, bool announce) = 0;
    virtual void RequestReportDisplay(const std::string& reportPath, bool skipWhenSeveral) = 0;
    // Asks the engine to report the field-trial graphs of the run back so that they are shown.
    virtual void SendFieldTrialGraphs(CProject* project, std::int32_t traitCount) = 0;
    // The runtime folder handed to the GxE report under R.
    virtual std::string GetTVXJavaHome(CProject* project) = 0;
    // The next free numbered graph file of the current project (runs/result_folders.h).
    virtual std::string NextGraphFilePath(const std::string& name, const std::string& graphName) = 0;
    // The statement builders of the run side; null where they are not available, which makes
    // the node that needs them fail (false).
    virtual CNodeTraitStatements* GetNodeTraitStatements() = 0;
    virtual CGxEReportStatements* GetGxEReportStatements() = 0;
    virtual CImportFollowUpScripts& GetImportFollowUp() = 0;
};

// The installed calls; the engine link's own until a test installs others.
INodeRunCalls& GetNodeRunCalls();
// Installs other calls (not owned); null restores the engine link's own.
void SetNodeRunCalls(INodeRunCalls* calls);
