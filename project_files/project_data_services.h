#pragma once

// What opening and saving a project needs from the run side and the project GUI: the imports
// that load a session's data into the engine, the copies of the data store beside the project
// file, the scripts that the run side builds, the loading notice, and the project tree, the
// pipeline diagram and the engine's working directory. The shell installs its implementation;
// tests install a recording one. Until one is installed, a silent implementation answers: every
// call does nothing and every query gives false or the empty text.

#include <string>
#include <vector>

class CProject;
class CQTLPopulation;

class CProjectDataServices
{
public:
    virtual ~CProjectDataServices() = default;

    // Data preparation: each loads data into the current engine; true when it ran.
    virtual bool ImportPhenotypicData(CProject& project) = 0;
    virtual bool ImportFieldTrialData(CProject& project) = 0;
    virtual bool ImportGxEData(CProject& project) = 0;
    virtual bool ImportQtlPhenotypicData(CProject& project) = 0;
    virtual bool ImportGxESummaryStatistics(CProject& project) = 0;
    // Under the engine language: the GxE summary "BlueSummary" from the saved data store.
    virtual bool RetrieveBlueSummary(const std::string& savedDataStore, CProject& project) = 0;
    virtual bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                                  const CQTLPopulation& population, char missingValue, char columnSeparator,
                                  const std::string& alleleSeparator, int flag) = 0;
    // The modeless notice shown until the engine reports the marker data loaded.
    virtual void ShowLoadingNotice(bool flag) = 0;
    // Saves the data store beside the project file: under the engine language as ".qsv", under
    // R as ".Rdata" (restore 0), or the other way round (restore 1).
    virtual void CopyDataStoreToProject(const std::string& projectFile, CProject& project) = 0;
    virtual void CopyRDataStoreToProject(CProject& project, const std::string& projectFile, int restore) = 0;

    // Scripts of the run side. An empty text means there is nothing to send.
    virtual std::string BuildStoreScript(const std::string& dataStoreFile,
                                         const std::vector<std::string>& names,
                                         const std::string& testName) = 0;
    virtual std::string BuildMarkerDataCheckScript(const std::string& dataStoreFile) = 0;

    // The project GUI.
    virtual void FillProjectTree(CProject& project) = 0;
    virtual void RefreshTraitBranch() = 0;
    virtual void RefreshEnvironmentBranch() = 0;
    // Draws the diagram of kind 0, 1 or 2; any other kind clears it.
    virtual void ShowPipelineDiagram(int kind) = 0;
    // Under the engine language and for a non-empty folder, sends the engine the script that
    // sets its working directory; otherwise nothing.
    virtual void SetEngineWorkingDirectory(const std::string& folder) = 0;
    // The shell's part of closing the project, before it is deleted: clears the Output and Input
    // windows, closes the "Report" and "Quality Assurance" tabs, empties the project tree down to
    // "< no project >", clears the pipeline diagram, shows the "Analysis Pipeline" tab and, under
    // the engine language, sends the engine its job preamble.
    virtual void CloseProjectWindows() = 0;
};

// Answers every call silently. The shell derives its implementation from it and overrides what
// it has, so the parts that are not built yet keep these answers.
class CSilentProjectDataServices : public CProjectDataServices
{
public:
    bool ImportPhenotypicData(CProject&) override { return false; }
    bool ImportFieldTrialData(CProject&) override { return false; }
    bool ImportGxEData(CProject&) override { return false; }
    bool ImportQtlPhenotypicData(CProject&) override { return false; }
    bool ImportGxESummaryStatistics(CProject&) override { return false; }
    bool RetrieveBlueSummary(const std::string&, CProject&) override { return false; }
    bool ImportMarkerData(const std::string&, const std::string&, int, const CQTLPopulation&, char, char,
                          const std::string&, int) override
    {
        return false;
    }
    void ShowLoadingNotice(bool) override {}
    void CopyDataStoreToProject(const std::string&, CProject&) override {}
    void CopyRDataStoreToProject(CProject&, const std::string&, int) override {}
    std::string BuildStoreScript(const std::string&, const std::vector<std::string>&,
                                 const std::string&) override
    {
        return std::string();
    }
    std::string BuildMarkerDataCheckScript(const std::string&) override { return std::string(); }
    void FillProjectTree(CProject&) override {}
    void RefreshTraitBranch() override {}
    void RefreshEnvironmentBranch() override {}
    void ShowPipelineDiagram(int) override {}
    void SetEngineWorkingDirectory(const std::string&) override {}
    void CloseProjectWindows() override {}
};

// Installs the services (not owned; null restores the silent ones).
void SetProjectDataServices(CProjectDataServices* services);
// The installed services, or the silent ones.
CProjectDataServices& GetProjectDataServices();
