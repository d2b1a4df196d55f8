// The file and folder choosers: the filter texts, the chooser set up from the caller's records
// and the records written back, answered through the recording modal host.

#include "app/file_choosers.h"
#include "app/project_command_parts.h"
#include "app/sheet_file_readers.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/file_dialog.h"

#include <QFileDialog>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

using namespace std::string_view_literals;
using toolkit::FileDialogMode;
using toolkit::FileDialogRequest;

// Checks how filter lists are read and how the choosers pass data between the caller's records and
// a real QFileDialog. The filter tests call the parsing functions directly. The chooser tests
// queue a callback that plays the user, call the program's function, and compare its result and
// the records it wrote back; the callback has to be queued first, because a chooser that finds
// none counts as cancelled. A filter list holds pairs of description and patterns, each text ended
// by a zero character, so the literals need the sv suffix to keep their full length.
constexpr std::string_view kPairs = "Files a\0*.a\0Files b and c\0*.b;*.c\0All files\0*.*\0"sv;

// Writes a one-byte file, replacing an existing one. The temporary stream closes at the end of the
// statement, so the file is complete when a chooser looks for it. The folder must exist already; a
// failure to open goes unreported.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(FileFilters, DefaultExtensionByIndex)
{
    struct Case
    {
        std::string_view filter;
        int index;
        const char* extension;
    };
    // The index counts from 1, and 0 gives the first pair as well. The first of several patterns
    // counts, so "*.b;*.c" gives "b". The row with "(*.csv)" in its description and "*.txt" as its
    // pattern gives "csv", so there the description wins. A wildcard extension, an index past the
    // end or a missing pattern gives an empty text.
    const Case cases[] = {
        {kPairs, 1, "a"},
        {kPairs, 0, "a"},
        {kPairs, 2, "b"},
        {kPairs, 3, ""}, // *.*
        {kPairs, 4, ""}, // past the filters
        {"Files a\0*.a\0Files b and c\0*.b;*.c\0"sv, 3, ""},
        {"Comma-separated values file (*.csv)\0*.txt\0"sv, -1, "csv"},
        {"Session (*.qsh;*.qwb)\0*.qsh;*.qwb\0"sv, 1, "qsh"},
        {"No pattern\0data\0"sv, 1, ""},
        {""sv, 1, ""},
        {"Only a description\0"sv, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFilterDefaultExtension(c.filter, c.index), c.extension) << c.index;
}

TEST(FileFilters, SpecsArePairsOfAtMostAHundred)
{
    std::string many;
    // The zero is appended as a character, because a string literal "\0" would add nothing. The
    // loop makes pairs 0 to 100, one over the limit, so "Kind 99" is the last one kept.
    for (int i = 0; i < 101; ++i)
        many += "Kind " + std::to_string(i) + '\0' + "*.k" + std::to_string(i) + '\0';
    many += '\0';
    const auto filters = MakeFilterSpecs(many);
    // Asserted, since back() on an empty list would be undefined.
    ASSERT_EQ(filters.size(), 100u);
    EXPECT_EQ(filters.back().description, "Kind 99");
    EXPECT_EQ(filters.back().patterns, "*.k99");

    const auto odd = MakeFilterSpecs("Files a\0*.a\0Lonely\0"sv);
    ASSERT_EQ(odd.size(), 1u) << "a description without patterns is dropped";
    EXPECT_TRUE(MakeFilterSpecs(""sv).empty());
    // Qt wants the patterns in brackets and parted by spaces, so the semicolons are replaced. A
    // description that already shows its patterns is left alone, or they would appear twice.
    EXPECT_EQ(toolkit::NameFilterText({"Files b and c", "*.b;*.c"}), "Files b and c (*.b *.c)");
    EXPECT_EQ(toolkit::NameFilterText({"Table (*.csv)", "*.csv"}), "Table (*.csv)");
}

// GoogleTest builds a new fixture for each test, so the queued callbacks, the recorded choosers
// and the folder of one test do not reach the next.
class FileChooser : public ::testing::Test
{
protected:
    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
};

TEST_F(FileChooser, OpeningOneFileShowsTheChooserAndWritesTheRecordsBack)
{
    // The file has to exist, because the chooser in this test checks the selection itself when it
    // is accepted.
    Touch(m_folder.File("two.b"));
    FileLocation location{m_folder.Path() + "/", "old.a"};
    FileDialogOptions options;
    // Selects the second pair, which the callback sees as the chooser's initial filter. It then
    // switches to the third, so the 3 written back cannot be the value passed in.
    options.filterIndex = 2;
    bool shown = false;
    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest&)
        {
            chooser.show();
            shown = testsupport::WaitUntil([&] { return chooser.isVisible(); });
            EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(chooser.windowTitle(), "Open data") << "the caller's title";
            EXPECT_EQ(chooser.directory().absolutePath().toStdString(), m_folder.Path());
            EXPECT_EQ(chooser.selectedNameFilter(), "Files b and c (*.b *.c)");
            chooser.selectNameFilter("All files (*.*)");
            chooser.selectFile(QString::fromStdString(m_folder.File("two.b")));
            // The cast is needed because accept is protected in QFileDialog but public in QDialog.
            // The call is virtual, so QFileDialog's own version still runs.
            static_cast<QDialog&>(chooser).accept(); // the chooser's own checks run
            // Passes on the chooser's own verdict, so a selection it refuses is not reported as a
            // choice.
            return chooser.result() == QDialog::Accepted;
        });
    EXPECT_EQ(ShowFileDialog(location, "Open data", kPairs, options, kFileDialogOpen), 1);
    EXPECT_TRUE(shown) << "the offscreen chooser opened";
    EXPECT_EQ(location.fileName, "two.b");
    EXPECT_EQ(location.folder, m_folder.Path() + "/");
    EXPECT_EQ(options.filterIndex, 3u) << "the filter chosen, counted from 1";
    EXPECT_TRUE(options.chosenNames.empty());
}

