#pragma once

// What the project commands need of the project dialogs, the data-adding commands, the project
// tree and the TVX hand-over, which live in their own parts of the program. The commands reach
// them through this interface; until a part is installed, the program's own implementation
// answers (the dialogs, the Add Data paths, the tree's branches, the button menu and the
// hand-over are the real ones), and tests install a recording one.

#include <atomic>
#include <cstdint>
#include <string>

class CProject;
class CTVXInformation;

class CProjectCommandParts
{
public:
    virtual ~CProjectCommandParts() = default;

    // The file chooser with the filter "Mirelta project (*.xml)": in open mode a file to open, in
    // save mode a file name to save as, starting from the proposal. False when cancelled.
    virtual bool ChooseProjectFile(bool save, const std::string& proposal, std::string& chosen) = 0;

    // Dialog 816 "New Project", modal on the main window; it closes the old project and makes
    // the new one itself.
    virtual void RunNewProjectDialog() = 0;
    // Dialog 2741 "Properties" for the project.
    virtual void RunPropertiesDialog(CProject& project) = 0;

    // Adding data by the project's kind: field trial data (single environment), trait means
    // (GxE; true when the project's data changed), dialog 812 "Add to Project" (QTL).
    virtual void AddFieldTrialData() = 0;
    virtual bool AddTraitMeansData() = 0;
    virtual void RunAddToProjectDialog() = 0;

    // The project tree's branches that the commands rebuild.
    virtual void RefreshTraitBranch() = 0;
    virtual void RefreshEnvironmentBranch() = 0;
    virtual void RefreshMegaEnvironmentBranch() = 0;

    // The TVX hand-over on a copy of the project's record. CreateUploadPackage throws a
    // CHLCException on failure; SendResultFiles answers the HTTP status, and the record keeps
    // the response text. SendResultFiles runs on a worker thread while the window waits; it
    // ends early once `cancel` is set.
    virtual void CreateUploadPackage(CTVXInformation& record, const std::string& mainFile,
                                     const std::string& summaryFile, const std::string& outlierFile,
                                     const std::string& timeStamp) = 0;
    virtual long SendResultFiles(CTVXInformation& record, const std::string& mainFile,
                                 const std::string& summaryFile, const std::string& outlierFile,
                                 long timeoutMs, const std::atomic<bool>& cancel) = 0;
    // The menu of a module button of the pipeline diagram (run the pipeline, run the module,
    // settings), at a screen position.
    virtual void PipelineButtonMenu(int buttonId, int screenX, int screenY) = 0;

    // The Flapjack QTL results file of a QTL project ("FJQTLfile.txt" of its results).
    virtual std::string FlapjackQtlFilePath(const CProject& project) = 0;
};

// Installs the parts (not owned; null restores the silent ones).
void SetProjectCommandParts(CProjectCommandParts* parts);
CProjectCommandParts& GetProjectCommandParts();
