#pragma once

// The shell's side of opening and closing a project file: the pipeline diagram of the project's
// kind, the windows that go with a closed project, and the notice shown while the engine loads
// marker data. The data imports, the marker data check and the data store copies beside a saved
// project come from the run side (runs/project_data_import.h); the project tree is the
// program's (project_tree.h); the store script keeps the silent answer until its part is built.

#include "runs/project_data_import.h"

class ProgramDataServices final : public CRunProjectDataServices
{
public:
    void ShowPipelineDiagram(int kind) override;
    void SetEngineWorkingDirectory(const std::string& folder) override;
    void FillProjectTree(CProject& project) override;
    void RefreshTraitBranch() override;
    void RefreshEnvironmentBranch() override;
    void CloseProjectWindows() override;
    void ShowLoadingNotice(bool flag) override;
};
