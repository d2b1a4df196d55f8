// The imports of a project's data against the engines themselves: the stand-in engine server
// QUARNSERVER, started by the program's own code, lists every statement it receives; real
// Rscript with the ZIRAD stand-in logs every call with its arguments as R read them. Paths and
// names with quote characters must arrive as the same text, and a list of traits without values
// that R itself wrote must be understood.

#include "core/environments.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "platform/hierarchical_memory.h"
#include "platform/process.h"
#include "project_files/project_files.h"
#include "runs/missing_trait_check.h"
#include "runs/node_runs.h"
#include "runs/project_data_import.h"
#include "sheet/files/book_sheet_list.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/outside_programs.h"
#include "tests/project_files/project_files_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// A one-page sheet list of the columns, each chosen unless its name is in `left`.
Book_Sheet_List* MakeSheetList(const char* page, const Strings& columns, const Strings& left = {})
{
    // The caller owns the returned list and gives it back with platform::MemFree, as both users of
    // this helper do once the import has returned.
    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    EXPECT_NE(list, nullptr);
    std::strncpy(list->pages[0].name, page, LISTED_PAGE_NAME_LENGTH);
    // The column array of page 0 has to exist, with room for each name, before the loop below
    // writes into it.
    EXPECT_EQ(Allocate_Page_Columns(list, 0, static_cast<std::int32_t>(columns.size())), 1);
    for (std::size_t c = 0; c < columns.size(); ++c)
    {
        Book_Sheet_Column& column = list->pages[0].columns[c];
        std::strncpy(column.name, columns[c].c_str(), NAME_LENGTH);
        column.column_type = COLUMN_VARIATE;
        // A name found in `left` gives 0, otherwise 1. With the columns Env and Geno and `left`
        // holding Geno, Env is chosen and Geno is not; with the default empty `left`, each column
        // is chosen.
        column.chosen = std::find(left.begin(), left.end(), columns[c]) == left.end() ? 1 : 0;
    }
    return list;
}

// Two imports of the same quoted path go to the server, one queued and flushed by the test, one
// that flushes itself. A status request sent after them marks the end, and only when its number
// comes back is the recorded output searched.
TEST(DataImportWithTheEngineServer, APathWithAQuoteArrivesWithTheQuoteDoubled)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    InitAnalysisOptions();
    InstallNodeRuns();

    // The quote stands in the folder name, so the path of each import below carries it while the
    // file name itself stays plain.
    const fs::path folder = serverLink.scratch() / "O'Hara";
    fs::create_directory(folder);
    const std::string dataFile = (folder / "trial.csv").string();
    engine_test::WriteFile(dataFile, "Geno,Rep,Yield\n");
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetDataFile(dataFile);
    project->SetDataStoreFile(serverLink.scratch() / "Datastore.qsv");
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
    sea.traits.Append("Yield", true);

    // The session's import waits for the next flush; the data-selection import flushes itself.
    ASSERT_TRUE(ImportPhenotypicData(project));
    FlushPendingScript();
    Book_Sheet_List* sheets = MakeSheetList("Jo's sheet", {"Geno", "Rep", "Yield"});
    // The workbook kind is passed although the file ends in .csv. It brings the page name into the
    // statement, which lets the SHEETNAME check below test a second quoted text.
    EXPECT_TRUE(ImportSelectedColumns(project, dataFile, kExcelWorkbookDataFileKind, sheets, 0));
    platform::MemFree(sheets);
    // Nothing may be pending here: the selected columns' import has sent its own script, unlike
    // the session's import above, which needed the explicit flush.
    EXPECT_TRUE(GetPendingScript().empty());

    // The number 77 is a marker. The request goes out behind both imports, so when the shell
    // records stage 77 the server has already dealt with them and their listing can be read.
    SendStatusRequest("qxp", "77");
    FlushPendingScript();
    // The answer arrives only while the client processes pending messages, so the loop pumps in
    // steps of 20 ms. The ten-second deadline keeps a server that does not answer from hanging the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77) == shell.stagesSet.end() &&
           std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    // The loop also ends at the deadline, so this check tells an answer from a timeout before the
    // output is trusted to be complete.
    ASSERT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77), shell.stagesSet.end())
        << shell.output;

    // This is only the expected text, and no folder of this name is made: O'Hara on disk must
    // appear as O''Hara between the quotes of the FILE option.
    const std::string quoted =
        "FILE='" + (fs::path(serverLink.scratch() / "O''Hara") / "trial.csv").string() + "'";
    // The first match belongs to one import. The second search starts one character further on, so
    // it can succeed only if the other import wrote the same path again.
    const std::size_t first = shell.output.find(quoted);
    ASSERT_NE(first, std::string::npos) << shell.output;
    EXPECT_NE(shell.output.find(quoted, first + 1), std::string::npos) << "the selected columns' import\n"
                                                                       << shell.output;
    EXPECT_NE(shell.output.find("SHEETNAME='Jo''s sheet'"), std::string::npos) << shell.output;
    // The doubled form does not trip this check: in O''Hara the first quote is followed by another
    // quote, not by H, so a match means that some path went out undoubled.
    EXPECT_EQ(shell.output.find("O'Hara"), std::string::npos) << shell.output;
}

