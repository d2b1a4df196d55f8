/*
 * Converts a column in place between variate, factor, text, long text and unit types.
 * Change_Column_Type is the outer path: it opens an undo group, records a column copy or the type
 * and display settings, runs one or two conversions, then closes the group or rolls it back.
 * Conversions that need new cells build them in a New_Storage, fill them row by row from the old
 * ones and install them only when complete. Number formatting relies on shared date settings,
 * which must be set from the column beforehand.
 */
#include "sheet/model/conversions/column_conversions.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_TYPE_CONVERSION = 23;
constexpr int32_t NUMBER_TEXT_LIMIT = 65;
constexpr int32_t TEXT_TEXT_LIMIT = 91;

// New value storage is built under a scratch block of the column, so that a failure frees all of
// it at once and leaves the column as it was; once complete it is handed to the column.
struct New_Storage
{
    // Parent of the new blocks while they are being filled; null again once they are installed or
    // dropped.
    void* scratch = nullptr;
    void* first = nullptr;
    void* last = nullptr;
    // One entry for each block of cells. Both the blocks and this table must change parent when
    // the storage is installed.
    void** table = nullptr;
    int32_t blocks = 0;
};

// A column without rows succeeds with no blocks at all, and Install_Storage then leaves it empty.
// Callers must end with either Install_Storage or Drop_Storage, since the scratch block hangs
// under the column.
bool Build_Storage(Column* column, int32_t kind, int32_t rows, int text_flag, New_Storage* storage)
{
    storage->scratch = Sheet_Alloc(8, column);
    if (!storage->scratch)
        return false;
    if (rows < 1)
        return true;
    storage->blocks = Allocate_Column_Values(storage->scratch, kind, rows, text_flag, &storage->first,
                                             &storage->last, &storage->table);
    // At least one row was asked for here, so zero blocks can only mean that the allocation
    // failed.
    if (storage->blocks == 0)
    {
        platform::MemFree(storage->scratch);
        storage->scratch = nullptr;
        return false;
    }
    return true;
}

// Gives up storage that was not installed; the cell blocks go with their scratch parent, and the
// column's own values are not touched.
void Drop_Storage(New_Storage* storage)
{
    platform::MemFree(storage->scratch);
    storage->scratch = nullptr;
}

// Frees the column's old values and puts the new ones in their place.
void Install_Storage(Column* column, New_Storage* storage, int32_t rows)
{
    // The blocks are moved under the column first; still under the scratch block, they would be
    // freed with it below.
    for (int32_t i = 0; i < storage->blocks; ++i)
        platform::MemMove(storage->table[i], column);
    if (storage->table)
        platform::MemMove(storage->table, column);
    platform::MemFree(storage->scratch);
    storage->scratch = nullptr;
    // The old cells are freed according to the column's present type, so a caller must not set the
    // new column_type before this call.
    Free_Column_Values(column, column->column_type);
    column->value_first = static_cast<Cell_Node*>(storage->first);
    column->value_last = static_cast<Cell_Node*>(storage->last);
    column->value_blocks = storage->table;
    column->value_block_count = storage->blocks;
    // Without blocks the count is set to 0, so that it never promises cells that do not exist.
    column->value_count = storage->blocks > 0 ? rows : 0;
    // The cursor may still point at a freed cell, so it is cleared together with its row.
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
}

// Frees what only a factor has: level values, labels and level colours. The cells stay, which lets
// Factor_to_Variate rewrite them in place.
void Free_Factor_Part(Column* column)
{
    Free_Column_Values(column, STORAGE_LEVEL_VALUES);
    Free_Column_Values(column, STORAGE_LABELS);
    platform::MemFree(column->level_colours);
    column->level_colours = nullptr;
}

void Write_Cell_Text(Cell_Node* node, const std::string& text, int32_t* longest)
{
    // Longer text is cut at TEXT_CELL_LENGTH, and the cell needs one byte more for the terminator.
    // *longest is a running maximum that the caller starts at 0.
    const std::size_t length = std::min<std::size_t>(text.size(), TEXT_CELL_LENGTH);
    std::memcpy(node->value.text, text.data(), length);
    node->value.text[length] = '\0';
    *longest = std::max(*longest, static_cast<int32_t>(length));
}

