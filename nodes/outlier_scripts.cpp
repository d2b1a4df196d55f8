/*
 * Builds four engine scripts about outlying values of a trait by filling defines for their
 * templates. The detection and residual scripts share DesignColumnDefines, which pairs column
 * headings with data columns so that an unnamed factor vanishes from both. The scripts that take a
 * list of unit numbers go through RequireUnitNumbers before they make a define, because that list
 * enters the script as it is.
 */
#include "nodes/outlier_scripts.h"

#include "core/design.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "engine/template_defines.h"
#include "nodes/outlier_templates.h"
#include "nodes/script_values.h"

#include <string_view>
#include <vector>

namespace
{

// A design column of the outlier files: its heading define and value, its data define.
struct DesignColumn
{
    const char* headingDefine;
    // The leading comma is part of the text, so that the heading can follow another list item and
    // an empty value leaves no stray comma.
    const char* heading;
    const char* dataDefine;
};

constexpr DesignColumn kEntryColumn = {"EntryName", ",'Entry'", "Entry"};
// Row i describes entry i of DesignFactors, with nothing but the position to link them; a change
// of order or length in one must be made in the other.
constexpr DesignColumn kDesignColumns[] = {
    {"PlotNoName", ",'PlotNo'", "PlotNo"},
    {"ReplicatesName", ",'Replicate'", "Replicates"},
    {"SubBlocksName", ",'SubBlocks'", "SubBlocks"},
    {"RowName", ",'Row'", "Row"},
    {"ColName", ",'Column'", "Col"},
    {"RowPosName", ",'RowPosition'", "RowPos"},
    {"ColPosName", ",'ColPosition'", "ColPos"},
};

std::vector<std::string> DesignFactors(const CDesign& design)
{
    // GetBlocks stands third to meet the SubBlocks row of the table.
    return {design.GetPlotNo(),  design.GetReplicates(), design.GetBlocks(), design.GetRows(),
            design.GetColumns(), design.GetRowPos(),     design.GetColPos()};
}

// The eight heading defines, then the eight data defines; an unnamed factor gives both an empty
// value. The entry column holds the genotype level texts that the script forms (_entryName).
std::string DesignColumnDefines(const CGenotypes& genotypes, const CDesign& design)
{
    const bool hasEntry = !genotypes.GetEntry().empty();
    const std::vector<std::string> factors = DesignFactors(design);
    std::string headings = MakeDefine(kEntryColumn.headingDefine, hasEntry ? kEntryColumn.heading : "");
    // The data value is the fixed name _entryName, not the name from GetEntry, which just decides
    // whether the column appears.
    std::string data = MakeDefine(kEntryColumn.dataDefine, hasEntry ? ",_entryName" : "");
    // The bound comes from factors while the index also reads kDesignColumns, so a factor added
    // without a table row would read past the array. With rows named "R", i = 3 gives RowName as
    // ,'Row' and Row as ,R; with no name both are empty.
    for (std::size_t i = 0; i < factors.size(); ++i)
    {
        const bool named = !factors[i].empty();
        headings += MakeDefine(kDesignColumns[i].headingDefine, named ? kDesignColumns[i].heading : "");
        data += MakeDefine(kDesignColumns[i].dataDefine, named ? "," + factors[i] : "");
    }
    return headings + data;
}

// The unit numbers become an engine list as they are, so they may hold nothing but numbers.
void RequireUnitNumbers(const std::string& trait, const std::string& unitNumbers)
{
    // This has to come before the character test, which an empty list would pass.
    RequireInputs({Value("trait name", trait), Value("list of units set missing", unitNumbers)});
    // Digits, commas and blanks pass, as in "3, 17". A range such as "1...5" is refused for its
    // dots, and a negative number for its sign.
    if (unitNumbers.find_first_not_of("0123456789, ") != std::string::npos)
        ThrowRefusedValue(Value("list of units set missing"), unitNumbers);
}

std::string Heading(const std::string& factor, const char* heading)
{
    return factor.empty() ? std::string() : std::string(heading);
}

} // namespace

