/*
 * Exercises the program's start-up, its main window and the commands, messages and drops that
 * reach it, mainly by acting on the window and then reading what was recorded. With the recording
 * shell parts installed, each command leaves a line of text in parts.calls, and message boxes go
 * to host, which stores them and takes queued answers. The project-opening fixtures install the
 * program's real shell parts instead, so a project file is really read and the menus must follow
 * it. The tests at the end use no window fixture: they prepare an environment and call
 * StartInstance, then OpenMainWindow where start-up gets that far. Shell parts, command line,
 * registry mode and TMPDIR are state outside the test objects, so their order of setting matters.
 */
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/document_tabs.h"
#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/pipeline_diagram.h"
#include "app/program_parts.h"
#include "app/program_start.h"
#include "app/status_bar.h"
#include "app/task_events.h"
#include "app/text_windows.h"
#include "app/toolbar.h"
#include "core/command_line.h"
#include "core/registry_settings.h"
#include "core/temp_names.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/server_temp_names.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/screenshot.h"
#include "toolkit/status_panes.h"
#include "toolkit/tool_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::MainWindowTest;

namespace
{

// A menu item carries its command id, in decimal, as its Qt object name, so id 1007 is looked up
// as "1007". The search goes down through the submenus as well. The result is null when no item
// has the id, and callers that use it directly rely on the id being present.
QAction* MenuAction(toolkit::TaskWindow* frame, long id)
{
    return frame->Frame()->menuBar()->findChild<QAction*>(QString::number(id));
}

// A separator is written as "-", so one comparison of the list checks the grouping of the items as
// well as their texts and order.
std::vector<std::string> MenuTexts(QMenu* menu)
{
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

// Triggers the item as a click would, so a disabled item runs nothing. The fatal assertion leaves
// only this helper: with a missing item the calling test goes on to its next line.
void Choose(toolkit::TaskWindow* frame, long id)
{
    QAction* action = MenuAction(frame, id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
}

} // namespace

// A shortcut shown after the tab of a menu item is the item's key: every one of them, in every
// menu, so that none is only shown.
TEST_F(MainWindowTest, EveryShortcutAMenuShowsIsTheItemsKey)
{
    // The lambda calls itself for submenus, which is why it is held in a std::function and
    // captures by reference: the name walk must be usable inside its own body.
    std::function<void(QMenu*)> walk = [&](QMenu* menu)
    {
        for (QAction* action : menu->actions())
        {
            if (action->menu() != nullptr)
            {
                walk(action->menu());
                continue;
            }
            const QString text = action->text();
            const qsizetype tab = text.indexOf('\t');
            if (tab < 0)
                continue;
            // The part after the tab is parsed as a key sequence and compared with the real
            // shortcut: "&Save Project\tCtrl+S" gives "Ctrl+S". Items without a tab were passed
            // over above, so a shortcut that is set but not shown is not looked at.
            EXPECT_EQ(action->shortcut(), QKeySequence(text.mid(tab + 1))) << text.toStdString();
            EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut) << text.toStdString();
        }
    };
    for (QAction* top : frame->Frame()->menuBar()->actions())
        walk(top->menu());
    // The walk would also pass if no item showed a shortcut at all, so two items are checked by id
    // with their keys written out.
    EXPECT_EQ(MenuAction(frame, 1007)->shortcut(), QKeySequence("Ctrl+F4"));
    EXPECT_EQ(MenuAction(frame, 1016)->shortcut(), QKeySequence("Alt+F4"));
}

TEST_F(MainWindowTest, OpensWithItsMenusTitleAndFurniture)
{
    EXPECT_EQ(frame->Title(), "Mirelta");
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(GetMainWindow(), frame.data());
    ASSERT_NE(GetAppState(), nullptr);
    // The frame's data pointer is the application state itself, not a copy: both ways of reaching
    // it must give the same object.
    EXPECT_EQ(frame->Data(), GetAppState());

    std::vector<std::string> titles;
    std::vector<QMenu*> menus;
    for (QAction* action : frame->Frame()->menuBar()->actions())
    {
        titles.push_back(action->text().toStdString());
        menus.push_back(action->menu());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&View", "&Project", "&Tools", "&Help"}));
    EXPECT_EQ(MenuTexts(menus[0]),
              (std::vector<std::string>{"&New Project...\tCtrl+N", "&Open Project...\tCtrl+O", "-",
                                        "&Close Project\tCtrl+F4", "-", "&Save Project\tCtrl+S",
                                        "Sa&ve Project As...", "-", "&Print...\tCtrl+P", "P&rinter Setup...",
                                        "-", "E&xit\tAlt+F4"}));
    EXPECT_EQ(MenuTexts(menus[1]),
              (std::vector<std::string>{"Analysis &Pipeline", "&Output", "&Audit Trail", "&Graphs"}));
    EXPECT_EQ(MenuTexts(menus[2]), (std::vector<std::string>{"&Add Data...", "-", "&Properties..."}));
    EXPECT_EQ(MenuTexts(menus[3]), (std::vector<std::string>{"&Configuration..."}));
    EXPECT_EQ(MenuTexts(menus[4]), (std::vector<std::string>{"&About Mirelta..."}));
    EXPECT_EQ(menus[4]->objectName(), "32499");
    EXPECT_EQ(MenuAction(frame, 1003)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(MenuAction(frame, 1013)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(GetMenuTree().menus.size(), 5u) << "the tree is kept for the document windows";

    ASSERT_NE(frame->Tools(), nullptr);
    EXPECT_EQ(frame->Tools()->ButtonCount(), 5) << "the Options picture has no button";
    EXPECT_FALSE(frame->Tools()->HasButton(kToolbarOptions));
    ASSERT_NE(frame->StatusBar(), nullptr);

    // The start-up steps of the other parts run in this order.
    const std::vector<std::string> expected = {"InitSpreadsheetSupport",  "LoadEngineConfiguration",
                                               "OpenTabContainer",        "OpenOutputWindowTab",
                                               "OpenAnalysisPipelineTab", "ResetFaultId"};
    // Calls that are not in the expected list are dropped, so other start-up steps may come
    // between these six. A step that ran twice would appear twice in seen and fail the comparison,
    // as would a missing one.
    std::vector<std::string> seen;
    for (const std::string& call : parts.calls)
        if (std::find(expected.begin(), expected.end(), call) != expected.end())
            seen.push_back(call);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(host.Boxes().empty());

    // The size is fixed so that the saved picture can be measured in known pixels, and pending
    // events are processed so that layout and painting have caught up before the screenshot is
    // taken.
    frame->Frame()->resize(1024, 640);
    GetStatusBar().SetText("Ready");
    toolkit::Application::ProcessPendingEvents();
    const std::string picture = testsupport::ScreenshotFolder() + "/main-window.png";
    ASSERT_TRUE(toolkit::SaveScreenshot(*frame, picture));
    const QImage image(QString::fromStdString(picture));
    ASSERT_EQ(image.size(), QSize(1024, 640));

    // The menu bar is a strip of its own height with its titles drawn on it.
    const QMenuBar* bar = frame->Frame()->menuBar();
    const QRect barRect = bar->geometry();
    EXPECT_GE(barRect.height(), 15);
    EXPECT_LT(barRect.height(), 60);
    EXPECT_EQ(barRect.top(), 0);
    // The background is sampled near the right end of the bar, at half its height, away from the
    // titles that start at the left. The pixels counted below are compared with this one.
    const QRgb barBackground = image.pixel(barRect.right() - 2, barRect.center().y());
    int drawn = 0;
    // Only the first 200 columns are scanned. With a bar at least 15 pixels high that is 3000
    // pixels or more, of which over 50 must differ from the background; an empty strip would give
    // 0.
    for (int x = barRect.left(); x < barRect.left() + 200; ++x)
        for (int y = barRect.top(); y <= barRect.bottom(); ++y)
            drawn += image.pixel(x, y) != barBackground ? 1 : 0;
    EXPECT_GT(drawn, 50) << "the menu titles are drawn";

    // The client area below the bars is filled with its own background.
    const QRect client(frame->ClientArea()->mapTo(frame->Frame(), QPoint(0, 0)), frame->ClientArea()->size());
    EXPECT_GT(client.top(), barRect.bottom() + frame->Tools()->Height() - 1);
    EXPECT_GT(client.height(), 300);
    // The expected colour is read from the client area's own brush rather than written here, so a
    // change of colour scheme does not break the test as long as it still differs from the menu
    // bar.
    const QRgb clientColour = frame->ClientArea()->background().color().rgb();
    EXPECT_NE(clientColour, barBackground);
    // The centre and two opposite corners are sampled, the corners moved 5 pixels inwards to keep
    // clear of any edge. Together they show that the fill reaches across the whole area.
    for (const QPoint& point :
         {client.center(), client.topLeft() + QPoint(5, 5), client.bottomRight() - QPoint(5, 5)})
        EXPECT_EQ(image.pixel(point), clientColour) << point.x() << "," << point.y();
}

// The heights the program reports for its bars are the heights of the bars drawn: the tool bar
// above the document area, the status bar below it, neither overlapping it; with the main window
// gone, neither has a height.
TEST_F(MainWindowTest, TheDocumentAreaLiesBetweenTheToolBarAndTheStatusBar)
{
    frame->Frame()->resize(1024, 640);
    GetStatusBar().SetText("Ready");
    toolkit::Application::ProcessPendingEvents();

    const QToolBar* tools = frame->Tools()->Bar();
    const QStatusBar* status = frame->Frame()->statusBar();
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_GT(GetRebarHeight(), 0);
    // The reported height is compared with the geometry Qt gave the bar. The check above it
    // matters too, since two heights of 0 would also be equal.
    EXPECT_EQ(GetRebarHeight(), tools->geometry().height());
    EXPECT_GT(GetStatusBarHeight(), 0);
    EXPECT_EQ(GetStatusBarHeight(), status->geometry().height());

    const QRect client(frame->ClientArea()->mapTo(frame->Frame(), QPoint(0, 0)), frame->ClientArea()->size());
    EXPECT_GE(tools->geometry().top(), frame->Frame()->menuBar()->geometry().bottom());
    EXPECT_GT(client.top(), tools->geometry().bottom());
    EXPECT_LT(client.bottom(), status->geometry().top());
    // QRect::bottom is the last row inside the rectangle, not the one after it, hence the minus 1:
    // in a frame 640 high the last row is 639.
    EXPECT_EQ(status->geometry().bottom(), frame->Frame()->height() - 1) << "the status bar is at the bottom";
    EXPECT_GE(client.top(), GetRebarHeight());
    EXPECT_LE(client.bottom(), frame->Frame()->height() - 1 - GetStatusBarHeight());

    MainWindowEndpoint().Close();
    // The window is destroyed in the middle of the test, and pending events are processed so that
    // any part of the destruction left to the event loop is done before the pointer is read.
    toolkit::DestroyWindow(frame.data());
    toolkit::Application::ProcessPendingEvents();
    // This is a fatal check because the two heights below are meant to be asked for without a
    // window; if one were still there, their values would say nothing about that case.
    ASSERT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetRebarHeight(), 0);
    EXPECT_EQ(GetStatusBarHeight(), 0);
}

// Reads back what start-up left behind: the temporary folder, the stored settings under two
// registry modes, and the values held in the application state.
TEST_F(MainWindowTest, StartMadeTheTemporaryFolderAndTheEngineServersSettings)
{
    const std::string folder = environment->ProgramTempFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(GetProgramTempFolder(), folder);
    // TMP holds the folder without its final slash, while the program's own name for the folder
    // ends in one.
    EXPECT_EQ(std::string(std::getenv("TMP")) + "/", folder);

    // The read functions take no mode of their own, so the mode set here decides which settings
    // the following reads see. If it could not be set, the loop would be reading the wrong ones,
    // so the check is fatal.
    ASSERT_EQ(SetRegistryMode(kRegistryServerMode), kRegistryOk);
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
             {"RTFOutput", 1}, {"EchoInput", 0}, {"PageBreaks", 0}, {"DefaultOutputWidth", 80}})
    {
        // Neither -7 nor the default -1 is an expected value, so a failure explains itself: -7
        // means the read wrote nothing, -1 means the setting was not stored.
        std::int32_t stored = -7;
        EXPECT_EQ(ReadRegistryInt("Options", name, -1, stored), kRegistryOk);
        EXPECT_EQ(stored, value) << name;
    }
    std::string suffixed;
    ReadRegistryString("Options", "SuffixedIdentifiers", "", suffixed, 100);
    EXPECT_EQ(suffixed, "False");
    SetRegistryMode(kRegistryPlotvaneMode);
    // The default passed to the read is 0, so 800 can only come from a stored value.
    std::int32_t height = 0;
    ReadRegistryInt("Save", "ImageHeight", 0, height);
    EXPECT_EQ(height, 800);
    // The mode outlasts the reads above, so it is put back to the program's own before anything
    // else uses the settings.
    SetRegistryMode(kRegistryProgramMode);

    const AppState* state = GetAppState();
    EXPECT_EQ(state->rtfOutput, 1);
    EXPECT_EQ(state->outputFont.face, "Courier New");
    EXPECT_EQ(state->auditTrailFont.size, 10);
    EXPECT_EQ(state->headerTemplate, "Mirelta - Release &V  Created on:&D");
    EXPECT_EQ(state->footerAlignment, 2);
    EXPECT_EQ(state->dockWidth, 200);
    EXPECT_FALSE(state->workingFolder.empty());
}

TEST_F(MainWindowTest, WithoutAProjectOnlyNewAndOpenAreEnabled)
{
    const toolkit::ToolBar* tools = frame->Tools();
    EXPECT_TRUE(tools->IsButtonEnabled(kToolbarNewProject));
    EXPECT_TRUE(tools->IsButtonEnabled(kToolbarOpenProject));
    EXPECT_FALSE(tools->IsButtonEnabled(kToolbarAddToProject));
    EXPECT_FALSE(tools->IsButtonEnabled(kToolbarSaveProject));
    EXPECT_FALSE(tools->IsButtonEnabled(kToolbarUpload));
    // Two lists of ids cover the state without a project: these must be disabled, the next ones
    // enabled. The id is printed on failure, since the loop would otherwise not tell which item
    // was wrong.
    for (long id : {1007L, 1009L, 1010L, 1026L, 1030L, 1013L, 1014L})
        EXPECT_FALSE(MenuAction(frame, id)->isEnabled()) << id;
    for (long id : {1002L, 1003L, 1016L, 1018L, 1019L, 1020L, 1023L, 1027L, 1012L})
        EXPECT_TRUE(MenuAction(frame, id)->isEnabled()) << id;

    // Writing to the recorded project tells nobody about it. The menus and buttons follow only
    // when SetActiveDocument is called, which is why each change of state here is followed by that
    // call.
    parts.project.open = true;
    parts.project.kind = 1;
    SetActiveDocument(frame, nullptr, kWindowTask);
    for (long id : {1007L, 1009L, 1010L, 1026L, 1030L})
        EXPECT_TRUE(MenuAction(frame, id)->isEnabled()) << id;
    // An open project is not enough for printing: with the task window active the item stays
    // disabled.
    EXPECT_FALSE(MenuAction(frame, 1013)->isEnabled());
    EXPECT_TRUE(tools->IsButtonEnabled(kToolbarSaveProject));
    // A text window with the focus offers printing; leaving it for the frame withdraws it.
    SetActiveDocument(frame, nullptr, kWindowText);
    EXPECT_TRUE(MenuAction(frame, 1013)->isEnabled());
    EXPECT_TRUE(MenuAction(frame, 1014)->isEnabled());
    SetActiveDocument(frame, nullptr, kWindowTask);
    EXPECT_FALSE(MenuAction(frame, 1014)->isEnabled());
    EXPECT_FALSE(tools->IsButtonEnabled(kToolbarUpload)) << "a GxE project uploads nothing";
}

TEST_F(MainWindowTest, UploadNeedsASingleEnvironmentTvxProjectWithItsOwnOutputDirectory)
{
    // One row of the table: the project's kind and two flags, and whether Upload must then be
    // enabled.
    struct Case
    {
        int kind;
        bool tvx;
        bool defaulted;
        bool enabled;
    };
    // The first row meets every condition, and each later row changes exactly one thing: the
    // defaulted output directory, the tvx flag, then the kind. A button that ignored one of the
    // three would fail in the row that changes it.
    for (const Case& c : {Case{0, true, false, true}, Case{0, true, true, false},
                          Case{0, false, false, false}, Case{2, true, false, false}})
    {
        parts.project = ProjectState{true, c.kind, c.tvx, c.defaulted};
        // The buttons do not watch the project, so they are brought up to date by hand for every
        // row before the button is read.
        UpdateToolbarButtons();
        EXPECT_EQ(frame->Tools()->IsButtonEnabled(kToolbarUpload), c.enabled)
            << c.kind << " " << c.tvx << " " << c.defaulted;
    }
}

TEST_F(MainWindowTest, MenuCommandsAndToolbarButtonsRunTheirCommands)
{
    // Triggering a disabled action does nothing in Qt, so a project has to be open and the items
    // refreshed before the commands below that need one can run.
    parts.project.open = true;
    SetActiveDocument(frame, nullptr, kWindowTask);
    // Each id is paired with the one call it must cause. The two save items share a command and
    // are told apart by the id passed on, 1009 or 1010.
    const std::vector<std::pair<long, std::string>> commands = {
        {1002, "NewProjectCommand"},
        {1003, "OpenProjectCommand"},
        {1007, "CloseProject"},
        {1009, "SaveProjectCommand 1009"},
        {1010, "SaveProjectCommand 1010"},
        {1012, "ShowComponentManager"},
        {1018, "ShowDocumentTab Analysis Pipeline"},
        {1019, "ShowDocumentTab Output"},
        {1020, "ShowDocumentTab Audit Trail"},
        {1023, "ShowDocumentTab Graphs"},
        {1026, "AddData"},
        {1027, "ShowAboutBox"},
        {1030, "ShowProjectProperties"},
    };
    for (const auto& [id, call] : commands)
    {
        // The record is emptied before each command and compared as a whole afterwards, so a
        // command that ran twice, or ran something else besides, fails as well as one that did not
        // run.
        parts.Clear();
        Choose(frame, id);
        EXPECT_EQ(parts.calls, std::vector<std::string>{call}) << id;
    }
    const std::vector<std::pair<long, std::string>> buttons = {
        {kToolbarNewProject, "NewProjectCommand"},
        {kToolbarOpenProject, "OpenProjectCommand"},
        {kToolbarAddToProject, "AddData"},
        {kToolbarSaveProject, "SaveProjectCommand 1009"},
        {kToolbarUpload, "UploadResults"}};
    // Upload is enabled only for kind 0 with tvx set and its own output directory, so the project
    // is changed to one for which all five buttons can be pressed.
    parts.project = ProjectState{true, 0, true, false};
    UpdateToolbarButtons();
    for (const auto& [id, call] : buttons)
    {
        parts.Clear();
        // Toolbar actions are named by their decimal id in the same way as menu items, but are
        // searched for under the tool bar.
        frame->Tools()->Bar()->findChild<QAction*>(QString::number(id))->trigger();
        EXPECT_EQ(parts.calls, std::vector<std::string>{call}) << id;
    }
    parts.Clear();
    SendCommandEvent(frame, 4711, false, false);
    SendCommandEvent(nullptr, 1002, false, false);
    EXPECT_TRUE(parts.calls.empty()) << "an unknown id and a missing window do nothing";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(MainWindowTest, PrintRunsOnlyForATextWindowAndErrorsInCommandsAreShown)
{
    // The event is sent straight to the command code, past the menu item, which is disabled in
    // this state. This shows that printing makes its own check of the active window and does not
    // depend on the item being greyed.
    SendCommandEvent(frame, 1013, false, false);
    EXPECT_FALSE(parts.Called("PrintOutput"));
    SetActiveWindowRecord(frame, kWindowText);
    SendCommandEvent(frame, 1013, false, false);
    EXPECT_TRUE(parts.Called("PrintOutput"));
    SetActiveWindowRecord(frame, kWindowTask);

    // The recording part now throws when a new project is asked for. The exception must end inside
    // the command handling and become one message box; if it escaped SendCommandEvent, the test
    // itself would fail.
    parts.throwOnNewProject = true;
    SendCommandEvent(frame, 1002, false, false);
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"An error has occurred.\nPlease save your work and exit."});
    EXPECT_TRUE(toolkit::IsValidWindow(frame.data())) << "the program goes on";
}

