// Changed columns and their Modified_List, saved and modified marks, the save question,
// window titles and the repair of a sheet's column chain.

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/registry/sheet_title.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

namespace
{

class Saved_State : public Sheet_Test
{
protected:
    // Sets both marks directly, without Set_Sheet_Saved, so that the page and its book start as
    // saved and a test can see a change turn them to unsaved.
    Sheet* Saved_Sheet()
    {
        Sheet* sheet = New_Sheet();
        sheet->saved = 1;
        sheet->book->saved = 1;
        return sheet;
    }
};

TEST_F(Saved_State, ModifiedListTurnsIntoWholeColumnChange)
{
    Sheet* sheet = Saved_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 100);
    // Starts without any change mark, so the list holds just the rows marked below.
    Clear_Column_Changed(column);

    // Rows 0..24 twice: at the 50th entry the list is sorted and loses its repeats.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 25; ++row)
            Mark_Row_Modified(column, row);
    EXPECT_EQ(column->list_present, 1);
    // The two passes make 50 entries, but only 25 different rows. Removing the repeats leaves 25,
    // too few for a whole-column change, and the sorted list runs from row 0 to row 24.
    EXPECT_EQ(column->modified_count, 25);
    EXPECT_EQ(column->modified_rows[0], 0);
    EXPECT_EQ(column->modified_rows[24], 24);
    EXPECT_EQ(column->whole_changed, 0);
    EXPECT_EQ(sheet->saved, 0);
    EXPECT_EQ(sheet->modified, 1);

    // At 50 distinct rows (at least a third of 100) the whole column counts as changed.
    for (int row = 25; row < 50; ++row)
        Mark_Row_Modified(column, row);
    EXPECT_EQ(column->whole_changed, 1);
    EXPECT_EQ(column->list_present, 0);
    EXPECT_EQ(column->modified_rows, nullptr);
    // Once the whole column counts as changed, further rows add nothing, so no new list may be
    // started.
    for (int row = 50; row < 60; ++row)
        Mark_Row_Modified(column, row);
    EXPECT_EQ(column->modified_rows, nullptr);

    // Row 100 is one past the last row, 99. The clearing that follows has to take back the
    // whole-column mark as well as the plain one.
    Mark_Row_Modified(column, 100);
    Clear_Column_Changed(column);
    EXPECT_EQ(column->whole_changed, 0);
    EXPECT_EQ(column->changed, 0);
}

TEST_F(Saved_State, ListGrowsByThirtyTwoRows)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 1000);
    // Steps of 3 give 33 different rows from 0 to 96. The 33rd no longer fits into the first 32
    // places, so the capacity goes to 64. The list stays below 50 entries, so it isn't yet checked
    // for repeats.
    for (int row = 0; row < 33; ++row)
        Mark_Row_Modified(column, row * 3);
    EXPECT_EQ(column->modified_capacity, 64);
    EXPECT_EQ(column->modified_count, 33);
    EXPECT_EQ(column->modified_rows[32], 96);
}

TEST_F(Saved_State, FailedListFallsBackToWholeColumnChange)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 100);
    Clear_Column_Changed(column);
    // Set only after the sheet and column exist, so that the failing allocation is the one for the
    // list and not one of theirs.
    platform::MemFailAfter(0);
    Mark_Row_Modified(column, 3);
    // The change isn't lost when the list can't be allocated: it is recorded for the whole column
    // instead of for row 3 alone.
    EXPECT_EQ(column->whole_changed, 1);
    EXPECT_EQ(column->list_present, 0);
    EXPECT_TRUE(shell.Saw_Message("Application error.\nPlease save work and exit."));
}

TEST_F(Saved_State, TextColumnsChangeWhole)
{
    Sheet* sheet = Saved_Sheet();
    Column* column = Add_Column(sheet, COLUMN_TEXT, "t", 10);
    Clear_Column_Changed(column);
    // The row number makes no difference for a text column; no list is started, and one changed
    // cell marks the whole column, the sheet and the book.
    Mark_Row_Modified(column, 4);
    EXPECT_EQ(column->whole_changed, 1);
    EXPECT_EQ(column->list_present, 0);
    EXPECT_EQ(sheet->saved, 0);
    EXPECT_EQ(sheet->book->saved, 0);
}

