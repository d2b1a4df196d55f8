/*
 * Sorts small in-memory sheets by key columns and checks where the rows end up, then tests the
 * comparison routines, the standard label orders and the reordering of a table factor's levels. A
 * sorting test builds a sheet, fills in a Sort_Request, calls Sort_on_Column and reads the cells
 * back in list order. Where the last column holds the row numbers 1..n, its contents after the
 * sort are the permutation itself. The second argument of Sort_on_Column is 1 for a sort without
 * an undo entry and 0 for one that can be undone. Key positions start at 1 for the columns a test
 * adds, since the sheet already has a column at position 0.
 */
#include "platform/hierarchical_memory.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/label_orders.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/sorting/sort_keys.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/sorting/text_compare.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/rows_test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;
// Marks an empty numeric cell. The cases expect it ahead of every number in an ascending sort and
// behind them in a descending one.
constexpr double MISSING = DEFAULT_MISSING_VALUE;

// A key column of a case: numbers, texts (long texts with `long_text`) or a factor.
struct Key_Column
{
    // Used when `texts` is empty. For a factor these are level numbers counted from 1, not level
    // values.
    Numbers numbers;
    Strings texts;
    bool long_text = false;
    int32_t levels = 0; // a factor of this many levels holding `numbers`
    // Entry i belongs to level i + 1. Level values and labels are each left uninstalled when their
    // list is empty.
    Numbers level_values;
    Strings labels;
};

// Fixture that turns Key_Column descriptions into real sheet columns, reads columns back as plain
// vectors for comparison, and finds the order that a sort left in the undo ring.
class Sort_Test : public Rows_Test
{
protected:
    // A sheet of `rows` rows whose last column "id" holds 1..rows, so that one can see where
    // every row went.
    Sheet* Sheet_With(const std::vector<Key_Column>& keys)
    {
        // The first key alone sets the row count, so further keys of a case need the same number
        // of cells. Without keys the sheet has no rows.
        const auto rows =
            static_cast<int32_t>(keys.empty() ? 0 : std::max(keys[0].numbers.size(), keys[0].texts.size()));
        Sheet* sheet = New_Rows_Sheet(rows);
        for (const Key_Column& key : keys)
            Add_Key(sheet, key, rows);
        Numbers ids;
        for (int32_t i = 1; i <= rows; ++i)
            ids.push_back(i);
        // Added after the keys, so that `sheet->last_column` is the id column however many keys a
        // case has.
        Add_Column(sheet, COLUMN_VARIATE, "id", rows, ids);
        return sheet;
    }

    Column* Add_Key(Sheet* sheet, const Key_Column& key, int32_t rows)
    {
        // A key with texts becomes a text column whatever its other fields say. An empty `texts`
        // leads to the numeric branch below.
        if (!key.texts.empty())
        {
            const int32_t type = key.long_text ? COLUMN_LONG_TEXT : COLUMN_TEXT;
            Column* column = Add_Column(sheet, type, "T", rows);
            Cell_Node* node = column->value_first;
            for (const std::string& text : key.texts)
            {
                const auto length = static_cast<int32_t>(text.size());
                // A short text goes straight into the slot its cell already has. Long-text columns
                // and texts of more than TEXT_CELL_LENGTH characters need storage from
                // Allocate_Cell_Text first, or the copy would run past the slot.
                char* storage = key.long_text || length > TEXT_CELL_LENGTH
                                    ? Allocate_Cell_Text(column, node->value.text, length)
                                    : node->value.text;
                // One byte more than the size, so that the closing zero is copied too.
                std::memcpy(storage, text.c_str(), text.size() + 1);
                // The storage may be a new block, so the node has to be pointed at it.
                node->value.text = storage;
                node = node->next;
            }
            return column;
        }
        Column* column =
            Add_Column(sheet, key.levels > 0 ? COLUMN_FACTOR : COLUMN_VARIATE, "N", rows, key.numbers);
        // A factor is a numeric column with a level count. The cells were filled in above; here
        // the count is set and the optional values and labels are added to it.
        if (key.levels > 0)
        {
            column->nlevels = key.levels;
            if (!key.level_values.empty())
            {
                EXPECT_EQ(Install_Level_Values(column, key.level_values), 1);
            }
            if (!key.labels.empty())
            {
                EXPECT_EQ(Install_Labels(column, key.labels), 1);
            }
        }
        return column;
    }

    // Follows the node links to the end rather than counting rows, so a column with too many or
    // too few cells shows up as a vector of another length.
    static Numbers Numbers_Of(const Column* column)
    {
        Numbers numbers;
        for (const Cell_Node* node = column->value_first; node; node = node->next)
            numbers.push_back(node->value.number);
        return numbers;
    }

