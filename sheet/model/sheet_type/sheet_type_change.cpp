/*
 * Changes a sheet's type by running a chain of elementary conversions, so that pairs without a
 * direct conversion pass through the types between them. Change_Sheet_Type packs the caller's
 * options into a Request and treats equal types as a rename; otherwise Chain_For picks the steps,
 * and Run_Chain tests squareness and runs them in order on the same sheet. One Request serves the
 * whole chain, so each step takes from it the options it needs. The other pages of a tabbed table
 * are converted after the first page succeeds. A refresh follows the chain and drops the sheet's
 * selection and undo.
 */
#include "sheet/model/sheet_type/sheet_type_change.h"

#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/sheet_type/matrix_conversions.h"
#include "sheet/model/sheet_type/vector_conversions.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_conversions.h"
#include "sheet/model/tables/table_layout.h"
#include "sheet/model/tables/table_ways.h"
#include "sheet/model/tables/vector_to_table.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The elementary steps a chain is made of.
enum Step
{
    VECTOR_TO_MATRIX,
    VECTOR_TO_SYMMETRIC,
    VECTOR_TO_SCALAR,
    VECTOR_TO_TABLE,
    SCALAR_TO_VECTOR,
    MATRIX_TO_VECTOR,
    MATRIX_TO_SYMMETRIC,
    MATRIX_TO_TABLE,
    SYMMETRIC_TO_MATRIX,
    SYMMETRIC_TO_DIAGONAL,
    DIAGONAL_TO_MATRIX,
    TABLE_TO_VECTOR,
    TABLE_TO_MATRIX,
    TABLE_TO_MATRIX_NO_MARGINS,
    TABLE_LAYOUT,
};

// The options of one conversion, passed unchanged to each step. The name is borrowed and must
// outlive the chain.
struct Request
{
    int32_t ways;
    const char* name;
    int16_t keep_margins;
    int32_t shape;
    int16_t tab_flag;
};

// The chain of steps from one type to another, and whether it needs a square sheet.
struct Chain
{
    std::vector<Step> steps;
    enum Square
    {
        ANY,
        SQUARE,      // Can_Be_Symmetric
        ROWS_SQUARE, // as many rows as data columns
    } square = ANY;
    bool known = true;
};