// The session file names the same summary path in both passes, and only the presence of that file
// on disk differs. Opening the session must send the data and the summary import together in one
// pass, and leave the data import queued in the other.
TEST(DataImportWithTheEngineServer, AGxESessionSendsItsSummaryStatisticsImportAtOnceWhenTheFileExists)
{
    for (const bool summaryExists : {true, false})
    {
        SCOPED_TRACE(summaryExists ? "with the summary statistics file" : "without it");
        // Each pass has its own server link and shell, so the output of the first pass cannot
        // satisfy or spoil the searches of the second.
        engine_test::ServerClient serverLink;
        ASSERT_TRUE(serverLink.Listen());
        engine_test::CRecordingShell& shell = serverLink.shell();
        platform::EndpointServer& client = serverLink.client();
        InitAnalysisOptions();
        InstallNodeRuns();
        CRunProjectDataServices services;
        // Opening the session is the step that triggers the imports, so the services must be in
        // place before OpenProjectFile is called.
        SetProjectDataServices(&services);

        const fs::path folder = serverLink.scratch() / "O'Hara";
        fs::create_directories(folder / "out");
        engine_test::WriteFile((folder / "trial.csv").string(), "Variety,Site,Yield\n");
        // Leaving the file out is the whole difference between the passes; the session text still
        // refers to summary.csv.
        if (summaryExists)
            engine_test::WriteFile((folder / "summary.csv").string(), "Site,Trait,Mean\nE1,Yield,5.1\n");
        const std::string session = (folder / "session.xml").string();
        // The apostrophe of O'Hara may stand as it is in these attributes because they are
        // delimited by double quotes, so the reader gets the path with a single quote.
        engine_test::WriteFile(session,
                               project_files_test::SessionText(
                                   project_files_test::ProjectElementText(CProject::eGxE, "Session"),
                                   "OutputDirectory=\"" + (folder / "out").string() + "\"",
                                   "<Datafile name=\"" + (folder / "trial.csv").string() +
                                       "\" summarystats=\"" + (folder / "summary.csv").string() + "\" />"));

        ASSERT_EQ(OpenProjectFile(session), eProjectFileRead);
        SetProjectDataServices(nullptr);
        const CProject* project = GetCurrentProject();
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->GetGxEPipeline()->IsSummaryImported(), summaryExists);
        // With the file the data import went with the summary import; without it the data import
        // still waits for the next flush and nothing has been sent.
        const std::string doubled = serverLink.scratch() / "O''Hara";
        // The left side is true when the data import is no longer pending. With the summary file
        // that gives true for true; without it the path is still in the pending script, giving
        // false for false.
        EXPECT_EQ(GetPendingScript().find(doubled + "/trial.csv") == std::string::npos, summaryExists)
            << GetPendingScript();
        // This holds in both passes for different reasons: with the file the summary import has
        // already been sent, without it none was queued.
        EXPECT_EQ(GetPendingScript().find("GXEIMPORTSUMMARYSTATISTICS"), std::string::npos);

        SendStatusRequest("qxp", "77");
        // In the pass without the summary file this flush also sends the waiting data import, so
        // its path is expected in the output of both passes.
        FlushPendingScript();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77) == shell.stagesSet.end() &&
               std::chrono::steady_clock::now() < deadline)
            client.ProcessPending(20ms);
        ASSERT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77), shell.stagesSet.end())
            << shell.output;

        const std::size_t data = shell.output.find(doubled + "/trial.csv");
        const std::size_t procedure =
            shell.output.find("PROCEDURE [WORDLENGTH=long] 'GXEIMPORTSUMMARYSTATISTICS'");
        // The blank and quote after the name pick out the call. The definition has the name
        // followed directly by a closing quote, so this search cannot match the PROCEDURE line.
        const std::size_t import = shell.output.find("GXEIMPORTSUMMARYSTATISTICS '" + doubled +
                                                     "/summary.csv'; SUMMARYSTATISTICS=BlueSummary");
        EXPECT_NE(data, std::string::npos) << shell.output;
        if (!summaryExists)
        {
            // Neither the definition nor the call may appear when there is no file, so the bare
            // name is searched, which would match both.
            EXPECT_EQ(shell.output.find("GXEIMPORTSUMMARYSTATISTICS"), std::string::npos) << shell.output;
            continue;
        }
        ASSERT_NE(procedure, std::string::npos) << shell.output;
        ASSERT_NE(import, std::string::npos) << shell.output;
        // The order matters to the server: the data come first, then the procedure is defined, and
        // only then can it be called.
        EXPECT_LT(data, procedure);
        EXPECT_LT(procedure, import);
        EXPECT_NE(shell.output.find("ENDPROCEDURE", procedure), std::string::npos);
    }
}

