#pragma once

// Test support for the node runs: calls that record what a run queued, in order, instead of
// handing it to the engine link, and run-side statements that can be told to fail.

#include "core/exceptions.h"
#include "engine/engine_requests.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/varcomp_scripts.h"
#include "runs/node_run_calls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace node_run_test
{

struct RecordedCall
{
    std::string what;   // "dispatch", "graph", "report" or "field trial graphs"
    std::string script; // the script, or the report path
    std::string name;   // the graph name and its flags, or the node-type code
};

// The statements of the run side; the call numbered `failAt` (from 1) throws.
class NodeTraitStatements final : public CNodeTraitStatements
{
public:
    std::string BuildNodeTraitScript(const std::string& trait, const std::string&,
                                     const std::string&) override
    {
        if (++calls == failAt)
            throw CQXException("Invalid data");
        return "\"node trait " + trait + "\"\n";
    }
    int calls = 0;
    int failAt = 0;
};

class ReportStatements final : public CGxEReportStatements
{
public:
    std::string BuildBestModelScript(const std::string&, int) override { return "\"best models\"\n"; }
    std::string BuildStabilityTableScript(const std::string&, const std::string&, int, int, bool,
                                          int) override
    {
        return "\"stability table\"\n";
    }
    std::string BuildSummaryStatisticsScript(const std::string&, int, const std::string&) override
    {
        return "\"summary\"\n";
    }
};

class RecordingNodeRunCalls final : public INodeRunCalls
{
public:
    RecordingNodeRunCalls() { SetNodeRunCalls(this); }
    ~RecordingNodeRunCalls() override { SetNodeRunCalls(nullptr); }
    RecordingNodeRunCalls(const RecordingNodeRunCalls&) = delete;
    RecordingNodeRunCalls& operator=(const RecordingNodeRunCalls&) = delete;

    bool DispatchScript(const std::string& script, std::int32_t nodeType) override
    {
        calls.push_back({"dispatch", script, std::to_string(nodeType)});
        return dispatchSucceeds;
    }
    void SaveEngineGraph(CProject*, const std::string& prefix, const std::string& statements,
                         const std::string& graphName, bool nameIsFile, bool announce) override
    {
        calls.push_back(
            {"graph", statements,
             prefix + " " + graphName + (nameIsFile ? " file" : "") + (announce ? " shown" : "")});
    }
    void RequestReportDisplay(const std::string& reportPath, bool skipWhenSeveral) override
    {
        calls.push_back({"report", reportPath, skipWhenSeveral ? "skip when several" : ""});
        // The engine link decides on the skip; its kept path shows what it requested.
        ::RequestReportDisplay(reportPath, skipWhenSeveral);
    }
    void SendFieldTrialGraphs(CProject*, std::int32_t traitCount) override
    {
        calls.push_back({"field trial graphs", "", std::to_string(traitCount)});
    }
    std::string GetTVXJavaHome(CProject*) override { return javaHome; }
    std::string NextGraphFilePath(const std::string& name, const std::string& graphName) override
    {
        return graphPath.empty() ? std::string() : graphPath + "/" + name + "_" + graphName + "001.png";
    }
    CNodeTraitStatements* GetNodeTraitStatements() override { return &nodeTrait; }
    CGxEReportStatements* GetGxEReportStatements() override { return &report; }
    CImportFollowUpScripts& GetImportFollowUp() override { return followUp; }

    // What was called, as "what name" texts, in order.
    std::vector<std::string> Summary() const
    {
        std::vector<std::string> texts;
        for (const RecordedCall& call : calls)
            texts.push_back(call.what + " " + call.name);
        return texts;
    }

    std::vector<RecordedCall> calls;
    bool dispatchSucceeds = true;
    std::string graphPath = "/results";
    std::string javaHome;
    NodeTraitStatements nodeTrait;
    ReportStatements report;
    CImportFollowUpBuilders followUp;
};

} // namespace node_run_test
