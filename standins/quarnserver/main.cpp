// QUARNSERVER, the stand-in engine server. It registers the engine server's endpoint, takes the
// program's start-up messages, reads each script the program announces, answers the status and
// echo requests and program messages in it with status lines, writes a small PNG for each graph a
// script saves and the files a test's scenario provides for its exports, lists every script in its
// output files, and quits when the program tells it to or has gone.

#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"
#include "platform/special_folders.h"
#include "platform/version_file.h"
#include "standins/quarnserver/output_files.h"
#include "standins/quarnserver/scenario_files.h"
#include "standins/quarnserver/script_runner.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// The exchange with the program, by message number.
constexpr std::uint32_t kScriptWaiting = 1025;
constexpr std::uint32_t kOutputFileTaken = 1026;
constexpr std::uint32_t kProgramEnds = 1027;
constexpr std::uint32_t kClientHello = 1029;
constexpr std::uint32_t kClientWindow = 1030;
constexpr std::uint32_t kServerReady = 1125;
constexpr std::uint32_t kOutputFileWaiting = 1126;
constexpr std::uint64_t kStatusLine = 9013;
constexpr std::uint64_t kWorkingDirectory = 5901;
constexpr std::uint64_t kAddKeywords = 9007;
constexpr std::uint64_t kRemoveKeywords = 9008;
constexpr std::uint64_t kCommandError = 9015;
constexpr std::uint64_t kMessageBox = 9010;

// How long a status line waits for the program to take it.
constexpr auto kStatusLineTimeout = 60s;

struct Version
{
    long major = 0;
    long minor = 0;
    std::string text = "0.0.0.0";
};

Version OwnVersion()
{
    std::string error;
    const std::optional<platform::ExecutableVersion> read =
        platform::ReadExecutableVersion(platform::ExecutablePath(), error);
    if (!read)
        return Version();
    Version version;
    version.major = read->major;
    version.minor = read->minor;
    version.text = std::to_string(read->major) + "." + std::to_string(read->minor) + "." +
                   std::to_string(read->build) + "." + std::to_string(read->revision);
    return version;
}

