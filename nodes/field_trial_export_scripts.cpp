/*
 * Builds the script that exports the results of one trait, in an engine and an R form. The engine
 * builder checks the excluded-trait list, derives the sibling file names and the trial label, and
 * passes everything to the template as defines. Calls are linked through the trait index: index 1
 * selects overwriting and higher ones appending, so the script for the first trait has to run
 * before the others. Free text is escaped for the target language, while factor names used as
 * identifiers go in bare.
 */
#include "nodes/field_trial_export_scripts.h"

#include "core/exceptions.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/field_trial_export_templates.h"
#include "nodes/script_values.h"

#include <algorithm>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ,'A','B''s' and the empty text pass: each heading one engine string (quotes doubled inside)
// after a comma, with no comma or line break inside, so that the comma count is the heading
// count and nothing but headings reaches the statement.
bool IsExcludedTraitList(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        // A lone comma at the end fails here too, because compare then sees one character against
        // two. After a closing quote this test also refuses stray text, as in ,'A'x.
        if (text.compare(pos, 2, ",'") != 0)
            return false;
        pos += 2;
        for (;;)
        {
            // The text ended inside a heading, so its closing quote is missing.
            if (pos >= text.size())
                return false;
            const char c = text[pos++];
            if (c == ',' || c == '\n' || c == '\r')
                return false;
            if (c != '\'')
                continue;
            // A doubled quote belongs to the heading and both characters are skipped; a single one
            // closes it. In ,'B''s' the scan passes B, the pair and s, then stops at the last
            // quote.
            if (pos < text.size() && text[pos] == '\'')
            {
                ++pos;
                continue;
            }
            break;
        }
    }
    return true;
}

// The genotype column heading of the TVX means file; a blank before the closing quote when the
// entry column has the same name, so that the two headings differ.
std::string TvxGenotypeHeading(const CGenotypes& genotypes)
{
    std::string heading = QuoteForEngine(genotypes.GetName());
    // The insertion point relies on the quoted text ending in its closing quote: 'Geno' becomes
    // 'Geno ' when the entry column is also called Geno.
    if (genotypes.GetEntry() == genotypes.GetName())
        heading.insert(heading.size() - 1, " ");
    return heading;
}

} // namespace

// Accepts plain decimals with an optional leading sign, such as 12, -1.5, .5 and 5., and refuses
// blanks, exponents such as 1e5 and a second point. The engine script builder uses it to tell a
// numeric trial from a named one.
bool IsNumericText(std::string_view text)
{
    if (text.empty())
        return false;
    const char first = text[0];
    if (!IsDigit(first) && first != '.' && first != '-' && first != '+')
        return false;
    if (text.size() == 1)
        return IsDigit(first);
    // The loop starts at the second character, so a leading point is counted here; .5.1 thus
    // reaches two and is refused.
    int points = first == '.' ? 1 : 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == '.')
            ++points;
        else if (!IsDigit(text[i]))
            return false;
    }
    return points <= 1;
}

// Replaces everything from the last dot: results.csv gives results.xlsx. Without a dot, rfind
// returns npos, substr keeps the whole name and the extension is added.
std::string ExportWorkbookFile(const std::string& outputFile)
{
    // Cut by hand: the path helpers would also turn backslashes into slashes.
    return outputFile.substr(0, outputFile.rfind('.')) + ".xlsx";
}

std::string ExportSummaryFile(const std::string& outputFile, const std::string& fileName)
{
    // Either kind of slash counts, and the last one stays in the result: C:\out\res.csv with
    // SummaryRaw.csv gives C:\out\SummaryRaw.csv. A bare file name yields just the summary name.
    const size_t separator = outputFile.find_last_of("/\\");
    if (separator == std::string::npos)
        return fileName;
    return outputFile.substr(0, separator + 1) + fileName;
}

