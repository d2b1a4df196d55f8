/*
 * Turns the report node's settings and the session's data into lists of defines and runs a
 * template through ProcessNodeTemplate with them, once per script. The page script is nested:
 * BuildReportScript first has BuildPredictionsScript render its block completely, then places the
 * result between its own template pieces and processes the whole text with a second set of
 * defines. The R script is independent of both. Nothing is kept between calls, and the builders
 * refuse a node without settings before they read an option.
 */
#include "nodes/field_trial_report_scripts.h"

#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/field_trial_report_templates.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

namespace
{

// Gives the builders a reference, so they need no null test of their own. ThrowMissingSettings
// must not return, because the pointer is dereferenced right after it.
const FieldTrialReportOptions& RequireSettings(const CFieldTrialReportNode& node)
{
    const FieldTrialReportOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

// Zero gives F and any other value T, the short forms R reads as FALSE and TRUE.
std::string RFlag(OptionFlag flag)
{
    return flag != 0 ? "T" : "F";
}

// The text starts with a space because the template puts it directly after "Predicted means". With
// both kinds of means, or neither, no single model describes the table and the caption stays bare.
std::string PredictionsCaption(bool blues, bool blups)
{
    if (blues && !blups)
        return " (genotypes modelled as a fixed effect)";
    if (blups && !blues)
        return " (genotypes modelled as a random effect)";
    return std::string();
}

} // namespace

int ReportSortTraitPosition(const std::vector<std::string>& traitNames, const std::string& sortTrait)
{
    // Leaving here keeps an empty sort trait from matching a trait whose own name is empty.
    if (sortTrait.empty())
        return 0;
    int position = 0;
    // The loop goes on after a match, so a later duplicate wins: for Yield, Height, Yield and the
    // sort trait Yield the result is 3, not 1.
    for (size_t i = 0; i < traitNames.size(); ++i)
    {
        if (traitNames[i] == sortTrait)
            position = static_cast<int>(i) + 1;
    }
    return position;
}

std::string BuildPredictionsScript(const CFieldTrialReportNode& node, bool hasEntryNumbers)
{
    const FieldTrialReportOptions& settings = RequireSettings(node);
    const bool blues = settings.BLUEs != 0;
    const bool blups = settings.BLUPs != 0;
    // Standard errors count only together with their means. With BLUEs off and SeBLUEs on, the
    // title and column name stay empty; the raw flag passed as PrintSeBLUEs does no harm, since
    // the template tests it inside the PrintBLUEs block.
    const bool seBlues = blues && settings.SeBLUEs != 0;
    const bool seBlups = blups && settings.SeBLUPs != 0;
    const bool ascending = settings.SortAscending != 0;

    std::string defines;
    defines += MakeDefineChoice("DisplayTable", blues || blups, "1", "");
    defines += MakeDefine("Caption", PredictionsCaption(blues, blups));
    defines += MakeDefineInt("PrintBLUEs", settings.BLUEs);
    defines += MakeDefineFormat("PredBLUEsName", "%s", "PredMeans");
    defines += MakeDefineInt("PrintSeBLUEs", settings.SeBLUEs);
    defines += MakeDefineFormat("PredSeBLUEsName", "%s", "SEs");
    defines += MakeDefineInt("PrintBLUPs", settings.BLUPs);
    defines += MakeDefineFormat("PredBLUPsName", "%s", "PredMeansBLUPs");
    defines += MakeDefineInt("PrintSeBLUPs", settings.SeBLUPs);
    defines += MakeDefineFormat("PredSeBLUPsName", "%s", "SEBLUPs");
    // The titles bring their own quotes because the template lists them bare. A title and its
    // column name are empty under the same condition, so the headings stay paired with the printed
    // columns.
    defines += MakeDefineChoice("BLUETitle", blues, "'Predicted means (BLUEs)'", "");
    defines += MakeDefineChoice("SeBLUETitle", seBlues, "'Prediction standard errors (BLUEs)'", "");
    defines += MakeDefineChoice("BLUPTitle", blups, "'Predicted means (BLUPs)'", "");
    defines += MakeDefineChoice("SeBLUPTitle", seBlups, "'Prediction standard errors (BLUPs)'", "");
    defines += MakeDefineChoice("BLUEsName", blues, "_PredMeans", "");
    defines += MakeDefineChoice("SeBLUEsName", seBlues, "_SEs", "");
    defines += MakeDefineChoice("BLUPsName", blups, "_PredMeansBLUPs", "");
    defines += MakeDefineChoice("SeBLUPsName", seBlups, "_SEBLUPs", "");
    defines += MakeDefineChoice("Sort", settings.Sort != 0, "1", "");
    defines += MakeDefineChoice("SortOrder", ascending, "ascending", "descending");
    // BLUEs take precedence as the sort key when both kinds are shown. SortIdName below must
    // follow the same choice, as it names the key in the caption. With neither kind the key is
    // empty, but then DisplayTable drops the lines that use it.
    defines += MakeDefineChoice("SortId", blues, "_PredMeans", blups ? "_PredMeansBLUPs" : "");
    defines += MakeDefineInt("Nbest", settings.NumberBest);
    defines += MakeDefineChoice("SortPhrase", ascending, "lowest", "highest");
    defines += MakeDefineChoice("SortIdName", blues, "BLUE", "BLUP");
    defines += MakeDefineChoice("HasEntryNo", hasEntryNumbers, "1", "");
    return ProcessNodeTemplate("BuildPredictionsScript", defines, kPredictionsTemplate);
}

std::string BuildReportScript(const CFieldTrialReportNode& node, const std::string& workFolder,
                              const std::string& timeStamp, const std::string& designText,
                              const std::string& projectName, const CGenotypes& genotypes, bool sequential,
                              const CEnvironment& environment, const CCovariates& covariates)
{
    const FieldTrialReportOptions& settings = RequireSettings(node);
    const std::vector<std::string>& traits = node.GetTraitNames();
    RequireItems(traits, Setting("Traits"), "Invalid member data");

    // Each name is made a list item of its own before joining, so the template can put the list
    // straight into !T(...).
    std::vector<std::string> quotedTraits;
    for (const std::string& trait : traits)
        quotedTraits.push_back(EngineListItem(trait));
    const int traitPosition = ReportSortTraitPosition(traits, settings.SortTrait.Get());
    const bool hasEntryNumbers = !genotypes.GetEntry().empty();
    // The workbook name goes into the page's own markup, not through the engine's captions.
    const std::string workbook = EscapeHtml(AnsiToUtf8(GetFileName(node.GetReportWorkbookPath())));

    std::string defines;
    // The trailing separator goes because the template adds "/" and the file name itself.
    defines +=
        MakeDefine("WorkFolder", EngineStringText(ToForwardSlashes(RemoveTrailingSeparator(workFolder))));
    defines += MakeDefine("TimeStamp", EngineStringText(timeStamp));
    defines += MakeDefine("design", EngineStringText(designText));
    defines += MakeDefine("ProjectName", EngineStringText(projectName));
    defines += MakeDefineInt("NumActiveTraits", node.GetActiveTraitCount());
    defines += MakeDefine("XLSXFile", EngineStringText(workbook));
    defines += MakeDefineInt("SortAscending", settings.SortAscending);
    defines += MakeDefineInt("BLUEs", settings.BLUEs);
    defines += MakeDefineInt("SedBLUEs", settings.SedBLUEs);
    defines += MakeDefineInt("LSDBLUEs", settings.LSDs);
    defines += MakeDefineReal("LSDLevel", settings.LSDSignificance);
    defines += MakeDefine("TraitList", JoinStrings(quotedTraits, ","));
    defines += MakeDefineInt("TraitPos", traitPosition);
    // Position 0 means no sort trait, but the template looks this value up among the trait
    // indices, which start at 1: 0 becomes 1, while 3 stays 3.
    defines += MakeDefineInt("TraitPosMin", traitPosition > 0 ? traitPosition : 1);
    defines += MakeDefineInt("NBest", settings.NumberBest);
    defines += MakeDefineFlag("Sequential", sequential);
    defines += MakeDefineChoice("LineByTester", !genotypes.GetTester().empty(), "1", "");
    defines += MakeDefine("EnvName", EngineStringText(AnsiToUtf8(environment.GetLabel())));
    defines += MakeDefineChoice("SortPhrase", settings.SortAscending == 1, "lowest", "highest");
    defines += MakeDefineChoice("HasEntryNumbers", hasEntryNumbers, "1", "");
    defines += MakeDefineChoice("HasCovariates", covariates.CountActive() > 0, "1", "");
    defines += MakeDefine("Lines", EngineStringText(genotypes.GetLine()));
    defines += MakeDefine("Tester", EngineStringText(genotypes.GetTester()));

    // The pieces must stay in this order: the traits part opens an IF and a FOR loop that the
    // closing part ends, and the predictions block uses the loop's index i.
    std::string text(kReportOpeningTemplate);
    text += projectName.empty() ? kReportEnvironmentCaption : kReportProjectCaption;
    text += kReportTraitsTemplate;
    // The block arrives with its placeholders already filled from its own defines. Both sets
    // define SortPhrase, so inserting the raw template instead would let the report's value
    // decide.
    text += InsertedScript(BuildPredictionsScript(node, hasEntryNumbers), "    ");
    text += kReportClosingTemplate;
    return ProcessNodeTemplate("BuildReportScript", defines, text);
}

std::string BuildReportScriptR(const CFieldTrialReportNode& node, int traitIndex,
                               const std::string& workFolder, bool sequential)
{
    const FieldTrialReportOptions& settings = RequireSettings(node);
    const std::string& sortTrait = settings.SortTrait.Get();

    std::string defines;
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("PredBLUEs", RFlag(settings.BLUEs));
    defines += MakeDefine("PredSEBLUEs", RFlag(settings.SeBLUEs));
    defines += MakeDefine("SED", RFlag(settings.SedBLUEs));
    defines += MakeDefine("LSD", RFlag(settings.LSDs));
    // Passed on as a percentage; the template divides it, so 5 becomes 5/100, or 0.05.
    defines += MakeDefineReal("LSDsignif", settings.LSDSignificance);
    defines += MakeDefine("PredBLUPs", RFlag(settings.BLUPs));
    defines += MakeDefine("PredSEBLUPs", RFlag(settings.SeBLUPs));
    defines += MakeDefine("SortMeans", RFlag(settings.Sort));
    defines += MakeDefineChoice("SortOrder", settings.SortAscending != 0, "ascending", "descending");
    defines += MakeDefineInt("NbestGeno", settings.NumberBest);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefineInt("NumActiveTraits", node.GetActiveTraitCount());
    defines += MakeDefineChoice("Sequential", sequential, "T", "F");
    // The placeholder stands unquoted in the R call, so the value must be either the bare word
    // NULL or a complete R string.
    defines += MakeDefineChoice("SortTrait", sortTrait.empty(), "NULL", RStringItem(sortTrait));
    return ProcessNodeTemplate("BuildReportScriptR", defines, kReportRTemplate);
}