std::string Versioned(const char* base, const Version& version)
{
    return std::string(base) + " " + std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::string TempPrefix(char suffix, const Version& version)
{
    return "Q" + std::to_string(version.major) + std::to_string(version.minor) + suffix;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class StandInServer : public quarnserver::ScriptSink
{
public:
    StandInServer()
        : m_version(OwnVersion()),
          m_endpoint(platform::EndpointHandlers{
              [this](const platform::EndpointPeer& peer, uint32_t message, int64_t wParam, int64_t lParam)
              { return OnMessage(peer, message, wParam, lParam); },
              nullptr})
    {
    }

    ~StandInServer() override
    {
        // Output the program never took would stay in its temporary folder for good.
        for (const std::string& path : m_announced)
            ::unlink(path.c_str());
    }

    int Run()
    {
        if (!m_endpoint.Listen(Versioned("Quarnel Server", m_version), "Quarnel Server"))
        {
            std::fprintf(stderr, "QUARNSERVER: %s\n", m_endpoint.Error().c_str());
            return 1;
        }
        while (!m_quit)
        {
            m_endpoint.ProcessPending(200ms);
            if (m_servingClient && !m_client.StillConnected())
                break;
        }
        m_endpoint.Close();
        return 0;
    }

    void Listing(const std::string& statement) override
    {
        m_output += statement + "\n";
        for (const ScenarioMessage& message : m_scenarioMessages)
            if (statement.find(message.text) != std::string::npos)
                SendScenarioMessage(message);
    }

    // A box, fault or warning that the test's scenario asks for at this line, or the time the
    // engine takes over it.
    void SendScenarioMessage(const ScenarioMessage& message)
    {
        FlushOutput();
        if (message.pauseMilliseconds > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(message.pauseMilliseconds));
            return;
        }
        if (!m_servingClient)
            return;
        if (message.box)
        {
            // Byte icon, the zero-ended caption, the zero-ended message.
            std::string payload(1, static_cast<char>(message.kind));
            payload += message.caption + std::string(1, '\0') + message.message + std::string(1, '\0');
            m_client.SendData(kMessageBox, payload, kStatusLineTimeout);
            return;
        }
        SendCommandError(message.kind, message.code);
    }

    void SendCommandError(int kind, int code)
    {
        // Byte kind (0 a fault, 1 a warning), then the code as a little-endian int32.
        std::string payload(1, static_cast<char>(kind));
        for (int shift = 0; shift < 32; shift += 8)
            payload += static_cast<char>((static_cast<std::uint32_t>(code) >> shift) & 0xFF);
        m_client.SendData(kCommandError, payload, kStatusLineTimeout);
    }

    void StatusLine(const std::string& text) override
    {
        // What the engine printed before the line reaches the program before the line.
        FlushOutput();
        if (m_servingClient)
            m_client.SendData(kStatusLine, text + std::string(1, '\0'), kStatusLineTimeout);
    }

    void WorkingFolderChanged(const std::string& folder) override
    {
        FlushOutput();
        if (m_servingClient)
            m_client.SendData(kWorkingDirectory, folder, kStatusLineTimeout);
    }

    void KeywordChanged(const std::string& name, bool added) override
    {
        FlushOutput();
        if (!m_servingClient)
            return;
        // Little-endian int32 category 0, then for 9007 the count 1 and the zero-ended name, for
        // 9008 the name alone.
        std::string payload(4, '\0');
        if (added)
            payload += std::string("\x01\0\0\0", 4) + name + std::string(1, '\0');
        else
            payload += name;
        m_client.SendData(added ? kAddKeywords : kRemoveKeywords, payload, kStatusLineTimeout);
    }

    // A file the scenario provides for the export is copied there; otherwise the runner writes
    // its own.
    bool FileExported(const std::string& path) override
    {
        if (!ScenarioFileFor(m_scenario, path))
            return false;
        if (!WriteScenarioFile(m_scenario, path))
            m_output += "Cannot write the exported file " + path + "\n";
        return true;
    }

    void GraphClosed(const std::string& path) override
    {
        if (!quarnserver::WriteGraphFile(path, std::filesystem::path(path).stem().string()))
            m_output += "Cannot write the graph file " + path + "\n";
    }

    // The report the engine writes into its output, "Fault <code>, code ..." as the program looks
    // for it, then the fault message.
    void Fault(int code, const std::string& reason, const std::string& statement) override
    {
        m_output += "Fault " + std::to_string(code) + ", code " + std::to_string(code) + ": " + reason +
                    "\n" + "  in the statement: " + statement + "\n" +
                    "  The rest of the input is not carried out, up to the run's end.\n";
        FlushOutput();
        if (m_servingClient)
            SendCommandError(0, code);
    }

private:
    int64_t OnMessage(const platform::EndpointPeer& peer, uint32_t message, int64_t wParam, int64_t lParam)
    {
        switch (message)
        {
        case kClientHello:
            m_hello = std::to_string(wParam) + ", " + std::to_string(lParam);
            return 1;
        case kClientWindow:
            ConnectToClient(peer, wParam);
            return 1;
        case kScriptWaiting:
            RunScriptFile(wParam);
            return 1;
        case kOutputFileTaken:
            ForgetOldestOutput();
            return 1;
        case kProgramEnds:
            m_quit = true;
            return 1;
        default:
            return 0;
        }
    }

    // The program names its process; its main endpoint is the one of the client class that this
    // process listens at.
    void ConnectToClient(const platform::EndpointPeer& peer, int64_t processId)
    {
        if (processId != peer.processId)
            return;
        for (const std::string& path : platform::FindEndpointsOfClass(Versioned("Quarnel Client", m_version)))
        {
            platform::EndpointClient client;
            if (client.Connect(path) && client.PeerProcessId() == processId)
            {
                m_client = std::move(client);
                m_servingClient = true;
                break;
            }
        }
        if (!m_servingClient)
            return;
        m_output +=
            "Quarnel Server stand-in " + m_version.text + " serving process " + std::to_string(processId) +
            (m_hello.empty() ? ", no start-up message 1029" : ", start-up message 1029: " + m_hello) + "\n";
        FlushOutput();
        m_client.Post(kServerReady, 0, 0);
    }

    void RunScriptFile(int64_t number)
    {
        if (number < 0 || number > 0xFFFF)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "%llx.TMP", static_cast<unsigned long long>(number));
        const std::string path = platform::PrivateTempFolder() + "/" + TempPrefix('C', m_version) + name;
        const std::optional<std::string> script = ReadWholeFile(path);
        ::unlink(path.c_str());
        if (!script)
            return;
        m_runner.Run(*script, *this);
        FlushOutput();
    }

    void FlushOutput()
    {
        if (m_output.empty() || !m_servingClient)
            return;
        const std::string text =
            quarnserver::IsRtfOutputSet() ? quarnserver::PlainTextToRtf(m_output) : m_output;
        m_output.clear();
        const std::optional<quarnserver::OutputFile> file =
            quarnserver::WriteOutputFile(TempPrefix('S', m_version), text);
        if (!file)
            return;
        m_announced.push_back(file->path);
        m_client.Post(kOutputFileWaiting, file->number, 0);
    }

    void ForgetOldestOutput()
    {
        if (m_announced.empty())
            return;
        ::unlink(m_announced.front().c_str());
        m_announced.pop_front();
    }

    Version m_version;
    std::string m_scenario = ScenarioFolder();
    std::vector<ScenarioMessage> m_scenarioMessages = ScenarioMessages(m_scenario);
    platform::EndpointServer m_endpoint;
    platform::EndpointClient m_client;
    bool m_servingClient = false;
    bool m_quit = false;
    std::string m_hello;
    std::string m_output;
    std::deque<std::string> m_announced;
    quarnserver::ScriptRunner m_runner;
};

} // namespace

int main()
{
    StandInServer server;
    return server.Run();
}
