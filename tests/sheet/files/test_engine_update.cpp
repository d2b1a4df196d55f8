// Sheets and Books as engine commands through the update entry: the command file of a vector
// sheet, the long-text refusal that leaves the old file alone, the bookkeeping of an engine
// update and its SPLOAD form, the default name of a matrix, and the pages of a Book in one file.

#include "book_test_support.h"
#include "platform/server_temp_names.h"
#include "platform/special_folders.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/engine_update/book_pages.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "tests/case_names.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

// The files of the private temporary folder whose names begin with the engine's prefix.
std::vector<std::string> Private_Temp_Files()
{
    std::vector<std::string> names;
    const std::string prefix = platform::MakeTempPrefix('Q', "D");
    for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateTempFolder()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

class Engine_Update : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        Set_Print_Summary(false);
    }

    static void Set_Print_Summary(bool on) { Get_Spreadsheet_Options()->print_data_summary = on ? 1 : 0; }

    // The worked vector sheet: Plot, Block and Yield.
    Sheet* Plot_Block_Yield(Sheet* sheet = nullptr)
    {
        if (!sheet)
            sheet = New_Sheet();
        Column* plot = Add_Column(sheet, COLUMN_UNIT_TEXT, "Plot", 4);
        Column* block = Add_Column(sheet, COLUMN_FACTOR, "Block", 4, {1, 2, 1, 2});
        Column* yield = Add_Column(sheet, COLUMN_VARIATE, "Yield", 4, {4.25, 5.5, 3.75, 6});
        block->nlevels = 2;
        Set_Texts(plot, {"P1", "P2", "P3", "P4"});
        EXPECT_EQ(Install_Labels(block, {"I", "II"}), 1);
        yield->decimals = 2;
        Give_Rows(sheet, 4);
        return sheet;
    }

    Sheet* Page_Of(Book* book, int32_t type, const char* name)
    {
        Set_Target_Book(book);
        book->loading = 1;
        Sheet* page = Create_Spreadsheet_Window();
        book->loading = 0;
        Set_Target_Book(nullptr);
        EXPECT_NE(page, nullptr);
        page->sheet_type = type;
        Add_Column(page, type == SHEET_SCALARS ? COLUMN_SCALAR : COLUMN_VARIATE, name, 1, {2.5});
        Give_Rows(page, 1);
        return page;
    }
};

TEST_F(Engine_Update, AVectorSheetAsACommandFileIsItsStatementsAndTheReturnLine)
{
    Sheet* sheet = Plot_Block_Yield();
    const std::string path = folder.Path("trial.qrn");
    ASSERT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_ENGINE_COMMANDS, 0), 1);
    const std::string text = Read_File(path);
    EXPECT_EQ(text, Read_Fixture("engine_text/vector_plot_block_yield.txt"));
    EXPECT_EQ(Formatter_Complaints(text), "");
    EXPECT_EQ(sheet->saved, 1);

    // With the data summary the file begins with the note of where the data came from.
    Set_Print_Summary(true);
    Sheet* noted = Plot_Block_Yield();
    Set_Sheet_File_Path(noted, "/data/trial.qsh");
    ASSERT_EQ(Update_Sheet_To_Server(noted, path.c_str(), 0), 1);
    const std::vector<std::string> lines = Split_Lines(Read_File(path));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\"Data taken from unsaved spreadsheet: /data/trial.qsh\"");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "RETURN [CLOSE=yes]");
    EXPECT_EQ(Formatter_Complaints(Read_File(path)), "");
}

TEST_F(Engine_Update, ALongTextTooLongForALineIsRefusedAndTheOldFileKept)
{
    Sheet* sheet = New_Sheet();
    Column* notes = Add_Column(sheet, COLUMN_LONG_TEXT, "Notes", 1);
    const std::string long_text(2000, 'n');
    Set_Texts(notes, {long_text});
    Give_Rows(sheet, 1);
    const std::string path = folder.Path("old.qrn");
    Write_File(path, "PRINT 'old'\n");
    EXPECT_EQ(Update_Sheet_To_Server(sheet, path.c_str(), 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Cannot Save to QRN file format, TEXT column Notes\ncharacter length greater than "
                          "maximum line width (1024)\n " +
                          long_text.substr(0, 100) + " not saved."));
    EXPECT_EQ(Read_File(path), "PRINT 'old'\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.qrn"});
}