// The date format and base are shared settings, not arguments of Format_Number, so this must run
// before a date column's values are written as text.
void Use_Column_Dates(const Column* column)
{
    if (column->format != FORMAT_DATE)
        return;
    Set_Date_Format(column->date_format);
    Set_Date_Base(column->date_base);
}

// What a text column carries after a conversion from numbers or levels.
void Finish_As_Text(Column* column, int32_t longest)
{
    // In a text column nlevels holds the length of the longest text, not a number of levels.
    column->nlevels = longest;
    column->column_type = COLUMN_TEXT;
    column->format = FORMAT_TEXT;
    column->text_limit = TEXT_TEXT_LIMIT;
    column->reference_level = 0;
    column->max_label_length = 0;
    Set_Column_Changed(column, 1);
    Refresh_Column_Justification(column);
    Drop_Calculation(column);
    Set_Column_Heading_Icon(column);
}

// A column that is not on a live sheet falls back on the default missing value.
double Column_Missing(const Column* column)
{
    return Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
}

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

bool Is_Matrix_Kind(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX ||
           sheet->sheet_type == SHEET_DIAGONAL_MATRIX;
}

// A factor whose level values or labels a conversion to `to_type` would not keep.
bool Factor_Loses_Information(const Column* column, int32_t to_type)
{
    if (Is_Text_Kind(to_type))
    {
        // With labels on display the texts keep the labels, so only separate level values would be
        // lost; with another display either list counts as a loss.
        if (column->level_display == LEVELS_LABELS)
            return column->nlevel_values > 0;
        return column->nlevel_values > 0 || column->nlabels > 0;
    }
    // Labels do not survive as numbers. Level values are lost only under ordinals: levels 10 and
    // 20 then give cells 1 and 2, whereas shown as values they give 10 and 20.
    return column->nlabels > 0 || (column->level_display == LEVELS_ORDINALS && column->nlevel_values > 0);
}

// A variate whose values the texts of a conversion would not give back exactly: rounded to the
// column's decimals, or written as dates or in a form that reads as another number. Its undo
// keeps a copy of the column, since converting the texts back would keep the rounding.
bool Variate_Text_Loses_Information(const Column* column)
{
    Use_Column_Dates(column);
    const double missing = Column_Missing(column);
    std::string text;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        const double value = node->value.number;
        // Missing cells become empty texts and are passed over; the negated test passes over NaN
        // as well.
        if (!(value > missing))
            continue;
        text.clear();
        Format_Number(&text, value, column->format, column->decimals, missing);
        double back = 0.0;
        bool out_of_range = false;
        const std::size_t read = Parse_Double(text.c_str(), &back, &out_of_range);
        // The whole text must read back as exactly the same number. With 2 decimals 2.348 is
        // written as 2.35, which differs, so the first such cell settles the answer.
        if (read == 0 || read != text.size() || out_of_range || back != value)
            return true;
    }
    return false;
}

// Every label begins with a number that reads without a range error.
bool Labels_Are_Numbers(const Column* column)
{
    if (column->nlabels < 1 || !column->labels)
        return false;
    int32_t seen = 0;
    for (const Cell_Node* node = column->labels; node && seen < column->nlabels; node = node->next, ++seen)
    {
        const char* label = node->value.text ? node->value.text : "";
        char* end = nullptr;
        // strtod sets errno on an error but does not clear it on success, so an old value would
        // wrongly reject a good label.
        errno = 0;
        std::strtod(label, &end);
        // "10 mg" passes, since a leading number is enough; "mg 10" and an empty or null label
        // fail, because nothing was read.
        if (end == label || errno == ERANGE || errno == EDOM)
            return false;
    }
    // A list with fewer labels than nlabels says is refused too.
    return seen == column->nlabels;
}

// Reads the labels as numbers by way of text. When the second step fails the column has already
// become a text, and the caller has to reckon with that.
int Labelled_Factor_to_Variate(Column* column)
{
    if (!Factor_to_Text(column))
        return 0;
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t kept = options->text_conversion;
    // text_conversion is shared by the whole program, so it is replaced only when it is 0 and put
    // back whether or not the conversion worked.
    if (kept == 0)
        options->text_conversion = 6;
    const int done = Text_to_Variate(column, 0, 0);
    options->text_conversion = kept;
    return done;
}

// A unit column takes the second label place, and Make_Unit_Column refuses once two are in use.
bool At_Most_One_Label_Column(const Column* column)
{
    return column->sheet->label_column_count <= 1;
}

} // namespace

