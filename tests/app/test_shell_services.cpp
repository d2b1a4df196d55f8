/*
 * Exercises small shell helpers through their return values and the state they leave behind: the
 * window list, colour conversion, path building and splitting, trimmed copying, dialog fields,
 * button pictures, font faces and error text. The tests that need the application state create it
 * and release it again themselves. The dialog tests use real Qt widgets, while message boxes go to
 * a recording host that keeps their text and parent for checking.
 */
#include "app/app_state.h"
#include "app/dialog_utilities.h"
#include "app/folder_paths.h"
#include "app/termination.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"
#include "toolkit/fonts.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(WindowList, EntriesAreFoundRenamedAndRemovedByWindow)
{
    AppState* state = CreateAppState();
    // These addresses have no window behind them. They serve as keys, so the list calls must
    // compare the pointers without following them.
    auto* first = reinterpret_cast<toolkit::Window*>(0x10);
    auto* second = reinterpret_cast<toolkit::Window*>(0x20);
    WindowListEntry* entry = AddWindowToList(first, kWindowText, "Output");
    ASSERT_NE(entry, nullptr);
    AddWindowToList(second, kWindowHtmlTab, "Graphs");
    // A second add for a known window renames its entry and returns the same pointer, which is why
    // three calls leave two entries.
    EXPECT_EQ(AddWindowToList(first, kWindowSpreadsheet, "Output window"), entry);
    EXPECT_EQ(entry->kind, kWindowText) << "the kind is set when the entry is made";
    EXPECT_EQ(entry->name, "Output window");
    EXPECT_EQ(state->windowList.size(), 2u);
    EXPECT_EQ(RemoveWindowFromList(first), 1);
    // The entry is already gone, so the call answers 0 and leaves the other window's entry in
    // place.
    EXPECT_EQ(RemoveWindowFromList(first), 0);
    EXPECT_EQ(state->windowList.front().name, "Graphs");
    ReleaseAppState();
    // The list lives in the application state; once that is released, an add has nowhere to go and
    // gives null.
    EXPECT_EQ(AddWindowToList(first, kWindowText, "x"), nullptr);
}

TEST(ToolkitColours, RedAndBlueSwapAndTheIdentifierGoes)
{
    // The top byte 03 is dropped and the low byte FF moves to the third byte, giving FF0000. The
    // next value moves its 80 the other way, and the last shows that the middle byte stays put.
    EXPECT_EQ(XvtColorToColorRef(0x30000FFu), 0xFF0000u);
    EXPECT_EQ(XvtColorToColorRef(0x800000u), 0x000080u);
    EXPECT_EQ(XvtColorToColorRef(0x8000u), 0x8000u);
}

TEST(FolderPaths, FilePathsFolderPathsAndSplitting)
{
    testsupport::TemporaryFolder folder;
    std::string path;
    EXPECT_TRUE(MakeFilePath(folder.Path(), "x.csv", path));
    EXPECT_EQ(path, folder.Path() + "/x.csv");
    EXPECT_TRUE(MakeFilePath(folder.Path() + "/", "x.csv", path));
    EXPECT_EQ(path, folder.Path() + "/x.csv");
    // An empty folder is refused and the output is emptied as well, so the path from the call
    // before cannot pass for a result.
    EXPECT_FALSE(MakeFilePath("", "x.csv", path));
    EXPECT_EQ(path, "");

    std::string result;
    EXPECT_TRUE(MakeFolderPath(folder.Path(), result));
    EXPECT_EQ(result, folder.Path() + "/");
    EXPECT_FALSE(MakeFolderPath(folder.Path() + "/missing", result));

    std::string part;
    std::string name;
    // Either outcome passes here: a refusal, or a split that finds the name x.txt.
    EXPECT_TRUE(SplitFilePath(folder.Path() + "\\data\\..\\x.txt", part, name) == false || name == "x.txt");
    EXPECT_TRUE(SplitFilePath("/x.txt", part, name));
    EXPECT_EQ(part, "/");
    EXPECT_EQ(name, "x.txt");
    // The folder argument is input as well as output. For a bare file name an empty one is filled
    // with the current folder, but a folder that exists is kept.
    part.clear();
    EXPECT_TRUE(SplitFilePath("x.txt", part, name));
    EXPECT_EQ(part, fs::current_path().string() + "/");
    EXPECT_EQ(name, "x.txt");
    part = folder.Path();
    EXPECT_TRUE(SplitFilePath("y.txt", part, name));
    EXPECT_EQ(part, folder.Path()) << "a bare name keeps a folder that exists";
    EXPECT_FALSE(SplitFilePath(folder.Path() + "/missing/z.txt", part, name));
    EXPECT_EQ(name, "");

    EXPECT_TRUE(FolderExists(folder.Path()));
    EXPECT_FALSE(FolderExists(folder.File("missing")));
}