TEST_F(Saved_State, ViewOnlySheetNeverBecomesUnsaved)
{
    Sheet* sheet = Saved_Sheet();
    sheet->view_only = 1;
    Update_Sheet_Title(sheet);
    // The request to mark the sheet unsaved is refused, so the mark stays 1 and the title gets no
    // asterisk.
    Set_Sheet_Saved(sheet, 0, 0);
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(std::string(sheet->title_text).find('*'), std::string::npos);
    EXPECT_STREQ(sheet->title_text, "Spreadsheet [Book;1] [Read Only Mode]");
}

TEST_F(Saved_State, BookIsSavedOnlyWhileAllPagesAre)
{
    Sheet* first = New_Sheet();
    // The loading flag and the target book together make the next window a further page of this
    // book instead of a book of its own. The page count is asserted because the rest of the test
    // depends on it.
    first->book->loading = 1;
    Set_Target_Book(first->book);
    Sheet* second = Create_Spreadsheet_Window();
    Book* book = first->book;
    ASSERT_EQ(book->page_count, 2);

    Set_Sheet_Saved(first, 1, 0);
    EXPECT_EQ(first->saved, 1);
    EXPECT_EQ(book->saved, 0) << "a book of two pages is not saved by saving one";
    // Both pages have now been saved one after the other, and the book's own mark is still 0: with
    // several pages, saving them singly doesn't set it.
    Set_Sheet_Saved(second, 1, 0);
    EXPECT_EQ(book->saved, 0);
    Set_Sheet_Saved(second, 0, 0);
    EXPECT_EQ(book->saved, 0);
}

TEST_F(Saved_State, ModifiedMarkFollowsThePages)
{
    Sheet* first = New_Sheet();
    first->book->loading = 1;
    Set_Target_Book(first->book);
    Sheet* second = Create_Spreadsheet_Window();
    Column* column = Add_Column(first, COLUMN_VARIATE, "x", 10);
    Mark_Row_Modified(column, 1);
    ASSERT_EQ(column->list_present, 1);

    // Both pages are modified at this point, so clearing the first leaves the book modified; its
    // mark goes only with that of the second page.
    Set_Sheet_Modified(second, 1);
    Set_Sheet_Modified(first, 0);
    EXPECT_EQ(first->book->modified, 1) << "another page is still modified";
    EXPECT_EQ(column->list_present, 0) << "clearing the mark drops the Modified_Lists";
    Set_Sheet_Modified(second, 0);
    EXPECT_EQ(first->book->modified, 0);

    // With a restriction active, a column change is also recorded in restriction_changed, and the
    // sheet no longer counts as sent.
    first->restriction_active = 1;
    Set_Column_Changed(column, 0);
    EXPECT_EQ(first->restriction_changed, 1);
    EXPECT_EQ(first->modified, 1);
    EXPECT_EQ(first->sent, 0);
}

using case_names::operator<<;

// The result and the answer are separate. The result is 1 for a yes on an unsaved sheet but also
// for a cancel, so a caller has to look at the answer to tell them apart. A saved sheet with an
// edit in progress is still asked about; there a yes gives 0, while a cancel still gives 1.
struct Question_Case
{
    int answer;
    int saved;
    int edit_in_progress;
    int expected_result;
    int expected_answer;
};

class Save_Question : public Sheet_Test, public ::testing::WithParamInterface<Question_Case>
{
};

TEST_P(Save_Question, AnswersDecideWhetherToSave)
{
    const Question_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    Copy_Bounded_String(sheet->title_text, sizeof sheet->title_text, "Spreadsheet [trial.qsh]*");
    sheet->saved = static_cast<int16_t>(c.saved);
    sheet->book->saved = static_cast<int16_t>(c.saved);
    sheet->edit_in_progress = static_cast<int16_t>(c.edit_in_progress);
    // Queued before the call, because the recording shell answers the question from this list
    // while Check_Unsaved is running.
    shell.answers.push_back(c.answer);
    // Starts at a value that no case expects, so a match below shows that the call wrote the
    // answer.
    int answer = -1;
    EXPECT_EQ(Check_Unsaved(sheet, &answer), c.expected_result);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], "Do you want to save changes to:\nSpreadsheet [trial.qsh]*?");
    EXPECT_EQ(answer, c.expected_answer);
    EXPECT_EQ(sheet->in_dialog, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, Save_Question,
                         ::testing::Values(Question_Case{ANSWER_YES, 0, 0, 1, ANSWER_YES},
                                           Question_Case{ANSWER_NO, 0, 0, 0, ANSWER_NO},
                                           Question_Case{ANSWER_CANCEL, 0, 0, 1, ANSWER_CANCEL},
                                           Question_Case{ANSWER_YES, 1, 1, 0, ANSWER_YES},
                                           Question_Case{ANSWER_CANCEL, 1, 1, 1, ANSWER_CANCEL}));

