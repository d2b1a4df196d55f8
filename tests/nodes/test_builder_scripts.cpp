// The builders every run and command shares: the file commands, the job preamble, the working
// folder, the store and retrieval of the data store, the check for traits without values, and
// the two text tests. Expectations are worked out by hand from the statements the engine is to
// receive; every script is also in the formatter's normal form and leaves no placeholder
// undefined but its optional defines.

#include "core/exceptions.h"
#include "corpus_support.h"
#include "engine/script_formatter.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/file_command_scripts.h"
#include "nodes/script_builder.h"
#include "nodes/script_text_utilities.h"

#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{

using BuilderCase = BuilderScriptCase;

// Holds the fixed path /p/Datastore.qsv, so only cases that use this path can start with it. The
// case with a quote in its folder spells out its own opening statements.
const std::string kStoreOpen = "SCALAR IDENTIFIER=_ch_\n"
                               "OPEN NAME='/p/Datastore.qsv'; CHANNEL=_ch_; FILETYPE=backingstore\n";
const std::string kClose = "CLOSE CHANNEL=_ch_; FILETYPE=backingstore\n";

// One factor and two variates. The check for missing traits lists only Yield and Height and takes
// its expected number of values from Env, so the factor has to be present.
std::vector<CColumnSpec> EnvYieldHeight()
{
    return {CColumnSpec("Env", CColumnSpec::eFactor, true), CColumnSpec("Yield", CColumnSpec::eVariate, true),
            CColumnSpec("Height", CColumnSpec::eVariate, true)};
}

