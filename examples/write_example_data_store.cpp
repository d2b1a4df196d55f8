// Writes an example's data store beside its project file, as a user who opens the project, adds
// its data file and saves would get it: the file converted to a book as Add Data converts it, the
// columns of the project's configuration chosen and imported with the data-selection dialogs'
// import into the engine, then what Save does.
//
// Under R ("<project>.Rdata"): the import goes through R's Rscript, from the folder given or else
// from the PATH, with the packages the import calls from R_LIBS; Save copies the working data
// store beside the project file.
//
//     write_example_data_store <project file> <data file> [<folder of Rscript>]
//
// Under the engine language ("<project>.qsv", with --engine-language): the import goes through
// the program's engine link to the engine server beside this program (started as the program
// starts it, on endpoints and temporary files of this run only, so a running program and its
// server are not disturbed); a QTL project also gets its marker data (a Flapjack genotype file and
// map file) imported and stored as the marker dialog does; Save has the engine store the
// project's structures beside the project file (a QTL project's working store is copied there).
//
//     write_example_data_store --engine-language <project file> <data file> [<genotype file> <map file>]
//
// Exit code 0 when the data store was written; otherwise 1 with the reason on standard error.

#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "engine/data_store_file.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/endpoint_server.h"
#include "platform/hierarchical_memory.h"
#include "project_files/project_files.h"
#include "runs/data_store.h"
#include "runs/data_store_copy.h"
#include "runs/marker_import.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/project_data_import.h"
#include "runs/qtl_steps.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/formats/csv/csv_reader.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMessageError = 2;

// The engine link's boxes go to standard error; the R jobs run in the scratch folder.
class ConsoleEngineShell : public CSilentEngineShell
{
public:
    explicit ConsoleEngineShell(std::string jobsFolder) : m_jobsFolder(std::move(jobsFolder)) {}
    int ShowMessage(const std::string& text, int kind) override
    {
        std::fprintf(stderr, "write_example_data_store: %s\n", text.c_str());
        if (kind == kMessageError)
            failed = true;
        return 1;
    }
    std::string GetResultsFolder(CProject*) override { return m_jobsFolder; }

    bool failed = false;

private:
    std::string m_jobsFolder;
};

// What the engine server sends back: its output (kept, to find the faults it reports), its
// faults and boxes, the stage of the status requests this program waits for, and the marker
// data's store that the status line of a marker import asks for.
class EngineLinkShell : public ConsoleEngineShell
{
public:
    using ConsoleEngineShell::ConsoleEngineShell;
    bool AppendServerOutput(const std::string& filePath) override
    {
        std::ifstream file(filePath, std::ios::binary);
        output.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }
    void ShowCommandErrorNotice(bool isFault) override
    {
        if (isFault)
            failed = true;
    }
    void ShowEngineMessageBox(EEngineBoxIcon icon, const std::string& caption,
                              const std::string& message) override
    {
        std::fprintf(stderr, "write_example_data_store: the engine says (%s): %s\n", caption.c_str(),
                     message.c_str());
        if (icon == EEngineBoxIcon::eError)
            failed = true;
    }
    void SetPipelineStage(std::int32_t stage) override { lastStage = stage; }
    void StoreMarkerStructures(const std::string& dataStoreFile, CProject& project) override
    {
        ::StoreMarkerStructures(dataStoreFile, project);
    }

    // A fault the engine reported, by its notice or in its output.
    bool FaultReported() const { return failed || output.find("Fault ") != std::string::npos; }

    std::string output;
    std::int32_t lastStage = -1;
};

std::string RscriptFolderOnPath()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty())
    {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        std::error_code error;
        if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "Rscript", error))
            return folder;
    }
    return std::string();
}

// The columns the project's configuration names, which the data-selection dialogs mark.
std::vector<std::string> ConfiguredColumns(const CProject& project)
{
    if (const CSEAPipeline* sea = project.GetSEAPipeline())
        return SEADataStoreNames(*sea);
    if (const CGxEPipeline* gxe = project.GetGxEPipeline())
        return GxEDataStoreNames(*gxe);
    if (const CSEQTLPipeline* qtl = project.GetSEQTLPipeline())
        return qtl->GetUsedColumnNames();
    return {};
}

// Add Data's way: the CSV file converted to a book, its sheet list read, the configured columns
// chosen, and the chosen file imported as a CSV file (the dialogs' file-kind code 3).
bool ImportLikeAddData(CProject& project, const std::string& dataFile, const fs::path& scratch)
{
    const std::string book = (scratch / "data.qwb").string();
    CSV_Import_Options options{};
    options.Separators[0] = ',';
    if (Convert_CSV_To_Book(dataFile.c_str(), book.c_str(), &options) == 0)
        return false;
    Book_Sheet_List* sheets = nullptr;
    if (Read_Book_Sheet_List(book.c_str(), &sheets, 1) != 1 || sheets == nullptr)
        return false;
    bool imported = false;
    if (sheets->page_count == 1)
    {
        const std::vector<std::string> names = ConfiguredColumns(project);
        Book_Sheet_Page& page = sheets->pages[0];
        for (std::int32_t i = 0; i < page.column_count; ++i)
            for (const std::string& name : names)
                if (name == page.columns[i].name)
                    page.columns[i].chosen = 1;
        constexpr std::int32_t kCsvFileKind = 3;
        imported = ImportSelectedColumns(&project, dataFile, kCsvFileKind, sheets, 0);
    }
    platform::MemFree(sheets);
    return imported;
}

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "write_example_data_store: %s\n", reason.c_str());
    return 1;
}

