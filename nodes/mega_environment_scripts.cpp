/*
 * Builds the engine and R scripts that give the data a mega-environment factor, and the engine
 * script that reduces one trait to the active environments. Both mega-environment builders begin
 * with RequireMegaEnvironmentChoice and so refuse the same nodes; an empty choice is accepted and
 * switches off the main part of their templates. How a name is written depends on where it lands:
 * EscapeForR inside R strings, RCodeName in R formulas, EngineStringText inside engine strings,
 * and unchanged where the engine expects an identifier.
 */
#include "nodes/mega_environment_scripts.h"

#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/mega_environment_templates.h"
#include "nodes/script_values.h"

#include <array>

namespace
{

// Plain range tests do not depend on the locale and accept negative char values. The bytes of an
// accented letter in UTF-8 fail, so such a name ends up in backquotes.
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsReservedRWord(std::string_view name)
{
    // The comparison is exact, as R distinguishes case: "if" is reserved, "If" is not. The array
    // size has to follow the list, because a larger size would add empty entries.
    static const std::array<std::string_view, 19> words = {
        "if",          "else",     "repeat",        "while",       "function", "for", "next",
        "break",       "TRUE",     "FALSE",         "NULL",        "Inf",      "NaN", "NA",
        "NA_integer_", "NA_real_", "NA_character_", "NA_complex_", "in"};
    for (std::string_view word : words)
    {
        if (word == name)
            return true;
    }
    return false;
}

bool IsSyntacticRName(std::string_view name)
{
    // The empty test has to come first, since the next checks read name[0].
    if (name.empty() || IsReservedRWord(name))
        return false;
    if (!IsAsciiLetter(name[0]) && name[0] != '.')
        return false;
    // R would read a dot followed by a digit as the start of a number: ".2way" is rejected here,
    // while ".way2" and a single dot pass.
    if (name[0] == '.' && name.size() > 1 && IsAsciiDigit(name[1]))
        return false;
    for (char c : name)
    {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '.' && c != '_')
            return false;
    }
    return true;
}

// The mega-environment choice: empty, "@Generate" or a data column. Refuses the choices that
// cannot be built.
std::string RequireMegaEnvironmentChoice(const CMegaEnvironmentNode& node)
{
    const std::string choice = node.GetMegaEnvironments().GetFirstActiveName();
    // Leaving before the checks lets a node without a mega-environment build its script even when
    // its factors have no names.
    if (choice.empty())
        return choice;
    RequireInputs({Setting("Genotype factor", node.GetGenotypeFactor()),
                   Setting("Environment factor", node.GetEnvironments().GetEnvironmentFactor())});
    // The trait matters just for generating groups; a chosen data column already holds them.
    if (choice == kGenerateMegaEnvironment)
        RequireInputs({Setting("Select the target trait to use to form the mega environments",
                               node.GetMegaEnvironments().GetTrait())});
    return choice;
}

} // namespace

std::string RCodeName(std::string_view name)
{
    if (IsSyntacticRName(name))
        return std::string(name);
    // R reads the escapes of its strings inside backquotes too: the name escaped as a string
    // (control characters included, which the script's defines could not hold raw) with its
    // backquotes escaped stays one name.
    std::string quoted = "`";
    // Escaping comes before the backquotes get their backslashes; in the reverse order those
    // backslashes would be escaped themselves and the backquote would end the name. "Yield" never
    // reaches this point, while "Grain yield" leaves it between backquotes with its blank intact.
    for (char c : EscapeForR(name))
    {
        if (c == '`')
            quoted += '\\';
        quoted += c;
    }
    quoted += '`';
    return quoted;
}

std::string MegaEnvironmentTraitExpression(const CMegaEnvironmentNode& node)
{
    std::vector<std::string> names;
    for (const std::string& trait : node.GetTraitNames())
        names.push_back(RCodeName(trait));
    const std::string list = JoinStrings(names, ",");
    // A single name must stay bare, without cbind. With no traits at all the result is an empty
    // string.
    return names.size() >= 2 ? "cbind(" + list + ")" : list;
}

std::string BuildSetMegaEnvironmentScript(const CMegaEnvironmentNode& node)
{
    const std::string choice = RequireMegaEnvironmentChoice(node);
    const CEnvironments& environments = node.GetEnvironments();

    std::string defines;
    defines += MakeDefine("HasMegaName", choice.empty() ? "0" : "1");
    // The template tests HasMegaName against 1 but Generate by itself, which is why the negative
    // value is "0" for one and empty for the other.
    defines += MakeDefineChoice("Generate", choice == kGenerateMegaEnvironment, "1", "");
    // The two list forms differ in the second argument: this one fills a text list, !T(...), and
    // EnvNumberList fills a list of numbers, !(...).
    defines += MakeDefine("EnvList", environments.FormatActiveList(true, true));
    defines += MakeDefine("Trait", node.GetMegaEnvironments().GetTrait());
    defines += MakeDefine("Genotypes", node.GetGenotypeFactor());
    defines += MakeDefine("Environments", environments.GetEnvironmentFactor());
    // When groups are generated this holds the generate choice itself rather than a column name;
    // the template reads it just in the branch that copies a column.
    defines += MakeDefine("MegaName", choice);
    defines += MakeDefine("EnvNumberList", environments.FormatActiveList(true, false));
    defines += MakeDefine("EnvNamesNumbers", environments.AreNamesNumeric() ? "1" : "0");
    return ProcessNodeTemplate("BuildSetMegaEnvironmentScript", defines, kSetMegaEnvironmentTemplate);
}