TEST_F(FileChooser, SavingProposesTheNameAndTheFiltersExtension)
{
    // The proposed name carries a path of its own; just its last part, "result.b", may reach the
    // chooser.
    FileLocation location{m_folder.Path() + "/", "/elsewhere/result.b"};
    FileDialogOptions options;
    options.filterIndex = 2;
    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest& request)
        {
            EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(chooser.testOption(QFileDialog::DontConfirmOverwrite))
                << "an existing file is confirmed";
            // Comes from the filter chosen by index 2, whose first pattern is "*.b".
            EXPECT_EQ(chooser.defaultSuffix(), "b");
            EXPECT_EQ(chooser.windowTitle(), "Save data") << "the caller's title";
            EXPECT_EQ(request.fileName, "result.b");
            chooser.selectFile(QString::fromStdString(m_folder.File("saved.b")));
            return true;
        });
    EXPECT_EQ(ShowFileDialog(location, "Save data", kPairs, options, kFileDialogSave), 1);
    EXPECT_EQ(location.fileName, "saved.b");
    EXPECT_EQ(location.folder, m_folder.Path() + "/");
    EXPECT_EQ(options.filterIndex, 2u);
}

TEST_F(FileChooser, SeveralFilesAndLongNamesComeBackWhole)
{
    // A folder far over 256 characters and a list of names over 4096 together.
    std::string deep = m_folder.Path();
    // Each level adds 201 characters, so 18 levels give 3618, and the two names of 250 bring the
    // sum to 4118 even without the temporary folder's path. Each single name stays below the 255
    // characters that common file systems allow.
    for (int i = 0; i < 18; ++i)
        deep += "/" + std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string first(250, 'x');
    const std::string second(250, 'y');
    Touch(deep + "/" + first);
    Touch(deep + "/" + second);
    ASSERT_GT(deep.size() + first.size() + second.size(), 4096u) << "more than one fixed buffer held";

    FileLocation location{m_folder.Path() + "/", ""};
    FileDialogOptions options;
    options.multiSelect = 1;
    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest&)
        {
            EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFiles);
            chooser.setDirectory(QString::fromStdString(deep));
            // Several names go into one string, each in quotes, which is how QFileDialog separates
            // them.
            chooser.selectFile(QString::fromStdString("\"" + first + "\" \"" + second + "\""));
            return true;
        });
    EXPECT_EQ(ShowFileDialog(location, "Open data", kPairs, options, kFileDialogOpen), 1);
    // The names come back without a folder; the caller has to join them with location.folder,
    // which now holds the folder the chooser ended in.
    EXPECT_EQ(options.chosenNames, (std::vector<std::string>{first, second}));
    EXPECT_EQ(location.folder, deep + "/");
    EXPECT_EQ(location.fileName, "") << "a multi-select choice leaves the single name";
}

TEST_F(FileChooser, CancelChangesNothing)
{
    FileLocation location{m_folder.Path() + "/", "keep.a"};
    FileDialogOptions options;
    options.filterIndex = 2;
    // No callback is queued, so the chooser is cancelled and 0 is returned. The count at the end
    // shows that it was still requested.
    EXPECT_EQ(ShowFileDialog(location, "Open data", kPairs, options, kFileDialogOpen), 0);
    EXPECT_EQ(location.folder, m_folder.Path() + "/");
    EXPECT_EQ(location.fileName, "keep.a");
    EXPECT_EQ(options.filterIndex, 2u);
    EXPECT_EQ(m_host.FileDialogs().size(), 1u);
}