    // A cell without a text pointer reads as an empty string, so the two cannot be told apart in
    // the result.
    static Strings Texts_Of(const Column* column)
    {
        Strings texts;
        for (const Cell_Node* node = column->value_first; node; node = node->next)
            texts.emplace_back(node->value.text ? node->value.text : "");
        return texts;
    }

    // Builds a request from a zeroed one: case-free comparison, trimming, factor mode and
    // selection are all 0, and a test sets just the options it is about. Keys go in by priority,
    // the first one deciding before the second.
    static Sort_Request Request(Sheet* sheet, std::vector<int32_t> keys, int16_t ascending = 1)
    {
        Sort_Request request{};
        request.sheet = sheet;
        request.ascending = ascending;
        for (const int32_t key : keys)
            request.key_columns[request.key_count++] = key;
        return request;
    }

    // The newest undo entry, when it is a sort.
    static const Column* Newest_Sort_Entry(Sheet* sheet)
    {
        // The ring is taken as empty when both ends meet. Otherwise the entry at `undo_newest`
        // counts only if it is a sort, whose column holds, for each new row, the old row counted
        // from 0.
        if (sheet->undo_newest == sheet->undo_oldest)
            return nullptr;
        const Undo_Entry& entry = sheet->undo_ring[sheet->undo_newest];
        return entry.action == UNDO_SORT ? entry.subject.column : nullptr;
    }
};

// ---- Sorting by key columns -----------------------------------------------------------------

using case_names::operator<<;

// One row of the parameter table: key columns, the request options to set and the expected order.
// For ids {2, 1} the second row has moved to the top.
struct Sort_Case
{
    // Becomes the test name once spaces and signs are replaced, so two cases must still differ in
    // their letters, digits or length after that.
    const char* what;
    std::vector<Key_Column> keys; // at positions 1, 2, ...
    // 1 for ascending, 0 for descending; it applies to every key of the case.
    int16_t ascending;
    int16_t ignore_case;
    int16_t trim;
    // What a factor is sorted by: 0 the level numbers, 1 the level values, 2 the labels.
    int32_t factor_mode;
    Numbers ids; // where the rows went
};

class Sort_Cases : public Sort_Test, public ::testing::WithParamInterface<Sort_Case>
{
};

// Sorts by all key columns of the case, in the order they were added, and reads the id column
// back. An empty message list is also required, since a sort that succeeds must not report
// anything.
TEST_P(Sort_Cases, RowsEndInKeyOrder)
{
    const Sort_Case& c = GetParam();
    Sheet* sheet = Sheet_With(c.keys);
    std::vector<int32_t> positions;
    for (std::size_t k = 0; k < c.keys.size(); ++k)
        positions.push_back(static_cast<int32_t>(k) + 1);
    Sort_Request request = Request(sheet, positions, c.ascending);
    request.ignore_case = c.ignore_case;
    request.trim = c.trim;
    request.factor_mode = c.factor_mode;
    ASSERT_EQ(Sort_on_Column(&request, 1), 1);
    EXPECT_EQ(Numbers_Of(sheet->last_column), c.ids);
    EXPECT_TRUE(shell.messages.empty());
}

Key_Column Nums(Numbers numbers)
{
    Key_Column key;
    key.numbers = std::move(numbers);
    return key;
}

Key_Column Texts(Strings texts, bool long_text = false)
{
    Key_Column key;
    key.texts = std::move(texts);
    key.long_text = long_text;
    return key;
}

// `cells` holds level numbers from 1, while `values` and `labels` are listed by level. With cells
// {3, 1, 2} and labels {c, a, b} the rows read b, c, a.
Key_Column Factor(Numbers cells, int32_t levels, Numbers values, Strings labels)
{
    Key_Column key;
    key.numbers = std::move(cells);
    key.levels = levels;
    key.level_values = std::move(values);
    key.labels = std::move(labels);
    return key;
}

