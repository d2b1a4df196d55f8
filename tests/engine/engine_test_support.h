#pragma once

// Test support for the engine link: user folders moved into a scratch folder, the settings
// library initialised for this program, a recording shell, an engine server folder of the test's
// choosing, and an in-process endpoint that plays the engine server's part where a test needs
// only what the program posts to it.

#include "core/registry_settings.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/keyword_lists.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "platform/endpoint_server.h"
#include "platform/server_temp_names.h"
#include "standins/quarnserver/backing_store_format.h"
#include "tests/engine/case_names.h"
#include "tests/engine/recording_shell.h"
#include "tests/platform/scratch_environment.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace engine_test
{

using PostedMessage = std::tuple<std::uint32_t, std::int64_t, std::int64_t>;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The data store of a project whose data an earlier engine session imported and stored: the
// identifiers, as the stand-in engine server keeps them, so that a run's RETRIEVE finds them;
// with a data file (comma-separated, a header row of the identifiers), their values too.
inline void WriteStoredData(const std::string& path, const std::vector<std::string>& identifiers,
                            const std::string& dataFile = std::string())
{
    std::set<std::string> names;
    for (std::string name : identifiers)
    {
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    quarnserver::WriteBackingStoreFile(path, names, dataFile);
}

// A script as the engine reads it: continuations joined.
inline std::string JoinContinuations(std::string text)
{
    for (std::size_t at = text.find("\\\n"); at != std::string::npos; at = text.find("\\\n", at))
        text.erase(at, 2);
    return text;
}

// A peer of the program's endpoint as the system would report it.
inline platform::EndpointPeer PeerOfProcess(pid_t processId)
{
    platform::EndpointPeer peer;
    peer.processId = processId;
    peer.userId = ::geteuid();
    peer.groupId = ::getegid();
    peer.connectionId = 1;
    return peer;
}

class EngineLinkEnvironment
{
public:
    // `serverFolder` empty: a scratch folder holding only the version file of an engine server of
    // version 22.1, so that every name carries "22.1" and no server can be started.
    explicit EngineLinkEnvironment(std::string serverFolder = std::string())
    {
        namespace fs = std::filesystem;
        const std::string programFolder = m_folders.scratch() / "program";
        fs::create_directory(programFolder);
        WriteFile(programFolder + "/mirelta", "");
        ResetRegistrySettings();
        SetRegistryProgramPath(programFolder + "/mirelta");
        InitRegistrySettings(kRegistryProgramMode);

        if (serverFolder.empty())
        {
            serverFolder = m_folders.scratch() / "server";
            fs::create_directory(serverFolder);
            WriteFile(serverFolder + "/QUARNSERVER.version", "22.1.0.0\n");
        }
        SetEngineServerFolder(serverFolder);
        GetKeywordLists().Clear();
    }

    ~EngineLinkEnvironment()
    {
        // Whatever a test left pending goes nowhere: no server can be started from here.
        SetEngineServerFolder(m_folders.scratch() / "nowhere");
        FlushPendingScript();
        OnEngineServerReady();
        SetEngineServerFolder("");
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRJobServices(nullptr);
        SetRInstallationPath("");
        GetKeywordLists().Clear();
        ResetRegistrySettings();
        SetRegistryProgramPath("");
    }

    EngineLinkEnvironment(const EngineLinkEnvironment&) = delete;
    EngineLinkEnvironment& operator=(const EngineLinkEnvironment&) = delete;

    const test_support::ScratchFolder& scratch() const { return m_folders.scratch(); }
    CRecordingShell& shell() { return m_shell; }

private:
    test_support::IsolatedUserFolders m_folders;
    CRecordingShell m_shell;
};

// An endpoint in this process under the engine server's names, recording what is posted to it.
class FakeEngineServer
{
public:
    FakeEngineServer()
        : m_server(platform::EndpointHandlers{[this](const platform::EndpointPeer&, std::uint32_t message,
                                                     std::int64_t wParam, std::int64_t lParam)
                                              {
                                                  messages.emplace_back(message, wParam, lParam);
                                                  return std::int64_t(0);
                                              },
                                              nullptr})
    {
        listening =
            m_server.Listen(EngineWindowClass(eEngineServerWindow), EngineWindowTitle(eEngineServerWindow));
    }

    // Handles everything that has arrived: a round that accepts a connection handles no message
    // yet, so only two quiet rounds in a row end it.
    void Pump()
    {
        for (int quietRounds = 0; quietRounds < 2;)
            quietRounds = m_server.ProcessPending(std::chrono::milliseconds(10)) > 0 ? 0 : quietRounds + 1;
    }

    // The texts of the script files announced by 1025 so far, in order; each file is removed.
    std::vector<std::string> TakeScripts()
    {
        Pump();
        std::vector<std::string> scripts;
        for (const PostedMessage& message : messages)
        {
            if (std::get<0>(message) != eScriptWaiting)
                continue;
            std::string path;
            platform::MakeTempFileName(static_cast<std::uint32_t>(std::get<1>(message)), path, "Q221C");
            scripts.push_back(ReadFile(path));
            std::filesystem::remove(path);
        }
        messages.clear();
        return scripts;
    }

    bool listening = false;
    std::vector<PostedMessage> messages;

private:
    platform::EndpointServer m_server;
};

} // namespace engine_test
