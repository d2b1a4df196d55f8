/*
 * Stands in for the run steps, the node runs and the run shell, so that run commands can be driven
 * without doing the real work. Each recorder installs itself in its constructor and is reached
 * through its interface for as long as it lives. Steps and node runs share one script queue
 * through DispatchScript, which puts their markers in a common order, while each recorder also
 * keeps its own list. Public members such as captionResult, failAt and stage are set by the test
 * before the run and decide the answers. Destruction sets the installed pointer to null, not to an
 * earlier recorder, so two of the same kind must not overlap.
 */
#pragma once

// Test support for the run commands: run steps and node runs that queue a marker script of their
// own (a quoted string, which the engine language reads as a comment) and record the call, so
// that a test sees in the pending engine input, or in what reached the engine, which steps ran
// in which order; and a run shell with a pipeline stage that the test sets.

#include "core/environments.h"
#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "runs/node_run_support.h"
#include "runs/run_shell.h"
#include "runs/run_steps.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace run_test
{

inline std::string Marker(const std::string& text)
{
    // The text is not escaped, so a double quote inside it would end the engine string early. The
    // line end keeps the next script on a line of its own.
    return "\"" + text + "\"\n";
}

// The overrides fall into two groups. Those that return a string hand a marker to the caller and
// leave no entry in calls, so they show only where the caller puts the text. The others go through
// Record.
class RecordingRunSteps final : public IRunSteps
{
public:
    RecordingRunSteps() { SetRunSteps(this); }
    ~RecordingRunSteps() override { SetRunSteps(nullptr); }
    // A copy would not install itself, yet its destructor would still uninstall the original,
    // hence no copying.
    RecordingRunSteps(const RecordingRunSteps&) = delete;
    RecordingRunSteps& operator=(const RecordingRunSteps&) = delete;

    std::string QxBlueSummaryStatisticsProcedure() override { return Marker("blue summary procedure"); }
    std::string VFWaldDisplayProcedure() override { return Marker("wald procedure"); }
    std::string QxPMessageProcedure() override { return Marker("message procedure"); }
    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override
    {
        return Marker(code + " " + id);
    }
    std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) override
    {
        return Marker(code + " " + text);
    }
    bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool,
                              const CCovariates&) override
    {
        // Recorded before the answer is given, so a caption that is told to fail is still listed.
        // The flag and the covariates do not appear in the entry.
        Record("caption " + trait + " " + std::to_string(number) + " " + environment.GetLabel());
        return captionResult;
    }
    std::string BuildOutlierUnitsExportScript(const std::string&, const std::string&, const CEnvironment&,
                                              const std::string& trait, const std::string&,
                                              const std::string& units) override
    {
        // Only the trait and the units reach the marker; a test cannot see the other arguments
        // here.
        return Marker("outlier export " + trait + " " + units);
    }
    std::string BuildMissingValueListScript(CProject&, const std::string& trait, int,
                                            const std::string& units) override
    {
        return Marker("missing values " + trait + " " + units);
    }
    void SendOutlierDetectionScript(const std::string& trait, int number, const CEnvironment&) override
    {
        Record("outliers " + trait + " " + std::to_string(number));
    }
    void SendResidualOutlierScript(const std::string& trait, int number, const CEnvironment&) override
    {
        Record("residual outliers " + trait + " " + std::to_string(number));
    }
    void RequestQAEcho(CProject&, const std::string& label, int, const std::string& code) override
    {
        Record("qa echo " + code + " " + label);
    }
    void SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool) override
    {
        Record("blue workbook " + environment.GetLabel());
    }
    void CombineEnvironmentResults() override { Record("combine results"); }
    void SendCombinedFieldTrialReport() override { Record("combined report"); }
    void SendTVXOutlierFileScript() override { Record("tvx outlier file"); }
    void SendEnvironmentSummaryR(CProject&, const CEnvironment& environment, bool severalTraits) override
    {
        // The ending shows the flag: label "E1" gives "environment summary E1 all" for several
        // traits and "environment summary E1 one" otherwise.
        Record("environment summary " + environment.GetLabel() + (severalTraits ? " all" : " one"));
    }
    void SendCombinedResultsR(CProject&) override { Record("combined results"); }
    void ShowFieldTrialReportPage(CProject&, const std::string& name) override
    {
        Record("report page " + name);
    }
    void ShowCombinedFieldTrialResults(CProject&, int mode) override
    {
        Record("combined page " + std::to_string(mode));
    }
    void CheckMissingTraits(CProject&) override { Record("missing traits"); }
    bool RunGxEPipeline() override
    {
        // Listed even when gxeResult is false, so a test can tell a pipeline that failed from one
        // that was not started.
        Record("gxe pipeline");
        return gxeResult;
    }
    void RunGxEStage(int stage, bool moduleOnly) override
    {
        // Stage 2 reads "gxe stage 2 module" when run alone and "gxe stage 2 onward" when
        // moduleOnly is false.
        Record("gxe stage " + std::to_string(stage) + (moduleOnly ? " module" : " onward"));
    }
    void RunQtlPipeline() override { Record("qtl pipeline"); }
    void RunQtlStage(int stage, bool moduleOnly) override
    {
        Record("qtl stage " + std::to_string(stage) + (moduleOnly ? " module" : " onward"));
    }

    // Every call is listed; under the engine language the calls that queue scripts also queue
    // their marker, so that they show in the pending input in their place.
    void Record(const std::string& what)
    {
        // The entry is made whether or not a marker is queued, so calls stays complete with
        // queueMarkers off.
        calls.push_back(what);
        if (queueMarkers)
            DispatchScript(Marker(what), true, kNoNodeType);
    }

    std::vector<std::string> calls;
    // Turn this off where quoted marker text must not get into the pending input; the calls are
    // still listed.
    bool queueMarkers = true;
    bool captionResult = true;
    bool gxeResult = true;
};

