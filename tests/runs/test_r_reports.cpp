// The end of a single-environment run under R: the runtime folder of a TVX session, the two R
// report steps with the folders and files they hand their scripts, the display of the report
// pages, and whole runs with the real Rscript and the ZIRAD stand-in over one and two active
// environments, one with a failing report job.

#include "core/environments.h"
#include "core/tvx_information.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/r_reports.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_steps.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// One case: a program path and the runtime folder expected for it, where an empty folder means the
// path has too few levels above the program to name one.
struct JreCase
{
    const char* program;
    const char* folder;
};

class JreFolder : public testing::TestWithParam<JreCase>
{
};

// The program's own folder counts as level zero: for "/A/B/C/D/prog" that is "/A/B/C/D", three
// levels up is "/A", and "jre" is added to that, giving "/A/jre". The function works on the text
// of the path alone, as none of these folders are made here.
TEST_P(JreFolder, IsThreeLevelsAboveTheProgramsFolder)
{
    EXPECT_EQ(JreFolderOfProgram(GetParam().program), GetParam().folder);
}

// "/B/C/D/prog" is the shortest path that still gives a folder, since its third level up is the
// root; "/B/prog" and a bare name give none. The Windows path shows that backslashes come back as
// forward slashes.
INSTANTIATE_TEST_SUITE_P(Programs, JreFolder,
                         testing::Values(JreCase{"/A/B/C/D/prog", "/A/jre"}, JreCase{"/B/prog", ""},
                                         JreCase{"/B/C/D/prog", "/jre"},
                                         JreCase{"C:\\A\\B\\C\\D\\prog.exe", "C:/A/jre"}, JreCase{"prog", ""},
                                         JreCase{"", ""}));

// The R engine with the job queue writing into a scratch results folder; a single-environment
// project with an output folder, two traits and the environments asked for.
class RReportSteps : public testing::Test
{
protected:
    // The engine, the job services and the dispatch queue are reached through global functions, so
    // what is installed here stays in force until TearDown puts it back. The jobs folder is kept
    // apart from the output folder because the tests check which folders appear below the output
    // folder.
    void SetUp() override
    {
        InstallRJobServices();
        SetStatsEngine(std::make_unique<CRStatsEngine>());
        m_scratch = m_environment.scratch().path();
        m_output = (m_scratch / "out").string();
        fs::create_directories(m_output);
        m_environment.shell().resultsFolder = (m_scratch / "jobs").string();
        fs::create_directories(m_environment.shell().resultsFolder);
    }

    void TearDown() override
    {
        // These tests queue jobs and look at the scripts without running them. The queue outlives
        // the fixture, so jobs left in it would spoil the job counts that the next test expects.
        GetDispatchQueue().DiscardJobsAfter(0);
        // Undoes the path that the runtime folder test sets, which would otherwise stay set for
        // later tests.
        SetJreProgramPath("");
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRJobServices(nullptr);
    }

    // Makes a new current project whose environments are named by position: {true, false, true}
    // gives E1, E2 and E3 with E2 inactive, and an empty list leaves the test to add its own.
    // Stamp() reads the current project, so after a second call it gives the new project's stamp.
    CProject& MakeProject(std::vector<bool> active, bool tvx)
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetOutputFolder(m_output);
        // The base name matters: the session's export is expected to name "trial.txt" beside this
        // file as its list of missing traits.
        project.SetProjectFile((m_scratch / "trial.mirp").string());
        project.SetDataStoreFile(m_output + "/Datastore.rData");
        // The stamp is part of each result folder's path, so it has to exist before WriteResults
        // or a report step builds such a path.
        project.MakeTimeStamp();
        if (tvx)
            project.SetTVXInformation(CTVXInformation("http://tvx/api", m_output, "", 7, 1, false));
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.environments.SetEnvironmentFactor("Env");
        for (size_t i = 0; i < active.size(); ++i)
            sea.environments.Add(CEnvironment("E" + std::to_string(i + 1), "", active[i]));
        // With two active traits the means files are named "trait_means"; the runs under R further
        // down have one active trait, A, and get "A_means" instead.
        sea.traits.Append("A", true);
        sea.traits.Append("B", true);
        return project;
    }

    // The scripts sent since the start, as echoed into the Input window.
    const std::string& Sent() { return m_environment.shell().inputEcho; }
    std::string Stamp() { return GetCurrentProject()->GetTimeStamp(); }

    // The two means files that an environment's export writes into its result folder.
    void WriteResults(const std::string& label)
    {
        // Call this after MakeProject, which sets the stamp. The label is used unchanged both as
        // folder and in the file names, so it suits plain labels such as "E1" but not those with
        // slashes, blanks or quotes.
        const std::string folder = m_output + "/" + label + "/" + Stamp();
        fs::create_directories(folder);
        std::ofstream(folder + "/Results_" + label + "_trait_means.csv") << "Geno,A\nG1,1\n";
        std::ofstream(folder + "/" + label + "_trait_means_for_qtl_analysis.csv") << "Geno,A\nG1,1\n";
    }

    engine_test::EngineLinkEnvironment m_environment;
    // Records the text that the run steps write to the Output window; an empty output means that
    // no environment was reported as left out.
    run_test::RecordingRunShell m_runShell;
    fs::path m_scratch;
    std::string m_output;
};

