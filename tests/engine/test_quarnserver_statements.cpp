// The statements the stand-in engine server checks and carries out, run in this process on a
// recording sink: the literal texts sent back, the program's message procedure, procedure
// definitions, exports, the scenario files that exports write, the faults of statements the
// engine cannot accept, and the data, report pages, tables and backing store it reads and writes.

#include "nodes/data_preparation_scripts.h"
#include "standins/quarnserver/scenario_files.h"
#include "standins/quarnserver/script_runner.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"
#include "tests/platform/scratch_environment.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Records what the runner reports, in the order it arrives, so a test can compare whole lists and
// also notice reports that it did not expect.
struct RecordingSink : quarnserver::ScriptSink
{
    void Listing(const std::string& statement) override { listed.push_back(statement); }
    void StatusLine(const std::string& text) override { lines.push_back(text); }
    void GraphClosed(const std::string& path) override { graphs.push_back(path); }
    void WorkingFolderChanged(const std::string&) override {}
    void KeywordChanged(const std::string&, bool) override {}
    // Returning true tells the runner that the sink has taken care of the export. Sinks that
    // return false, further down, make the runner write the file itself.
    bool FileExported(const std::string& path) override
    {
        exports.push_back(path);
        return true;
    }
    void Fault(int code, const std::string& reason, const std::string& statement) override
    {
        faults.push_back({code, reason, statement});
    }

    struct FaultReport
    {
        int code;
        std::string reason;
        std::string statement;
    };
    std::vector<FaultReport> faults;
    std::vector<std::string> listed;
    std::vector<std::string> lines;
    std::vector<std::string> graphs;
    std::vector<std::string> exports;
};

// Runs a script on a runner of its own, so no structure or procedure survives from one call to the
// next. Faults are not returned; a refused script shows up as missing lines.
std::vector<std::string> LinesSent(const std::string& script)
{
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run(script, sink);
    return sink.lines;
}

TEST(StandInStatements, LiteralTextsAreSentWithTheirDoubledQuotesUndone)
{
    // Each pair holds a statement and the line it should send. Inside a quoted string two single
    // quotes stand for one, so '@qxsb = ''It''s''' becomes @qxsb = 'It's', with the outer quotes
    // gone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''Running: trait=Yield'''",
         "@qxsb = 'Running: trait=Yield'"},
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''It''s'''", "@qxsb = 'It's'"},
        // A long string as the formatter continues it, over a continuation line.
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''first ', \\\n    + 'second'''",
         "@qxsb = 'first second'"},
        {"  TXCONSTRUCT [TEXT=_result_; SEPARATOR=''] '@qxel id=1'", "@qxel id=1"},
        {"TXCONSTRUCT [TEXT=_result_] '@qxqb =''North'', Work=''/r/North'''",
         "@qxqb ='North', Work='/r/North'"},
        // The plain request form built from structures keeps its first string.
        {"TXCONSTRUCT [TEXT=_result_] '@qxg id=',_nv", "@qxg id="},
    };
    for (const auto& [statement, line] : cases)
        EXPECT_EQ(LinesSent(statement + "\n%SEND _result_\n"), std::vector<std::string>{line}) << statement;
    // Another text structure is not _result_.
    EXPECT_EQ(
        LinesSent("TXCONSTRUCT [TEXT=tx] 'a'\nTXCONSTRUCT [TEXT=_result_] 'b'\nTXCONSTRUCT [TEXT=tx] 'c'\n"
                  "%SEND _result_\n"),
        std::vector<std::string>{"b"});
}

// The path is first built as a text, O''Hara becoming O'Hara, and then used both as the file name
// of the device and as a part of the announcement.
TEST(StandInStatements, AGraphNamedByATextStructureIsWrittenAndAnnounced)
{
    // The QTL scan's plot: its file name is a text built first, which the announcement joins.
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run("TXCONSTRUCT [TEXT=_dfilename] STRUCTURE='/r/O''Hara/Yield_scan001.png'\n"
               "SETDEVICE FILENAME=_dfilename; NUMBER=_sdevice; ACTION=synchronous\n"
               "CLOSE CHANNEL=_sdevice; FILETYPE=graphics\n"
               "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxg id=''',_dfilename,''' ref=1'\n"
               "%SEND _result_\n"
               "TXCONSTRUCT [TEXT=_dfilename] STRUCTURE=_cimgraphs$[i]\n"
               "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxg id=''',_unknown,''' ref=1'\n"
               "%SEND _result_\n",
               sink);
    // The graph is reported when its channel is closed, under the value of the text structure and
    // not under the structure's name.
    EXPECT_EQ(sink.graphs, std::vector<std::string>{"/r/O'Hara/Yield_scan001.png"});
    // A text built from other structures keeps the last string-built value; an unknown name
    // leaves the first string only.
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"@qxg id='/r/O'Hara/Yield_scan001.png' ref=1", "@qxg id='"}));
}

TEST(StandInStatements, ProgramMessagesOnceTheProcedureIsDefined)
{
    // The body sends the word inside when it is carried out, so a runner that executed the
    // definition while reading it would give itself away.
    const std::string definition = "PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXPMESSAGE'\n"
                                   "PARAMETER NAME='CODE','ID'; MODE=p; SET=yes; TYPE=!t(text)\n"
                                   "TXCONSTRUCT [TEXT=_result_] 'inside'\n"
                                   "%SEND _result_\n"
                                   "ENDPROCEDURE\n";
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    // The call is answered from its CODE and ID, which gives @qxp id=3, and not by running the
    // body of the definition.
    runner.Run(definition + "QXPMESSAGE CODE='qxp'; ID='3'\n", sink);
    // The definition's statements are listed, not carried out.
    EXPECT_EQ(sink.lines, std::vector<std::string>{"@qxp id=3"});
    EXPECT_EQ(sink.listed.size(), 6u); // the five lines of the definition and the call
    EXPECT_TRUE(sink.faults.empty());

    // Before its definition the procedure is not known: the call is a fault.
    RecordingSink early;
    quarnserver::ScriptRunner fresh;
    // The same statements in the opposite order: the call comes first and faults, and that ends
    // the run before the definition is reached.
    fresh.Run("QXPMESSAGE CODE='qxp'; ID='1'\n" + definition, early);
    EXPECT_TRUE(early.lines.empty());
    ASSERT_EQ(early.faults.size(), 1u);
    EXPECT_EQ(early.faults[0].code, quarnserver::kUnknownNameFault);
}

