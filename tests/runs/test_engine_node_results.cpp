// A run under the engine checks each node's results when the engine says it has run the node's
// scripts ("@qxnr id=<n>"): a table of what the engine answers after the check was queued, and
// what the user is told, the stage, the "Pipeline complete." notice and when the run's take-backs
// are given back. The status lines come straight in, as the engine link hands them on. Under R
// the data import's job must leave the project's data store.

#include "core/exceptions.h"
#include "engine/engine_run.h"
#include "engine/script_dispatch.h"
#include "engine/status_lines.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "runs/node_completion.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr int kQualityControl = 2;
constexpr std::int32_t kStageToRunAgain = 1;

enum class EBefore
{
    eNothing,
    eFault, // the engine reported a fault before it came to the check
};

enum class EAfter
{
    eRunEnd,    // the rest of the run's answers, then "qxx"
    eLostServer // the server is lost after the check
};

struct ResultCheckCase
{
    const char* name;
    bool written; // the node's file is there
    EBefore before;
    EAfter after;
    std::vector<std::string> messages; // "<file>" stands for the node's file
    std::vector<std::int32_t> stages;  // the stages set, in order
    bool complete;                     // "Pipeline complete." stored the stage 300
    int takeBacksBeforeTheEnd;         // given back when the check failed, before "qxx"
};

void PrintTo(const ResultCheckCase& c, std::ostream* stream)
{
    *stream << c.name;
}

const char* const kMissing = "The quality control node ended without writing its results:\n<file>";

class EngineNodeResults : public testing::TestWithParam<ResultCheckCase>
{
protected:
    engine_test::EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_P(EngineNodeResults, TheCheckEndsARunWithoutItsResultsOnce)
{
    const ResultCheckCase& c = GetParam();
    CreateCurrentProject(CProject::eSEA);
    const std::string file = m_environment.scratch() / "Yield_boxplot001.png";
    if (c.written)
        engine_test::WriteFile(file, "png");

    BeginEngineRun(kStageToRunAgain);
    ASSERT_TRUE(IsEngineRunActive());
    int takeBacks = 0;
    AddEngineRunTakeBack([&takeBacks] { ++takeBacks; });
    QueueNodeResultCheck(kQualityControl, {file});
    EXPECT_NE(GetPendingScript().find("'@qxnr id=1'"), std::string::npos) << GetPendingScript();

    if (c.before == EBefore::eFault)
        CountEngineRunFault();
    OnEngineStatusLine("@qxnr id=1");
    EXPECT_EQ(takeBacks, c.takeBacksBeforeTheEnd);
    // The rest of the run: the stage after the module, its report page, the pipeline complete.
    OnEngineStatusLine("@qxp id=2");
    OnEngineStatusLine("@qxr id=1");
    if (c.after == EAfter::eLostServer)
    {
        AbortEngineRun();
        FinishEngineRunCommand();
    }
    else
    {
        OnEngineStatusLine("@qxe id=1");
        OnEngineStatusLine("@qxx id=1");
    }
    EXPECT_FALSE(IsEngineRunActive());
    EXPECT_EQ(takeBacks, c.complete ? 0 : 1) << "given back once when the run did not complete";

    std::vector<std::string> messages;
    for (const auto& message : m_shell.messages)
        messages.push_back(message.text);
    std::vector<std::string> expected;
    for (const std::string& text : c.messages)
    {
        std::string filled = text;
        if (const std::size_t at = filled.find("<file>"); at != std::string::npos)
            filled.replace(at, 6, file);
        expected.push_back(filled);
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(m_shell.stagesSet, c.stages);
    EXPECT_EQ(m_shell.stagesStored,
              c.complete ? std::vector<std::int32_t>{300} : std::vector<std::int32_t>{});
    TruncatePendingScript(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineNodeResults,
    testing::Values(
        ResultCheckCase{
            "ResultsThere", true, EBefore::eNothing, EAfter::eRunEnd, {"Pipeline complete."}, {2}, true, 0},
        // The stage is set to run again at once, and nothing later moves it on or shows the page;
        // the folders go at the run's end, when the engine has written all it will.
        ResultCheckCase{"ResultsMissing",
                        false,
                        EBefore::eNothing,
                        EAfter::eRunEnd,
                        {kMissing},
                        {kStageToRunAgain, kStageToRunAgain},
                        false,
                        0},
        // After a fault the engine carries nothing more out: its own message ends the run.
        ResultCheckCase{
            "AFaultBefore",
            false,
            EBefore::eFault,
            EAfter::eRunEnd,
            {"The run did not complete: the engine reported 1 fault.\nThe engine's messages are in the "
             "Output window.\nThe pipeline must be run again."},
            {2, kStageToRunAgain},
            false,
            0},
        // The server lost after the run said what is missing adds no box.
        ResultCheckCase{"ResultsMissingThenTheServerLost",
                        false,
                        EBefore::eNothing,
                        EAfter::eLostServer,
                        {kMissing},
                        {kStageToRunAgain, kStageToRunAgain},
                        false,
                        0}),
    [](const testing::TestParamInfo<ResultCheckCase>& each) { return std::string(each.param.name); });

// Every later R job loads the store the import saves: an import that ended with 0 without it is
// refused, naming the node and the store.
TEST(NodeResultsUnderR, AnImportWithoutItsDataStoreIsRefused)
{
    engine_test::EngineLinkEnvironment environment;
    CProject* project = CreateCurrentProject(CProject::eSEA);
    const std::string store = environment.scratch() / "Datastore.rData";
    project->SetDataStoreFile(store);
    try
    {
        OnNodeFinished(0, 0);
        ADD_FAILURE() << "accepted";
    }
    catch (const CQXException& refused)
    {
        EXPECT_EQ(std::string(refused.what()),
                  "The data import node ended without writing its results:\n" + store);
    }
    DeleteCurrentProject();
}

} // namespace