TEST_F(MainWindowTest, DecliningExitLeavesEverythingAsItWas)
{
    // Files are placed in the temporary folder beforehand so that a clean-up started too early
    // would be seen by their absence.
    const std::string folder = GetProgramTempFolder();
    const std::vector<std::string> files = {platform::MakeTempPrefix('Q', "S") + "1.TMP", "qtl_data1.qsv"};
    for (const std::string& file : files)
        std::ofstream(folder + file) << "x";
    // Start-up has already recorded calls, so the list is emptied here; otherwise the check below
    // that no part was called could not hold.
    parts.Clear();

    // The answer is queued before the command, because the question is asked while the command is
    // still running. Each way out, the menu item and then the window's close, takes one answer.
    host.QueueAnswer(toolkit::BoxButton::No);
    Choose(frame, 1016);
    host.QueueAnswer(toolkit::BoxButton::No);
    frame->Frame()->close();
    toolkit::Application::ProcessPendingEvents();

    EXPECT_EQ(host.BoxTexts(),
              (std::vector<std::string>{"Are you sure you want to exit?", "Are you sure you want to exit?"}));
    EXPECT_EQ(host.Boxes()[0].buttons,
              (std::vector<toolkit::BoxButton>{toolkit::BoxButton::Yes, toolkit::BoxButton::No}));
    EXPECT_TRUE(parts.calls.empty()) << "nothing was cleaned up";
    EXPECT_TRUE(toolkit::IsValidWindow(frame.data()));
    EXPECT_TRUE(frame->IsShown());
    for (const std::string& file : files)
        EXPECT_TRUE(fs::exists(folder + file)) << file;
    // The hook must survive a refused exit, since it is what carries engine messages and drops to
    // the program.
    EXPECT_TRUE(frame->HasNativeHook());
}