// Varies one condition at a time: first the folder exists but there is no session, then both hold,
// then the session stays but the folder is missing, and last there is no project at all. Only the
// second gives a folder.
TEST_F(RReportSteps, TheRuntimeFolderIsGivenOnlyInATvxSessionAndWhenItExists)
{
    fs::create_directories(m_scratch / "A" / "jre");
    SetJreProgramPath((m_scratch / "A/B/C/D/prog").string());
    EXPECT_EQ(GetTVXJavaHome(&MakeProject({true}, false)), "");
    EXPECT_EQ(GetTVXJavaHome(&MakeProject({true}, true)), (m_scratch / "A" / "jre").string());
    // No "X/jre" was made, so the path leads to a folder that does not exist, while the current
    // project is still the TVX one from the line before.
    SetJreProgramPath((m_scratch / "X/B/C/D/prog").string());
    EXPECT_EQ(GetTVXJavaHome(GetCurrentProject()), "");
    EXPECT_EQ(GetTVXJavaHome(nullptr), "");
}

// E2 is inactive and gets no files. It must be missing from the call without being reported,
// because the report of left-out environments concerns active ones.
TEST_F(RReportSteps, TheCombinedStepMakesTheCombinedFolderAndWorksInTheBaseFolder)
{
    CProject& project = MakeProject({true, false, true}, false);
    WriteResults("E1");
    WriteResults("E3");
    SendCombinedResultsR(project);
    EXPECT_EQ(m_runShell.output, "");
    EXPECT_TRUE(fs::is_directory(m_output + "/Combined/" + Stamp()));
    ASSERT_EQ(GetDispatchQueue().GetJobCount(), 1u);
    // The script works in the output folder itself, not in the combined folder, since the
    // environments' folders lie directly below it.
    EXPECT_NE(Sent().find("dname = \"" + m_output + "\"\n"), std::string::npos) << Sent();
    EXPECT_NE(Sent().find("envs=c(\"E1\",\"E3\")"), std::string::npos) << Sent();
    const std::string e1 = m_output + "/E1/" + Stamp() + "/";
    const std::string e3 = m_output + "/E3/" + Stamp() + "/";
    // The lists "predname" and "bname" run parallel to "envs": the first entry of each belongs to
    // E1 and the second to E3, with full paths that include the stamp.
    EXPECT_NE(Sent().find("predname=c(\"" + e1 + "Results_E1_trait_means.csv\",\"" + e3 +
                          "Results_E3_trait_means.csv\"), bname=c(\"" + e1 +
                          "E1_trait_means_for_qtl_analysis.csv\",\"" + e3 +
                          "E3_trait_means_for_qtl_analysis.csv\")"),
              std::string::npos)
        << Sent();
    EXPECT_EQ(Sent().find("ST.export.results.tvx"), std::string::npos);
}

