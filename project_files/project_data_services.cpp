#include "project_files/project_data_services.h"

namespace
{

class CSilentProjectDataServices final : public CProjectDataServices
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

CProjectDataServices* g_installed = nullptr;

} // namespace

void SetProjectDataServices(CProjectDataServices* services)
{
    g_installed = services;
}

CProjectDataServices& GetProjectDataServices()
{
    static CSilentProjectDataServices silent;
    return g_installed != nullptr ? *g_installed : silent;
}