TEST_F(MainWindowTest, TheHookTurnsEngineMessagesIntoUserEventsAndQueuesOutputFiles)
{
    parts.Clear();
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerOutputFile, 5));
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerOutputFile, 7));
    // Each file is shown before its confirmation is posted, and one file is finished before the
    // next begins: 5, confirm, 7, confirm.
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"AppendServerOutputFile 5", "PostToEngineServer 1026",
                                                     "AppendServerOutputFile 7", "PostToEngineServer 1026"}));
    EXPECT_EQ(PendingServerFileCount(), 0u);

    // Output that could not be shown is not confirmed, so the server keeps the file; it is tried
    // again first with the next announcement, so that the confirmations stay in order.
    parts.Clear();
    // From here the recording part reports that output could not be shown, so file 9 is tried
    // once, no confirmation follows and the file stays in the queue.
    parts.serverOutputShown = false;
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerOutputFile, 9));
    EXPECT_EQ(parts.calls, std::vector<std::string>{"AppendServerOutputFile 9"});
    EXPECT_EQ(PendingServerFileCount(), 1u);
    parts.Clear();
    parts.serverOutputShown = true;
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerOutputFile, 11));
    EXPECT_EQ(parts.calls,
              (std::vector<std::string>{"AppendServerOutputFile 9", "PostToEngineServer 1026",
                                        "AppendServerOutputFile 11", "PostToEngineServer 1026"}));
    EXPECT_EQ(PendingServerFileCount(), 0u);

    parts.Clear();
    // The user event is sent without an announcement before it, so the handler finds the queue
    // empty and must return without calling any part.
    HandleUserEvent(GetAppState(), toolkit::MakeUserEvent(kUserEventServerOutputFile));
    EXPECT_TRUE(parts.calls.empty()) << "an empty queue takes nothing";

    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerReady));
    // A server that the program did not ask for knows nothing of the working folder, so the folder
    // is sent, and only after the server has been noted as ready.
    EXPECT_EQ(parts.calls,
              (std::vector<std::string>{"OnEngineServerReady",
                                        "SendWorkingDirectory " + GetAppState()->workingFolder}));
    parts.Clear();
    parts.engineStartRequested = true;
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageServerReady));
    EXPECT_EQ(parts.calls, std::vector<std::string>{"OnEngineServerReady"})
        << "a server the program started already has its folder";

    toolkit::NativeMessage data = toolkit::MakeNativeMessage(toolkit::kMessageCopyData, 4242, 9013);
    data.data = "@qxe id=1";
    frame->DeliverNativeMessage(data);
    // Both numbers and the text of the message must arrive unchanged and in this order. Called is
    // used instead of comparing the whole list because the record still holds the earlier ready
    // call.
    EXPECT_TRUE(parts.Called("DispatchEngineMessage 4242 9013 @qxe id=1"));
}