// Works in the existing cells, which hold level numbers. With use_values each number is replaced
// by its level's value; otherwise, or when the factor has no level values, the level numbers
// themselves become the data.
int Factor_to_Variate(Column* column, int16_t use_values)
{
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR)
        return 0;
    const double missing = Column_Missing(column);
    int32_t new_format = FORMAT_GENERAL;
    if (use_values && column->nlevel_values > 0)
    {
        // The level values are copied out of their linked list so that each cell can find its own
        // by index.
        std::vector<double> values;
        values.reserve(static_cast<std::size_t>(column->nlevel_values));
        for (const Cell_Node* node = column->levels;
             node && static_cast<int32_t>(values.size()) < column->nlevel_values; node = node->next)
            values.push_back(node->value.number);
        const auto k = static_cast<long>(values.size());
        long invalid = 0;
        int32_t row = 0;
        for (Cell_Node* node = column->value_first; node && row < column->value_count;
             node = node->next, ++row)
        {
            const double v = node->value.number;
            // Zero, negative numbers and NaN count as missing cells, not as invalid levels.
            if (!(v > 0))
            {
                node->value.number = missing;
                continue;
            }
            const long level = static_cast<long>(v);
            // With level values 10, 20 and 50, a cell of 2 becomes values[1] = 20. A cell of 4 has
            // no value, so it is set to missing and counted. So is 0.5, which truncates to level
            // 0.
            if (level >= 1 && level <= k)
                node->value.number = values[static_cast<std::size_t>(level - 1)];
            else
            {
                node->value.number = missing;
                ++invalid;
            }
        }
        // One message gives the total, however many cells were wrong.
        if (invalid > 0)
        {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Internal Spreadsheet Error: In Factor_to_Variate - invalid factor level.\n"
                          "%ld cells were set to missing.",
                          invalid);
            Show_Internal_Error(text);
        }
        // The cells now hold level values, so they take over the format of the levels, except that
        // a date column stays a date.
        new_format = column->format == FORMAT_DATE ? FORMAT_DATE : column->level_format;
    }
    // Comes after the loop over the cells, because the level values are read from the part freed
    // here.
    Free_Factor_Part(column);
    column->nlevels = 0;
    column->level_display = LEVELS_ORDINALS;
    column->reference_level = 0;
    column->max_label_length = 0;
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    column->text_limit = NUMBER_TEXT_LIMIT;
    column->column_type = COLUMN_VARIATE;
    column->decimals = 0;
    Set_Column_Format(column, new_format, 0);
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
    return 1;
}

int Factor_to_Text(Column* column)
{
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR)
        return 0;
    const int32_t rows = column->value_count;
    New_Storage storage;
    // A failure here leaves the factor untouched, as nothing of the column has been changed yet.
    if (!Build_Storage(column, COLUMN_TEXT, rows, 1, &storage))
        return 0;
    Use_Column_Dates(column);
    const double missing = Column_Missing(column);

    // Each cell finds its level value or label directly by its level number.
    std::vector<double> values;
    std::vector<const char*> labels;
    for (const Cell_Node* node = column->levels;
         node && static_cast<int32_t>(values.size()) < column->nlevel_values; node = node->next)
        values.push_back(node->value.number);
    // These pointers lead into the factor's own label cells, so they hold good only until
    // Free_Factor_Part runs.
    for (const Cell_Node* node = column->labels;
         node && static_cast<int32_t>(labels.size()) < column->nlabels; node = node->next)
        labels.push_back(node->value.text ? node->value.text : "");

    int32_t longest = 0;
    std::string text;
    auto* out = static_cast<Cell_Node*>(storage.first);
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && out && row < rows;
         node = node->next, out = out->next, ++row)
    {
        const double v = node->value.number;
        text.clear();
        // A cell below 1, such as a missing one, keeps the empty text set above.
        if (v >= 1)
        {
            const auto level = static_cast<std::size_t>(v);
            switch (column->level_display)
            {
            case LEVELS_VALUES:
                // Levels count from 1 and the vector from 0: level 3 takes values[2]. A level past
                // the end is written as an asterisk.
                if (level <= values.size())
                    Format_Number(&text, values[level - 1], column->format, column->decimals, missing);
                else
                    text = "*";
                break;
            case LEVELS_LABELS:
                // A level without a label gives an empty text, unlike the asterisk for a missing
                // level value. The length is bounded by LABEL_LENGTH in case a label fills its
                // whole space.
                if (level <= labels.size())
                    text.assign(labels[level - 1], strnlen(labels[level - 1], LABEL_LENGTH));
                break;
            default:
                // Ordinals are written without decimals, so level 3 gives "3".
                Format_Number(&text, static_cast<double>(level), FORMAT_FIXED, 0, missing);
                break;
            }
        }
        Write_Cell_Text(out, text, &longest);
    }
    // The labels have been copied into the new cells by now, so the factor part can go. The column
    // is still typed as a factor, as Install_Storage needs to free the old cells.
    Free_Factor_Part(column);
    Install_Storage(column, &storage, rows);
    column->level_display = LEVELS_ORDINALS;
    Finish_As_Text(column, longest);
    return 1;
}

