// The Open Marker and Map Data dialog, run through the recording modal host: the layout by file
// kind, the remembered separator, the checks that keep it open, and, with the stand-in engine
// server started by the program itself, the QIMPORT sent at once with the loading notice that
// the engine's "@qld id=0" answer closes.

#include "app/app_state.h"
#include "app/marker_data_dialog.h"
#include "app/marker_loading_notice.h"
#include "app/program_data_services.h"
#include "core/format_string.h"
#include "core/qtl_population.h"
#include "engine/script_dispatch.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "project_files/project_data_services.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/engine/recording_shell.h"
#include "tests/engine/server_client.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"
#include "toolkit/file_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using testsupport::Choose;
using testsupport::Press;
using testsupport::Type;
using toolkit::Dialog;

// One number serves twice: it is the control that Press clicks, and the result that the last test
// expects back from OpenMarkerDataDialog.
constexpr int kOpen = 1;

// Records the import and the notice that Open asks for.
class RecordingMarkerServices : public CSilentProjectDataServices
{
public:
    // Installs itself as the process-wide services for its own lifetime. The registration is a raw
    // pointer, so the destructor has to clear it before the object is gone.
    RecordingMarkerServices() { SetProjectDataServices(this); }
    ~RecordingMarkerServices() override { SetProjectDataServices(nullptr); }
    bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                          const CQTLPopulation& population, char missing, char separator,
                          const std::string& alleles, int remove) override
    {
        // The two characters are formatted with %d, so they appear in the text as codes: '-' reads
        // 45, ';' reads 59, and a zero separator shows as 0 instead of an unprintable character.
        calls.push_back(FormatString(
            "import %s|%s kind %d population %d missing %d separator %d alleles %s remove %d",
            genotypeFile.c_str(), mapFile.c_str(), fileKind, static_cast<int>(population.GetType()), missing,
            separator, alleles.c_str(), remove));
        // Adds the count to the entry just pushed. Since it is taken at the moment of the import,
        // it proves the order of box and import, which comparing the two lists afterwards could
        // not.
        if (boxes != nullptr)
            calls.back() += FormatString(" after %d boxes", static_cast<int>(boxes->Boxes().size()));
        return true;
    }
    // The digit runs against the flag: "notice 0" stands for an import with a map, "notice 1" for
    // one without. It goes into the same list as the imports, so the expected vectors also fix
    // that the notice comes after the import.
    void ShowLoadingNotice(bool mapGiven) override { calls.push_back(mapGiven ? "notice 0" : "notice 1"); }
    std::vector<std::string> calls;
    // When set, the import says how many boxes had been shown before it.
    const testsupport::RecordingModalHost* boxes = nullptr;
};

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps each "\n" a single byte on every platform. The temporary stream closes at
    // the end of the statement, so the whole text is on disk before a dialog reads the file.
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a current project, a genotype and a map file that agree, and a working folder of
// its own. The dialog's memory, the project and the application state outlive a single dialog, so
// SetUp and TearDown both put them in order.
class MarkerDataDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog remembers its choices from one opening to the next. Without this reset, and
        // the one in TearDown, a test would start with the file kind or separator left by the test
        // before it.
        ResetMarkerDialogState();
        CProject* project = CreateCurrentProject(CProject::eSEQTL);
        // This type is what the Flapjack import reports as "population 4"; the MapQTL test relies
        // on it being different from BC1.
        project->GetSEQTLPipeline()->population.SetType(CQTLPopulation::eRIL);
        m_geno = m_folder.File("geno.txt");
        m_map = m_folder.File("map.txt");
        // Two marker names in a tab-separated header, matched by two rows in the map below. The
        // counts agree as long as the tab is the separator.
        WriteText(m_geno, "\tM1\tM2\n");
        WriteText(m_map, "M1\t1\t0\nM2\t1\t5\n");
        // An application state may exist already. Only one created here is released in TearDown;
        // one that was found gets its old working folder back instead.
        m_ownsState = GetAppState() == nullptr;
        AppState* state = m_ownsState ? CreateAppState() : GetAppState();
        m_oldWorkingFolder = state->workingFolder;
        // Lets a test type a bare file name and expect the full path inside the temporary folder.
        state->workingFolder = m_folder.Path();
    }
    void TearDown() override
    {
        DeleteCurrentProject();
        ResetMarkerDialogState();
        if (m_ownsState)
            ReleaseAppState();
        else if (AppState* state = GetAppState())
            state->workingFolder = m_oldWorkingFolder;
    }

    // Runs the dialog with the steps; true when they ended it.
    bool Run(const std::function<void(Dialog&)>& steps)
    {
        bool ended = false;
        // The steps must be queued before the dialog opens, because OpenMarkerDataDialog is modal
        // and returns only after the host has run them.
        m_host.QueueDialog(
            [&](Dialog& dialog)
            {
                steps(dialog);
                // Read right after the steps, before the host gets a result to end the dialog
                // with. This is how Run tells a dialog that Open closed from one that a refusal
                // kept open.
                ended = dialog.HasEnded();
                // A dialog that is still open needs some result to finish the modal run. The 2
                // differs from kOpen, so it cannot pass for an accepted Open.
                return ended ? dialog.Result() : 2;
            });
        OpenMarkerDataDialog();
        return ended;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : m_host.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    RecordingMarkerServices m_services;
    std::string m_geno;
    std::string m_map;
    std::string m_oldWorkingFolder;
    bool m_ownsState = false;
};

