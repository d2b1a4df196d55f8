/*
 * Turns a vector sheet, or each page of a Book, into a table whose rows are the combinations of
 * its classifying factors. Vector_to_Table first walks the data columns, making them classifying
 * factors or body columns and noting their old state, so that Undo_Walk can unwind a refusal or a
 * cancel. Rows are touched only after that: sorted, thinned to one per combination, then filled
 * up. The sheet type switches between table and vector on the way, because row operations treat
 * the two differently. Vector_Book_to_Tabbed_Table repeats this page by page and then adds the tab
 * factor.
 */
#include "sheet/model/tables/vector_to_table.h"

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_conversions.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int32_t MAX_WAYS = 9;
constexpr int64_t REBUILD_IN_PLACE = 9999999;
constexpr int RESTRICTION_REMOVE = 10;

// An entry is taken before its column is touched, so a column whose conversion fails is in the
// list as well.
struct Walked
{
    Column* column;
    int32_t old_type;
    int32_t old_text_limit; // the rebuilds on the way apply the entry-length rule anew
};

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

// The rebuild is a move to the position the column already has, with refresh_mark set only for the
// length of that call.
void Rebuild_In_Place(Sheet* sheet, Column* column)
{
    column->refresh_mark = REBUILD_IN_PLACE;
    move_column(sheet, column->position, column->position, nullptr);
    column->refresh_mark = 0;
}

// The labels of the rows become the first classifying factor at position 1.
bool Labels_To_First_Factor(Sheet* sheet, Column* column)
{
    if (Check_Sheet_Protection(sheet) || column->is_protected)
        return false;
    // The undo entry has to come before the conversion, while the column still has its old type.
    if (sheet->undo_size > 0 && sheet->undo_ring)
        Record_Undo(sheet, UNDO_TYPE, column);
    const int16_t sort = Get_Spreadsheet_Options()->sort_levels;
    bool done = false;
    switch (column->column_type)
    {
    case COLUMN_TEXT:
        done = Text_to_Factor(column, 0, 1, sort, 0) != 0;
        break;
    case COLUMN_UNIT_NUMBER:
        // Unit numbers need two conversions, and the second runs only when the first has
        // succeeded.
        done = Numeric_Units_to_Variate(column) && Variate_to_Factor(column, 1, sort, -1, 0);
        break;
    case COLUMN_UNIT_TEXT:
        done = Text_Units_to_Text(column) && Text_to_Factor(column, 0, 1, sort, 0);
        break;
    default:
        break;
    }
    if (!done)
        return false;
    if (column->position != 1)
        move_column(sheet, column->position, 1, nullptr);
    // Two label columns: the one at position 0 and the new factor at position 1.
    sheet->label_column_count = 2;
    Rebuild_In_Place(sheet, column);
    return true;
}

// "Unable to convert sheet to table": the walk is undone column by column.
void Undo_Walk(Sheet* sheet, const std::vector<Walked>& walked, int32_t table_kind)
{
    // The sheet is a vector again before any column is handled, so the rebuilds and type changes
    // below run on a vector sheet.
    sheet->sheet_type = SHEET_VECTOR;
    sheet->table_kind = table_kind;
    sheet->label_column_count = 1;
    sheet->tables_in_columns = 0;
    for (const Walked& step : walked)
    {
        Column* column = step.column;
        // What the column is now decides the way back. A text that became a factor goes from
        // factor to text, a factor that became a body column goes through variate to factor, and a
        // column not yet converted matches neither branch.
        if (column->column_type == COLUMN_FACTOR)
        {
            Rebuild_In_Place(sheet, column);
            if (step.old_type != COLUMN_FACTOR)
                Change_Column_Type(column, COLUMN_FACTOR, step.old_type, 0, 1,
                                   Get_Spreadsheet_Options()->sort_levels, -1);
        }
        else if (column->column_type == COLUMN_TABLE_BODY || column->column_type == COLUMN_MARGIN)
        {
            column->column_type = COLUMN_VARIATE;
            if (step.old_type != COLUMN_VARIATE)
                Change_Column_Type(column, COLUMN_VARIATE, step.old_type, 0, 1,
                                   Get_Spreadsheet_Options()->sort_levels, -1);
        }
        if (column->text_limit != step.old_text_limit)
        {
            column->text_limit = step.old_text_limit;
            Get_Spreadsheet_Shell().Set_Grid_Text_Limit(column);
        }
    }
}

