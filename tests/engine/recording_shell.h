/*
 * Takes the place of the program's shell in engine tests, keeping arguments and call counts in
 * public members and answering queries from members the test sets beforehand. Construction
 * registers the object through SetEngineShell and destruction passes nullptr there, so the code
 * under test reaches it without being handed a reference. Nothing here resets a record, so a later
 * check in the same test also sees the earlier calls. The order of calls is kept within one
 * vector, but not between different members.
 */
#pragma once

// Test support: a shell that records what the engine link asks of it, and answers queries with
// values a test sets.

#include "core/exceptions.h"
#include "engine/engine_shell.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine_test
{

// ShowMessage fills this by position, so text must stay ahead of kind.
struct MessageBoxCall
{
    std::string text;
    int kind = 0;
};

struct EngineBoxCall
{
    EEngineBoxIcon icon = EEngineBoxIcon::eNone;
    std::string caption;
    std::string message;
};

// Both report calls share this record, so qaReports keeps their order relative to each other.
struct QAReportCall
{
    std::string folder;
    // Empty for WriteQAReport, which is given no label.
    std::string label;
    bool mergeOutliers = false;
    bool mergeResiduals = false;
    bool write = false; // WriteQAReport rather than UpdateQAReport
};

// Copying is deleted because a copy's destructor would pass nullptr to SetEngineShell while the
// original was still in use.
class CRecordingShell : public CEngineShell
{
public:
    CRecordingShell() { SetEngineShell(this); }
    ~CRecordingShell() override { SetEngineShell(nullptr); }
    CRecordingShell(const CRecordingShell&) = delete;
    CRecordingShell& operator=(const CRecordingShell&) = delete;

    // Echoes are joined into one string, so the bounds between calls are lost, while
    // AppendToInputWindow keeps one element for each call.
    void EchoToInputWindow(const std::string& text) override { inputEcho += text; }
    void AppendToInputWindow(const std::string& text) override { inputAppended.push_back(text); }
    bool AppendServerOutput(const std::string& filePath) override
    {
        // A refusal returns before the file is opened and leaves both output records unchanged.
        if (!showsOutput)
            return false;
        // Binary mode keeps the engine's bytes as they are. A file that cannot be opened reads as
        // empty: an empty element is still added and the answer is still true.
        std::ifstream file(filePath, std::ios::binary);
        outputFiles.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        output += outputFiles.back();
        return true;
    }
    void RecolourEngineWindows() override { ++recolourings; }
    bool showsOutput = true; // false: the Output window cannot take the text
    void ShowBusyCursor() override { ++busyCursors; }
    int ShowMessage(const std::string& text, int kind) override
    {
        messages.push_back({text, kind});
        // The same answer is given whatever the kind, so a test cannot steer the caller's choice
        // through it.
        return 1;
    }
    void ShowEngineMessageBox(EEngineBoxIcon icon, const std::string& caption,
                              const std::string& message) override
    {
        engineBoxes.push_back({icon, caption, message});
    }
    void ShowCommandErrorNotice(bool isFault) override { errorNotices.push_back(isFault); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void ShowDocumentTab(const std::string& tabName) override { tabsShown.push_back(tabName); }
    void SetPipelineStage(std::int32_t stage) override { stagesSet.push_back(stage); }
    void StorePipelineStage(std::int32_t stage) override { stagesStored.push_back(stage); }
    void ClearModuleFlags() override { ++moduleFlagClears; }
    void ShowReportPage(const std::string& reportPath) override { reportPages.push_back(reportPath); }
    void ShowGraphsPage() override { ++graphPagesShown; }
    void RefreshEnvironmentBranch() override { ++environmentRefreshes; }
    std::string GetResultsFolder(CProject*) override { return resultsFolder; }
    void SaveResultsForUpload() override { ++uploadsSaved; }
    void RemoveMissingTraits(const std::vector<std::string>& names) override
    {
        missingTraits.push_back(names);
    }
    bool IsStartedFromTvx() override { return startedFromTvx; }
    bool LoadEnvironmentNames(CProject&) override
    {
        // Counted before the possible throw, so a refused load shows up in environmentLoads too.
        ++environmentLoads;
        if (!environmentNamesRefusal.empty())
            throw CQXException(environmentNamesRefusal);
        return environmentNamesLoaded;
    }
    void SetEngineWorkingFolder(const std::string& folder) override { workingFolders.push_back(folder); }
    void SendWorkingDirectory() override { ++workingFolderSends; }
    void StoreMarkerStructures(const std::string& dataStoreFile, CProject&) override
    {
        markerStores.push_back(dataStoreFile);
    }
    void CloseLoadingNotice() override { ++loadingNoticesClosed; }
    bool MarkerImportFailed() override { return markerImportFailed; }
    void UpdateQAReport(CProject&, const std::string& folder, const std::string& environmentLabel,
                        bool mergeOutliers, bool mergeResiduals) override
    {
        // The last value marks this record as an update; WriteQAReport stores true there.
        qaReports.push_back({folder, environmentLabel, mergeOutliers, mergeResiduals, false});
    }
    void WriteQAReport(CProject&, const std::string& folder) override
    {
        qaReports.push_back({folder, "", false, false, true});
    }
    void ReportEnvironmentLeftOut(const std::string& environmentLabel) override
    {
        environmentsLeftOut.push_back(environmentLabel);
    }

    // Answers.
    std::string resultsFolder;
    // The engine faulted on the marker import whose echo comes.
    bool markerImportFailed = false;
    bool startedFromTvx = false;
    // Returned only while environmentNamesRefusal is empty, since the exception comes first.
    bool environmentNamesLoaded = false;
    // When set, LoadEnvironmentNames refuses the names with this text, as for a level that
    // cannot be a name.
    std::string environmentNamesRefusal;

    // Calls.
    std::string inputEcho;
    std::vector<std::string> environmentsLeftOut;
    std::vector<std::string> inputAppended;
    // One element for each file taken, while output holds the same texts joined in order.
    std::vector<std::string> outputFiles;
    std::string output;
    int recolourings = 0;
    int busyCursors = 0;
    std::vector<MessageBoxCall> messages;
    std::vector<EngineBoxCall> engineBoxes;
    // True for a fault, false for a warning.
    std::vector<bool> errorNotices;
    std::vector<std::string> statusTexts;
    std::vector<std::string> tabsShown;
    std::vector<std::int32_t> stagesSet;
    std::vector<std::int32_t> stagesStored;
    int moduleFlagClears = 0;
    std::vector<std::string> reportPages;
    int graphPagesShown = 0;
    int environmentRefreshes = 0;
    int uploadsSaved = 0;
    std::vector<std::vector<std::string>> missingTraits;
    int environmentLoads = 0;
    std::vector<std::string> workingFolders;
    int workingFolderSends = 0;
    std::vector<std::string> markerStores;
    int loadingNoticesClosed = 0;
    std::vector<QAReportCall> qaReports;
};

} // namespace engine_test