std::string BuildExportFieldTrialScript(const CExportFieldTrialResultsNode& node, const std::string& trait,
                                        int traitIndex)
{
    const std::string& excludedTraits = node.GetExcludedTraits();
    // The list enters the script as it stands, without escaping, so it has to pass this check
    // before it is counted or used.
    if (!IsExcludedTraitList(excludedTraits))
        ThrowRefusedValue(Value("list of traits without values"), excludedTraits);
    const CGenotypes& genotypes = node.GetGenotypes();
    const std::string& outputFile = node.GetOutputCsvPath();

    std::string trial;
    // Uses the same condition as HasTVXSummary below, so the trial stays empty when no summary is
    // written. The trial instance takes precedence and the environment name stands in for an empty
    // one.
    if (!node.GetSummaryFile().empty() && !node.GetEnvironmentFactor().empty())
        trial = node.GetTrialInstance().empty() ? node.GetEnvironmentName() : node.GetTrialInstance();
    const long excludedCount =
        static_cast<long>(std::count(excludedTraits.begin(), excludedTraits.end(), ','));

    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineFormat("index", "%ld", static_cast<long>(traitIndex));
    // Trait indexes count from 1, so the first trait gives 0 here.
    defines += MakeDefineFormat("IndexMinus1", "%ld", static_cast<long>(traitIndex) - 1);
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += MakeDefine("EnvName", EngineStringText(node.GetEnvironmentName()));
    defines += MakeDefine("HasTVX", node.GetTvxOutputFile().empty() ? "0" : "1");
    defines += MakeDefine("OutFilename", EngineStringText(outputFile));
    defines += MakeDefine("XlsxOutFilename", EngineStringText(ExportWorkbookFile(outputFile)));
    defines +=
        MakeDefine("SummaryRawFilename", EngineStringText(ExportSummaryFile(outputFile, "SummaryRaw.csv")));
    defines += MakeDefine("SummaryGeneticFilename",
                          EngineStringText(ExportSummaryFile(outputFile, "SummaryGenetic.csv")));
    defines += MakeDefine("Heritability", "_heritability");
    defines += MakeDefine("Trial", EngineStringText(trial));
    defines += MakeDefineChoice("IsTrialInstanceNumber", IsNumericText(trial), "1", "");
    defines += MakeDefine("TVXSummaryFilename", EngineStringText(node.GetSummaryFile()));
    defines += MakeDefine("ExportMethod", traitIndex > 1 ? "append" : "overwrite");
    defines += MakeDefine("TVXEnvironments", EngineStringText(node.GetEnvironmentFactor()));
    defines += MakeDefineInt(
        "HasTVXSummary", (!node.GetSummaryFile().empty() && !node.GetEnvironmentFactor().empty()) ? 1 : 0);
    defines += MakeDefineChoice("HasExcludedTraits", !excludedTraits.empty(), "1", "");
    defines += MakeDefine("ExcludeTraits", excludedTraits);
    defines += MakeDefine("TVXOutputFilename", EngineStringText(node.GetTvxOutputFile()));
    defines += MakeDefine("EntryName", EngineStringText(genotypes.GetEntry()));
    defines += MakeDefineFormat("CountExcludedTraits", "%ld", excludedCount);
    defines += MakeDefine("SBS", "#_saveTVXsummary");
    defines += MakeDefine("GenotypesName", TvxGenotypeHeading(genotypes));
    defines += MakeDefineChoice("HasEntryNumber", !genotypes.GetEntry().empty(), "1", "");
    defines += MakeDefineReal("LSDLevel", node.GetLsdLevel());
    // The tester name alone decides this flag; the line and tester names are defined either way,
    // possibly empty.
    defines += MakeDefineChoice("LxT", !genotypes.GetTester().empty(), "1", "");
    defines += MakeDefine("Lines", genotypes.GetLine());
    defines += MakeDefine("Testers", genotypes.GetTester());
    return ProcessNodeTemplate("BuildExportFieldTrialScript", defines, kExportFieldTrialTemplate);
}

// The trait name is ignored, as the R script identifies the trait by its index. The folder and
// both file paths are escaped because they go into R string literals.
std::string BuildExportFieldTrialScriptR(const CExportFieldTrialResultsNode& node, const std::string&,
                                         int traitIndex, const std::string& dataStoreFile,
                                         const std::string& workFolder)
{
    std::string defines;
    defines += MakeDefineFormat("index", "%ld", static_cast<long>(traitIndex));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("PredFilename", EscapeForR(node.GetOutputCsvPath()));
    return ProcessNodeTemplate("BuildExportFieldTrialScriptR", defines, kExportFieldTrialRTemplate);
}