TEST_F(MarkerDataDialogTest, TheRqtlKindHidesTheMapRowAndDisablesTheFlapjackControls)
{
    // No step presses Open, so the fallback result of Run ends the dialog. The second Run still
    // finds the kind, which shows that it is remembered without the dialog having been accepted.
    Run(
        [&](Dialog& dialog)
        {
            EXPECT_EQ(dialog.ControlText(kMarkerFirstFileLabel), "Genotype &filename:");
            EXPECT_TRUE(dialog.FindControl(kMarkerSeparatorLabel)->isEnabled());
            Choose(dialog, kMarkerFileTypeList, 1);
            EXPECT_EQ(dialog.ControlText(kMarkerFirstFileLabel), "CSV &filename:");
            // isHidden is asked, and not isVisible, because isVisible is also false for a control
            // whose parent window is not on the screen.
            for (int id : {kMarkerMapLabel, kMarkerMapField, kMarkerMapBrowse})
                EXPECT_TRUE(dialog.FindControl(id)->isHidden()) << id;
            for (int id : {kMarkerTabRadio, kMarkerOtherField, kMarkerAlleleField, kMarkerErrorList})
                EXPECT_FALSE(dialog.FindControl(id)->isEnabled()) << id;
            // The missing value is where the two kinds part: it stays enabled for kind 1 and is
            // disabled for kind 2.
            EXPECT_TRUE(dialog.FindControl(kMarkerMissingField)->isEnabled());
            Choose(dialog, kMarkerFileTypeList, 2);
            EXPECT_EQ(dialog.ControlText(kMarkerFirstFileLabel), "Locus &filename:");
            EXPECT_FALSE(dialog.FindControl(kMarkerMapField)->isHidden());
            EXPECT_FALSE(dialog.FindControl(kMarkerMissingField)->isEnabled());
        });
    // The kind is remembered for the next opening.
    Run([&](Dialog& dialog) { EXPECT_EQ(dialog.ControlText(kMarkerFirstFileLabel), "Locus &filename:"); });
}

