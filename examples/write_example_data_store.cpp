// Writes the R data store beside an example's project file, as a user who opens the project
// under R, adds its CSV data file and saves would get it: the file converted to a book as Add
// Data converts it, the columns of the project's configuration chosen and imported with the
// data-selection dialogs' import into the engine's data store, then the copy that Save makes
// beside the project file ("<project>.Rdata", which opening the project brings back). R's
// Rscript comes from the folder given, or else from the PATH; the packages the import calls
// from R_LIBS.
//
//     write_example_data_store <project file> <data file> [<folder of Rscript>]
//
// Exit code 0 when the data store was written; otherwise 1 with the reason on standard error.

#include "core/path_helpers.h"
#include "engine/data_store_file.h"
#include "engine/engine_shell.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/hierarchical_memory.h"
#include "project_files/project_files.h"
#include "runs/data_store.h"
#include "runs/data_store_copy.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/project_data_import.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/formats/csv/csv_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The engine link's boxes go to standard error; the R jobs run in the scratch folder.
class ConsoleEngineShell : public CSilentEngineShell
{
public:
    explicit ConsoleEngineShell(std::string jobsFolder) : m_jobsFolder(std::move(jobsFolder)) {}
    int ShowMessage(const std::string& text, int kind) override
    {
        std::fprintf(stderr, "write_example_data_store: %s\n", text.c_str());
        if (kind == 2)
            failed = true;
        return 1;
    }
    std::string GetResultsFolder(CProject*) override { return m_jobsFolder; }

    bool failed = false;

private:
    std::string m_jobsFolder;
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return Fail("usage: write_example_data_store <project file> <data file> [<folder of Rscript>]");
    const std::string projectFile = fs::absolute(argv[1]).string();
    const std::string dataFile = fs::absolute(argv[2]).string();
    const std::string rFolder = argc == 4 ? std::string(argv[3]) : RscriptFolderOnPath();
    if (rFolder.empty())
        return Fail("no Rscript on the PATH");

    std::error_code error;
    const fs::path scratch =
        fs::temp_directory_path(error) / ("mirelta-example-store-" + std::to_string(::getpid()));
    fs::remove_all(scratch, error);
    if (!fs::create_directories(scratch / "jobs", error))
        return Fail("cannot create " + scratch.string());

    ConsoleEngineShell shell((scratch / "jobs").string());
    SetEngineShell(&shell);
    InitAnalysisOptions();
    InstallNodeRuns();
    InstallRJobServices();
    SetRInstallationPath(rFolder);
    SetStatsEngine(std::make_unique<CRStatsEngine>());

    int status = 0;
    if (ParseProjectFile(projectFile) != eProjectFileRead)
        status = Fail("cannot read " + projectFile);
    else
    {
        CProject& project = *GetCurrentProject();
        project.SetProjectFile(projectFile);
        project.SetOutputFolder(scratch.string());
        SetDataStoreFile(&project);
        const bool imported = ImportLikeAddData(project, dataFile, scratch);
        const std::string copy = ChangeExtension(projectFile, "Rdata");
        fs::remove(copy, error);
        if (!imported || shell.failed)
            status = Fail("the import of " + dataFile + " failed; the R output is in " +
                          (scratch / "jobs").string());
        else
        {
            // What Save does under R.
            CopyRDataStoreToProject(&project, projectFile, 0);
            if (!fs::is_regular_file(copy, error))
                status = Fail("no data store was written beside " + projectFile);
        }
        DeleteCurrentProject();
    }
    SetRJobServices(nullptr);
    SetEngineShell(nullptr);
    if (status == 0)
        fs::remove_all(scratch, error);
    return status;
}
