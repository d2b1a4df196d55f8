#include "nodes/data_subset_scripts.h"

#include "core/mega_environments.h"
#include "core/string_helpers.h"
#include "engine/template_defines.h"
#include "nodes/data_subset_templates.h"
#include "nodes/script_text_utilities.h"
#include "nodes/script_values.h"

std::string BuildSubsetScript(const std::vector<std::string>& structureNames,
                              const std::string& environmentFactor, const std::string& trialFactor,
                              const std::string& environmentName, const std::string& trialName)
{
    RequireInputs(
        {Setting("Environment factor", environmentFactor), Value("environment name", environmentName)});
    const std::string structures = JoinStrings(structureNames, ",");
    // The message names what is missing itself.
    if (structures.empty())
        ThrowInvalidInput("No data selected to subset");

    // The trial name is an identifier only when it is a number; a name becomes an engine string.
    const std::string trialLabel = IsNumberText(trialName) ? trialName : EngineListItem(trialName);
    std::string defines;
    defines += MakeDefine("StructureList", structures);
    defines += MakeDefine("Environments", environmentFactor);
    defines += MakeDefine("Trials", trialFactor);
    defines += MakeDefine("EnvironmentLabel", EngineStringText(environmentName));
    defines += MakeDefine("TrialLabel", trialLabel);
    defines += MakeDefineChoice("EnvIsNumber", IsNumberText(environmentName), "1", "");
    // Decided here rather than by comparing the names in the template's condition, where a quote
    // in a name would end the condition's text.
    defines += MakeDefineChoice("HasTrial", !trialFactor.empty() && !trialName.empty(), "1", "");
    return ProcessNodeTemplate("BuildSubsetScript", defines, kSubsetTemplate);
}

std::string BuildMegaEnvironmentSubsetScript(const std::string& traits, const std::string& genotypeFactor,
                                             const std::string& environmentFactor,
                                             const std::string& megaEnvironment)
{
    RequireInputs({Setting("Trait means", traits), Setting("Genotype factor", genotypeFactor),
                   Setting("Environment factor", environmentFactor)});
    const bool named = !megaEnvironment.empty() && megaEnvironment != kGenerateMegaEnvironment;
    std::string defines;
    defines += MakeDefine("Trait", traits);
    defines += MakeDefine("Genotypes", genotypeFactor);
    defines += MakeDefine("Environments", environmentFactor);
    defines += MakeDefine("MegaName", named ? megaEnvironment : std::string());
    return ProcessNodeTemplate("BuildMegaEnvironmentSubsetScript", defines, kMegaEnvironmentSubsetTemplate);
}