TEST_F(Engine_Update, ASecondEngineUpdateWithoutAChangeWritesNothing)
{
    Get_Spreadsheet_Options()->spload_server_limit = 0; // every modified sheet goes by SPLOAD
    Sheet* sheet = Plot_Block_Yield();
    Set_Sheet_File_Path(sheet, "/data/trial.qsh");
    for (Column* column = sheet->first_column->next; column; column = column->next)
        column->whole_changed = 1;
    Set_Sheet_Modified(sheet, 1);
    const std::vector<std::string> before = Private_Temp_Files();

    ASSERT_EQ(Update_Sheet_To_Server(sheet, TO_SERVER, 0), 1);
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    EXPECT_EQ(Get_Engine_Transfer_Mark(), 0);
    EXPECT_EQ(Get_Engine_Update_Mark(), 0);
    // The sheet's own file stays; the temporary file was private and is gone again.
    EXPECT_STREQ(sheet->file_name, "trial.qsh");
    EXPECT_EQ(Private_Temp_Files(), before);
    EXPECT_EQ(sheet->engine_updated, 1);
    EXPECT_EQ(sheet->engine_has_data, 1);
    EXPECT_EQ(sheet->updated, 1);
    EXPECT_GT(sheet->last_sent, 0.0);
    EXPECT_EQ(sheet->modified, 0);
    EXPECT_EQ(sheet->update_in_progress, 1);
    for (Column* column = sheet->first_column->next; column; column = column->next)
        EXPECT_EQ(column->changed + column->whole_changed, 0) << column->name;

    // The second update answers at once: it clears no mark and takes no time.
    sheet->last_column->changed = 1;
    const double sent = sheet->last_sent;
    EXPECT_EQ(Update_Sheet_To_Server(sheet, nullptr, 0), 1);
    EXPECT_EQ(sheet->last_column->changed, 1);
    EXPECT_EQ(sheet->last_sent, sent);

    // A change of the data clears the mark: the next update writes again.
    Set_Column_Changed(sheet->last_column, 1);
    sheet->last_column->whole_changed = 1;
    Set_Sheet_Modified(sheet, 1);
    EXPECT_EQ(sheet->update_in_progress, 0);
    EXPECT_EQ(Update_Sheet_To_Server(sheet, TO_SERVER, 0), 1);
    EXPECT_EQ(sheet->last_column->changed + sheet->last_column->whole_changed, 0);
    EXPECT_EQ(sheet->update_in_progress, 1);
}

TEST_F(Engine_Update, ASheetThatCannotBeSavedForSploadFailsTheUpdate)
{
    Get_Spreadsheet_Options()->spload_server_limit = 0;
    Sheet* sheet = Plot_Block_Yield();
    Set_Sheet_File_Path(sheet, "/data/trial.qsh");
    sheet->sheet_type = SHEET_MATRIX; // any modified sheet but a vector goes by SPLOAD
    Set_Sheet_Modified(sheet, 1);
    const std::vector<std::string> before = Private_Temp_Files();
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 16; // the single-sheet file cannot be written
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int16_t result = Update_Sheet_To_Server(sheet, TO_SERVER, 0);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shell.Saw_Message("Could not save /data/trial.qsh to server"));
    EXPECT_EQ(sheet->engine_updated, 0);
    EXPECT_EQ(sheet->modified, 1);
    EXPECT_EQ(sheet->update_in_progress, 0); // the next update tries again
    EXPECT_EQ(Private_Temp_Files(), before);
}

TEST_F(Engine_Update, AViewOnlySheetLoadsItsOwnFileWithSpload)
{
    Sheet* sheet = Plot_Block_Yield();
    Set_Sheet_File_Path(sheet, "/data/trial's.qsh");
    sheet->view_only = 1;
    const std::string path = folder.Path("view.qrn");
    ASSERT_EQ(Update_Sheet_To_Server(sheet, path.c_str(), 0), 1);
    const std::string text = Read_File(path);
    EXPECT_EQ(text, "\"Updating /data/trial's.qsh to server via SPLOAD\"\nSPLOAD [REDEFINE=yes] "
                    "'/data/trial''s.qsh'\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(Formatter_Complaints(text), "");
}

TEST_F(Engine_Update, AMatrixWithoutAStructureNameGetsADefaultOne)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    sheet->structure_name[0] = '\0';
    Add_Column(sheet, COLUMN_MATRIX, "c1", 2, {1, 2});
    Add_Column(sheet, COLUMN_MATRIX, "c2", 2, {3, 4});
    Give_Rows(sheet, 2);
    const std::string path = folder.Path("m.qrn");
    ASSERT_EQ(Update_Sheet_To_Server(sheet, path.c_str(), 0), 1);
    ASSERT_NE(sheet->structure_name[0], '\0');
    const std::string text = Read_File(path);
    EXPECT_NE(text.find("MATRIX [ROWS=2; COLUMNS=2] " + std::string(sheet->structure_name)),
              std::string::npos)
        << text;
}

