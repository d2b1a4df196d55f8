/*
 * Turns the caller's names into defines and fills one statement template per builder through
 * ProcessNodeTemplate. The import checks its inputs before it builds anything, while the model
 * selection passes its names on unchecked, so its callers must supply usable identifiers.
 */
#include "nodes/gxe_selection_scripts.h"

#include "engine/template_defines.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

constexpr std::string_view kImportSummaryStatisticsTemplate =
    "GXEIMPORTSUMMARYSTATISTICS '<Filename>'; SUMMARYSTATISTICS=<PointerName>\n";

// An order that asks for fewer factor-analytic models leaves <FA> or <FA2> without a define; the
// empty items at the end of the model list are then dropped when the statement is laid out.
constexpr std::string_view kModelSelectTemplate =
    "VGESELECT [PRINT=summary,best; VCMODELS=identity,diagonal,cs,hcs,outside,unstructured,<FA>,<FA2>; "
    "CRITERION=<Criterion>] TRAIT=<Trait>; GENOTYPES=<Genotypes>; ENVIRONMENTS=<Environments>; "
    "SELECTEDMODEL=<SelModel>; SAVE=<SaveModel>\n";

} // namespace

std::string BuildImportSummaryStatisticsScript(const std::string& filePath, const std::string& pointerName)
{
    // An empty pointer name would leave SUMMARYSTATISTICS without a target, so it is refused along
    // with an empty path.
    RequireInputs(
        {Value("summary statistics file", filePath), Value("summary statistics pointer", pointerName)});
    std::string defines;
    // Only the path stands between quotes in the template, so only it goes through
    // EngineStringText; the pointer name is a bare identifier.
    defines += MakeDefine("Filename", EngineStringText(filePath));
    defines += MakeDefine("PointerName", pointerName);
    return ProcessNodeTemplate("BuildImportSummaryStatisticsScript", defines,
                               kImportSummaryStatisticsTemplate);
}

std::string BuildModelSelectScript(const std::string& trait, const std::string& genotypes,
                                   const std::string& environments, const std::string& saveName,
                                   const std::string& selectedModelName, std::int32_t factorAnalyticOrder,
                                   bool useAIC)
{
    std::string defines;
    defines += MakeDefine("Criterion", useAIC ? "aic" : "sic");
    // The two tests nest: order 1 gives fa, order 2 or more gives fa and fa2. Since fa2 never
    // comes without fa, an empty item can stand only at the end of the model list.
    if (factorAnalyticOrder > 0)
        defines += MakeDefine("FA", "fa");
    if (factorAnalyticOrder > 1)
        defines += MakeDefine("FA2", "fa2");
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Genotypes", genotypes);
    defines += MakeDefine("Environments", environments);
    defines += MakeDefine("SelModel", selectedModelName);
    defines += MakeDefine("SaveModel", saveName);
    return ProcessNodeTemplate("BuildModelSelectScript", defines, kModelSelectTemplate);
}
