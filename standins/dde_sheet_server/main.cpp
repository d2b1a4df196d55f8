// The stand-in DDE spreadsheet server (README.md): serves the workbooks of a scenario file to the
// program's DDE links and logs what it was asked.

#include "platform/dde_errors.h"
#include "platform/dde_server.h"
#include "standins/dde_sheet_server/scenario.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using namespace dde_stand_in;

// Set by a signal or by a scenario that says quit, and read by Run between rounds.
std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    // Only the flag is set here, since writing to the log is not allowed inside a signal handler;
    // Run writes the last line.
    g_stop = true;
}

// Compares without regard to case. The casts matter because tolower is undefined for negative
// values, which bytes above 127 have where char is signed.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Answers under several service names from one scenario: each name has a DdeServer of its own, and
// all share the workbooks, the opened paths and the last values sent. The constructor loads the
// scenario, Serve registers the names, and Run then takes turns between client messages, answered
// from m_workbooks, and changes of the scenario file, which it passes on to the clients.
class StandIn
{
public:
    // The log is opened for appending, so lines of earlier runs stay. Reload reads the member
    // path, as the parameter has been moved from.
    StandIn(std::string scenarioPath, std::string logPath)
        : m_scenarioPath(std::move(scenarioPath)), m_log(logPath, std::ios::app)
    {
        Reload();
    }

    // Stops at the first name that cannot be registered. READY is logged only when all names
    // answer, so a reader of the log can wait for it before connecting.
    bool Serve(const std::vector<std::string>& services)
    {
        for (const std::string& service : services)
        {
            auto server = std::make_unique<platform::DdeServer>(Handlers(service));
            if (!server->Register(service))
            {
                std::fprintf(stderr, "dde_sheet_server: cannot answer %s: %s\n", service.c_str(),
                             server->Error().c_str());
                return false;
            }
            m_servers.push_back(std::move(server));
        }
        Log("READY");
        return true;
    }

    void Run()
    {
        while (!g_stop)
        {
            // g_stop is tested only at the top of the loop, so a scenario that says quit still has
            // its new values sent and its disconnects done.
            for (auto& server : m_servers)
                server->ProcessPending(std::chrono::milliseconds(10));
            // Asked separately because ScenarioChanged reports a missing file as unchanged.
            if (ScenarioGone())
                break;
            if (ScenarioChanged())
            {
                // The new workbooks must be loaded before values are compared, and values go out
                // before conversations are ended.
                Reload();
                SendAdvises();
                DisconnectAsked();
            }
        }
        Log("QUIT");
    }

private:
    platform::DdeServerHandlers Handlers(const std::string& service)
    {
        platform::DdeServerHandlers handlers;
        // The service name is captured by value because the handler outlives this call's
        // parameter.
        handlers.onConnect = [this, service](std::string_view topic)
        {
            Log("CONNECT " + service + " " + std::string(topic));
            return SameText(topic, "System") || FindSheet(topic) != nullptr;
        };
        handlers.onRequest = [this](std::string_view topic, std::string_view item,
                                    uint32_t format) -> std::optional<std::string>
        {
            Log("REQUEST " + std::string(topic) + " " + std::string(item) + " " + FormatName(format));
            return Data(topic, item, format);
        };
        handlers.onExecute = [this](std::string_view topic, std::string_view command)
        {
            std::string text(command);
            // A command can arrive with its closing zeros, which would defeat the ends_with tests
            // in OpenByCommand.
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            Log("EXECUTE " + std::string(topic) + " " + text);
            // Commands on any topic are logged, but only those on System can open a workbook.
            return SameText(topic, "System") && OpenByCommand(text);
        };
        handlers.onPoke = [this](std::string_view topic, std::string_view item, uint32_t, std::string_view)
        {
            // The poked data is dropped: a poke is logged and acknowledged, and the scenario stays
            // as it is.
            Log("POKE " + std::string(topic) + " " + std::string(item));
            return true;
        };
        handlers.onAdviseStart = [this](std::string_view topic, std::string_view item, uint32_t format)
        {
            Log("ADVSTART " + std::string(topic) + " " + std::string(item) + " " + FormatName(format));
            const std::optional<std::string> data = Data(topic, item, format);
            // The value at the start is noted so that SendAdvises reports only what differs from
            // it. A link to something without data is refused.
            if (data)
                m_lastSent[Key(topic, item, format)] = *data;
            return data.has_value();
        };
        handlers.onAdviseStop = [this](std::string_view topic, std::string_view item, uint32_t format)
        { Log("ADVSTOP " + std::string(topic) + " " + std::string(item) + " " + FormatName(format)); };
        return handlers;
    }

