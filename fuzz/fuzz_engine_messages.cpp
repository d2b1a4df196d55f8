// The engine server's data messages and status lines are the answers of another process: the
// working folder (5901), keyword list changes (9007 to 9009), message boxes (9010), Input window
// text (9011), status lines (9013) and faults (9015). Whatever their bytes, and whatever project
// is open, handling them must neither crash nor read past the payload. The first byte chooses
// the message and the project; the rest is the payload, which is also taken as a status line and
// searched for quoted fields.

#include "core/registry_settings.h"
#include "engine/engine_messages.h"
#include "engine/engine_windows.h"
#include "engine/keyword_lists.h"
#include "engine/status_lines.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/endpoint_server.h"
#include "platform/special_folders.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

// User folders of the run's own, an engine server of version 22.1 that cannot be started, and an
// endpoint in this process under the server's names, so that this process is the server.
class Engine_Environment
{
public:
    Engine_Environment()
    {
        namespace fs = std::filesystem;
        char folder[] = "/tmp/fuzz-engine-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        m_root = folder;
        for (const char* part : {"run", "tmp", "config", "program", "server"})
            fs::create_directories(m_root + "/" + part);
        fs::permissions(m_root + "/run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        ::setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        std::ofstream(m_root + "/program/mirelta") << "";
        std::ofstream(m_root + "/server/QUARNSERVER.version") << "22.1.0.0\n";
        SetRegistryProgramPath(m_root + "/program/mirelta");
        InitRegistrySettings(kRegistryProgramMode);
        SetEngineServerFolder(m_root + "/server");
        if (!m_server.Listen(EngineWindowClass(eEngineServerWindow), EngineWindowTitle(eEngineServerWindow)))
            std::abort();
    }
    ~Engine_Environment()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Takes what the handlers posted to the server, and the script files they wrote.
    void Clear()
    {
        while (m_server.ProcessPending(std::chrono::milliseconds(0)) > 0)
        {
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateTempFolder(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        GetKeywordLists().Clear();
    }

private:
    std::string m_root;
    platform::EndpointServer m_server{platform::EndpointHandlers{nullptr, nullptr}};
};

void Open_Project(int kind)
{
    if (kind == 3)
    {
        DeleteCurrentProject();
        return;
    }
    CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
    if (kind == 0)
        project->SetPipeline(std::make_unique<CSEAPipeline>());
    else if (kind == 1)
        project->SetPipeline(std::make_unique<CGxEPipeline>());
    else
        project->SetPipeline(std::make_unique<CSEQTLPipeline>());
}

constexpr std::uint64_t kCodes[] = {ENGMSG_WORKING_DIRECTORY, ENGMSG_ADD_KEYWORDS, ENGMSG_REMOVE_KEYWORDS,
                                    ENGMSG_RESET_KEYWORDS,    ENGMSG_MESSAGE_BOX,  ENGMSG_OUTPUT_TEXT,
                                    ENGMSG_STATUS_CODE,       ENGMSG_COMMAND_ERROR};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Engine_Environment environment;
    if (size < 1)
        return 0;
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    Open_Project((data[0] >> 3) & 3);
    platform::EndpointPeer server;
    server.processId = ::getpid();
    server.userId = ::geteuid();
    server.groupId = ::getegid();
    server.connectionId = 1;
    DispatchEngineMessage(server, kCodes[data[0] & 7], payload);
    OnEngineStatusLine(payload);
    for (std::size_t position = 0, fields = 0; fields < 64; ++fields)
    {
        const std::size_t from = position;
        ExtractQuotedField(payload, position);
        if (position == 0 || position < from || position >= payload.size())
            break;
        ++position;
    }
    environment.Clear();
    DeleteCurrentProject();
    return 0;
}
