/*
 * Writes the scripts that bring a data file into the engine or into R, from the file name and
 * column list held by an import node. The builders check their required inputs, sort the columns
 * into the lists their template needs, collect the defines and process the template. Engine sheet
 * imports then append follow-up statements obtained through the CImportFollowUpScripts argument,
 * which work on the structures the import has just made. The R imports put everything into one
 * template, with helpers here supplying the defines that several of them share. Engine text and R
 * text are escaped by different functions, which must not be exchanged.
 */
#include "nodes/data_import_scripts.h"

#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_import_templates.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/script_values.h"

namespace
{

// What the refusal of a name holding a control character calls it.
constexpr const char* kColumnItem = "column name of the data file";
constexpr const char* kDataFileItem = "data file name";

// The selected columns as R strings: all of them, the factors, the others.
struct RColumnLists
{
    // Holds the names of both other lists together, in the node's column order.
    std::string select;
    std::string factors;
    std::string numerics;
};

// A selected factor Geno, a selected variate Yield and an unselected Notes give the lists
// Geno,Yield for select, Geno for factors and Yield for numerics. Whatever is not a factor counts
// as numeric here.
RColumnLists MakeRColumnLists(const std::vector<CColumnSpec>& columns)
{
    std::vector<std::string> all;
    std::vector<std::string> factors;
    std::vector<std::string> numerics;
    for (const CColumnSpec& column : columns)
    {
        if (!column.IsSelected())
            continue;
        all.push_back(column.GetName());
        (column.IsFactor() ? factors : numerics).push_back(column.GetName());
    }
    // The three strings fill RColumnLists by position. Reordering its members without reordering
    // this line would still compile and would swap the lists.
    return {FormatRNameList(all), FormatRNameList(factors), FormatRNameList(numerics)};
}

// The genotype and design defines that both single-environment R imports start with.
std::string RDesignDefines(const CGenotypes& genotypes, const RImportDesignFactors& design)
{
    std::string defines;
    // The genotype name is written as a plain R string, not through ROptionalFactor as the design
    // factors are, so the NA form is not available for it.
    defines += MakeDefine("Genotypes", RStringItem(genotypes.GetName()));
    defines += MakeDefine("Lines", ROptionalFactor(genotypes.GetLine()));
    defines += MakeDefine("Testers", ROptionalFactor(genotypes.GetTester()));
    defines += MakeDefine("Reps", ROptionalFactor(design.replicates));
    defines += MakeDefine("Subblocks", ROptionalFactor(design.subBlocks));
    defines += MakeDefine("Rows", ROptionalFactor(design.rows));
    defines += MakeDefine("Columns", ROptionalFactor(design.columns));
    defines += MakeDefine("RowPos", ROptionalFactor(design.rowPositions));
    defines += MakeDefine("ColPos", ROptionalFactor(design.columnPositions));
    defines += MakeDefine("Trial", ROptionalFactor(design.trial));
    // The comma belongs to the value, so the template can place it straight after the last item of
    // an R list. Without a trial nothing is added, whereas the Trial define above still needs a
    // value and becomes NA.
    defines +=
        MakeDefine("ItemTrial", design.trial.empty() ? std::string() : "," + RStringItem(design.trial));
    return defines;
}

// The defines by which an R import reads the data file under the program's column names. The
// program lists a file's columns under names of its own rules ("Plant height" becomes
// "Plant_height"), while R reads the headings as written; when the node lists every column of
// the file in its order, the script gives the file's columns the program's names by place and
// writes them to a copy in the working folder, which the reader then reads and the script then
// removes, so that the data
// store and every later script hold the names the program shows. Otherwise the file is read as
// it is.
std::string FileColumnRenamingDefines(const CImportNode& node)
{
    const bool rename = node.ListsEveryFileColumn();
    std::vector<std::string> names;
    // Unselected columns are included because the renaming goes by place. If the second of A, B
    // and C were left out, the file's second column would be called C.
    for (const CColumnSpec& column : node.GetColumns())
        names.push_back(column.GetName());
    std::string defines;
    defines += MakeDefineInt("RenameFileColumns", rename ? 1 : 0);
    defines += MakeDefine("FileColumnNames", rename ? FormatRNameList(names) : std::string());
    defines += MakeDefineInt("FileColumnCount", static_cast<int>(names.size()));
    // The reader must follow the same switch as the renaming: the copy exists only when the script
    // has renamed the columns, and otherwise the original path is read.
    defines += MakeDefine("ReadFile",
                          rename ? std::string("tnamedcolumns.csv") : EscapeForR(node.GetDataFileName()));
    return defines;
}

// The file name is checked before the columns, so with both missing the error is about the file.
void RequireFileAndColumns(const CImportNode& node)
{
    RequireInputs({Value("data file", node.GetDataFileName())});
    RequireItems(node.GetColumns(), Value("list of columns to import"));
}

} // namespace