TEST(StandInStatements, ExportsNameTheirFile)
{
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run("VARIATE a\n"
               "  EXPORT [PRINT=*; OUTFILE='/r/O''Hara/QAReport.csv'; METHOD=append] DATA=a\n"
               "EXPORT [PRINT=*; OUTFILE=TVXFILENAME; METHOD=overwrite] DATA=a\n"
               "EXPORT [PRINT=*; METHOD=overwrite] DATA=a; COLUMNS='OUTFILE=x'\n",
               sink);
    // Only the first export counts. The second names its file through a structure and not a
    // literal string, and in the last one OUTFILE stands inside a quoted column name, where it is
    // no option.
    EXPECT_EQ(sink.exports, std::vector<std::string>{"/r/O'Hara/QAReport.csv"});
    // The value comes back raw, with its quotes, and the semicolon inside them does not end it.
    EXPECT_EQ(quarnserver::OptionValue("EXPORT [PRINT=*; OUTFILE = 'a;b' ; METHOD=x]", "OUTFILE"), "'a;b'");
    // An item outside the square brackets is a parameter and not an option, so nothing is found.
    EXPECT_EQ(quarnserver::OptionValue("EXPORT DATA=a; OUTFILE='b'", "OUTFILE"), "");
}

TEST(StandInStatements, ScenarioFilesComeFromTheNearestFolderTheScenarioHolds)
{
    test_support::IsolatedUserFolders folders;
    const std::string scenario = folders.scratch() / "scenario";
    fs::create_directories(scenario + "/North");
    engine_test::WriteFile(scenario + "/North/QAReport.csv", "north\n");
    engine_test::WriteFile(scenario + "/QAReport.csv", "any\n");
    const std::string results = folders.scratch() / "results";
    // The results tree is one level deeper than the scenario, so each lookup has to climb from the
    // folder t before it finds a match.
    fs::create_directories(results + "/North/t");
    fs::create_directories(results + "/South/t");

    // The scenario has no folder North/t, so the file of North is taken. For South it has neither
    // South/t nor South, so the search ends at the file in the scenario's root.
    EXPECT_EQ(ScenarioFileFor(scenario, results + "/North/t/QAReport.csv"), scenario + "/North/QAReport.csv");
    EXPECT_EQ(ScenarioFileFor(scenario, results + "/South/t/QAReport.csv"), scenario + "/QAReport.csv");
    EXPECT_EQ(ScenarioFileFor(scenario, results + "/South/t/Other.csv"), std::nullopt);
    // An empty scenario name switches the lookup off, even for a file that the scenario folder
    // would supply.
    EXPECT_EQ(ScenarioFileFor("", results + "/North/t/QAReport.csv"), std::nullopt);

    ASSERT_TRUE(WriteScenarioFile(scenario, results + "/North/t/QAReport.csv"));
    ASSERT_TRUE(WriteScenarioFile(scenario, results + "/North/t/QAReport.csv"))
        << "an existing file is replaced";
    EXPECT_EQ(engine_test::ReadFile(results + "/North/t/QAReport.csv"), "north\n");
    // The refusal must not leave an empty file behind, which the next check looks for.
    EXPECT_FALSE(WriteScenarioFile(scenario, results + "/South/t/Other.csv"));
    EXPECT_FALSE(fs::exists(results + "/South/t/Other.csv"));
}

using case_names::operator<<;

// What the engine cannot accept, each with its fault code and a part of its reason. After the
// fault nothing more of the script is carried out.
struct RefusedCase
{
    // Names the case in failure messages and, with its other characters replaced, in the name of
    // the test, so each text has to be distinct.
    const char* what;
    // The script must end with a line break, because the test appends further statements straight
    // after it.
    const char* script;
    int code;
    const char* reason;
};

