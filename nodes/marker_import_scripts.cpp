/*
 * Builds the marker import and the trait export, and formats lists that the user typed. The import
 * leaves a setting empty or undefined where the file layout does not need it, so most of its code
 * decides what to name. The export lays its columns out as BuildFlapjackTraitFileScript reads
 * them: environment, genotype, then traits.
 */
#include "nodes/marker_import_scripts.h"

#include "core/text_conversion.h"
#include "core/traits.h"
#include "engine/template_defines.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/script_values.h"

#include <algorithm>
#include <string_view>

namespace
{

constexpr std::int32_t kAmpPopulation = 6;

constexpr std::string_view kMarkerImportTemplate =
    "QIMPORT [PRINT=catalogue,errorreport; POPULATIONTYPE=<Population>; MISSING=<Missing>; "
    "SEPARATOR=<Separator>; ASEPARATOR=<ASeparator>; MKREMOVE=<RemoveMarkers>] FILENAME='<GenoFilename>'; "
    "MAPFILENAME=<MapFilename>; MKSCORES=m_scores; CHROMOSOMES=<LinkageGroups>; POSITIONS=<MarkerPositions>; "
    "MKNAMES=m_names; IDMGENOTYPES=m_id; PARENTS=<Parents>; IDPARENTS=<IDParents>\n";

// The environment name is repeated once per unit: with 3 genotype values, !T(3('E1')) fills a
// column of three. DATA and COLUMNS pair up by position, so both must list the same items in the
// same order.
constexpr std::string_view kExportCsvTemplate = R"(CALCULATE _nvenviron=NVALUES(<Genotypes>)
EXPORT [PRINT=*; OUTFILE='<Filename>'; METHOD=<Method>; PLAINNAMES=yes; CSVOPTIONS=pack,noquotes; MISSING=''; COLMATCH=name] DATA=!T(#_nvenviron('<EnvironName>')),<Genotypes>,<Traits>; COLUMNS='Environments','<Genotypes>',<QuotedTraits>
)";

// The character as an engine string; a character of 0 names nothing.
std::string QuotedCharacter(char c)
{
    // An empty result leaves the setting unnamed, as for a default value.
    return c == '\0' ? std::string() : EngineListItem(std::string(1, c));
}

} // namespace

std::string BuildMarkerImportScript(const std::string& genotypeFile, const std::string& mapFile,
                                    std::int32_t form, std::int32_t populationCode, char missingValue,
                                    char separator, const std::string& alleleSeparator,
                                    bool removeErrorMarkers)
{
    const bool flapjack = form == kMarkerFormFlapjack;
    const bool hasMap = !mapFile.empty();

    // The whole || expression is the condition, so a MapQTL file names no missing value whatever
    // character is passed.
    const std::string missing =
        form == kMarkerFormMapQtl || missingValue == '-' ? std::string() : QuotedCharacter(missingValue);
    const std::string separatorText =
        flapjack && separator != '\t' ? QuotedCharacter(separator) : std::string();
    std::string alleles;
    if (flapjack)
    {
        // An empty separator is written out as '', because leaving the setting out would stand for
        // the usual "/".
        if (alleleSeparator.empty())
            alleles = "''";
        else if (alleleSeparator[0] != '/')
            alleles = EngineListItem(alleleSeparator);
    }

    std::string defines;
    defines += MakeDefine("GenoFilename", EngineStringText(ToForwardSlashes(genotypeFile)));
    if (hasMap)
        defines += MakeDefine("MapFilename", EngineListItem(ToForwardSlashes(mapFile)));
    // The structures are named only for populations with parents; code 6 leaves both settings
    // without a define.
    if (populationCode != kAmpPopulation)
    {
        defines += MakeDefine("Parents", "m_parent");
        defines += MakeDefine("IDParents", "m_parentid");
    }
    // An R/QTL file carries its own map, so its linkage groups and positions are named even when
    // mapFile is empty.
    if (hasMap || form == kMarkerFormRqtl)
    {
        defines += MakeDefine("LinkageGroups", "m_linkage");
        defines += MakeDefine("MarkerPositions", "m_positions");
    }
    defines += MakeDefine("Population", PopulationTypeKeyword(populationCode));
    defines += MakeDefine("Missing", missing);
    defines += MakeDefine("Separator", separatorText);
    defines += MakeDefine("ASeparator", alleles);
    if (flapjack && removeErrorMarkers)
        defines += MakeDefine("RemoveMarkers", "yes");
    return ProcessNodeTemplate("BuildMarkerImportScript", defines, kMarkerImportTemplate);
}

std::string BuildExportCsvScript(const std::string& csvFile, const std::string& genotypes,
                                 const std::string& environmentName, const CTraits& traits, bool append)
{
    RequireInputs({Value("trait CSV file", csvFile), Value("genotype factor", genotypes),
                   Value("environment name", environmentName)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(csvFile));
    defines += MakeDefine("Genotypes", genotypes);
    // The same active traits are formatted twice, once as identifiers for DATA and once in quotes
    // as column names.
    defines += MakeDefine("Traits", traits.FormatActiveList(true, false));
    defines += MakeDefine("QuotedTraits", traits.FormatActiveList(true, true));
    defines += MakeDefine("EnvironName", EngineStringText(environmentName));
    defines += MakeDefine("Method", append ? "append" : "overwrite");
    return ProcessNodeTemplate("BuildExportCsvScript", defines, kExportCsvTemplate);
}

std::string FormatListValue(const std::string& text)
{
    if (text.empty() || text.find(',') == std::string::npos)
        return text;
    // "1,2,3" becomes "!(1,2,3)" and "A,B" becomes "!T(A,B)". A decimal point or a minus sign is
    // not in the accepted set, so "1.5,2" is written as the text list "!T(1.5,2)".
    const bool numbers = std::all_of(text.begin(), text.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == ' '; });
    return (numbers ? "!(" : "!T(") + text + ")";
}