std::string CImportFollowUpBuilders::BuildStoreScript(const std::string& dataStoreFile,
                                                      const std::vector<std::string>& names,
                                                      const std::string& testName)
{
    // The leading :: is needed. Inside this class the plain name finds the member itself, which
    // takes the same arguments, and the call would recurse without end.
    return ::BuildStoreScript(dataStoreFile, names, testName);
}

std::string CImportFollowUpBuilders::BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns,
                                                                      bool useIsave)
{
    // Qualified for the same reason as the call in BuildStoreScript: it must reach the free
    // function and not this member.
    return ::BuildAllMissingTraitsCheckScript(columns, useIsave);
}

// The node's own selection is not consulted, so a column the user left unselected is still listed
// for the check. From "_C2", Geno and Yield the result is Geno and Yield, both marked as selected.
std::vector<CColumnSpec> GetEmptyCheckColumns(const CImportNode& node)
{
    std::vector<CColumnSpec> columns;
    for (const CColumnSpec& column : node.GetColumns())
    {
        const std::string& name = column.GetName();
        // The test is on the prefix alone, so a heading such as "_Count" is skipped as well.
        if (name.empty() || name.starts_with("_C"))
            continue;
        columns.emplace_back(name, column.IsFactor() ? CColumnSpec::eFactor : CColumnSpec::eVariate, true);
    }
    return columns;
}

// The check for traits without values is appended after the import text, because it refers to
// columns that the import creates.
std::string BuildSheetImportScript(const CImportNode& node, CImportFollowUpScripts& followUp)
{
    RequireFileAndColumns(node);
    std::vector<std::string> items;
    // Columns named by place: the file's own headings may differ from the program's names of
    // them ("Plant height" is listed as "Plant_height"), so a node that lists every column of the
    // file gives the engine the names for the columns in the file's order.
    bool namesByPlace = node.ListsEveryFileColumn();
    for (const CColumnSpec& column : node.GetColumns())
    {
        items.push_back(EngineListItem(column.ToString(), kColumnItem));
        // Once true, the flag stays true for the remaining columns. A column called "_C1" is
        // enough to set it, even when the node does not list the whole file.
        namesByPlace = namesByPlace || column.GetName() == "_C1";
    }

    std::string defines;
    defines += MakeDefine("ColumnNames", JoinStrings(items, ","));
    defines += MakeDefineFlag("HasDefaultName", namesByPlace);
    defines += MakeDefine("FileName", EngineStringText(node.GetDataFileName(), kDataFileItem));
    defines += MakeDefine("SheetName", node.GetSheetName());
    return ProcessNodeTemplate("BuildSheetImportScript", defines, kSheetImportTemplate) +
           followUp.BuildAllMissingTraitsCheckScript(GetEmptyCheckColumns(node), false);
}