TEST(FolderPaths, AVanishedCurrentFolderIsLeftForTheWorkingFolder)
{
    testsupport::TemporaryFolder working;
    testsupport::TemporaryFolder doomed;
    // The current folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    const std::string saved = SaveCurrentFolder();
    CreateAppState()->workingFolder = working.Path();
    ASSERT_EQ(::chdir(doomed.Path().c_str()), 0);
    // Linux lets a process's current folder be removed. The process then stands in a folder
    // without a path, which is the state to recover from.
    fs::remove(doomed.Path());
    std::string result;
    // What matters is where the process stands afterwards, so neither the return value nor the
    // result is checked.
    MakeFolderPath("/", result);
    EXPECT_EQ(SaveCurrentFolder(), working.Path());
    ReleaseAppState();
    RestoreCurrentFolder(saved);
}

TEST(TrimCopyText, SkipsLeadingBlanksTurnsControlsIntoBlanksAndDropsOneTrailingBlank)
{
    // Text, limit and expected copy. In the first case the leading blanks and tab go, the inner
    // tab becomes a blank, and one of the two blanks at the end is dropped. In the second the
    // final line feed becomes a blank and is then that dropped blank. The limit counts characters,
    // so 3 keeps "abc".
    const std::vector<std::tuple<std::string, size_t, std::string>> cases = {
        {"  \t Yield\tper plot  ", 100, "Yield per plot "},
        {"\r\nname\n", 100, "name"},
        {"abcdef", 3, "abc"},
        {"ab ", 3, "ab"},
        {"   ", 10, ""},
    };
    for (const auto& [text, limit, expected] : cases)
    {
        std::string out;
        EXPECT_EQ(TrimCopyText(out, text, limit), expected.size());
        EXPECT_EQ(out, expected) << "'" << text << "'";
    }
}

TEST(DialogUtilities, ARequiredEmptyFieldIsReportedAndFocused)
{
    testsupport::RecordingModalHost host;
    toolkit::Dialog dialog("Add Installation", nullptr);
    // The box is the Qt parent of the field and deletes it, so the test does not.
    dialog.AttachControl(101, new QLineEdit(dialog.Box()));
    std::string text = "old";
    EXPECT_FALSE(GetRequiredText(dialog, 101, text, "component name"));
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Please enter the component name."});
    EXPECT_EQ(host.Boxes()[0].parent, &dialog);
    EXPECT_FALSE(GetRequiredText(dialog, 101, text, nullptr));
    EXPECT_EQ(host.Boxes().size(), 1u) << "without a field name nothing is shown";
    dialog.SetControlText(101, "Flapjack");
    EXPECT_TRUE(GetRequiredText(dialog, 101, text, "component name"));
    EXPECT_EQ(text, "Flapjack");
}

TEST(DialogUtilities, ButtonPicturesAreLoadedOnceAndGivenToTheNamedButtons)
{
    // The loaded pictures are shared by the process. This check holds only if no earlier test left
    // them loaded, which is why the test frees them at its end.
    EXPECT_FALSE(ButtonBitmapsLoaded());
    LoadButtonBitmaps();
    EXPECT_TRUE(ButtonBitmapsLoaded());
    toolkit::Dialog dialog("Select Phenotypic Data", nullptr);
    auto* clear = new QPushButton("&C", dialog.Box());
    dialog.AttachControl(1716, clear);
    SetButtonBitmaps(dialog, 1716, -1);
    EXPECT_FALSE(clear->icon().isNull());
    // The picture alone, as a picture button shows it; the key its text gave (Alt+C where the
    // platform has mnemonics) still presses it.
    EXPECT_EQ(clear->text(), "");
    // Qt takes a button's shortcut from its text, so emptying the text clears the key and it has
    // to be set again afterwards. Comparing with mnemonic() also holds where the platform gives an
    // empty sequence.
    EXPECT_EQ(clear->shortcut(), QKeySequence::mnemonic("&C"));
    FreeButtonBitmaps();
    EXPECT_FALSE(ButtonBitmapsLoaded());
}

TEST(DialogUtilities, AFaceThatIsNoFontFamilyBecomesCourier)
{
    FontSetting unknown{"No Such Face 123", 10, 0};
    EXPECT_FALSE(CheckFontFamily(unknown));
    EXPECT_EQ(unknown.face, "courier");
    const std::vector<std::string> families = toolkit::FontFamilies(1);
    if (families.empty())
        GTEST_SKIP() << "no fonts installed";
    // A family is recognised whatever its letter case, and the caller's spelling is kept rather
    // than replaced by the installed name.
    std::string upper = families[0];
    // The cast is needed because toupper is undefined for negative values, which bytes of a
    // non-ASCII name can be where char is signed.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FontSetting known{upper, 10, 0};
    EXPECT_TRUE(CheckFontFamily(known));
    EXPECT_EQ(known.face, upper);
}

TEST(ToolkitErrors, TheFatalBoxTextNamesWhatWhereAndWhy)
{
    toolkit::ToolkitError error;
    error.severity = toolkit::ErrorSeverity::Warning;
    error.message = "x";
    // Fields that were not set appear as empty text and the line as 0, so the layout stays the
    // same however little is known of the error.
    EXPECT_EQ(FormatToolkitError(error), "Warning: x\n[Category: ]\n\nFunction: \nFile:  Line: 0\n");
}