// The node runs of the module steps: each queues "<kind> <trait> <number> <label>" and answers
// `result`, or false from the call numbered `failAt` (from 1) on.
class RecordingNodeRuns final : public INodeRuns
{
public:
    RecordingNodeRuns() { SetNodeRuns(this); }
    ~RecordingNodeRuns() override { SetNodeRuns(nullptr); }
    // Not copyable for the same reason as the run steps: the copy's destructor would uninstall the
    // original.
    RecordingNodeRuns(const RecordingNodeRuns&) = delete;
    RecordingNodeRuns& operator=(const RecordingNodeRuns&) = delete;

    // The operation and the project are ignored, so two operations on the same node, trait, index
    // and environment leave equal entries.
    bool Run(ENodeRunOperation, CProject&, CPipelineNode& node, const std::string& trait,
             std::int32_t runIndex, const CEnvironment& environment) override
    {
        // An AMMI node run for trait "Yield" with index 2 and label "E1" gives "ammi Yield 2 E1".
        const std::string what =
            KindOf(node) + " " + trait + " " + std::to_string(runIndex) + " " + environment.GetLabel();
        // Must come before the failure test, which takes the size of the list as the number of
        // this run.
        runs.push_back(what);
        // With failAt at 3, runs 1 and 2 queue their markers and answer true; run 3 and those
        // after it are listed but queue nothing. The default 0 turns failing off.
        if (failAt != 0 && static_cast<int>(runs.size()) >= failAt)
        {
            // What a builder's refusal leaves for the run to show.
            if (!failureText.empty())
                node_runs::NoteNodeRunFailure(failureText.c_str());
            return false;
        }
        // Reached only by runs that succeed, so the pending input lacks the markers of failed runs
        // although the list has them.
        DispatchScript(Marker(what), true, kNoNodeType);
        return true;
    }

