/*
 * Keeps a copy of a project's data store beside its project file and, under R, can bring it back.
 * The target name is the project file's with another extension, and the kind decides whether the
 * store file is copied or the engine is told to write the target itself. File copies go through
 * one helper that reads the source whole into memory, replaces the target and shows a warning on
 * failure. The class members at the end only pass their calls on to the free functions.
 */
#include "runs/data_store_copy.h"

#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/engine_shell.h"
#include "pipeline/project.h"
#include "platform/safe_save.h"
#include "runs/data_store.h"
#include "runs/project_data_import.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace
{

constexpr int kWarning = 1;

const char* const kNotCopiedBeside = "The data store was not copied beside the project.";
const char* const kNotRestored = "The data store was not restored from the copy beside the project.";

// Whether both names lead to one file: then a copy would only read what it overwrites.
bool IsSameFile(const std::string& source, const std::string& target)
{
    // Compared as text first, since the file system can only compare files that exist: "a/./b.qsv"
    // and "a/b.qsv" match even when neither does.
    if (std::filesystem::path(source).lexically_normal() == std::filesystem::path(target).lexically_normal())
        return true;
    // Finds one file under two names, such as through a link. An error, for instance a target not
    // there yet, counts as two different files.
    std::error_code error;
    return std::filesystem::equivalent(source, target, error) && !error;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& errorText)
{
    // Binary mode, so that no line-end translation alters the store's bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        errorText = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // An empty file sets the fail state of this buffer, not of the input stream, and so passes as
    // a successful read of no bytes.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
    {
        errorText = "Cannot read " + path;
        return false;
    }
    bytes = std::move(buffer).str();
    return true;
}

// Copies source over target through a scratch file beside it. A missing source and a target that
// is the source copy nothing and succeed. A failure is shown as a warning headed by `failure`.
bool CopyFileBeside(const std::string& source, const std::string& target, const char* failure)
{
    std::error_code error;
    // The overload with an error code reports a missing source as false instead of throwing. On a
    // restore this means that a project without a copy leaves the working store untouched.
    if (!std::filesystem::is_regular_file(source, error) || IsSameFile(source, target))
        return true;
    std::string bytes;
    std::string errorText;
    if (ReadWholeFile(source, bytes, errorText))
    {
        const platform::FileResult saved = platform::SaveFileReplacing(target, bytes);
        if (saved.Succeeded())
            return true;
        // A failed read has already filled the text, so both kinds of failure end in the one
        // message below.
        errorText = saved.errorText;
    }
    GetEngineShell().ShowMessage(std::string(failure) + "\n" + errorText, kWarning);
    return false;
}

} // namespace

bool CopyDataStore(const std::string& targetPath, CProject* project)
{
    // False covers both nothing to copy and a failed copy; only the latter shows a message. True
    // does not prove that a target exists, since a missing source also succeeds.
    if (targetPath.empty() || project == nullptr || project->GetDataStoreFile().empty())
        return false;
    return CopyFileBeside(ToForwardSlashes(project->GetDataStoreFile()), ToForwardSlashes(targetPath),
                          kNotCopiedBeside);
}

void CopyDataStoreToProject(const std::string& projectFile, CProject* project)
{
    if (projectFile.empty() || project == nullptr)
        return;
    const std::string target = ChangeExtension(ToForwardSlashes(projectFile), "qsv");
    // The three kinds differ in who writes the target: a file copy, a copy with the engine as
    // fallback, or the engine alone. A project of any other kind gets no store.
    switch (project->GetKind())
    {
    case CProject::eSEQTL:
        CopyDataStore(target, project);
        break;
    case CProject::eSEA:
    {
        // A store the engine has not written yet cannot be copied; the engine holds the data and
        // stores them into the target instead.
        std::error_code error;
        // An empty name is tested as well, because CopyDataStore would return without doing
        // anything and the columns would not be stored at all.
        const std::string dataStore = ToForwardSlashes(project->GetDataStoreFile());
        if (!dataStore.empty() && std::filesystem::is_regular_file(dataStore, error))
            CopyDataStore(target, project);
        else
            StoreSEAData(target, project);
        break;
    }
    case CProject::eGxE:
        // No file is copied here: the engine writes the pipeline's own structures and the summary
        // straight into the target.
        StoreGxEData(target, project);
        break;
    default:
        break;
    }
}

void CopyRDataStoreToProject(CProject* project, const std::string& projectFile, int direction)
{
    if (project == nullptr || projectFile.empty() || project->GetDataStoreFile().empty())
        return;
    const std::string copy = ChangeExtension(ToForwardSlashes(projectFile), "Rdata");
    const std::string dataStore = ToForwardSlashes(project->GetDataStoreFile());
    // Zero copies the working store out to the project, as SaveProject asks for; any other value
    // copies back over the working store. Swapping the two would overwrite the newer data with the
    // older.
    if (direction == 0)
        CopyFileBeside(dataStore, copy, kNotCopiedBeside);
    else
        CopyFileBeside(copy, dataStore, kNotRestored);
}

// The leading "::" is needed, as the plain name would find this member instead of the free
// function.
void CRunProjectDataServices::CopyDataStoreToProject(const std::string& projectFile, CProject& project)
{
    ::CopyDataStoreToProject(projectFile, &project);
}

// The free function takes the project by pointer and calls the last argument a direction; the
// value passes through unchanged.
void CRunProjectDataServices::CopyRDataStoreToProject(CProject& project, const std::string& projectFile,
                                                      int restore)
{
    ::CopyRDataStoreToProject(&project, projectFile, restore);
}