// The project of the file, current, with its data store in the scratch folder; null when the
// file cannot be read.
CProject* OpenProjectInScratch(const std::string& projectFile, const fs::path& scratch)
{
    if (ParseProjectFile(projectFile) != eProjectFileRead)
        return nullptr;
    CProject* project = GetCurrentProject();
    project->SetProjectFile(projectFile);
    project->SetOutputFolder(scratch.string());
    SetDataStoreFile(project);
    return project;
}

int WriteRDataStore(const std::string& projectFile, const std::string& dataFile, const std::string& rFolder,
                    const fs::path& scratch)
{
    ConsoleEngineShell shell((scratch / "jobs").string());
    SetEngineShell(&shell);
    InstallRJobServices();
    SetRInstallationPath(rFolder);
    SetStatsEngine(std::make_unique<CRStatsEngine>());

    int status = 0;
    if (CProject* project = OpenProjectInScratch(projectFile, scratch); project == nullptr)
        status = Fail("cannot read " + projectFile);
    else
    {
        const bool imported = ImportLikeAddData(*project, dataFile, scratch);
        const std::string copy = ChangeExtension(projectFile, "Rdata");
        std::error_code error;
        fs::remove(copy, error);
        if (!imported || shell.failed)
            status = Fail("the import of " + dataFile + " failed; the R output is in " +
                          (scratch / "jobs").string());
        else
        {
            // What Save does under R.
            CopyRDataStoreToProject(project, projectFile, 0);
            if (!fs::is_regular_file(copy, error))
                status = Fail("no data store was written beside " + projectFile);
        }
        DeleteCurrentProject();
    }
    SetRJobServices(nullptr);
    SetEngineShell(nullptr);
    return status;
}

// A private folder of this run, made for the endpoints or the temporary files of the link.
bool MakePrivateFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && ::chmod(folder.c_str(), 0700) == 0;
}