// Grouped by kind of fault: unknown names and items, syntax, blocks, files, undefined structures
// and data. Where a structure has to exist for the intended fault to be reached, the script
// defines it first; without VARIATE a, for example, the misspelt option of EXPORT would not be the
// only thing wrong.
const RefusedCase kRefused[] = {
    {"misspelt directive", "PRNT 'a'\n", quarnserver::kUnknownNameFault,
     "'PRNT' is neither a directive nor a procedure"},
    {"procedure not defined yet", "QXAPPENDFILE FILENAME='a'\n", quarnserver::kUnknownNameFault,
     "'QXAPPENDFILE'"},
    {"unknown option", "VARIATE a\nEXPORT [PRINT=*; OUTFIEL='/r/a.csv'] DATA=a\n",
     quarnserver::kUnknownItemFault, "'OUTFIEL' is not an option of EXPORT"},
    {"unknown parameter", "SCALAR c\nCLOSE CHANEL=c; FILETYPE=output\n", quarnserver::kUnknownItemFault,
     "'CHANEL' is not a parameter of CLOSE"},
    {"unbalanced quote", "PRINT 'abc\n", quarnserver::kSyntaxFault,
     "a string in single quotes is not closed"},
    {"unbalanced quote joined", "TXCONSTRUCT [TEXT=t] 'a''\n", quarnserver::kSyntaxFault, "not closed"},
    {"unclosed comment", "\"a comment PRINT 'a'\n", quarnserver::kSyntaxFault, "comment in double quotes"},
    {"wrong closing bracket", "PRINT f(a]\n", quarnserver::kSyntaxFault, "the bracket ']' does not close"},
    {"unclosed option list", "PRINT [SERIAL=yes 'a'\n", quarnserver::kSyntaxFault, "']' is missing"},
    {"no directive name", "= 'a'\n", quarnserver::kSyntaxFault, "does not begin with a directive name"},
    {"IF without ENDIF", "IF 1\nPRINT 'a'\n", quarnserver::kBlockFault, "ends inside a block begun by IF"},
    {"ENDIF without IF", "ENDIF\n", quarnserver::kBlockFault, "ENDIF does not close an open IF"},
    {"ELSE in a FOR", "FOR i=1,2\nELSE\nENDFOR\n", quarnserver::kBlockFault,
     "ELSE does not close an open IF"},
    {"ENDFOR closing an IF", "IF 1\nENDFOR\n", quarnserver::kBlockFault, "ENDFOR does not close an open FOR"},
    {"unended procedure", "PROCEDURE 'P'\nPRINT 'a'\n", quarnserver::kBlockFault, "begun by PROCEDURE"},
    {"empty OUTFILE", "VARIATE a\nEXPORT [PRINT=*; OUTFILE=''] DATA=a\n", quarnserver::kNoFileFault,
     "the OUTFILE of EXPORT names no file"},
    {"undefined structure exported", "EXPORT [PRINT=*; OUTFILE='/r/a.csv'] DATA=_nosuchstructure\n",
     quarnserver::kUndefinedStructureFault, "the structure '_nosuchstructure' has not been defined"},
    {"undefined structure stored", "SCALAR c\nSTORE [CHANNEL=c] IDENTIFIER=Yield\n",
     quarnserver::kUndefinedStructureFault, "'Yield' has not been defined"},
    {"undefined structure in a graph statement", "BOXPLOT [METHOD=schematic] DATA=yeild\n",
     quarnserver::kUndefinedStructureFault, "the structure 'yeild' that BOXPLOT uses has not been defined"},
    {"undefined structure given first without its name", "VARIATE y\nDESCRIBE [PRINT=*] yeild; SUMMARIES=s\n",
     quarnserver::kUndefinedStructureFault, "'yeild' that DESCRIBE uses"},
    {"undefined structure in an analysis statement",
     "VARIATE y\nMODEL Y=y\nGXETABLE DATA=y; GENOTYPES=geno\n", quarnserver::kUndefinedStructureFault,
     "'geno' that GXETABLE uses"},
    {"undefined structure in CALCULATE", "CALCULATE _ncolumns=_ndatx-1\n",
     quarnserver::kUndefinedStructureFault,
     "the structure '_ndatx' that CALCULATE uses has not been defined"},
    {"undefined structure substituted in CALCULATE", "CALCULATE _plotseq=!(1...#_nplots)\n",
     quarnserver::kUndefinedStructureFault, "'_nplots'"},
    {"option value not allowed", "VARIATE y\nBOXPLOT [METHOD=schematik] DATA=y\n",
     quarnserver::kUnknownItemFault, "'schematik' is not a value of the option METHOD of BOXPLOT"},
    {"option value a procedure does not allow",
     "PROCEDURE 'QXP'\nOPTION NAME='METHOD','FIND'; MODE=t,p; "
     "VALUES=!t('APPEND','OVERWRITE'),*\nENDPROCEDURE\n"
     "QXP [METHOD=merge; FIND='x']\n",
     quarnserver::kUnknownItemFault, "'merge' is not a value of the option METHOD of QXP"},
    {"copy of a file that does not exist",
     "FCOPY OLD='/nonexistent/a.xlsx'; NEW='/nonexistent/b.xlsx'; OVERWRITE=yes\n", quarnserver::kDataFault,
     "the file '/nonexistent/a.xlsx' that FCOPY reads does not exist"},
    {"retrieve on a channel never opened",
     "RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=Yield\n", quarnserver::kDataFault,
     "no backing store is open on the channel '_CH_'"},
};

class StandInRefusals : public testing::TestWithParam<RefusedCase>
{
};

