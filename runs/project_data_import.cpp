/*
 * Turns a data file and a description of its columns into an import node and runs that node
 * through the current statistics engine. The imports of a project's own data file follow one path:
 * a guard on kind, file and pipeline, a node built from the pipeline, then RunImport. The import
 * of picked columns builds its node from a sheet list instead, and holds a snapshot of the R data
 * store that goes back when the run fails. The service methods at the end hand their arguments to
 * free functions, so that opening a project and the dialogs share the same code.
 */
#include "runs/project_data_import.h"

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/marker_data_scripts.h"
#include "nodes/project_import_nodes.h"
#include "nodes/script_values.h"
#include "pipeline/project.h"
#include "platform/safe_save.h"
#include "runs/data_store.h"
#include "runs/marker_import.h"
#include "runs/node_completion.h"
#include "sheet/files/book_sheet_list.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace
{

// Runs the node and, under R, the job queue at once.
bool RunImport(CProject& project, CImportNode& node)
{
    const CEnvironment noEnvironment("", "", true);
    const bool ran = GetStatsEngine()->RunNode(&project, &node, "", 0, noEnvironment);
    if (!IsREngine())
        return ran;
    // A failed job shows the queue's text in an error box, as after the steps of a run.
    const bool jobsRan = RunDispatchList();
    // The queue has run even when the node gave false, since jobsRan is worked out first. The
    // import counts as done when both are true.
    return ran && jobsRan;
}

// Whether the project's data file can be imported for a project of `kind`.
bool CanImportDataFile(const CProject* project, std::int32_t kind)
{
    // The null test comes first because the later ones read the project. The pipeline is left to
    // the caller, as each kind of project has its own getter.
    return project != nullptr && project->GetKind() == kind && !project->GetDataFile().empty() &&
           FileExists(project->GetDataFile());
}

// A name field of the sheet list, which a reader filled from a file: never read past its end.
std::string_view FieldText(const char* field, std::size_t size)
{
    // strnlen stops at the field's size, so a name that fills the array without a closing zero
    // stays within it: an 8-byte field with eight letters gives a view of 8. The view points into
    // the sheet list and is valid no longer than the list.
    return std::string_view(field, strnlen(field, size));
}

// Gives one spec per column of the page, in page order. It reads page.columns without a test, so
// the caller must have ruled out a null array with a positive count; a count of 0 gives an empty
// list.
std::vector<CColumnSpec> SelectedColumns(const CProject& project, const Book_Sheet_Page& page)
{
    std::vector<CColumnSpec> columns;
    const bool singleEnvironment = project.GetKind() == CProject::eSEA;
    for (std::int32_t j = 0; j < page.column_count; ++j)
    {
        const Book_Sheet_Column& column = page.columns[j];
        // A column left out still takes a place, because dropping it would shift the later ones:
        // with A, B, C and B left out, the list is A, _C2, C.
        if (!column.chosen)
        {
            columns.emplace_back(FormatString("_C%ld", static_cast<long>(j + 1)), CColumnSpec::eVariate,
                                 false);
            continue;
        }
        const std::string_view name = FieldText(column.name, sizeof column.name);
        // In a single-environment project the name decides, and the type held in the sheet list
        // has no effect.
        const bool factor = singleEnvironment ? IsFactorColumn(name, project.GetSEAPipeline(), IsREngine())
                                              : column.column_type == COLUMN_FACTOR;
        columns.emplace_back(name, factor ? CColumnSpec::eFactor : CColumnSpec::eVariate, true);
    }
    return columns;
}

// Under R the import writes the project's data store file itself, before the program has taken
// the results (the environment names among them); a failed import puts the file back as it was,
// as the dialog puts back the configuration that the file's data belong to.
class RDataStoreKeptOnFailure
{
public:
    // Takes the snapshot, so the object must be made before the node runs. Outside R the path
    // stays empty, which turns both this constructor and PutBack into no-ops.
    explicit RDataStoreKeptOnFailure(const CProject& project)
        : m_path(IsREngine() ? project.GetDataStoreFile() : std::string())
    {
        if (m_path.empty())
            return;
        // Binary mode, with the unformatted stream iterators below, keeps the bytes as they are,
        // white space and line ends included.
        std::ifstream file(m_path, std::ios::binary);
        m_existed = static_cast<bool>(file);
        if (m_existed)
            m_before.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Destroying the object restores nothing: the caller decides from the import's result and
    // calls this.
    void PutBack() const
    {
        if (m_path.empty())
            return;
        // The earlier state was no file at all; writing the empty m_before would leave a store of
        // zero bytes instead.
        if (!m_existed)
        {
            RemoveFile(m_path);
            return;
        }
        platform::SaveFileReplacing(m_path, m_before);
    }

private:
    std::string m_path;
    // Tells an absent store from an empty one, as m_before is empty in both cases.
    bool m_existed = false;
    std::string m_before;
};

} // namespace

bool ImportPhenotypicData(CProject* project)
{
    // The kind does not prove that the pipeline exists, so the pointer is tested too before it is
    // dereferenced below.
    if (!CanImportDataFile(project, CProject::eSEA) || project->GetSEAPipeline() == nullptr)
        return false;
    CImportNode node = MakePhenotypicImportNode(*project->GetSEAPipeline(), project->GetDataFile());
    return RunImport(*project, node);
}

bool ImportFieldTrialData(CProject* project)
{
    if (!CanImportDataFile(project, CProject::eSEA) || project->GetSEAPipeline() == nullptr)
        return false;
    CImportNode node = MakeFieldTrialImportNode(*project->GetSEAPipeline(), project->GetDataFile());
    return RunImport(*project, node);
}

bool ImportGxEData(CProject* project)
{
    if (!CanImportDataFile(project, CProject::eGxE) || project->GetGxEPipeline() == nullptr)
        return false;
    CImportNode node = MakeGxEImportNode(*project->GetGxEPipeline(), project->GetDataFile());
    return RunImport(*project, node);
}

bool ImportQtlPhenotypicData(CProject* project)
{
    if (!CanImportDataFile(project, CProject::eSEQTL) || project->GetSEQTLPipeline() == nullptr)
        return false;
    CImportNode node = MakeQtlPhenotypicImportNode(*project->GetSEQTLPipeline(), project->GetDataFile());
    return RunImport(*project, node);
}

bool ImportSelectedColumns(CProject* project, const std::string& dataFile, std::int32_t fileKind,
                           const Book_Sheet_List* sheets, std::int32_t chosenSheet)
{
    // With 3 pages the indexes 0 to 2 pass; an empty list lets no index through.
    if (project == nullptr || dataFile.empty() || sheets == nullptr || sheets->pages == nullptr ||
        chosenSheet < 0 || chosenSheet >= sheets->page_count)
        return false;
    const Book_Sheet_Page& page = sheets->pages[chosenSheet];
    if (page.columns == nullptr && page.column_count > 0)
        return false;

    std::string sheetName;
    if (fileKind == kExcelWorkbookDataFileKind)
        sheetName = "'" + EngineStringText(FieldText(page.name, sizeof page.name)) + "'";
    CImportNode node(dataFile, sheetName, SelectedColumns(*project, page));
    node.SetListsEveryFileColumn(fileKind == kCsvDataFileKind);
    // Must stand before RunImport: a snapshot taken later would hold the file as the import left
    // it.
    const RDataStoreKeptOnFailure store(*project);
    const bool imported = RunImport(*project, node);
    if (!imported)
        store.PutBack();
    // RunImport has already run the queue under R. The flush here happens whether the import
    // succeeded or not.
    if (!IsREngine())
        FlushPendingScript();
    return imported;
}

bool CRunProjectDataServices::ImportPhenotypicData(CProject& project)
{
    // Without the leading :: the name would find this method, which takes a reference, and the
    // call with a pointer would not compile.
    return ::ImportPhenotypicData(&project);
}

bool CRunProjectDataServices::ImportFieldTrialData(CProject& project)
{
    return ::ImportFieldTrialData(&project);
}

bool CRunProjectDataServices::ImportGxEData(CProject& project)
{
    return ::ImportGxEData(&project);
}

bool CRunProjectDataServices::ImportQtlPhenotypicData(CProject& project)
{
    return ::ImportQtlPhenotypicData(&project);
}

bool CRunProjectDataServices::ImportGxESummaryStatistics(CProject& project)
{
    return ::ImportGxESummaryStatistics(&project);
}

bool CRunProjectDataServices::RetrieveBlueSummary(const std::string& savedDataStore, CProject& project)
{
    return ::RetrieveBlueSummary(savedDataStore, &project);
}

bool CRunProjectDataServices::ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile,
                                               int fileKind, const CQTLPopulation& population,
                                               char missingValue, char columnSeparator,
                                               const std::string& alleleSeparator, int flag)
{
    // A nonzero flag becomes true, so 2 counts the same as 1.
    return ::ImportMarkerData(genotypeFile, mapFile, fileKind, population, missingValue, columnSeparator,
                              alleleSeparator, flag != 0);
}

std::string CRunProjectDataServices::BuildMarkerDataCheckScript(const std::string& dataStoreFile)
{
    // An empty script stands for a check that could not be built; exceptions of other types still
    // reach the caller.
    try
    {
        return ::BuildMarkerDataCheckScript(dataStoreFile);
    }
    catch (const CHLCException&)
    {
        return std::string();
    }
}
