#pragma once

// The shell's side of opening and closing a project file: the pipeline diagram of the project's
// kind, and the windows that go with a closed project. The data imports and the data store
// copies beside a saved project come from the run side (runs/project_data_import.h); the project
// tree is the program's (project_tree.h); the scripts keep the silent answers until their parts
// are built.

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
};