// As the program's node-completion hook answers: the exit code, which stops the queue when it is
// above 0.
class JobServices final : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject*) override { return resultsFolder; }
    void EchoToInputWindow(const std::string&) override {}
    int OnNodeFinished(int exitCode, int nodeType) override
    {
        // The pair keeps the exit code first and the node type second, so a single successful
        // import is recorded as {0, 0}.
        finished.emplace_back(exitCode, nodeType);
        return exitCode;
    }
    void ShowJobOutput(const std::string& text) override { shownOutput.push_back(text); }
    // Set by the fixture before a job can run. The queue gets the folder through GetResultsFolder,
    // and the tests read R's output from the same place.
    std::string resultsFolder;
    std::vector<std::pair<int, int>> finished;
    std::vector<std::string> shownOutput;
};

class DataImportUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so without Rscript
        // or the package the test fails here with its cause instead of later in an import.
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        m_services.resultsFolder = Scratch() / "results";
        fs::create_directories(m_services.resultsFolder);
        fs::create_directories(Scratch() / "out");
        // Only a pointer is handed over, so TearDown takes it back while m_services still exists.
        SetRJobServices(&m_services);
        InitAnalysisOptions();
        InstallNodeRuns();
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    }
    void TearDown() override
    {
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    fs::path Scratch() const { return m_environment.scratch().path(); }
    std::string ROutput() const
    {
        // Used only as extra text for failed checks, so that a failing job shows what R printed.
        return engine_test::ReadFile(fs::path(m_services.resultsFolder) / "output.txt");
    }
    std::string CallLog() const { return engine_test::ReadFile(Scratch() / "out" / "ZIRAD_calls.log"); }

    // A project of the data file with the traits Yield and Height, the environment factor Env
    // and the genotype factor Geno; a single-environment one also with the replicate factor Rep,
    // the genotypes being the entries.
    CProject& Project(const std::string& dataFile, CProject::EKind kind = CProject::eSEA)
    {
        CProject& project = *CreateCurrentProject(kind);
        project.SetDataFile(dataFile);
        project.SetOutputFolder((Scratch() / "out").string());
        project.SetDataStoreFile((Scratch() / "out" / "Datastore.rData").string());
        // The list of traits without values lies beside this file under the same stem, so for
        // trial.mirp the tests look after trial.txt in the scratch folder.
        project.SetProjectFile((Scratch() / "trial.mirp").string());
        // The pointer is null for a project of another kind, so this both chooses the branch and
        // gives access to the pipeline. The GxE branch returns early and sets no design.
        if (CGxEPipeline* gxe = project.GetGxEPipeline())
        {
            gxe->environments.SetEnvironmentFactor("Env");
            gxe->genotypes.SetName("Geno");
            gxe->traits.Append("Yield", true);
            gxe->traits.Append("Height", true);
            return project;
        }
        CSEAPipeline& sea = *project.GetSEAPipeline();
        // The column Geno is named twice because it serves as genotype and as entry.
        sea.genotypes = CGenotypes("Geno", "Geno", "", "");
        sea.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
        sea.traits.Append("Yield", true);
        sea.traits.Append("Height", true);
        sea.environments.SetEnvironmentFactor("Env");
        // The name matches the Env value found in each row of the trial data.
        sea.environments.Add(CEnvironment("North", "", true));
        return project;
    }

    engine_test::EngineLinkEnvironment m_environment;
    JobServices m_services;
};

