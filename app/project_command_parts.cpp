#include "app/project_command_parts.h"

#include "pipeline/project.h"
#include "runs/result_folders.h"
#include "runs/tvx_handover.h"

namespace
{

// Dialogs and tree branches answer as cancelled and unchanged until their parts are installed;
// the TVX hand-over and the result file names are the real ones.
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
    void CreateUploadPackage(CTVXInformation& record, const std::string& mainFile, const std::string& summaryFile,
                             const std::string& outlierFile, const std::string& timeStamp) override
    {
        ::CreateUploadPackage(record, mainFile, summaryFile, outlierFile, timeStamp);
    }
    long SendResultFiles(CTVXInformation& record, const std::string& mainFile, const std::string& summaryFile,
                         const std::string& outlierFile, long timeoutMs) override
    {
        return ::SendResultFiles(record, mainFile, summaryFile, outlierFile, static_cast<std::int32_t>(timeoutMs));
    }
    void PipelineButtonMenu(int, int, int) override {}
    std::string FlapjackQtlFilePath(const CProject& project) override
    {
        return ::FlapjackQtlFilePath(const_cast<CProject*>(&project));
    }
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
