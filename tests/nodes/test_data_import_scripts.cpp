// The data import scripts: column lists and options of the engine imports, the follow-up
// statements they ask for, the R readers' arguments, refusals, and golden files.

#include "core/exceptions.h"
#include "core/text_escaping.h"
#include "node_script_cases.h"
#include "node_script_support.h"
#include "nodes/data_import_scripts.h"

#include <functional>

namespace
{

TEST(ScriptValues, RAndEngineEscaping)
{
    EXPECT_EQ(EscapeForR("Yield /a/b"), "Yield /a/b");
    // The input holds one backslash, one double and one single quote. Each gets a backslash in
    // front, so the result is three characters longer.
    EXPECT_EQ(EscapeForR("a\\b\"c'd"), "a\\\\b\\\"c\\'d");
    EXPECT_EQ(RStringItem("x\"y"), "\"x\\\"y\"");
    // An absent factor becomes the bare word NA. In quotes it would be a column name to R.
    EXPECT_EQ(ROptionalFactor(""), "NA");
    EXPECT_EQ(ROptionalFactor("Rep"), "\"Rep\"");
    // The names are joined without blanks and without a surrounding c( ). An empty list gives
    // empty text, which the GxE import turns into c(NULL).
    EXPECT_EQ(FormatRNameList({"A", "B"}), "\"A\",\"B\"");
    EXPECT_EQ(FormatRNameList({}), "");
    EXPECT_EQ(EngineStringText("O'Hara"), "O''Hara");
    EXPECT_EQ(EngineListItem("Rep!"), "'Rep!'");
    // Empty parts are dropped together with their separator, so the result is a+b and not +a++b.
    EXPECT_EQ(JoinNonEmpty({"", "a", "", "b"}, "+"), "a+b");
}

// The two forms differ in the option that takes the names: default names are handed over with
// COLUMNS, while names of real columns go into COLSELECTION.
TEST(DataImportScripts, DefaultColumnNamesUseTheColumnsOption)
{
    RecordingFollowUp followUp;
    const CImportNode defaults("/d/t.xlsx", "'Sheet1'", SampleColumns(true));
    const std::string script = BuildSheetImportScript(defaults, followUp);
    EXPECT_TRUE(ContainsText(script, "VALUES=!T('_C1','_C2!','SCORE')")) << script;
    EXPECT_TRUE(ContainsText(script, "SHEETNAME='Sheet1'; COLUMNS=_tcolnames\n")) << script;
    EXPECT_TRUE(script.ends_with("\"empty variate check\"\n")) << script;
    // Default names are left out of the check; SCORE is not a default name.
    ASSERT_EQ(followUp.checkColumns.size(), 1u);
    EXPECT_EQ(followUp.checkColumns[0], CColumnSpec("SCORE", 0, true));
    EXPECT_FALSE(followUp.checkUsesIsave);

    const CImportNode named("/d/t.xlsx", "'Sheet1'", SampleColumns(false));
    const std::string namedScript = BuildSheetImportScript(named, followUp);
    EXPECT_TRUE(ContainsText(namedScript, "COLSELECTION=_tcolnames")) << namedScript;
    // The count is 7 and not 8, so the recorder holds the columns of the latest call only,
    // although one recorder serves both imports.
    EXPECT_EQ(followUp.checkColumns.size(), 7u);
    EXPECT_TRUE(followUp.checkColumns[0].IsFactor());
    EXPECT_TRUE(followUp.checkColumns[5].IsSelected());
}

TEST(DataImportScripts, UnitImportMarksTheEntryColumnAndStoresTheColumns)
{
    RecordingFollowUp followUp;
    // The last three arguments name the environment, trial and entry columns. Only the entry
    // column is changed in the name list, where ENTRYNO becomes ENTRYNO#.
    const CImportNode units("/d/t.csv", "", SampleColumns(false), "Env", "Trial", "ENTRYNO");
    const std::string script = BuildUnitSheetImportScript(units, "/d/store.gsh", followUp);
    EXPECT_TRUE(ContainsText(script, "VALUES=!T('Geno!','Env!','Rep!','ENTRYNO#','Yield','Height','M1')"))
        << script;
    EXPECT_EQ(followUp.storeFile, "/d/store.gsh");
    // The marks ! and # belong to the import's name list only. The store gets the bare names,
    // followed by _unitnumber, which is not among the node's columns.
    EXPECT_EQ(followUp.storeNames, (std::vector<std::string>{"Geno", "Env", "Rep", "ENTRYNO", "Yield",
                                                             "Height", "M1", "_unitnumber"}));
    // With an empty test name the store script has no conditional second STORE.
    EXPECT_EQ(followUp.storeTestName, "");
    EXPECT_TRUE(followUp.checkUsesIsave);
    // The recorder answers with fixed marker lines, which makes the order visible: store first,
    // then the check.
    EXPECT_TRUE(script.ends_with("\"store statements\"\n\"empty variate check\"\n")) << script;
}

TEST(DataImportScripts, RReaders)
{
    const CImportNode sheet("/d/t.csv", "", SampleColumns(false));
    // The genotype and environment factors are taken out of the traits because they are passed
    // separately. Height is missing here and from the numeric names below, though the engine
    // import hands it to its check.
    const std::string noMegas = BuildGxEImportScriptR(sheet, "/d/s.RData", "/out", "Geno", "Env", "");
    EXPECT_TRUE(
        ContainsText(noMegas, "traits <- c(\"Rep\",\"ENTRYNO\",\"Yield\",\"M1\")\nmegaEnv <- c(NULL)\n"))
        << noMegas;

    // Only the replicate factor is filled, so the other design roles have to appear as NA.
    const RImportDesignFactors design{"Rep", "", "", "", "", "", "", ""};
    // Both the environment factor and the environment name are empty. The reader then falls back
    // to "Environment" as the name and to "env" as the column to standardise.
    const std::string noEnv = BuildSheetImportScriptR(sheet, "/d/s.RData", "/out", SampleGenotypes(false), "",
                                                      design, "", "", "/d/p.txt");
    EXPECT_TRUE(ContainsText(noEnv, "env=\"Environment\", colSelect")) << noEnv;
    EXPECT_TRUE(ContainsText(
        noEnv, "env=\"env\", trial=NA, genotype=\"Geno\", line=NA, tester=NA, rep=\"Rep\", subblock=NA"))
        << noEnv;
    EXPECT_TRUE(ContainsText(noEnv, "factor.names=c(\"Geno\",\"Env\",\"Rep\",\"ENTRYNO\"), "
                                    "numeric.names=unique(c(\"Yield\",\"M1\"))"))
        << noEnv;
    // Without an environment factor there are no levels to write out.
    EXPECT_FALSE(ContainsText(noEnv, "tenvnames.csv")) << noEnv;
    // A given environment name replaces the "Environment" fallback even when there is no factor.
    const std::string firstEnv = BuildSheetImportScriptR(sheet, "/d/s.RData", "/out", SampleGenotypes(false),
                                                         "", design, "", "E1", "/d/p.txt");
    EXPECT_TRUE(ContainsText(firstEnv, "env=\"E1\", colSelect")) << firstEnv;
    // With a factor, the column itself is named in the standardising call and its levels are
    // written to tenvnames.csv.
    const std::string withEnv = BuildSheetImportScriptR(sheet, "/d/s.RData", "/out", SampleGenotypes(false),
                                                        "", design, "Env", "E1", "/d/p.txt");
    EXPECT_TRUE(ContainsText(withEnv, "write.table(levels(mydat$env), file=\"tenvnames.csv\"")) << withEnv;
    EXPECT_TRUE(ContainsText(withEnv, "mydat=ST.colnames.standardise(mydat, env=\"Env\",")) << withEnv;
}

// The trial column of the environments is selected and named as the trial role by both R imports,
// so that an environment of a trial is analysed on its own units; without one the role is NA.
TEST(DataImportScripts, RImportsNameTheTrialColumn)
{
    const CImportNode sheet("/d/t.csv", "", SampleColumns(false));
    // Not const, since the trial is cleared further down to repeat the same call without it.
    RImportDesignFactors design{"Rep", "", "", "", "", "", "", "Trial"};
    const std::string withTrial = BuildSheetImportScriptR(sheet, "/d/s.RData", "/out", SampleGenotypes(false),
                                                          "", design, "Env", "E1", "/d/p.txt");
    EXPECT_TRUE(ContainsText(withTrial, ",\"Trial\")), file.missing.traits")) << withTrial;
    EXPECT_TRUE(
        ContainsText(withTrial, "ST.colnames.standardise(mydat, env=\"Env\", trial=\"Trial\", genotype="))
        << withTrial;
    const CImportNode units("/d/tvx.csv", "", SampleColumns(false), "Env", "Trial", "");
    // The trial is given both in the node and in the design factors, and the selection ends with
    // the environment followed by the trial.
    const std::string unitTrial = BuildUnitSheetImportScriptR(units, "/d/s.RData", "/out",
                                                              SampleGenotypes(false), "", design, "/d/p.txt");
    EXPECT_TRUE(ContainsText(unitTrial, ",\"Env\",\"Trial\"), file.missing.traits")) << unitTrial;
    EXPECT_TRUE(
        ContainsText(unitTrial, "ST.colnames.standardise(mydat, env=\"Env\", trial=\"Trial\", genotype="))
        << unitTrial;

    // Nothing else changes between the two sheet calls, so any difference in the script comes from
    // the trial role. The quoted name must vanish from the selection too, not just from the role.
    design.trial.clear();
    const std::string noTrial = BuildSheetImportScriptR(sheet, "/d/s.RData", "/out", SampleGenotypes(false),
                                                        "", design, "Env", "E1", "/d/p.txt");
    EXPECT_FALSE(ContainsText(noTrial, "\"Trial\"")) << noTrial;
    EXPECT_TRUE(ContainsText(noTrial, "env=\"Env\", trial=NA, genotype=")) << noTrial;
}

// A trial series read under R without an entry factor (data not from a TVX session) has no entry
// column: the import reads, selects and renames none.
TEST(DataImportScripts, RUnitImportNamesAnEntryColumnOnlyWhenThereIsOne)
{
    // Neither the environment nor the entry column is in this list. The import has to add them to
    // the factor names and the selection from the node's own arguments.
    const std::vector<CColumnSpec> columns = {CColumnSpec("Geno!", 1, true), CColumnSpec("Yield", 0, true)};
    const RImportDesignFactors design{"", "", "", "", "", "", "", ""};
    // The two cases differ only in the entry column. Each expects its effect in three places: the
    // factor names, the end of the selection and the entry role.
    const struct
    {
        const char* entry;
        const char* factorNames;
        const char* selectionEnd;
        const char* entryNo;
    } cases[] = {
        {"", "factor.names = c(\"Geno\",\"Env\")\n", ")),\"Env\"), file.missing.traits", "entryno=NA,"},
        {"Entry", "factor.names = c(\"Geno\",\"Entry\",\"Env\")\n",
         ")),\"Env\",\"Entry\"), file.missing.traits", "entryno=\"Entry\","},
    };
    for (const auto& c : cases)
    {
        const CImportNode units("/d/t.csv", "", columns, "Env", "", c.entry);
        // The entry name goes into the node and into the genotypes, so both sources agree in each
        // case.
        const std::string script = BuildUnitSheetImportScriptR(
            units, "/d/s.RData", "/out", CGenotypes("Geno", c.entry, "", ""), "", design, "");
        EXPECT_TRUE(ContainsText(script, c.factorNames)) << c.entry << "\n" << script;
        EXPECT_TRUE(ContainsText(script, c.selectionEnd)) << c.entry << "\n" << script;
        EXPECT_TRUE(ContainsText(script, c.entryNo)) << c.entry << "\n" << script;
        EXPECT_FALSE(ContainsText(script, "ENTRYNO")) << script;
        // Two commas in a row would mean that an empty name had been joined into a list.
        EXPECT_FALSE(ContainsText(script, ",,")) << script;
    }
}

TEST(DataImportScripts, RefusedInputs)
{
    RecordingFollowUp followUp;
    // This node has columns but no file and the next has a file but no columns, so each isolates
    // one requirement.
    const CImportNode noFile("", "", SampleColumns(false));
    const CImportNode noColumns("/d/t.csv", "", std::vector<CColumnSpec>{});
    const RImportDesignFactors design;
    const CGenotypes g;
    // Some calls lack two inputs at once, and these fix the order of the checks. The GxE reader
    // without a store also has no data file, yet the message names the store. A missing store is
    // an invalid parameter, whereas a missing file or column list is invalid data.
    const struct
    {
        const char* what;
        std::function<void()> build;
        const char* message;
    } cases[] = {
        {"sheet, no file", [&] { BuildSheetImportScript(noFile, followUp); },
         "Invalid data: the data file is empty."},
        {"sheet, no columns", [&] { BuildSheetImportScript(noColumns, followUp); },
         "Invalid data: the list of columns to import is empty."},
        {"units, no file", [&] { BuildUnitSheetImportScript(noFile, "/s", followUp); },
         "Invalid data: the data file is empty."},
        {"units, no columns", [&] { BuildUnitSheetImportScript(noColumns, "/s", followUp); },
         "Invalid data: the list of columns to import is empty."},
        {"store, no file", [&] { BuildBackingStoreImportScript(noFile); },
         "Invalid data: the data file is empty."},
        {"R load, no file", [&] { BuildLoadDataScriptR(noFile); }, "Invalid data: the data file is empty."},
        {"GxE R, no store", [&] { BuildGxEImportScriptR(noFile, "", "/w", "G", "E", ""); },
         "Invalid parameter: the data store file is empty."},
        {"GxE R, no file", [&] { BuildGxEImportScriptR(noFile, "/s", "/w", "G", "E", ""); },
         "Invalid data: the data file is empty."},
        {"R sheet, no store", [&] { BuildSheetImportScriptR(noFile, "", "/w", g, "", design, "", "", ""); },
         "Invalid parameter: the data store file is empty."},
        {"R sheet, no columns",
         [&] { BuildSheetImportScriptR(noColumns, "/s", "/w", g, "", design, "", "", ""); },
         "Invalid data: the list of columns to import is empty."},
        {"R units, no file", [&] { BuildUnitSheetImportScriptR(noFile, "/s", "/w", g, "", design, ""); },
         "Invalid data: the data file is empty."},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.build();
            ADD_FAILURE() << c.what << ": no exception";
        }
        catch (const CQXException& e)
        {
            // Comparing the complete text also shows which of several empty inputs was tested
            // first.
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // The unit-numbered R reader tests neither the data store nor the columns.
    EXPECT_NO_THROW(BuildUnitSheetImportScriptR(noColumns, "", "/w", g, "", design, ""));
}

TEST(DataImportScripts, NamesCannotLeaveTheirStrings)
{
    RecordingFollowUp followUp;
    // Single quotes are placed in the file name and in a column name, so both kinds of text are
    // covered with one node.
    const CImportNode quoted("/d/it's.csv", "'Sheet1'", {CColumnSpec("O'Brien", 0, true)});
    const std::string engine = BuildSheetImportScript(quoted, followUp);
    EXPECT_TRUE(ContainsText(engine, "VALUES=!T('O''Brien')")) << engine;
    EXPECT_TRUE(ContainsText(engine, "FILE='/d/it''s.csv'")) << engine;
    // The store path carries a double quote, which would end the R string early if it were copied
    // unescaped. It has to come out as s\".RData, and the single quote of the data file as
    // it\'s.csv.
    const std::string r = BuildGxEImportScriptR(quoted, "/d/s\".RData", "/out", "Geno", "Env", "");
    EXPECT_TRUE(ContainsText(r, "GE.read.csv(\"/d/it\\'s.csv\"")) << r;
    EXPECT_TRUE(ContainsText(r, "save(object, file=\"/d/s\\\".RData\")")) << r;
}

TEST(DataImportScripts, GoldenScripts)
{
    // The golden engine scripts contain the recorder's marker lines in place of the real store and
    // check statements, so a change to those statements leaves these files as they are.
    RecordingFollowUp followUp;
    const CImportNode sheet("/data/trial.xlsx", "'Sheet1'", SampleColumns(false));
    const CImportNode units("/data/trial.csv", "", SampleColumns(false), "Env", "Trial", "ENTRYNO");
    // A data store node states its kind first and has no sheet, columns or roles. It serves both
    // the engine retrieval and the R load.
    const CImportNode store(CImportNode::eDataStore, "/data/store.gsh", "", {}, "", "", "");
    ExpectGolden("import_sheet.txt", BuildSheetImportScript(sheet, followUp));
    ExpectGolden("import_unit_sheet.txt", BuildUnitSheetImportScript(units, "/data/store.gsh", followUp));
    ExpectGolden("import_backing_store.txt", BuildBackingStoreImportScript(store));
    ExpectGolden("import_load.r", BuildLoadDataScriptR(store));
    ExpectGolden("import_gxe.r", BuildGxEImportScriptR(sheet, "/data/store.RData", "/out", "Geno", "Env",
                                                       FormatRNameList({"M1"})));
    // Environment factor and name are both given here, along with a block and the row and column
    // positions.
    ExpectGolden("import_sheet.r",
                 BuildSheetImportScriptR(sheet, "/data/store.RData", "/out/E1", SampleGenotypes(true),
                                         FormatRNameList({"Cov", "Moisture"}),
                                         {"Rep", "Block", "", "", "RowPos", "ColPos", "", ""}, "Env", "E1",
                                         "/data/project.txt"));
    // The unit import fills a different set of roles, with row, column, plot and trial, so the two
    // R golden files together cover all eight design factors.
    ExpectGolden("import_unit_sheet.r",
                 BuildUnitSheetImportScriptR(
                     units, "/data/store.RData", "/out/E1", SampleGenotypes(false), FormatRNameList({"Cov"}),
                     {"Rep", "", "Row", "Col", "", "", "Plot", "Trial"}, "/data/project.txt"));
}

} // namespace
