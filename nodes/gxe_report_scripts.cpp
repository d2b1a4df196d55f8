/*
 * Builds the text of two reports, an engine script and an R script, by writing defines for the
 * node's settings in front of template text and passing both to ProcessNodeTemplate. The engine
 * script is assembled in pieces: ReportDefines comes first, then the fixed template parts
 * alternate with box plot scripts and with tables from the caller's CGxEReportStatements, and the
 * joined text is processed once at the end. The R script fills a single template. Both entry
 * points go through RequireSettings before they read a setting, and both use SelectedSections and
 * ReportSortTraitPosition, so they agree on the sections and on the sort trait.
 */
#include "nodes/gxe_report_scripts.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/keyword_table.h"
#include "engine/template_defines.h"
#include "nodes/gxe_report_templates.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <algorithm>

namespace
{

// Both the step of the page loop and the divisor of the page number in BoxplotPages.
constexpr size_t kTraitsPerPage = 4;
// Plots on a page of four use windows 5 to 8. BuildTraitBoxplotScript adds its title prefix only
// below this number, so a change here moves the windows and the limit for the prefix together.
constexpr int kFirstPageWindow = 5;

// The sections of the report, each selected only when its flag is on and its record is known.
struct ReportSections
{
    bool ammi = false;
    bool finlay = false;
    bool ggeBiplot = false;
};

// The null tests also protect ReportDefines, which dereferences the Finlay-Wilkinson and biplot
// records with no check other than these flags.
ReportSections SelectedSections(const GxEReportOptions& settings)
{
    ReportSections sections;
    sections.ammi = settings.IncludeAmmi != 0 && settings.AmmiOptions != nullptr;
    sections.finlay = settings.IncludeFinlayWilkinson != 0 && settings.FinlayWilkinsonOptions != nullptr;
    sections.ggeBiplot = settings.IncludeGgeBiplot != 0 && settings.BiplotOptions != nullptr;
    return sections;
}

// The settings are tested before the trait list, so a node lacking both reports the missing
// settings. The result refers to the node's settings object and is not a copy.
const GxEReportOptions& RequireSettings(const CGxEReportNode& node)
{
    const GxEReportOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    RequireItems(node.GetTraitNames(), Setting("Trait means"));
    return *settings;
}

// A switch that is off gets an empty value, not the text 0.
std::string OneDefine(const std::string& name, bool condition)
{
    return MakeDefineChoice(name, condition, "1", "");
}

// The traits in single quotes joined by ","; engine strings or R strings.
std::string QuotedTraitList(const std::vector<std::string>& traits, bool forR)
{
    // The two languages need different escaping, so each item is finished before the join. For R
    // the quotes are added here, and Yield and Height give 'Yield','Height'; for the engine the
    // whole item is left to EngineListItem.
    std::vector<std::string> items;
    items.reserve(traits.size());
    for (const std::string& trait : traits)
        items.push_back(forR ? "'" + EscapeForR(trait) + "'" : EngineListItem(trait));
    return JoinStrings(items, ",");
}

// One trait Yield gives _subYield, while Yield and Height give !p(_subYield,_subHeight). The box
// plots build the same _sub names through EngineStringText, so a change of prefix must be made in
// both places.
std::string TraitStructureList(const std::vector<std::string>& traits)
{
    std::vector<std::string> items;
    items.reserve(traits.size());
    for (const std::string& trait : traits)
        items.push_back("_sub" + EngineStringText(trait));
    const std::string list = JoinStrings(items, ",");
    return traits.size() > 1 ? "!p(" + list + ")" : list;
}

// The trait passed here is the one BuildGxEReportScript has settled on, so it is filled in for a
// run of one trait and empty for a whole run of several.
std::string ReportDefines(const CGxEReportNode& node, const GxEReportOptions& settings,
                          const std::string& trait, int index, const std::string& folder,
                          const std::string& timeStamp, const std::string& projectName)
{
    const std::vector<std::string>& traits = node.GetTraitNames();
    const ReportSections sections = SelectedSections(settings);
    // With one trait, TraitParams names a single structure, so the factors must be single too:
    // _subGeno[1]. With several traits the plain name _subGeno stands for the whole set.
    const std::string subsetSuffix = traits.size() > 1 ? "" : "[1]";

    std::string defines;
    defines += MakeDefine("trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("WorkFolder", EngineStringText(RemoveTrailingSeparator(ToForwardSlashes(folder))));
    defines += MakeDefine("TimeStamp", EngineStringText(timeStamp));
    defines += MakeDefine("ProjectName", EngineStringText(projectName));
    // Tells whether there is a name apart from the name itself, so that a condition need not
    // contain text that may hold quotes.
    defines += MakeDefineFlag("HasProjectName", !projectName.empty());
    defines += MakeDefine("genotypes", EngineStringText(node.GetGenotypeFactor()));
    defines += MakeDefine("environments", EngineStringText(node.GetEnvironmentFactor()));
    defines += OneDefine("BoxPlot", settings.BoxPlot != 0);
    // Zero becomes an empty value here, whereas the R script receives the number 0 together with
    // the flag bNbest.
    defines += MakeDefineChoice("NBest", settings.NumberBest != 0, IntText(settings.NumberBest), "");

    defines += OneDefine("AMMI", sections.ammi);
    // Depends on the record alone, so the number of scores is defined even when the AMMI section
    // is left out.
    if (settings.AmmiOptions != nullptr)
        defines += MakeDefineInt("AMMI_NRoots", settings.AmmiOptions->NumberOfScores);
    // A section's own switches are set only when the section is selected: its record is always
    // linked before a report runs, and a switch of a section left out would still print it (and
    // the sensitivities need the trait pointer that only the AMMI and Finlay-Wilkinson sections set).
    defines += OneDefine("Finlay", sections.finlay);
    if (sections.finlay)
    {
        const FinlayWilkinsonOptions* finlay = settings.FinlayWilkinsonOptions;
        defines += OneDefine("Finlay_SortedSensitivities", finlay->Sensitivities != 0);
        defines += OneDefine("Finlay_SensitivitiesPlot", finlay->SensitivityPlot != 0);
        // Uses the SortAscending of the Finlay-Wilkinson record, not the report's own, which
        // orders the stability tables. Ascending is expressed by an empty value.
        defines += MakeDefineChoice("Finlay_Direction", finlay->SortAscending == 0, "descending", "");
    }
    defines += OneDefine("GGEBiplot", sections.ggeBiplot);
    if (sections.ggeBiplot)
    {
        const BiplotOptions* biplot = settings.BiplotOptions;
        defines += OneDefine("GGEBiplot_SCVector", biplot->ScatterOrigin != 0);
        defines += OneDefine("GGEBiplot_MegaPlot", biplot->ScatterPlot != 0);
    }
    // BuildGxEReportScript appends all three stability tables whatever these settings are, so the
    // choice between them enters the text only through these defines.
    defines += OneDefine("Stability_SCSuperiority", settings.Superiority != 0);
    defines += OneDefine("Stability_SCStatic", settings.Static != 0);
    defines += OneDefine("Stability_SCWricke", settings.Wricke != 0);
    defines += OneDefine("VarianceCovariance", settings.VarianceCovariance != 0);

    defines += MakeDefineInt("NumActiveTraits", static_cast<int>(traits.size()));
    defines += MakeDefine("parameter", "!T(" + QuotedTraitList(traits, false) + ")");
    defines += MakeDefine("TraitParams", TraitStructureList(traits));
    defines += MakeDefine("geno", "_subGeno" + subsetSuffix);
    defines += MakeDefine("env", "_subEnv" + subsetSuffix);
    defines += MakeDefine("mega", "_subMegaEnv" + subsetSuffix);
    return defines;
}

// The box plots of two or more traits, four to a page, each page a graph file of its own.
std::string BoxplotPages(const std::vector<std::string>& traits)
{
    std::string text;
    // Six traits give two pages: positions 0 to 3 on the first, 4 and 5 on the second.
    for (size_t first = 0; first < traits.size(); first += kTraitsPerPage)
    {
        // The integer division gives page 1 for first = 0 and page 2 for first = 4. The type is
        // long to match %ld.
        const long page = static_cast<long>(first / kTraitsPerPage + 1);
        // Written again before each page opening, so that each page has its own file:
        // traits_boxplot001.png, then traits_boxplot002.png.
        text += MakeDefine("GraphFile", FormatString("traits_%s%03ld.png", "boxplot", page));
        text += kGxEReportPageOpening;
        // Keeps a last page that is not full inside the list: with six traits and first = 4, last
        // is 6 and not 8.
        const size_t last = std::min(first + kTraitsPerPage, traits.size());
        for (size_t position = first; position < last; ++position)
        {
            // The window restarts at 5 on each page, and only that window asks for a clear, so the
            // later plots join the page instead of wiping it. The group index counts from 1 over
            // all traits: the third trait takes window 7 and _dummy_env[3].
            const int window = kFirstPageWindow + static_cast<int>(position - first);
            text += InsertedScript(
                BuildTraitBoxplotScript(traits[position], "_sub" + traits[position],
                                        FormatString("_dummy_env[%ld]", static_cast<long>(position + 1)),
                                        window, window == kFirstPageWindow));
        }
        text += kGxEReportPageClosing;
    }
    return text;
}

} // namespace

// Handles missing settings itself, so it can be called without RequireSettings.
int ReportSortTraitPosition(const CGxEReportNode& node)
{
    const GxEReportOptions* settings = node.GetSettings();
    if (settings == nullptr || settings->SortTrait.IsEmpty())
        return 1;
    const std::vector<std::string>& traits = node.GetTraitNames();
    const auto found = std::find(traits.begin(), traits.end(), settings->SortTrait.Get());
    // The distance from the start counts from 0, hence the added 1: the third trait gives 3. Of
    // duplicate names the first counts.
    return found == traits.end() ? 1 : static_cast<int>(found - traits.begin()) + 1;
}

// The template is processed here with its own defines, so callers insert finished text into the
// report.
std::string BuildTraitBoxplotScript(const std::string& trait, const std::string& dataStructure,
                                    const std::string& groupsStructure, int window, bool clear)
{
    RequireInputs({Value("trait name", trait)});

    std::string defines;
    defines += MakeDefineChoice("Clear", clear, "1", "");
    defines += MakeDefine("AddTitle", EngineStringText(trait));
    defines += MakeDefineInt("Window", window);
    // Trait holds the structure to plot, which may differ from the name shown; the name goes into
    // AddTitle.
    defines += MakeDefine("Trait", EngineStringText(dataStructure.empty() ? trait : dataStructure));
    defines += MakeDefine("Groups", groupsStructure);
    // An empty groupsStructure is allowed and gives 0, which tells the template that Groups holds
    // no name.
    defines += MakeDefineInt("HasGroups", !groupsStructure.empty() ? 1 : 0);
    defines += MakeDefineChoice("PrefixTitle", window < kFirstPageWindow, "Boxplot for ", "");
    return ProcessNodeTemplate("BuildTraitBoxplotScript", defines, kTraitBoxplotTemplate);
}

// The order of the appended parts is the order of the page. Each inserted script belongs between
// its own opening and the part that follows, so an opening and its script must be moved together.
std::string BuildGxEReportScript(const CGxEReportNode& node, CGxEReportStatements& statements,
                                 const std::string& trait, int index, const std::string& folder,
                                 const std::string& timeStamp, const std::string& projectName)
{
    const GxEReportOptions& settings = RequireSettings(node);
    const std::vector<std::string>& traits = node.GetTraitNames();
    const int traitCount = static_cast<int>(traits.size());
    const int sortPosition = ReportSortTraitPosition(node);
    const bool ascending = settings.SortAscending != 0;
    // A whole-pipeline run passes no trait; a run of one trait draws its box plot all the same.
    const std::string boxplotTrait = trait.empty() && traits.size() == 1 ? traits.front() : trait;

    // The defines must precede the template parts that use them. Passing boxplotTrait instead of
    // trait also fills the trait define in a run of one trait.
    std::string text = ReportDefines(node, settings, boxplotTrait, index, folder, timeStamp, projectName);
    text += kGxEReportHead;
    text +=
        InsertedScript(statements.BuildSummaryStatisticsScript("_savesummary", traitCount, "_tsenvironlab"));
    text += kGxEReportBoxplotOpening;
    // A whole run of several traits inserts nothing here. Window 1 is below the first page window,
    // so this plot gets the "Boxplot for " prefix that the page plots lack.
    if (!boxplotTrait.empty())
        text += InsertedScript(
            BuildTraitBoxplotScript(boxplotTrait, "_sub" + boxplotTrait, "_dummy_env[1]", 1, true));
    text += kGxEReportBoxplotClosing;
    text += BoxplotPages(traits);
    text += kGxEReportBestModelOpening;
    text += InsertedScript(statements.BuildBestModelScript("_selmodel", traitCount));
    text += kGxEReportSuperiorityOpening;
    // The three stability tables share the sort trait, direction and number of genotypes; only the
    // caption and the table name differ.
    text += InsertedScript(statements.BuildStabilityTableScript("Stability superiority measure coefficients",
                                                                "_stability", sortPosition, traitCount,
                                                                ascending, settings.NumberBest));
    text += kGxEReportStaticOpening;
    text += InsertedScript(statements.BuildStabilityTableScript("Static stability measure coefficients",
                                                                "_wstatic", sortPosition, traitCount,
                                                                ascending, settings.NumberBest));
    text += kGxEReportWrickeOpening;
    // The caption is passed as plain text with its single apostrophe. Doubling it here as well
    // would double it twice, since the table builder in nodes/gxe_report_table_scripts.cpp already
    // does so.
    text += InsertedScript(statements.BuildStabilityTableScript("Wricke's ecovalence stability coefficients",
                                                                "_wricke", sortPosition, traitCount,
                                                                ascending, settings.NumberBest));
    text += kGxEReportTraitSections;
    // The defines argument is empty because the defines already stand inside the text, at its head
    // and before each box plot page.
    return ProcessNodeTemplate("BuildGxEReportScript", std::string(), text);
}

std::string BuildGxEReportScriptR(const CGxEReportNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile,
                                  const std::string& projectName, const std::string& javaFolder)
{
    const GxEReportOptions& settings = RequireSettings(node);
    const std::vector<std::string>& traits = node.GetTraitNames();
    const ReportSections sections = SelectedSections(settings);

    std::string defines;
    defines += MakeDefine("trait", EscapeForR(trait));
    // The index counts from 1: with three traits only index 3 sets the flag, and an index outside
    // the list leaves it unset.
    defines += MakeDefineFlag("lastTrait", index == static_cast<int>(traits.size()));
    defines += MakeDefineFlag("bNbest", settings.NumberBest != 0);
    defines += MakeDefine("Parameter", "c(" + QuotedTraitList(traits, true) + ")");
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("Envs", EscapeForR(node.GetEnvironmentFactor()));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("ProjectName", EscapeForR(projectName));
    // The quotes are added here because NA must stand bare to be R's missing value; in quotes it
    // would be a text.
    defines +=
        MakeDefine("JavaFolder", javaFolder.empty() ? std::string("NA") : "'" + EscapeForR(javaFolder) + "'");
    defines += MakeDefineChoice("SortOrder", settings.SortAscending != 0, "ascending", "descending");
    defines += MakeDefineFormat("iPos", "%ld", static_cast<long>(ReportSortTraitPosition(node)));
    defines += MakeDefineFormat("NBest", "%ld", static_cast<long>(settings.NumberBest));
    // R needs a logical constant in either case, so an unselected section is written as FALSE and
    // not left empty as in the engine defines.
    defines += MakeDefineChoice("Finlay", sections.finlay, "TRUE", "FALSE");
    defines += MakeDefineChoice("GGEBiplot", sections.ggeBiplot, "TRUE", "FALSE");
    defines += MakeDefineChoice("AMMI", sections.ammi, "TRUE", "FALSE");
    defines += MakeDefineChoice("VarianceCovariance", settings.VarianceCovariance != 0, "TRUE", "FALSE");
    return ProcessNodeTemplate("BuildGxEReportScriptR", defines, kGxEReportRTemplate);
}