// Ties keep their original order in both directions. In "two keys descending" rows 1, 3 and 5 have
// A = 2 with B = 5, 5, 4, so they come out as 1, 3, 5, followed by rows 2 and 4 with B = 3 and 1.
// Leading spaces count unless trimmed: "  b", " c", "a" is the byte order, giving {1, 3, 2}, while
// trimming gives a, b, c and so {2, 1, 3}. In "nine keys" the first eight are equal, so the order
// shows that the ninth is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sort_Cases,
    ::testing::Values(
        // Equal A are ordered by B; rows 1 and 3 are equal on both and keep their order.
        Sort_Case{"two keys", {Nums({2, 1, 2, 1, 2}), Nums({5, 3, 5, 1, 4})}, 1, 0, 0, 0, {4, 2, 5, 1, 3}},
        Sort_Case{"two keys descending",
                  {Nums({2, 1, 2, 1, 2}), Nums({5, 3, 5, 1, 4})},
                  0,
                  0,
                  0,
                  0,
                  {1, 3, 5, 2, 4}},
        Sort_Case{"missing values first", {Nums({3, MISSING, 1, MISSING})}, 1, 0, 0, 0, {2, 4, 3, 1}},
        Sort_Case{
            "missing values last descending", {Nums({3, MISSING, 1, MISSING})}, 0, 0, 0, 0, {1, 3, 2, 4}},
        Sort_Case{"case-free, equal texts in order", {Texts({"b", "A", "a"})}, 1, 1, 0, 0, {2, 3, 1}},
        Sort_Case{"byte order", {Texts({"b", "A", "a"})}, 1, 0, 0, 0, {2, 3, 1}},
        Sort_Case{"capital before small in byte order", {Texts({"a", "B"})}, 1, 0, 0, 0, {2, 1}},
        Sort_Case{"capital after small without case", {Texts({"a", "B"})}, 1, 1, 0, 0, {1, 2}},
        Sort_Case{
            "accented letters fold", {Texts({"\xC3\xA9mile", "Zed", "\xC3\x89mile"})}, 1, 1, 0, 0, {2, 1, 3}},
        Sort_Case{"accented letters by bytes",
                  {Texts({"\xC3\xA9mile", "Zed", "\xC3\x89mile"})},
                  1,
                  0,
                  0,
                  0,
                  {2, 3, 1}},
        Sort_Case{"texts past the prefix",
                  {Texts({"plotnumber10", "plotnumber02", "plotnumber1", "plotnumber"})},
                  1,
                  0,
                  0,
                  0,
                  {4, 2, 3, 1}},
        Sort_Case{"shared start, then more than a prefix",
                  {Texts({"Line 123456789b", "Line 123456789a", "Line 2"})},
                  1,
                  0,
                  0,
                  0,
                  {2, 1, 3}},
        Sort_Case{"texts descending", {Texts({"plotnumber10", "b", "plotnumber1"})}, 0, 0, 0, 0, {1, 3, 2}},
        Sort_Case{"long texts",
                  {Texts({std::string(200, 'x') + "b", std::string(200, 'x') + "a", ""}, true)},
                  1,
                  0,
                  0,
                  0,
                  {3, 2, 1}},
        Sort_Case{"cell texts cut at 90 characters",
                  {Texts({std::string(90, 'q') + "b", std::string(90, 'q') + "a"}), Nums({2, 1})},
                  1,
                  0,
                  0,
                  0,
                  {2, 1}},
        Sort_Case{"trimmed texts", {Texts({"  b", "a", " c"})}, 1, 0, 1, 0, {2, 1, 3}},
        Sort_Case{"untrimmed texts", {Texts({"  b", "a", " c"})}, 1, 0, 0, 0, {1, 3, 2}},
        // Cells 3, 1, 2 of levels with labels c, a, b (cell 3 is "b") and values 30, 10, 20.
        Sort_Case{
            "factor by labels", {Factor({3, 1, 2}, 3, {30, 10, 20}, {"c", "a", "b"})}, 1, 0, 0, 2, {3, 1, 2}},
        Sort_Case{"factor by level numbers",
                  {Factor({3, 1, 2}, 3, {30, 10, 20}, {"c", "a", "b"})},
                  1,
                  0,
                  0,
                  0,
                  {2, 3, 1}},
        Sort_Case{"factor by level values",
                  {Factor({3, 1, 2}, 3, {30, 10, 20}, {"c", "a", "b"})},
                  1,
                  0,
                  0,
                  1,
                  {3, 1, 2}},
        Sort_Case{"missing level has an empty label",
                  {Factor({2, MISSING, 1}, 2, {}, {"b", "a"})},
                  1,
                  0,
                  0,
                  2,
                  {2, 1, 3}},
        Sort_Case{"nine keys",
                  {Nums({1, 1}), Nums({1, 1}), Nums({1, 1}), Nums({1, 1}), Nums({1, 1}), Nums({1, 1}),
                   Nums({1, 1}), Nums({1, 1}), Nums({2, 1})},
                  1,
                  0,
                  0,
                  0,
                  {2, 1}}),
    [](const ::testing::TestParamInfo<Sort_Case>& param_info)
    {
        // GoogleTest allows letters, digits and underscores in a parameter name, so "two keys"
        // becomes "two_keys".
        std::string name = param_info.param.what;
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can have.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Rows 1 and 3 are selected and have keys 3 and 1, so they sort to 3, 1. Rows 2 and 4 keep their
// own order although their keys are 0 and 5, and the whole group goes behind or in front depending
// on `unselected_first`.
TEST_F(Sort_Test, SelectedRowsOnlyAreOrderedAndTheOthersGoAfterOrBefore)
{
    for (const int16_t unselected_first : {0, 1})
    {
        Sheet* sheet = Sheet_With({Nums({3, 0, 1, 5})});
        const int16_t selected[] = {1, 0, 1, 0};
        int32_t row = 0;
        for (Row_Record* record = sheet->first_row; record; record = record->next)
            record->selected = selected[row++];
        sheet->selection_mode = SELECT_ROWS;
        Sort_Request request = Request(sheet, {1});
        request.selected_only = 1;
        request.selected_value = 1;
        request.unselected_first = unselected_first;
        ASSERT_EQ(Sort_on_Column(&request, 1), 1);
        EXPECT_EQ(Numbers_Of(sheet->last_column),
                  unselected_first ? (Numbers{2, 4, 3, 1}) : (Numbers{3, 1, 2, 4}));
        // A sort that moved rows leaves none of them selected. One that moves nothing keeps the
        // selection, as OrderThatMovesNoRowChangesNothing checks.
        for (Row_Record* record = sheet->first_row; record; record = record->next)
            EXPECT_EQ(record->selected, 0);
    }
}

// The last row has the smallest key, -5, and would come first in an ordinary sheet. As a margin
// row it stays at the end while keys 3, 1, 2 above it are ordered to rows 2, 3, 1.
TEST_F(Sort_Test, TableWithMarginsKeepsItsLastRow)
{
    Sheet* sheet = Sheet_With({Nums({3, 1, 2, -5})});
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 1;
    sheet->has_margins = 1;
    Sort_Request request = Request(sheet, {1});
    ASSERT_EQ(Sort_on_Column(&request, 1), 1);
    EXPECT_EQ(Numbers_Of(sheet->last_column), (Numbers{2, 3, 1, 4}));
}

// Attaches something to several rows, sorts, checks that each item went along with its row, then
// undoes the sort and checks that each is back. The undo works from the order column kept by the
// sort, so this also tests that the two agree on its direction.
TEST_F(Sort_Test, NotesColoursAndSavedRestrictionsFollowTheirRowsAndUndoPutsThemBack)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Rows(sheet, 4);
    Column* key = Add_Column(sheet, COLUMN_VARIATE, "A", 4, {30, 10, 40, 20});
    Add_Column(sheet, COLUMN_TEXT, "T", 4);
    const Strings texts = {"thirty", "ten", "forty", "twenty"};
    Cell_Node* node = sheet->last_column->value_first;
    for (const std::string& text : texts)
    {
        std::strcpy(node->value.text, text.c_str());
        node = node->next;
    }
    Set_Displayed_Row_Range(sheet);

    // Row 0 (30) has a note and a colour; row 2 (40) is restricted and coloured red; the saved
    // restriction marks row 3 (20).
    Cell_Note* note = Append_Cell_Note();
    ASSERT_NE(note, nullptr);
    // Window, page, row and column tie the note to the cell; row 0 is the one holding 30, and
    // column 1 is the key column.
    note->book_window = sheet->book->window;
    note->kind = NOTE_CELL;
    note->page = sheet->page_index;
    note->row = 0;
    note->column = 1;
    ASSERT_EQ(Set_Cell_Colour(key, 0, 0x123456, 0x654321), 1);
    Get_Row_Record(sheet, 2)->restricted = 1;
    Get_Row_Record(sheet, 2)->colour = 0xff0000;
    sheet->restricted_count = 1;
    const unsigned char flags[] = {0, 0, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "kept", 4, flags), 1);
    sheet->focus_row = 0;
    // Cleared after the setup, so that the flag tested below can only come from the sort.
    key->changed = 0;

    Sort_Request request = Request(sheet, {1});
    // 0 as the second argument asks for an undo entry, which the second half of the test needs.
    ASSERT_EQ(Sort_on_Column(&request, 0), 1);
    // New order: 10 (old 1), 20 (old 3), 30 (old 0), 40 (old 2).
    EXPECT_EQ(Numbers_Of(key), (Numbers{10, 20, 30, 40}));
    EXPECT_EQ(Texts_Of(sheet->last_column), (Strings{"ten", "twenty", "thirty", "forty"}));
    // The note was on old row 0, whose value 30 is third in the new order, hence row 2. The cell
    // colour and the focus take the same step.
    EXPECT_EQ(Get_Cell_Notes()[0].row, 2);
    EXPECT_EQ(key->colour_count, 1);
    ASSERT_NE(Find_Cell_Colour(key, 2), nullptr);
    EXPECT_EQ(Find_Cell_Colour(key, 2)->text_colour, 0x123456);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Get_Row_Record(sheet, 3)->colour, 0xff0000u);
    // The saved flag was on old row 3 (20), which is now row 1.
    EXPECT_EQ(std::vector<unsigned char>(sheet->saved_restrictions[0].flags,
                                         sheet->saved_restrictions[0].flags + 4),
              (std::vector<unsigned char>{0, 1, 0, 0}));
    EXPECT_EQ(sheet->focus_row, 2) << "the focus follows its row";
    EXPECT_EQ(key->changed, 1);

    const Column* kept = Newest_Sort_Entry(sheet);
    ASSERT_NE(kept, nullptr);
    // Entry i is the old row, from 0, that is now at row i: the new first row was row 1, the
    // second was row 3, and so on.
    EXPECT_EQ(Numbers_Of(kept), (Numbers{1, 3, 0, 2}));
    EXPECT_EQ(sheet->column_count, 2) << "the kept column is not one of the sheet's";

    // Reads the kept order backwards: new row 0 returns to row 1, new row 1 to row 3, new row 2 to
    // row 0 and new row 3 to row 2.
    ASSERT_EQ(Undo_Sort(sheet, kept), 1);
    EXPECT_EQ(Numbers_Of(key), (Numbers{30, 10, 40, 20}));
    EXPECT_EQ(Texts_Of(sheet->last_column), texts);
    EXPECT_EQ(Get_Cell_Notes()[0].row, 0);
    EXPECT_NE(Find_Cell_Colour(key, 0), nullptr);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(Get_Row_Record(sheet, 2)->colour, 0xff0000u);
    EXPECT_EQ(std::vector<unsigned char>(sheet->saved_restrictions[0].flags,
                                         sheet->saved_restrictions[0].flags + 4),
              (std::vector<unsigned char>(flags, flags + 4)));
    EXPECT_EQ(sheet->focus_row, 0);
    // The note list is not part of a sheet, and the tests read its first entry, so a note left
    // here could be seen by a later test.
    Free_Cell_Note_List();
}

