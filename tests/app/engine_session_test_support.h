#pragma once

// A user's session in the program's main window, started as the program starts it with the
// program's own parts, against the stand-in engine server that the program starts itself: the
// engine server's messages reach the frame's endpoint, and the notices, the Output window and the
// tabs are the program's. Commands go in as the user gives them: menu commands through the
// frame's command event, Run pipeline through the diagram button's context menu. The stand-in's
// scenario, when given, is in the environment before the program starts its engine server.

#include "app/command_error_notice.h"
#include "app/menu_dispatch.h"
#include "app/pipeline_button_menu.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/command_line.h"
#include "core/component_config.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "runs/run_commands.h"
#include "tests/app/app_test_support.h"
#include "tests/app/watched_engine_shell.h"
#include "tests/engine/server_stopper.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/application.h"
#include "toolkit/screenshot.h"
#include "toolkit/task_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

class EngineSessionTest : public MainWindowTest
{
protected:
    // The stand-in's engine_messages.txt for the session; none when empty. `arguments` are the
    // program's arguments after its name (a project to open: "-project=<file>"), which the
    // start-up opens as the program's start does.
    void StartSession(const std::string& scenario, const std::vector<std::string>& arguments = {})
    {
        if (!scenario.empty())
        {
            std::ofstream(m_folder.File("engine_messages.txt")) << scenario << "\n";
            ::setenv("QUARNSERVER_SCENARIO", m_folder.Path().c_str(), 1);
        }
        std::filesystem::create_directories(m_folder.File("work"));
        InstallShellParts(&m_program);
        // Watched from the start, so that what a project opened by the start-up asks of the
        // engine is seen too.
        m_shell = std::make_unique<WatchedEngineShell>(GetEngineShell());
        SetEngineShell(m_shell.get());
        std::vector<std::string> commandLine = {std::string(MIRELTA_BIN_DIR) + "/mirelta"};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        SetProcessCommandLine(MakeCommandLineText(commandLine));
        MainWindowTest::SetUp();
        if (m_underTheEngineLanguage)
        {
            ASSERT_TRUE(IsQuarnelEngine()) << "the default engine is the engine language";
        }
        SetPipelineStage(0);
    }

    void TearDown() override
    {
        m_stopper.Stop();
        DeleteCurrentProject();
        SetProcessCommandLine(std::string());
        SetEngineShell(nullptr);
        SetPipelineStage(0);
        MainWindowTest::TearDown();
        InstallShellParts(&parts);
        ::unsetenv("QUARNSERVER_SCENARIO");
    }

    // The user chose R in the Component Manager in an earlier session: the configuration file
    // the program reads at start names it (called from BeforeProgramStart).
    static void SaveConfigurationChoosingR()
    {
        // What an earlier session of this test program chose is not this start's.
        GetSavedComponentConfig().Clear();
        CComponentList configuration;
        configuration.AddComponent("Statistical engine");
        configuration.AddInstallationToComponent("Statistical engine",
                                                 CInstallation("R", MIRELTA_R_FOLDER, true, 1));
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Mirelta/1.7";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(configuration.Save(folder + "/QXConfig.xml"), 0);
    }

    // After a session under R: the next test starts with the engine language and no R choice.
    static void ForgetTheChoiceOfR()
    {
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        GetSavedComponentConfig().Clear();
        ::unsetenv("R_LIBS");
    }

    // The menu command as the user chooses it.
    void MenuCommand(long tag)
    {
        SendCommandEvent(frame, tag, false, false);
        toolkit::Application::ProcessPendingEvents();
    }