TEST_F(MainWindowTest, DroppedFilesAndForwardedCommandLinesOpenProjects)
{
    const std::string project = environment->Folder().File("trial.xml");
    std::ofstream(project) << "<MireltaProject/>";
    parts.Clear();

    toolkit::NativeMessage drop = toolkit::MakeNativeMessage(toolkit::kMessageDropFiles);
    // Two files are dropped but only the first is opened; the second path appears nowhere in the
    // expected calls.
    drop.files = {project, "/second/ignored.xml"};
    // The current project is closed first, as the Open command does, so that two projects never
    // mix.
    const std::vector<std::string> closeThenOpen = {"ClearTextWindows", "ShowDocumentTab Analysis Pipeline",
                                                    "OpenProjectFile " + project,
                                                    "ShowDocumentTab Analysis Pipeline"};
    frame->DeliverNativeMessage(drop);
    EXPECT_EQ(parts.calls, closeThenOpen);

    parts.Clear();
    toolkit::NativeMessage forwarded = toolkit::MakeNativeMessage(kMessageForwardedCommandLine);
    // The forwarded text holds the arguments alone. It has no program name in front, unlike the
    // full command line set in ProjectOnTheCommandLineTest.
    forwarded.data = "-project=" + project;
    frame->DeliverNativeMessage(forwarded);
    EXPECT_EQ(parts.calls, closeThenOpen);

    parts.Clear();
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(kMessageForwardedCommandLine));
    EXPECT_TRUE(parts.calls.empty()) << "without arguments the window only comes forward";
}

