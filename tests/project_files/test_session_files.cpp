/*
 * Writes small session and project files into a scratch folder, reads them back and checks what
 * the current project then holds. Tests of the contents go through ParseProjectFile and look at
 * the project's paths, kind and session record. Tests of refusal go through OpenProjectFile and
 * look at the result code, the message list and the recorded service calls. Those lists and the
 * current project outlive a single open, so the loops clear the lists before each attempt they
 * count.
 */
#include "project_files_test_support.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <limits>

using namespace project_files_test;
using ::testing::ElementsAre;

namespace
{

class SessionFileTest : public ProjectFilesTest
{
protected:
    // Writes a single-environment session file into the folder S of the scratch folder and
    // returns its path.
    std::string WriteSession(const std::string& korb, const std::string& files, int kind = CProject::eSEA)
    {
        // The path is the same on every call, so a test has one session file at a time and must
        // parse it before writing the next.
        const std::string path = Scratch("S/session.xml");
        // Both texts go in as ready XML, attributes in korb and elements in files, so the caller
        // does the escaping, as with "dry &amp; hot" below.
        WriteBytes(path, SessionText(ProjectElementText(kind, "From TVX"), korb, files));
        return path;
    }
};

// Takes the path by value, so the caller's string keeps its '/': "a/S/session.xml" comes back as
// "a\S\session.xml".
std::string WithBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

TEST_F(SessionFileTest, RelativePathsLieInTheSessionFolderWhichHoldsTheOutputWhenNoneIsGiven)
{
    // The first three members are the input of a row; the other four are what the project must
    // hold after the parse.
    struct Case
    {
        std::string korb;
        std::string files;
        bool backslashes; // the session file named with '\' as its separator
        std::string outputDirectory;
        // True in the rows whose korb is empty, because only those leave the output directory to
        // be filled in.
        bool defaulted;
        std::string dataFile;
        std::string summaryFile;
    };
    // The closing '/' matters: a defaulted output directory is expected with it, whereas a given
    // one, such as folder + "results/run", is expected without one.
    const std::string folder = Scratch("S/");
    const std::string bare = "<Datafile name=\"trial.csv\" summarystats=\"summary.csv\" />";
    const Case cases[] = {
        {"", bare, false, folder, true, folder + "trial.csv", folder + "summary.csv"},
        // A session path with backslashes as its separators gives the same folder, in '/'.
        {"", bare, true, folder, true, folder + "trial.csv", folder + "summary.csv"},
        // Absolute names stay as they are, and so does an absent summary file.
        {"", "<Datafile name=\"/D/trial.csv\" />", false, folder, true, "/D/trial.csv", ""},
        {"", "<Datafile name=\"C:\\D\\trial.csv\" />", false, folder, true, "C:\\D\\trial.csv", ""},
        // Relative names lie in the session file's folder, never in the folder the program
        // was started in, whether the output directory is given or not.
        {"", "<Datafile name=\"data\\trial.csv\" summarystats=\"sub/s.csv\" />", false, folder, true,
         folder + "data/trial.csv", folder + "sub/s.csv"},
        {"OutputDirectory=\"/Out/run\"", bare, false, "/Out/run", false, folder + "trial.csv",
         folder + "summary.csv"},
        {"OutputDirectory=\"results/run\"", bare, false, folder + "results/run", false, folder + "trial.csv",
         folder + "summary.csv"},
        {"OutputDirectory=\"../results\"", "<Datafile name=\"../data/trial.csv\" />", false,
         folder + "../results", false, folder + "../data/trial.csv", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.korb + c.files);
        const std::string path = WriteSession(c.korb, c.files);
        // A failed parse has to end the test, since the checks below would otherwise look at a
        // project that does not belong to this row.
        ASSERT_EQ(ParseProjectFile(c.backslashes ? WithBackslashes(path) : path), eProjectFileRead);
        const CProject* project = GetCurrentProject();
        const CTVXInformation record = project->GetTVXInformation();
        EXPECT_EQ(record.GetOutputDirectory(), c.outputDirectory);
        EXPECT_EQ(record.IsOutputDirectoryDefaulted(), c.defaulted);
        EXPECT_TRUE(project->IsTVXSession());
        EXPECT_EQ(project->GetDataFile(), c.dataFile);
        EXPECT_EQ(project->GetSummaryStatsFile(), c.summaryFile);
        EXPECT_EQ(project->GetKind(), CProject::eSEA);
        EXPECT_EQ(project->GetName(), "From TVX");
    }
    // Falling back to the session folder is not something the parse reports, so no message may be
    // left after the rows.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SessionFileTest, KorbAttributesFillTheSessionRecordInTheirOrder)
{
    const std::string path =
        WriteSession("WebApiUrl=\"http://tvx.example/api\" WorkbenchProjectId=\"42\" Trial=\"7\" "
                     "Season=\"dry &amp; hot\"",
                     "<Datafile name=\"/D/trial.csv\" />");
    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
    // This is a copy and keeps the first session's values, which is why the record is fetched
    // again after the second parse.
    const CTVXInformation record = GetCurrentProject()->GetTVXInformation();
    EXPECT_EQ(record.GetWebApiUrl(), "http://tvx.example/api");
    EXPECT_EQ(record.GetProjectId(), 42);
    EXPECT_EQ(record.GetOutputSerial(), 1);
    // Each pair brings its own leading '&', the first one too. The address is not among the pairs,
    // and "&amp;" has become a plain '&'.
    EXPECT_EQ(record.GetQueryParameters(), "&WorkbenchProjectId=42&Trial=7&Season=dry & hot");
    // The request carries the same pairs with their names and values encoded.
    EXPECT_EQ(record.GetEncodedQueryParameters(), "&WorkbenchProjectId=42&Trial=7&Season=dry+%26+hot");

    // Without a project id the record keeps -1.
    ASSERT_EQ(ParseProjectFile(WriteSession("Trial=\"7\"", "<Datafile name=\"/D/trial.csv\" />")),
              eProjectFileRead);
    // The 42 of the session parsed before must not carry over into this one.
    EXPECT_EQ(GetCurrentProject()->GetTVXInformation().GetProjectId(), -1);
    EXPECT_EQ(GetCurrentProject()->GetTVXInformation().GetQueryParameters(), "&Trial=7");
}

TEST(LeadingInteger, ReadsTheLeadingDigitsWithTheirSign)
{
    // Values beyond 32 bits stop at the nearest limit instead of wrapping: 99999999999 gives
    // 2147483647.
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // A result of 0 does not tell text without a number from a real zero. A lone sign and a
    // leading blank both count as no number.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"42abc", 42},
        {"-17", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" 5", 0},
        {"007", 7},
        {"2147483647", kMax},
        {"99999999999", kMax},
        {"-2147483648", kMin},
        {"-99999999999", kMin},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(LeadingInteger(text), value) << text;
}

TEST_F(SessionFileTest, MarkerFilesAreNamedByTheirOwnElements)
{
    const std::string path = WriteSession(
        "OutputDirectory=\"/Out\"",
        "<Datafile name=\"/D/pheno.csv\" /><Genofile name=\"/D/geno.txt\" /><Mapfile name=\"/D/map.txt\" />",
        CProject::eSEQTL);
    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
    const CProject* project = GetCurrentProject();
    EXPECT_EQ(project->GetKind(), CProject::eSEQTL);
    EXPECT_EQ(project->GetGenotypeFile(), "/D/geno.txt");
    EXPECT_EQ(project->GetMapFile(), "/D/map.txt");
    // The Datafile element has no summarystats attribute, so the name stays empty and is not
    // joined to a folder.
    EXPECT_EQ(project->GetSummaryStatsFile(), "");
}

TEST_F(SessionFileTest, AQtlProjectIsRefusedUnderR)
{
    UseREngine();
    const std::string session =
        WriteSession("OutputDirectory=\"/Out\"", "<Datafile name=\"/D/pheno.csv\" />", CProject::eSEQTL);
    // The second file is a bare project element without a session around it, so the refusal is
    // shown to depend on the project kind and not on the session form.
    const std::string projectFile = Scratch("P/qtl.xml");
    WriteBytes(projectFile, ProjectElementText(CProject::eSEQTL, "QTL"));
    for (const std::string& path : {session, projectFile})
    {
        SCOPED_TRACE(path);
        // Cleared for each path, because the checks below expect exactly one message and one
        // service call from this open alone.
        Messages().clear();
        m_services.calls.clear();
        EXPECT_EQ(OpenProjectFile(path), eProjectFileRefused);
        EXPECT_EQ(GetCurrentProject(), nullptr);
        // Has to be an ASSERT: the next lines index the first message, which an empty list does
        // not have.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, "Project type cannot be used with R engine.");
        EXPECT_EQ(Messages()[0].kind, 2);
        // The project windows are closed even though the new file is then refused, and no other
        // service is called.
        EXPECT_THAT(m_services.calls, ElementsAre("CloseProjectWindows"));
    }

    // The other kinds open under R.
    WriteBytes(projectFile, ProjectElementText(CProject::eGxE, "GxE"));
    EXPECT_EQ(OpenProjectFile(projectFile), eProjectFileRead);
    // The single message is still the one from the last refusal; the successful open adds none.
    EXPECT_EQ(Messages().size(), 1u);
}

// A session whose data file is missing is not opened, under either engine and of either kind
// that imports one: one message names the file, and no project is left half-made.
TEST_F(SessionFileTest, ASessionWhoseDataFileIsMissingIsNotOpened)
{
    // The pass without R must come first, as nothing in the loop undoes UseREngine.
    for (const bool underR : {false, true})
        for (const int kind : {static_cast<int>(CProject::eSEA), static_cast<int>(CProject::eGxE)})
        {
            SCOPED_TRACE(std::string(underR ? "R, kind " : "engine, kind ") + std::to_string(kind));
            if (underR)
                UseREngine();
            // The session names just "missing.csv"; this is the full path it resolves to, and the
            // one the message must show.
            const std::string missing = Scratch("S/missing.csv");
            const std::string path =
                WriteSession("OutputDirectory=\"/Out\"", "<Datafile name=\"missing.csv\" />", kind);
            Messages().clear();
            m_services.calls.clear();
            EXPECT_EQ(OpenProjectFile(path), eProjectFileRefused);
            EXPECT_EQ(GetCurrentProject(), nullptr);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].text,
                      "Cannot open " + path + ": its data file cannot be found:\n" + missing);
            EXPECT_EQ(Messages()[0].kind, 2);
            EXPECT_THAT(m_services.calls, ElementsAre("CloseProjectWindows"));

            // With the file there, the same session opens.
            WriteBytes(missing, "Geno,Env,A\nG1,E1,1\n");
            Messages().clear();
            EXPECT_EQ(OpenProjectFile(path), eProjectFileRead);
            EXPECT_NE(GetCurrentProject(), nullptr);
            // Removed again so that the next kind or engine also starts without the data file.
            std::filesystem::remove(missing);
        }
}

} // namespace