Chain Chain_For(int32_t from, int32_t to)
{
    Chain chain;
    auto set = [&chain](std::vector<Step> steps, Chain::Square square = Chain::ANY)
    {
        chain.steps = std::move(steps);
        chain.square = square;
    };
    // The pair is read as two digits, so matrix (2) to symmetric (3) is 23. This tells pairs apart
    // only while both codes are single digits.
    switch (from * 10 + to)
    {
    case 12:
        set({VECTOR_TO_MATRIX});
        break;
    case 13:
        set({VECTOR_TO_SYMMETRIC}, Chain::SQUARE);
        break;
    // The one step that yields a diagonal matrix starts from a symmetric one, so the chain passes
    // through that type.
    case 14:
        set({VECTOR_TO_SYMMETRIC, SYMMETRIC_TO_DIAGONAL}, Chain::SQUARE);
        break;
    case 15:
        set({VECTOR_TO_TABLE});
        break;
    case 16:
        set({VECTOR_TO_SCALAR});
        break;
    case 21:
        set({MATRIX_TO_VECTOR});
        break;
    case 23:
        set({MATRIX_TO_SYMMETRIC}, Chain::SQUARE);
        break;
    // ROWS_SQUARE counts the data columns beside however many label columns there are, while
    // Can_Be_Symmetric accepts one at most. With 4 rows, column_count 6 and label_column_count 3
    // the sheet passes here (6 - 3 + 1 = 4) but not in case 23.
    case 24:
        set({MATRIX_TO_SYMMETRIC, SYMMETRIC_TO_DIAGONAL}, Chain::ROWS_SQUARE);
        break;
    case 25:
        set({MATRIX_TO_TABLE});
        break;
    case 26:
        set({MATRIX_TO_VECTOR, VECTOR_TO_SCALAR});
        break;
    case 31:
        set({SYMMETRIC_TO_MATRIX, MATRIX_TO_VECTOR});
        break;
    case 32:
        set({SYMMETRIC_TO_MATRIX});
        break;
    case 34:
        set({SYMMETRIC_TO_DIAGONAL});
        break;
    case 35:
        set({SYMMETRIC_TO_MATRIX, MATRIX_TO_TABLE});
        break;
    case 36:
        set({SYMMETRIC_TO_MATRIX, MATRIX_TO_VECTOR, VECTOR_TO_SCALAR});
        break;
    case 41:
        set({DIAGONAL_TO_MATRIX, MATRIX_TO_VECTOR});
        break;
    case 42:
        set({DIAGONAL_TO_MATRIX});
        break;
    case 43:
        set({DIAGONAL_TO_MATRIX, MATRIX_TO_SYMMETRIC});
        break;
    case 45:
        set({DIAGONAL_TO_MATRIX, MATRIX_TO_TABLE});
        break;
    case 46:
        set({DIAGONAL_TO_MATRIX, MATRIX_TO_VECTOR, VECTOR_TO_SCALAR});
        break;
    case 51:
        set({TABLE_TO_VECTOR});
        break;
    case 52:
        set({TABLE_TO_MATRIX});
        break;
    case 53:
        set({TABLE_TO_MATRIX, MATRIX_TO_SYMMETRIC}, Chain::SQUARE);
        break;
    case 54:
        set({TABLE_TO_MATRIX, MATRIX_TO_SYMMETRIC, SYMMETRIC_TO_DIAGONAL}, Chain::SQUARE);
        break;
    // The one equal pair with a chain: a table that stays a table but changes its shape.
    case 55:
        set({TABLE_LAYOUT});
        break;
    // Margins are left out here whatever keep_margins in the request says.
    case 56:
        set({TABLE_TO_MATRIX_NO_MARGINS, MATRIX_TO_VECTOR, VECTOR_TO_SCALAR});
        break;
    case 61:
        set({SCALAR_TO_VECTOR});
        break;
    case 62:
        set({SCALAR_TO_VECTOR, VECTOR_TO_MATRIX});
        break;
    case 63:
        set({SCALAR_TO_VECTOR, VECTOR_TO_SYMMETRIC}, Chain::SQUARE);
        break;
    case 64:
        set({SCALAR_TO_VECTOR, VECTOR_TO_SYMMETRIC, SYMMETRIC_TO_DIAGONAL}, Chain::SQUARE);
        break;
    case 65:
        set({SCALAR_TO_VECTOR, VECTOR_TO_MATRIX, MATRIX_TO_TABLE});
        break;
    default:
        // Equal pairs other than 55 would end here too, but Change_Sheet_Type sends them to
        // Rename_Only.
        chain.known = false;
        break;
    }
    return chain;
}

// Null for symmetric and diagonal matrices. Run_Chain puts the word into a std::string, which must
// not get a null, and asks for it only when a square test fails; the chains that have one start
// from the four types named here. A square test on another source type needs its word added.
const char* Type_Word(int32_t type)
{
    switch (type)
    {
    case SHEET_VECTOR:
        return "Vector";
    case SHEET_MATRIX:
        return "Matrix";
    case SHEET_TABLE:
        return "Table";
    case SHEET_SCALARS:
        return "Scalar";
    default:
        return nullptr;
    }
}

bool Is_Tabbed(const Sheet* sheet)
{
    return Is_Live_Book(sheet->book) && sheet->book->single_structure;
}

