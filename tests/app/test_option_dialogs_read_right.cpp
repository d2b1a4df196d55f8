// Every analysis option dialog, shown as the user sees it from the diagram in a project of its
// kind: no label shows its "&", every text of a label, button, drop-down item or field fits its
// control at the default font, and each label stands by the control it names.

#include "app/field_trial_option_dialogs.h"
#include "app/gxe_option_dialogs.h"
#include "app/qtl_option_dialogs.h"
#include "app/summary_statistics_dialogs.h"
#include "core/environments.h"
#include "core/mega_environments.h"
#include "core/traits.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "tests/app/option_dialog_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using Texts = std::vector<std::string>;

// Pairs a dialog's number with the kind of project it belongs to. The kind decides which pipeline
// MakeProject fills before the dialog opens, so the traits and environments the dialog may list
// exist by then.
struct DialogCase
{
    int dialogId;
    CProject::EKind kind;
};

// A project of the kind with long trait and environment names, which some dialogs list.
void MakeProject(CProject::EKind kind)
{
    // Starting each case from a new project keeps whatever one dialog changed in its pipeline out
    // of the next one.
    DeleteCurrentProject();
    CProject* project = CreateCurrentProject(kind);
    project->SetName("Field trials of the breeding programme");
    // The lambda takes any pipeline type that has genotypes and traits, so the three branches
    // below share one set of names. The long trait name is there to strain the widths of lists and
    // fields.
    const auto fill = [](auto& pipeline)
    {
        pipeline.genotypes.SetName("genotype");
        pipeline.traits.Append("Plant height at flowering", true);
        pipeline.traits.Append("Yield", true);
    };
    // Each pipeline pointer is tested before use, so the one function serves all three kinds and
    // fills what the project really has.
    if (CSEAPipeline* sea = project->GetSEAPipeline())
    {
        fill(*sea);
        sea->design.SetType(CDesign::eResolvableIncompleteBlock);
        sea->design.SetRowPos("row");
        sea->design.SetColPos("column");
        sea->environments.Add(CEnvironment("Wageningen north field", "", true));
    }
    if (CGxEPipeline* gxe = project->GetGxEPipeline())
    {
        fill(*gxe);
        gxe->environments.SetEnvironmentFactor("site");
        gxe->environments.Add(CEnvironment("Wageningen north field", "", true));
        // The GxE project gets two active environments, one with a long name and one with a short
        // one, while the other two kinds get a single environment.
        gxe->environments.Add(CEnvironment("Lelystad", "", true));
        gxe->megaEnvironments.AddGenerate(true);
    }
    if (CSEQTLPipeline* qtl = project->GetSEQTLPipeline())
    {
        fill(*qtl);
        qtl->environments.Add(CEnvironment("Single environment", "", true));
    }
}

class OptionDialogsReadRight : public testsupport::OptionDialogTest
{
};

TEST_F(OptionDialogsReadRight, EveryOptionDialogShowsItsTextsWholeByTheirControls)
{
    const DialogCase cases[] = {
        {kSummaryStatisticsDialog, CProject::eSEA},
        {kMoreStatisticsDialog, CProject::eSEA},
        {kFieldAnalysisOptionsDialog, CProject::eSEA},
        {kFieldTrialReportOptionsDialog, CProject::eSEA},
        {kExportMeansOptionsDialog, CProject::eSEA},
        {kGxESummaryStatisticsDialog, CProject::eGxE},
        {kAmmiOptionsDialog, CProject::eGxE},
        {kGgeBiplotOptionsDialog, CProject::eGxE},
        {kFinlayWilkinsonOptionsDialog, CProject::eGxE},
        {kStabilityOptionsDialog, CProject::eGxE},
        {kVarCovarOptionsDialog, CProject::eGxE},
        {kGxEReportOptionsDialog, CProject::eGxE},
        {kSelectTargetTraitDialog, CProject::eGxE},
        {kMarkerQualityOptionsDialog, CProject::eSEQTL},
        {kQtlScanOptionsDialog, CProject::eSEQTL},
    };
    // Findings are gathered over all the dialogs and compared at the end, so one run names each
    // faulty text instead of stopping at the first dialog.
    Texts notOpened;
    Texts showing;
    Texts cut;
    Texts away;
    for (const DialogCase& c : cases)
    {
        MakeProject(c.kind);
        // The flag is set inside the callback. Without it a dialog that never opened would leave
        // the other three lists empty and pass unnoticed.
        bool opened = false;
        Run(c.dialogId,
            [&](toolkit::Dialog& dialog)
            {
                opened = true;
                for (const std::string& found : testsupport::LabelsShowingAmpersand(dialog))
                    showing.push_back(found);
                for (const std::string& found : testsupport::TextsCutOff(dialog))
                    cut.push_back(found);
                for (const std::string& found : testsupport::LabelsAwayFromTheirControls(dialog))
                    away.push_back(found);
            });
        if (!opened)
            notOpened.push_back(std::to_string(c.dialogId));
    }
    // Comparing with an empty list, rather than asking whether the list is empty, makes a failure
    // print the texts or dialog numbers found.
    EXPECT_EQ(notOpened, Texts{});
    EXPECT_EQ(showing, Texts{});
    EXPECT_EQ(cut, Texts{});
    EXPECT_EQ(away, Texts{});
}

} // namespace
