// Every sheet type, restricted or not, saved as a single-sheet file and as a book through
// Save_Sheet and opened again with Read_Sheet_File, comes back field for field; a table keeps
// its column factor's description and kind of levels; a factor cell above its level count is
// saved by one rule in both files.

#include "../model/sheet_image.h"
#include "book_test_support.h"
#include "sheet/files/book/book_sink.h"
#include "sheet/files/open/blank_sheet.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace
{

std::string Golden(const std::string& name)
{
    return MIRELTA_FIXTURES_DIR "/sheet_files/" + name;
}

using case_names::operator<<;

struct Round_Trip_Case
{
    const char* label;
    int32_t sheet_type;
    int32_t rows;
    int32_t columns;
    int16_t row_labels;
    bool restricted;
    int format; // "Save QSH Version": 3 the single-sheet file, 5 a book of the one sheet
};

class Sheet_Round_Trip : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
        Get_Spreadsheet_Options()->save_same_qsh_version = 0;
    }
    void TearDown() override
    {
        Close_All();
        Book_File_Test::TearDown();
    }

    // A sheet of the type made as a blank sheet, its data cells numbered by column and row, a
    // named page and, when asked, its second row (the only one of a scalar sheet) restricted.
    Sheet* Make(const Round_Trip_Case& c)
    {
        New_Sheet_Request request;
        request.sheet_type = c.sheet_type;
        request.rows = c.rows;
        request.columns = c.columns;
        request.row_labels = c.row_labels;
        std::strcpy(request.structure_name, "Dist");
        if (Blank_Sheet(&request, COLUMN_VARIATE) != 1)
            return nullptr;
        Sheet* sheet = Get_Current_Sheet();
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Trial");
        for (Column* column = sheet->first_column; column; column = column->next)
        {
            if (column->position < sheet->label_column_count || column->column_type == COLUMN_FACTOR ||
                Is_Text_Column_Type(column->column_type))
                continue;
            int32_t row = 0;
            for (Cell_Node* node = column->value_first; node && row < column->value_count;
                 node = node->next, ++row)
                node->value.number = column->position * 10 + row + 0.25;
        }
        if (c.restricted)
        {
            std::vector<unsigned char> keep(static_cast<std::size_t>(sheet->row_count), 1);
            keep[static_cast<std::size_t>(std::min(1, sheet->row_count - 1))] = 0;
            EXPECT_EQ(Add_Restriction(sheet, RESTRICT_BY_ROW_FLAGS, keep.data()), 1);
            EXPECT_EQ(sheet->restricted_count, 1);
        }
        return sheet;
    }

    // Saves the sheet in the format and reads the file into a new sheet.
    Sheet* Save_And_Open(Sheet* sheet, int format, const std::string& name, std::string* image_saved)
    {
        Get_Spreadsheet_Options()->save_qsh_version = static_cast<int16_t>(format);
        std::string path = folder.Path(name);
        EXPECT_EQ(Save_Sheet(sheet, path, 0), 1)
            << (shell.messages.empty() ? "" : shell.messages.back().text);
        *image_saved = Sheet_Image(sheet);
        Close_All();
        Set_Target_Book(nullptr);
        Set_Current_Sheet(nullptr);
        shell.messages.clear();
        EXPECT_EQ(Read_Sheet_File(nullptr, path.c_str(), 0), 1)
            << (shell.messages.empty() ? "" : shell.messages.back().text);
        for (const Recorded_Message& message : shell.messages)
            ADD_FAILURE() << "message: " << message.text;
        return Get_Current_Sheet();
    }
};

class Round_Trips : public Sheet_Round_Trip, public ::testing::WithParamInterface<Round_Trip_Case>
{
};