// The row's level of a factor (0 when missing).
int32_t Level_At(Column* factor, int32_t row)
{
    const Cell_Node* node = Get_Row_Pointer(factor, row);
    // The negated test also turns away a NaN, which fails every comparison. Levels count from 1,
    // so 0 is free to mean none.
    if (!node || !(node->value.number >= 1))
        return 0;
    return static_cast<int32_t>(node->value.number);
}

bool Sort_By(Sheet* sheet, const std::vector<Column*>& factors)
{
    Sort_Request request{};
    request.sheet = sheet;
    request.ascending = 1;
    request.key_count = static_cast<int32_t>(factors.size());
    for (std::size_t i = 0; i < factors.size() && i < SORT_KEY_LIMIT; ++i)
        request.key_columns[i] = factors[i]->position;
    // The sort runs on a vector sheet, and the old type comes back whether or not it worked.
    const int32_t type = sheet->sheet_type;
    sheet->sheet_type = SHEET_VECTOR;
    const int done = Sort_on_Column(&request, 0);
    sheet->sheet_type = type;
    return done != 0;
}

// Rows without a level of every factor, and the second and later rows of a combination, go.
void Delete_Repeated_Rows(Sheet* sheet, const std::vector<Column*>& factors)
{
    // Only the last kept row is compared, so the rows must already be sorted by these factors.
    // Levels (1,1), (1,1), (1,2) keep the first and third rows.
    std::vector<int32_t> previous;
    for (int32_t row = 0; row < sheet->row_count;)
    {
        std::vector<int32_t> levels;
        bool missing = false;
        for (Column* factor : factors)
        {
            levels.push_back(Level_At(factor, row));
            missing = missing || levels.back() < 1;
        }
        if (missing || levels == previous)
        {
            // The next row moves up into this index, so row stays. A failed deletion must end the
            // loop, which would otherwise try the same row for ever.
            if (!Delete_Row(sheet, row, 0, 0, 0, 1))
                return;
            continue;
        }
        previous = levels;
        ++row;
    }
}

// Every combination of levels that no row holds gets a row of its own.
void Complete_Combinations(Sheet* sheet, const std::vector<Column*>& factors)
{
    int64_t product = 1;
    for (Column* factor : factors)
        product *= std::max(factor->nlevels, 1);
    // With repeats and unused levels gone, as many rows as combinations means that none is
    // missing, and a single factor has a row for each level.
    if (factors.size() < 2 || product == sheet->row_count)
        return;
    std::vector<int32_t> displays;
    for (Column* factor : factors)
    {
        // The combinations are typed in as level numbers, so the factors must show ordinals for 2
        // to mean the second level and not a value or label.
        displays.push_back(factor->level_display);
        factor->level_display = LEVELS_ORDINALS;
    }
    std::vector<int32_t> combination(factors.size(), 1);
    int32_t row = 0;
    for (int64_t n = 0; n < product; ++n)
    {
        // The row index moves on only when its row holds the current combination. With two factors
        // of two levels and rows (1,1) and (2,2), the rows (1,2) and (2,1) are appended, and (2,2)
        // then matches the second row. Appending at the end leaves the rows still to be compared
        // in place.
        bool present = row < sheet->row_count;
        for (std::size_t f = 0; f < factors.size() && present; ++f)
            present = Level_At(factors[f], row) == combination[f];
        if (present)
            ++row;
        else if (Insert_Rows(sheet, sheet->row_count, 1, 0, 0, 0))
            for (std::size_t f = 0; f < factors.size(); ++f)
            {
                char text[24];
                std::snprintf(text, sizeof text, "%g", static_cast<double>(combination[f]));
                Enter_Cell_Text(factors[f], sheet->row_count - 1, text, 1);
            }
        // The last factor runs fastest.
        for (std::size_t f = factors.size(); f-- > 0;)
        {
            // This carries as in counting: with 2 and 3 levels, (1,3) would become (1,4), so the
            // last place falls back to 1 and the first rises, giving (2,1).
            if (++combination[f] <= std::max(factors[f]->nlevels, 1))
                break;
            combination[f] = 1;
        }
    }
    for (std::size_t f = 0; f < factors.size(); ++f)
        factors[f]->level_display = displays[f];
    // The appended rows stand at the end until this sort brings them to their places.
    Sort_By(sheet, factors);
}

} // namespace