// Keys 1, 2, 2 are already in order, and the tie keeps its place, so the sort succeeds without
// touching the changed flags, the selection or the undo ring. An unstable order would swap rows 2
// and 3 and fail here.
TEST_F(Sort_Test, OrderThatMovesNoRowChangesNothing)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Rows(sheet, 3);
    Column* key = Add_Column(sheet, COLUMN_VARIATE, "A", 3, {1, 2, 2});
    key->changed = 0;
    sheet->modified = 0;
    Get_Row_Record(sheet, 1)->selected = 1;
    const int32_t newest = sheet->undo_newest;
    Sort_Request request = Request(sheet, {1});
    ASSERT_EQ(Sort_on_Column(&request, 0), 1);
    EXPECT_EQ(key->changed, 0);
    EXPECT_EQ(sheet->modified, 0);
    EXPECT_EQ(Get_Row_Record(sheet, 1)->selected, 1);
    EXPECT_EQ(sheet->undo_newest, newest) << "no undo entry";
}

// Asking for no undo is honoured when the redo option is off. With the option on, the sort records
// its entry all the same.
TEST_F(Sort_Test, SortWithoutUndoLeavesNoEntryAndRedoOptionStillRecords)
{
    for (const bool redo : {false, true})
    {
        Sheet* sheet = New_Window_Sheet(3000, redo);
        ASSERT_NE(sheet, nullptr);
        Give_Rows(sheet, 2);
        Add_Column(sheet, COLUMN_VARIATE, "A", 2, {2, 1});
        Sort_Request request = Request(sheet, {1});
        ASSERT_EQ(Sort_on_Column(&request, 1), 1);
        EXPECT_EQ(Newest_Sort_Entry(sheet) != nullptr, redo);
    }
}

