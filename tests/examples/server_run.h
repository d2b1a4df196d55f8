#pragma once

// Test support: a whole run of a project against the stand-in engine server QUARNSERVER, started
// by the program's own code, and what a clean end of such a run means: no message box but
// "Pipeline complete.", no engine box, no fault or warning, every report page shown existing,
// and no "Cannot open file" in the output.

#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/node_run_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/endpoint_server.h"
#include "project_files/project_data_services.h"
#include "project_files/project_files.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/project_data_import.h"
#include "runs/run_commands.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace example_test
{

using namespace std::chrono_literals;

// What keeps a run against the stand-in engine server going: the program's node runs and run
// steps, its endpoint, and a server that is stopped at the end.
class ServerRun
{
public:
    ServerRun() : m_environment(MIRELTA_BIN_DIR)
    {
        InstallNodeRuns();
        SetProjectDataServices(&m_services);
        SetRunSteps(&m_steps);
        m_listening = m_server.Listen();
        InitAnalysisOptions();
    }

    ~ServerRun()
    {
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
        SetProjectDataServices(nullptr);
        DeleteCurrentProject();
        InitAnalysisOptions();
    }

    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    bool Ready() const { return m_listening; }
    engine_test::CRecordingShell& shell() { return m_environment.shell(); }
    run_test::RecordingRunShell& runShell() { return m_runShell; }
    std::filesystem::path scratch() const { return m_environment.scratch().path(); }

    // Takes the server's messages until `done` holds or the time is up; whether it holds.
    bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            m_server.client().ProcessPending(20ms);
        return done();
    }

    // Takes what the server still sends after the end of a run.
    void Drain()
    {
        for (int round = 0; round < 15; ++round)
            m_server.client().ProcessPending(20ms);
    }

    // Opens the example's project file from its folder (with the folder's separator at its
    // end), with its output, data store and project file in the scratch folder and its data
    // file from the folder, and imports the data as the program does; null when either fails.
    CProject* OpenExample(const std::string& folder, const std::string& projectFile,
                          const std::string& dataFile, bool (*import)(CProject*))
    {
        if (ParseProjectFile(folder + projectFile) != eProjectFileRead || GetCurrentProject() == nullptr)
            return nullptr;
        CProject& project = *GetCurrentProject();
        const std::filesystem::path output = scratch() / "out";
        std::filesystem::create_directories(output);
        shell().resultsFolder = (output / "results").string();
        std::filesystem::create_directories(shell().resultsFolder);
        project.SetDataFile(folder + dataFile);
        project.SetOutputFolder(output.string());
        project.SetDataStoreFile((output / "Datastore.qsv").string());
        project.SetProjectFile((scratch() / projectFile).string());
        project.ArmFaultStatus();
        return import(&project) ? &project : nullptr;
    }

    // Forgets what the shell saw of the runs before, so that the next run is judged alone.
    void ForgetRuns()
    {
        engine_test::CRecordingShell& seen = shell();
        seen.output.clear();
        seen.messages.clear();
        seen.engineBoxes.clear();
        seen.errorNotices.clear();
        seen.reportPages.clear();
        seen.stagesStored.clear();
        m_runShell.insertedFiles.clear();
    }

    // "Run pipeline" of the diagram's first button, taken until the pipeline completed or the
    // engine reported a fault; whether it completed.
    bool RunPipelineToItsEnd()
    {
        ForgetRuns();
        if (CProject* project = GetCurrentProject())
            project->ArmFaultStatus();
        RunPipelineFromButton(0);
        const bool completed =
            WaitFor([&] { return PipelineCompleted() || FaultReported(); }) && PipelineCompleted();
        Drain();
        return completed;
    }

    bool PipelineCompleted()
    {
        const std::vector<std::int32_t>& stored = shell().stagesStored;
        return std::find(stored.begin(), stored.end(), 300) != stored.end();
    }

    // Whether the engine reported a fault or a warning: its notice, or its report in the output.
    bool FaultReported()
    {
        return !shell().errorNotices.empty() || shell().output.find("Fault ") != std::string::npos ||
               shell().output.find("Warning ") != std::string::npos;
    }

    // Everything that keeps the run from a clean end, one line each; empty for a clean run.
    std::vector<std::string> Problems()
    {
        std::vector<std::string> problems;
        for (const engine_test::MessageBoxCall& box : shell().messages)
            if (box.text != "Pipeline complete.")
                problems.push_back("message box: " + box.text);
        for (const engine_test::EngineBoxCall& box : shell().engineBoxes)
            problems.push_back("engine box: " + box.caption + ": " + box.message);
        if (FaultReported())
            problems.push_back("the engine reported a fault or a warning");
        for (const std::string& page : shell().reportPages)
            if (!std::filesystem::exists(page))
                problems.push_back("report page shown but not written: " + page);
        for (const std::string& file : m_runShell.insertedFiles)
            if (!std::filesystem::exists(file))
                problems.push_back("text result shown but not written: " + file);
        if (shell().output.find("Cannot open file") != std::string::npos)
            problems.push_back("the output says \"Cannot open file\"");
        return problems;
    }

private:
    engine_test::EngineLinkEnvironment m_environment;
    run_test::RecordingRunShell m_runShell;
    CRunProjectDataServices m_services;
    CProgramRunSteps m_steps;
    engine_test::ServerEndpoint m_server; // after the rest of the run, so that its stopper runs first
    bool m_listening = false;
};

// The problems, one a line, for a test's message.
inline std::string Lines(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += problem + "\n";
    return text;
}

} // namespace example_test