TEST_F(MainWindowTest, SizeEventsLayTheStatusBarOutAgain)
{
    // The tab in the text divides the status bar, so this text gives the two parts counted below.
    GetStatusBar().SetText("Ready\tLn 1, Col 1");
    // The window is put into its normal state first, because the resizes are meant to set its
    // width exactly.
    frame->Frame()->showNormal();
    frame->Frame()->resize(900, 500);
    toolkit::Application::ProcessPendingEvents();
    const std::vector<int> before = frame->StatusBar()->Parts();
    frame->Frame()->resize(700, 500);
    toolkit::Application::ProcessPendingEvents();
    const std::vector<int> after = frame->StatusBar()->Parts();
    ASSERT_EQ(after.size(), 2u);
    // Narrowing the frame from 900 to 700 takes the whole 200 from the first entry, so the second
    // part keeps its width. Without a new layout the difference would be 0.
    EXPECT_EQ(before[0] - after[0], 200);
}

namespace
{

// The program's own parts, so that the project is really opened (from the command line, a drop or
// the menu) and the menus and the tool bar have to follow it.
class ProjectOpeningTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The project and its data are copied into a temporary folder, so that opening it cannot
        // leave anything in the source tree.
        for (const char* file : {"trial.xml", "trial.csv"})
            fs::copy_file(std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/" + file,
                          examples.File(file));
        // The real parts go in before the base SetUp, because that starts the window and start-up
        // already calls them; installed later, they would miss a project named on the command
        // line.
        InstallShellParts(&program);
        MainWindowTest::SetUp();
    }
    // The project and the command line outlive the fixture unless they are cleared, and the next
    // test would start with them. The real parts stay installed until the base TearDown is done,
    // so the window closes with the parts it was opened with.
    void TearDown() override
    {
        DeleteCurrentProject();
        SetProcessCommandLine(std::string());
        MainWindowTest::TearDown();
        InstallShellParts(&parts);
    }

    // Checks the five menu items and two buttons that depend on a project being open. Upload is
    // left out because it depends on the project's kind and output as well.
    void ExpectProjectCommands(bool enabled)
    {
        for (long id : {1007L, 1009L, 1010L, 1026L, 1030L})
            EXPECT_EQ(MenuAction(frame, id)->isEnabled(), enabled) << id;
        EXPECT_EQ(frame->Tools()->IsButtonEnabled(kToolbarAddToProject), enabled);
        EXPECT_EQ(frame->Tools()->IsButtonEnabled(kToolbarSaveProject), enabled);
    }

    // The example has no data store of the engine language beside it, so the opening says so.
    void ExpectOnlyTheMissingDataNotice() const
    {
        const std::vector<std::string> boxes = host.BoxTexts();
        ASSERT_EQ(boxes.size(), 1u) << boxes[0];
        // Only the name of the missing file and the menu path that helps are looked for, so the
        // rest of the wording may change freely.
        EXPECT_NE(boxes[0].find("no trial.qsv beside"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("Project > Add Data"), std::string::npos) << boxes[0];
    }

    // This must be declared before example: members are initialised in order of declaration, and
    // example takes its path from this folder. The path is therefore ready before any SetUp runs.
    testsupport::TemporaryFolder examples;
    const std::string example = examples.File("trial.xml");
    ProgramShellParts program;
};

