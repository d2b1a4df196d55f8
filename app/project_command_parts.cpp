#include "app/project_command_parts.h"

namespace
{

class CSilentProjectCommandParts final : public CProjectCommandParts
{
public:
    bool ChooseProjectFile(bool, const std::string&, std::string& chosen) override
    {
        chosen.clear();
        return false;
    }
    void RunNewProjectDialog() override {}
    void RunPropertiesDialog(CProject&) override {}
    void AddFieldTrialData() override {}
    bool AddTraitMeansData() override { return false; }
    void RunAddToProjectDialog() override {}
    void RefreshTraitBranch() override {}
    void RefreshEnvironmentBranch() override {}
    void RefreshMegaEnvironmentBranch() override {}
    void CreateUploadPackage(CTVXInformation&, const std::string&, const std::string&, const std::string&,
                             const std::string&) override
    {
    }
    long SendResultFiles(CTVXInformation&, const std::string&, const std::string&, const std::string&,
                         long) override
    {
        return 0;
    }
    void PipelineButtonMenu(int, int, int) override {}
    std::string FlapjackQtlFilePath(const CProject&) override { return std::string(); }
};

CProjectCommandParts* g_parts = nullptr;

} // namespace

void SetProjectCommandParts(CProjectCommandParts* parts)
{
    g_parts = parts;
}

CProjectCommandParts& GetProjectCommandParts()
{
    static CSilentProjectCommandParts silent;
    return g_parts != nullptr ? *g_parts : silent;
}