std::string BuildSetMegaEnvironmentScriptR(const CMegaEnvironmentNode& node, const std::string&, int,
                                           const std::string& workFolder, const std::string& dataStoreFile)
{
    const std::string choice = RequireMegaEnvironmentChoice(node);
    const CEnvironments& environments = node.GetEnvironments();
    // The quotes are part of this value because the R template writes trait=<Parameter> without
    // any, whereas it puts its own double quotes round the other names.
    const std::string parameter = "'" + EscapeForR(node.GetMegaEnvironments().GetTrait()) + "'";

    std::string defines;
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("MegaName", EscapeForR(choice));
    defines += MakeDefine("Environments", EscapeForR(environments.GetEnvironmentFactor()));
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    // The means are formed for the node's whole list of traits, not just for the one that forms
    // the groups.
    defines += MakeDefine("Trait", MegaEnvironmentTraitExpression(node));
    defines += MakeDefine("Parameter", parameter);
    defines += MakeDefineChoice("Generate", choice == kGenerateMegaEnvironment, "1", "");
    defines += MakeDefine("HasMegaName", choice.empty() ? "0" : "1");
    // The genotype factor also stands in the formula, as code rather than in a string.
    defines += MakeDefine("GenotypesTerm", RCodeName(node.GetGenotypeFactor()));
    return ProcessNodeTemplate("BuildSetMegaEnvironmentScriptR", defines, kSetMegaEnvironmentRTemplate);
}

std::string BuildSubsetDataScript(const CSubsetDataForAnalysisNode& node, const std::string& trait,
                                  int traitIndex)
{
    const CEnvironments& environments = node.GetEnvironments();
    const std::string& megaEnvironments = node.GetMegaEnvironmentName();

    std::string defines;
    defines += MakeDefine("trait", trait);
    defines += MakeDefineFormat("index", "%ld", static_cast<long>(traitIndex));
    // The results of a trait share its index as a subscript: index 3 gives _gencorr[3], _gencov[3]
    // and so on, so traits with different indexes do not overwrite each other.
    defines += MakeDefineFormat("GenCorr", "_gencorr[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("GenCov", "_gencov[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("SubGeno", "_subGeno[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("SubEnv", "_subEnv[%ld]", static_cast<long>(traitIndex));
    // This structure carries the trait's name instead of the index: "Yield" gives _subYield.
    defines += MakeDefine("SubTrait", "_sub" + trait);
    defines += MakeDefineFormat("SubMegaEnv", "_subMegaEnv[%ld]", static_cast<long>(traitIndex));
    // SubMegaEnv is named in every case, so that the script can delete an earlier result.
    // SubMegaEnv2 is the target of the copy and turns empty together with MegaEnvs, which keeps
    // the old and new lists of SUBSET and DUPLICATE in step.
    defines += MakeDefineChoice("SubMegaEnv2", !megaEnvironments.empty(),
                                FormatString("_subMegaEnv[%ld]", static_cast<long>(traitIndex)), "");
    defines += MakeDefineFormat("stability", "_stability[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("WStatic", "_wstatic[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("wricke", "_wricke[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefineFormat("EnvLabels", "_envlabels[%ld]", static_cast<long>(traitIndex));
    defines += MakeDefine("EnvList", environments.FormatActiveList(true, true));
    defines += MakeDefine("Envs", environments.GetEnvironmentFactor());
    defines += MakeDefine("MegaEnvs", megaEnvironments);
    defines += MakeDefineInt("HasMegaEnvs", !megaEnvironments.empty() ? 1 : 0);
    defines += MakeDefine("Genotypes", node.GetGenotypeFactor());
    // The names once more as the inside of engine strings, for the EXTRA texts.
    defines += MakeDefine("TraitText", EngineStringText(trait));
    defines += MakeDefine("GenotypesText", EngineStringText(node.GetGenotypeFactor()));
    defines += MakeDefine("EnvsText", EngineStringText(environments.GetEnvironmentFactor()));
    defines += MakeDefine("MegaEnvsText", EngineStringText(megaEnvironments));
    return ProcessNodeTemplate("BuildSubsetDataScript", defines, kSubsetDataTemplate);
}
