// Writes the project file of the single-environment example (examples/single-environment):
// the data configuration of trial.csv and a single-environment pipeline, with the analysis
// settings at their start values.
//
//     write_example_project <project file>

#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/sea_nodes.h"
#include "project_files/project_files.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

// The columns of trial.csv: one trial, 20 genotypes in three replicates of four incomplete
// blocks, laid out in 6 rows and 10 columns, and three traits.
std::unique_ptr<CSEAPipeline> MakeSingleEnvironmentPipeline()
{
    auto pipeline = std::make_unique<CSEAPipeline>();
    // The nodes store only their kind and the settings of their modules: which file to import
    // and which traits to report is given when the pipeline runs.
    pipeline->AddNode(CImportNode());
    pipeline->AddNode(CQualityControlTraitNode());
    pipeline->AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline->AddNode(CFieldTrialReportNode());

    pipeline->design =
        CDesign(CDesign::eResolvableIncompleteBlock, "replicate", "block", "", "", "row", "column", "plot");
    pipeline->genotypes = CGenotypes("genotype", "", "", "");
    pipeline->environments = CEnvironments("", "trial");
    pipeline->environments.Add(CEnvironment("WAG24", "", true));
    pipeline->traits.Append("yield", true);
    pipeline->traits.Append("height", true);
    pipeline->traits.Append("flowering", true);
    return pipeline;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <project file>\n", argv[0]);
        return 2;
    }
    InitAnalysisOptions();
    CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
    project->SetName("Single-environment example");
    project->SetPipeline(MakeSingleEnvironmentPipeline());
    if (!WriteProjectFile(argv[1]))
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    DeleteCurrentProject();
    return 0;
}
