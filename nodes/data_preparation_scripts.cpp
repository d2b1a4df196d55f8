/*
 * Turns names from the data configuration into defines and expands one script template per call,
 * returning the text without running it. Where inputs are required, RequireInputs refuses empty
 * ones before a define is made. The builders share no state; what links their scripts is the
 * engine data they change, so the order in which the scripts run matters.
 */
#include "nodes/data_preparation_scripts.h"

#include "core/mega_environments.h"
#include "core/string_helpers.h"
#include "engine/template_defines.h"
#include "nodes/data_preparation_templates.h"
#include "nodes/script_values.h"

// The quoted and bare names are collected in step, because the script marks columns by position
// and then picks names by those marks. For a factor Env and variates Yield and Height, FirstName
// is Env and ColumnNames is Yield,Height.
std::string BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns, bool useIsave)
{
    std::string firstName;
    std::vector<std::string> variates;
    std::vector<std::string> quoted;
    for (const CColumnSpec& column : columns)
    {
        const std::string& name = column.GetName();
        if (name.empty())
            continue;
        // Taken before the factor test, so a leading factor can supply the length against which
        // missing values are compared.
        if (firstName.empty())
            firstName = name;
        if (column.IsFactor())
            continue;
        variates.push_back(name);
        quoted.push_back(EngineListItem(name));
    }

    std::string defines;
    defines += MakeDefineChoice("UseISave", useIsave, "1", "");
    defines += MakeDefine("QuotedNames", JoinStrings(quoted, ","));
    defines += MakeDefine("ColumnNames", JoinStrings(variates, ","));
    defines += MakeDefine("FirstName", firstName);
    return ProcessNodeTemplate("BuildAllMissingTraitsCheckScript", defines, kAllMissingTraitsCheckTemplate);
}

// The script saves the old levels as labels before the last statement overwrites them. For each
// genotype it restricts the entry column to that genotype's units, takes one distinct entry number
// as the new level, and lifts the restriction.
std::string BuildGenotypeLabelsScript(const std::string& genotypeFactor, const std::string& entryFactor)
{
    RequireInputs({Setting("Lines", genotypeFactor), Value("entry column", entryFactor)});
    std::string defines;
    defines += MakeDefine("Genotypes", genotypeFactor);
    defines += MakeDefine("Entry", entryFactor);
    return ProcessNodeTemplate("BuildGenotypeLabelsScript", defines, kGenotypeLabelsTemplate);
}

// For data grouped by environment with 3 and then 2 units, PlotNumber becomes 1,2,3,1,2.
std::string BuildEnvironmentCountsScript(const CGenotypes& genotypes, const CEnvironment& environment)
{
    std::string defines;
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += MakeDefine("Environments", environment.GetName());
    defines += MakeDefineInt("HasEnvironments", !environment.GetName().empty() ? 1 : 0);
    return ProcessNodeTemplate("BuildEnvironmentCountsScript", defines, kEnvironmentCountsTemplate);
}

std::string BuildLineTesterFactorScript(const CGenotypes& genotypes)
{
    std::string defines;
    defines += MakeDefine("Genotype", genotypes.GetName());
    defines += MakeDefine("Line", genotypes.GetLine());
    defines += MakeDefine("Tester", genotypes.GetTester());
    return ProcessNodeTemplate("BuildLineTesterFactorScript", defines, kLineTesterFactorTemplate);
}

// The template writes the path without adding quotes, so an unquoted path would break the EXPORT
// statement.
std::string BuildEnvironmentNamesScript(const std::string& quotedPath, const std::string& environmentFactor)
{
    RequireInputs(
        {Value("environment names file", quotedPath), Setting("Environment factor", environmentFactor)});
    std::string defines;
    defines += MakeDefine("Environments", environmentFactor);
    defines += MakeDefine("Filename", quotedPath);
    return ProcessNodeTemplate("BuildEnvironmentNamesScript", defines, kEnvironmentNamesTemplate);
}

// With 10 genotypes and 4 environments, 40 values leave the data as they are, while 38 cause the
// grid to be completed.
std::string BuildMegaEnvironmentScript(const std::string& traits, const std::string& genotypeFactor,
                                       const std::string& environmentFactor,
                                       const std::string& megaEnvironment)
{
    RequireInputs({Setting("Trait means", traits), Setting("Genotype factor", genotypeFactor),
                   Setting("Environment factor", environmentFactor)});
    std::string defines;
    defines += MakeDefine("Trait", traits);
    defines += MakeDefine("Genotypes", genotypeFactor);
    defines += MakeDefine("Environments", environmentFactor);
    const bool named = megaEnvironment != kGenerateMegaEnvironment && !megaEnvironment.empty();
    defines += MakeDefine("MegaName", named ? megaEnvironment : std::string());
    defines += MakeDefineInt("HasMegaName", named ? 1 : 0);
    return ProcessNodeTemplate("BuildMegaEnvironmentScript", defines, kMegaEnvironmentTemplate);
}

// The trait must be a single name, since it is spliced into identifiers, and _sub<trait> must
// already exist. With 10 genotypes and environments missing 0, 2 and 10 values, the last is left
// out and the 2 are estimated; the unit index travels along so that sorting restores the order.
std::string BuildMissingValueEstimationScript(const std::string& trait, const std::string& genotypeFactor,
                                              const std::string& environmentFactor)
{
    RequireInputs({Value("trait name", trait), Setting("Genotype factor", genotypeFactor),
                   Setting("Environment factor", environmentFactor)});
    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Genotypes", genotypeFactor);
    defines += MakeDefine("Environments", environmentFactor);
    return ProcessNodeTemplate("BuildMissingValueEstimationScript", defines, kMissingValueEstimationTemplate);
}