std::string BuildOutlierDetectionScript(const std::string& trait, const CGenotypes& genotypes,
                                        const CDesign& design, const std::string& csvPath)
{
    std::string defines;
    defines += MakeDefine("trait", trait);
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += DesignColumnDefines(genotypes, design);
    // The path stands inside an engine string and is therefore converted, while the trait and
    // factor names above are passed on unchanged.
    defines += MakeDefine("file", EngineStringText(csvPath));
    return ProcessNodeTemplate("BuildOutlierDetectionScript", defines, kOutlierDetectionTemplate);
}

std::string BuildResidualOutlierScript(const std::string& trait, const CGenotypes& genotypes,
                                       const CDesign& design, const std::string& csvPath,
                                       std::int32_t traitIndex)
{
    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += DesignColumnDefines(genotypes, design);
    defines += MakeDefine("file", EngineStringText(csvPath));
    // Besides the template, this index is what sets the residual script's defines apart from those
    // of the detection script.
    defines += MakeDefineInt("Index", traitIndex);
    return ProcessNodeTemplate("BuildResidualOutlierScript", defines, kResidualOutlierTemplate);
}

std::string BuildMissingValueListScript(const std::string& trait, std::int32_t traitIndex,
                                        const std::string& unitNumbers, const CDesign& design,
                                        const CGenotypes& genotypes)
{
    RequireUnitNumbers(trait, unitNumbers);
    std::string defines;
    defines += MakeDefine("trait", trait);
    defines += MakeDefine("unitnumbers", unitNumbers);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("Genotypes", genotypes.GetName());
    // Here the factors are passed as bare names without a leading comma, and Entry is the factor
    // itself rather than _entryName. The row and column positions are not part of this script.
    defines += MakeDefine("Entry", genotypes.GetEntry());
    defines += MakeDefine("PlotNo", design.GetPlotNo());
    defines += MakeDefine("Replicates", design.GetReplicates());
    defines += MakeDefine("SubBlocks", design.GetBlocks());
    defines += MakeDefine("Row", design.GetRows());
    defines += MakeDefine("Col", design.GetColumns());
    // These headings carry their comma at the end, so they stand before another item, unlike those
    // in kDesignColumns. Some texts differ as well, such as 'Plot No.' for 'PlotNo', so the table
    // cannot be used in their place.
    defines += MakeDefine("EntryName", Heading(genotypes.GetEntry(), "'Entry',"));
    defines += MakeDefine("PlotNoName", Heading(design.GetPlotNo(), "'Plot No.',"));
    defines += MakeDefine("ReplicatesName", Heading(design.GetReplicates(), "'Replicate',"));
    defines += MakeDefine("SubBlocksName", Heading(design.GetBlocks(), "'SubBlock',"));
    defines += MakeDefine("RowName", Heading(design.GetRows(), "'Row',"));
    defines += MakeDefine("ColName", Heading(design.GetColumns(), "'Column',"));
    return ProcessNodeTemplate("BuildMissingValueListScript", defines, kMissingValueListTemplate);
}

std::string BuildOutlierUnitsExportScript(const std::string& csvPath, const std::string& environmentFactor,
                                          const CEnvironment& environment, const std::string& trait,
                                          const std::string& plotNumberFactor, const std::string& unitNumbers)
{
    RequireUnitNumbers(trait, unitNumbers);
    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Unitnumbers", unitNumbers);
    defines += MakeDefine("Environments", environmentFactor);
    // The environment's name is a value to be written as text and is converted for that; the
    // environment factor above is an identifier and stays as it is.
    defines += MakeDefine("EnvironmentName", EngineStringText(environment.GetName()));
    defines += MakeDefine("Filename", EngineStringText(csvPath));
    // No check is made on this name, so an empty one gives an empty define.
    defines += MakeDefine("PlotNo", plotNumberFactor);
    return ProcessNodeTemplate("BuildOutlierUnitsExportScript", defines, kOutlierUnitsExportTemplate);
}