TEST_F(Saved_State, NoQuestionForSavedSheetsOrWithThePromptOff)
{
    Sheet* sheet = Saved_Sheet();
    EXPECT_EQ(Check_Unsaved(sheet, nullptr), 0);
    sheet->saved = 0;
    sheet->book->saved = 0;
    // With the prompt off, even an unsaved sheet raises no question. The sheet's own
    // file_ask_save, set further down, goes before this option.
    Get_Spreadsheet_Options()->prompt_for_save = 0;
    EXPECT_EQ(Check_Unsaved(sheet, nullptr), 0);
    EXPECT_TRUE(shell.questions.empty());
    sheet->file_ask_save = 1;
    Check_Unsaved(sheet, nullptr);
    // The questions add up over the test, so a count of 1 means that this last call asked and the
    // earlier ones did not.
    EXPECT_EQ(shell.questions.size(), 1u);
}

TEST_F(Saved_State, BookOfSeveralPagesAsksAboutTheBook)
{
    Sheet* first = Saved_Sheet();
    first->book->loading = 1;
    Set_Target_Book(first->book);
    Sheet* second = Create_Spreadsheet_Window();
    // The page being checked is saved and only the other one isn't, so the question can come only
    // from looking at all pages of the book.
    second->saved = 0;
    Copy_Bounded_String(first->book->title, sizeof first->book->title, "/data/trials/site.qwb");
    Check_Unsaved(first, nullptr);
    EXPECT_EQ(first->saved, 0) << "an unsaved page makes the whole book unsaved";
    ASSERT_EQ(shell.questions.size(), 1u);
    // With several pages the question gives the book's title in full, path included, and not the
    // title text of the sheet.
    EXPECT_EQ(shell.questions[0], "Do you want to save changes to:\n/data/trials/site.qwb?");
}

struct Title_Case
{
    int32_t sheet_type;
    int32_t table_ways;
    int16_t tables_in_columns;
    const char* expected;
};

class Sheet_Titles : public Sheet_Test, public ::testing::WithParamInterface<Title_Case>
{
};

TEST_P(Sheet_Titles, TitleNamesTheStructure)
{
    const Title_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    // A full path with backslashes, of which the title shows just the file name; the window test
    // further down does the same with forward slashes.
    Copy_Bounded_String(sheet->book->title, sizeof sheet->book->title, "C:\\data\\yield.qsh");
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, "M");
    sheet->sheet_type = c.sheet_type;
    sheet->table_ways = c.table_ways;
    sheet->tables_in_columns = c.tables_in_columns;
    // Both marks are set so that no asterisk is added to the expected titles.
    sheet->saved = 1;
    sheet->book->saved = 1;
    Update_Sheet_Title(sheet);
    // The structure name M appears only where the sheet holds a single named structure: the
    // matrices and the 3-way table. Vectors, scalars, 1-way tables and tables in columns leave it
    // out, although it is set in every case.
    EXPECT_STREQ(sheet->title_text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SheetTypes, Sheet_Titles,
    ::testing::Values(Title_Case{SHEET_VECTOR, 0, 0, "Spreadsheet [yield.qsh]"},
                      Title_Case{SHEET_MATRIX, 0, 0, "Spreadsheet [yield.qsh] Matrix M"},
                      Title_Case{SHEET_SYMMETRIC_MATRIX, 0, 0, "Spreadsheet [yield.qsh] Symmetric Matrix M"},
                      Title_Case{SHEET_DIAGONAL_MATRIX, 0, 0, "Spreadsheet [yield.qsh] Diagonal Matrix M"},
                      Title_Case{SHEET_TABLE, 1, 0, "Spreadsheet [yield.qsh] 1-way Tables"},
                      Title_Case{SHEET_TABLE, 2, 1, "Spreadsheet [yield.qsh] 2-way Tables in Columns"},
                      Title_Case{SHEET_TABLE, 3, 0, "Spreadsheet [yield.qsh] 3-way Table M"},
                      Title_Case{SHEET_SCALARS, 0, 0, "Spreadsheet [yield.qsh] Scalars"}));

