#pragma once

// What a run switches while it goes, given back when it ends early: the pending engine input and
// the R jobs queued since it began (so that the next command sends no half run, and with the
// engine input also the working-directory statements of its folders, so the engine's working
// folder stays), the project's output folder and run output folder, the Input window's
// colouring when the run switched it off, and the result folders it made that hold no result
// (nothing, or only empty files).
// A run that ends well calls Keep and sets its folders itself. Under the engine language a run
// whose command kept everything can still end early, on a fault, a lost engine server or a node
// without its results (engine/engine_run.h): its folders that then hold no result go at that end.

#include "engine/engine_run.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "pipeline/project.h"
#include "runs/run_shell.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class CRunTakeBack
{
public:
    explicit CRunTakeBack(CProject& project)
        : m_project(project), m_outputFolder(project.GetOutputFolder()),
          m_runOutputFolder(project.GetRunOutputFolder()), m_pendingLength(GetPendingScript().size()),
          m_jobCount(GetDispatchQueue().GetJobCount())
    {
    }
    ~CRunTakeBack()
    {
        if (m_kept)
            return;
        TruncatePendingScript(m_pendingLength);
        GetDispatchQueue().DiscardJobsAfter(m_jobCount);
        m_project.SetOutputFolder(m_outputFolder);
        m_project.SetRunOutputFolder(m_runOutputFolder);
        if (m_colouringOff)
            GetRunShell().SetInputColouring(true);
        RemoveFoldersWithoutResults(m_madeFolders);
    }
    CRunTakeBack(const CRunTakeBack&) = delete;
    CRunTakeBack& operator=(const CRunTakeBack&) = delete;

    // The run has switched the Input window's colouring off.
    void ColouringSwitchedOff() { m_colouringOff = true; }
    // The run is about to make the folder (and its missing parents, each noted before it).
    void NoteFolder(const std::string& folder)
    {
        std::error_code error;
        if (!folder.empty() && !std::filesystem::exists(folder, error))
            m_madeFolders.push_back(folder);
    }
    void Keep()
    {
        m_kept = true;
        if (IsEngineRunActive() && !m_madeFolders.empty())
            AddEngineRunTakeBack([folders = m_madeFolders] { RemoveFoldersWithoutResults(folders); });
    }

private:
    // The deepest first. Everything in a folder the run made is the run's: its empty files (the
    // output files of jobs that wrote nothing) hold no result and go, then the folder when nothing
    // else is left in it.
    static void RemoveFoldersWithoutResults(const std::vector<std::string>& folders)
    {
        std::error_code ignored;
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        {
            std::vector<std::filesystem::path> emptyFiles;
            for (const auto& entry : std::filesystem::directory_iterator(*folder, ignored))
                if (entry.is_regular_file(ignored) && entry.file_size(ignored) == 0)
                    emptyFiles.push_back(entry.path());
            for (const auto& file : emptyFiles)
                std::filesystem::remove(file, ignored);
            if (std::filesystem::is_empty(*folder, ignored))
                std::filesystem::remove(*folder, ignored);
        }
    }

    CProject& m_project;
    std::string m_outputFolder;
    std::string m_runOutputFolder;
    std::size_t m_pendingLength;
    std::size_t m_jobCount;
    std::vector<std::string> m_madeFolders;
    bool m_colouringOff = false;
    bool m_kept = false;
};