// The command line is set before the window starts, as main sets it.
class ProjectOnTheCommandLineTest : public ProjectOpeningTest
{
protected:
    void SetUp() override
    {
        // At this point only the path is known; the file is copied by the SetUp called next, which
        // does so before the window starts and reads the command line.
        SetProcessCommandLine("mirelta -project=" + example);
        ProjectOpeningTest::SetUp();
    }
};

} // namespace

TEST_F(ProjectOnTheCommandLineTest, EnablesTheProjectsCommandsUntilItIsClosed)
{
    // Fatal, because the project is used through this pointer on the next line.
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetProjectFile(), example);
    ExpectProjectCommands(true);
    ExpectOnlyTheMissingDataNotice();
    // The program's start-up shows the diagram as the first tab of the tab container, and the
    // Output window on the tab after it.
    ASSERT_NE(GetTabContainer(), nullptr);
    ASSERT_EQ(GetTabContainer()->count(), 2);
    EXPECT_EQ(GetTabContainer()->tabText(0).toStdString(), "Analysis Pipeline");
    EXPECT_EQ(GetTabContainer()->tabText(1).toStdString(), "Output");
    // The Output tab must hold the same window object that FindTextWindow gives for its kind, not
    // a second one with the same title.
    EXPECT_EQ(GetTabWindow("Output"), FindTextWindow(kOutputWindow));
    ASSERT_NE(GetPipelineWindow(), nullptr);
    EXPECT_EQ(GetTabWindow("Analysis Pipeline"), GetPipelineWindow());
    EXPECT_TRUE(GetPipelineWindow()->Widget()->isVisible());
    EXPECT_EQ(GetDiagramKind(), CProject::eSEA) << "the opened project's diagram is drawn";

    // Closing goes through the real menu item, so it also shows that the item was enabled by the
    // project opened at start-up.
    Choose(frame, 1007);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    ExpectProjectCommands(false);
    EXPECT_EQ(GetDiagramKind(), 4);
}

