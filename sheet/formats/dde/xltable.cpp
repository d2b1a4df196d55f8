/*
 * Enters a binary XlTable block from a spreadsheet server into the cells of an existing Sheet.
 * Apply_XlTable checks the leading table record, then walks the table row by row while
 * XlTable_Cells unpacks the records behind it into one XlCell at a time. Each cell goes to the
 * store function for its column's type, or to Rename_From_Cell when the first row holds names. The
 * store functions compare before they write, so a repeated update marks only rows whose contents
 * differ. Nothing is rolled back: a block that breaks off halfway leaves the cells before the
 * break updated.
 */
#include "sheet/formats/dde/xltable.h"

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t MAX_XLTABLE_COLUMNS = 256;
// Upper bound for a factor code, applied on top of the column's own number of levels.
constexpr int32_t MAX_FACTOR_CODE = 64000;

// Low byte first: the bytes 2C 01 give 300. The casts to unsigned char keep bytes of 80 and above
// from being sign-extended. The caller must know that both bytes exist.
uint32_t Read16(std::string_view data, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8);
}

// One unpacked cell. The number is not cleared between cells, so it may be read only when both
// is_text and missing are false.
struct XlCell
{
    bool is_text = false;
    bool missing = false;
    double number = 0;
    std::string text;
};

// The cells of the records after the table record, one at a time.
class XlTable_Cells
{
public:
    // Starts behind the table record, which takes 8 bytes: type, size, rows and columns. The
    // caller must have checked that the data are at least that long.
    explicit XlTable_Cells(std::string_view data) : m_data(data), m_at(8) {}

    // 1 with the next cell; 0 when the records are broken or end before the table does.
    int Next(XlCell* cell)
    {
        // A loop and not a single test, because a blank record may count 0 cells and leave nothing
        // to give. It ends because each opened record moves the position forward.
        while (m_left_cells == 0 && m_left_bytes == 0)
            if (!Start_Record())
                return 0;
        cell->is_text = false;
        cell->missing = false;
        cell->text.clear();
        switch (m_type)
        {
        case XLTABLE_FLOAT:
        {
            double value = 0;
            // Copied bytewise because the position need not be aligned for a double. Start_Record
            // allowed only multiples of 8, so 8 bytes are still there.
            std::memcpy(&value, m_data.data() + m_at, 8);
            m_at += 8;
            m_left_bytes -= 8;
            cell->number = value;
            // Infinities and NaN have no place in a sheet's cells and count as missing.
            if (!std::isfinite(value))
                cell->missing = true;
            return 1;
        }
        case XLTABLE_STRING:
        {
            // A length byte and then that many characters. With 6 bytes left, a length of 2 uses 3
            // and leaves 3; a length of 6 would need 7 and breaks the table. An empty string is
            // still a text cell, not a missing one.
            const size_t length = static_cast<unsigned char>(m_data[m_at]);
            if (length + 1 > m_left_bytes)
                return 0;
            cell->is_text = true;
            cell->text.assign(m_data.substr(m_at + 1, length));
            if (length == 0)
                Show_Sheet_Message("NULL string item in XlTable.", MESSAGE_WARNING);
            m_at += length + 1;
            m_left_bytes -= length + 1;
            return 1;
        }
        case XLTABLE_BOOL:
        case XLTABLE_INT:
            // Read as unsigned, so the numbers run from 0 to 65535.
            cell->number = Read16(m_data, m_at);
            m_at += 2;
            m_left_bytes -= 2;
            return 1;
        case XLTABLE_ERROR:
            m_at += 2;
            m_left_bytes -= 2;
            cell->missing = true;
            return 1;
        default: // blank and skip: counted cells
            --m_left_cells;
            cell->missing = true;
            return 1;
        }
    }

private:
    bool Start_Record()
    {
        // The position never passes the end of the data, so this subtraction cannot wrap round.
        if (m_data.size() - m_at < 4)
            return false;
        m_type = Read16(m_data, m_at);
        const size_t size = Read16(m_data, m_at + 2);
        m_at += 4;
        // Next relies on this test: it measures only against the bytes left in the record, which
        // is enough because the whole record lies inside the data.
        if (size == 0 || size > m_data.size() - m_at)
            return false;
        switch (m_type)
        {
        case XLTABLE_FLOAT:
            if (size % 8 != 0)
                return false;
            m_left_bytes = size;
            return true;
        case XLTABLE_STRING:
            m_left_bytes = size;
            return true;
        case XLTABLE_BOOL:
        case XLTABLE_ERROR:
        case XLTABLE_INT:
            if (size % 2 != 0)
                return false;
            m_left_bytes = size;
            return true;
        case XLTABLE_BLANK:
        case XLTABLE_SKIP:
            // The two data bytes are a count of cells and not a cell, so they are consumed here
            // and only the cell counter is set.
            if (size != 2)
                return false;
            m_left_cells = Read16(m_data, m_at);
            m_at += 2;
            return true;
        default:
            return false;
        }
    }