std::string BuildUnitSheetImportScript(const CImportNode& node, const std::string& dataStoreFile,
                                       CImportFollowUpScripts& followUp)
{
    RequireFileAndColumns(node);
    const std::string& entry = node.GetEntryFactor();
    std::vector<std::string> items;
    std::vector<std::string> structureNames;
    for (const CColumnSpec& column : node.GetColumns())
    {
        // The test for an empty entry factor comes first so that a column with an empty name is
        // not taken for the entry column.
        const bool isEntry = !entry.empty() && column.GetName() == entry;
        // An entry factor "Entry" is imported as "Entry#", replacing the text that ToString would
        // give; other columns keep their own form.
        items.push_back(EngineListItem(isEntry ? column.GetName() + "#" : column.ToString(), kColumnItem));
        // The store statement needs the bare structure name, so the "#" of the import list must
        // not get into this second list.
        structureNames.push_back(column.GetName());
    }
    structureNames.push_back("_unitnumber");

    std::string defines;
    defines += MakeDefine("ColumnNames", JoinStrings(items, ","));
    defines += MakeDefine("FileName", EngineStringText(node.GetDataFileName(), kDataFileItem));
    defines += MakeDefine("SheetName", node.GetSheetName());
    std::string script = ProcessNodeTemplate("BuildUnitSheetImportScript", defines, kUnitSheetImportTemplate);
    // Storing has to follow the import that creates the structures. The empty test name leaves the
    // optional test structure out. This function does not check dataStoreFile itself: with
    // CImportFollowUpBuilders, the store builder does so and throws for an empty path.
    script += followUp.BuildStoreScript(dataStoreFile, structureNames, std::string());
    script += followUp.BuildAllMissingTraitsCheckScript(GetEmptyCheckColumns(node), true);
    return script;
}

// The column list is neither checked nor used, so a node without columns is accepted.
std::string BuildBackingStoreImportScript(const CImportNode& node)
{
    RequireInputs({Value("data file", node.GetDataFileName())});
    return ProcessNodeTemplate(
        "BuildBackingStoreImportScript",
        MakeDefine("FileName", EngineStringText(node.GetDataFileName(), kDataFileItem)),
        kBackingStoreImportTemplate);
}

std::string BuildLoadDataScriptR(const CImportNode& node)
{
    RequireInputs({Value("data file", node.GetDataFileName())});
    return ProcessNodeTemplate("BuildLoadDataScriptR",
                               MakeDefine("Filename", EscapeForR(node.GetDataFileName())),
                               kLoadDataRTemplate);
}

std::string BuildGxEImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                  const std::string& workFolder, const std::string& genotypeFactor,
                                  const std::string& environmentFactor,
                                  const std::string& megaEnvironmentList)
{
    // The data store is checked before the data file, so when both are empty the caller sees
    // "Invalid parameter".
    RequireInputs({Value("data store file", dataStoreFile)}, "Invalid parameter");
    RequireInputs({Value("data file", node.GetDataFileName())});
    std::vector<std::string> traits;
    for (const CColumnSpec& column : node.GetColumns())
    {
        // Traits are what remains of the selected columns after the two role columns are taken
        // out: Geno, Env, Yield and Height with roles Geno and Env leave Yield and Height. The
        // kind of column is not tested, so a further selected factor is passed as a trait too.
        if (column.IsSelected() && column.GetName() != genotypeFactor &&
            column.GetName() != environmentFactor)
            traits.push_back(column.GetName());
    }

    std::string defines;
    defines += MakeDefine("Filename", EscapeForR(node.GetDataFileName()));
    defines += FileColumnRenamingDefines(node);
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("Traits", FormatRNameList(traits));
    defines += MakeDefine("Envs", EscapeForR(environmentFactor));
    defines += MakeDefine("Genotypes", EscapeForR(genotypeFactor));
    // NULL is written bare, as R's own constant. A list that is present is inserted unchanged
    // because its items are already R strings.
    defines +=
        MakeDefine("MegaEnvs", megaEnvironmentList.empty() ? std::string("NULL") : megaEnvironmentList);
    return ProcessNodeTemplate("BuildGxEImportScriptR", defines, kGxEImportRTemplate);
}

