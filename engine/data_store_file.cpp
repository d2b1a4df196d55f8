/*
 * Names the data store after the current engine, so the engine must be chosen before
 * SetDataStoreFile runs; a later switch leaves the path stored in the project unchanged until the
 * next call.
 */
#include "engine/data_store_file.h"

#include "core/file_helpers.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/stats_engine.h"
#include "pipeline/project.h"

std::string DataStoreFileName()
{
    return IsREngine() ? "Datastore.rData" : "Datastore.qsv";
}

void SetDataStoreFile(CProject* project)
{
    if (project == nullptr)
        return;
    const std::string folder = project->IsTVXSession() ? project->GetTVXInformation().GetOutputDirectory()
                                                       : project->GetOutputFolder();
    const std::string path = ToForwardSlashes(AddTrailingSeparator(folder) + DataStoreFileName());
    project->SetDataStoreFile(path);
    if (!folder.empty())
        RemoveFile(path);
}