int Variate_to_Text(Column* column)
{
    if (!Is_Live_Column(column) || column->column_type != COLUMN_VARIATE)
        return 0;
    const int32_t rows = column->value_count;
    New_Storage storage;
    if (!Build_Storage(column, COLUMN_TEXT, rows, 1, &storage))
        return 0;
    Use_Column_Dates(column);
    const double missing = Column_Missing(column);
    int32_t longest = 0;
    std::string text;
    auto* out = static_cast<Cell_Node*>(storage.first);
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && out && row < rows;
         node = node->next, out = out->next, ++row)
    {
        text.clear();
        // Values at or below the missing value give an empty text, not a printed number.
        if (node->value.number > missing)
            Format_Number(&text, node->value.number, column->format, column->decimals, missing);
        Write_Cell_Text(out, text, &longest);
    }
    // Must come before Finish_As_Text, which sets the text type, while the old cells still have to
    // be freed as numbers.
    Install_Storage(column, &storage, rows);
    Finish_As_Text(column, longest);
    return 1;
}

int Text_to_Long_Text(Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    // A column that already has the wanted type counts as a success and is left alone.
    if (column->column_type == COLUMN_LONG_TEXT)
        return 1;
    if (column->column_type != COLUMN_TEXT)
        return 0;
    const int32_t rows = column->value_count;
    New_Storage storage;
    if (!Build_Storage(column, COLUMN_LONG_TEXT, rows, 0, &storage))
        return 0;
    // The texts hang under pools of the new storage, which a stand-in record keeps until the
    // storage is complete.
    Column pools{};
    pools.value_blocks = storage.table;
    pools.value_block_count = storage.blocks;
    auto* out = static_cast<Cell_Node*>(storage.first);
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && out && row < rows;
         node = node->next, out = out->next, ++row)
    {
        char* text = Allocate_Cell_Text(&pools, nullptr, TEXT_CELL_LENGTH);
        if (!text)
        {
            Drop_Storage(&storage);
            return 0;
        }
        if (node->value.text)
            std::memcpy(text, node->value.text, strnlen(node->value.text, TEXT_CELL_LENGTH));
        out->value.text = text;
    }
    // The longest length is read before the install and written back after it, because freeing the
    // old values may reset it.
    const int32_t longest = column->nlevels;
    Install_Storage(column, &storage, rows);
    // The pools are handed over only after the install, so that freeing the old values cannot act
    // on the new texts.
    column->text_pools = pools.text_pools;
    column->text_pool_count = pools.text_pool_count;
    column->text_pool_current = pools.text_pool_current;
    column->text_pool_fill = pools.text_pool_fill;
    column->nlevels = longest;
    column->column_type = COLUMN_LONG_TEXT;
    Set_Column_Changed(column, 1);
    return 1;
}

int Long_Text_to_Text(Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    if (column->column_type == COLUMN_TEXT)
        return 1;
    if (column->column_type != COLUMN_LONG_TEXT)
        return 0;
    const int32_t rows = column->value_count;
    New_Storage storage;
    if (!Build_Storage(column, COLUMN_TEXT, rows, 1, &storage))
        return 0;
    int32_t longest = 0;
    auto* out = static_cast<Cell_Node*>(storage.first);
    int32_t row = 0;
    // Each text is copied into a fixed-size cell, so whatever lies beyond TEXT_CELL_LENGTH is
    // lost.
    for (const Cell_Node* node = column->value_first; node && out && row < rows;
         node = node->next, out = out->next, ++row)
        Write_Cell_Text(out, node->value.text ? std::string(node->value.text) : std::string(), &longest);
    // Install_Storage frees the old texts with their pools, and the length they noted.
    const int32_t noted = column->nlevels;
    Install_Storage(column, &storage, rows);
    // The larger length wins: with 40 noted and 12 found the column keeps 40, so the noted length
    // never shrinks here.
    column->nlevels = std::max(noted, longest);
    column->column_type = COLUMN_TEXT;
    Set_Column_Changed(column, 1);
    return 1;
}

