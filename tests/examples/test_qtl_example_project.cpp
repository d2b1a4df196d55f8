// The QTL example (examples/qtl): the checked-in project file is what the program writes, it
// reads as a QTL project of the data files' columns and population, the marker files pass the
// program's checks, and its whole pipeline runs against the stand-in engine server, from the
// imports of phenotypes.csv and of the marker data to the report page and the graph list.

#include "core/environments.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/node_run_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/endpoint_server.h"
#include "project_files/project_files.h"
#include "runs/flapjack_export.h"
#include "runs/marker_file_checks.h"
#include "runs/marker_import.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/project_data_import.h"
#include "runs/qtl_steps.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "tests/core/scratch_folder.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/examples/csv_header.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kExample = std::string(MIRELTA_SOURCE_DIR) + "/examples/qtl/";

struct RecordedMessages : IMarkerCheckMessages
{
    void Show(const std::string& text, int, bool) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

TEST(QtlExampleProject, TheCheckedInProjectFileIsWhatTheProgramWrites)
{
    const ScratchFolder scratch;
    const std::string written = scratch.PathOf("mapping.xml");
    const std::string command =
        std::string("'") + MIRELTA_BIN_DIR + "/write_example_project' --qtl '" + written + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string checkedIn = ScratchFolder::ReadBytes(kExample + "mapping.xml");
    ASSERT_FALSE(checkedIn.empty());
    EXPECT_EQ(ScratchFolder::ReadBytes(written), checkedIn);
}

TEST(QtlExampleProject, TheProjectFileReadsAsAQtlProjectOfTheDataFiles)
{
    InitAnalysisOptions();
    ASSERT_EQ(ParseProjectFile(kExample + "mapping.xml"), eProjectFileRead);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKind(), CProject::eSEQTL);
    const CSEQTLPipeline* qtl = project->GetSEQTLPipeline();
    ASSERT_NE(qtl, nullptr);
    std::vector<std::string> used = {qtl->genotypes.GetName()};
    for (const CTrait* trait = qtl->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        used.push_back(trait->GetName());
    EXPECT_EQ(used, CsvHeader(kExample + "phenotypes.csv")) << "the columns in the order of the data file";
    EXPECT_EQ(qtl->population.GetType(), CQTLPopulation::eDH1);
    EXPECT_EQ(qtl->environments.GetActiveNames(), std::vector<std::string>{"Single environment"});
    DeleteCurrentProject();
    InitAnalysisOptions();

    RecordedMessages messages;
    EXPECT_TRUE(CheckFlapjackFiles(kExample + "genotypes.txt", kExample + "map.txt", messages, '\t'));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

TEST(QtlExampleProject, TheWholePipelineRunsAgainstTheEngineServer)
{
    InstallNodeRuns();
    CRunProjectDataServices services;
    SetProjectDataServices(&services);
    CProgramRunSteps steps;
    SetRunSteps(&steps);
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();
    SetFlapjackSearchPlaces({MIRELTA_FLAPJACK_DIR}, "");
    const auto cleanUp = []
    {
        ResetFlapjackSearchPlaces();
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
        SetProjectDataServices(nullptr);
    };
    const auto waitFor = [&](const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            client.ProcessPending(20ms);
        return done();
    };

    // The project as the program opens it, with the data of the files beside it.
    ASSERT_EQ(ParseProjectFile(kExample + "mapping.xml"), eProjectFileRead);
    CProject& project = *GetCurrentProject();
    const fs::path scratch = serverLink.scratch().path();
    const std::string output = (scratch / "out").string();
    fs::create_directories(output);
    shell.resultsFolder = output + "/results";
    fs::create_directories(shell.resultsFolder);
    project.SetDataFile(kExample + "phenotypes.csv");
    project.SetOutputFolder(output);
    project.SetDataStoreFile(output + "/Datastore.qsv");
    project.SetProjectFile((scratch / "mapping.xml").string());
    CSEQTLPipeline& qtl = *project.GetSEQTLPipeline();
    ASSERT_TRUE(ImportQtlPhenotypicData(&project));
    ASSERT_TRUE(ImportMarkerData(kExample + "genotypes.txt", kExample + "map.txt", kFlapjackMarkerFileKind,
                                 qtl.population, '-', '\t', "/", false));
    SendStatusRequest("qld", "0");
    const bool loaded = waitFor([&] { return qtl.IsMarkerDataLoaded(); });
    if (!loaded)
        cleanUp();
    ASSERT_TRUE(loaded) << shell.output;
    // The status handler asks the shell to store the marker structures, as the program's does.
    ASSERT_EQ(shell.markerStores, std::vector<std::string>{output + "/Datastore.qsv"});
    StoreMarkerStructures(shell.markerStores[0], project);

    RunPipelineFromButton(0);
    EXPECT_TRUE(shell.messages.empty());
    const bool completed = waitFor(
        [&] {
            return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
                   shell.stagesStored.end();
        });
    cleanUp();
    ASSERT_TRUE(completed) << shell.output;
    for (int round = 0; round < 10; ++round)
        client.ProcessPending(20ms);
    const std::string seen = engine_test::JoinContinuations(shell.output);

    // The data went in first: the marker data at once, the phenotypes queued before the run, and
    // the marker structures stored once the engine had read them.
    const std::size_t markers = seen.find("QIMPORT");
    const std::size_t import = seen.find("FILE='" + kExample + "phenotypes.csv'");
    const std::size_t stored =
        seen.find("IDENTIFIER=m_linkage,m_positions,m_names,m_scores,m_id,m_parent,m_parentid");
    const std::size_t scan = seen.find("QSQTLSCAN");
    ASSERT_NE(import, std::string::npos) << seen;
    ASSERT_NE(markers, std::string::npos) << seen;
    ASSERT_NE(stored, std::string::npos) << seen;
    ASSERT_NE(scan, std::string::npos) << seen;
    EXPECT_LT(markers, stored);
    EXPECT_LT(import, scan);
    EXPECT_LT(stored, scan);

    // One result folder, named by the run's time stamp, without an environment folder; the
    // Flapjack export made the folder of its files there.
    const std::string folder = ResultPath(&project, "");
    EXPECT_EQ(folder, output + "/" + project.GetTimeStamp());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(output + "/Single environment"));
    EXPECT_FALSE(fs::exists(output + "/Combined"));
    for (const std::string trait : {"yield", "height"})
        EXPECT_NE(seen.find("TRAIT=" + trait + "; GENOTYPES=genotype"), std::string::npos) << trait;
    EXPECT_NE(seen.find("QFLAPJACK"), std::string::npos) << seen;

    // The report page of all traits is shown once the engine has written it.
    ASSERT_FALSE(shell.reportPages.empty()) << seen;
    EXPECT_EQ(shell.reportPages.back(), folder + "/Report.htm");
    for (const std::string& page : shell.reportPages)
        EXPECT_TRUE(fs::exists(page)) << page;
    // The run ended cleanly: no box, no fault, nothing the engine could not open.
    EXPECT_TRUE(shell.engineBoxes.empty());
    EXPECT_TRUE(shell.errorNotices.empty());
    EXPECT_EQ(seen.find("Fault "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Cannot "), std::string::npos) << seen;
    for (const engine_test::MessageBoxCall& box : shell.messages)
        EXPECT_EQ(box.text, "Pipeline complete.");

    // The scan of each trait sent its profile plot back; the graph list holds them.
    const std::vector<std::string>& graphs = project.GetGraphList().GetPaths();
    for (const std::string trait : {"yield", "height"})
    {
        const std::string path = shell.resultsFolder + "/" + trait + "_scan001.png";
        EXPECT_NE(std::find(graphs.begin(), graphs.end(), path), graphs.end())
            << path << "\n"
            << project.WriteGraphList(false);
    }
    EXPECT_NE(project.WriteGraphList(false).find("yield_scan001.png"), std::string::npos);
    DeleteCurrentProject();
    InitAnalysisOptions();
}

} // namespace
