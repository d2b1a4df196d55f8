/*
 * Stands between the node runs and the engine link. The default implementation forwards queueing,
 * graph saving and report requests to the global functions of the same names, and lends out the
 * statement builders it holds as members. A single installed pointer, null at first, decides on
 * every GetNodeRunCalls call whether the caller gets that default or an object put in place by
 * SetNodeRunCalls.
 */
#include "runs/node_run_calls.h"

#include "engine/engine_requests.h"
#include "engine/graph_files.h"
#include "engine/script_dispatch.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/gxe_report_table_scripts.h"
#include "runs/r_reports.h"
#include "runs/result_folders.h"
#include "runs/result_workbooks.h"

namespace
{

class CEngineNodeRunCalls final : public INodeRunCalls
{
public:
    bool DispatchScript(const std::string& script, std::int32_t nodeType) override
    {
        return ::DispatchScript(script, false, nodeType);
    }
    // The leading :: is needed here: without it the name would resolve to this member, which would
    // then call itself without end.
    void SaveEngineGraph(CProject* project, const std::string& prefix, const std::string& statements,
                         const std::string& graphName, bool nameIsFile, bool announce) override
    {
        ::SaveEngineGraph(project, prefix, statements, graphName, nameIsFile, announce);
    }
    void RequestReportDisplay(const std::string& reportPath, bool skipWhenSeveral) override
    {
        ::RequestReportDisplay(reportPath, skipWhenSeveral);
    }
    void SendFieldTrialGraphs(CProject* project, std::int32_t traitCount) override
    {
        ::SendFieldTrialGraphs(project, traitCount);
    }
    std::string GetTVXJavaHome(CProject* project) override { return ::GetTVXJavaHome(project); }
    std::string NextGraphFilePath(const std::string& name, const std::string& graphName) override
    {
        return ::NextGraphFilePath(name, graphName);
    }
    CNodeTraitStatements* GetNodeTraitStatements() override { return &m_traitStatements; }
    CGxEReportStatements* GetGxEReportStatements() override { return &m_reportTables; }
    CImportFollowUpScripts& GetImportFollowUp() override { return m_followUp; }

private:
    CImportFollowUpBuilders m_followUp;
    CGxEReportTableBuilders m_reportTables;
    CNodeTraitBuilders m_traitStatements;
};

INodeRunCalls*& InstalledCalls()
{
    static INodeRunCalls* calls = nullptr;
    return calls;
}

} // namespace

INodeRunCalls& GetNodeRunCalls()
{
    static CEngineNodeRunCalls engineCalls;
    INodeRunCalls* installed = InstalledCalls();
    return installed != nullptr ? *installed : engineCalls;
}

void SetNodeRunCalls(INodeRunCalls* calls)
{
    // Only the pointer is stored, so the object must stay alive until it is replaced; a reference
    // fetched earlier keeps naming the previous object.
    InstalledCalls() = calls;
}
