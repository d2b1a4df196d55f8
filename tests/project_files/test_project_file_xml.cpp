/*
 * Builds or loads a project, writes it to the scratch folder and reads it back, comparing bytes,
 * pipelines, result codes and messages. WriteProjectFile and ParseProjectFile work on one shared
 * current project, which a successful parse replaces, so a test that compares across a parse
 * clones the pipelines first. Messages() piles up what was reported, and loops that expect one
 * message per case clear it before the call. The tables pair an XML text or a change to the
 * project with the expected outcome.
 */
#include "project_files_test_support.h"

#include <gmock/gmock.h>
#include <typeinfo>

using namespace project_files_test;
using ::testing::ElementsAre;

namespace
{

const std::string kFixtures = std::string(MIRELTA_FIXTURES_DIR) + "/project_files/";

class ProjectFileXmlTest : public ProjectFilesTest
{
};

// The project of the pipeline golden file: one single-environment pipeline.
void MakeWageningenProject()
{
    CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
    project->SetName("Wageningen trial");
    auto pipeline = std::make_unique<CSEAPipeline>();
    pipeline->AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline->environments = CEnvironments("", "Site");
    pipeline->environments.Add(CEnvironment("Wag2021", "", true));
    pipeline->traits.Append("Yield", true);
    pipeline->traits.Append("Height", false);
    pipeline->covariates.Add(CCovariate("Stand", true));
    pipeline->design = CDesign(CDesign::eResolvableIncompleteBlock, "Rep", "Block", "", "", "", "", "Plot");
    pipeline->genotypes = CGenotypes("Variety", "Entry", "", "");
    project->SetPipeline(std::move(pipeline));
    // Set outside the project object, in the settings found under 8, yet part of what the project
    // file holds: the test reads it back from there.
    FindAnalysisSettings<FieldTrialReportOptions>(8)->SortTrait.Set("Yield");
}

TEST_F(ProjectFileXmlTest, ASingleEnvironmentProjectIsWrittenAsItsGoldenFile)
{
    MakeWageningenProject();
    const std::string path = Scratch("project.xml");
    ASSERT_TRUE(WriteProjectFile(path));
    const std::string golden = ReadBytes(std::string(MIRELTA_FIXTURES_DIR) + "/pipeline/project_sea.xml");
    // An empty golden text would equal an empty written file, so the comparison means something
    // only once this holds.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadBytes(path), golden);
    ExpectWellFormed(path);
    EXPECT_TRUE(Messages().empty());

    // Read back, it is the same project of kind 0.
    const std::unique_ptr<CPipeline> written = GetCurrentProject()->GetSEAPipeline()->Clone();
    // Comes after the write and before the parse, so that the SortTrait looked at below is what
    // parsing put there and not what MakeWageningenProject left.
    InitAnalysisOptions();
    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
    const CProject* read = GetCurrentProject();
    EXPECT_EQ(read->GetKind(), CProject::eSEA);
    EXPECT_EQ(read->GetName(), "Wageningen trial");
    ASSERT_NE(read->GetSEAPipeline(), nullptr);
    EXPECT_TRUE(*read->GetSEAPipeline() == *written);
    EXPECT_EQ(FindAnalysisSettings<FieldTrialReportOptions>(8)->SortTrait.Get(), "Yield");
}

TEST_F(ProjectFileXmlTest, TwoSingleEnvironmentPipelinesSurviveReadWriteRead)
{
    const std::string golden = kFixtures + "two_sea_pipelines.xml";
    ASSERT_EQ(ParseProjectFile(golden), eProjectFileRead);
    const CProject* first = GetCurrentProject();
    EXPECT_EQ(first->GetKind(), CProject::eNoSinglePipeline);
    EXPECT_EQ(first->GetName(), "Two sites");
    ASSERT_EQ(first->GetPipelineList().size(), 2u);
    std::vector<std::unique_ptr<CPipeline>> pipelines;
    // The clones outlive the second parse below, after which first and its pipelines must not be
    // used any more.
    for (const std::unique_ptr<CPipeline>& pipeline : first->GetPipelineList())
    {
        // Dereferencing gives the dynamic type, and typeid matches it exactly, so a class derived
        // from CSEAPipeline would fail here.
        EXPECT_EQ(typeid(*pipeline), typeid(CSEAPipeline));
        pipelines.push_back(pipeline->Clone());
    }
    const auto& site1 = dynamic_cast<const CSEAPipeline&>(*pipelines[0]);
    const auto& site2 = dynamic_cast<const CSEAPipeline&>(*pipelines[1]);
    EXPECT_EQ(site1.environments.GetAll().front().GetName(), "Wag2021");
    EXPECT_EQ(site2.environments.GetAll().front().GetName(), "Ede2022");
    EXPECT_EQ(site2.GetNodeCount(), 2);

    const std::string path = Scratch("again.xml");
    ASSERT_TRUE(WriteProjectFile(path));
    EXPECT_EQ(ReadBytes(path), ReadBytes(golden));
    ExpectWellFormed(path);

    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
    const CProject* again = GetCurrentProject();
    ASSERT_EQ(again->GetPipelineList().size(), 2u);
    EXPECT_TRUE(*again->GetPipelineList()[0] == *pipelines[0]);
    EXPECT_TRUE(*again->GetPipelineList()[1] == *pipelines[1]);
    // Guards the two checks above: a comparison that called any two pipelines equal would pass
    // them and fail here.
    EXPECT_FALSE(*again->GetPipelineList()[0] == *pipelines[1]);
}

// One pipeline of a known type sets the kind and is held apart from the list, which stays empty.
// An unknown type, or a second pipeline, gives eNoSinglePipeline and every pipeline goes to the
// list: SEA plus Other makes two entries.
TEST_F(ProjectFileXmlTest, TheKindFollowsTheOnePipelineOfAKnownType)
{
    struct Case
    {
        std::string pipelines;
        std::int32_t kind;
        size_t listed;
    };
    const std::string sea = ProjectElementText(CProject::eSEA, "P");
    // Cuts the pipeline element out of the helper's text, up to but without the closing tag of the
    // list. The blank in the search text matters: without it the search would stop at the opening
    // Pipelines tag.
    const std::string seaPipeline =
        sea.substr(sea.find("<Pipeline "), sea.find("</Pipelines>") - sea.find("<Pipeline "));
    const Case cases[] = {
        {seaPipeline, CProject::eSEA, 0},
        {"<Pipeline type=\"Other\" />", CProject::eNoSinglePipeline, 1},
        // Types are matched exactly.
        {"<Pipeline type=\"sea\" />", CProject::eNoSinglePipeline, 1},
        {seaPipeline + "<Pipeline type=\"Other\" />", CProject::eNoSinglePipeline, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pipelines);
        const std::string path = Scratch("kind.xml");
        WriteBytes(path,
                   "<MireltaProject name=\"P\"><Pipelines>" + c.pipelines + "</Pipelines></MireltaProject>");
        ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
        EXPECT_EQ(GetCurrentProject()->GetKind(), c.kind);
        EXPECT_EQ(GetCurrentProject()->GetPipelineList().size(), c.listed);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProjectFileXmlTest, TheVersionIsNotLookedAt)
{
    const std::string element = ProjectElementText(CProject::eGxE, "G");
    for (const std::string& version :
         {std::string("version=\"1.2\""), std::string("version=\"0.9\""), std::string()})
    {
        std::string text = element;
        // 13 is the length of version="1.2" with its quotes; the empty third case removes the
        // attribute. Each pass edits a fresh copy of element, since an edited text may no longer
        // hold what is searched for, and replace throws if find comes back with npos.
        text.replace(text.find("version=\"1.2\""), 13, version);
        const std::string path = Scratch("version.xml");
        WriteBytes(path, text);
        ASSERT_EQ(ParseProjectFile(path), eProjectFileRead) << text;
        EXPECT_EQ(GetCurrentProject()->GetKind(), CProject::eGxE);
        EXPECT_EQ(GetCurrentProject()->GetName(), "G");
    }
}

TEST_F(ProjectFileXmlTest, FilesThatAreNoProjectAreRefusedWithoutAMessage)
{
    struct Case
    {
        std::string text;
        int result;
    };
    // Text that cannot be parsed or has no root element gives eProjectFileNotXml; well-formed XML
    // with a root of another name gives eProjectFileRefused. Names are case-sensitive, so
    // lower-case session and mireltaproject are foreign roots too.
    const Case cases[] = {
        {"", eProjectFileNotXml},
        {"<MireltaProject name=\"P\">", eProjectFileNotXml},
        {"<!-- only a comment -->", eProjectFileNotXml},
        {"<session/>", eProjectFileRefused},
        {"<mireltaproject name=\"P\"/>", eProjectFileRefused},
        {"<Project/>", eProjectFileRefused},
    };
    CreateCurrentProject(CProject::eSEA)->SetName("open before");
    for (const Case& c : cases)
    {
        const std::string path = Scratch("refused.xml");
        WriteBytes(path, c.text);
        EXPECT_EQ(ParseProjectFile(path), c.result) << c.text;
    }
    EXPECT_EQ(ParseProjectFile(Scratch("missing.xml")), eProjectFileNotXml);
    EXPECT_TRUE(Messages().empty());
    // Nothing was read, so the open project stays.
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetName(), "open before");
}

TEST_F(ProjectFileXmlTest, AFailedReadIsShownAndLeavesNoProjectOpen)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    const std::string project = ProjectElementText(CProject::eSEA, "P");
    const std::string files = "<Datafile name=\"trial.csv\" />";
    // The root is recognised in these texts, so reading starts and fails inside. Up to the
    // DataConfiguration case each text gets past the check that stopped the one before. Mapfile
    // and Genofile may be absent from a session, but one that is present needs its name.
    const Case cases[] = {
        {"<MireltaProject><Pipelines /></MireltaProject>",
         "Could not find 'name' attribute on 'MireltaProject' node"},
        {"<MireltaProject name=\"P\" />", "Could not find 'Pipelines' child node on 'MireltaProject' node"},
        {"<MireltaProject name=\"P\"><Pipelines /></MireltaProject>",
         "Could not find 'Pipeline' child node on 'Pipelines' node"},
        {"<MireltaProject name=\"P\"><Pipelines><Pipeline /></Pipelines></MireltaProject>",
         "Could not find 'type' attribute on 'Pipeline' node"},
        {"<MireltaProject name=\"P\"><Pipelines><Pipeline type=\"SEA\" /></Pipelines></MireltaProject>",
         "Could not find 'DataConfiguration' child node on 'Pipeline' node"},
        {"<Session><KORB />" + files + "</Session>",
         "Could not find 'MireltaProject' child node on 'Session' node"},
        {"<Session>" + project + files + "</Session>", "Could not find 'KORB' child node on 'Session' node"},
        {"<Session>" + project + "<KORB /></Session>",
         "Could not find 'Datafile' child node on 'Session' node"},
        {"<Session>" + project + "<KORB /><Datafile /></Session>",
         "Could not find 'name' attribute on 'Datafile' node"},
        {"<Session>" + project + "<KORB />" + files + "<Mapfile /></Session>",
         "Could not find 'name' attribute on 'Mapfile' node"},
        {"<Session>" + project + "<KORB />" + files + "<Genofile /></Session>",
         "Could not find 'name' attribute on 'Genofile' node"},
        {"<Session>" + project + "<KORB Trial=\"\" />" + files + "</Session>", "Invalid "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A failed open leaves no current project, so each pass needs a new one: closing without a
        // project would record no CloseProjectWindows.
        CreateCurrentProject(CProject::eSEA);
        Messages().clear();
        m_services.calls.clear();
        const std::string path = Scratch("broken.xml");
        WriteBytes(path, c.text);
        EXPECT_EQ(OpenProjectFile(path), eProjectFileRefused);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, c.message);
        EXPECT_EQ(Messages()[0].kind, 2);
        EXPECT_EQ(GetCurrentProject(), nullptr);
        // Closed, and none of the later steps of opening ran.
        EXPECT_THAT(m_services.calls, ElementsAre("CloseProjectWindows"));
    }
}