// Height has no value in the data, so the import lists it in the file beside the project.
const char* const kTrialData = "Env,Geno,Rep,Yield,Height\n"
                               "North,G1,1,5.1,\nNorth,G2,1,4.8,\nNorth,G1,2,5.3,\nNorth,G2,2,4.9,\n";

// The names are chosen to break careless quoting: put unescaped into R text, a double quote would
// end the string and the \202 in \2021.csv would be read as an octal escape. The logged call shows
// the path after R has parsed it, so it proves what the reader received.
TEST_F(DataImportUnderR, PathsWithQuotesAndBackslashesReachTheReaderAsTheyAre)
{
    struct Case
    {
        const char* label;
        fs::path dataFile;
        CProject::EKind kind;
        // The second argument is the data file's path. Only the selected-columns case uses it; the
        // two session imports take the path from the project.
        std::function<bool(CProject&, const std::string&)> import;
        // The start of the logged call up to its file argument. It also shows that the import used
        // the reader meant for its kind, since the last two cases share one data file.
        std::string reader;
        // What the import lists as traits without values (only single-environment imports).
        std::vector<Strings> missing;
    };
    const std::vector<Case> cases = {
        // A backslash is a plain character of a file name here.
        {"the selected columns",
         Scratch() / "O\"Brien\\2021.csv",
         CProject::eSEA,
         [](CProject& project, const std::string& file)
         {
             Book_Sheet_List* sheets = MakeSheetList("Sheet1", {"Env", "Geno", "Rep", "Yield", "Height"});
             const bool imported = ImportSelectedColumns(&project, file, 4, sheets, 0);
             platform::MemFree(sheets);
             return imported;
         },
         "ST.read.csv(file=",
         {{"Height"}}},
        {"the session's field-trial data",
         Scratch() / "say \"cheese\"" / "trial.csv",
         CProject::eSEA,
         [](CProject& project, const std::string&) { return ImportFieldTrialData(&project); },
         "ST.read.TVX.csv(file=",
         {{"Height"}}},
        {"the session's GxE data",
         Scratch() / "say \"cheese\"" / "trial.csv",
         CProject::eGxE,
         [](CProject& project, const std::string&) { return ImportGxEData(&project); },
         "GE.read.csv(file=",
         {}},
    };
    for (const Case& c : cases)
    {
        // For the first case this is the scratch folder itself, which exists already; the other
        // two need the folder with the double quotes in its name.
        fs::create_directories(c.dataFile.parent_path());
        engine_test::WriteFile(c.dataFile.string(), kTrialData);
        // Both files must go before each case. An old log could satisfy the search for a reader,
        // and the trial.txt left by a single-environment case would make the GxE case report
        // Height. Removing a file that is not there is no error.
        fs::remove(Scratch() / "out" / "ZIRAD_calls.log");
        fs::remove(Scratch() / "trial.txt");
        // Without this the second case would compare two recorded jobs with the expected one.
        m_services.finished.clear();
        CProject& project = Project(c.dataFile.string(), c.kind);

        // The job runs at once: nothing stays queued.
        EXPECT_TRUE(c.import(project, c.dataFile.string())) << c.label << "\n" << ROutput();
        EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u) << c.label;
        EXPECT_EQ(m_services.finished, (std::vector<std::pair<int, int>>{{0, 0}})) << c.label << "\n"
                                                                                   << ROutput();

        // R's deparse writes the text back with its own escapes: the same path, not a changed one.
        std::string deparsed;
        // The quote and the backslash each get a backslash in front, so O"Brien\2021.csv becomes
        // O\"Brien\\2021.csv. The braces matter: they build a string of two characters, whereas
        // parentheses would select the constructor that repeats a character.
        for (const char ch : c.dataFile.string())
            deparsed += (ch == '"' || ch == '\\') ? std::string{'\\', ch} : std::string{ch};
        const std::string log = CallLog();
        EXPECT_NE(log.find(c.reader + "\"" + deparsed + "\""), std::string::npos) << c.label << "\n" << log;

        // The trait without values is found and removed.
        m_environment.shell().missingTraits.clear();
        // The check reads the list that the import wrote and reports through the shell. One report
        // naming Height is expected from the single-environment cases and none from the GxE case.
        CheckMissingTraits(&project);
        EXPECT_EQ(m_environment.shell().missingTraits, c.missing) << c.label;
    }
}