// The combining call names the environments by their labels, as the pages show them, each an R
// string; their files are found in their folders, whose names differ from the labels: "/" becomes
// "_", and the label that would then take the other's folder gets "_" added.
TEST_F(RReportSteps, TheCombinedStepNamesTheEnvironmentsByTheirLabelsAndTheirFilesByTheirFolders)
{
    CProject& project = MakeProject({}, false);
    CEnvironments& environments = project.GetSEAPipeline()->environments;
    // "X/Y - A" would become the folder "X_Y - A", which is exactly the next environment's label.
    // The first therefore gets "X_Y - A_" and the second keeps its plain name, although it was
    // added later.
    environments.Add(CEnvironment("X/Y - A", "", true));
    environments.Add(CEnvironment("X_Y - A", "", true));
    environments.Add(CEnvironment("Ede \"old\" field", "", true));
    // Each environment's folder and its name in file names, and the two as they stand inside an R
    // string.
    const struct
    {
        // In file names blanks also become "_", so the first two environments share the name
        // "X_Y_-_A" and only their folders keep their files apart. The forms for R differ from the
        // plain ones just where a quote needs a backslash.
        std::string folder, e, folderInR, eInR;
    } files[] = {
        {"X_Y - A_", "X_Y_-_A", "X_Y - A_", "X_Y_-_A"},
        {"X_Y - A", "X_Y_-_A", "X_Y - A", "X_Y_-_A"},
        {"Ede \"old\" field", "Ede_\"old\"_field", "Ede \\\"old\\\" field", "Ede_\\\"old\\\"_field"}};
    std::string predictions;
    for (const auto& file : files)
    {
        const std::string folder = m_output + "/" + file.folder + "/" + Stamp();
        fs::create_directories(folder);
        std::ofstream(folder + "/Results_" + file.e + "_trait_means.csv") << "Geno,A\nG1,1\n";
        std::ofstream(folder + "/" + file.e + "_trait_means_for_qtl_analysis.csv") << "Geno,A\nG1,1\n";
        // Builds the expected list in the order in which the environments were added, with a comma
        // before each entry but the first. The whole argument is compared later, so a swapped or
        // missing file fails the test.
        predictions += std::string(predictions.empty() ? "" : ",") + "\"" + m_output + "/" + file.folderInR +
                       "/" + Stamp() + "/Results_" + file.eInR + "_trait_means.csv\"";
    }
    SendCombinedResultsR(project);
    EXPECT_EQ(m_runShell.output, "");
    ASSERT_EQ(GetDispatchQueue().GetJobCount(), 1u);
    EXPECT_NE(Sent().find("envs=c(\"X/Y - A\",\"X_Y - A\",\"Ede \\\"old\\\" field\")"), std::string::npos)
        << Sent();
    EXPECT_NE(Sent().find("predname=c(" + predictions + ")"), std::string::npos) << Sent();
}

// Only the environments whose means files are there are combined; each one left out is named in
// the Output window, and without any the combination is not sent.
TEST_F(RReportSteps, TheCombinedStepLeavesOutEnvironmentsWithoutResults)
{
    // One case: the environments that get means files, the "envs" argument expected in the script,
    // and the exact Output window text. A null "envs" stands for no script being sent.
    struct Case
    {
        std::vector<const char*> withResults;
        const char* envs;
        const char* output;
    };
    const Case cases[] = {
        {{"E1"},
         "envs=c(\"E1\")",
         "Environment E2 produced no results and is left out of the combined results.\n"
         "Environment E3 produced no results and is left out of the combined results.\n"},
        {{"E2", "E3"},
         "envs=c(\"E2\",\"E3\")",
         "Environment E1 produced no results and is left out of the combined results.\n"},
        {{},
         nullptr,
         "Environment E1 produced no results and is left out of the combined results.\n"
         "Environment E2 produced no results and is left out of the combined results.\n"
         "Environment E3 produced no results and is left out of the combined results.\n"},
    };
    for (const Case& c : cases)
    {
        // The cases share one fixture, so files, recorded text and queued jobs of the case before
        // must go first. A "Combined" folder left from an earlier case, for instance, would break
        // the last one, which expects none.
        fs::remove_all(m_output);
        m_runShell.output.clear();
        m_environment.shell().inputEcho.clear();
        GetDispatchQueue().DiscardJobsAfter(0);
        CProject& project = MakeProject({true, true, true}, false);
        for (const char* label : c.withResults)
            WriteResults(label);
        SendCombinedResultsR(project);
        EXPECT_EQ(m_runShell.output, c.output);
        EXPECT_EQ(GetDispatchQueue().GetJobCount(), c.envs != nullptr ? 1u : 0u);
        if (c.envs != nullptr)
        {
            EXPECT_NE(Sent().find(c.envs), std::string::npos) << Sent();
        }
        // No folder is made for a combination that is not sent.
        EXPECT_EQ(fs::is_directory(m_output + "/Combined"), c.envs != nullptr);
    }
}