TEST_F(Engine_Update, ABookOfThreePagesIsOneFileInTypeOrder)
{
    Sheet* first = New_Sheet();
    Add_Column(first, COLUMN_VARIATE, "V1", 1, {1});
    Give_Rows(first, 1);
    Book* book = first->book;
    Page_Of(book, SHEET_VECTOR, "V2");
    Page_Of(book, SHEET_SCALARS, "S");
    ASSERT_EQ(book->page_count, 3);
    const std::string path = folder.Path("book.qrn");
    ASSERT_EQ(Save_Spreadsheet_As(first, path.c_str(), FILE_ENGINE_COMMANDS, 0), 1);
    const std::string text = Read_File(path);
    const std::size_t s = text.find("SCALAR S");
    const std::size_t v1 = text.find("VARIATE [NVALUES=1] V1");
    const std::size_t v2 = text.find("VARIATE [NVALUES=1] V2");
    ASSERT_NE(s, std::string::npos) << text;
    ASSERT_NE(v1, std::string::npos) << text;
    ASSERT_NE(v2, std::string::npos) << text;
    EXPECT_LT(s, v1);
    EXPECT_LT(v1, v2);
    EXPECT_EQ(text.find("RETURN"), text.size() - std::string("RETURN [CLOSE=yes]\n").size()) << text;
    EXPECT_EQ(Formatter_Complaints(text), "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"book.qrn"});

    // A page with no chosen column and a clear whole-page mark is left out.
    Book_Sheet_List* choices = Allocate_Book_Sheet_List(3);
    ASSERT_NE(choices, nullptr);
    choices->pages[0].whole_page_chosen = 1;
    ASSERT_EQ(Allocate_Page_Columns(choices, 1, 1), 1); // V2, not chosen
    choices->pages[2].whole_page_chosen = 1;
    ASSERT_EQ(Send_Book_Pages(book, path.c_str(), "Save", choices), 1);
    platform::MemFree(choices);
    const std::string chosen = Read_File(path);
    EXPECT_EQ(chosen.find(" V2"), std::string::npos) << chosen;
    EXPECT_NE(chosen.find(" V1"), std::string::npos) << chosen;
    EXPECT_LT(chosen.find("SCALAR S"), chosen.find(" V1"));
}

// Whether a sheet must go to the engine before the engine uses it. A modified sheet goes as it
// is; an unchanged sheet whose columns are structures of their own goes whole, every column
// marked changed; a matrix the engine was not told of stays. Nothing goes while the engine holds
// the sheet's data, while an update of it or of its Book runs, or for a sheet without a window.
struct Prepare_Case
{
    const char* name;
    std::function<void(Sheet*)> change;
    bool windowless;
    int16_t answer;
    bool columns_marked;
};

using case_names::operator<<;

const Prepare_Case kPrepareCases[] = {
    {"Unchanged_Vector_Sheet", [](Sheet*) {}, false, 1, true},
    {"Unchanged_One_Way_Table",
     [](Sheet* sheet)
     {
         sheet->sheet_type = SHEET_TABLE;
         sheet->table_ways = 1;
     },
     false, 1, true},
    {"Unchanged_Matrix", [](Sheet* sheet) { sheet->sheet_type = SHEET_MATRIX; }, false, 0, false},
    {"Modified_Sheet", [](Sheet* sheet) { Set_Sheet_Modified(sheet, 1); }, false, 1, false},
    {"Modified_Matrix",
     [](Sheet* sheet)
     {
         sheet->sheet_type = SHEET_MATRIX;
         Set_Sheet_Modified(sheet, 1);
     },
     false, 1, false},
    {"Engine_Holds_The_Data", [](Sheet* sheet) { sheet->engine_has_data = 1; }, false, 0, false},
    {"Sheet_Being_Updated",
     [](Sheet* sheet)
     {
         Set_Sheet_Modified(sheet, 1);
         sheet->update_in_progress = 1;
     },
     false, 0, false},
    {"Book_Being_Updated",
     [](Sheet* sheet)
     {
         Set_Sheet_Modified(sheet, 1);
         sheet->book->update_in_progress = 1;
     },
     false, 0, false},
    {"Windowless_Sheet", [](Sheet* sheet) { Set_Sheet_Modified(sheet, 1); }, true, 0, false},
};

class Prepare_Update : public Engine_Update, public ::testing::WithParamInterface<Prepare_Case>
{
};

TEST_P(Prepare_Update, Answers_Whether_The_Sheet_Goes_To_The_Engine)
{
    const Prepare_Case& each = GetParam();
    Sheet* sheet = Plot_Block_Yield(each.windowless ? New_Sheet() : New_Window_Sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->windowless != 0, each.windowless);
    Clear_Sheet_Modified(sheet);
    each.change(sheet);
    const int16_t was_modified = sheet->modified;

    EXPECT_EQ(Prepare_Sheet_Update(sheet), each.answer);
    for (Column* column = sheet->first_column->next; column; column = column->next)
        EXPECT_EQ(column->changed != 0, each.columns_marked) << column->name;
    EXPECT_EQ(sheet->modified, each.columns_marked ? 1 : was_modified);
    sheet->update_in_progress = 0;
    sheet->book->update_in_progress = 0;
}

INSTANTIATE_TEST_SUITE_P(Cases, Prepare_Update, ::testing::ValuesIn(kPrepareCases),
                         [](const ::testing::TestParamInfo<Prepare_Case>& each)
                         { return std::string(each.param.name); });

} // namespace