TEST_F(Saved_State, TitleMarksAndWindow)
{
    Sheet* sheet = New_Window_Sheet();
    Copy_Bounded_String(sheet->book->title, sizeof sheet->book->title, "/home/u/trial.qsh");
    sheet->is_protected = 1;
    // Needed for the title to reach the shell as a window title; the text in the sheet is built as
    // well.
    Set_Windowless_Build(0);
    Update_Sheet_Title(sheet);
    // Unlike a view-only sheet, a protected one can be unsaved, so it shows the read-only mark and
    // the asterisk together, with the asterisk last.
    EXPECT_STREQ(sheet->title_text, "Spreadsheet [trial.qsh] [Read Only Mode]*");
    ASSERT_FALSE(shell.titles.empty());
    EXPECT_EQ(shell.titles.back(), sheet->title_text);

    sheet->book->no_redraw = 1;
    shell.titles.clear();
    Update_Sheet_Title(sheet);
    EXPECT_TRUE(shell.titles.empty()) << "a book that holds its redraw keeps its window title";

    // This title replaces the whole text: file name, read-only mark and asterisk are gone,
    // although the sheet is still protected.
    sheet->book->genotype_score_book = 1;
    Update_Sheet_Title(sheet);
    EXPECT_STREQ(sheet->title_text, "Genotype Score Errors");
}

TEST_F(Saved_State, RebuildRestoresBrokenPreviousLinks)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 3);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "b", 7);
    Column* c = Add_Column(sheet, COLUMN_VARIATE, "c", 5);
    // Damages everything that can be worked out again from the next links: the previous links, the
    // last column and both counts. The next links stay whole, and the repair follows them.
    a->previous = nullptr;
    b->previous = c;
    c->previous = nullptr;
    sheet->last_column = a;
    sheet->column_count = 9;
    sheet->row_count = 0;
    Clear_Column_Changed(b);

    Rebuild_Sheet_Structure(sheet);
    EXPECT_TRUE(shell.Saw_Message(
        "Internal Spreadsheet Error: Sheet structure is inconsistent, attempting to rebuild data."));
    // The row label column heads the chain, so it comes before a. It isn't part of the column
    // count, which is 3 for a chain of four.
    EXPECT_EQ(a->previous, sheet->first_column);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(c->previous, b);
    EXPECT_EQ(sheet->last_column, c);
    EXPECT_EQ(sheet->column_count, 3);
    // The longest column decides the row count: of 3, 7 and 5 values it is 7.
    EXPECT_EQ(sheet->row_count, 7);
    // The marks of b were cleared before the repair, so this one was set by the repair itself.
    EXPECT_EQ(b->whole_changed, 1);
    EXPECT_EQ(sheet->book->modified, 1);
}

TEST_F(Saved_State, RebuildFromTheTailWhenTheHeadIsLost)
{
    Sheet* sheet = New_Sheet();
    Column* row_label = sheet->first_column;
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 3);
    // Here the forward way is cut: no head, and no link from the row label to a. What remains is
    // the last column and its previous link, from which the chain is rebuilt backwards.
    row_label->next = nullptr;
    sheet->first_column = nullptr;
    Rebuild_Sheet_Structure(sheet);
    EXPECT_EQ(sheet->first_column, row_label);
    EXPECT_EQ(row_label->next, a);
    EXPECT_EQ(sheet->column_count, 1);
}

TEST_F(Saved_State, PagesMatchByShape)
{
    Sheet* first = New_Sheet();
    EXPECT_EQ(Pages_Match(first), 0) << "a single page";
    first->book->loading = 1;
    Set_Target_Book(first->book);
    Sheet* second = Create_Spreadsheet_Window();
    Add_Column(first, COLUMN_FACTOR, "f", 4);
    Add_Column(second, COLUMN_FACTOR, "f", 4);
    EXPECT_EQ(Pages_Match(first), 1);
    Add_Column(second, COLUMN_VARIATE, "y", 4);
    EXPECT_EQ(Pages_Match(first), 0);
    // The pages still differ by the extra column. A book marked as a single structure matches
    // without regard to the shape of its pages.
    first->book->single_structure = 1;
    EXPECT_EQ(Pages_Match(first), 1);
}

} // namespace