// The export reads the combined means and summary from the stamped combined folder, but writes its
// result to the session's output directory. The 7 and 1 given to the session information return in
// the file name "TVXOutput_7_1.csv".
TEST_F(RReportSteps, InATvxSessionTheCombinedStepExportsFromTheCombinedFolder)
{
    CProject& project = MakeProject({true, true}, true);
    WriteResults("E1");
    WriteResults("E2");
    SendCombinedResultsR(project);
    const std::string combined = m_output + "/Combined/" + Stamp();
    EXPECT_NE(Sent().find("ST.export.results.tvx(fname=\"" + combined +
                          "/Results_trait_means_for_qtl_analysis.csv\", summaryname=\"" + combined +
                          "/summary.csv\", datname=\"" + m_output + "/Datastore.rData\", TVXname=\"" +
                          m_output + "/TVXOutput_7_1.csv\""),
              std::string::npos)
        << Sent();
    // The file the import listed the traits without values in, beside the project file.
    EXPECT_NE(Sent().find("file.missing.traits=\"" + (m_scratch / "trial.txt").string() + "\""),
              std::string::npos);
}

using case_names::operator<<;

// One case of the summary step. The size of "active" is the number of environments listed and its
// true entries are the active ones; the two counts decide different things, the folder and the
// export.
struct SummaryCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ between the cases.
    const char* label;
    std::vector<bool> active;
    bool tvx;
    const char* folder; // below the output folder, before the time stamp
    bool exports;
};

// Takes the parameter through WithParamInterface because RReportSteps already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class EnvironmentSummary : public RReportSteps, public testing::WithParamInterface<SummaryCase>
{
};

TEST_P(EnvironmentSummary, WorksInTheEnvironmentsFolderAndExportsOnlyForOneEnvironmentOfASession)
{
    const SummaryCase& c = GetParam();
    CProject& project = MakeProject(c.active, c.tvx);
    SendEnvironmentSummaryR(project, CEnvironment("E1", "", true), true);
    ASSERT_EQ(GetDispatchQueue().GetJobCount(), 1u);
    // With "/" this is the output folder plus the stamp; with "/E1/" the environment's own folder
    // comes in between.
    const std::string folder = m_output + c.folder + Stamp();
    EXPECT_NE(Sent().find("dname = \"" + folder + "\"\n"), std::string::npos) << Sent();
    EXPECT_EQ(Sent().find("ST.export.results.tvx(fname='" + folder +
                          "/E1_trait_means_for_qtl_analysis.csv'") != std::string::npos,
              c.exports)
        << Sent();
    // The check above looks for the call with its full file name. This one looks for the bare
    // call, so that where no export is expected, one with another file name fails the test too.
    EXPECT_EQ(Sent().find("ST.export.results.tvx(") != std::string::npos, c.exports);
}

// The first two cases differ in the environments listed: a second one, even inactive, moves the
// work into "/E1/". The last two differ in the active ones: with a second active environment the
// summary no longer exports, as the combined step does so instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentSummary,
    testing::Values(SummaryCase{"OneEnvironment", {true}, false, "/", false},
                    SummaryCase{"SeveralListedOneActive", {true, false}, false, "/E1/", false},
                    SummaryCase{"SessionWithOneEnvironment", {true, false}, true, "/E1/", true},
                    SummaryCase{"SessionWithTwoEnvironments", {true, true}, true, "/E1/", false}),
    [](const testing::TestParamInfo<SummaryCase>& caseInfo) { return std::string(caseInfo.param.label); });

