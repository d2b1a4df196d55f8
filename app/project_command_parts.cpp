/*
 * Supplies the project commands with their dialogs, data-adding paths, tree updates and upload
 * calls. GetProjectCommandParts answers with the installed object or, when there is none, with a
 * built-in one that forwards to the program's real functions. Its file chooser shares one
 * remembered location between opening and saving.
 */
#include "app/project_command_parts.h"

#include "app/add_data.h"
#include "app/add_data_dialog.h"
#include "app/file_choosers.h"
#include "app/pipeline_button_menu.h"
#include "app/pipeline_diagram.h"
#include "app/project_dialogs.h"
#include "app/project_tree.h"
#include "pipeline/project.h"
#include "runs/result_folders.h"
#include "runs/tvx_handover.h"

namespace
{

using namespace std::string_view_literals;

// The project file chooser remembers where its last choice was made.
FileLocation& ProjectFileLocation()
{
    // Lives as long as the program and is handed out by reference, so what one chooser call leaves
    // in it is where the next begins.
    static FileLocation location;
    return location;
}

bool ChooseProjectFileWithDialog(bool save, const std::string& proposal, std::string& chosen)
{
    chosen.clear();
    FileLocation& location = ProjectFileLocation();
    // An empty proposal keeps the last folder and file name.
    if (!proposal.empty())
    {
        const std::size_t slash = proposal.find_last_of("/\\");
        if (slash != std::string::npos)
            location.folder = proposal.substr(0, slash + 1);
        // "/work/trials/Maize.xml" gives the folder "/work/trials/" and the name "Maize.xml". A
        // proposal that ends in a slash sets the folder and empties the name; one without a slash
        // changes the name only.
        location.fileName = slash == std::string::npos ? proposal : proposal.substr(slash + 1);
    }
    FileDialogOptions options;
    // The sv suffix keeps the filter's full length: its parts are separated by null characters,
    // and a plain C string would end at the first. On cancel, chosen stays empty.
    if (ShowFileDialog(location, save ? "Save Project As" : "Open Project",
                       "Mirelta project (*.xml)\0*.xml\0"sv, options,
                       save ? kFileDialogSave : kFileDialogOpen) == 0)
        return false;
    // Joined without adding a separator, so the folder must end in one, as the split above leaves
    // it.
    chosen = location.folder + location.fileName;
    return true;
}

// The project file chooser, the New Project and Properties dialogs, the Add Data paths (which
// hand over to the installed data-selection dialogs), the project tree's branches, the
// diagram's button menu, the TVX hand-over and the result file names are the real ones.
class CSilentProjectCommandParts final : public CProjectCommandParts
{
public:
    bool ChooseProjectFile(bool save, const std::string& proposal, std::string& chosen) override
    {
        return ChooseProjectFileWithDialog(save, proposal, chosen);
    }
    // The :: in these forwarders reaches the free function; without it the member would call
    // itself.
    void RunNewProjectDialog() override { ::RunNewProjectDialog(); }
    void RunPropertiesDialog(CProject& project) override { ::RunPropertiesDialog(&project); }
    void AddFieldTrialData() override { ::AddFieldTrialData(); }
    bool AddTraitMeansData() override { return ::AddTraitMeansData(nullptr); }
    void RunAddToProjectDialog() override { ::RunAddToProjectDialog(); }
    void RefreshTraitBranch() override { ::RefreshTraitBranch(); }
    void RefreshEnvironmentBranch() override { ::RefreshEnvironmentBranch(); }
    void RefreshMegaEnvironmentBranch() override { ::RefreshMegaEnvironmentBranch(); }
    void CreateUploadPackage(CTVXInformation& record, const std::string& mainFile,
                             const std::string& summaryFile, const std::string& outlierFile,
                             const std::string& timeStamp) override
    {
        ::CreateUploadPackage(record, mainFile, summaryFile, outlierFile, timeStamp);
    }
    long SendResultFiles(CTVXInformation& record, const std::string& mainFile, const std::string& summaryFile,
                         const std::string& outlierFile, long timeoutMs,
                         const std::atomic<bool>& cancel) override
    {
        // The cancel flag goes on by address, not as a copy, so a change made by another thread
        // during the sending can be seen; the caller must keep it alive until the call returns.
        return ::SendResultFiles(record, mainFile, summaryFile, outlierFile,
                                 static_cast<std::int32_t>(timeoutMs), &cancel);
    }
    void PipelineButtonMenu(int buttonId, int screenX, int screenY) override
    {
        ::PipelineButtonMenu(GetPipelineWindow(), screenX, screenY, buttonId);
    }
    std::string FlapjackQtlFilePath(const CProject& project) override
    {
        return ::FlapjackQtlFilePath(const_cast<CProject*>(&project));
    }
};

// Null means that the built-in parts answer.
CProjectCommandParts* g_parts = nullptr;

} // namespace

void SetProjectCommandParts(CProjectCommandParts* parts)
{
    g_parts = parts;
}

CProjectCommandParts& GetProjectCommandParts()
{
    // Made on the first call and kept from then on. The pointer is read at each call, so a newly
    // installed object serves the next caller, while a reference fetched earlier still names the
    // previous one, which must therefore outlive its use.
    static CSilentProjectCommandParts silent;
    return g_parts != nullptr ? *g_parts : silent;
}