    static std::string FormatName(uint32_t format)
    {
        if (format == platform::CF_TEXT)
            return "TEXT";
        // A registered format gets its number at run time, so it is looked up by name and not
        // compared with a constant.
        if (format == platform::RegisterDdeFormat("XlTable"))
            return "XLTABLE";
        return std::to_string(format);
    }

    static std::string Key(std::string_view topic, std::string_view item, uint32_t format)
    {
        // The line breaks keep the parts apart: without them "ab" with "c" and "a" with "bc" would
        // share a key.
        return std::string(topic) + '\n' + std::string(item) + '\n' + std::to_string(format);
    }

    void Log(const std::string& line)
    {
        m_log << line << '\n';
        // Flushed after each line so that a reader following the log sees it at once.
        m_log.flush();
    }

    // The sheet a topic names, among the open workbooks.
    const ScenarioSheet* FindSheet(std::string_view topic) const
    {
        // A workbook with the file name Sales.xls and sheets Q1 and Q2 answers to "[Sales.xls]Q1"
        // and "[Sales.xls]Q2", and its full path alone means Q1, the first sheet. The pointer
        // returned holds only until Reload replaces the workbooks.
        for (const ScenarioWorkbook& workbook : m_workbooks)
        {
            if (!workbook.open)
                continue;
            for (const ScenarioSheet& sheet : workbook.sheets)
                if (SameText(topic, "[" + FileNamePart(workbook.path) + "]" + sheet.name))
                    return &sheet;
            if (!workbook.sheets.empty() && SameText(topic, workbook.path))
                return &workbook.sheets.front();
        }
        return nullptr;
    }

    // The one source of values for requests, new links and later advises, so all three agree. An
    // empty result means refusal: an unknown topic, item or format, or a workbook not open.
    std::optional<std::string> Data(std::string_view topic, std::string_view item, uint32_t format)
    {
        if (SameText(topic, "System"))
        {
            if (!SameText(item, "Topics") || format != platform::CF_TEXT)
                return std::nullopt;
            // For one open workbook Sales.xls with sheets Q1 and Q2 the answer is System,
            // [Sales.xls]Q1 and [Sales.xls]Q2 with tabs between.
            std::string topics = "System";
            for (const ScenarioWorkbook& workbook : m_workbooks)
                if (workbook.open)
                    for (const ScenarioSheet& sheet : workbook.sheets)
                        topics += "\t[" + FileNamePart(workbook.path) + "]" + sheet.name;
            return topics;
        }
        const ScenarioSheet* sheet = FindSheet(topic);
        const std::optional<CellRange> range = ParseItem(item);
        if (!sheet || !range)
            return std::nullopt;
        if (format == platform::CF_TEXT)
            return RangeAsText(*sheet, *range);
        if (format == platform::RegisterDdeFormat("XlTable"))
            return RangeAsXlTable(*sheet, *range);
        return std::nullopt;
    }

    bool OpenByCommand(const std::string& command)
    {
        std::string path;
        // The numbers are the lengths of the fixed parts: 7 characters before the path and 3 after
        // it make 10, and in the other form 11 and 2 make 13. [Open("A.XLS")] has 15 characters,
        // so 5 are taken from position 7: A.XLS.
        if (command.starts_with("[Open(\"") && command.ends_with("\")]"))
            path = command.substr(7, command.size() - 10);
        else if (command.starts_with("{FileOpen \"") && command.ends_with("\"}"))
            path = command.substr(11, command.size() - 13);
        else
            return false;
        // Here the path must match exactly, case included, unlike the topics. Only workbooks the
        // scenario lists can be opened.
        for (ScenarioWorkbook& workbook : m_workbooks)
            if (workbook.path == path)
            {
                workbook.open = true;
                m_opened.push_back(path);
                return true;
            }
        return false;
    }

