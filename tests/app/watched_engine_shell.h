#pragma once

// The program's own engine shell with a watch in front of it, for the tests that run the program's
// main window against the stand-in engine server: every call goes on to the program's shell, and
// what the checks need is kept on the way.

#include "core/text_conversion.h"
#include "engine/engine_shell.h"
#include "pipeline/current_project.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace testsupport
{

// The program's own engine shell, watched: every call goes on to it, and the report pages it is
// asked to show, the stages it stores and the engine's output are kept for the checks.
class WatchedEngineShell : public CEngineShell
{
public:
    explicit WatchedEngineShell(CEngineShell& program) : m_program(program) {}

    void EchoToInputWindow(const std::string& text) override { m_program.EchoToInputWindow(text); }
    void AppendToInputWindow(const std::string& text) override { m_program.AppendToInputWindow(text); }
    bool AppendServerOutput(const std::string& filePath) override
    {
        // A file the window could not take comes again; its text is kept once.
        if (!m_seen.insert(filePath).second)
            return m_program.AppendServerOutput(filePath);
        std::ifstream file(filePath, std::ios::binary);
        output.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return m_program.AppendServerOutput(filePath);
    }
    void RecolourEngineWindows() override { m_program.RecolourEngineWindows(); }
    void ShowBusyCursor() override { m_program.ShowBusyCursor(); }
    int ShowMessage(const std::string& text, int kind) override { return m_program.ShowMessage(text, kind); }
    void ShowEngineMessageBox(EEngineBoxIcon icon, const std::string& caption,
                              const std::string& message) override
    {
        engineBoxes.push_back(caption + ": " + message);
        m_program.ShowEngineMessageBox(icon, caption, message);
    }
    void ShowCommandErrorNotice(bool isFault) override
    {
        ++errorNotices;
        m_program.ShowCommandErrorNotice(isFault);
    }
    void SetStatusText(const std::string& text) override { m_program.SetStatusText(text); }
    void ShowDocumentTab(const std::string& tabName) override { m_program.ShowDocumentTab(tabName); }
    void SetPipelineStage(std::int32_t stage) override { m_program.SetPipelineStage(stage); }
    void StorePipelineStage(std::int32_t stage) override
    {
        stagesStored.push_back(stage);
        m_program.StorePipelineStage(stage);
    }
    void ClearModuleFlags() override { m_program.ClearModuleFlags(); }
    void ShowReportPage(const std::string& reportPath) override
    {
        // A name without a folder is a page of the run's results folder, as the Report tab takes it.
        reportPages.push_back(
            reportPath.find('/') == std::string::npos
                ? MakeScriptPath(m_program.GetResultsFolder(GetCurrentProject()), reportPath, "")
                : reportPath);
        m_program.ShowReportPage(reportPath);
    }
    void ShowGraphsPage() override { m_program.ShowGraphsPage(); }
    void RefreshEnvironmentBranch() override { m_program.RefreshEnvironmentBranch(); }
    std::string GetResultsFolder(CProject* project) override { return m_program.GetResultsFolder(project); }
    void SaveResultsForUpload() override { m_program.SaveResultsForUpload(); }
    void RemoveMissingTraits(const std::vector<std::string>& names) override
    {
        m_program.RemoveMissingTraits(names);
    }
    bool IsStartedFromTvx() override { return m_program.IsStartedFromTvx(); }
    bool LoadEnvironmentNames(CProject& project) override { return m_program.LoadEnvironmentNames(project); }
    void SetEngineWorkingFolder(const std::string& folder) override
    {
        m_program.SetEngineWorkingFolder(folder);
    }
    void SendWorkingDirectory() override { m_program.SendWorkingDirectory(); }
    void StoreMarkerStructures(const std::string& dataStoreFile, CProject& project) override
    {
        m_program.StoreMarkerStructures(dataStoreFile, project);
    }
    void CloseLoadingNotice() override
    {
        ++loadingNoticeCloses;
        m_program.CloseLoadingNotice();
    }
    void NoteEngineFault() override { m_program.NoteEngineFault(); }
    bool MarkerImportFailed() override { return m_program.MarkerImportFailed(); }
    void UpdateQAReport(CProject& project, const std::string& folder, const std::string& environmentLabel,
                        bool mergeOutliers, bool mergeResiduals) override
    {
        m_program.UpdateQAReport(project, folder, environmentLabel, mergeOutliers, mergeResiduals);
    }
    void WriteQAReport(CProject& project, const std::string& folder) override
    {
        m_program.WriteQAReport(project, folder);
    }
    void ReportEnvironmentLeftOut(const std::string& environmentLabel) override
    {
        m_program.ReportEnvironmentLeftOut(environmentLabel);
    }

    std::string output;
    std::vector<std::string> engineBoxes;
    std::vector<std::string> reportPages;
    std::vector<std::int32_t> stagesStored;
    int errorNotices = 0;
    // Each "qld" echo of a marker import closes the loading notice through the shell.
    int loadingNoticeCloses = 0;

private:
    CEngineShell& m_program;
    std::set<std::string> m_seen;
};

} // namespace testsupport
