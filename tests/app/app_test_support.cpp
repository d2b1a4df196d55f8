#include "tests/app/app_test_support.h"

#include "app/instance_link.h"
#include "app/program_start.h"
#include "core/registry_settings.h"
#include "engine/engine_windows.h"
#include "toolkit/application.h"
#include "toolkit/task_window.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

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
    return m_folder.File("tmp") + "/mirelta-" + std::to_string(::geteuid()) + "/";
}

void MainWindowTest::SetUp()
{
    environment = std::make_unique<ProgramEnvironment>();
    BeforeProgramStart();
    ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
    frame = OpenMainWindow();
    ASSERT_NE(frame, nullptr);
    toolkit::Application::ProcessPendingEvents();
}

void MainWindowTest::TearDown()
{
    MainWindowEndpoint().Close();
    if (frame)
        toolkit::DestroyWindow(frame.data());
    toolkit::Application::ProcessPendingEvents();
    environment.reset();
}

} // namespace testsupport