// R itself raises the error here, and the test follows it to the three places where it must
// surface: the false result, the message box with the kept output file, and the Output window.
TEST_F(DataImportUnderR, AJobThatFailsShowsTheQueuesTextAndFailsTheImport)
{
    // The data file lacks the Height column that the project names.
    const fs::path dataFile = Scratch() / "short.csv";
    engine_test::WriteFile(dataFile.string(), "Env,Geno,Rep,Yield\nNorth,G1,1,5.1\n");
    CProject& project = Project(dataFile.string());
    EXPECT_FALSE(ImportFieldTrialData(&project)) << ROutput();
    // The failed job must not stay in the queue, where it would be in the way of the next import.
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
    const std::vector<engine_test::MessageBoxCall>& messages = m_environment.shell().messages;
    // Fatal, because the lines below read the first message.
    ASSERT_EQ(messages.size(), 1u) << ROutput();
    // The box names the node and the file that keeps the job's whole output, R's error in it.
    const std::string place = "\nThe whole output of R is in ";
    // The fixed phrase splits the message: the headline stands before it, the path of the kept
    // file and a full stop after it.
    const std::size_t at = messages[0].text.find(place);
    ASSERT_NE(at, std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].text.substr(0, at), "Failed to run the data import node.");
    std::string kept = messages[0].text.substr(at + place.size());
    // Removing the last character of an empty string is undefined, so an empty rest has to stop
    // the test first.
    ASSERT_FALSE(kept.empty());
    kept.pop_back(); // the full stop
    EXPECT_EQ(fs::path(kept).parent_path(), fs::path(m_services.resultsFolder));
    EXPECT_NE(engine_test::ReadFile(kept).find("Error"), std::string::npos) << engine_test::ReadFile(kept);
    EXPECT_EQ(messages[0].kind, 2);
    // The Output window shows the job's last lines, R's error among them.
    ASSERT_EQ(m_services.shownOutput.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the headline.
    EXPECT_EQ(m_services.shownOutput[0].rfind(
                  "Failed to run the data import node. The last lines of its output:\n", 0),
              0u);
    EXPECT_NE(m_services.shownOutput[0].find("Error"), std::string::npos) << m_services.shownOutput[0];
}

// R writes the list itself here, without an import, so that the reading side is tested against the
// exact format of write.table and not against a hand-made imitation.
TEST_F(DataImportUnderR, AListThatRsWriteTableMadeNamesItsTraits)
{
    // The list as R writes a table of names and counts: each name quoted, more after it.
    const fs::path list = Scratch() / "trial.txt";
    const fs::path script = Scratch() / "write_list.R";
    engine_test::WriteFile(
        script.string(),
        "args <- commandArgs(trailingOnly=TRUE)\n"
        "write.table(data.frame(trait=c(\"Yield\", \"Height\"), values=c(0L, 0L)), file=args[1],"
        " row.names=FALSE, col.names=FALSE)\n");
    platform::Process r;
    platform::ProcessOptions options;
    options.program = MIRELTA_R_FOLDER "/Rscript";
    // With trailingOnly=TRUE the script sees only what follows its own name, so the list's path is
    // args[1] there.
    options.arguments = {script.string(), list.string()};
    ASSERT_TRUE(r.Start(options)) << r.Error();
    ASSERT_TRUE(r.WaitFor(60s));
    // The exit code is optional, and comparing with a filled value makes a missing code fail as
    // well as a code other than 0.
    ASSERT_EQ(r.ExitCode(), std::optional<int>(0));
    // Pins the format that the check has to read: names in double quotes, a blank, then the count,
    // with no header or row names.
    ASSERT_EQ(engine_test::ReadFile(list.string()), "\"Yield\" 0\n\"Height\" 0\n");

    // The data file is never created. The check depends on the project file's place, which Project
    // sets so that trial.txt is the list beside it.
    CheckMissingTraits(&Project((Scratch() / "unused.csv").string()));
    EXPECT_EQ(m_environment.shell().missingTraits, (std::vector<Strings>{{"Yield", "Height"}}));
    ASSERT_EQ(m_environment.shell().messages.size(), 1u);
    EXPECT_EQ(
        m_environment.shell().messages[0].text,
        "The following data structures containing missing values for all observations:\nYield,Height\n\n"
        "The data structures will be removed from the project.");
    // The check leaves the list on disk, which is why the loop over several imports above removes
    // it between cases.
    EXPECT_TRUE(fs::exists(list));
}

} // namespace