std::string BuildSheetImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                    const std::string& workFolder, const CGenotypes& genotypes,
                                    const std::string& covariateList, const RImportDesignFactors& design,
                                    const std::string& environmentFactor,
                                    const std::string& firstEnvironmentName,
                                    const std::string& missingTraitFile)
{
    RequireInputs({Value("data store file", dataStoreFile)}, "Invalid parameter");
    RequireFileAndColumns(node);
    const RColumnLists lists = MakeRColumnLists(node.GetColumns());
    std::string environment = environmentFactor;
    // The environment text falls back in steps: a factor "Site" gives "Site"; without a factor, a
    // first environment "North" gives "North"; with neither it is "Environment".
    if (environment.empty())
        environment = firstEnvironmentName.empty() ? std::string("Environment") : firstEnvironmentName;

    std::string defines;
    defines += MakeDefine("Filename", EscapeForR(node.GetDataFileName()));
    defines += FileColumnRenamingDefines(node);
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += RDesignDefines(genotypes, design);
    defines += MakeDefine("Environments", EscapeForR(environment));
    // Without an environment factor the column name given to the script is "env", and EnvEmpty is
    // set to "1" so that the template can tell this substitute from a column really named by the
    // caller.
    defines +=
        MakeDefine("Env", RStringItem(environmentFactor.empty() ? std::string("env") : environmentFactor));
    defines += MakeDefineChoice("EnvEmpty", environmentFactor.empty(), "1", "");
    defines += MakeDefine("SelectColumns", lists.select);
    defines += MakeDefine("FactorNames", lists.factors);
    defines += MakeDefine("NumericNames", lists.numerics);
    // Inserted without escaping because the list already consists of quoted R strings joined by
    // commas; escaping it here would turn its quotes into part of the text.
    defines += MakeDefine("CovariateNames", covariateList);
    defines += MakeDefine("MissingTraitFile", EscapeForR(missingTraitFile));
    return ProcessNodeTemplate("BuildSheetImportScriptR", defines, kSheetImportRTemplate);
}

std::string BuildUnitSheetImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                        const std::string& workFolder, const CGenotypes& genotypes,
                                        const std::string& covariateList, const RImportDesignFactors& design,
                                        const std::string& missingTraitFile)
{
    // Only the file name is required here. An empty column list passes this check and yields three
    // lists built from no names, unlike in BuildSheetImportScriptR.
    RequireInputs({Value("data file", node.GetDataFileName())});
    const RColumnLists lists = MakeRColumnLists(node.GetColumns());

    std::string defines;
    defines += MakeDefine("Filename", EscapeForR(node.GetDataFileName()));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += RDesignDefines(genotypes, design);
    defines += MakeDefine("PlotNo", ROptionalFactor(design.plotNumber));
    // The environment comes from the node here and not from an argument, and it is written without
    // a fallback name.
    defines += MakeDefine("EnvironmentName", RStringItem(node.GetEnvironmentFactor()));
    // Without an entry factor there is no entry column to read, select or rename.
    const std::string& entry = node.GetEntryFactor();
    // The two forms differ in where the comma stands, after the item in EntryItem and before it in
    // ItemEntry, so that the entry column can open or close an R list. Both are empty without an
    // entry factor, which leaves no stray comma, while EntryNo still gets a value through
    // ROptionalFactor.
    defines += MakeDefine("EntryItem", entry.empty() ? std::string() : RStringItem(entry) + ",");
    defines += MakeDefine("ItemEntry", entry.empty() ? std::string() : "," + RStringItem(entry));
    defines += MakeDefine("EntryNo", ROptionalFactor(entry));
    defines += MakeDefine("MissingTraitFile", EscapeForR(missingTraitFile));
    defines += MakeDefine("SelectColumns", lists.select);
    defines += MakeDefine("FactorNames", lists.factors);
    defines += MakeDefine("NumericNames", lists.numerics);
    defines += MakeDefine("CovariateNames", covariateList);
    return ProcessNodeTemplate("BuildUnitSheetImportScriptR", defines, kUnitSheetImportRTemplate);
}