// A table whose type stays may still change its shape.
bool Table_Shape_Changes(const Sheet* sheet, const Request& request)
{
    const bool tabbed = Is_Tabbed(sheet);
    switch (request.shape)
    {
    case TABLE_SHAPE_ONE:
        // A different number of ways does not count for this shape; Rename_Only handles it through
        // Change_Table_Ways.
        return tabbed || sheet->tables_in_columns;
    case TABLE_SHAPE_IN_COLUMNS:
        // With one way, having the tables in columns or not makes no difference. An untabbed table
        // that keeps its 3 ways changes only if its tables are not in columns yet.
        return request.ways != sheet->table_ways || tabbed || (request.ways > 1 && !sheet->tables_in_columns);
    case TABLE_SHAPE_TABBED:
        // A table that is tabbed already still changes when only its title flag differs.
        return !tabbed || request.tab_flag != sheet->book->tab_title_plain;
    default:
        return false;
    }
}

// Equal types: only the name changes, where the sheet type has a name of its own.
int Rename_Only(Sheet* sheet, const Request& request)
{
    const char* name = request.name ? request.name : "";
    switch (sheet->sheet_type)
    {
    case SHEET_DIAGONAL_MATRIX:
        if (sheet->last_column && sheet->last_column != sheet->first_column)
        {
            // The structure name is copied back from the column after the rename, so it matches
            // whatever Rename_Column left there.
            Rename_Column(sheet->last_column, name, 0);
            // The diagonal column is the structure: both keep one name.
            Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name,
                                sheet->last_column->name);
        }
        Set_Sheet_Modified(sheet, 1);
        return 1;
    case SHEET_TABLE:
        if (request.ways != sheet->table_ways)
        {
            char ways_name[NAME_BUFFER_SIZE] = {};
            Copy_Bounded_String(ways_name, sizeof ways_name, name);
            return Change_Table_Ways(sheet, ways_name, request.ways, 0);
        }
        // A table of one way keeps its structure name; the given name is ignored and the call
        // succeeds.
        if (sheet->table_ways <= 1)
            return 1;
        [[fallthrough]];
    case SHEET_MATRIX:
    case SHEET_SYMMETRIC_MATRIX:
        // Compares at most NAME_LENGTH characters; an equal name leaves the sheet unmarked.
        if (std::strncmp(sheet->structure_name, name, NAME_LENGTH) != 0)
        {
            Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name);
            Set_Sheet_Modified(sheet, 1);
        }
        return 1;
    default:
        return 1;
    }
}

int Run_Step(Sheet* sheet, Step step, const Request& request)
{
    const char* name = request.name ? request.name : "";
    switch (step)
    {
    case VECTOR_TO_MATRIX:
        return Vector_to_Matrix(sheet, name);
    case VECTOR_TO_SYMMETRIC:
        return Vector_to_Symmetric(sheet, name);
    case VECTOR_TO_SCALAR:
        return Vector_to_Scalar(sheet);
    case VECTOR_TO_TABLE:
        // A tabbed table is made from the whole Book at once, provided the Book is tabbed already
        // or Pages_Match accepts the sheet. Otherwise this sheet alone is converted and the shape
        // is passed on.
        if (request.shape == TABLE_SHAPE_TABBED && (Is_Tabbed(sheet) || Pages_Match(sheet)))
            return Vector_Book_to_Tabbed_Table(sheet->book, name, request.ways, 1, request.tab_flag);
        return Vector_to_Table(sheet, name, request.ways, request.shape, 1);
    case SCALAR_TO_VECTOR:
        return Scalar_to_Vector(sheet);
    case MATRIX_TO_VECTOR:
        return Matrix_to_Vector(sheet);
    case MATRIX_TO_SYMMETRIC:
        return Matrix_to_Symmetric(sheet, name);
    case MATRIX_TO_TABLE:
        return Matrix_to_Table(sheet, name, request.ways);
    case SYMMETRIC_TO_MATRIX:
        return Symmetric_to_Matrix(sheet, name);
    case SYMMETRIC_TO_DIAGONAL:
        return Symmetric_to_Diagonal(sheet, name);
    case DIAGONAL_TO_MATRIX:
        return Diagonal_to_Matrix(sheet, name);
    case TABLE_TO_VECTOR:
        return Table_to_Vector(sheet, request.keep_margins);
    case TABLE_TO_MATRIX:
        return Table_to_Matrix(sheet, name, request.keep_margins);
    case TABLE_TO_MATRIX_NO_MARGINS:
        return Table_to_Matrix(sheet, name, 0);
    case TABLE_LAYOUT:
        if (Change_Table_Layout(sheet, name, request.ways, request.shape, request.tab_flag))
            return 1;
        Show_Sheet_Message("Cannot convert this table to this format.", MESSAGE_ERROR);
        return 0;
    }
    return 0;
}