TEST_F(ProjectFileXmlTest, AProjectWithoutThePipelineOfItsKindIsNotWritten)
{
    struct Case
    {
        std::function<void(CProject&)> clearPipeline;
        const char* message;
    };
    // The type of the empty pointer decides which kind the project takes, so the first three rows
    // end up with a kind but no pipeline for it.
    const Case cases[] = {
        {[](CProject& p) { p.SetPipeline(std::unique_ptr<CSEAPipeline>()); }, "pSEAPipeline not set"},
        {[](CProject& p) { p.SetPipeline(std::unique_ptr<CGxEPipeline>()); }, "pGxEPipeline not set"},
        {[](CProject& p) { p.SetPipeline(std::unique_ptr<CSEQTLPipeline>()); }, "pSEQTLPipeline not set"},
        // A design not chosen yet: the pipeline refuses to be written.
        {[](CProject& p) { p.SetPipeline(std::make_unique<CSEAPipeline>()); }, "Unknown CDesign::EType"},
    };
    const std::string path = Scratch("kept.xml");
    // The old contents are there to show that a failed write does not truncate or replace the file
    // already at the path.
    WriteBytes(path, "old contents");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Messages().clear();
        c.clearPipeline(*CreateCurrentProject(CProject::eNoSinglePipeline));
        EXPECT_FALSE(WriteProjectFile(path));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, c.message);
        EXPECT_EQ(Messages()[0].kind, 2);
        EXPECT_EQ(ReadBytes(path), "old contents");
    }
}

TEST_F(ProjectFileXmlTest, AnEmptyNameAndAnEmptyPipelineListAreLeftOut)
{
    CreateCurrentProject(CProject::eNoSinglePipeline);
    const std::string path = Scratch("empty.xml");
    ASSERT_TRUE(WriteProjectFile(path));
    // No name attribute appears, while the version and an empty Pipelines element are written;
    // lines end in CR LF and indent with a tab.
    EXPECT_EQ(ReadBytes(path),
              "<?xml version=\"1.0\"?>\r\n<MireltaProject version=\"1.2\">\r\n\t<Pipelines />\r\n"
              "</MireltaProject>\r\n");
    // Fails for want of a path although a project is open; the next call has a path but no
    // project, and must not create the file either.
    EXPECT_FALSE(WriteProjectFile(""));
    DeleteCurrentProject();
    EXPECT_FALSE(WriteProjectFile(Scratch("none.xml")));
    EXPECT_FALSE(std::filesystem::exists(Scratch("none.xml")));
}

} // namespace