// Each case holds a label, the builder call, the exact script and the placeholders that may stay
// undefined. The list is built on the first call, which comes from a running test, when the
// strings at namespace scope that it joins are already constructed.
const std::vector<BuilderCase>& BuilderCases()
{
    static const std::vector<BuilderCase> cases = {
        {"delete", [] { return BuildDeleteFileScript("'/r/a.csv'"); }, "FDELETE NAME='/r/a.csv'\n", {}},
        {"copy",
         [] { return BuildCopyFileScript("'/r/a.xlsx'", "'/r/b c.xlsx'"); },
         "FCOPY OLD='/r/a.xlsx'; NEW='/r/b c.xlsx'; OVERWRITE=yes\n",
         {}},
        {"rename",
         [] { return BuildRenameFileScript("'/r/F.tab'", "'/r/F.txt'"); },
         "FRENAME '/r/F.tab'; NEW='/r/F.txt'\n",
         {}},
        {"working folder with backslashes",
         [] { return BuildSetWorkingDirectoryScript("\\\\srv\\trials\\2016"); },
         "SET [WORKINGDIRECTORY='//srv/trials/2016']\n",
         {}},
        {"working folder with a quote",
         [] { return BuildSetWorkingDirectoryScript("/r/O'Hara"); },
         "SET [WORKINGDIRECTORY='/r/O''Hara']\n",
         {}},
        {"store without test name",
         [] {
             // An empty test name leaves out the whole IF block. With a name, as in the next case,
             // a second STORE follows that runs only when the structure's number of values is not
             // missing.
             return BuildStoreScript("/p/Datastore.qsv", {"Geno", "Rep", "Yield"}, "");
         },
         kStoreOpen + "STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=Geno,Rep,Yield\n" + kClose,
         {}},
        {"store of one name with test name",
         [] { return BuildStoreScript("/p/Datastore.qsv", {"Geno"}, "BlueSummary"); },
         kStoreOpen +
             "STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=Geno\n"
             "IF NVALUES(BlueSummary).NE.C('*')\n"
             "  STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=BlueSummary\n"
             "ENDIF\n" +
             kClose,
         {}},
        {"store into a folder with a quote",
         [] { return BuildStoreScript("/p/O'Hara/Datastore.qsv", {"Geno"}, ""); },
         "SCALAR IDENTIFIER=_ch_\n"
         "OPEN NAME='/p/O''Hara/Datastore.qsv'; CHANNEL=_ch_; FILETYPE=backingstore\n"
         "STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=Geno\n" +
             kClose,
         {}},
        {"retrieve everything",
         [] { return BuildRetrieveScript("/p/Datastore.qsv", {}, "BlueSummary"); },
         kStoreOpen + "RETRIEVE [CHANNEL=_ch_; LIST=all; FILETYPE=backingstore]\n" + kClose,
         {}},
        {"retrieve names",
         [] {
             // A list of names gives an IDENTIFIER list, while an empty list asks for everything
             // with LIST=all. In the case above, the test name then adds no statement, since all
             // is retrieved anyway.
             return BuildRetrieveScript("/p/Datastore.qsv", {"Geno", "Env"}, "");
         },
         kStoreOpen + "RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=Geno,Env\n" + kClose,
         {}},
        {"retrieve names and test name",
         [] {
             // The listed names are retrieved without a condition. The test name may be absent
             // from the store, so the script first saves the catalogue as a text, searches it and
             // retrieves the name only when the line found is above 0.
             return BuildRetrieveScript("/p/Datastore.qsv", {"Geno", "Env", "Yield"}, "BlueSummary");
         },
         kStoreOpen +
             "RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=Geno,Env,Yield\n"
             "CATALOGUE [PRINT=*; CHANNEL=_ch_] SUBFILE=SUBFILE; SAVESTRUCTURE=_txlist\n"
             "TXFIND TEXT=_txlist; SUBTEXT='BlueSummary'; LINE=line\n"
             "IF line.GT.0\n"
             "RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=BlueSummary\n"
             "ENDIF\n" +
             kClose,
         {}},
        {"missing traits of named columns",
         [] { return BuildAllMissingTraitsCheckScript(EnvYieldHeight(), false); },
         "TEXT IDENTIFIER=_ttraitnames; VALUES=!T('Yield','Height')\n"
         "CALCULATE _nv=NVALUES(_ttraitnames)\n"
         "VARIATE [NVALUES=_nv] IDENTIFIER=_whereis\n"
         "CALCULATE _whereis$[1..._nv]=NMV(Yield,Height).EQ.NVALUES(Env)\n"
         "IF SUM(_whereis).GT.0\n"
         "  SUBSET [CONDITION=_whereis] OLDVECTOR=_ttraitnames\n"
         "  CALCULATE _nv=NVALUES(_ttraitnames)\n"
         "  TXCONSTRUCT [TEXT=_result_; SEPARATOR=' '] STRUCTURE='@qxst id=',_nv,_ttraitnames$[1..._nv]\n"
         "  %SEND _result_\n"
         "ENDIF\n",
         {"UseISave"}},
        {"missing traits of saved columns",
         [] { return BuildAllMissingTraitsCheckScript(EnvYieldHeight(), true); },
         "TXCONSTRUCT [TEXT=_ttraitnames] STRUCTURE=isave\n"
         "CALCULATE _nv=NVALUES(_ttraitnames)\n"
         "VARIATE [NVALUES=_nv] IDENTIFIER=_whereis\n"
         "CALCULATE _whereis$[1..._nv]=NMV(isave[]).EQ.NVALUES(Env)\n"
         "IF SUM(_whereis).GT.0\n"
         "  SUBSET [CONDITION=_whereis] OLDVECTOR=_ttraitnames\n"
         "  CALCULATE _nv=NVALUES(_ttraitnames)\n"
         "  TXCONSTRUCT [TEXT=_result_; SEPARATOR=' '] STRUCTURE='@qxst id=',_nv,_ttraitnames$[1..._nv]\n"
         "  %SEND _result_\n"
         "ENDIF\n",
         {}},
    };
    return cases;
}

TEST(BuilderScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(BuilderCases());
}

TEST(BuilderScripts, JobPreambleIsFixed)
{
    // The preamble takes no input, so one comparison covers it completely.
    EXPECT_EQ(MakeJobPreamble(), "JOB\nPEN -1,-5,-12; SIZE=2(1.2),1.5\n");
}