    // The first cast that matches decides. A node class derived from another one in this chain has
    // to be tested before its base, or it would get the base's name.
    static std::string KindOf(const CPipelineNode& node)
    {
        if (dynamic_cast<const CQualityControlTraitNode*>(&node) != nullptr)
            return "quality control";
        if (dynamic_cast<const CPhenotypicFieldTrialAnalysisNode*>(&node) != nullptr)
            return "analysis";
        if (dynamic_cast<const CExportFieldTrialResultsNode*>(&node) != nullptr)
            return "export";
        if (dynamic_cast<const CFieldTrialReportNode*>(&node) != nullptr)
            return "report";
        if (dynamic_cast<const CExportForQTLAnalysisNode*>(&node) != nullptr)
            return "export for qtl";
        if (dynamic_cast<const CMegaEnvironmentNode*>(&node) != nullptr)
            return "mega-environments";
        // The mega-environment name is part of the kind, so that the runs of several subset nodes
        // can be told apart.
        if (const auto* subset = dynamic_cast<const CSubsetDataForAnalysisNode*>(&node))
            return "subset[" + subset->GetMegaEnvironmentName() + "]";
        if (dynamic_cast<const CFinlayWilkinsonNode*>(&node) != nullptr)
            return "finlay-wilkinson";
        if (dynamic_cast<const CAMMINode*>(&node) != nullptr)
            return "ammi";
        if (dynamic_cast<const CBiplotNode*>(&node) != nullptr)
            return "gge biplot";
        if (dynamic_cast<const CVarCovarModellingNode*>(&node) != nullptr)
            return "varcov";
        if (dynamic_cast<const CStabilityCoeffNode*>(&node) != nullptr)
            return "stability";
        if (dynamic_cast<const CGxEReportNode*>(&node) != nullptr)
            return "gxe report";
        if (dynamic_cast<const CQualityControlMarkerNode*>(&node) != nullptr)
            return "marker qc";
        if (dynamic_cast<const CQTLScanNode*>(&node) != nullptr)
            return "qtl scan";
        if (dynamic_cast<const CQTLReportNode*>(&node) != nullptr)
            return "qtl report";
        if (dynamic_cast<const CExportQTLResultsNode*>(&node) != nullptr)
            return "flapjack export";
        if (dynamic_cast<const CImportNode*>(&node) != nullptr)
            return "import";
        // A node type without a branch above ends up here; add a branch when a test has to
        // recognise it.
        return "other";
    }

    // Holds failed runs too, so its size is the number of attempts, not of successes.
    std::vector<std::string> runs;
    // From the failAt-th run on (counting from 1) every node answers false, with failureText as
    // the kept reason when it is not empty.
    int failAt = 0;
    std::string failureText;
};

// Calls that are not overridden here keep the behaviour of CSilentRunShell and leave no trace in
// the members.
class RecordingRunShell final : public CSilentRunShell
{
public:
    RecordingRunShell() { SetRunShell(this); }
    ~RecordingRunShell() override { SetRunShell(nullptr); }
    RecordingRunShell(const RecordingRunShell&) = delete;
    RecordingRunShell& operator=(const RecordingRunShell&) = delete;

    std::int32_t GetPipelineStage() override { return stage; }
    void SetStageButtonState(std::int16_t value, int index) override
    {
        // Each call is kept, even with an index outside 0 to 4. Index 7 shows up in this list but
        // changes no flag, and asking for its state gives 0.
        buttonStates.push_back({value, index});
        if (index >= 0 && index < 5)
            flags[static_cast<std::size_t>(index)] = value;
    }
    std::int16_t GetStageButtonState(int index) override
    {
        // Answers with the value last set, so code that sets a button and later reads it sees its
        // own change.
        return index >= 0 && index < 5 ? flags[static_cast<std::size_t>(index)] : std::int16_t(0);
    }
    bool ResolveTargetTrait(CProject*) override
    {
        // Counts the questions whatever the answer, so a test can check that the trait was asked
        // for once, or not at all.
        ++targetTraitQuestions;
        return targetTraitResult;
    }
    void ResetGraphsPage(CProject*) override { ++graphResets; }
    void SetInputColouring(bool on) override { colouring.push_back(on); }
    // Texts are joined without a separator, so the borders between calls are lost unless the texts
    // bring their own line ends.
    void AppendToOutput(const std::string& text) override { output += text; }
    void InsertFileIntoOutput(const std::string& path) override { insertedFiles.push_back(path); }

    std::int32_t stage = 0;
    // Pairs hold the value first and the index second, the order of the setter's arguments.
    std::vector<std::pair<int, int>> buttonStates;
    // Starts with all five at 0, which is also the answer for an index out of range.
    std::array<std::int16_t, 5> flags{};
    bool targetTraitResult = true;
    int targetTraitQuestions = 0;
    int graphResets = 0;
    std::vector<bool> colouring;
    std::string output;
    std::vector<std::string> insertedFiles;
};

} // namespace run_test