TEST_F(MarkerDataDialogTest, OtherSeparatorIsUsedAndShownAgainAndTheErrorChoiceRemoves)
{
    EXPECT_TRUE(Run(
        [&](Dialog& dialog)
        {
            EXPECT_TRUE(dialog.IsControlChecked(kMarkerTabRadio));
            EXPECT_EQ(dialog.ControlText(kMarkerAlleleField), "/");
            EXPECT_EQ(dialog.ControlText(kMarkerMissingField), "-");
            Type(dialog, kMarkerFirstFileField, "geno.txt"); // a bare name lies in the working folder
            Type(dialog, kMarkerMapField, m_map);
            Press(dialog, kMarkerOtherRadio);
            Type(dialog, kMarkerOtherField, ";");
            // List item 1 arrives in the import as "remove 1". The MapQTL test leaves the list
            // alone and gets "remove 0".
            Choose(dialog, kMarkerErrorList, 1);
            Press(dialog, kOpen);
        }));
    // The kind in the import is not the index in the list: the untouched first item gives kind 6
    // here, while item 2 gives kind 0 in the MapQTL test.
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"import " + m_geno + "|" + m_map +
                                            " kind 6 population 4 missing 45 separator 59 alleles / remove 1",
                                        "notice 0"}));
    // With ';' as separator the header is one field: the counts differ, and that is only a notice.
    ASSERT_EQ(m_host.Boxes().size(), 1u);
    // rfind with position 0 can only match at the start, so this checks the opening words and
    // leaves the rest of the text free.
    EXPECT_EQ(m_host.Boxes()[0].text.rfind("The number of markers in the genotype file is different", 0), 0u);
    Run(
        [&](Dialog& dialog)
        {
            EXPECT_EQ(dialog.ControlText(kMarkerOtherField), ";");
            EXPECT_EQ(dialog.ControlText(kMarkerErrorList), "Automatically remove error markers");
        });
}

TEST_F(MarkerDataDialogTest, RefusalsKeepTheDialogOpenAndImportNothing)
{
    // The paths exist only at run time, inside the fixture's folder, which is why the cases form a
    // local table and not test parameters.
    const std::string loc = m_folder.File("pop.loc");
    // The popt line is what the HAP case turns on; a file of the same form with BC1 is imported in
    // the next test.
    WriteText(loc, "name = p\npopt = HAP1\nnloc = 1\nnind = 1\n");
    const std::string csv = m_folder.File("cross.csv");
    WriteText(csv, "genotypes\nM1 A B\n");
    // An empty list of boxes is a case of its own: the dialog stays open and says nothing.
    const struct
    {
        const char* label;
        int kind;
        std::string first;
        std::string map;
        std::string missing;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no file", 0, "", "", "-", {"No file has been selected to open."}},
        {"a file that is not there",
         0,
         "none.txt",
         "",
         "-",
         {"Cannot open file " + m_folder.File("none.txt")}},
        {"a map that is not there", 0, m_geno, "/no/map.txt", "-", {"Cannot open file /no/map.txt"}},
        {"a blank missing value",
         0,
         m_geno,
         m_map,
         " ",
         {"Missing values cannot be represented using a tab or space character."}},
        {"Flapjack files without a map: nothing shown", 0, m_geno, "", "-", {}},
        {"a HAP population", 2, loc, "", "-", {"Currently do not support HAP populations."}},
        {"a malformed R/qtl file",
         1,
         csv,
         "",
         "-",
         {"File is not in correct format.\nThe genotype id should be in the first row and the marker "
          "names,\nlinkage "
          "groups, positions and marker scores should be in column format."}},
    };
    // All cases share one fixture, so the kind chosen in one is still remembered in the next. That
    // is why each case sets the kind and all three texts, even those it leaves empty.
    for (const auto& c : cases)
    {
        // Drops the boxes of the case before, so that the comparison below sees the boxes of this
        // case alone.
        m_host.Clear();
        EXPECT_FALSE(Run(
            [&](Dialog& dialog)
            {
                Choose(dialog, kMarkerFileTypeList, c.kind);
                Type(dialog, kMarkerFirstFileField, c.first);
                Type(dialog, kMarkerMapField, c.map);
                Type(dialog, kMarkerMissingField, c.missing);
                Press(dialog, kOpen);
            }))
            << c.label;
        // Comparing whole lists also fails on a second, unexpected box.
        EXPECT_EQ(BoxTexts(), c.boxes) << c.label;
    }
    // Checked once after the loop: imports and notices go into the same list, so an empty one
    // rules out both for all the cases.
    EXPECT_TRUE(m_services.calls.empty());
}