// With two active environments an empty name does not say whose page is meant, so nothing is
// shown. With a single environment the empty name is enough, and the page lies directly in the
// stamped folder.
TEST_F(RReportSteps, TheReportPageIsShownForOneEnvironmentOrANamedOne)
{
    CProject& project = MakeProject({true, true}, false);
    ShowFieldTrialReportPage(project, "");
    EXPECT_TRUE(m_environment.shell().reportPages.empty());
    ShowFieldTrialReportPage(project, "E2");
    // "Combined" names an environment of that name, whose folder is not the combined one.
    ShowFieldTrialReportPage(project, "Combined");
    // The environment named "Combined" gets the folder "Combined_", in the same way as a clashing
    // label gets "_" added, which keeps it apart from the folder of the combined results.
    EXPECT_EQ(m_environment.shell().reportPages,
              (std::vector<std::string>{m_output + "/E2/" + Stamp() + "/FieldTrial_Report.html",
                                        m_output + "/Combined_/" + Stamp() + "/FieldTrial_Report.html"}));

    CProject& single = MakeProject({true}, false);
    m_environment.shell().reportPages.clear();
    ShowFieldTrialReportPage(single, "");
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{m_output + "/" + Stamp() + "/FieldTrial_Report.html"});
}

TEST_F(RReportSteps, TheEndOfARunShowsTheCombinedPagesOnlyWithSeveralActiveEnvironments)
{
    // The position passed below counts active environments: E1 is inactive, so position 0 means
    // E2, although E2 is second in the list.
    CProject& one = MakeProject({false, true}, false);
    ShowCombinedFieldTrialResults(one, 0);
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{m_output + "/E2/" + Stamp() + "/FieldTrial_Report.html"});
    EXPECT_FALSE(fs::exists(m_output + "/Combined"));
    // A position out of range names no environment, whose page cannot be found.
    m_environment.shell().reportPages.clear();
    ShowCombinedFieldTrialResults(one, 5);
    EXPECT_TRUE(m_environment.shell().reportPages.empty());

    CProject& two = MakeProject({true, true}, false);
    m_environment.shell().reportPages.clear();
    // With two active environments the combined page is shown in place of the page of the
    // environment at position 1.
    ShowCombinedFieldTrialResults(two, 1);
    const std::string combined = m_output + "/Combined/" + Stamp();
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{combined + "/FieldTrial_Report.html"});
    // The test makes no such file and runs no job, so the quality page must come from the call
    // itself. With one active environment the check above finds not even the folder.
    EXPECT_TRUE(fs::exists(combined + "/QAReport.html"));
}

