/*
 * Builds the engine scripts of the marker quality control node from its settings. A builder first
 * calls RequireSettings, which stops the build when the node has none, then appends its defines to
 * one string and hands that with a fixed template to ProcessNodeTemplate. The conditions under
 * which defines are made mirror the #if lines of the templates, and the structure names given
 * here, such as _segregation, stand literally in the template text, so both sides have to change
 * together.
 */
#include "nodes/marker_qc_scripts.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "engine/keyword_table.h"
#include "engine/template_defines.h"
#include "nodes/marker_import_scripts.h"
#include "nodes/marker_qc_templates.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <algorithm>

namespace
{

// Token numbers of the print keywords of QMKDIAGNOSTICS in the engine's keyword table.
constexpr int kTokenSummary = 1602;
constexpr int kTokenMissingValues = 1021;

// The reference leads to the object behind the node's own pointer, not to a copy.
// ThrowMissingSettings has to leave by an exception, since the pointer is dereferenced straight
// after it.
const QualityControlMarkerOptions& RequireSettings(const CQualityControlMarkerNode& node)
{
    const QualityControlMarkerOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

std::string SortDirection(std::int32_t direction)
{
    if (direction == 0)
        return "ascending";
    if (direction == 1)
        return "descending";
    // A value other than 0 or 1 is no error: it gets the same StarText(1) that stands for an empty
    // list of print options.
    return StarText(1);
}

// The chromosome selection comes from the project file and is written into the plot statement
// unquoted, so only the characters of chromosome names and list separators may pass.
std::string RequireChromosomeList(const QualityControlMarkerOptions& settings)
{
    const std::string& text = settings.SubsetGroups.Get();
    // Fixed character ranges keep the test independent of the locale. An empty text passes, as
    // all_of is true for an empty range; "1A, 2B" passes too, while "1;2" is refused for its
    // semicolon.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c)
                                   {
                                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                              (c >= 'a' && c <= 'z') || c == ',' || c == ' ' || c == '.' ||
                                              c == '_';
                                   });
    if (!plain)
        ThrowRefusedValue(Setting("Subset linkage groups in plots"), text);
    return FormatListValue(text);
}

} // namespace

std::string BuildMarkerDiagnosticsScript(const CQualityControlMarkerNode& node, const std::string& trait)
{
    const QualityControlMarkerOptions& settings = RequireSettings(node);
    const std::int32_t population = node.GetPopulationType();
    const bool subset = settings.SubsetMissing != 0;
    const bool frequencies = settings.AlleleFrequency != 0;
    const bool isCP = population == CQTLPopulation::eCP;
    const bool isAMP = population == CQTLPopulation::eAMP;

    std::vector<std::string> printOptions;
    if (settings.TableDensity != 0)
        printOptions.push_back(KeywordText(kTokenSummary));
    if (settings.ShowMissing != 0)
        printOptions.push_back(KeywordText(kTokenMissingValues));

    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Genotypes", node.GetGenotypeFactor());
    defines += MakeDefineFlag("Subset", subset);
    // With both print settings on, the value is the two keywords joined by a comma, summary token
    // first; with neither, the list would be empty, so StarText(1) takes its place.
    defines += MakeDefine("PrintOpts", printOptions.empty() ? StarText(1) : JoinStrings(printOptions, ","));
    defines += MakeDefineReal("GenMissing", settings.GenotypeMissingPercent);
    defines += MakeDefineReal("MKMissing", settings.MarkerMissingPercent);
    defines += MakeDefineReal("MKExtreme", settings.MarkerExtreme);
    defines += MakeDefineReal("FreqLevel", settings.FrequencySignificance);
    defines += MakeDefineInt("Frequencies", frequencies ? 1 : 0);
    defines += MakeDefine("PopType", PopulationTypeKeyword(population));
    // The template names DirOpt, Generations, Parents, GenCheck and Summary in its first statement
    // whatever the settings are. Where a condition here leaves the define out, the result rests on
    // how ProcessNodeTemplate treats a name without a define.
    if (frequencies && !isCP && !isAMP)
        defines += MakeDefine("DirOpt", SortDirection(settings.FrequencyDirection));
    if (population == CQTLPopulation::eRIL)
        defines += MakeDefineInt("Generations", node.GetGenerations());
    if (!isAMP)
    {
        defines += MakeDefine("Parents", "m_parent");
        defines += MakeDefine("IDParents", "m_parentid");
    }
    if (subset)
    {
        // QMKDIAGNOSTICS saves its verdicts under these two names, and the template's SUBSET
        // statements read them back as conditions.
        defines += MakeDefine("GenCheck", "_subgenotype");
        defines += MakeDefine("MKCheck", "_submarker");
    }
    if (frequencies && !isCP)
        defines += MakeDefine("Summary", "_segregation");
    // The function's own name is passed on through __func__, so renaming the function changes that
    // argument as well.
    return ProcessNodeTemplate(__func__, defines, kMarkerDiagnosticsTemplate);
}

std::string BuildGeneticMapPlotScript(const CQualityControlMarkerNode& node)
{
    const QualityControlMarkerOptions& settings = RequireSettings(node);
    std::string defines;
    defines += MakeDefineChoice("Orientation", settings.MapVertical != 0, "vertical", "horizontal");
    defines += MakeDefine("Dchromosomes", RequireChromosomeList(settings));
    return ProcessNodeTemplate(__func__, defines, kGeneticMapPlotTemplate);
}

std::string BuildMarkerScoresPlotScript(const CQualityControlMarkerNode& node, std::int32_t populationType)
{
    const QualityControlMarkerOptions& settings = RequireSettings(node);
    const bool isAMP = node.GetPopulationType() == CQTLPopulation::eAMP;
    std::string defines;
    defines += MakeDefineChoice("PlotOption", settings.GenotypePlotAll != 0, "all", "missing");
    defines += MakeDefine("Dchromosomes", RequireChromosomeList(settings));
    // A bound of zero or less counts as not set and gets no define: lower 5 with upper 0 gives
    // Lower as 5 and no Upper. The cast to long matches the %ld format.
    if (settings.SubsetLower > 0)
        defines += MakeDefineFormat("Lower", "%ld", long(settings.SubsetLower));
    if (settings.SubsetUpper > 0)
        defines += MakeDefineFormat("Upper", "%ld", long(settings.SubsetUpper));
    // The population type enters twice: the argument supplies this keyword, while the node's own
    // type decides below whether parents are named.
    defines += MakeDefine("Population", PopulationTypeKeyword(populationType));
    // Unlike in the diagnostics script, the parent defines are made for the eAMP type too, with an
    // empty value.
    defines += MakeDefineChoice("ParentsParam", !isAMP, "m_parent", "");
    defines += MakeDefineChoice("ParentsIDParam", !isAMP, "m_parentid", "");
    return ProcessNodeTemplate(__func__, defines, kMarkerScoresPlotTemplate);
}