// A refused sort returns 0 with a message and must leave the id column unchanged. Two requests
// return 1 and yet move nothing: one without keys and one on a sheet of scalars.
TEST_F(Sort_Test, RefusalsLeaveTheSheetAsItWas)
{
    EXPECT_EQ(Sort_on_Column(nullptr, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Error in Sort on Column: null sheet pointer."));

    Sheet* sheet = Sheet_With({Nums({2, 1})});
    Sort_Request request = Request(sheet, {1});
    request.key_count = 0;
    EXPECT_EQ(Sort_on_Column(&request, 1), 1) << "no keys";

    // Position 1 is valid and position 7 does not exist. One bad key refuses the whole request,
    // and the ids still read 1, 2 because no row was moved for the good one.
    request = Request(sheet, {1, 7});
    EXPECT_EQ(Sort_on_Column(&request, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: null column pointer in Sort on Column."));
    EXPECT_EQ(Numbers_Of(sheet->last_column), (Numbers{1, 2}));

    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    request = Request(sheet, {1});
    EXPECT_EQ(Sort_on_Column(&request, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Sorting of symmetric matrices not supported."));
    // The key is 2, 1, so an actual sort would turn the ids into 2, 1. They stay 1, 2 although the
    // call reports success.
    sheet->sheet_type = SHEET_SCALARS;
    EXPECT_EQ(Sort_on_Column(&request, 1), 1);
    EXPECT_EQ(Numbers_Of(sheet->last_column), (Numbers{1, 2}));
    sheet->sheet_type = SHEET_VECTOR;

    // One cell against two rows in the other columns. This column is now the last one, so the ids
    // are read from `previous` below.
    Add_Column(sheet, COLUMN_VARIATE, "short", 1);
    EXPECT_EQ(Sort_on_Column(&request, 1), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Cannot sort the data on this sheet as columns are not all the same length."));
    EXPECT_EQ(Numbers_Of(sheet->last_column->previous), (Numbers{1, 2}));

    // The bound is checked before any row is looked at.
    Sheet* big = New_Sheet();
    // Just the count is raised; no such rows exist, so a sort that walked them before checking the
    // bound would go wrong.
    big->row_count = 8000000;
    Sort_Request big_request = Request(big, {0});
    EXPECT_EQ(Sort_on_Column(&big_request, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Cannot sort as there are too many elements to successfully sort."));
    // Back to no rows, so that nothing later relies on rows the sheet does not have.
    big->row_count = 0;
}

// Lets the sort run out of memory after 0 to 5 successful allocations. Each round must end in one
// of two states: refused with the ids at 1, 2, 3, or fully sorted with b, a, c giving 2, 1, 3. A
// half-moved sheet fits neither.
TEST_F(Sort_Test, FailedMemoryLeavesTheRowsAlone)
{
    for (long successes : {0L, 1L, 2L, 3L, 4L, 5L})
    {
        Sheet* sheet = Sheet_With({Texts({"b", "a", "c"}, true)});
        Sort_Request request = Request(sheet, {1});
        request.trim = 1; // the trimmed copies take one more block
        // Set after the sheet and request are built, so the allocations counted are those of the
        // sort.
        platform::MemFailAfter(successes);
        const int result = Sort_on_Column(&request, 1);
        // -1 turns the failures off again; the next round has to allocate a sheet of its own.
        platform::MemFailAfter(-1);
        if (result == 0)
        {
            EXPECT_EQ(Numbers_Of(sheet->last_column), (Numbers{1, 2, 3})) << successes;
            EXPECT_TRUE(shell.Saw_Message("Application error.\nPlease save work and exit."));
        }
        else
            EXPECT_EQ(Numbers_Of(sheet->last_column), (Numbers{2, 1, 3})) << successes;
    }
}

// Sorts the first page twice, with the pages unlinked and then linked. The second page must keep
// its order the first time and take on the order of the first page the second time.
TEST_F(Sort_Test, PagesThatShareTheirRowsAreReorderedAlike)
{
    Book* book = Allocate_Book();
    ASSERT_NE(book, nullptr);
    // A local variable whose address serves as the window handle. The book is entered under it in
    // the shell's map, and the handle is cleared at the end of the test, before the variable goes
    // out of scope.
    int window = 0;
    book->window = &window;
    shell.window_books[book->window] = book;
    auto page = [&](const Numbers& values)
    {
        Sheet* sheet = New_Window_Page(book);
        // The conditional keeps a failed allocation from being dereferenced in this check.
        EXPECT_EQ(sheet ? sheet->book : nullptr, book);
        Give_Rows(sheet, 3);
        Add_Column(sheet, COLUMN_VARIATE, "v", 3, values);
        return sheet;
    };
    Sheet* first = page({2, 3, 1});
    Sheet* second = page({20, 30, 10});
    ASSERT_EQ(book->page_count, 2);
    Sort_Request request = Request(first, {1});
    book->pages_linked = 0;
    ASSERT_EQ(Sort_on_Column(&request, 1), 1);
    EXPECT_EQ(Numbers_Of(second->last_column), (Numbers{20, 30, 10})) << "pages of their own";
    // The first sort left this page at 1, 2, 3, and sorting that again would move no row. Putting
    // 2, 3, 1 back gives the linked sort an order to pass on: rows 3, 1, 2, which turns 20, 30, 10
    // into 10, 20, 30.
    Numbers values = {2, 3, 1};
    Cell_Node* node = first->first_column->next->value_first;
    for (const double v : values)
    {
        node->value.number = v;
        node = node->next;
    }
    book->pages_linked = 1;
    ASSERT_EQ(Sort_on_Column(&request, 1), 1);
    EXPECT_EQ(Numbers_Of(second->last_column), (Numbers{10, 20, 30}));
    book->window = nullptr;
}

// ---- Comparison routines and case-free texts ------------------------------------------------

TEST(Sort_Compare, RecordsOfDifferentRowsNeverCompareEqual)
{
    // The second field settles equal keys: 0 is before 1, although the third field, 5 against 2,
    // would say the opposite. It is compared the same way in both directions, which is what makes
    // a descending sort stable.
    const Sort_Number_Key a{1.0, 0, 5};
    const Sort_Number_Key b{1.0, 1, 2};
    EXPECT_LT(Compare_Number_Ascending(a, b), 0);
    EXPECT_LT(Compare_Number_Descending(a, b), 0) << "equal keys keep their order descending too";
    EXPECT_GT(Compare_Number_Ascending(b, a), 0);
    // Here the third field is the one that settles a tie, 1 against 0, so x is after y although
    // the last field is the other way round.
    const Sort_Text_Key x{Text_Prefix("same"), "same", 1, 0};
    const Sort_Text_Key y{Text_Prefix("same"), "same", 0, 1};
    EXPECT_GT(Compare_Text_Ascending(x, y), 0);
    EXPECT_GT(Compare_Text_Descending(x, y), 0);
    // The prefix of 0 differs from that of x, yet p is first both ascending and descending. The
    // case-free comparison therefore rests on the folded texts, which are equal, and then on the
    // tie field.
    const Sort_Text_Key p{0, "SAME", 0, 0};
    EXPECT_LT(Compare_Text_NoCase_Ascending(p, x), 0);
    EXPECT_LT(Compare_Text_NoCase_Descending(p, x), 0);

    const double one = 1;
    const double two = 2;
    EXPECT_LT(Compare_Double(&one, &two), 0);
    EXPECT_EQ(Compare_Double(&one, &one), 0);
    // Compare_Label takes pointers to the text pointers, as a qsort callback does. In byte order
    // "a" (0x61) is after "A" (0x41).
    const char* ab = "ab";
    const char* capital = "AB";
    const char* high = "\xC3\xA9";
    EXPECT_GT(Compare_Label(&ab, &capital), 0);
    EXPECT_EQ(Compare_Label_NoCase(&ab, &capital), 0);
    EXPECT_GT(Compare_Label(&high, &ab), 0) << "bytes compare unsigned";
}

TEST(Sort_Compare, CaseFreeTextsFoldUtf8Characters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // Folding goes to small letters: "_" (0x5F) is before "a" (0x61) but would be after "A"
    // (0x41). The signs × and ÷ are 0x20 apart like a capital and its small letter, yet must stay
    // different. A lone byte 0xFF is read as U+00FF, so it equals the two-byte form of ÿ.
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0}, // été, ÉTÉ
        {"\xC5\x93uvre", "\xC5\x92UVRE", 0},           // œuvre, ŒUVRE
        {"\xC3\xBF", "\xC5\xB8", 0},                   // ÿ, Ÿ
        {"_", "a", -1},                                // small letters, as stricmp compares
        {"B", "a", 1},
        {"z", "\xC3\xA9", -1},
        {"\xC3\x97", "\xC3\xB7", -1}, // × and ÷ are no letters
        {"ab", "abc", -1},
        {"\xFF", "\xC3\xBF", 0}, // a byte that is no UTF-8 reads as the character of its value
        {"\xC0", "\xE0", 0},
    };
    for (const Case& c : cases)
    {
        const int result = Compare_Folded_Text(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is compared with the table.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
    // The limit of 2 stops the comparison before X and y, which differ.
    EXPECT_EQ(Compare_Folded_Text("abX", "ABy", 2), 0);
    EXPECT_EQ(Same_Folded_Start("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89 indien", 3), 1);
    // The limit of 4 reaches past "Mar", so its end is compared with the C of "MARCH" and they
    // differ. "May" and "MAY" end at the same place and match.
    EXPECT_EQ(Same_Folded_Start("Mar", "MARCH", 4), 0);
    EXPECT_EQ(Same_Folded_Start("May", "MAY", 4), 1);
}

// ---- Standard label orders ------------------------------------------------------------------

class Label_Order_Test : public Sort_Test
{
protected:
    Column* Labelled(Sheet* sheet, Numbers cells, Strings labels)
    {
        return Add_Key(sheet, Factor(std::move(cells), static_cast<int32_t>(labels.size()), {}, labels),
                       static_cast<int32_t>(cells.size()));
    }
    // Returns, for each new level position, the old level index counted from 0: {1, 2, 0} puts the
    // second level first. `start` is the place in the standard list, also from 0, where the order
    // begins.
    static std::vector<int32_t> Order(Column* column, int32_t order, int32_t start, int16_t ascending = 1)
    {
        // -1 is no level index, so an entry that was left unwritten shows up in the comparison.
        std::vector<int32_t> out(static_cast<std::size_t>(column->nlevels), -1);
        EXPECT_EQ(Reorder_By_Label_Order(column, order, start, ascending, out.data()), 1);
        return out;
    }
};

// Tests orders that come from a list of names, from numbers at the end or the start of a label,
// and from the user's own list. Labels are compared without regard to case, and those that match
// the same entry keep their order.
TEST_F(Label_Order_Test, ListsOrderTheLabels)
{
    Sheet* sheet = New_Rows_Sheet(3);
    Column* months = Labelled(sheet, {1, 2, 3}, {"Mar", "Jan", "Feb"});
    EXPECT_EQ(Matches_Label_Order(months, 2), 1);
    EXPECT_EQ(Order(months, 2, 0), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(Order(months, 2, 1), (std::vector<int32_t>{2, 0, 1})) << "from February: Feb, Mar, Jan";

    Column* plots = Labelled(sheet, {1, 2, 3}, {"plot2", "plot10", "plot1"});
    EXPECT_EQ(Order(plots, 8, 0), (std::vector<int32_t>{2, 0, 1})) << "plot1, plot2, plot10";
    // The leading numbers are 10, 9 and 100, so the order is 9a, 10b, 100; as plain text "100"
    // would be first.
    Column* leading = Labelled(sheet, {1, 2, 3}, {"10b", "9a", "100"});
    EXPECT_EQ(Order(leading, 9, 0), (std::vector<int32_t>{1, 0, 2}));

    // Unmatched labels follow the matched ones in their order.
    Column* seasons = Labelled(sheet, {1, 2, 3}, {"autumn", "Lunch", "WINTER"});
    // One label outside the list is enough for no match, but the reordering still works: WINTER,
    // autumn, then Lunch.
    EXPECT_EQ(Matches_Label_Order(seasons, 4), 0);
    EXPECT_EQ(Order(seasons, 4, 0), (std::vector<int32_t>{2, 0, 1}));

    // The user's list, matched without regard to case on UTF-8 characters.
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    options->label_order_count = 2;
    std::strcpy(options->label_order[0], "\xC3\x89t\xC3\xA9");
    std::strcpy(options->label_order[1], "Hiver");
    Column* user = Labelled(sheet, {1, 2, 3}, {"hiver", "\xC3\xA9t\xC3\xA9", "HIVER"});
    EXPECT_EQ(Matches_Label_Order(user, 5), 1);
    // The list has Été before Hiver, so level 1 is first. "hiver" and "HIVER" both match the
    // second entry and follow as 0, 2.
    EXPECT_EQ(Order(user, 5, 0), (std::vector<int32_t>{1, 0, 2}));
}

// Level a occurs once, b three times and c twice, so ascending gives a, c, b and descending b, c,
// a.
TEST_F(Label_Order_Test, FrequencyPutsTheMostFrequentLastAndStartIsChecked)
{
    Sheet* sheet = New_Rows_Sheet(6);
    Column* column = Labelled(sheet, {1, 2, 2, 2, 3, 3}, {"a", "b", "c"});
    EXPECT_EQ(Matches_Label_Order(column, 11), 1);
    EXPECT_EQ(Order(column, 11, 0), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(Order(column, 11, 0, 0), (std::vector<int32_t>{1, 2, 0}));

    std::vector<int32_t> out(3);
    // Starts count from 0, so 12 is one past December and is refused.
    EXPECT_EQ(Reorder_By_Label_Order(column, 2, 12, 1, out.data()), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Starting position out of range in Factor label sort"));
}

// ---- Tables re-sorted after their levels were reordered -------------------------------------

TEST_F(Sort_Test, ReorderingTheLevelsOfATableFactorResortsItsRows)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Rows(sheet, 4);
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 1;
    sheet->has_margins = 1;
    // A classifying factor of three levels with its margin row (level 4) and a body column.
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "F", 4, {1, 2, 3, 4});
    // Three levels, although the last cell holds 4: that number marks the margin row and has no
    // label.
    factor->nlevels = 3;
    ASSERT_EQ(Install_Labels(factor, {"x", "y", "z"}), 1);
    Column* body = Add_Column(sheet, COLUMN_TABLE_BODY, "B", 4, {10, 20, 30, 60});
    const int32_t order[] = {2, 0, 1}; // z, x, y
    ASSERT_EQ(Reorder_Factor_Levels(factor, order), 1);
    EXPECT_EQ(Read_Labels(factor), (Strings{"z", "x", "y"}));
    // The reordering first renumbers the cells to 2, 3, 1, 4, because x is now the second level, y
    // the third and z the first. The sort that follows brings them back to 1, 2, 3, 4 and takes
    // the body cells along.
    EXPECT_EQ(Numbers_Of(factor), (Numbers{1, 2, 3, 4}));
    EXPECT_EQ(Numbers_Of(body), (Numbers{30, 10, 20, 60})) << "rows follow the new level order, margin last";
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);

    // The sort is part of the reordering's undo group.
    bool sorted = false;
    // Walks the undo ring from the newest entry to older ones, stepping from index 0 to the last
    // slot.
    for (int32_t i = sheet->undo_newest; i != sheet->undo_oldest; i = i == 0 ? sheet->undo_size - 1 : i - 1)
    {
        const Undo_Entry& entry = sheet->undo_ring[i];
        if (entry.action == UNDO_SORT)
        {
            sorted = true;
            // Old rows 2, 0, 1 in their new places, with the margin row 3 still last.
            EXPECT_EQ(Numbers_Of(entry.subject.column), (Numbers{2, 0, 1, 3}));
        }
        // Going backwards, the opening mark is the last entry of the group; anything older belongs
        // to another action.
        if (entry.action == UNDO_GROUP_OPEN)
            break;
    }
    EXPECT_TRUE(sorted);
}

} // namespace