TEST_F(FileChooser, BrowsingForAFolder)
{
    const std::string sub = m_folder.File("sub");
    std::filesystem::create_directories(sub);
    Touch(m_folder.File("sub/data.csv"));
    struct Case
    {
        std::string selected; // empty: cancelled
        std::string result;
    };
    // Choosing a folder returns it, choosing a file inside returns the file's folder, and
    // cancelling returns an empty text.
    const Case cases[] = {{sub, sub}, {m_folder.File("sub/data.csv"), sub}, {"", ""}};
    for (const Case& c : cases)
    {
        // Nothing is queued for the cancelled case. The earlier cases have used up their callbacks
        // by then, so the chooser finds none.
        if (!c.selected.empty())
            m_host.QueueFileDialog(
                [&](QFileDialog& chooser, const FileDialogRequest& request)
                {
                    EXPECT_EQ(request.mode, FileDialogMode::Folder);
                    EXPECT_EQ(chooser.windowTitle(), "Choose Directory.");
                    EXPECT_EQ(chooser.directory().absolutePath().toStdString(), m_folder.Path());
                    chooser.selectFile(QString::fromStdString(c.selected));
                    return true;
                });
        EXPECT_EQ(BrowseForFolder(m_folder.Path()), c.result) << c.selected;
    }
}

TEST_F(FileChooser, TheProjectFileChooserOffersProjectFiles)
{
    Touch(m_folder.File("trial.xml"));
    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest& request)
        {
            EXPECT_EQ(request.mode, FileDialogMode::Open);
            EXPECT_EQ(chooser.nameFilters(), QStringList{"Mirelta project (*.xml)"});
            chooser.selectFile(QString::fromStdString(m_folder.File("trial.xml")));
            return true;
        });
    std::string chosen;
    // The first argument picks opening or saving, as the mode checked in each callback shows; the
    // chosen path comes back through the last argument.
    EXPECT_TRUE(GetProjectCommandParts().ChooseProjectFile(false, std::string(), chosen));
    EXPECT_EQ(chosen, m_folder.File("trial.xml"));

    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest& request)
        {
            EXPECT_EQ(request.mode, FileDialogMode::Save);
            EXPECT_EQ(request.fileName, "copy.xml");
            EXPECT_EQ(request.folder, m_folder.Path() + "/");
            EXPECT_EQ(chooser.defaultSuffix(), "xml");
            // Typed without an extension, to show that "copy" comes back as "copy.xml".
            chooser.selectFile(QString::fromStdString(m_folder.File("copy")));
            return true;
        });
    EXPECT_TRUE(GetProjectCommandParts().ChooseProjectFile(true, m_folder.File("copy.xml"), chosen));
    EXPECT_EQ(chosen, m_folder.File("copy.xml")) << "the filter's extension is added";

    // Cancelled, as nothing is queued. The result is emptied, unlike the records of
    // ShowFileDialog, which keep their values on cancel.
    EXPECT_FALSE(GetProjectCommandParts().ChooseProjectFile(false, std::string(), chosen));
    EXPECT_EQ(chosen, "");
}

} // namespace

// The Excel readers' file step runs the program's chooser once the readers are installed.
TEST_F(FileChooser, TheExcelFileStepUsesTheProgramsChooser)
{
    // Restored at the end, so that a change of the working directory during this test does not
    // reach later tests in the same process.
    const std::filesystem::path before = std::filesystem::current_path();
    {
        // Writes 64 bytes that begin like a zip archive, the container format of .xlsx files. The
        // lengths are given explicitly so that the bytes are counted and not read up to a zero.
        std::ofstream(m_folder.File("trial.xlsx"), std::ios::binary)
            << std::string("PK\x03\x04", 4) << std::string(60, '\0');
    }
    InstallSheetFileReaders();
    // The buffer works both ways: its folder part sets where the chooser starts, and the chosen
    // path is written over it. snprintf cuts a path that is too long instead of writing past the
    // 256 bytes.
    char path[256] = {};
    std::snprintf(path, sizeof path, "%s/old.xlsx", m_folder.Path().c_str());
    m_host.QueueFileDialog(
        [&](QFileDialog& chooser, const FileDialogRequest&)
        {
            EXPECT_EQ(chooser.directory().absolutePath().toStdString(), m_folder.Path());
            EXPECT_EQ(chooser.selectedNameFilter(), "Excel files (*.xls *.xlsx)");
            chooser.selectFile(QString::fromStdString(m_folder.File("trial.xlsx")));
            static_cast<QDialog&>(chooser).accept();
            return chooser.result() == QDialog::Accepted;
        });
    EXPECT_EQ(Choose_Excel_File(path, 0), 1);
    EXPECT_EQ(std::string(path), m_folder.File("trial.xlsx"));

    // Cancelled: nothing chosen, and no chooser at all once the readers are removed.
    EXPECT_EQ(Choose_Excel_File(path, 1), 0);
    // Undoes the installation above, after which the step must return 0 without the program's
    // chooser.
    RemoveSheetFileReaders();
    EXPECT_EQ(Choose_Excel_File(path, 1), 0);
    EXPECT_EQ(m_host.Boxes().size(), 0u);
    std::filesystem::current_path(before);
}