TEST(BuilderScripts, TheFormatterCorpusHoldsTheScripts)
{
    // The preamble has no entry in the case list and is added by hand. The others are built anew
    // from the same cases, so a change to a builder's text touches both the exact comparison and
    // the corpus.
    std::vector<std::pair<std::string, std::string>> scripts = {{"job preamble", MakeJobPreamble()}};
    for (const BuilderCase& c : BuilderCases())
        scripts.emplace_back(c.label, c.build());
    ExpectInFormatterCorpus("job_store_and_files.script", scripts);
}

TEST(BuilderScripts, EmptyRequiredInputsAreRefusedBeforeAnythingIsBuilt)
{
    // Each entry leaves one required input empty and keeps the others filled where there are
    // others, so the message can only come from the empty one. The store case even passes a test
    // name, which must not rescue an empty file.
    const struct
    {
        const char* label;
        std::function<std::string()> build;
        const char* message;
    } refusals[] = {
        {"delete", [] { return BuildDeleteFileScript(""); }, "Invalid data: the file to delete is empty."},
        {"copy without source", [] { return BuildCopyFileScript("", "'/r/b'"); },
         "Invalid data: the file to copy is empty."},
        {"copy without target", [] { return BuildCopyFileScript("'/r/a'", ""); },
         "Invalid data: the copy's file is empty."},
        {"rename without new name", [] { return BuildRenameFileScript("'/r/a'", ""); },
         "Invalid data: the new file name is empty."},
        {"working folder", [] { return BuildSetWorkingDirectoryScript(""); },
         "Invalid data: the working folder is empty."},
        {"store", [] { return BuildStoreScript("", {"Geno"}, "BlueSummary"); },
         "Invalid data: the data store file is empty."},
        {"retrieve", [] { return BuildRetrieveScript("", {}, ""); },
         "Invalid data: the data store file is empty."},
    };
    for (const auto& [label, build, message] : refusals)
    {
        // The log has to exist before the builder runs, and each case gets a new one. If it is
        // still empty after the refusal, no template was expanded with a placeholder undefined on
        // the way to the exception.
        CUndefinedPlaceholderLog log;
        try
        {
            build();
            ADD_FAILURE() << label << " was built";
        }
        catch (const CQXException& error)
        {
            // The whole message is compared, so both the general text in front and the description
            // of the input are fixed.
            EXPECT_STREQ(error.what(), message) << label;
        }
        EXPECT_TRUE(log.GetExpansions().empty()) << label;
    }
}

// The refusal names the first empty input, a setting by its dialog label, any other value by what
// it is, after the builder's own text.
TEST(BuilderPattern, RequiredInputsWithTheirTexts)
{
    // Filled inputs pass, and so do an empty list of requirements and a list with a single item.
    EXPECT_NO_THROW(RequireInputs({Value("a", "a"), Setting("B", "b")}));
    EXPECT_NO_THROW(RequireInputs({}));
    EXPECT_NO_THROW(RequireItems(std::vector<int>{1}, Setting("Traits"), kInvalidFileNames));
    // The same refusals are repeated with each introductory text, because the caller picks the
    // text and the detail must not depend on it.
    for (const char* text : {kInvalidData, kInvalidFileNames, kInvalidFilename})
    {
        // Runs one refusal and compares the full message. The detail follows the text after a
        // colon and a blank, so kInvalidData with an empty data store file gives "Invalid data:
        // the data store file is empty."
        const auto expectRefusal = [text](const std::function<void()>& refuse, const std::string& detail)
        {
            try
            {
                refuse();
                ADD_FAILURE() << text << ": " << detail;
            }
            catch (const CQXException& error)
            {
                EXPECT_EQ(error.what(), std::string(text) + ": " + detail);
            }
        };
        expectRefusal(
            [text] {
                // The first input has a value and is passed over. The second is a setting, so the
                // message quotes its dialog label and calls it a setting.
                RequireInputs({Value("data file", "a"), Setting("Environment factor", "")}, text);
            },
            "the setting \"Environment factor\" is empty.");
        expectRefusal(
            [text] {
                // Both inputs are empty, but only the first is reported: the order of the list
                // decides which message the user sees.
                RequireInputs({Value("data store file", ""), Setting("Lines", "")}, text);
            },
            "the data store file is empty.");
        expectRefusal([text] { RequireItems(std::vector<std::string>{}, Setting("Traits"), text); },
                      "the setting \"Traits\" is empty.");
        // The refused value contains a real line break. The message shows it as a backslash and an
        // n, which keeps the message on one line.
        expectRefusal([text] { ThrowRefusedValue(Setting("Subset linkage groups in plots"), "1;\n2", text); },
                      "the setting \"Subset linkage groups in plots\" cannot be \"1;\\n2\".");
    }
    try
    {
        // The text is the one the AMMI and GGE builders give for a node without settings.
        ThrowMissingSettings();
        ADD_FAILURE() << "no refusal";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "Invalid member data: the module has no settings.");
    }
    // The loop above builds its expectations from these constants and would pass whatever they
    // say, so their wording is fixed here separately.
    EXPECT_STREQ(kInvalidFileNames, "Invalid file names");
    EXPECT_STREQ(kInvalidFilename, "Invalid filename.");
}