TEST_F(ProjectOpeningTest, ADroppedProjectEnablesItsCommands)
{
    ExpectProjectCommands(false);
    // The events keep only a pointer to this object, so it has to live until both have been sent.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(example))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Frame(), &enter);
    // A drop follows only an accepted drag, so the test stops here if the window refuses the file.
    // Both events go through Qt to the frame, where the earlier drop test delivered a native
    // message.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Frame(), &drop);
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetProjectFile(), example);
    ExpectProjectCommands(true);
    ExpectOnlyTheMissingDataNotice();
}

TEST(ProgramStart, ASettingsLibraryOfAnotherProductEndsWithCode100)
{
    testsupport::ProgramEnvironment environment;
    testsupport::RecordingModalHost host;
    // A program folder without this program's executable, and no version file to go by.
    SetRegistryProgramPath(environment.Folder().File("other"));
    // The refusal comes from StartInstance itself, through its return value, so the caller can end
    // before any window is opened.
    EXPECT_EQ(StartInstance(), kExitSettingsRefused);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"File version incompatible with Registry library.\n"
                                                        "Current Registry Library is not for the Mirelta"});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

// A folder of that name that others may use (or that another user made) is refused, and the
// message says so.
TEST(ProgramStart, ARefusedTemporaryFolderSaysWhy)
{
    testsupport::ProgramEnvironment environment;
    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts parts;
    const std::string base = environment.Folder().File("tmp");
    std::filesystem::create_directories(base);
    // The folder's name ends in the effective user id, so for user 1000 it is mirelta-1000 under
    // the base folder.
    const std::string folder = base + "/mirelta-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the process's umask, while chmod sets it exactly; the
    // folder is sure to be open to others only after this call.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ::setenv("TMPDIR", base.c_str(), 1);
    // The temporary folder is not part of this first step: it succeeds, and the refusal appears
    // only when the main window is opened.
    ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
    EXPECT_EQ(OpenMainWindow(), nullptr);
    EXPECT_TRUE(StartFailed());
    ASSERT_EQ(host.BoxTexts().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the text. What follows the blank line is not compared.
    EXPECT_EQ(host.BoxTexts()[0].rfind("Could not create the temporary Quarnel directory\n" + folder +
                                           "\nOther users may use it.\n\n",
                                       0),
              0u)
        << host.BoxTexts()[0];
    // Events left over from the failed start are handled here, while host and parts still exist.
    toolkit::Application::ProcessPendingEvents();
}

TEST(ProgramStart, ATemporaryFolderThatCannotBeMadeNamesTheVariableItComesFrom)
{
    testsupport::ProgramEnvironment environment;
    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts parts;
    // TMPDIR names a file, so no private folder can be made under it.
    const std::string notAFolder = environment.Folder().File("plain-file");
    // The stream is a temporary object, closed at the end of this statement, so the file is
    // complete before TMPDIR is pointed at it.
    std::ofstream(notAFolder) << "x";
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
    EXPECT_EQ(OpenMainWindow(), nullptr);
    EXPECT_TRUE(StartFailed());
    // The whole message is compared. The path in it is the folder that was tried, for user 1000
    // the plain file's path followed by /mirelta-1000, and the reason is the system's text for
    // ENOTDIR, because a part of that path is a file.
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Could not create the temporary Quarnel directory\n" + notAFolder +
                                       "/mirelta-" + std::to_string(::geteuid()) +
                                       "\nIt cannot be created: " + std::strerror(ENOTDIR) +
                                       ".\n\nYou need to set the TMPDIR environment variable\nto an existing "
                                       "directory before running Quarnel."});
    // After a failed start no main window may be left registered, not even a partly built one.
    EXPECT_EQ(GetMainWindow(), nullptr);
    toolkit::Application::ProcessPendingEvents();
}