// The link to the engine server of this run: this program's endpoint, the server's messages taken
// until a condition holds, and the server told to quit at the end.
class EngineLink
{
public:
    EngineLink()
        : m_endpoint(platform::EndpointHandlers{
              [](const platform::EndpointPeer& peer, std::uint32_t message, std::int64_t wParam,
                 std::int64_t lParam)
              { return std::int64_t(HandleEngineServerPost(peer, message, wParam, lParam)); },
              [](const platform::EndpointPeer& peer, std::uint64_t code, std::string_view bytes)
              { return std::int64_t(DispatchEngineMessage(peer, code, bytes)); }})
    {
        m_listening =
            m_endpoint.Listen(EngineWindowClass(eEngineClientWindow), EngineWindowTitle(eEngineClientWindow));
    }
    ~EngineLink()
    {
        PostToEngineServer(eProgramEnds, 0, 0);
        const pid_t server = EngineServerProcessId();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (server > 0 && ::kill(server, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            m_endpoint.ProcessPending(20ms);
        ForgetEngineServer();
    }
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    bool Listening() const { return m_listening; }
    std::string Error() const { return m_endpoint.Error(); }

    bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            m_endpoint.ProcessPending(20ms);
        return done();
    }

    // Sends what is pending with a status request after it; true when the engine has answered
    // it, that is, has run everything before it.
    bool WaitForEngine(EngineLinkShell& shell)
    {
        const std::int32_t marker = ++m_requests + 9000;
        SendStatusRequest("qxp", std::to_string(marker));
        FlushPendingScript();
        return WaitFor([&] { return shell.lastStage == marker; });
    }

private:
    platform::EndpointServer m_endpoint;
    bool m_listening = false;
    std::int32_t m_requests = 0;
};

// The QTL marker data as the marker dialog imports them with its first choices: Flapjack files,
// '-' missing, tab separated, "/" between alleles, markers with errors kept; the engine's answer
// stores the marker structures in the working data store.
bool ImportMarkerDataLikeTheDialog(CProject& project, const std::string& genotypeFile,
                                   const std::string& mapFile, EngineLink& link)
{
    CSEQTLPipeline* qtl = project.GetSEQTLPipeline();
    if (qtl == nullptr || !ImportMarkerData(genotypeFile, mapFile, kFlapjackMarkerFileKind, qtl->population,
                                            '-', '\t', "/", false))
        return false;
    // The loading notice's request: the engine answers it once the import has run.
    SendStatusRequest("qld", "0");
    FlushPendingScript();
    return link.WaitFor([&] { return qtl->IsMarkerDataLoaded(); });
}

int WriteEngineLanguageDataStore(const std::string& projectFile, const std::string& dataFile,
                                 const std::string& genotypeFile, const std::string& mapFile,
                                 const fs::path& scratch)
{
    // The endpoints and the script files of this run stay apart from those of a running program.
    // The endpoints' folder has a short name of its own in /tmp, whatever TMPDIR names: a
    // socket's path is short.
    std::error_code error;
    const fs::path endpoints = fs::path("/tmp") / ("mirelta-link-" + std::to_string(::getpid()));
    if (!MakePrivateFolder(endpoints) || !MakePrivateFolder(scratch / "tmp"))
        return Fail("cannot create the private folders " + endpoints.string() + " and " +
                    (scratch / "tmp").string());
    struct RemoveWhenDone
    {
        fs::path folder;
        ~RemoveWhenDone()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeEndpoints{endpoints};
    ::setenv("XDG_RUNTIME_DIR", endpoints.c_str(), 1);
    ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    if (InitRegistrySettings(kRegistryProgramMode) != kRegistryOk)
        return Fail("the program's settings cannot be read");

    EngineLinkShell shell((scratch / "jobs").string());
    SetEngineShell(&shell);
    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    CRunProjectDataServices services;
    SetProjectDataServices(&services);

    int status = 0;
    {
        EngineLink link;
        CProject* project = OpenProjectInScratch(projectFile, scratch);
        const std::string copy = ChangeExtension(projectFile, "qsv");
        fs::remove(copy, error);
        if (!link.Listening())
            status = Fail("the program's endpoint cannot be opened: " + link.Error());
        else if (!fs::exists(GetEngineServerPath()))
            status = Fail("there is no engine server " + GetEngineServerPath());
        else if (project == nullptr)
            status = Fail("cannot read " + projectFile);
        else
        {
            bool imported = ImportLikeAddData(*project, dataFile, scratch) && link.WaitForEngine(shell);
            if (imported && project->GetSEQTLPipeline() != nullptr)
            {
                // The phenotypic data dialog stores the columns the QTL pipeline uses.
                DispatchScriptNow(BuildStoreScript(project->GetDataStoreFile(),
                                                   project->GetSEQTLPipeline()->GetUsedColumnNames(), ""),
                                  true, kNoNodeType);
                imported = !genotypeFile.empty() &&
                           ImportMarkerDataLikeTheDialog(*project, genotypeFile, mapFile, link) &&
                           link.WaitForEngine(shell);
            }
            if (!imported || shell.FaultReported())
                status = Fail("the import of " + dataFile + " failed; the engine's output:\n" + shell.output);
            else
            {
                // What Save does under the engine language.
                CopyDataStoreToProject(projectFile, project);
                if (!link.WaitForEngine(shell) || shell.FaultReported() || !fs::is_regular_file(copy, error))
                    status = Fail("no data store was written beside " + projectFile +
                                  "; the engine's output:\n" + shell.output);
            }
        }
        DeleteCurrentProject();
    }
    SetProjectDataServices(nullptr);
    SetEngineShell(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool engineLanguage = argc > 1 && std::string_view(argv[1]) == "--engine-language";
    const int first = engineLanguage ? 2 : 1;
    const int count = argc - first;
    if (engineLanguage ? (count != 2 && count != 4) : (count != 2 && count != 3))
        return Fail("usage: write_example_data_store <project file> <data file> [<folder of Rscript>]\n"
                    "       write_example_data_store --engine-language <project file> <data file> "
                    "[<genotype file> <map file>]");
    const std::string projectFile = fs::absolute(argv[first]).string();
    const std::string dataFile = fs::absolute(argv[first + 1]).string();

    std::error_code error;
    const fs::path scratch =
        fs::temp_directory_path(error) / ("mirelta-example-store-" + std::to_string(::getpid()));
    fs::remove_all(scratch, error);
    if (!fs::create_directories(scratch / "jobs", error))
        return Fail("cannot create " + scratch.string());

    InitAnalysisOptions();
    InstallNodeRuns();
    int status = 0;
    if (engineLanguage)
        status = WriteEngineLanguageDataStore(
            projectFile, dataFile, count == 4 ? fs::absolute(argv[first + 2]).string() : std::string(),
            count == 4 ? fs::absolute(argv[first + 3]).string() : std::string(), scratch);
    else
    {
        const std::string rFolder = count == 3 ? std::string(argv[first + 2]) : RscriptFolderOnPath();
        status = rFolder.empty() ? Fail("no Rscript on the PATH")
                                 : WriteRDataStore(projectFile, dataFile, rFolder, scratch);
    }
    if (status == 0)
        fs::remove_all(scratch, error);
    return status;
}
