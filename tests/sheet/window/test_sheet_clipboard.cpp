// The spreadsheet on the application's clipboard (the offscreen platform's): pasting its text
// into a page's cells, and a new Sheet made from a spreadsheet program's binary clipboard data,
// which leaves the clipboard as the user copied it.

#include "sheet/formats/csv/paste_text.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/formats/excel/excel_clipboard.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/storage/column_access.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/clipboard.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace
{

using Sheet_Clipboard = Window_Test;

std::vector<double> Values(Sheet* sheet, int32_t position)
{
    std::vector<double> values;
    Column* column = Get_Column_Pointer(sheet, position);
    for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
        values.push_back(node->value.number);
    return values;
}

std::string Clipboard_Text()
{
    std::string text;
    EXPECT_TRUE(toolkit::ClipboardText(&text));
    return text;
}

TEST_F(Sheet_Clipboard, Text_On_The_Clipboard_Is_Pasted_Into_The_Cells)
{
    Get_Spreadsheet_Options()->auto_extend_paste = 0;
    Sheet* sheet = New_Numbered_Page(100);
    ASSERT_NE(sheet, nullptr);
    sheet->focus_column = 1;

    toolkit::SetClipboardContents("");
    EXPECT_EQ(Paste_Text_To_Cells(sheet, 0, 0, nullptr, 0), 0);
    EXPECT_TRUE(shell.messages.empty());

    // One line a row into the one column, from the current cell; the lines past the Sheet's
    // end are lost with one warning.
    sheet->focus_row = 95;
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += std::to_string(1000 + i) + "\n";
    toolkit::SetClipboardContents(text);
    EXPECT_EQ(Paste_Text_To_Cells(sheet, 0, 0, nullptr, 0), 1);
    const std::vector<double> values = Values(sheet, 1);
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(std::vector<double>(values.begin() + 93, values.end()),
              (std::vector<double>{94, 95, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(shell.Count("At least one paste item has been lost due to row or column limitations."), 1);
    EXPECT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(Clipboard_Text(), text);
}

TEST_F(Sheet_Clipboard, A_New_Sheet_From_A_Binary_Clipboard_Keeps_What_Was_Copied)
{
    std::ifstream file(std::string(MIRELTA_FIXTURES_DIR) + "/fuzz/fuzz_excel_clipboard/biff3_dates_times.bin",
                       std::ios::binary);
    const std::vector<unsigned char> biff3((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    ASSERT_FALSE(biff3.empty());
    const std::string copied = "Plot\tSown\tTime\n1\t2\t3\n";
    toolkit::SetClipboardContents(copied, {{EXCEL_CLIPBOARD_BIFF3, biff3}});
    ASSERT_TRUE(toolkit::HasClipboardFormat(EXCEL_CLIPBOARD_BIFF3));

    Install_Clipboard_Text_Import();
    const Text_Import_Result result = Text_To_Sheet(nullptr, 0, 1, 1, 0, nullptr, 0, 0, 0);
    Remove_Clipboard_Text_Import();
    ASSERT_EQ(result.outcome, TEXT_IMPORT_SHEET);
    Sheet* sheet = result.sheet;
    ASSERT_EQ(sheet->column_count, 3);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "Plot");
    EXPECT_STREQ(Get_Column_Pointer(sheet, 2)->name, "Sown");
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "Time");
    EXPECT_EQ(Values(sheet, 1), (std::vector<double>{1, 2, 3}));
    // The stored days and times of the data, as dates of the columns.
    Column* sown = Get_Column_Pointer(sheet, 2);
    EXPECT_EQ(sown->format, FORMAT_DATE);
    const std::vector<double> days = Values(sheet, 2);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_NEAR(days[1] - days[0], 1.5, 1e-6);
    EXPECT_NEAR(days[2] - days[1], 1.5, 1e-6);
    Column* time = Get_Column_Pointer(sheet, 3);
    EXPECT_EQ(time->format, FORMAT_DATE);
    const std::vector<double> times = Values(sheet, 3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.1, 1e-6);
    EXPECT_NEAR(times[2], 0.3, 1e-6);
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;

    // The user's clipboard is as it was copied.
    EXPECT_EQ(Clipboard_Text(), copied);
    EXPECT_TRUE(toolkit::HasClipboardFormat(EXCEL_CLIPBOARD_BIFF3));
    std::vector<unsigned char> after;
    EXPECT_TRUE(toolkit::ClipboardFormatData(EXCEL_CLIPBOARD_BIFF3, &after));
    EXPECT_TRUE(after == biff3);
}

} // namespace
