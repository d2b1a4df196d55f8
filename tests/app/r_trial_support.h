#pragma once

// A single-environment project of one trait under R whose data are already imported: the
// starting point of the tests that run the program's pipeline through real Rscript and the
// analysis package's stand-in.

#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_completion.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport
{

// Chooses R with the package stand-in, makes the project (trait A of genotypes Geno in blocks Rep,
// environment "Ede", results in `output`) in `folder` and runs its import, so that the data store
// exists. Fails the test when R or the stand-in is missing.
inline void ImportOneTraitTrialUnderR(const TemporaryFolder& folder, const std::string& output)
{
    ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
    ::setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
    SetRInstallationPath(MIRELTA_R_FOLDER);
    SetStatsEngine(std::make_unique<CRStatsEngine>());

    std::filesystem::create_directories(output);
    std::ofstream(folder.File("trial.csv"))
        << "Geno,Rep,A\nG1,1,5.1\nG2,1,4.8\nG1,2,5.3\nG2,2,4.9\nG3,1,4.4\nG3,2,4.6\n";
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder(output);
    project.SetDataStoreFile(folder.File("store.RData"));
    project.SetProjectFile(folder.File("trial.mirp"));
    project.MakeTimeStamp();
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.traits.Append("A", true);
    sea.environments.Add(CEnvironment("Ede", "", true));
    CImportNode import(
        folder.File("trial.csv"), "",
        {CColumnSpec("Geno!", 1, true), CColumnSpec("Rep!", 1, true), CColumnSpec("A", 0, true)});
    ASSERT_TRUE(GetStatsEngine()->RunNode(&project, &import, "", 0, CEnvironment("Ede", "", true)));
    ASSERT_TRUE(RunDispatchList());
}

} // namespace testsupport