// Whole runs with the real Rscript and the ZIRAD stand-in, with the program's run steps.
class RReportsUnderR : public testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, but TearDown still runs, so it
    // must cope with a setup that stopped early.
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        InitAnalysisOptions();
        InstallNodeRuns();
        InstallRJobServices();
        // Hands over a pointer to a member of the fixture. TearDown sets it back to null before
        // the fixture is destroyed, so that no dangling pointer stays behind.
        SetRunSteps(&m_steps);
        SetStatsEngine(std::make_unique<CRStatsEngine>());

        m_scratch = m_environment.scratch().path();
        m_output = (m_scratch / "out").string();
        fs::create_directories(m_output);
        m_environment.shell().resultsFolder = (m_scratch / "jobs").string();
    }

    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRunSteps(nullptr);
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    // Imports the data of two environments, E1 and E2 unless named, into a project whose
    // environments are active as asked, in a TVX session (project 7) whose output directory is the
    // output folder when asked.
    void MakeProject(bool secondActive, bool tvx = false, const std::string& first = "E1",
                     const std::string& second = "E2")
    {
        // Eight rows: two genotypes in two replicates for each of two environments. The labels are
        // written unquoted, so they must not contain a comma.
        std::ofstream(m_scratch / "trial.csv")
            << "Geno,Entry,Env,Rep,A,B\n"
            << "G1,1," << first << ",1,5.1,10\nG2,2," << first << ",1,4.8,11\nG1,1," << first
            << ",2,5.3,12\nG2,2," << first << ",2,4.9,9\n"
            << "G1,1," << second << ",1,6.1,14\nG2,2," << second << ",1,5.8,12\nG1,1," << second
            << ",2,6.3,15\nG2,2," << second << ",2,5.9,13\n";
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetOutputFolder(m_output);
        if (tvx)
            project.SetTVXInformation(CTVXInformation("http://tvx/api", m_output, "", 7, 1, false));
        // The store lies in the scratch folder, outside the output folder, unlike in the fixture
        // above.
        project.SetDataStoreFile((m_scratch / "store.RData").string());
        project.SetProjectFile((m_scratch / "trial.mirp").string());
        project.MakeTimeStamp();
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        // TVX takes the results back by entry number, so its sessions name the entry column.
        if (tvx)
            sea.genotypes.SetEntry("Entry");
        sea.environments.SetEnvironmentFactor("Env");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        // One active trait keeps the runs short; the last trait's summary covers all traits.
        sea.traits.Append("A", true);
        sea.traits.Append("B", false);
        sea.environments.Add(CEnvironment(first, "", true));
        sea.environments.Add(CEnvironment(second, "", secondActive));
        // The flag of the "Entry" column follows the session in the same way as the entry name set
        // above, so the two must be changed together.
        CImportNode import((m_scratch / "trial.csv").string(), "",
                           {CColumnSpec("Geno!", 1, true), CColumnSpec("Entry!", 1, tvx),
                            CColumnSpec("Env!", 1, true), CColumnSpec("Rep!", 1, true),
                            CColumnSpec("A", 0, true), CColumnSpec("B", 0, true)});
        // RunNode puts the import into the queue and RunDispatchList runs it, so the data are
        // stored before a test starts the pipeline. A failed assertion leaves this helper but not
        // the test that called it, which then goes on.
        ASSERT_TRUE(GetStatsEngine()->RunNode(&project, &import, "", 0, CEnvironment("E1", "", true)));
        ASSERT_TRUE(RunDispatchList()) << m_environment.shell().output;
        // Drops what the import reported, so that the tests' checks on messages concern the
        // pipeline run alone.
        m_environment.shell().messages.clear();
    }

    std::string Stamp() { return GetCurrentProject()->GetTimeStamp(); }
    std::string Log(const std::string& folder)
    {
        return engine_test::ReadFile(folder + "/ZIRAD_calls.log") + "\n--- R output ---\n" +
               engine_test::ReadFile(m_environment.shell().resultsFolder + "/output.txt");
    }
    // Puts each message on a line of its own. Even a message without text adds a line break, so an
    // empty result means that there were no messages.
    std::string Messages()
    {
        std::string text;
        for (const auto& message : m_environment.shell().messages)
            text += message.text + "\n";
        return text;
    }

    engine_test::EngineLinkEnvironment m_environment;
    CProgramRunSteps m_steps;
    fs::path m_scratch;
    std::string m_output;
};

TEST_F(RReportsUnderR, TwoEnvironmentsAreCombinedInTheBaseFolderAndTheCombinedPageIsShown)
{
    MakeProject(true);
    ASSERT_TRUE(RunSingleEnvironmentPipeline()) << Messages() << Log(m_output);
    const std::string combined = m_output + "/Combined/" + Stamp();
    EXPECT_TRUE(fs::is_directory(combined));
    // The combining call ran in the base folder, which holds the environments' folders.
    const std::string log = Log(m_output);
    EXPECT_NE(log.find("ST.combine2(envs=c(\"E1\", \"E2\"), timestamp=\"" + Stamp() + "\""),
              std::string::npos)
        << log;
    // Compares the whole list, so the two environments' own pages, which are written too, must not
    // be shown beside the combined one.
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{combined + "/FieldTrial_Report.html"});
    EXPECT_TRUE(fs::exists(combined + "/FieldTrial_Report.html"));
    EXPECT_TRUE(fs::exists(combined + "/QAReport.html"));
    // Each environment's summary wrote its page and its workbook in its own folder.
    for (const char* environment : {"E1", "E2"})
    {
        const std::string folder = m_output + "/" + environment + "/" + Stamp();
        EXPECT_TRUE(fs::exists(folder + "/FieldTrial_Report.html")) << Log(folder);
        EXPECT_TRUE(fs::exists(folder + "/trait_means.xlsx")) << Log(folder);
    }
    EXPECT_TRUE(Messages().empty()) << Messages();
}

