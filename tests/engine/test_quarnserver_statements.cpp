// The statements the stand-in engine server carries out, run in this process on a recording
// sink: the literal texts sent back, the program's message procedure, procedure definitions,
// exports, and the scenario files that exports write.

#include "standins/quarnserver/scenario_files.h"
#include "standins/quarnserver/script_runner.h"
#include "tests/engine/engine_test_support.h"
#include "tests/platform/scratch_environment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct RecordingSink : quarnserver::ScriptSink
{
    void Listing(const std::string& statement) override { listed.push_back(statement); }
    void StatusLine(const std::string& text) override { lines.push_back(text); }
    void GraphClosed(const std::string& path) override { graphs.push_back(path); }
    void WorkingFolderChanged(const std::string&) override {}
    void KeywordChanged(const std::string&, bool) override {}
    void FileExported(const std::string& path) override { exports.push_back(path); }

    std::vector<std::string> listed;
    std::vector<std::string> lines;
    std::vector<std::string> graphs;
    std::vector<std::string> exports;
};

std::vector<std::string> LinesSent(const std::string& script)
{
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run(script, sink);
    return sink.lines;
}

TEST(StandInStatements, LiteralTextsAreSentWithTheirDoubledQuotesUndone)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''Running: trait=Yield'''", "@qxsb = 'Running: trait=Yield'"},
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''It''s'''", "@qxsb = 'It's'"},
        // A long string as the formatter continues it, over a continuation line.
        {"TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''first ', \\\n    + 'second'''", "@qxsb = 'first second'"},
        {"  TXCONSTRUCT [TEXT=_result_; SEPARATOR=''] '@qxel id=1'", "@qxel id=1"},
        {"TXCONSTRUCT [TEXT=_result_] '@qxqb =''North'', Work=''/r/North'''", "@qxqb ='North', Work='/r/North'"},
        // The plain request form built from structures keeps its first string.
        {"TXCONSTRUCT [TEXT=_result_] '@qxst id=',_nv", "@qxst id="},
    };
    for (const auto& [statement, line] : cases)
        EXPECT_EQ(LinesSent(statement + "\n%SEND _result_\n"), std::vector<std::string>{line}) << statement;
    // Another text structure is not _result_.
    EXPECT_EQ(LinesSent("TXCONSTRUCT [TEXT=tx] 'a'\nTXCONSTRUCT [TEXT=_result_] 'b'\nTXCONSTRUCT [TEXT=tx] 'c'\n"
                        "%SEND _result_\n"),
              std::vector<std::string>{"b"});
}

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
    EXPECT_EQ(sink.graphs, std::vector<std::string>{"/r/O'Hara/Yield_scan001.png"});
    // A text built from other structures keeps the last string-built value; an unknown name
    // leaves the first string only.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"@qxg id='/r/O'Hara/Yield_scan001.png' ref=1", "@qxg id='"}));
}

TEST(StandInStatements, ProgramMessagesOnceTheProcedureIsDefined)
{
    const std::string definition = "PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXPMESSAGE'\n"
                                   "PARAMETER NAME='CODE','ID'; MODE=p; SET=yes; TYPE=!t(text)\n"
                                   "TXCONSTRUCT [TEXT=_result_] 'inside'\n"
                                   "%SEND _result_\n"
                                   "ENDPROCEDURE\n";
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run("QXPMESSAGE CODE='qxp'; ID='1'\n" + definition + "QXPMESSAGE CODE='qxp'; ID='3'\n", sink);
    // The definition's statements are listed, not carried out.
    EXPECT_EQ(sink.lines, std::vector<std::string>{"@qxp id=3"});
    EXPECT_EQ(sink.listed[1], "QXPMESSAGE has not been defined");
    EXPECT_EQ(sink.listed.size(), 8u); // both calls, the notice and the five lines of the definition
}

TEST(StandInStatements, ExportsNameTheirFile)
{
    RecordingSink sink;
    quarnserver::ScriptRunner runner;
    runner.Run("  EXPORT [PRINT=*; OUTFILE='/r/O''Hara/QAReport.csv'; METHOD=append] DATA=a\n"
               "EXPORT [PRINT=*; OUTFILE=TVXFILENAME; METHOD=overwrite] DATA=a\n"
               "EXPORT [PRINT=*; METHOD=overwrite] DATA=a; COLUMNS='OUTFILE=x'\n",
               sink);
    EXPECT_EQ(sink.exports, std::vector<std::string>{"/r/O'Hara/QAReport.csv"});
    EXPECT_EQ(quarnserver::OptionValue("EXPORT [PRINT=*; OUTFILE = 'a;b' ; METHOD=x]", "OUTFILE"), "'a;b'");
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
    fs::create_directories(results + "/North/t");
    fs::create_directories(results + "/South/t");

    EXPECT_EQ(ScenarioFileFor(scenario, results + "/North/t/QAReport.csv"), scenario + "/North/QAReport.csv");
    EXPECT_EQ(ScenarioFileFor(scenario, results + "/South/t/QAReport.csv"), scenario + "/QAReport.csv");
    EXPECT_EQ(ScenarioFileFor(scenario, results + "/South/t/Other.csv"), std::nullopt);
    EXPECT_EQ(ScenarioFileFor("", results + "/North/t/QAReport.csv"), std::nullopt);

    ASSERT_TRUE(WriteScenarioFile(scenario, results + "/North/t/QAReport.csv"));
    ASSERT_TRUE(WriteScenarioFile(scenario, results + "/North/t/QAReport.csv")) << "an existing file is replaced";
    EXPECT_EQ(engine_test::ReadFile(results + "/North/t/QAReport.csv"), "north\n");
    EXPECT_FALSE(WriteScenarioFile(scenario, results + "/South/t/Other.csv"));
    EXPECT_FALSE(fs::exists(results + "/South/t/Other.csv"));
}

} // namespace