TEST_F(MarkerDataDialogTest, MapQtlFilesWithoutAMapGetGeneratedLabels)
{
    const std::string loc = m_folder.File("pop.loc");
    WriteText(loc, "name = p\npopt = BC1\nnloc = 1\nnind = 2\nM1 a b\n");
    // The box is closed before the import goes, so that no answer of the engine comes while it
    // is open and before the import waits for its echo.
    m_services.boxes = &m_host;
    EXPECT_TRUE(Run(
        [&](Dialog& dialog)
        {
            Choose(dialog, kMarkerFileTypeList, 2);
            Type(dialog, kMarkerFirstFileField, loc);
            Press(dialog, kOpen);
        }));
    // The fixture set RIL, so BC1 can only have come from the popt line of the file.
    EXPECT_EQ(GetCurrentProject()->GetSEQTLPipeline()->population.GetType(), CQTLPopulation::eBC1);
    // Nothing stands between '|' and "kind" because no map was given, and the allele text is
    // empty. The '-' still goes along as 45 although this kind disables its field.
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"import " + loc +
                                            "| kind 0 population 3 missing 45 separator 0 alleles  "
                                            "remove 0 after 1 boxes",
                                        "notice 1"}));
    ASSERT_EQ(m_host.Boxes().size(), 1u);
    EXPECT_EQ(m_host.Boxes()[0].text.rfind("No labels for the genotypes have been supplied.", 0), 0u);
}

TEST_F(MarkerDataDialogTest, BrowsingStartsInTheWorkingFolderThenInTheLastFolderWithTheKindsFilter)
{
    // A second folder, so that the start folder of the second chooser can be told from the working
    // folder.
    testsupport::TemporaryFolder other;
    const std::string chosenGeno = other.File("g.txt");
    WriteText(chosenGeno, "x");
    WriteText(other.File("m.map"), "x");
    std::vector<toolkit::FileDialogRequest> requests;
    // Builds one queued answer. The path is captured by value because the returned lambda runs
    // long after this call has ended; the request list is captured by reference so that both
    // answers fill the same one.
    auto answer = [&](const std::string& path)
    {
        return [&, path](QFileDialog& chooser, const toolkit::FileDialogRequest& request)
        {
            requests.push_back(request);
            chooser.selectFile(QString::fromStdString(path));
            return true;
        };
    };
    // Answers are used in the order queued: the genotype browse gets the first, the map browse the
    // second.
    m_host.QueueFileDialog(answer(chosenGeno));
    m_host.QueueFileDialog(answer(other.File("m.map")));
    Run(
        [&](Dialog& dialog)
        {
            Press(dialog, kMarkerFirstFileBrowse);
            EXPECT_EQ(dialog.ControlText(kMarkerFirstFileField), chosenGeno);
            Choose(dialog, kMarkerFileTypeList, 2);
            Press(dialog, kMarkerMapBrowse);
            EXPECT_EQ(dialog.ControlText(kMarkerMapField), other.File("m.map"));
            // No third answer is queued. The call has to fail before a chooser opens, and the
            // count of two requests below confirms it.
            std::string chosen;
            EXPECT_FALSE(BrowseMarkerDataFile(dialog, kMarkerMapField, 1, &chosen, 5))
                << "kind 5 has no filter";
        });
    ASSERT_EQ(requests.size(), 2u);
    // A test for the start of the path, so anything that follows the folder, such as a closing
    // separator, does no harm.
    EXPECT_EQ(requests[0].folder.rfind(m_folder.Path(), 0), 0u) << requests[0].folder;
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].description, "Flapjack genotype file (*.txt)");
    EXPECT_EQ(requests[1].folder.rfind(other.Path(), 0), 0u) << "the last folder once a file was chosen";
    ASSERT_EQ(requests[1].filters.size(), 1u);
    EXPECT_EQ(requests[1].filters[0].description, "MapQTL Map file (*.map)");
    EXPECT_EQ(requests[1].filters[0].patterns, "*.map");
}