// Environments whose labels hold a slash and blanks, one of whose folders therefore differs from
// its label: the combining call names them by their labels and finds each one's files in its
// folder.
TEST_F(RReportsUnderR, EnvironmentsAreCombinedUnderTheirLabelsFromTheirFolders)
{
    MakeProject(true, false, "X/Y - A", "X_Y - A");
    ASSERT_TRUE(RunSingleEnvironmentPipeline()) << Messages() << Log(m_output);
    const std::string log = Log(m_output);
    EXPECT_NE(log.find("ST.combine2(envs=c(\"X/Y - A\", \"X_Y - A\"), timestamp=\"" + Stamp() + "\""),
              std::string::npos)
        << log;
    for (const char* folder : {"X_Y - A_", "X_Y - A"})
    {
        // Both environments have the same file name, made of "X_Y_-_A" and the active trait "A",
        // so a mix-up of folders would read one environment's means twice. The search in the log
        // for both full paths rules that out.
        const std::string means = m_output + "/" + folder + "/" + Stamp() + "/Results_X_Y_-_A_A_means.csv";
        EXPECT_TRUE(fs::exists(means)) << means;
        EXPECT_NE(log.find("\"" + means + "\""), std::string::npos) << log;
    }
    const std::string combined = m_output + "/Combined/" + Stamp();
    EXPECT_TRUE(fs::exists(combined + "/FieldTrial_Report.html")) << log;
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{combined + "/FieldTrial_Report.html"});
    EXPECT_TRUE(Messages().empty()) << Messages();
}

// E2 is listed but inactive. Its being listed puts E1's results into "/E1/" rather than directly
// into the stamped folder, and its being inactive means that nothing is combined.
TEST_F(RReportsUnderR, OneActiveEnvironmentShowsItsOwnPageAndNoCombinedQualityPage)
{
    MakeProject(false);
    ASSERT_TRUE(RunSingleEnvironmentPipeline()) << Messages() << Log(m_output);
    const std::string page = m_output + "/E1/" + Stamp() + "/FieldTrial_Report.html";
    EXPECT_EQ(m_environment.shell().reportPages, std::vector<std::string>{page});
    EXPECT_TRUE(fs::exists(page));
    EXPECT_FALSE(fs::exists(m_output + "/Combined/" + Stamp() + "/QAReport.html"));
    EXPECT_EQ(Log(m_output).find("ST.combine2("), std::string::npos);
}

TEST_F(RReportsUnderR, ATvxSessionWithOneEnvironmentExportsTheTvxFilesWithTheRuntimeFolder)
{
    fs::create_directories(m_scratch / "A" / "jre");
    SetJreProgramPath((m_scratch / "A/B/C/D/prog").string());
    MakeProject(false, true);
    const bool ran = RunSingleEnvironmentPipeline();
    // The path is reset before the first assertion on the run, since a failed ASSERT would leave
    // the test at once and this fixture's TearDown does not reset it.
    SetJreProgramPath("");
    const std::string folder = m_output + "/E1/" + Stamp();
    ASSERT_TRUE(ran) << Messages() << Log(folder);
    // The three files go to the session's output directory, which here is the output folder, and
    // not into the environment's folder where the export takes its means from.
    for (const char* name : {"TVXOutput_7_1.csv", "TVXSummary_7_1.csv", "TVXOutlier_7_1.csv"})
        EXPECT_TRUE(fs::exists(m_output + "/" + name)) << name << "\n" << Log(folder);
    const std::string log = Log(folder);
    EXPECT_NE(log.find("JAVA_HOME=\"" + (m_scratch / "A" / "jre").string() + "\")"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ST.export.results.tvx(fname=\"" + folder + "/E1_A_means_for_qtl_analysis.csv\""),
              std::string::npos)
        << log;
    EXPECT_EQ(m_environment.shell().reportPages,
              std::vector<std::string>{folder + "/FieldTrial_Report.html"});
}

TEST_F(RReportsUnderR, AFailedReportJobLeavesThePageAbsentAndShowsOnlyTheRunsError)
{
    MakeProject(true);
    std::ofstream(m_output + "/ZIRAD_exit_codes.txt") << "ST.combine2 1\n";
    EXPECT_FALSE(RunSingleEnvironmentPipeline());
    // Exactly one message is expected: the missing page must not add a second one to the error of
    // the run.
    ASSERT_EQ(m_environment.shell().messages.size(), 1u) << Messages();
    EXPECT_EQ(m_environment.shell().messages[0].kind, 2);
    EXPECT_TRUE(m_environment.shell().reportPages.empty());
    EXPECT_FALSE(fs::exists(m_output + "/Combined/" + Stamp() + "/FieldTrial_Report.html"));
    // The failed run must leave nothing in the queue, or its remaining jobs would run together
    // with those of the next run.
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

} // namespace