int Vector_to_Table(Sheet* sheet, const char* name, int32_t ways, int32_t shape, int16_t ask)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_VECTOR || ways < 0 || ways > MAX_WAYS)
        return 0;
    // Texts name the rows only: the first data column, and one text column at most.
    int32_t texts = 0;
    bool any_text = false;
    Column* first_data = sheet->first_column ? sheet->first_column->next : nullptr;
    for (Column* column = first_data; column; column = column->next)
    {
        any_text = any_text || Is_Text_Kind(column->column_type);
        texts += column->column_type == COLUMN_TEXT ? 1 : 0;
    }
    // This refusal comes before the first change, so nothing has to be undone.
    if (any_text && (!first_data || !Is_Text_Kind(first_data->column_type) || texts > 1))
        return 0;

    sheet->sheet_type = SHEET_TABLE;
    // Texts name the rows from the start: a table of numbered headings would number the body
    // columns' names over while its factors are rebuilt.
    const int32_t old_kind = sheet->table_kind;
    sheet->table_kind = 2;
    const bool in_columns = shape == 1;
    sheet->tables_in_columns = in_columns ? 1 : 0;
    // Three ways give two classifying factors in one table, as the body columns supply the third,
    // and three for tables in columns.
    const int32_t classifying = in_columns ? ways : std::max(ways - 1, 1);
    std::vector<Walked> walked;
    std::vector<Column*> factors;
    int32_t index = 0;
    for (Column* column = first_data; column; column = column->next, ++index)
    {
        walked.push_back({column, column->column_type, column->text_limit});
        switch (column->column_type)
        {
        case COLUMN_FACTOR:
            // The index counts data columns, not factors, so classifying factors must stand in
            // front. For three ways, the columns factor, variate, factor leave one classifying
            // factor, and the shortage is caught after the loop.
            if ((ways == 1 && index == 0) || index < classifying)
            {
                sheet->label_column_count = column->position + 1;
                Rebuild_In_Place(sheet, column);
                factors.push_back(column);
            }
            else
            {
                Factor_to_Variate(column, column->level_display == LEVELS_VALUES ? 1 : 0);
                column->column_type = COLUMN_TABLE_BODY;
            }
            break;
        case COLUMN_TEXT:
        case COLUMN_UNIT_NUMBER:
        case COLUMN_UNIT_TEXT:
            // Unit numbers pass the text test above, so one that is not the first data column is
            // refused here, after earlier columns may have been converted.
            if (index != 0 || !Labels_To_First_Factor(sheet, column))
            {
                Undo_Walk(sheet, walked, old_kind);
                return 0;
            }
            factors.push_back(column);
            break;
        case COLUMN_VARIATE:
            column->column_type = COLUMN_TABLE_BODY;
            break;
        default:
            break;
        }
        if (column->calculation)
            Drop_Calculation(column);
        // Here each body column is a table of its own and needs a legal name. In a single table of
        // more ways the columns are levels, and their names stay as they are to become labels.
        if (ways == 1 || in_columns)
        {
            Make_Legal_Name(column->name);
            Set_Column_Changed(column, 1);
        }
    }
    // Below three ways a shortage is accepted: a sheet of variates alone can become a one-way
    // table without a classifying factor.
    if (static_cast<int32_t>(factors.size()) < classifying && ways >= 3)
    {
        Show_Sheet_Message("Unable to convert sheet to table", MESSAGE_ERROR);
        Undo_Walk(sheet, walked, old_kind);
        return 1;
    }
    int64_t product = 1;
    for (Column* factor : factors)
        product *= std::max(factor->nlevels, 1);
    // Without factors the product stays 1, and the row count takes its place so that no question
    // is asked. Factors of 3 and 2 levels have room for 6 rows, so a sheet of 8 asks.
    if (product == 1)
        product = sheet->row_count;
    if (product < sheet->row_count && ask &&
        Ask_Sheet_Question(
            "When converting this sheet to table, rows will be deleted.\nDo you wish to continue?",
            QUESTION_OK_CANCEL, 1) == ANSWER_CANCEL)
    {
        // Cancel keeps every row: the sheet goes back as it was.
        Undo_Walk(sheet, walked, old_kind);
        return 1;
    }
    if (!factors.empty())
    {
        // The rows are sorted, deleted and added as in a vector sheet: a table's row deletion
        // would renumber its classifying factors.
        sheet->sheet_type = SHEET_VECTOR;
        // The order matters: sorting puts repeats side by side, deleting rows can leave levels
        // unused, and removing those levels keeps Complete_Combinations from adding rows for them.
        Sort_By(sheet, factors);
        Delete_Repeated_Rows(sheet, factors);
        for (Column* factor : factors)
        {
            factor->levels_checked = 0;
            Remove_Unused_Levels(factor, nullptr, nullptr, nullptr);
        }
        Complete_Combinations(sheet, factors);
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
        sheet->sheet_type = SHEET_TABLE;
    }
    if (ways > 1)
    {
        int32_t level = 0;
        for (Column* column = first_data; column; column = column->next)
        {
            if (column->column_type == COLUMN_FACTOR && column->position < sheet->label_column_count)
                continue;
            column->level_value = ++level;
            Copy_Bounded_String(column->column_label, sizeof column->column_label, column->name);
        }
        Name_Column_Factor(sheet);
    }
    sheet->table_kind = 2;
    sheet->has_margins = 0;
    sheet->margin_level = 0;
    sheet->table_ways = ways;
    sheet->use_column_labels = 1;
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name ? name : "");
    if (sheet->restriction_active)
        Add_Restriction(sheet, RESTRICTION_REMOVE);
    // Positions start at 0, so the count of label columns is also the position of the first column
    // after them.
    sheet->focus_column = sheet->label_column_count;
    sheet->focus_row = 0;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Vector_Book_to_Tabbed_Table(Book* book, const char* name, int32_t ways, int16_t ask, int16_t legal_labels)
{
    if (!Is_Live_Book(book))
        return 0;
    if (book->page_count < 1 || !book->pages)
        return Make_Tab_Factor(book, legal_labels, name);
    // Every page is tested before the first is converted, so an unsuitable page leaves the whole
    // Book as it was.
    for (int32_t page = 0; page < book->page_count; ++page)
        if (!Is_Live_Sheet(book->pages[page]) || book->pages[page]->sheet_type != SHEET_VECTOR)
            return 0;
    Sheet* first = book->pages[0];
    int32_t factor_columns = 0;
    for (const Column* column = first->first_column; column; column = column->next)
        factor_columns += column->column_type == COLUMN_FACTOR ? 1 : 0;
    ways = std::min(ways, factor_columns + 1);
    std::vector<std::string> factor_names;
    for (int32_t page = 0; page < book->page_count; ++page)
    {
        Sheet* sheet = book->pages[page];
        // Vector_to_Table writes the name it is given into structure_name, so it gets a copy and
        // not the buffer it writes to.
        char structure[sizeof sheet->structure_name];
        Copy_Bounded_String(structure, sizeof structure, sheet->structure_name);
        if (!Vector_to_Table(sheet, structure, ways, 2, page == 0 ? ask : 0))
            return 0;
        // Cancelled, or too few factors for the ways: the page is still a vector sheet.
        if (sheet->sheet_type != SHEET_TABLE)
            return page == 0 ? 1 : 0;
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
        int32_t index = 0;
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr;
             column && column->position < sheet->label_column_count; column = column->next, ++index)
        {
            if (column->column_type != COLUMN_FACTOR)
                continue;
            // The first page supplies the names, and later pages are matched by place. The size
            // test covers a page with more label columns than the first.
            if (page == 0)
                factor_names.emplace_back(column->name);
            else if (index < static_cast<int32_t>(factor_names.size()) &&
                     factor_names[static_cast<std::size_t>(index)] != column->name)
                Rename_Column(column, factor_names[static_cast<std::size_t>(index)].c_str(), 0);
        }
    }
    // The tab factor comes last, once every page is a table.
    return Make_Tab_Factor(book, legal_labels, name);
}
