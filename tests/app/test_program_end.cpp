// Ending the program is one-way (the shutting-down state is never cleared), so each test of this
// program runs in a process of its own.

#include "app/app_state.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/termination.h"
#include "core/temp_names.h"
#include "platform/server_temp_names.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"

#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::MainWindowTest;

TEST_F(MainWindowTest, ExitCleansUpDeletesTheEnginesFilesAndEnds)
{
    // The folder is joined to the file names without a separator, so the text returned must
    // already end in one.
    const std::string folder = GetProgramTempFolder();
    std::vector<std::string> deleted;
    // One file is made for each suffix the engine uses, so a suffix left out of the clean-up shows
    // as a file that still exists.
    for (const char* suffix : kEngineTempSuffixes)
        deleted.push_back(platform::MakeTempPrefix('Q', suffix) + "1f.TMP");
    deleted.push_back("qtl_data.qsv");
    // These names come close to the deleted ones: the same stem with another extension, or the
    // same .TMP extension with a different beginning. They guard against a pattern that is too
    // wide.
    const std::vector<std::string> kept = {"qtl_data.txt", "notes.TMP", "R17A1.TMP"};
    for (const std::string& file : deleted)
        std::ofstream(folder + file) << "x";
    for (const std::string& file : kept)
        std::ofstream(folder + file) << "x";
    // Creating the main window may already have recorded calls, so the list is emptied to hold
    // those of the exit alone, in their order.
    parts.Clear();

    // The answer must be waiting before the command is sent, because the question is asked while
    // the command is being handled.
    host.QueueAnswer(toolkit::BoxButton::Yes);
    SendCommandEvent(frame, 1016, false, false);

    EXPECT_EQ(parts.calls, (std::vector<std::string>{"PrepareExit", "CloseTextWindows", "ResetFaultId",
                                                     "PostToEngineServer 1027"}));
    EXPECT_TRUE(IsShuttingDown());
    for (const std::string& file : deleted)
        EXPECT_FALSE(fs::exists(folder + file)) << file;
    for (const std::string& file : kept)
        EXPECT_TRUE(fs::exists(folder + file)) << file;

    // Messages pass untouched now; the window goes with the next turn of the event loop.
    parts.Clear();
    EXPECT_EQ(MainFrameHook(frame, toolkit::MakeNativeMessage(kMessageServerOutputFile, 3)), 1);
    EXPECT_TRUE(parts.calls.empty());
    toolkit::Application::ProcessPendingEvents();
    // The handle tests false once the window is gone, so it can still be asked after the deletion.
    EXPECT_FALSE(frame);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(GetAppState(), nullptr);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Are you sure you want to exit?"});
}

TEST_F(MainWindowTest, AFatalToolkitErrorTellsTheServerShowsTheTextAndEnds)
{
    // The milder error comes first, because a fatal one sets the shutting-down state for good and
    // nothing could be checked after it.
    toolkit::ToolkitError warning;
    warning.severity = toolkit::ErrorSeverity::Error;
    ToolkitErrorHandler(warning);
    EXPECT_TRUE(host.Boxes().empty()) << "warnings and errors show nothing";
    EXPECT_FALSE(IsShuttingDown());

    parts.Clear();
    toolkit::ToolkitError fatal;
    fatal.severity = toolkit::ErrorSeverity::Fatal;
    fatal.message = "paint engine lost";
    fatal.category = "qt.gui";
    fatal.function = "Paint()";
    fatal.file = "paint.cpp";
    fatal.line = 12;
    ToolkitErrorHandler(fatal);
    EXPECT_TRUE(IsShuttingDown());
    // The hook is taken off at once, while the window itself lives on until the next turn of the
    // event loop.
    EXPECT_FALSE(frame->HasNativeHook());
    // Only the server is told here. The steps of an ordinary exit, such as closing the text
    // windows, do not happen after a fatal error.
    EXPECT_EQ(parts.calls, std::vector<std::string>{"PostToEngineServer 1027"});
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "Fatal error: paint engine lost\n[Category: qt.gui]\n\nFunction: "
                                    "Paint()\nFile: paint.cpp Line: 12\n");
    toolkit::Application::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}

TEST_F(MainWindowTest, TheEndOfTheSessionEndsWithoutAsking)
{
    parts.Clear();
    frame->DeliverNativeMessage(toolkit::MakeNativeMessage(toolkit::kMessageEndSession, 1));
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_TRUE(IsShuttingDown());
    // Compared with the exit command, PrepareExit is missing, while the remaining three calls come
    // in the same order.
    EXPECT_EQ(parts.calls,
              (std::vector<std::string>{"CloseTextWindows", "ResetFaultId", "PostToEngineServer 1027"}));
    toolkit::Application::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}
