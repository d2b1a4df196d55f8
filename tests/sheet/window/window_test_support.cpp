/*
 * Each test gets a main frame and a clean set of options in SetUp, works on sheets through the
 * page helpers, and has both taken away in TearDown. The order of the teardown matters: the sheets
 * are released while the frame still exists, queued work is run after each step, and the shared
 * pointers are cleared before the bytes in use are compared with the baseline.
 */
#include "tests/sheet/window/window_test_support.h"

#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/cell_text.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/screenshot.h"
#include "toolkit/task_window.h"

#include <QCoreApplication>
#include <QMainWindow>

void Window_Test::SetUp()
{
    Spreadsheet_Root();
    // Read after Spreadsheet_Root(), so that memory taken by that call counts as part of the
    // baseline.
    m_baseline = platform::MemBytesInUse();
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Spreadsheet_Shell(&shell);
    Set_Sheet_Window_Shell(&window_list);
    Set_Windowless_Build(0);
    frame = new toolkit::TaskWindow("Mirelta", toolkit::ParseMenuResource(""), nullptr);
    frame->Frame()->resize(900, 600);
    frame->Show();
    Install_Sheet_Windows(frame);
    Run_Events();
}

void Window_Test::TearDown()
{
    Release_Spreadsheet();
    Run_Events();
    toolkit::DestroyWindow(frame);
    Run_Events();
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
    Set_Sheet_Window_Shell(nullptr);
    Set_Spreadsheet_Shell(nullptr);
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << "spreadsheet memory left behind";
}

Sheet* Window_Test::New_Page(bool activate)
{
    Sheet* sheet = Create_Spreadsheet_Window();
    EXPECT_NE(sheet, nullptr);
    if (sheet && activate)
        Activate_Interface(sheet);
    return sheet;
}

Sheet* Window_Test::New_Numbered_Page(int32_t rows)
{
    Sheet* sheet = Create_Sheet_For_Reader(rows);
    EXPECT_NE(sheet, nullptr);
    if (!sheet)
        return nullptr;
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "x", rows);
    EXPECT_NE(column, nullptr);
    double number = 1;
    // The values form a linked list that is filled from its head, so three rows become 1, 2, 3.
    // Without a column the loop has nothing to walk.
    for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
        node->value.number = number++;
    return sheet;
}

void Window_Test::Run_Events(int milliseconds)
{
    // The condition never holds, so events are pumped until the time is up.
    testsupport::WaitUntil([] { return false; }, milliseconds);
    QCoreApplication::processEvents();
    // Qt's processEvents() does not carry out deleteLater() requests when called outside an event
    // loop, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Window_Test::Screenshot(const std::string& name)
{
    Run_Events();
    EXPECT_TRUE(toolkit::SaveScreenshot(*frame, testsupport::ScreenshotFolder() + "/" + name));
}