bool Is_Square(const Sheet* sheet, Chain::Square square)
{
    switch (square)
    {
    case Chain::SQUARE:
        return Can_Be_Symmetric(sheet) != 0;
    case Chain::ROWS_SQUARE:
        return sheet->row_count == sheet->column_count - sheet->label_column_count + 1;
    default:
        return true;
    }
}

enum Chain_Result
{
    // Can come after earlier steps of the chain have run; they are not taken back.
    CHAIN_FAILED = 0,
    CHAIN_DONE = 1,
    CHAIN_REFUSED = 2, // not square: the message is shown, the sheet unchanged
};

Chain_Result Run_Chain(Sheet* sheet, int32_t from, int32_t to, const Request& request)
{
    const Chain chain = Chain_For(from, to);
    if (!chain.known)
        return CHAIN_FAILED;
    // Tested once, on the sheet as it stands before the first step, because a finished step is not
    // reversed.
    if (!Is_Square(sheet, chain.square))
    {
        const std::string text = std::string("Cannot convert this ") + Type_Word(from) + " sheet to a " +
                                 (to == SHEET_SYMMETRIC_MATRIX ? "Symmetric" : "Diagonal") + " matrix.";
        Show_Sheet_Message(text.c_str(), MESSAGE_ERROR);
        return CHAIN_REFUSED;
    }
    for (Step step : chain.steps)
        if (!Run_Step(sheet, step, request))
            return CHAIN_FAILED;
    return CHAIN_DONE;
}

// The sheet after a conversion: unsaved, its grid rows rebuilt, no selection, no undo.
void Refresh(Sheet* sheet)
{
    Set_Sheet_Saved(sheet, 0, 0);
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Rebuild_Grid(sheet);
    Clear_Selection(sheet);
    sheet->selection_mode = SELECT_NONE;
    // The conversions record no undo, so older records would no longer fit the sheet's new layout.
    Clear_Undo(sheet, 0);
    if (sheet->grid_interface && Is_Live_Book(sheet->book))
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
}

// The other table pages of a tabbed Book follow the page that was converted.
void Convert_Other_Pages(Sheet* sheet, int32_t to, const Request& request, const std::vector<Sheet*>& pages)
{
    for (Sheet* page : pages)
    {
        // Each page is tested at its turn, because the list was made before the first page was
        // converted.
        if (page == sheet || !Is_Live_Sheet(page) || page->sheet_type != SHEET_TABLE)
            continue;
        // Each page starts again from the requested name and makes its own copy unique. The copy
        // lives in this loop pass, long enough for Run_Chain.
        char name[NAME_BUFFER_SIZE] = {};
        Copy_Bounded_String(name, sizeof name, request.name ? request.name : "");
        Make_Name_Unique(page, nullptr, name, nullptr);
        Request own = request;
        own.name = name;
        Set_Sheet_Modified(page, 1);
        const Chain_Result result = Run_Chain(page, SHEET_TABLE, to, own);
        Refresh(page);
        // A refusal ends the loop, so its message is not repeated for the pages that follow; a
        // failed page does not stop them.
        if (result == CHAIN_REFUSED)
            break;
    }
}

} // namespace

