/*
 * Fills the templates of nodes/varcomp_templates.h for one trait. The engine builder first
 * prepares three complete model selections, then joins them with the template pieces into one
 * conditional chain and expands the result with the trait's structure names. The R builder needs a
 * single template and only chooses between the data with and without mega-environments. Neither
 * checks its inputs for empty texts itself.
 */
#include "nodes/varcomp_scripts.h"

#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "nodes/gxe_selection_scripts.h"
#include "nodes/script_values.h"
#include "nodes/varcomp_templates.h"

namespace
{

// Gives the name of one trait's structure: "_selmodel" and 3 give "_selmodel[3]". The cast fits
// the index to %ld.
std::string SubsetName(const char* base, int index)
{
    return FormatString("%s[%ld]", base, static_cast<long>(index));
}

} // namespace

std::string BuildVarCovarScript(const CVarCovarModellingNode& node, const std::string& trait, int index)
{
    // These names must match the ones the templates use: the first two equal the SelModel and
    // StrModel defines below, and the other three are spelled out in the template as _dumEnv,
    // _dumGeno and _dumTrait with <index>.
    const std::string selectedModel = SubsetName("_selmodel", index);
    const std::string savedModel = SubsetName("_remlmodel", index);
    const std::string environments = FormatString("_dumEnv[%ld]", static_cast<long>(index));
    const std::string genotypes = FormatString("_dumGeno[%ld]", static_cast<long>(index));
    const std::string traitValues = FormatString("_dumTrait[%ld]", static_cast<long>(index));
    // Writes one selection with the set number that BuildModelSelectScript expects. The two blanks
    // indent it as the body of an IF branch.
    auto selection = [&](int modelSet)
    {
        return IndentLines(BuildModelSelectScript(traitValues, genotypes, environments, savedModel,
                                                  selectedModel, modelSet, node.UsesAIC()),
                           "  ");
    };
    // All three are written because the number of environments is counted only when the engine
    // runs the script, so the choice cannot be made here.
    const std::string allModels = selection(2);
    const std::string faOnly = selection(1);
    const std::string noFa = selection(0);

    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefineFormat("GenCorr", "_gencorr[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("GenCov", "_gencov[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("Megalab", "_tMegalab[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("SelModel", "_selmodel[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("StrModel", "_remlmodel[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("SubGeno", "_subGeno[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("SubEnv", "_subEnv[%ld]", static_cast<long>(index));
    // Unlike its neighbours this structure is named after the trait and not the index: the trait
    // Yield gives "_subYield".
    defines += MakeDefine("SubTrait", "_sub" + EngineStringText(trait));
    defines += MakeDefineFormat("SubMegaEnv", "_subMegaEnv[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("DumEnv", "_envlabels[%ld]", static_cast<long>(index));

    // The pieces must keep this order. The opening ends with an IF, each selection is the body of
    // the branch line before it, and the closing begins with the ENDIF.
    std::string text(kVarCovarTemplateOpening);
    text += InsertedScript(allModels);
    text += kVarCovarFaOnly;
    text += InsertedScript(faOnly);
    text += kVarCovarNoFa;
    text += InsertedScript(noFa);
    text += kVarCovarTemplateClosing;
    return ProcessNodeTemplate("BuildVarCovarScript", defines, text);
}

std::string BuildVarCovarScriptR(const CVarCovarModellingNode& node, const std::string& trait,
                                 const std::string& workFolder, const std::string& dataStoreFile)
{
    // One active mega-environment name is enough to switch the R script to the mega data.
    const bool hasMega = !node.GetMegaEnvironments().GetFirstActiveName().empty();

    std::string defines;
    // The texts land inside double-quoted R strings, so they are escaped for R and not for the
    // engine.
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine(
        "Env", EscapeForR(GxEEnvironmentColumnR(node.GetEnvironmentFactor(), node.GetMegaEnvironments())));
    // "1" selects the template branch that fits object$megadata, "0" the one that fits
    // object$data.
    defines += MakeDefine("HasMegaName", hasMega ? "1" : "0");
    defines += MakeDefine("Criterion", node.UsesAIC() ? "AIC" : "BIC");
    return ProcessNodeTemplate("BuildVarCovarScriptR", defines, kVarCovarRTemplate);
}
