// Writes the project files of the examples, with the analysis settings at their start values:
// the single-environment example (examples/single-environment), the data configuration of
// trial.csv and a single-environment pipeline; with --gxe the GxE example (examples/gxe), the
// data configuration of trials.csv and a GxE pipeline; with --qtl the QTL example (examples/qtl),
// the data configuration of phenotypes.csv with the population of genotypes.txt and map.txt and
// a QTL pipeline.
//
//     write_example_project <project file>
//     write_example_project --gxe <project file>
//     write_example_project --qtl <project file>

#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/seqtl_pipeline.h"
#include "project_files/project_files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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

// The columns of trials.csv: 12 genotypes in four environments (one value of each trait per
// genotype and environment) and three traits, run through every GxE module.
std::unique_ptr<CGxEPipeline> MakeGxEPipeline()
{
    auto pipeline = std::make_unique<CGxEPipeline>();
    pipeline->AddNode(CImportNode());
    pipeline->AddNode(CQualityControlTraitNode());
    pipeline->AddNode(CFinlayWilkinsonNode());
    pipeline->AddNode(CAMMINode());
    pipeline->AddNode(CBiplotNode());
    pipeline->AddNode(CVarCovarModellingNode());
    pipeline->AddNode(CStabilityCoeffNode());
    pipeline->AddNode(CGxEReportNode());

    pipeline->genotypes = CGenotypes("genotype", "", "", "");
    pipeline->environments = CEnvironments("", "environment");
    for (const char* name : {"NOR24", "SOU24", "EAS24", "WES24"})
        pipeline->environments.Add(CEnvironment(name, "", true));
    pipeline->traits.Append("yield", true);
    pipeline->traits.Append("height", true);
    pipeline->traits.Append("flowering", true);
    return pipeline;
}

// The columns of phenotypes.csv: 40 doubled-haploid lines of one trial, one mean per line of two
// traits, with no environment factor; the marker scores and the map are imported beside them.
std::unique_ptr<CSEQTLPipeline> MakeQtlPipeline()
{
    auto pipeline = std::make_unique<CSEQTLPipeline>();
    pipeline->genotypes = CGenotypes("genotype", "", "", "");
    pipeline->population = CQTLPopulation(CQTLPopulation::eDH1, 0);
    pipeline->environments.Add(CEnvironment("Single environment", "", true));
    pipeline->traits.Append("yield", true);
    pipeline->traits.Append("height", true);
    return pipeline;
}

} // namespace

int main(int argc, char** argv)
{
    const bool gxe = argc == 3 && std::string_view(argv[1]) == "--gxe";
    const bool qtl = argc == 3 && std::string_view(argv[1]) == "--qtl";
    if (argc != 2 && !gxe && !qtl)
    {
        std::fprintf(stderr, "usage: %s [--gxe | --qtl] <project file>\n", argv[0]);
        return 2;
    }
    const char* file = argv[argc - 1];
    InitAnalysisOptions();
    CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
    if (gxe)
    {
        project->SetName("GxE example");
        project->SetPipeline(MakeGxEPipeline());
    }
    else if (qtl)
    {
        project->SetName("QTL example");
        project->SetPipeline(MakeQtlPipeline());
    }
    else
    {
        project->SetName("Single-environment example");
        project->SetPipeline(MakeSingleEnvironmentPipeline());
    }
    if (!WriteProjectFile(file))
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file);
        return 1;
    }
    DeleteCurrentProject();
    return 0;
}