    // "Run pipeline" from the context menu of the diagram's first module button.
    void RunPipelineFromTheDiagram()
    {
        QToolButton* first = nullptr;
        for (QToolButton* button : frame->Frame()->findChildren<QToolButton*>("101"))
            if (button->isVisible())
                first = button;
        ASSERT_NE(first, nullptr) << "no module button in the diagram";
        host.QueueMenuChoice(kRunPipelineCommand);
        emit first->customContextMenuRequested(first->rect().center());
    }

    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            toolkit::Application::ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // "Run pipeline" of the first module, the command of its button's menu (the diagram may be
    // behind the report's tab after a run), waited for to its end, and every sign that it did not end
    // cleanly, one a line: a box other than "Pipeline complete." (or none), an engine box, a fault notice, a
    // fault, a warning or "Cannot open file" in the engine's output, a report page shown but not written.
    // Empty for a clean run.
    std::string RunPipelineAndListProblems()
    {
        m_shell->stagesStored.clear();
        const std::size_t outputBefore = m_shell->output.size();
        const std::size_t enginesBoxesBefore = m_shell->engineBoxes.size();
        const int noticesBefore = m_shell->errorNotices;
        const std::size_t pagesBefore = m_shell->reportPages.size();
        RunPipelineFromButton(0);
        // Under the engine language the run goes on after the command: it has ended when the
        // pipeline-complete notice stored the stage 300. Under R the command returns only when the
        // queued jobs have run, and a GxE run stores no stage 300 there (its report job's completion
        // sets the stage 6): the run has ended when no job is left.
        const bool ended = WaitFor(
            [&]
            {
                const auto& stored = m_shell->stagesStored;
                if (!m_underTheEngineLanguage)
                    return GetDispatchQueue().GetJobCount() == 0 && !IsEngineRunActive();
                return std::find(stored.begin(), stored.end(), 300) != stored.end() && !IsEngineRunActive();
            });
        std::string problems;
        if (!ended)
            problems += "the run did not complete\n";
        const std::vector<std::string> boxes = NewBoxes();
        if (boxes != std::vector<std::string>{"Pipeline complete."})
            for (const std::string& box : boxes.empty() ? std::vector<std::string>{"(none)"} : boxes)
                problems += "box: " + box + "\n";
        for (std::size_t i = enginesBoxesBefore; i < m_shell->engineBoxes.size(); ++i)
            problems += "engine box: " + m_shell->engineBoxes[i] + "\n";
        if (m_shell->errorNotices != noticesBefore)
            problems += "a fault notice\n";
        const std::string output = m_shell->output.substr(outputBefore);
        for (const char* sign : {"Fault ", "Warning ", "Cannot open file"})
            if (const std::size_t at = output.find(sign); at != std::string::npos)
                problems += "the output says: " + output.substr(at, output.find('\n', at) - at) + "\n";
        if (m_shell->reportPages.size() == pagesBefore)
            problems += "no report page shown\n";
        for (std::size_t i = pagesBefore; i < m_shell->reportPages.size(); ++i)
            if (!std::filesystem::is_regular_file(m_shell->reportPages[i]))
                problems += "report page shown but not written: " + m_shell->reportPages[i] + "\n";
        return problems;
    }

    // The boxes shown since the last call.
    std::vector<std::string> NewBoxes()
    {
        const std::vector<std::string> all = host.BoxTexts();
        std::vector<std::string> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(m_boxesSeen, all.size())), all.end());
        m_boxesSeen = all.size();
        return fresh;
    }

    // Closes each open Command Error notice with its Close button, as the user does; how many.
    int CloseCommandErrorNotices()
    {
        int closed = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (!window->isVisible() || window->windowTitle() != "Mirelta - Command Error")
                continue;
            if (auto* close = window->findChild<QPushButton*>(QString::number(kNoticeCloseButton)))
            {
                close->click();
                ++closed;
            }
        }
        toolkit::Application::ProcessPendingEvents();
        return closed;
    }

    void Screenshot(const std::string& name)
    {
        toolkit::Application::ProcessPendingEvents();
        EXPECT_TRUE(toolkit::SaveScreenshot(*frame, ScreenshotFolder() + "/" + name + ".png"));
    }

    TemporaryFolder m_folder;
    // False for a session whose component configuration chooses R.
    bool m_underTheEngineLanguage = true;
    ProgramShellParts m_program;
    std::unique_ptr<WatchedEngineShell> m_shell;
    engine_test::ServerStopper m_stopper;
    std::size_t m_boxesSeen = 0;
};

} // namespace testsupport