namespace
{

// Makes the column the sheet's unit column of `unit_type` at position 1; `plain_type` is put
// back when the move is refused.
int Make_Unit_Column(Column* column, int32_t unit_type, int32_t plain_type)
{
    Sheet* sheet = column->sheet;
    if (sheet->label_column_count >= 2)
        return 0;
    // The type changes before the move, so that move_column already sees a unit column when it is
    // asked for position 1.
    column->column_type = unit_type;
    if (!move_column(sheet, column->position, 1, nullptr))
    {
        column->column_type = plain_type;
        return 0;
    }
    // Vector and matrix sheets get a fixed count of two label columns here; for other sheets this
    // function leaves the count alone.
    if (sheet->sheet_type == SHEET_VECTOR || Is_Matrix_Kind(sheet))
        sheet->label_column_count = 2;
    column->format = unit_type == COLUMN_UNIT_TEXT ? FORMAT_TEXT : FORMAT_GENERAL;
    Set_Column_Changed(column, 1);
    Refresh_Column_Justification(column);
    sheet->units_reset_due = 0;
    return 1;
}

int Unmake_Unit_Column(Column* column, int32_t plain_type)
{
    Sheet* sheet = column->sheet;
    column->column_type = plain_type;
    Set_Column_Changed(column, 1);
    // The count does not drop below 1 here, and vector and matrix sheets are set to exactly 1
    // below. The column itself stays where it is.
    if (sheet->label_column_count > 1)
        --sheet->label_column_count;
    if (sheet->sheet_type == SHEET_VECTOR || Is_Matrix_Kind(sheet))
        sheet->label_column_count = 1;
    // Only a vector sheet sets this mark, which Make_Unit_Column clears again.
    if (sheet->sheet_type == SHEET_VECTOR)
        sheet->units_reset_due = 1;
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
    return 1;
}

} // namespace

int Text_to_Text_Units(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) ||
        !(column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT))
        return 0;
    // The present type is passed as the one to restore, so a refused long text stays a long text.
    if (!Make_Unit_Column(column, COLUMN_UNIT_TEXT, column->column_type))
        return 0;
    char number[24];
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
    {
        // Only empty cells are filled, with their row number counted from 1: an empty fifth cell
        // gets "5". A number may therefore repeat a text already in the column.
        if (node->value.text && node->value.text[0])
            continue;
        const int length = std::snprintf(number, sizeof number, "%li", static_cast<long>(row) + 1);
        char* text = Allocate_Cell_Text(column, node->value.text, length);
        if (!text)
            break; // the memory message is shown; the cell stays empty
        // The extra byte copies the terminator that snprintf wrote after the digits.
        std::memcpy(text, number, static_cast<std::size_t>(length) + 1);
        node->value.text = text;
    }
    return 1;
}

int Variate_to_Numeric_Units(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->column_type != COLUMN_VARIATE)
        return 0;
    if (!Make_Unit_Column(column, COLUMN_UNIT_NUMBER, COLUMN_VARIATE))
        return 0;
    const double missing = column->sheet->missing_value;
    int32_t row = 0;
    // Missing cells take their row number counted from 1, so a missing third cell becomes 3.
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        if (node->value.number <= missing)
            node->value.number = row + 1;
    return 1;
}

// Changes the type and the sheet's label count only; row numbers that were filled into empty cells
// stay as ordinary texts.
int Text_Units_to_Text(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->column_type != COLUMN_UNIT_TEXT)
        return 0;
    return Unmake_Unit_Column(column, COLUMN_TEXT);
}

// The cells are not rewritten, so a row number that replaced a missing value remains as data.
int Numeric_Units_to_Variate(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->column_type != COLUMN_UNIT_NUMBER)
        return 0;
    return Unmake_Unit_Column(column, COLUMN_VARIATE);
}