TEST(BuilderScripts, ImportsEndWithTheRealFollowUpStatements)
{
    // These are the real follow-up builders, not a recorder, so the test ties the end of an import
    // to the scripts that the store and check builders give on their own.
    CImportFollowUpBuilders followUp;
    const CImportNode node("/d/t.xlsx", "'Sheet1'", EnvYieldHeight());
    const std::string unitScript = BuildUnitSheetImportScript(node, "/p/Datastore.qsv", followUp);
    // The store statements come before the check. The stored names are the three columns followed
    // by _unitnumber, and the check reads the traits from the saved columns, hence true.
    EXPECT_TRUE(unitScript.ends_with(
        BuildStoreScript("/p/Datastore.qsv", {"Env", "Yield", "Height", "_unitnumber"}, "") +
        BuildAllMissingTraitsCheckScript(EnvYieldHeight(), true)))
        << unitScript;
    const std::string sheetScript = BuildSheetImportScript(node, followUp);
    // A plain sheet import stores nothing and checks the columns by name, hence false.
    EXPECT_TRUE(sheetScript.ends_with(BuildAllMissingTraitsCheckScript(EnvYieldHeight(), false)))
        << sheetScript;
    EXPECT_EQ(sheetScript.find("STORE"), std::string::npos) << sheetScript;
}

TEST(ScriptTextUtilities, SecondQuotedArgument)
{
    // The result is the text between the third and fourth quotation marks: in the first case marks
    // one and two enclose a, and three and four enclose b c. Without a fourth mark the result is
    // empty, the same as for an argument that is itself empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"a\" \"b c\" > \"d\"", "b c"},
        {"\"/usr/lib/R/bin/Rscript\" \"/r/Rscript1.r\" > \"/r/output.txt\"", "/r/Rscript1.r"},
        {"\"a\" \"\" > \"d\"", ""},
        {"\"a\"", ""},
        {"\"a\" \"b", ""},
        {"\"a\" \"", ""},
        {"", ""},
        {"no quotes at all", ""},
    };
    for (const auto& [commandLine, expected] : cases)
        EXPECT_EQ(GetSecondQuotedArgument(commandLine), expected) << commandLine;
}

TEST(ScriptTextUtilities, NumberTextsWhateverTheLocale)
{
    // Leading blanks are accepted, trailing ones are not, and the whole text must be used up: 1e3
    // is a number and 1e3x is not. The point is the only decimal mark, so 1,5 is refused even
    // where the locale uses a comma.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"12", true},   {" 12", true},  {"-0.5", true}, {"1e3", true},   {"0.5", true}, {"", false},
        {"12 ", false}, {"1,5", false}, {"12a", false}, {"1e3x", false}, {" ", false},  {"North", false},
    };
    // The name is copied into a string because a later setlocale call may overwrite the text
    // behind the returned pointer. When the German locale is missing, the assertion leaves the
    // test with the locale unchanged.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A decimal comma must not change the answers; locales-all provides the locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is not installed";
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumberText(text), expected) << "'" << text << "' under de_DE";
    // The locale belongs to the whole process, so it is put back before the second pass and for
    // the tests that follow. The second pass expects the same answers under the original locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumberText(text), expected) << "'" << text << "'";
}

} // namespace