// One runner is used for both scripts, since the state under test, a failed run that is still
// open, lasts from one call of Run to the next.
TEST_P(StandInRefusals, EndInOneFaultAndCarryOutNothingAfterIt)
{
    const RefusedCase& refused = GetParam();
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run(std::string(refused.script) +
                   "TXCONSTRUCT [TEXT=_result_; SEPARATOR=''] '@qxp id=1'\n%SEND _result_\n",
               sink);
    // An assertion and not an expectation, because the checks below read the first fault and would
    // go past the end of an empty list.
    ASSERT_EQ(sink.faults.size(), 1u) << refused.what;
    EXPECT_EQ(sink.faults[0].code, refused.code) << refused.what;
    EXPECT_NE(sink.faults[0].reason.find(refused.reason), std::string::npos) << sink.faults[0].reason;
    EXPECT_TRUE(sink.lines.empty()) << refused.what;

    // The run the fault belongs to does not complete, though the program's status requests are
    // answered; the next run is carried out again.
    runner.Run("TXCONSTRUCT [TEXT=_result_; SEPARATOR=''] '@qxp id=2'\n%SEND _result_\n"
               "PRINT [ch=_result_;ip=*;sq=y] '@qxp id=7';FIELD=1;DEC=0;SKIP=0\n%SEND _result_\n"
               "PRINT [ch=_result_;ip=*;sq=y] '@qxe id=1';FIELD=1;DEC=0;SKIP=0\n%SEND _result_\n"
               "TXCONSTRUCT [TEXT=_result_; SEPARATOR=''] '@qxp id=3'\n%SEND _result_\n"
               "PRINT [ch=_result_;ip=*;sq=y] '@qxe id=2';FIELD=1;DEC=0;SKIP=0\n%SEND _result_\n",
               sink);
    // The missing entries matter as much as the present ones. The line with id=2 and the closing
    // @qxe id=1 belong to the failed run and are dropped, while the status request id=7 is
    // answered. After that closing line a new run begins, so id=3 and the second @qxe come
    // through.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"@qxp id=7", "@qxp id=3", "@qxe id=2"})) << refused.what;
    EXPECT_EQ(sink.faults.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Statements, StandInRefusals, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& each)
                         {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so IF without ENDIF becomes IF_without_ENDIF.
                             std::string name;
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (const char c : std::string(each.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(StandInStatements, WhatTheEngineAcceptsRaisesNoFault)
{
    // The counterpart of the refusals: valid statements that resemble faulty ones, such as a colon
    // inside a string, a colon between two statements, quotes within quotes, and names used in a
    // different case.
    const char* const accepted[] = {
        "PRINT 'a:b'\n",
        "CALCULATE x=1 : PRINT x\n",
        "IF x.EQ.1\n  PRINT 'a'\nELSIF x.EQ.2\n  PRINT 'b'\nELSE\n  PRINT 'c'\nENDIF\n",
        "FOR i=1,2\n  IF i.EQ.1\n  ENDIF\nENDFOR\n",
        "\"a comment\" PRINT 'a'\n",
        "PRINT 'say \"hello\"'\n",
        "PRINT [ch=_result_;ip=*;sq=y] 'x';FIELD=1;DEC=0;SKIP=0\n",
        "TXCONSTRUCT [TEXT=_result_] 'a',\\\n    'b'\n",
        "PROCEDURE 'QXNEW'\nOPTION NAME='A'\nENDPROCEDURE\nQXNEW [A=1]\nqxnew\n",
        "VARIATE [NVALUES=3] IDENTIFIER=v\nEXPORT [PRINT=*; OUTFILE=TVXFILENAME] DATA=v,!T('a'),#v\n",
        "VARIATE a\nSUBSET [CONDITION=(Env.IN.'North'); SETLEVELS=yes] OLDVECTOR=a\n",
        // Functions, operators, strings, numbers and substitutions of defined structures.
        "SCALAR n; VALUE=2\nVARIATE v\nCALCULATE w=!(1...#n)*1.5e3+NVALUES(v).EQ.C('*') .AND. v$[n].NE.2\n",
        // A settings word abbreviated, and a procedure's option set to a value it allows.
        "VARIATE y\nBOXPLOT [METHOD=sch; SCREEN=keep] DATA=y; UNITLABELS=*\n",
        "PROCEDURE 'QXP'\nOPTION NAME='METHOD','FIND'; MODE=t,p; "
        "VALUES=!t('APPEND','OVERWRITE'),*\nENDPROCEDURE\n"
        "QXP [METHOD=overwrite; FIND='x']\n",
        // In a branch whose condition the stand-in cannot evaluate, what the branch uses may
        // have been defined by the engine's own answer: it is not refused.
        "IF bHasMega\n  BOXPLOT DATA=_mega\nENDIF\n",
    };
    // A new runner for each script keeps definitions apart, so a script that leans on a structure
    // from an earlier entry would be refused here.
    for (const char* script : accepted)
    {
        RecordingSink sink;
        quarnserver::ScriptRunner runner;
        runner.Run(script, sink);
        // GoogleTest evaluates the streamed message only when the check fails, so the first fault
        // is read only when there is one. Taken out of the macro, the same expression would index
        // an empty list.
        EXPECT_TRUE(sink.faults.empty()) << script << sink.faults[0].reason;
    }
}

// The data the scripts import, store and retrieve: a file of two environments, one trait with
// values and one without.
class StandInData : public testing::Test
{
protected:
    void SetUp() override
    {
        m_csv = m_folders.scratch() / "trial.csv";
        // The column Empty has nothing in two rows and a star in the third; both count as no
        // value. Env has the levels North, with one row, and South, with two.
        engine_test::WriteFile(m_csv, "Env,Geno,Yield,Empty\nNorth,G1,5.1,\nSouth,G1,4.2,*\nSouth,G2,4.4,\n");
        // Only the path is set here. The store comes into being when a test stores something or
        // writes it itself, and one case depends on its absence.
        m_store = m_folders.scratch() / "Datastore.qsv";
    }

    // Builds the import of the data file. The columns are passed as a list of quoted names, such
    // as 'Env!','Yield', and reach the statement through the text structure _tcolnames.
    std::string Import(const std::string& columns) const
    {
        return "TEXT IDENTIFIER=_tcolnames; VALUES=!T(" + columns +
               ")\n"
               "IMPORT [PRINT=*; IMETHOD=read; KEEPEMPTY=columns] FILE='" +
               m_csv + "'; ISAVE=isave; COLSELECTION=_tcolnames\n";
    }

    // Builds a complete store step: declare the channel, open the store on it, update it with the
    // identifiers and close it, so that Retrieve can open the same store in the same script.
    std::string Store(const std::string& identifiers) const
    {
        return "SCALAR IDENTIFIER=_ch_\nOPEN NAME='" + m_store +
               "'; CHANNEL=_ch_; FILETYPE=backingstore\n"
               "STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=" +
               identifiers +
               "\n"
               "CLOSE CHANNEL=_ch_; FILETYPE=backingstore\n";
    }

    // Opens the store again and reads the identifiers from it. A store that was never written is a
    // fault here, where opening it for Store is not.
    std::string Retrieve(const std::string& identifiers) const
    {
        return "SCALAR IDENTIFIER=_ch_\nOPEN NAME='" + m_store +
               "'; CHANNEL=_ch_; FILETYPE=backingstore\n"
               "RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=" +
               identifiers + "\n";
    }

    test_support::IsolatedUserFolders m_folders;
    std::string m_csv;
    std::string m_store;
};

TEST_F(StandInData, ColumnsLevelsAndStoredIdentifiersMustExist)
{
    struct Case
    {
        std::string what;
        std::string script;
        std::string reason; // empty: accepted
    };
    // Each refusal stands next to an accepted script of nearly the same form, so a runner that
    // refused or accepted everything would fail the test.
    const std::vector<Case> cases = {
        {"imported columns", Import("'Env!','Geno!','Yield'"), ""},
        {"a trait not in the data", Import("'Env!','Geno!','Weight'"),
         "the column 'Weight' is not in the data file"},
        {"a data file that does not exist", "IMPORT FILE='" + m_csv + "-absent.csv'\n", "does not exist"},
        {"a level of a factor",
         Import("'Env!','Yield'") + "SUBSET [CONDITION=(Env.IN.'South')] OLDVECTOR=Yield\n", ""},
        {"a level not in the data",
         Import("'Env!','Yield'") + "SUBSET [CONDITION=(Env.IN.'East')] OLDVECTOR=Yield\n",
         "'East' is not a level of the factor 'Env'"},
        {"retrieving what was stored", Import("'Env!','Yield'") + Store("Env,Yield") + Retrieve("Env,Yield"),
         ""},
        {"retrieving what was not stored",
         Import("'Env!','Yield'") + Store("Env,Yield") + Retrieve("Env,Height"),
         "'Height' is not in the backing store"},
        {"retrieving from a store never written", Retrieve("Env"), "does not exist"},
    };
    for (const Case& each : cases)
    {
        // The cases share one store path. A store left by an earlier case would make the last one,
        // which needs a store that was never written, pass without a fault.
        std::filesystem::remove(m_store);
        RecordingSink sink;
        quarnserver::ScriptRunner runner;
        runner.Run(each.script, sink);
        if (each.reason.empty())
            EXPECT_TRUE(sink.faults.empty()) << each.what << ": " << sink.faults[0].reason;
        else
        {
            ASSERT_EQ(sink.faults.size(), 1u) << each.what;
            EXPECT_EQ(sink.faults[0].code, quarnserver::kDataFault) << each.what;
            EXPECT_NE(sink.faults[0].reason.find(each.reason), std::string::npos) << sink.faults[0].reason;
        }
    }
}

TEST_F(StandInData, TheMissingTraitAnswerNamesTheColumnsWithoutValues)
{
    const std::string check =
        "TXCONSTRUCT [TEXT=_result_; SEPARATOR=' '] STRUCTURE='@qxst id=',_nv,_ttraitnames$[1..._nv]\n"
        "%SEND _result_\n";
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run(Import("'Env!','Geno!','Yield','Empty'") + check, sink);
    // One column is without values, hence the count 1 and the name Empty. The space after the
    // equals sign comes from the separator, which is put between the first string and the count.
    EXPECT_EQ(sink.lines, std::vector<std::string>{"@qxst id= 1 Empty"});
    // Every trait with values: nothing is sent.
    runner.Run(Import("'Env!','Geno!','Yield'") + check, sink);
    // The sink is shared by both runs, so the unchanged list of one line shows that the second run
    // sent nothing.
    EXPECT_EQ(sink.lines, std::vector<std::string>{"@qxst id= 1 Empty"});
}

TEST_F(StandInData, ReportPagesTablesAndTheBackingStoreAreWritten)
{
    const std::string page = m_folders.scratch() / "FieldTrial_report.htm";
    const std::string table = m_folders.scratch() / "Results_trait_means.csv";
    RecordingSink sink;
    sink.exports.clear();
    // The plain recording sink claims each export for itself. This one declines, so that the
    // runner writes the table and its contents can be read back.
    struct WritingSink : RecordingSink
    {
        bool FileExported(const std::string&) override { return false; }
    } writer;
    quarnserver::ScriptRunner runner;
    runner.Run(
        Import("'Env!','Geno!','Yield'") + Store("Env,Geno,Yield") + "SCALAR _chan\nOPEN NAME='" + page +
            "'; CHANNEL=_chan; FILETYPE=output; STYLE=html\n"
            "CAPTION TEXT='Report from field trial analysis & more'; STYLE=major\n"
            "CLOSE CHANNEL=_chan; FILETYPE=output\n"
            "TEXT IDENTIFIER=_cols; VALUES=!T('Mean','SE')\n"
            "EXPORT [PRINT=*; OUTFILE='" +
            table + "'; METHOD=overwrite] DATA=Env,Geno,Yield; COLUMNS='Environment!','Genotypes',#_cols\n",
        writer);
    // The files are read only after this check, because a fault would have stopped the script
    // before some of them were written.
    ASSERT_TRUE(writer.faults.empty()) << writer.faults[0].reason;
    const std::string html = engine_test::ReadFile(page);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html;
    EXPECT_NE(html.find("<title>FieldTrial_report.htm</title>"), std::string::npos) << html;
    // The ampersand of the caption must be escaped, as the page is HTML.
    EXPECT_NE(html.find("Report from field trial analysis &amp; more"), std::string::npos) << html;
    // The table holds a heading and no rows. The headings come from COLUMNS: the suffix of
    // Environment! is dropped, and #_cols is replaced by the two texts it holds, Mean and SE.
    EXPECT_EQ(engine_test::ReadFile(table), "Environment,Genotypes,Mean,SE\n");
    // The store holds what was stored, for a later RETRIEVE.
    EXPECT_NE(engine_test::ReadFile(m_store).find("\nYIELD\n"), std::string::npos);
}

TEST_F(StandInData, TheConditionsOfTheScriptsAreEvaluated)
{
    // Imports the data file into a new runner and then runs the script, so each check starts from
    // the same three rows and no scalar or subset is carried over. The lines sent tell which
    // branches ran.
    const auto sent = [&](const std::string& script)
    {
        RecordingSink sink;
        quarnserver::ScriptRunner runner;
        runner.Run(Import("'Env!','Geno!','Yield','Empty'") + script, sink);
        EXPECT_TRUE(sink.faults.empty()) << script << sink.faults[0].reason;
        return sink.lines;
    };
    // Builds a statement that sends a line with the given number; one such marker is placed in
    // each branch.
    const auto line = [](const char* id)
    { return "TXCONSTRUCT [TEXT=_result_] '@qxp id=" + std::string(id) + "'\n%SEND _result_\n"; };
    // A file that exists, and one that does not; an import guarded by it is not read.
    EXPECT_EQ(sent("ENQUIRE CHANNEL=-1; NAME='" + m_csv + "'; EXIST=Found\nIF Found\n" + line("1") +
                   "ELSE\n" + line("2") + "ENDIF\n"),
              std::vector<std::string>{"@qxp id=1"});
    // Found is false here, so the first branch is skipped together with its import. Had that
    // import been carried out, the absent file would have caused a fault, which the helper checks
    // for.
    EXPECT_EQ(sent("ENQUIRE CHANNEL=-1; NAME='" + m_csv +
                   "-absent.csv'; EXIST=Found\nIF Found\n"
                   "IMPORT [PRINT=*] FILE='" +
                   m_csv + "-absent.csv'; ISAVE=h\n" + line("1") + "ELSIF .NOT.Found\n" + line("2") +
                   "ENDIF\n"),
              std::vector<std::string>{"@qxp id=2"});
    // Counts of an imported column: three units, three observations of Yield, none of Empty.
    EXPECT_EQ(sent("IF NOBS(Empty).EQ.0\n" + line("1") + "ENDIF\nIF NVALUES(Yield).GT.2\n" + line("2") +
                   "ENDIF\nIF NOBS(Yield).LT.4\n" + line("3") + "ELSE\n" + line("4") + "ENDIF\n"),
              (std::vector<std::string>{"@qxp id=1", "@qxp id=2", "@qxp id=3"}));
    // Nested in a branch not taken, nothing is carried out; a condition the stand-in cannot
    // evaluate carries out every branch.
    EXPECT_EQ(sent("IF NOBS(Yield).EQ.0\n  IF 1\n" + line("1") + "  ENDIF\nENDIF\nIF bHasMega\n" + line("2") +
                   "ELSE\n" + line("3") + "ENDIF\n"),
              (std::vector<std::string>{"@qxp id=2", "@qxp id=3"}));
    // A subset on a level counts its own rows: North holds one unit, South two.
    EXPECT_EQ(sent("SUBSET [CONDITION=(Env.IN.'North')] OLDVECTOR=Yield\nIF NOBS(Yield).EQ.1\n" + line("1") +
                   "ENDIF\n"),
              std::vector<std::string>{"@qxp id=1"});
    // Scalars set where the branch is known, alone, compared and joined by .AND.; one set in a
    // branch of a condition the stand-in cannot evaluate stays unknown.
    const std::string flags = "IF NOBS(Empty).EQ.0\n  SCALAR bTraitVal[1]; VALUE=0\nELSE\n"
                              "  SCALAR bTraitVal[1]; VALUE=1\nENDIF\nSCALAR _exit[1]; VALUE=0\n"
                              "IF bHasMega\n  SCALAR bTraitVal[2]; VALUE=1\nENDIF\n";
    // Empty has no observations, so bTraitVal[1] is 0, and _exit[1] is 0 as well. In the first
    // condition 0 joined with a true comparison is false, which sends 2. In the second both sides
    // are true, as Yield has three observations, which sends 3.
    EXPECT_EQ(sent(flags + "IF bTraitVal[1].AND._exit[1].eq.0\n" + line("1") + "ELSE\n" + line("2") +
                   "ENDIF\nIF _exit[1].EQ.0.AND.(NOBS(Yield).GT.0)\n" + line("3") + "ENDIF\n"),
              (std::vector<std::string>{"@qxp id=2", "@qxp id=3"}));
    // The scalar bTraitVal[2] is set only under the condition that cannot be evaluated, so its
    // value stays unknown. The condition using it is then unknown too, and both branches send
    // their line.
    EXPECT_EQ(
        sent(flags + "IF bTraitVal[2].AND._exit[1].eq.0\n" + line("1") + "ELSE\n" + line("2") + "ENDIF\n"),
        (std::vector<std::string>{"@qxp id=1", "@qxp id=2"}));
}

// A store that names the file of its values gives the retrieved data their values, for the
// conditions and the levels of the run that retrieves them.
TEST_F(StandInData, ValuesComeBackFromAStoreThatHoldsThem)
{
    // Writes a store that lists the three identifiers and names the data file as the source of
    // their values; this test does no import before it retrieves.
    engine_test::WriteStoredData(m_store, {"Env", "Geno", "Yield"}, m_csv);
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    // South has two rows, so the count of 2 holds and the word two is sent. The second half
    // retrieves Env again and asks for a level that the file does not have, which must end the run
    // in a fault.
    runner.Run(Retrieve("Env,Geno,Yield") +
                   "SUBSET [CONDITION=(Env.IN.'South')] OLDVECTOR=Yield\n"
                   "IF NOBS(Yield).EQ.2\nTXCONSTRUCT [TEXT=_result_] 'two'\n%SEND _result_\nENDIF\n" +
                   Retrieve("Env") + "SUBSET [CONDITION=(Env.IN.'East')] OLDVECTOR=Yield\n",
               sink);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"two"});
    // The fault for East shows that the levels are known. Without the values the runner could not
    // tell a wrong level from a right one.
    ASSERT_EQ(sink.faults.size(), 1u);
    EXPECT_NE(sink.faults[0].reason.find("'East' is not a level"), std::string::npos)
        << sink.faults[0].reason;
    // A store that the stand-in updates keeps naming the file.
    RecordingSink updating;
    quarnserver::ScriptRunner updater;
    // Storing one more identifier updates the existing store, which must gain the new name and
    // keep its reference to the data file.
    updater.Run(Import("'Env!','Geno!','Yield','Empty'") + Store("Empty"), updating);
    EXPECT_TRUE(updating.faults.empty());
    const std::string store = engine_test::ReadFile(m_store);
    EXPECT_NE(store.find("\nEMPTY\n"), std::string::npos) << store;
    EXPECT_NE(store.find(m_csv), std::string::npos) << store;
}

// The trial's data stay for the whole session: an import of a table of results replaces only the
// structures it names, so the levels of the trial's factors are still there for the next run; and
// a retrieval in another session brings back the values the stand-in stored.
TEST_F(StandInData, TheTrialsDataStayForTheWholeSessionAndComeBackFromTheStore)
{
    const std::string summary = m_folders.scratch() / "Summary_traits.csv";
    engine_test::WriteFile(summary, "Trait,Mean\nYield,5\n");
    // The import of the summary stands at the end, so when this text runs twice the second pass
    // selects and counts after a foreign table has been read.
    const std::string run = "SUBSET [CONDITION=(Env.IN.'South')] OLDVECTOR=Yield\n"
                            "IF NOBS(Yield).EQ.2\nTXCONSTRUCT [TEXT=_result_] 'two'\n%SEND _result_\nENDIF\n"
                            "IMPORT [PRINT=*] FILE='" +
                            summary + "'; ISAVE=hdata\n";
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run(Import("'Env!','Geno!','Yield'") + Store("Env,Geno,Yield") + run + run, sink);
    EXPECT_TRUE(sink.faults.empty()) << sink.faults[0].reason;
    // The second pass must find both rows of South again. The summary holds only Trait and Mean,
    // so it leaves Env and Yield untouched; losing the trial's data, or treating the first subset
    // as permanent damage, would break the second count.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"two", "two"}))
        << "the second run counts the trial's rows again";
    // A table that holds a structure of the same name replaces it, as in the engine.
    engine_test::WriteFile(summary, "Env,Mean\nAll,5\n");
    // The same runner goes on, and the summary now has a column Env with the single level All. The
    // subset on All is accepted only if the imported column has taken the place of the trial's
    // factor.
    runner.Run("IMPORT [PRINT=*] FILE='" + summary +
                   "'; ISAVE=hdata\nSUBSET [CONDITION=(Env.IN.'All')] OLDVECTOR=Mean\n",
               sink);
    EXPECT_TRUE(sink.faults.empty()) << sink.faults[0].reason;

    RecordingSink later;
    quarnserver::ScriptRunner nextSession;
    // A new runner knows only what the store gives it. The line two is counted from the retrieved
    // values, before the script imports the summary, whose Env now holds just All; East is a level
    // of neither.
    nextSession.Run(Retrieve("Env,Geno,Yield") + run + "SUBSET [CONDITION=(Env.IN.'East')] OLDVECTOR=Yield\n",
                    later);
    EXPECT_EQ(later.lines, (std::vector<std::string>{"two"}));
    ASSERT_EQ(later.faults.size(), 1u);
    EXPECT_NE(later.faults[0].reason.find("'East' is not a level of the factor 'Env'"), std::string::npos)
        << later.faults[0].reason;
}

// Every suffix the scripts give a column name: "!" a factor, "$" a text, "#" the entry column of
// a unit-numbered import.
TEST_F(StandInData, ColumnNameSuffixesAreUnderstood)
{
    // Replaces the file from SetUp with one that has a column for each suffix; the names in the
    // file itself carry none.
    engine_test::WriteFile(m_csv, "Env,Entry,Geno,Note,Yield\nNorth,1,G1,a,5.1\nSouth,2,G2,b,4.2\n");
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    // The suffixes belong to the selection only: the columns are found as Env, Entry, Geno and
    // Note, and the later statements use those bare names. The subset on the value 2 of Entry
    // shows that the entry column can be used like a factor.
    runner.Run("TEXT IDENTIFIER=_tcolnames; VALUES=!T('Env!','Entry#','Geno!','Note$','Yield')\n"
               "IMPORT [PRINT=*; IMETHOD=read; FORDER=unsorted; KEEPEMPTY=columns] FILE='" +
                   m_csv + "'; SHEETNAME=; ISAVE=isave; COLSELECTION=_tcolnames\n" +
                   Store("Env,Entry,Geno,Note,Yield") + "SUBSET [CONDITION=(Entry.IN.'2')] OLDVECTOR=Yield\n",
               sink);
    EXPECT_TRUE(sink.faults.empty()) << sink.faults[0].reason;
}

// The environment names the program asks for after an import: the labels of a factor of texts,
// the levels of a factor of numbers, one a line without a heading, in the file the script names.
TEST_F(StandInData, TheEnvironmentNamesAreWrittenForTheProgram)
{
    // The rows are unsorted and each site occurs twice, so the expected files also show that the
    // names are written once and in order: Ede before Lelystad, and 1 before 2.
    engine_test::WriteFile(m_csv, "Site,Zone,Yield\nLelystad,2,5.1\nEde,1,4.2\nEde,1,4.4\nLelystad,2,4.0\n");
    const std::string names = m_folders.scratch() / "tenvnames.csv";
    struct Case
    {
        const char* factor;
        const char* written;
    };
    for (const Case& c : {Case{"Site", "Ede\nLelystad\n"}, Case{"Zone", "1\n2\n"}})
    {
        // Both factors write to the same path, so the file of the first must be gone before the
        // second is checked.
        std::filesystem::remove(names);
        struct WritingSink : RecordingSink
        {
            // Declining the export makes the runner write the names file, which is read back
            // below.
            bool FileExported(const std::string&) override { return false; }
        } sink;
        quarnserver::ScriptRunner runner;
        // The file name is handed over as a quoted script string, and the script that the program
        // itself builds is what runs here.
        runner.Run(Import("'Site!','Zone!','Yield'") +
                       BuildEnvironmentNamesScript("'" + names + "'", c.factor),
                   sink);
        EXPECT_TRUE(sink.faults.empty()) << sink.faults[0].reason;
        EXPECT_EQ(engine_test::ReadFile(names), c.written) << c.factor;
        // This line tells the program that the names have been written; it must be sent exactly
        // once.
        EXPECT_EQ(sink.lines, std::vector<std::string>{"@qxel id=1"});
    }
}

// The file statements are carried out; one that reads a file that is not there is a fault.
TEST_F(StandInData, FilesAreCopiedRenamedDeletedAndTheFlapjackFilesWritten)
{
    const fs::path folder = m_folders.scratch().path();
    const std::string book = (folder / "Results.xlsx").string();
    engine_test::WriteFile(book, "workbook");
    // Runs a script on a new runner and returns the reason of its first fault, or an empty text
    // when there was none. Files on disk are therefore the only thing that one call passes on to
    // the next.
    const auto run = [](const std::string& script)
    {
        RecordingSink sink;
        quarnserver::ScriptRunner runner;
        runner.Run(script, sink);
        return sink.faults.empty() ? std::string() : sink.faults[0].reason;
    };
    // Three statements in a row: Results.xlsx is copied to Copy.xlsx, the copy is renamed to
    // Renamed.xlsx, and the original is deleted. Only Renamed.xlsx may be left, holding the
    // original text.
    EXPECT_EQ(run("FCOPY OLD='" + book + "'; NEW='" + (folder / "Copy.xlsx").string() + "'; OVERWRITE=yes\n" +
                  "FRENAME '" + (folder / "Copy.xlsx").string() + "'; NEW='" +
                  (folder / "Renamed.xlsx").string() + "'\nFDELETE NAME='" + book + "'\n"),
              "");
    EXPECT_FALSE(fs::exists(book));
    EXPECT_FALSE(fs::exists(folder / "Copy.xlsx"));
    EXPECT_EQ(engine_test::ReadFile((folder / "Renamed.xlsx").string()), "workbook");

    // The genotype and map files that QEXPORT writes are read by QFLAPJACK and then deleted.
    const std::string files =
        "TEXT [NVALUES=1] IDENTIFIER=_genofile; VALUES=!t('" + (folder / "geno.txt").string() +
        "')\nTEXT [NVALUES=1] IDENTIFIER=_mapfile; VALUES=!t('" + (folder / "map.txt").string() + "')\n";
    // Kept apart from the export so that it can be run again without it below. Its last statement
    // deletes both input files, named through the text structures and not by literal paths.
    const std::string flapjack =
        "QFLAPJACK [DECIMALSYMBOL=dot] FJFILENAME='" + (folder / "p.flapjack").string() +
        "'; GENFILENAME=_genofile; MAPFILENAME=_mapfile\nFDELETE NAME=_genofile,_mapfile\n";
    // The order within the script matters: the export creates the genotype and map files, the next
    // statement needs them, and the deletion comes last.
    EXPECT_EQ(run(files + "QEXPORT [OUTFILENAME=_genofile; MAPFILENAME=_mapfile] MKSCORES=m\n" + flapjack),
              "");
    EXPECT_TRUE(fs::exists(folder / "p.flapjack"));
    EXPECT_FALSE(fs::exists(folder / "geno.txt"));
    EXPECT_FALSE(fs::exists(folder / "map.txt"));
    // The same export runs twice on one file with the method append, so the second must add to
    // what the first wrote and not replace it.
    EXPECT_EQ(run("%FJQTLEXPORT [METHOD=append] FJQTLFILENAME='" + (folder / "q.txt").string() +
                  "'; QSAVE=s\n" + "%FJQTLEXPORT [METHOD=append] FJQTLFILENAME='" +
                  (folder / "q.txt").string() + "'; QSAVE=s\n"),
              "");
    EXPECT_NE(engine_test::ReadFile((folder / "q.txt").string()).find("\nWritten"), std::string::npos)
        << "appended";

    // What a statement reads must be there.
    EXPECT_NE(run("FCOPY OLD='" + book + "'; NEW='" + (folder / "Copy.xlsx").string() + "'; OVERWRITE=yes\n")
                  .find("that FCOPY reads does not exist"),
              std::string::npos);
    // The source is missing because the first script of this test deleted the workbook.
    EXPECT_NE(
        run("FRENAME '" + book + "'; NEW='" + (folder / "x.xlsx").string() + "'\n").find("does not exist"),
        std::string::npos);
    // The texts are defined again for the new runner, but the files they name were deleted by the
    // earlier run and no export precedes this one, so the genotype file is reported first.
    EXPECT_NE(run(files + flapjack).find("geno.txt' that QFLAPJACK reads does not exist"), std::string::npos);
    // The target exists and OVERWRITE is not given, so the copy is refused. Source and target are
    // the same file here, which keeps the missing-source fault out of the way.
    EXPECT_NE(run("FCOPY OLD='" + (folder / "Renamed.xlsx").string() + "'; NEW='" +
                  (folder / "Renamed.xlsx").string() + "'\n")
                  .find("FCOPY is not asked to overwrite it"),
              std::string::npos);
}

} // namespace
