// The Output and Input windows of the running program: appending, keys, the copy menu, modes,
// the caret in the status bar, the Command Error notice, and the stand-in engine server's output,
// keywords and working folder reaching them.

#include "app/app_state.h"
#include "app/command_error_notice.h"
#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/program_parts.h"
#include "app/program_start.h"
#include "app/project_commands.h"
#include "app/status_bar.h"
#include "app/text_windows.h"
#include "engine/audit_trail.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/keyword_lists.h"
#include "engine/script_dispatch.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/server_temp_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/dialog.h"
#include "toolkit/text_control.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Sends press and release straight to the control and returns once both were handled, so a test
// can check the result on the next line. The events may live on the stack because sendEvent does
// not take ownership. A letter needs its text as well as its key code, since the edit types an
// event's text.
void SendKey(toolkit::TextControl& edit, int key, Qt::KeyboardModifiers modifiers,
             const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(edit.Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(edit.Widget(), &release);
}

// The colours the highlighter gave a line, as (start, length, 0xRRGGBB).
std::vector<std::tuple<int, int, unsigned>> LineColours(toolkit::TextControl& edit, int line)
{
    std::vector<std::tuple<int, int, unsigned>> colours;
    // Blocks count from zero, and the line must exist: an invalid block has no layout to read
    // below.
    const QTextBlock block = edit.Edit()->document()->findBlockByNumber(line);
    // A syntax highlighter keeps its colours in the block's layout, not in the document's own
    // character formats, so they are read from there. The mask drops the alpha byte: opaque blue
    // 0xFF0000FF becomes 0x0000FF.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        colours.emplace_back(range.start, range.length, range.format.foreground().color().rgb() & 0xFFFFFFu);
    return colours;
}

// The program's main window with the program's own shell parts, as the program starts it.
class TextWindowsTest : public testsupport::ProgramWindowTest
{
protected:
    // The server's output files still in the temporary folder.
    std::vector<std::string> ServerFiles() const
    {
        std::vector<std::string> files;
        // The search below starts at position 0 and may not go further, so only names that begin
        // with the prefix count. The folder is read afresh on each call, which lets the tests poll
        // this while the server deletes its files.
        const std::string prefix = platform::MakeTempPrefix('Q', "S");
        for (const fs::directory_entry& entry : fs::directory_iterator(environment->ProgramTempFolder()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                files.push_back(entry.path().filename().string());
        return files;
    }
};

TEST_F(TextWindowsTest, TheOutputWindowIsThereFromTheStartAndAppendsLineByLine)
{
    // These look-ups come before the calls to Output() and Input(), so they show what the start of
    // the program itself opened.
    ASSERT_NE(FindTextWindow(kOutputWindow), nullptr);
    EXPECT_EQ(FindTextWindow(kInputWindow), nullptr) << "the Audit Trail opens on demand";
    EXPECT_EQ(CheckRichEditVersion(), 1);
    TextWindow& output = Output();
    EXPECT_EQ(output.fileName, "Output");
    EXPECT_EQ(output.window->Widget()->findChild<QPlainTextEdit*>("1001"), output.edit->Edit());
    AppendToOutput("x");
    AppendToOutput("y");
    // The line break goes between two appended texts, not after the last one, so "x" and "y" give
    // three characters.
    EXPECT_EQ(output.edit->Text(), "x\ny");
    EXPECT_EQ(AppendText(output, ""), 0);

    // The program starts with RTF output: read-only and wrapped. Clearing keeps it read-only.
    EXPECT_TRUE(output.edit->IsReadOnly());
    EXPECT_TRUE(output.edit->IsWrapping());
    ClearTextWindow(kOutputWindow);
    EXPECT_EQ(output.edit->Text(), "");
    // The control's own state and the window's readOnly flag are held separately, so both are
    // checked after the clearing.
    EXPECT_TRUE(output.edit->IsReadOnly());
    EXPECT_TRUE(output.readOnly);

    // Plain output is editable and scrolls sideways; the text stays across the change.
    AppendToOutput("kept");
    SetOutputRtfMode(false);
    EXPECT_FALSE(output.edit->IsReadOnly());
    EXPECT_FALSE(output.edit->IsWrapping());
    EXPECT_EQ(GetAppState()->rtfOutput, 0);
    EXPECT_EQ(output.edit->Text(), "kept");
}

// The spreadsheet's reports come in pieces; they reach the Output window as one text at the final
// piece. Its messages and questions are the program's boxes.
TEST_F(TextWindowsTest, TheSpreadsheetReportsToTheOutputWindowAndAsksThroughTheProgramsBoxes)
{
    TextWindow& output = Output();
    AppendToOutput("before");
    EXPECT_TRUE(Append_Output_Window_Text("Column Date:\n", false));
    EXPECT_TRUE(Append_Output_Window_Text("    Row 3: '12/13/2020' set to 44178\n", false));
    EXPECT_EQ(output.edit->Text(), "before") << "nothing is shown before the report ends";
    // An empty last piece still ends the report. The collected pieces are then appended as one
    // text, with a single line break after "before"; the line break at the end belongs to the
    // report.
    EXPECT_TRUE(Append_Output_Window_Text("", true));
    EXPECT_EQ(output.edit->Text(), "before\nColumn Date:\n    Row 3: '12/13/2020' set to 44178\n");
    // The first final piece must have emptied the collected text, or this second one would show
    // the report again. With nothing collected, not even a line break is added.
    EXPECT_TRUE(Append_Output_Window_Text("", true));
    EXPECT_EQ(output.edit->Text(), "before\nColumn Date:\n    Row 3: '12/13/2020' set to 44178\n");

    Show_Sheet_Message("Column Yield is protected.", MESSAGE_WARNING);
    // The answer has to be queued before the question, because the call returns only once its box
    // has been answered.
    host.QueueAnswer(toolkit::BoxButton::No);
    EXPECT_EQ(Ask_Sheet_Question("Replace the column?", QUESTION_YES_NO, 1), ANSWER_NO);
    ASSERT_EQ(host.Boxes().size(), 2u);
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Warning");
    EXPECT_EQ(host.Boxes()[0].text, "Column Yield is protected.");
    EXPECT_EQ(host.Boxes()[1].text, "Replace the column?");

    // Sixteen bytes hold "/data/trial" with its added slash and the terminating zero, 11 + 1 + 1 =
    // 13. The longer folder needs 20 + 1 + 1 = 22 and must be refused.
    char folder[16];
    GetAppState()->workingFolder = "/data/trial";
    ASSERT_TRUE(Get_Spreadsheet_Shell().Get_Working_Folder(folder, sizeof folder));
    EXPECT_STREQ(folder, "/data/trial/");
    GetAppState()->workingFolder = "/data/a-longer-trial";
    EXPECT_FALSE(Get_Spreadsheet_Shell().Get_Working_Folder(folder, sizeof folder)) << "never cut short";
}

TEST_F(TextWindowsTest, ClosingEmptiesBothWindowsEvenWithoutAProject)
{
    // This reference is used again after the close, so closing a project has to empty the window
    // and leave the window itself in place.
    TextWindow& input = Input();
    AppendToOutput("engine output");
    EchoToInputWindow("PRINT x");
    // Guards the point of the test: with a project open, the clearing could come from closing that
    // project.
    ASSERT_EQ(GetCurrentProject(), nullptr);
    CloseProjectCommand();
    EXPECT_EQ(Output().edit->Text(), "");
    EXPECT_EQ(input.edit->Text(), "");
    EXPECT_TRUE(Output().edit->IsReadOnly());
}

TEST_F(TextWindowsTest, PasteIsRefusedWhileCopyCopiesTheSelection)
{
    TextWindow& input = Input();
    EXPECT_EQ(GetTextWindow(FindTextWindow(kInputWindow)), &input);
    EchoToInputWindow("abc");
    // The clipboard text differs from the window's, so a paste that got through would show. Both
    // paste shortcuts are tried, then Ctrl+Z, which must not undo the echoed line either.
    QApplication::clipboard()->setText("zzz");
    SendKey(*input.edit, Qt::Key_V, Qt::ControlModifier, "\x16");
    SendKey(*input.edit, Qt::Key_Insert, Qt::ShiftModifier);
    SendKey(*input.edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input.edit->Text(), "abc");

    // The end of a selection is exclusive: 1 to 2 in "abc" selects just "b", the text expected on
    // the clipboard below.
    input.edit->SetSelection(1, 2);
    // The choice is queued first because the menu opens and is answered while the event is being
    // sent.
    host.QueueMenuChoice(kCopyMenuItem);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5), Qt::NoModifier);
    // A scrolling edit receives its mouse and context menu events through its viewport, so the
    // click goes there and not to the edit.
    QApplication::sendEvent(input.edit->Edit()->viewport(), &click);
    ASSERT_EQ(host.Menus().size(), 1u);
    ASSERT_EQ(host.Menus()[0].items.size(), 1u);
    EXPECT_EQ(host.Menus()[0].items[0].id, 2027);
    EXPECT_EQ(host.Menus()[0].items[0].text, "Copy");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "b");
    EXPECT_EQ(input.edit->Text(), "abc");
}

