/*
 * Runs the program inside the test process for window tests. ProgramEnvironment points the
 * configuration, runtime and temporary folders at a test folder and puts the variables back when
 * destroyed. The fixtures create it before StartInstance and release it last, after the window is
 * destroyed and pending events are handled. ProgramWindowTest also installs recording shell parts
 * and ends the engine server process.
 */
#include "tests/app/app_test_support.h"

#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/program_start.h"
#include "core/registry_settings.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "pipeline/current_project.h"
#include "toolkit/application.h"
#include "toolkit/task_window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{

bool RecordingShellParts::Called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

ProgramEnvironment::ProgramEnvironment()
{
    const std::vector<std::pair<std::string, std::string>> variables = {
        {"XDG_CONFIG_HOME", m_folder.File("config")},
        {"XDG_RUNTIME_DIR", m_folder.File("runtime")},
        {"TMPDIR", m_folder.File("tmp")},
    };
    // The start-up points TMP at the program's temporary folder; it comes back too.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "TMP"})
    {
        const char* old = std::getenv(name);
        // An unset variable and an empty one are both saved as empty, and the destructor unsets
        // both.
        m_saved.emplace_back(name, old != nullptr ? old : "");
    }
    for (const auto& [name, value] : variables)
    {
        ::mkdir(value.c_str(), 0700);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    SetRegistryProgramPath(std::string(MIRELTA_BIN_DIR) + "/mirelta");
    SetEngineServerFolder(MIRELTA_BIN_DIR);
    ResetRegistrySettings();
}

ProgramEnvironment::~ProgramEnvironment()
{
    // Released while XDG_RUNTIME_DIR still names the test's folder.
    ReleaseInstanceLock();
    ResetRegistrySettings();
    for (const auto& [name, value] : m_saved)
    {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string ProgramEnvironment::ProgramTempFolder() const
{
    // Only builds the path, ending in a slash; for user 1000 the last folder is "mirelta-1000".
    return m_folder.File("tmp") + "/mirelta-" + std::to_string(::geteuid()) + "/";
}

void MainWindowTest::SetUp()
{
    environment = std::make_unique<ProgramEnvironment>();
    // A derived fixture can prepare files or settings here, with the test folders in place and the
    // program not yet started.
    BeforeProgramStart();
    ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
    frame = OpenMainWindow();
    ASSERT_NE(frame, nullptr);
    toolkit::Application::ProcessPendingEvents();
}

void MainWindowTest::TearDown()
{
    MainWindowEndpoint().Close();
    // The frame can be null: GoogleTest calls TearDown even when an ASSERT ended SetUp early.
    if (frame)
        toolkit::DestroyWindow(frame.data());
    toolkit::Application::ProcessPendingEvents();
    environment.reset();
}

void ProgramWindowTest::SetUp()
{
    environment = std::make_unique<ProgramEnvironment>();
    InstallShellParts(&parts);
    ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
    frame = OpenMainWindow();
    ASSERT_NE(frame, nullptr);
    toolkit::Application::ProcessPendingEvents();
}

void ProgramWindowTest::TearDown()
{
    StopServer();
    SetTextTabHost(TextTabHost());
    MainWindowEndpoint().Close();
    if (frame)
        toolkit::DestroyWindow(frame.data());
    toolkit::Application::ProcessPendingEvents();
    ClearServerFileQueue();
    DeleteCurrentProject();
    // The program holds a pointer to this fixture's `parts`, so it is withdrawn before the fixture
    // goes away.
    InstallShellParts(nullptr);
    environment.reset();
}

void ProgramWindowTest::StopServer()
{
    using namespace std::chrono_literals;
    const pid_t server = EngineServerProcessId() > 0 ? EngineServerProcessId() : GetStartedEngineServerId();
    // kill with zero or a negative id would signal a whole process group, and the test must not
    // end itself.
    if (server > 0 && server != ::getpid())
    {
        PostToEngineServer(eProgramEnds, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        // The server gets up to three seconds to end by itself, looked at every 10 ms, before it
        // is killed.
        while (::kill(server, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            // An ended child stays visible to kill until it is reaped, so without waitpid the loop
            // would run to its deadline.
            if (::waitpid(server, &status, WNOHANG) == server)
                break;
            std::this_thread::sleep_for(10ms);
        }
        ::kill(server, SIGKILL);
    }
    ForgetEngineServer();
}

TextWindow& ProgramWindowTest::Output()
{
    // Output is only looked up and must exist already, whereas Input opens its tab on request.
    TextWindow* record = FindTextWindowRecord(kOutputWindow);
    if (record == nullptr)
        throw std::runtime_error("no Output window");
    return *record;
}

TextWindow& ProgramWindowTest::Input()
{
    TextWindow* record = GetTextWindow(OpenTextWindowTab(kInputWindow));
    if (record == nullptr)
        throw std::runtime_error("no Input window");
    return *record;
}

} // namespace testsupport