    std::string_view m_data;
    size_t m_at;
    uint32_t m_type = 0;
    size_t m_left_bytes = 0; // bytes of the current record not read yet
    size_t m_left_cells = 0; // cells of a blank or skip record not given yet
};

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

// Blanks and control characters off both ends, control characters inside as blanks.
std::string Squeezed(const std::string& text)
{
    // Bytes are compared as unsigned, so those of 80 and above in accented letters are not taken
    // for control characters. A text of " a", tab, "b " becomes "a b".
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    size_t end = text.size();
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    std::string out = text.substr(start, end - start);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    return out;
}

std::string Number_Text(double value)
{
    char buffer[40];
    // Fifteen digits give back the short decimal form: 0.1 stays "0.1", where seventeen would give
    // "0.10000000000000001".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// The text of a cell for a name or a text column: a missing number gives an empty text.
std::string Cell_Text(const XlCell& cell)
{
    if (cell.is_text)
        return cell.text;
    return cell.missing ? std::string() : Number_Text(cell.number);
}

// Gives the column the name in a cell of the names row. An empty cell, or one with nothing left
// after the markers are stripped, keeps the old name.
void Rename_From_Cell(Sheet* sheet, Column* column, const XlCell& cell)
{
    std::string text = Cell_Text(cell);
    if (text.empty())
        return;
    char name[NAME_LENGTH + 1];
    std::snprintf(name, sizeof name, "%s", text.c_str());
    Apply_Decimals_Marker(column, name);
    Strip_Type_Markers(name);
    Make_Legal_Name(name);
    if (!*name || std::strcmp(name, column->name) == 0)
        return;
    // A column the program renamed to "<name>_..." (to keep it unique) keeps that name when the
    // server sends the plain name again.
    const char* bracket = std::strchr(name + 1, '[');
    const size_t m = bracket ? static_cast<size_t>(bracket - name) - 1 : std::strlen(name);
    // The comparison of the first characters has to come first: only if they agree does
    // column->name surely reach as far as index m. For "Yield" from the server and a column
    // "Yield_2", m is 5, character 5 is the underscore, and the column keeps its name.
    if (std::strncmp(column->name, name, m) == 0 && column->name[m] == '_' &&
        (!bracket || !std::strchr(column->name, ']')))
        return;
    if (!Is_Column_Name_Free(sheet, name))
        Make_Name_Unique(sheet, column, name, sheet->book);
    // A linked sheet may be protected against the user, so the protection is lifted for the rename
    // alone and put back as it was found.
    const int16_t was_protected = sheet->is_protected;
    sheet->is_protected = 0;
    Rename_Column(column, name, 1);
    sheet->is_protected = was_protected;
    Set_Column_Changed(column, 1);
}

void Store_Number(Sheet* sheet, Column* column, int32_t row, Cell_Node* node, const XlCell& cell)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const double missing = sheet->missing_value;
    double value = missing;
    if (cell.is_text)
        value = Text_To_Number(cell.text.c_str(), missing, options ? options->text_conversion : 0, nullptr,
                               nullptr);
    else if (cell.missing)
        value = missing;
    else if (column->format == FORMAT_TEXT)
        value = Text_To_Number(Number_Text(cell.number).c_str(), missing,
                               options ? options->text_conversion : 0, nullptr, nullptr);
    else
        value = cell.number;
    // The missing value is also the lowest number a cell may hold; anything below it is stored as
    // missing.
    value = std::max(value, missing);
    // An unchanged cell does not mark its row.
    if (node->value.number == value)
        return;
    node->value.number = value;
    Mark_Row_Modified(column, row);
}