TEST_F(TextWindowsTest, DeleteRemovesTextFromTheReadOnlyOutputWhileLettersDoNot)
{
    TextWindow& output = Output();
    AppendToOutput("hello");
    // Delete takes the selected "he" and leaves the caret at 0. The refused letter does not move
    // it, so the next Delete, without a selection, takes the first "l" of "llo".
    output.edit->SetSelection(0, 2);
    SendKey(*output.edit, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(output.edit->Text(), "llo");
    SendKey(*output.edit, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(output.edit->Text(), "llo");
    SendKey(*output.edit, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(output.edit->Text(), "lo");
    EXPECT_TRUE(output.edit->IsReadOnly());

    // Escape leaves the caret at the end of the selection.
    output.edit->SetSelection(0, 2);
    SendKey(*output.edit, Qt::Key_Escape, Qt::NoModifier);
    int start = 0;
    int end = 0;
    output.edit->Selection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
}

TEST_F(TextWindowsTest, TheStatusDetailShowsTheCaretLineAndColumn)
{
    TextWindow& output = Output();
    AppendToOutput("first\nsecond");
    output.edit->SetSelection(0, 0);
    ShowCaretPosition(output.window);
    EXPECT_TRUE(Contains(GetStatusBar().Text(), "\tLn 1, Col 1")) << GetStatusBar().Text();
    // "first" and its line break fill positions 0 to 5, so the second line starts at 6 and
    // position 9 is its fourth column.
    output.edit->SetSelection(9, 9);
    // Insert changes no text here. The test makes no call to ShowCaretPosition this time, so the
    // new position has to reach the status bar without one.
    SendKey(*output.edit, Qt::Key_Insert, Qt::NoModifier);
    EXPECT_TRUE(Contains(GetStatusBar().Text(), "\tLn 2, Col 4")) << GetStatusBar().Text();
    // No window means no caret, so the line and column leave the status bar.
    ShowCaretPosition(nullptr);
    EXPECT_FALSE(Contains(GetStatusBar().Text(), "Ln ")) << GetStatusBar().Text();
}

TEST_F(TextWindowsTest, FilesComeInAsTextAndAMissingOneIsReported)
{
    testsupport::TemporaryFolder folder;
    const std::string rtf = folder.File("out.rtf");
    // The text covers the escapes a reader must resolve: escaped braces, \par as the line break, a
    // hex byte for an accented letter, \tab, and a Unicode number whose following "?" is only a
    // fallback and must not appear. Raw line breaks in the file and the font table give no text.
    // The temporary stream closes the file at the end of the statement, before it is read.
    std::ofstream(rtf) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0 PRINT 'a\\{b\\}'\\par\n"
                          "caf\\'e9\\tab done \\u8364?\\par\n}";
    EXPECT_EQ(InsertFileIntoOutput(rtf, true, true), 1);
    EXPECT_EQ(Output().edit->Text(), "PRINT 'a{b}'\ncaf\xc3\xa9\tdone \xe2\x82\xac\n");

    const std::string missing = folder.File("missing.TMP");
    EXPECT_EQ(InsertFileIntoOutput(missing, true, false), 0);
    ASSERT_EQ(host.Boxes().size(), 1u);
    // The message names at most the first 100 characters of the path, so the expected text is cut
    // the same way for a long temporary folder.
    EXPECT_EQ(host.Boxes()[0].text, "Cannot open file " + missing.substr(0, 100));
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

TEST_F(TextWindowsTest, TheInputWindowColoursDirectivesAndTheEngineKeywords)
{
    TextWindow& input = Input();
    EXPECT_TRUE(input.colouring);
    // In the first line the directive fills columns 0 to 4 and the quoted text, quotes included,
    // columns 6 to 8. MYPROC is not a known keyword yet, so its line has no colours.
    EchoToInputWindow("PRINT 'x'\nMYPROC y");
    const unsigned blue = 0x0000FF;
    const unsigned darkRed = 0x800000;
    EXPECT_EQ(LineColours(*input.edit, 0),
              (std::vector<std::tuple<int, int, unsigned>>{{0, 5, blue}, {6, 3, darkRed}}));
    EXPECT_TRUE(LineColours(*input.edit, 1).empty());

    ASSERT_TRUE(GetKeywordLists().AddEngineKeywords(0, {"MYPROC"}));
    // The line was echoed before its keyword was known, so the text already shown has to be
    // coloured anew.
    RecolourEngineWindows();
    EXPECT_EQ(LineColours(*input.edit, 1), (std::vector<std::tuple<int, int, unsigned>>{{0, 6, blue}}));

    // Switching the colouring off also strips lines that are already shown, not just later ones.
    SetInputColouring(false);
    EXPECT_TRUE(LineColours(*input.edit, 0).empty());
    // The Output window shows the engine's output uncoloured.
    AppendToOutput("PRINT x");
    EXPECT_TRUE(LineColours(*Output().edit, 0).empty());
}

TEST_F(TextWindowsTest, TheNoticeLeadsToTheFaultInTheOutput)
{
    toolkit::Dialog* errors = ShowCommandErrorNotice(1);
    EXPECT_EQ(errors->Title(), "Mirelta - Command Error");
    EXPECT_EQ(errors->ControlText(kNoticeTextId), "Errors have occurred in the Quarnel commands.");
    // Both notices are open at once, and closing this one must leave the other usable, since its
    // button is clicked further down.
    toolkit::Dialog* warnings = ShowCommandErrorNotice(0);
    EXPECT_EQ(warnings->ControlText(kNoticeTextId), "Warnings have occurred in the Quarnel commands.");
    warnings->FindControlAs<QPushButton>(kNoticeCloseButton)->click();
    EXPECT_FALSE(toolkit::IsValidWindow(warnings));

    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->ArmFaultStatus();
    // The fault number set here is what the notice searches for: the selection below runs from
    // "Fault 9" through "code" and leaves out the rest of the line.
    project->SetFaultStatus(9, true);
    TextWindow& output = Output();
    AppendToOutput("start\nsee Fault 9, code here");
    // The selection starts out empty at the top, so a selection found afterwards can only come
    // from the button.
    output.edit->SetSelection(0, 0);
    errors->FindControlAs<QPushButton>(kNoticeOutputButton)->click();
    EXPECT_FALSE(toolkit::IsValidWindow(errors));
    EXPECT_EQ(output.edit->SelectedText(), "Fault 9, code");

    // Without the fault text in the Output window the selection stays as it was.
    ClearTextWindow(kOutputWindow);
    AppendToOutput("nothing to see");
    output.edit->SetSelection(2, 4);
    ShowCommandErrorNotice(1)->FindControlAs<QPushButton>(kNoticeOutputButton)->click();
    int start = 0;
    int end = 0;
    output.edit->Selection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
}

TEST_F(TextWindowsTest, EngineOutputIsShownBeforeTheServerDeletesItAndRtfShowsAsText)
{
    // The space in the folder's name checks that the quoted path comes back whole as the working
    // folder.
    const std::string folder = environment->Folder().File("engine work");
    DispatchScript("PRINT 'hello'\n%CD '" + folder + "'\n", false, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(
        testsupport::WaitUntil([this] { return Contains(Output().edit->Text(), "PRINT 'hello'"); }, 10000))
        << Output().edit->Text();
    EXPECT_FALSE(Contains(Output().edit->Text(), "\\rtf")) << Output().edit->Text();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return GetAppState()->workingFolder == folder; }))
        << GetAppState()->workingFolder;
    // The server is a process of its own and deletes its files in its own time, so the test polls
    // for this.
    EXPECT_TRUE(testsupport::WaitUntil([this] { return ServerFiles().empty(); }));

    // While no Output window can take it, the output is not confirmed and stays on disk.
    SetTextTabHost([](const std::string&, QWidget*, toolkit::EventHandler) { return nullptr; });
    CloseTextWindow(Output());
    // Work that the closing left to the event loop is done before the look-up.
    toolkit::Application::ProcessPendingEvents();
    ASSERT_EQ(FindTextWindow(kOutputWindow), nullptr);
    DispatchScript("PRINT 'unseen'\n", true, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(testsupport::WaitUntil([] { return PendingServerFileCount() == 1; }, 10000));
    EXPECT_EQ(ServerFiles().size(), 1u);

    // Once there is a window again, it comes first, then what followed it, and both files go.
    SetTextTabHost(TextTabHost());
    DispatchScript("PRINT 'later'\n", true, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(testsupport::WaitUntil(
        [] { return FindTextWindow(kOutputWindow) != nullptr && PendingServerFileCount() == 0; }, 10000));
    const std::string text = Output().edit->Text();
    // Both texts must be present before their order is compared, because a failed search gives the
    // largest position and could make the comparison pass.
    ASSERT_TRUE(Contains(text, "PRINT 'unseen'") && Contains(text, "PRINT 'later'")) << text;
    EXPECT_LT(text.find("PRINT 'unseen'"), text.find("PRINT 'later'"));
    EXPECT_TRUE(testsupport::WaitUntil([this] { return ServerFiles().empty(); }));
}

TEST_F(TextWindowsTest, KeywordsOfTheServerColourTheInputUntilRemovedOrTheServerRestarts)
{
    // Counted before the server adds a keyword, so that the count after the restart can be held
    // against it.
    const std::size_t builtIn = GetKeywordLists().CountEntries();
    TextWindow& input = Input();
    DispatchScript("%KEYWORD 'MYPROC'\n", true, kNoNodeType);
    FlushPendingScript();
    auto hasKeyword = []
    {
        // Entries are grouped by first character, so the bucket for "M" is enough to find MYPROC.
        for (const KeywordEntry& entry : GetKeywordLists().Bucket(KeywordBucket('M')))
            if (entry.category == 0 && entry.text == "MYPROC")
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::WaitUntil(hasKeyword, 10000));
    EchoToInputWindow("MYPROC y");
    // The window may already hold text, so the line just echoed is taken as the last one, counted
    // from zero.
    const int line = input.edit->LineCount() - 1;
    EXPECT_EQ(LineColours(*input.edit, line),
              (std::vector<std::tuple<int, int, unsigned>>{{0, 6, 0x0000FF}}));

    DispatchScript("%UNKEYWORD 'MYPROC'\n", true, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !hasKeyword(); }, 10000));
    // Nothing here asks for a recolouring: the removal itself has to update the line already
    // shown.
    EXPECT_TRUE(LineColours(*input.edit, line).empty());

    // A restarted server finds no keyword of the one before, in any bucket.
    ASSERT_TRUE(GetKeywordLists().AddEngineKeywords(-2, {"ZZMINUS"}));
    ASSERT_TRUE(GetKeywordLists().AddEngineKeywords(5, {"KEYED"}));
    ASSERT_TRUE(GetKeywordLists().AddEngineKeywords(0, {"_under", "%pct"}));
    StopServer();
    DispatchScript("PRINT 'again'\n", true, kNoNodeType);
    FlushPendingScript();
    // A server must be running again, and there is no wait before the counts below, so the old
    // keywords have to be gone by the time the flush returns.
    ASSERT_NE(EngineServerProcessId(), 0);
    EXPECT_EQ(GetKeywordLists().CountEntries(), builtIn);
    // The count alone could hide an engine keyword left in place of a lost built-in one, so each
    // entry's category is checked too.
    for (std::size_t bucket = 0; bucket < kKeywordBuckets; ++bucket)
        for (const KeywordEntry& entry : GetKeywordLists().Bucket(bucket))
            EXPECT_EQ(entry.category, kBuiltInKeyword) << entry.text;
}

} // namespace

TEST(AuditTrailRecord, KeepsWithinItsLimitByDroppingTheOldestScripts)
{
    // The trail is shared by the whole process, so scripts recorded earlier would spoil the
    // counts.
    ClearAuditTrail();
    // With its mark each script is a little over a quarter of the limit: three fit, and the fourth
    // pushes out the first.
    const std::string quarter(kAuditTrailLimitBytes / 4 + 1, 'a');
    for (const char mark : {'1', '2', '3', '4'})
        RecordAuditTrailScript(mark + quarter);
    ASSERT_EQ(AuditTrailScripts().size(), 3u);
    EXPECT_EQ(AuditTrailScripts().front()[0], '2');
    EXPECT_EQ(DroppedAuditTrailScripts(), 1u);
    EXPECT_EQ(DroppedAuditTrailNotice(), "(1 earlier script is no longer kept.)\n");
    // A script larger than the whole limit pushes out the three still kept and is itself cut to
    // its last bytes, so its "end" survives. The dropped count goes from 1 to 4; the cut script is
    // not counted.
    RecordAuditTrailScript(std::string(kAuditTrailLimitBytes + 10, 'b') + "end");
    ASSERT_EQ(AuditTrailScripts().size(), 1u);
    EXPECT_EQ(AuditTrailScripts().front().size(), kAuditTrailLimitBytes);
    EXPECT_EQ(AuditTrailScripts().front().substr(kAuditTrailLimitBytes - 3), "end");
    EXPECT_EQ(DroppedAuditTrailNotice(), "(4 earlier scripts are no longer kept.)\n");
    // Clearing resets the dropped count along with the scripts, which is why the notice is empty
    // again.
    ClearAuditTrail();
    EXPECT_TRUE(AuditTrailScripts().empty());
    EXPECT_EQ(DroppedAuditTrailNotice(), "");
}