// Converts the column and returns 0 when the change is refused or fails. from_type comes from the
// caller and chooses the branch, while the converters check the column's real type themselves.
// ignore_case, ignore_blanks, sort_levels and tolerance matter only when a factor is built.
int Change_Column_Type(Column* column, int32_t from_type, int32_t to_type, int16_t ignore_case,
                       int16_t ignore_blanks, int16_t sort_levels, double tolerance)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    // Protection of the sheet or the column refuses the change, except while a DDE link is active,
    // so that the link can still convert its columns.
    if ((sheet->is_protected || column->is_protected) && !(sheet->dde_linked && sheet->dde_active))
        return 0;

    int result = 1;
    bool group = false;
    bool declined = false; // the user would rather not go on without undo
    // A conversion that is refused leaves the column as it was: then it leaves no undo entry
    // and the sheet's saved state as they were too.
    const int32_t type_before = column->column_type;
    // These marks are taken before the first undo entry, since the roll-back must return to the
    // state before the group was opened.
    const int32_t undo_before = sheet->undo_newest;
    const int16_t sheet_saved = sheet->saved;
    const int16_t book_saved = Is_Live_Book(sheet->book) ? sheet->book->saved : 0;
    if (from_type != to_type)
    {
        // One group for the whole change, so that one undo step gives back the column even when
        // two conversions run (a group of one entry folds away).
        group = true;
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
        // Negative types are unit columns, which move to position 1, so the old position is
        // recorded unless the column is already there.
        if (to_type < 0 && column->position != 1)
            Record_Undo(sheet, UNDO_POSITION, column);

        if (sheet->undo_size > 0 && !(from_type == COLUMN_TEXT && to_type == COLUMN_VARIATE))
        {
            // The column's real type is tested too, because the check for lost information reads
            // the cells as numbers.
            const bool variate_to_text =
                from_type == COLUMN_VARIATE && Is_Text_Kind(to_type) && column->column_type == COLUMN_VARIATE;
            if ((from_type == COLUMN_FACTOR && Factor_Loses_Information(column, to_type)) ||
                (variate_to_text && Variate_Text_Loses_Information(column)))
            {
                // A negative result means that the change should not go on without undo; result
                // then becomes 0 and no conversion is run.
                if (Record_Column_Copy(column, "This operation cannot be undone due memory restrictions",
                                       "conversion of", "convert the column") < 0)
                    declined = true;
            }
            else
            {
                // The conversion back gives the type; the display settings (decimals, format,
                // width, alignment) come back from their own entry, undone after it.
                Record_Undo(sheet, UNDO_ATTRIBUTES, column);
                Record_Undo(sheet, UNDO_TYPE, column);
            }
        }

        int32_t from = from_type;
        if (from == COLUMN_SCALAR || from == COLUMN_MATRIX || from == COLUMN_TABLE_BODY)
        {
            // The converters accept only a true variate, so a scalar, matrix or table column takes
            // that type for the time being; a failure puts the old one back below.
            if (column->column_type == from)
                column->column_type = COLUMN_VARIATE;
            from = COLUMN_VARIATE;
        }
        const bool one_label = At_Most_One_Label_Column(column);
        if (declined)
            result = 0;
        switch (declined ? 0 : from)
        {
        case COLUMN_VARIATE:
            if (to_type == COLUMN_FACTOR)
                result = Variate_to_Factor(column, 1, sort_levels, tolerance, 0);
            else if (to_type == COLUMN_TEXT || to_type == COLUMN_LONG_TEXT)
                result = Variate_to_Text(column);
            else if (to_type == COLUMN_MATRIX || to_type == COLUMN_TABLE_BODY)
                column->column_type = to_type;
            else if (to_type == COLUMN_UNIT_NUMBER && one_label)
                result = Variate_to_Numeric_Units(column);
            break;
        case COLUMN_FACTOR:
            if (to_type == COLUMN_TEXT || to_type == COLUMN_LONG_TEXT)
                result = Factor_to_Text(column);
            else if (to_type == COLUMN_VARIATE)
            {
                // Labels such as "10" and "20" give the numbers 10 and 20 by way of text.
                // Otherwise the level values are used when the display is not ordinals and there
                // are any, and else the level numbers.
                if (column->level_display == LEVELS_LABELS && Labels_Are_Numbers(column))
                    result = Labelled_Factor_to_Variate(column);
                else
                    result = Factor_to_Variate(column, column->level_display != LEVELS_ORDINALS &&
                                                           column->nlevel_values > 0);
            }
            else if (to_type == COLUMN_UNIT_NUMBER && one_label)
            {
                // The argument 0 makes the level numbers themselves the unit numbers, even when
                // the factor has level values.
                result = Factor_to_Variate(column, 0);
                if (result)
                    result = Variate_to_Numeric_Units(column);
            }
            else if (to_type == COLUMN_UNIT_TEXT && one_label)
            {
                result = Factor_to_Text(column);
                // The second step relies on the first having changed the type, so it runs only
                // after a success.
                if (result)
                    result = Text_to_Text_Units(column);
            }
            break;
        case COLUMN_TEXT:
        case COLUMN_LONG_TEXT:
            if (to_type == COLUMN_FACTOR)
                result = Text_to_Factor(column, ignore_case, ignore_blanks, sort_levels, 0);
            else if (to_type == COLUMN_VARIATE)
                result = Text_to_Variate(column, 0, 0);
            else if (to_type == COLUMN_LONG_TEXT && from == COLUMN_TEXT)
                result = Text_to_Long_Text(column);
            else if (to_type == COLUMN_TEXT && from == COLUMN_LONG_TEXT)
                result = Long_Text_to_Text(column);
            else if (to_type == COLUMN_UNIT_NUMBER && one_label)
            {
                // Two steps again: the texts become numbers first, and missing ones are then
                // filled with row numbers by the unit conversion.
                result = Text_to_Variate(column, 0, 0);
                if (result)
                    result = Variate_to_Numeric_Units(column);
            }
            else if (to_type == COLUMN_UNIT_TEXT && one_label)
                result = Text_to_Text_Units(column);
            break;
        case COLUMN_UNIT_NUMBER:
            // The unit role is given up first, which makes the column a plain variate that the
            // other converters accept.
            result = Numeric_Units_to_Variate(column);
            if (result && to_type == COLUMN_FACTOR)
                result = Variate_to_Factor(column, 1, sort_levels, tolerance, 0);
            else if (result && (to_type == COLUMN_TEXT || to_type == COLUMN_LONG_TEXT))
                result = Variate_to_Text(column);
            break;
        case COLUMN_UNIT_TEXT:
            // Likewise the column becomes a plain text first; for a text target that is the whole
            // conversion.
            result = Text_Units_to_Text(column);
            if (result && to_type == COLUMN_FACTOR)
                result = Text_to_Factor(column, ignore_case, ignore_blanks, sort_levels, 0);
            else if (result && to_type == COLUMN_VARIATE)
                result = Text_to_Variate(column, 0, 0);
            break;
        default:
            break;
        }
        if (!result && column->column_type == COLUMN_VARIATE && type_before != COLUMN_VARIATE &&
            from != from_type)
            column->column_type = type_before; // a scalar, matrix or table column taken as a variate
        // Only a column still of its old type is rolled back. If a factor became a text and the
        // next step failed, the type differs, so the undo group is kept and the user can still go
        // back.
        if (!result && column->column_type == type_before)
        {
            Roll_Back_Undo(sheet, undo_before);
            Set_Sheet_Saved(sheet, sheet_saved, 1);
            if (Is_Live_Book(sheet->book))
                sheet->book->saved = book_saved;
            return 0;
        }
        Set_Column_Changed(column, 1);
    }

    // A plain type and its unit form differ only in sign, as 3 and -3 do for texts. Changing
    // between those two keeps the calculation, while going from variate to text drops it.
    const auto magnitude = [](int32_t type) { return type < 0 ? -type : type; };
    if (column->calculation && magnitude(from_type) != magnitude(to_type) &&
        (Is_Text_Kind(from_type) || Is_Text_Kind(to_type)))
    {
        Drop_Calculation(column);
        Set_Column_Heading_Icon(column);
    }
    // Cleared even when both types are equal, so the levels count as unchecked after every call
    // that gets this far.
    column->levels_checked = 0;
    // Closes the group only if one was opened above; the early return needs no close, because the
    // roll-back goes back to before the opening entry.
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
    if (sheet->grid_list && column->property_id && !column->hidden)
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return result;
}
