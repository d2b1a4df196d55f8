/*
 * Checks the factor names of a field-trial configuration against its traits and against each
 * other, and stops at the first clash. CheckDesignFactors copies the names out and runs its tests
 * in a fixed order: five factors against the traits, those five in pairs, then the testers factor
 * if there is one. The two public checks do the comparing and report through one helper, which
 * shows the message and then sets the focus. Their results run opposite ways: 0 from a single
 * check means a clash, as does true from CheckDesignFactors.
 */
#include "app/design_factor_checks.h"

#include "app/message_boxes.h"
#include "core/exceptions.h"
#include "pipeline/sea_pipeline.h"
#include "toolkit/dialog.h"

#include <vector>

namespace
{

void Report(toolkit::Dialog& dialog, int controlId, const std::string& text)
{
    ShowMessage(text, kMessageError, &dialog);
    dialog.FocusControl(controlId);
}

// One factor of the design with the label its messages use.
struct Factor
{
    std::string name;
    const char* label;
};

// Holds references, so the Factor objects must outlive the check; the local ones in
// CheckDesignFactors do.
struct DifferCheck
{
    const Factor& factor;
    const Factor& other;
    int focus;
};

} // namespace

std::int16_t CheckFactorNotTrait(toolkit::Dialog& dialog, int controlId, const CTraits& traits,
                                 const std::string& name, const std::string& label)
{
    // An empty name stands for a factor that is not used and passes without a lookup.
    if (name.empty() || traits.Find(name) == nullptr)
        return 1;
    Report(dialog, controlId,
           "The name of the " + label + " (" + name + ") must not be in\nthe list of traits.\n");
    return 0;
}

std::int16_t CheckFactorNamesDiffer(toolkit::Dialog& dialog, int controlId, const std::string& name,
                                    const std::string& label, const std::string& otherName,
                                    const std::string& otherLabel)
{
    if (name.empty() || otherName.empty() || name != otherName)
        return 1;
    Report(dialog, controlId,
           "The name of the " + label + " (" + name + ") must not be the\nsame as the " + otherLabel + ".\n");
    return 0;
}

bool CheckDesignFactors(const CSEAPipeline* configuration, toolkit::Dialog* dialog)
{
    if (configuration == nullptr || dialog == nullptr)
        throw CQXException("Invalid arguments checking for duplicate names");

    // Copies: the checks must not depend on the configuration changing while a box is open.
    const CTraits traits = configuration->traits;
    const CDesign design = configuration->design;
    const CGenotypes genotypes = configuration->genotypes;

    const Factor lines{genotypes.GetName(), "lines factor"};
    const Factor replicate{design.GetReplicates(), "replicate factor"};
    // The replicates factor is compared with the later factors under this label, as the
    // program always worded it.
    const Factor replicateAgainst{design.GetReplicates(), "replciate factor"};
    const Factor subBlock{design.GetBlocks(), "sub-block factor"};
    const Factor row{design.GetRows(), "row factor"};
    const Factor column{design.GetColumns(), "column factor"};
    const Factor testers{genotypes.GetTester(), "testers factor"};

    // Both lambdas turn the 1 or 0 of the checks round, so that true means a clash was reported.
    auto notTrait = [&](const Factor& factor)
    { return CheckFactorNotTrait(*dialog, kChosenTraitsControl, traits, factor.name, factor.label) == 0; };
    auto differ = [&](const DifferCheck& check)
    {
        return CheckFactorNamesDiffer(*dialog, check.focus, check.factor.name, check.factor.label,
                                      check.other.name, check.other.label) == 0;
    };

    for (const Factor* factor : {&lines, &replicate, &subBlock, &row, &column})
    {
        if (notTrait(*factor))
            return true;
    }
    // All ten pairs of the five factors, in the order they are reported. If lines, row and column
    // are all named "Gen", lines against replicate and sub-block pass, lines against row is
    // reported with the focus on kLinesControl, and the column clash shows up only on a later run.
    // In the last pair column comes first, so that its control gets the focus.
    const std::vector<DifferCheck> differChecks = {
        {lines, replicate, kLinesControl},
        {lines, subBlock, kLinesControl},
        {lines, row, kLinesControl},
        {lines, column, kLinesControl},
        {replicateAgainst, subBlock, kReplicatesControl},
        {replicateAgainst, row, kReplicatesControl},
        {replicateAgainst, column, kReplicatesControl},
        {subBlock, row, kSubBlocksControl},
        {subBlock, column, kSubBlocksControl},
        {column, row, kColumnsControl},
    };
    for (const DifferCheck& check : differChecks)
    {
        if (differ(check))
            return true;
    }

    // Without testers the design is done here. Otherwise its trait test and its five pairs run
    // only after the other factors have passed.
    if (testers.name.empty())
        return false;
    if (notTrait(testers))
        return true;
    const std::vector<DifferCheck> testerChecks = {
        {lines, testers, kLinesControl},      {testers, replicate, kTestersControl},
        {testers, subBlock, kTestersControl}, {testers, row, kTestersControl},
        {testers, column, kTestersControl},
    };
    for (const DifferCheck& check : testerChecks)
    {
        if (differ(check))
            return true;
    }
    return false;
}