TEST_P(Round_Trips, Reopen_Equal_To_What_Was_Saved)
{
    const Round_Trip_Case& c = GetParam();
    Sheet* sheet = Make(c);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->sheet_type, c.sheet_type);
    std::string saved;
    Sheet* opened = Save_And_Open(sheet, c.format, std::string(c.label) + ".qsh", &saved);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Sheet_Image(opened), saved);
    if (c.restricted)
    {
        EXPECT_EQ(opened->restriction_active, 1);
        EXPECT_EQ(Get_Row_Record(opened, std::min(1, opened->row_count - 1))->restricted, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Round_Trips,
    ::testing::Values(Round_Trip_Case{"vector", SHEET_VECTOR, 3, 2, 0, false, 3},
                      Round_Trip_Case{"vector_restricted", SHEET_VECTOR, 3, 2, 0, true, 3},
                      Round_Trip_Case{"matrix", SHEET_MATRIX, 3, 2, 1, false, 3},
                      Round_Trip_Case{"matrix_restricted", SHEET_MATRIX, 3, 2, 1, true, 3},
                      Round_Trip_Case{"symmetric", SHEET_SYMMETRIC_MATRIX, 3, 3, 0, false, 3},
                      Round_Trip_Case{"symmetric_restricted", SHEET_SYMMETRIC_MATRIX, 3, 3, 0, true, 3},
                      Round_Trip_Case{"symmetric_labelled_restricted", SHEET_SYMMETRIC_MATRIX, 3, 3, 1, true,
                                      3},
                      Round_Trip_Case{"diagonal", SHEET_DIAGONAL_MATRIX, 3, 1, 0, false, 3},
                      Round_Trip_Case{"diagonal_restricted", SHEET_DIAGONAL_MATRIX, 3, 1, 0, true, 3},
                      Round_Trip_Case{"table", SHEET_TABLE, 3, 2, 1, false, 3},
                      Round_Trip_Case{"table_restricted", SHEET_TABLE, 3, 2, 1, true, 3},
                      Round_Trip_Case{"scalar", SHEET_SCALARS, 1, 2, 0, false, 3},
                      Round_Trip_Case{"scalar_restricted", SHEET_SCALARS, 1, 2, 0, true, 3},
                      Round_Trip_Case{"book_symmetric_restricted", SHEET_SYMMETRIC_MATRIX, 3, 3, 0, true, 5},
                      Round_Trip_Case{"book_diagonal_restricted", SHEET_DIAGONAL_MATRIX, 3, 1, 0, true, 5},
                      Round_Trip_Case{"book_scalar_restricted", SHEET_SCALARS, 1, 2, 0, true, 5},
                      Round_Trip_Case{"book_table_restricted", SHEET_TABLE, 3, 2, 1, true, 5}),
    [](const ::testing::TestParamInfo<Round_Trip_Case>& kind) { return kind.param.label; });

// The bytes of a restricted symmetric matrix: the restriction column is the last record, one
// int32 a row; the independent decoder reads the file to its end.
TEST_F(Sheet_Round_Trip, A_Restricted_Symmetric_Matrix_Writes_The_Restriction_Column_Last)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Sheet* sheet = Make({"golden", SHEET_SYMMETRIC_MATRIX, 3, 3, 0, true, 3});
    ASSERT_NE(sheet, nullptr);
    sheet->created = 155000.5;
    for (Column* column = sheet->first_column; column; column = column->next)
        column->created = 155000.5;
    Memory_Book_Sink sink;
    ASSERT_EQ(Write_Sheet_File(sink, sheet, 3, Plan_Sheet_File(sheet, false, false)), 0);
    const std::string bytes = sink.Bytes();
    if (std::getenv("MIRELTA_UPDATE_GOLDEN"))
        Write_File(Golden("restricted_symmetric.qsh"), bytes);
    EXPECT_EQ(bytes, Read_File(Golden("restricted_symmetric.qsh")));
    // The restriction record: type 21 and a length of the three rows.
    std::string record;
    for (int32_t value : {21, 3})
        record.append(reinterpret_cast<const char*>(&value), 4);
    EXPECT_NE(bytes.find(record), std::string::npos);
    const std::string decoded_path = folder.Path("decoded.qsh");
    Write_File(decoded_path, bytes);
    const std::string command = "/usr/bin/python3 '" MIRELTA_SOURCE_DIR
                                "/tests/sheet/files/decode_sheet.py' '" +
                                decoded_path + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "decode_sheet.py refused the file";
}

// A symmetric matrix's header holds one record a row, a label column and a restriction column
// at most: a restriction record anywhere but last is no restriction of the sheet.
TEST_F(Sheet_Round_Trip, A_Restriction_Record_Before_The_Last_Column_Of_A_Symmetric_Matrix_Is_Refused)
{
    Sheet* sheet = Make({"order", SHEET_SYMMETRIC_MATRIX, 2, 2, 0, true, 3});
    ASSERT_NE(sheet, nullptr);
    Memory_Book_Sink sink;
    ASSERT_EQ(Write_Sheet_File(sink, sheet, 3, Plan_Sheet_File(sheet, false, false)), 0);
    std::string bytes = sink.Bytes();
    // Header: magic, type, then the record count 3 (two columns and the restriction).
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 8, 4);
    ASSERT_EQ(count, 3);
    count = 4;
    std::memcpy(bytes.data() + 8, &count, 4);
    const std::string path = folder.Path("order.qsh");
    Write_File(path, bytes);
    Close_All();
    shell.messages.clear();
    EXPECT_EQ(Read_Sheet_File(nullptr, path.c_str(), 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet Read Error: Symmetric Matrix is not symmetric.") ||
                shell.Saw_Message(
                    "Spreadsheet Read Error: Non Symmetric Matrix column type in Symmetric Matrix sheet."));
}