// What the program's shell does when the engine's echo arrives: the notice goes.
class NoticeClosingShell : public engine_test::CRecordingShell
{
public:
    // The notice is looked up first because the last call removes it. That call needs its leading
    // "::"; without it the name would find this method and recurse without end.
    void CloseLoadingNotice() override
    {
        noticeOpenWhenEchoed = GetLoadingNotice() != nullptr;
        engine_test::CRecordingShell::CloseLoadingNotice();
        ::CloseLoadingNotice();
    }
    bool noticeOpenWhenEchoed = false;
};

// Runs the path that the recorder cuts short: the real services send the script, the server's
// answer marks the data as loaded, and the shell closes the notice.
TEST(MarkerDataDialogWithTheEngineServer, OpenSendsTheImportAndTheEchoClosesTheNotice)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    platform::EndpointServer& client = serverLink.client();
    NoticeClosingShell shell; // installed over the environment's
    testsupport::RecordingModalHost host;
    testsupport::TemporaryFolder folder;
    ProgramDataServices services;
    // The services object is local to the test, so the pointer is cleared again after the wait.
    SetProjectDataServices(&services);
    ResetMarkerDialogState();
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->GetSEQTLPipeline()->population.SetType(CQTLPopulation::eF2);
    const std::string geno = folder.File("geno.txt");
    const std::string map = folder.File("map.txt");
    // The first line is no header. If it were counted as one, the marker counts would differ and a
    // box would appear; with "\tM1\tM2" both files give two markers and the host stays without
    // boxes.
    WriteText(geno, "# genotypes\n\tM1\tM2\nG1\tA\tB\n");
    WriteText(map, "M1\t1\t0\nM2\t1\t5\n");

    host.QueueDialog(
        [&](Dialog& dialog)
        {
            Type(dialog, kMarkerFirstFileField, geno);
            Type(dialog, kMarkerMapField, map);
            Press(dialog, kOpen);
            return dialog.Result();
        });
    // The dialog returns while the engine's answer is still outstanding, so the notice can be
    // examined before the loop below lets the answer in.
    EXPECT_EQ(OpenMarkerDataDialog(), kOpen);
    EXPECT_TRUE(host.Boxes().empty());
    ASSERT_NE(GetLoadingNotice(), nullptr) << "the loading notice is not shown";
    EXPECT_EQ(GetLoadingNotice()->ControlText(kLoadingNoticeText), "Loading genotypic data.");
    EXPECT_EQ(GetLoadingNotice()->ControlText(kLoadingNoticeDetail), "Please wait...");

    // A steady clock keeps the limit right when the system time changes. The loop ends as soon as
    // the data is loaded, so the 20 seconds are spent only on a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!project->GetSEQTLPipeline()->IsMarkerDataLoaded() && std::chrono::steady_clock::now() < deadline)
    {
        // Both calls are needed in each pass: one serves the link to the server, the other
        // delivers Qt's own events.
        client.ProcessPending(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    SetProjectDataServices(nullptr);
    EXPECT_TRUE(project->GetSEQTLPipeline()->IsMarkerDataLoaded()) << "no @qld id=0 came back\n"
                                                                   << shell.output;
    // Exactly one close: neither a missing nor a repeated one passes.
    EXPECT_EQ(shell.loadingNoticesClosed, 1);
    EXPECT_TRUE(shell.noticeOpenWhenEchoed) << "the notice had gone before the echo came";
    EXPECT_EQ(GetLoadingNotice(), nullptr);
    EXPECT_NE(shell.output.find("QIMPORT [PRINT=catalogue,errorreport; POPULATIONTYPE=f2] FILENAME='" + geno +
                                "'; MAPFILENAME='" + map + "'"),
              std::string::npos)
        << shell.output;
    // Nothing of the import is left waiting to be sent with a later script.
    EXPECT_EQ(GetPendingScript(), "");
}

} // namespace