void Store_Text(Column* column, int32_t row, Cell_Node* node, const XlCell& cell)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    std::string text = Cell_Text(cell);
    const char* old_text = node->value.text ? node->value.text : "";
    if (text.empty())
    {
        // Also guards the write below: past this line the old text is not empty, so the pointer is
        // not null.
        if (!*old_text)
            return;
        // Chunked and long texts just drop their pointer. An ordinary cell keeps its buffer and
        // empties it, since the next text is written into the same place.
        if (column->text_chunks || column->column_type == COLUMN_LONG_TEXT)
            node->value.text = nullptr;
        else
            node->value.text[0] = '\0';
        Mark_Row_Modified(column, row);
        return;
    }
    if (options && options->ignore_blanks)
        text = Squeezed(text);
    const size_t limit = column->column_type == COLUMN_LONG_TEXT && options
                             ? static_cast<size_t>(options->maximum_text_length)
                             : static_cast<size_t>(TEXT_CELL_LENGTH);
    // Cut before the comparison, so that an overlong text sent again equals the shortened one
    // already stored and does not mark the row.
    const size_t kept = Cut_At_Character(text.c_str(), text.size(), limit);
    text.resize(kept);
    if (text == old_text)
        return;
    char* cell_text = nullptr;
    // Chunked columns get a newly carved text. Long texts and cells without a buffer are allocated
    // for the length needed, and other cells are overwritten in place, which the limit above makes
    // possible. The copies take one byte more for the terminating zero.
    if (column->text_chunks)
        cell_text = Carve_Cell_Text(column, text.c_str(), static_cast<int32_t>(kept));
    else if (column->column_type == COLUMN_LONG_TEXT || !node->value.text)
    {
        cell_text = Allocate_Cell_Text(column, node->value.text, static_cast<int32_t>(kept));
        if (cell_text)
            std::memcpy(cell_text, text.c_str(), kept + 1);
    }
    else
    {
        std::memcpy(node->value.text, text.c_str(), kept + 1);
        cell_text = node->value.text;
    }
    if (!cell_text)
        return;
    node->value.text = cell_text;
    // In a text column nlevels holds the length of the longest text, so it only grows here.
    column->nlevels = std::max(column->nlevels, static_cast<int32_t>(kept));
    Mark_Row_Modified(column, row);
}

void Store_Factor(Sheet* sheet, Column* column, int32_t row, Cell_Node* node, const XlCell& cell)
{
    const double missing = sheet->missing_value;
    if (cell.missing || (cell.is_text && cell.text.empty()))
    {
        if (node->value.number != missing)
        {
            node->value.number = missing;
            Mark_Row_Modified(column, row);
        }
        return;
    }
    // With labels the cell is entered by its text, even when the server sent a number: 2 is
    // entered as "2" and not as code 2.
    if (column->nlabels > 0)
    {
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        std::string text = cell.is_text ? cell.text : Number_Text(cell.number);
        if (cell.is_text && options && options->ignore_blanks)
            text = Squeezed(text);
        // The link's own data reach a read-only linked sheet; only the user's edits are refused.
        const int16_t was_protected = sheet->is_protected;
        sheet->is_protected = 0;
        const int16_t entered = Enter_Cell_Text(column, row, text.c_str(), 1);
        sheet->is_protected = was_protected;
        // Enter_Cell_Text may settle on a label that reads differently from what was sent. The
        // mark is set only while a hot link with send-back is receiving, and it is never cleared
        // here.
        if (entered && sheet->dde_receiving && sheet->dde_linked && sheet->dde_hot_link &&
            sheet->dde_send_back)
        {
            std::string shown;
            Get_Cell_Text(sheet, column->position, row, &shown);
            if (shown != text)
                sheet->dde_refresh_pending = 1;
        }
        return;
    }
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const double number = cell.is_text
                              ? Text_To_Number(cell.text.c_str(), missing,
                                               options ? options->text_conversion : 0, nullptr, nullptr)
                              : cell.number;
    const int32_t top = std::min(column->nlevels, MAX_FACTOR_CODE);
    // Written as a negated range so that a NaN is refused too. With 3 levels, 3.9 passes and
    // becomes 3, while 0.5 and 4 are refused and the cell keeps its old value.
    if (!(number >= 1 && number < static_cast<double>(top) + 1))
        return;
    const double code = std::floor(number);
    if (node->value.number == code)
        return;
    node->value.number = code;
    Mark_Row_Modified(column, row);
}

} // namespace