// The caller must pass the sheet's present type as from: it selects the chain, while Rename_Only
// goes by sheet_type. The result is 1 when the change is done and also when it is refused as not
// square; it is 0 after a failure, for a protected or dead sheet, or when the user declines.
int Change_Sheet_Type(Sheet* sheet, int32_t from, int32_t to, int32_t ways, const char* name,
                      int16_t keep_margins, int32_t shape, int16_t tab_flag)
{
    if (!sheet)
        return 0;
    if (!Is_Live_Sheet(sheet))
        return 0;
    char structure[NAME_BUFFER_SIZE] = {};
    // The request points at this copy, so the cut made further down reaches the steps while the
    // caller's string stays as it was.
    Copy_Bounded_String(structure, sizeof structure, name ? name : "");
    Request request{ways, structure, keep_margins, shape, tab_flag};

    int result = 0;
    if (from == to && !(from == SHEET_TABLE && Table_Shape_Changes(sheet, request)))
    {
        if (sheet->is_protected)
            return 0;
        result = Rename_Only(sheet, request);
    }
    else
    {
        if (Check_Sheet_Protection(sheet))
            return 0;
        if (to == SHEET_SCALARS && sheet->row_count != 1)
        {
            const int16_t was_in_dialog = sheet->in_dialog;
            // Raised just for the question and then put back to its former value, so a dialog
            // already open keeps its state.
            sheet->in_dialog = 1;
            const int answer = Ask_Sheet_Question("Warning: all rows but row 1 will be deleted.\nDo you "
                                                  "still wish to convert to Scalar Spreadsheet type?",
                                                  QUESTION_YES_NO, 2);
            sheet->in_dialog = was_in_dialog;
            // Declining comes before anything is changed and skips the error message at the end.
            if (answer != ANSWER_YES)
                return 0;
        }
        Set_Sheet_Modified(sheet, 1);

        // A page of a tabbed table that becomes another type takes the other pages along.
        std::vector<Sheet*> other_pages;
        if (from == SHEET_TABLE && to != SHEET_TABLE && Is_Tabbed(sheet) && sheet->book->page_count > 1)
        {
            // The pages are listed before Remove_Tab_Factor changes the Book.
            Book* book = sheet->book;
            for (int32_t i = 0; i < book->page_count; ++i)
                other_pages.push_back(book->pages[i]);
            Remove_Tab_Factor(book);
            // "Slice[2]" becomes "Slice", since index 5 is the bracket; the other pages then build
            // their unique names from the plain word.
            if (std::strncmp(structure, "Slice[", 6) == 0)
                structure[5] = '\0';
        }

        // A from code outside the known types fails here, before it could form a misleading pair
        // in Chain_For.
        const Chain_Result chain = from >= SHEET_VECTOR && from <= SHEET_SCALARS
                                       ? Run_Chain(sheet, from, to, request)
                                       : CHAIN_FAILED;
        // A refusal counts as 1 because its own message has been shown; a failure leads to the
        // general error below.
        result = chain == CHAIN_FAILED ? 0 : 1;
        if (chain == CHAIN_DONE && !other_pages.empty())
            Convert_Other_Pages(sheet, to, request, other_pages);
        // Runs after a failure too, since some steps may have changed the columns before the chain
        // stopped.
        Refresh(sheet);
        // A tabbed conversion of a vector Book changed every page.
        if (chain == CHAIN_DONE && from == SHEET_VECTOR && to == SHEET_TABLE && Is_Tabbed(sheet))
            for (int32_t i = 0; i < sheet->book->page_count; ++i)
                if (Sheet* page = sheet->book->pages[i]; Is_Live_Sheet(page) && page != sheet)
                    Refresh(page);
    }
    // A failed rename arrives here as well as a failed chain; the early returns above pass it by.
    if (!result)
        Show_Sheet_Message("Error in converting sheet to new type: Sheet may be corrupt.", MESSAGE_ERROR);
    return result;
}