    // A server whose scenario was removed (its test's folder went) has nothing left to serve.
    bool ScenarioGone() const
    {
        struct stat info
        {
        };
        // Only a missing file counts as gone; any other failure of stat leaves the server running.
        return ::stat(m_scenarioPath.c_str(), &info) != 0 && errno == ENOENT;
    }

    // Takes over the new stamp as it reports a change, so each change is reported once. A file
    // that cannot be examined counts as unchanged.
    bool ScenarioChanged()
    {
        struct stat info
        {
        };
        if (::stat(m_scenarioPath.c_str(), &info) != 0)
            return false;
        // Time in nanoseconds together with the size, so a rewrite within the same clock tick is
        // still noticed when the length differs.
        const std::pair<long long, long long> stamp{info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                                                    static_cast<long long>(info.st_size)};
        if (stamp == m_stamp)
            return false;
        m_stamp = stamp;
        return true;
    }

    void Reload()
    {
        // Called for the stamp alone. It is taken before the file is read, so a rewrite during the
        // reading gives another stamp and a further reload.
        ScenarioChanged();
        std::ifstream in(m_scenarioPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        m_workbooks = ParseScenario(text.str());
        if (ScenarioSaysQuit(text.str()))
            g_stop = true;
        // Workbooks that a client opened stay open.
        for (ScenarioWorkbook& workbook : m_workbooks)
            for (const std::string& opened : m_opened)
                if (workbook.path == opened)
                    workbook.open = true;
    }

    void SendAdvises()
    {
        for (auto& server : m_servers)
            for (const platform::DdeServer::AdviseLoop& loop : server->AdviseLoops())
            {
                const std::optional<std::string> data = Data(loop.topic, loop.item, loop.format);
                // A link whose sheet is no longer open or listed gets nothing, and its last value
                // is kept.
                if (!data)
                    continue;
                std::string& last = m_lastSent[Key(loop.topic, loop.item, loop.format)];
                if (*data == last)
                    continue;
                // last refers to the entry in m_lastSent, so this records the value for the next
                // comparison.
                last = *data;
                Log("ADVISE " + loop.topic + " " + loop.item + " " + FormatName(loop.format));
                server->Advise(loop, *data);
            }
    }

    // Ends conversations under both names a client may have used, "[file]sheet" and the full path,
    // on every server. It runs only after a changed scenario is read, so a mark already there at
    // the start waits for the next change.
    void DisconnectAsked()
    {
        for (const ScenarioWorkbook& workbook : m_workbooks)
        {
            if (!workbook.disconnect)
                continue;
            for (auto& server : m_servers)
            {
                for (const ScenarioSheet& sheet : workbook.sheets)
                    server->DisconnectTopic("[" + FileNamePart(workbook.path) + "]" + sheet.name);
                server->DisconnectTopic(workbook.path);
            }
        }
    }

    std::string m_scenarioPath;
    std::ofstream m_log;
    std::vector<ScenarioWorkbook> m_workbooks;
    // Paths opened by command. Reload builds the workbooks anew, and this list lets it open them
    // again.
    std::vector<std::string> m_opened;
    std::vector<std::unique_ptr<platform::DdeServer>> m_servers;
    std::map<std::string, std::string> m_lastSent;
    // Matches no real file, so the first look at the scenario always counts as a change.
    std::pair<long long, long long> m_stamp{-1, -1};
};

} // namespace

int main(int argc, char** argv)
{
    std::string scenario;
    std::string log;
    std::vector<std::string> services;
    // Options come in pairs. A last option without a value is ignored, an unknown one is skipped
    // with its value, and each --service adds a name.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--scenario")
            scenario = argv[i + 1];
        else if (option == "--log")
            log = argv[i + 1];
        else if (option == "--service")
            services.push_back(argv[i + 1]);
    }
    if (scenario.empty() || log.empty())
    {
        std::fprintf(stderr,
                     "usage: dde_sheet_server --scenario <file> --log <file> [--service <name>]...\n");
        return 2;
    }
    if (services.empty())
        services = {"EXCEL", "123W", "QPW"};
    // Installed before the scenario is loaded, so a stop during the start is kept in g_stop and
    // ends Run before its first round.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    StandIn standIn(scenario, log);
    if (!standIn.Serve(services))
        return 1;
    standIn.Run();
    return 0;
}