int16_t Apply_XlTable(Sheet* sheet, DDE_Link* /*link*/, int16_t name_rows, std::string_view data)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    const int16_t was_busy = sheet->busy;
    sheet->busy = 1;
    // Puts the busy mark back on every return below. It restores the earlier value and not 0, so a
    // caller that had already set it keeps it.
    struct Restore
    {
        Sheet* sheet;
        int16_t busy;
        ~Restore() { sheet->busy = busy; }
    } restore{sheet, was_busy};

    // The length is tested first because the reads after it need those bytes. A table record
    // carries exactly 4 data bytes, the rows and the columns.
    if (data.size() < 8 || Read16(data, 0) != XLTABLE_TABLE || Read16(data, 2) != 4)
    {
        Show_Sheet_Message("Invalid XlTable! Cannot update DDE from Excel.", MESSAGE_ERROR);
        return 0;
    }
    const int32_t table_rows = static_cast<int32_t>(Read16(data, 4));
    const int32_t table_columns = static_cast<int32_t>(Read16(data, 6));
    if (table_rows < 1 || table_columns < 1 || table_columns > MAX_XLTABLE_COLUMNS)
    {
        Show_Sheet_Message("Invalid XlTable! Cannot update DDE from Excel.", MESSAGE_ERROR);
        return 0;
    }
    if (table_columns > sheet->column_count)
        Show_Sheet_Message("Excel DDE update size larger than current spreadsheet.", MESSAGE_WARNING);

    // Collected once so that each table row can reach its columns by place. The node at
    // first_column is left out, and surplus table columns get no entry.
    std::vector<Column*> columns;
    for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr;
         c && columns.size() < static_cast<size_t>(std::min(table_columns, sheet->column_count)); c = c->next)
        columns.push_back(c);
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    const int32_t unit_columns = sheet->label_column_count;

    XlTable_Cells cells(data);
    XlCell cell;
    for (int32_t table_row = 0; table_row < table_rows; ++table_row)
    {
        const bool names_row = name_rows != 0 && table_row == 0;
        // With a names row, table row 1 is sheet row 0; without one the two counts agree.
        const int32_t row = table_row - (name_rows != 0 ? 1 : 0);
        // Rows beyond the sheet are left unread, so their records are not checked and the result
        // is still 1.
        if (!names_row && row >= sheet->row_count)
            break;
        for (int32_t place = 0; place < table_columns; ++place)
        {
            // Every table cell must be read, even one that is skipped below, or the cells after it
            // would land in the wrong columns.
            if (!cells.Next(&cell))
            {
                Show_Sheet_Message("Invalid XlTable Entry! Cannot update DDE from Excel.", MESSAGE_ERROR);
                return 0;
            }
            if (static_cast<size_t>(place) >= columns.size())
                continue;
            Column* column = columns[static_cast<size_t>(place)];
            if (names_row)
            {
                Rename_From_Cell(sheet, column, cell);
                continue;
            }
            // A symmetric matrix takes only the lower triangle. Counted after the label columns,
            // row 0 takes column 1 and row 2 takes columns 1 to 3.
            if (symmetric && column->position - unit_columns > row + 1)
                continue;
            Cell_Node* node = Get_Row_Pointer(column, row);
            if (!node)
                continue;
            if (column->column_type == COLUMN_FACTOR)
                Store_Factor(sheet, column, row, node, cell);
            else if (Is_Text_Kind(column->column_type))
                Store_Text(column, row, node, cell);
            else
                Store_Number(sheet, column, row, node, cell);
        }
    }
    return 1;
}
