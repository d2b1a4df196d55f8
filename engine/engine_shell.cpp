#include "engine/engine_shell.h"

namespace
{

class CSilentEngineShell final : public CEngineShell
{
public:
    void EchoToInputWindow(const std::string&) override {}
    void AppendToInputWindow(const std::string&) override {}
    void AppendServerOutput(const std::string&) override {}
    void RecolourEngineWindows() override {}
    void ShowBusyCursor() override {}
    int ShowMessage(const std::string&, int) override { return 0; }
    void ShowEngineMessageBox(EEngineBoxIcon, const std::string&, const std::string&) override {}
    void ShowCommandErrorNotice(bool) override {}
    void SetStatusText(const std::string&) override {}
    void ShowDocumentTab(const std::string&) override {}
    void SetPipelineStage(std::int32_t) override {}
    void StorePipelineStage(std::int32_t) override {}
    void ShowReportPage(const std::string&) override {}
    void ShowGraphsPage() override {}
    void RefreshEnvironmentBranch() override {}
    std::string GetResultsFolder(CProject*) override { return std::string(); }
    void SaveResultsForUpload() override {}
    void RemoveMissingTraits(const std::vector<std::string>&) override {}
    bool IsStartedFromTvx() override { return false; }
    bool LoadEnvironmentNames(CProject&) override { return false; }
    void SetEngineWorkingFolder(const std::string&) override {}
    void SendWorkingDirectory() override {}
    void StoreMarkerStructures(const std::string&, CProject&) override {}
    void CloseLoadingNotice() override {}
    void UpdateQAReport(CProject&, const std::string&, const std::string&, bool, bool) override {}
    void WriteQAReport(CProject&, const std::string&) override {}
};

CSilentEngineShell g_silentShell;
CEngineShell* g_shell = nullptr;

} // namespace

void SetEngineShell(CEngineShell* shell)
{
    g_shell = shell;
}

CEngineShell& GetEngineShell()
{
    return g_shell != nullptr ? *g_shell : g_silentShell;
}