// A two-way table keeps its column factor's description and a kind of levels of 1 to 5 in the
// single-sheet file.
TEST_F(Sheet_Round_Trip, A_Table_Keeps_Its_Column_Factor_Description_And_Kind)
{
    Sheet* sheet = Make({"table", SHEET_TABLE, 3, 2, 1, false, 3});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->table_ways, 2);
    EXPECT_GE(sheet->row_factor_kind, FORMAT_GENERAL) << "the conversion gives the column factor a kind";
    EXPECT_LE(sheet->row_factor_kind, FORMAT_DATE);
    std::snprintf(sheet->column_factor_description, sizeof sheet->column_factor_description, "%s",
                  "dose level");
    Memory_Book_Sink sink;
    ASSERT_EQ(Write_Sheet_File(sink, sheet, 3, Plan_Sheet_File(sheet, false, false)), 0);
    // The column-factor section: the description, then the kind.
    std::string section;
    const int32_t length = 10;
    section.append(reinterpret_cast<const char*>(&length), 4);
    section += "dose level";
    const int32_t kind = sheet->row_factor_kind;
    section.append(reinterpret_cast<const char*>(&kind), 4);
    EXPECT_NE(sink.Bytes().find(section), std::string::npos);

    // A kind that was never set is written as the general format.
    sheet->row_factor_kind = 0;
    Memory_Book_Sink unset;
    ASSERT_EQ(Write_Sheet_File(unset, sheet, 3, Plan_Sheet_File(sheet, false, false)), 0);
    std::string general = section.substr(0, section.size() - 4);
    const int32_t one = FORMAT_GENERAL;
    general.append(reinterpret_cast<const char*>(&one), 4);
    EXPECT_NE(unset.Bytes().find(general), std::string::npos);
    sheet->row_factor_kind = static_cast<int16_t>(kind);

    std::string saved;
    Sheet* opened = Save_And_Open(sheet, 3, "dose.qsh", &saved);
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->column_factor_description, "dose level");
    EXPECT_EQ(Sheet_Image(opened), saved);
}

// A symmetric matrix's rows carry its columns: inserting them is undone with the columns.
TEST_F(Sheet_Round_Trip, Rows_Inserted_Into_A_Symmetric_Matrix_Are_Undone_With_Their_Columns)
{
    const std::pair<const char*, std::function<int(Sheet*)>> operations[] = {
        {"insert one", [](Sheet* s) { return Insert_Rows(s, 1, 1, 1, 0, 0); }},
        {"insert two", [](Sheet* s) { return Insert_Rows(s, 0, 2, 1, 0, 0); }}};
    for (const auto& [label, operation] : operations)
    {
        // Made as the window makes it: with a window and undo.
        Get_Spreadsheet_Options()->undo_limit = 3000;
        shell.make_windows = true;
        Set_Windowless_Build(0);
        Sheet* sheet = Make({"undo", SHEET_SYMMETRIC_MATRIX, 3, 3, 0, false, 3});
        Set_Windowless_Build(1);
        shell.make_windows = false;
        ASSERT_NE(sheet, nullptr);
        ASSERT_GT(sheet->undo_size, 0) << "the sheet keeps undo";
        Clear_Undo(sheet, 0);
        const std::string before = Sheet_Image(sheet);
        ASSERT_EQ(operation(sheet), 1) << label;
        const std::string after = Sheet_Image(sheet);
        ASSERT_NE(after, before) << label;
        EXPECT_GT(Undo_Newest_Entry(sheet), 0) << label;
        EXPECT_EQ(Sheet_Image(sheet), before) << label;
        Close_All();
    }
}

// A factor cell above the level count is saved as the last level in both files, so that the
// two files of one sheet open the same.
TEST_F(Sheet_Round_Trip, A_Factor_Cell_Above_Its_Levels_Is_Saved_As_The_Last_Level_In_Both_Files)
{
    for (int format : {3, 5})
    {
        Sheet* sheet = New_Sheet();
        Add_Factor(sheet, "Block", 4, 3, {1, 7, 3, 0}, {}, {});
        std::string saved;
        Sheet* opened = Save_And_Open(sheet, format, "above" + std::to_string(format) + ".qsh", &saved);
        ASSERT_NE(opened, nullptr) << format;
        Column* block = Get_Column_Pointer(opened, 1);
        ASSERT_NE(block, nullptr);
        std::vector<double> cells;
        for (int32_t row = 0; row < 4; ++row)
            cells.push_back(Get_Row_Pointer(block, row)->value.number);
        EXPECT_EQ(cells, (std::vector<double>{1, 3, 3, opened->missing_value})) << "format " << format;
        Close_All();
    }
}

} // namespace
