/*
 * Reads the optional sections that follow the column records of a single-sheet file and stores
 * them in the open Sheet. Read_Trailing_Sections walks a fixed table of flag bits and calls one
 * reader for each section whose bit is set. The readers share one Book_Source and its position, so
 * each must consume its section to the last byte, even for values it discards, or the next reader
 * starts in the wrong place. Column numbers in the file are mapped to columns of the sheet through
 * the counts in Sheet_File_Read, so the columns must be in place before these readers run.
 */
#include "sheet/files/sheet_file/sheet_section_readers.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_note_files.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The greatest total length a description may claim. Read_Description_Section refuses a larger one
// before it reads any line.
constexpr int32_t SECTION_TEXT_LIMIT = 2000000;

void Error(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The column of a section's column number, or null when there is none.
Column* Section_Column(Sheet_File_Read& read, Sheet* sheet, int32_t number)
{
    // Shifts the file's number past the columns already there and back by those an update
    // replaced: number 3 with 5 existing and 2 replaced columns gives position 6. The sum is made
    // in 64 bits, so a huge number from the file cannot wrap into the valid range.
    const int64_t position = int64_t{number} + read.existing_columns - read.replaced_columns;
    if (number < 1 || position < 1 || position > sheet->column_count)
        return nullptr;
    return Get_Column_Pointer(sheet, static_cast<int32_t>(position));
}

// Gives the sheet's own missing value for a number that is missing by the file's code or by the
// sheet's, since the two codes may differ; other numbers pass through unchanged.
double Stored_Value(Sheet_File_Read& read, const Sheet* sheet, double value)
{
    return Is_Missing_Value(value, read.file_missing) || Is_Missing_Value(value, sheet->missing_value)
               ? sheet->missing_value
               : value;
}

// A text of at most `limit` bytes kept, the rest passed over; false when cut short or negative.
bool Section_Text(Book_Source& source, std::string* out, int32_t limit, int32_t* length = nullptr)
{
    // The length is held against the bytes left before the string is sized by it, so a corrupt
    // length cannot cause a huge allocation.
    int32_t n = 0;
    if (!source.Int32(&n) || n < 0 || static_cast<std::uint64_t>(n) > source.Remaining())
        return false;
    // Hands back the full length in the file, not the kept one, so a caller can tell that the text
    // was cut.
    if (length)
        *length = n;
    // With a length of 50 and a limit of 32, 32 bytes are kept and 18 skipped, which leaves the
    // source at the field after the text.
    const int32_t kept = std::min(n, limit);
    out->assign(static_cast<std::size_t>(kept), '\0');
    return (kept == 0 || source.Bytes(out->data(), static_cast<std::size_t>(kept))) &&
           source.Skip(static_cast<std::uint64_t>(n - kept));
}

// Takes the bit as an enumerator and turns it into a mask itself; passing a ready mask would test
// the wrong flag.
bool Has(int32_t flags, Sheet_File_Flag bit)
{
    return (flags & Sheet_Flag_Mask(bit)) != 0;
}

// Reads the count in every mode, to get past it, but applies it only when a new sheet is loaded:
// an add or update keeps the sheet's own freeze.
int Read_Frozen(Sheet_File_Read& read, Sheet* sheet)
{
    int32_t count = 0;
    if (!read.source.Int32(&count))
        return 0;
    // The frozen part must reach beyond the label columns and stay within the sheet. With 2 label
    // columns and 6 columns in all, counts 3 to 6 are taken; others are ignored without failing
    // the read.
    if (!read.add && !read.update && count > sheet->label_column_count && count <= sheet->column_count)
    {
        sheet->frozen = 1;
        sheet->frozen_count = count;
    }
    return 1;
}

// A name longer than 32 bytes is shortened, not refused. The section fails when the length is
// negative or runs past the end of the file.
int Read_Page_Name(Sheet_File_Read& read, Sheet* sheet)
{
    std::string name;
    if (!Section_Text(read.source, &name, 32))
    {
        Error("Spreadsheet Read Error: Invalid Sheet pagename.");
        return 0;
    }
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", name.c_str());
    return 1;
}

// The column factor of a multi-way table: its description (its name came with the sheet block),
// the kind of its levels, its date format and base, its decimals.
// A table whose body columns are named by their level values shows dated levels as dates.
int Read_Column_Factor_Settings(Sheet_File_Read& read, Sheet* sheet)
{
    std::string description;
    int32_t kind = 0;
    int32_t word = 0;
    int32_t decimals = 0;
    if (!Section_Text(read.source, &description, SHEET_FILE_DESCRIPTION_LIMIT) || !read.source.Int32(&kind) ||
        !read.source.Int32(&word) || !read.source.Int32(&decimals))
    {
        Error("Spreadsheet Read Error: Invalid Table Column Factor description.");
        return 0;
    }
    // Forces an unknown kind into the range 1 to 5, so the cast to int16_t below cannot change it.
    // Kind 5 is the one treated as dates from here on.
    kind = std::clamp(kind, 1, 5);
    Copy_Bounded_String(sheet->column_factor_description, sizeof sheet->column_factor_description,
                        description.c_str());
    // One word packs two things: the date format in the low 64 values and the date base above
    // them. Word 74 gives code 10 and base 1, kept as -10; word 10 gives code 10 and base 0, kept
    // as 10. A negative word falls back to code 1, base 0.
    int32_t code = word < 0 ? 1 : word % 64;
    int32_t base = word < 0 ? 0 : std::min(word / 64, 1);
    if (code > 40)
    {
        Show_Sheet_Message("Unknown Date format in table factor.", MESSAGE_WARNING);
        code = 1;
    }
    // A dated factor without a format of its own takes format and base from the user's spreadsheet
    // options. If that format is 0 too, the number stays 0 and the renaming below is left out.
    if (kind == 5 && code == 0)
    {
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        code = std::clamp<int32_t>(options->date_format, 0, 40);
        base = options->gregorian_dates ? 1 : 0;
    }
    // The sheet keeps the code negated for the engine's date base.
    sheet->row_factor_number = base ? -code : code;
    sheet->row_factor_kind = static_cast<int16_t>(kind);
    sheet->row_factor_decimals = static_cast<int16_t>(std::clamp(decimals, -1, 18));
    // Body columns are renamed only in a newly loaded sheet of table kind 1 with a dated factor
    // and a format. An add or update must leave the names of the open sheet alone.
    if (read.add || read.update || sheet->table_kind != 1 || kind != 5 || sheet->row_factor_number == 0)
        return 1;
    // Undoes the packing above: the sign gives the base, the magnitude the format.
    const int date_base = sheet->row_factor_number < 0 ? 1 : 0;
    const int format = sheet->row_factor_number < 0 ? -sheet->row_factor_number : sheet->row_factor_number;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->column_type != COLUMN_TABLE_BODY)
            continue;
        // The level value comes first. If it is missing, the column's name is used when the whole
        // of it reads as a number, and failing that a number counted from the column's position:
        // position 4 with 2 label columns gives 3.
        double value = column->level_value;
        if (Is_Missing_Value(value, sheet->missing_value))
        {
            char* end = nullptr;
            const double named = std::strtod(column->name, &end);
            // Both tests are needed: end equal to the name means no number was found, and text
            // left at end means a name such as "12a", which only begins with one.
            value = end && end != column->name && !*end ? named
                                                        : column->position - sheet->label_column_count + 1;
        }
        std::string text;
        if (Write_Date(&text, value, date_base, format) && !text.empty())
            Rename_Column(column, text.c_str(), 0);
    }
    Clear_Undo(sheet, 0);
    return 1;
}

// The seasons of a field-plan file: nothing the spreadsheet keeps. Entries of 1 to 40 name
// bytes; 0 for another length. A section cut short ends the file, which is no fault of it.
int Skip_Seasons_Section(Sheet_File_Read& read)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 1;
    // The least an entry can take is 13 bytes: 4 for the length, 1 for the name and 8 passed over
    // after it.
    if (!source.Holds(count, 13))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t n = 0;
        if (!source.Int32(&n))
            return 1;
        if (n < 1 || n > 40)
            return 0;
        if (!source.Skip(static_cast<std::uint64_t>(n) + 8))
            return 1;
    }
    int32_t values = 0;
    if (!source.Int32(&values))
        return 1;
    if (!source.Holds(values, 4))
        return 0;
    // The result is not looked at, because a file that ends inside this last block is accepted
    // like one that ends earlier in the section.
    source.Skip(4 * static_cast<std::uint64_t>(values) + 16);
    return 1;
}

// Reads pairs of column number and level. A negative number fails the section, while a pair whose
// column is not found or is no factor is passed over, since its 8 bytes are already consumed.
int Read_Reference_Levels(Sheet_File_Read& read, Sheet* sheet)
{
    int32_t count = 0;
    if (!read.source.Int32(&count) || !read.source.Holds(count, 8))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        int32_t level = 0;
        if (!read.source.Int32(&number) || !read.source.Int32(&level) || number < 0 || level < 0)
            return 0;
        Column* column = Section_Column(read, sheet, number);
        // A level beyond the factor's last is lowered to it: level 7 of a factor with 5 levels
        // becomes 5.
        if (column && column->column_type == COLUMN_FACTOR)
            column->reference_level = std::min(level, column->nlevels);
    }
    return 1;
}

// A section's column number for the readers that map it without the replaced count.
Column* Added_Column(Sheet_File_Read& read, Sheet* sheet, int32_t number)
{
    // No replaced columns are taken off here, unlike in Section_Column. Number 2 with 4 existing
    // columns gives position 6, and the 64-bit sum cannot overflow.
    const int64_t position = int64_t{number} + read.existing_columns;
    if (number < 1 || position > sheet->column_count)
        return nullptr;
    return Get_Column_Pointer(sheet, static_cast<int32_t>(position));
}

} // namespace

// Reads the sheet's list of named pointers. A pointer of kind POINTER_MEMBERS also carries a list
// of member names, while for the other kinds the next pointer follows straight after the name.
int Read_Pointer_Section(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    const char* bad = "Bad pointer object in QSH file.";
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    // Each pointer takes at least its kind and its name's length.
    if (!source.Holds(count, 8))
    {
        Error(bad);
        return 0;
    }
    // One element more than the count, so a count of 0 still asks for a block with a size and a
    // null result can be taken as a failed allocation.
    auto* pointers = static_cast<Sheet_Pointer*>(
        Sheet_Alloc((static_cast<std::size_t>(count) + 1) * sizeof(Sheet_Pointer), sheet));
    if (!pointers)
        return 0;
    sheet->pointers = pointers;
    // The list is attached while still empty and its count raised as entries are completed, so a
    // fault on the way leaves the sheet with a count that covers finished pointers only.
    sheet->pointer_count = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Sheet_Pointer& pointer = pointers[i];
        std::string name;
        if (!source.Int32(&pointer.kind))
            return 0;
        // Checked before the rest of the entry, as the kind decides whether a member list follows
        // the name.
        if (pointer.kind < 0 || pointer.kind > 7)
        {
            Error(bad);
            return 0;
        }
        if (!Section_Text(source, &name, SHEET_FILE_NAME_LIMIT))
            return 0;
        std::snprintf(pointer.name, sizeof pointer.name, "%s", name.c_str());
        // A name already in use in the sheet is altered rather than refused, so a name in the file
        // may differ from the one kept.
        if (!Is_Name_Unique(pointer.name, sheet, nullptr, nullptr))
            Make_Name_Unique(sheet, nullptr, pointer.name, nullptr);
        if (pointer.kind == POINTER_MEMBERS)
        {
            int32_t members = 0;
            if (!source.Int32(&members))
                return 0;
            // Each member takes at least the 4 bytes of its length, which bounds the allocation
            // below by what the file can really hold.
            if (!source.Holds(members, 4))
            {
                Error(bad);
                return 0;
            }
            // Allocated under the pointer array, not under the sheet, so the members belong to the
            // list they are part of. The extra byte gives an empty member list a block too.
            auto* slots = static_cast<char*>(
                Sheet_Alloc(static_cast<std::size_t>(members) * POINTER_MEMBER_SIZE + 1, pointers));
            if (!slots)
                return 0;
            pointer.members = slots;
            for (int32_t m = 0; m < members; ++m)
            {
                std::string member;
                if (!Section_Text(source, &member, SHEET_FILE_NAME_LIMIT))
                {
                    Error(bad);
                    return 0;
                }
                // Members lie in slots of equal size, member m starting at m *
                // POINTER_MEMBER_SIZE. A longer name is cut to fit its slot, with its NUL.
                std::snprintf(slots + static_cast<std::size_t>(m) * POINTER_MEMBER_SIZE, POINTER_MEMBER_SIZE,
                              "%s", member.c_str());
                // Raised after each name, so the count never takes in a slot that has not been
                // written.
                pointer.member_count = m + 1;
            }
        }
        // A fault in the third pointer leaves the count at 2.
        sheet->pointer_count = i + 1;
    }
    return 1;
}

// The file holds the edges in the order top, left, bottom, right. Nothing is stored until all four
// have been read.
int Read_Window_Rect(Sheet_File_Read& read, Sheet* sheet)
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    if (!read.source.Int32(&top) || !read.source.Int32(&left) || !read.source.Int32(&bottom) ||
        !read.source.Int32(&right))
        return 0;
    // Placed inside the screen when the window is made; here only held to coordinates a screen
    // can have and to a usable size.
    constexpr int32_t far = 100000;
    // The clamping must come before the size tests: with values near the limits of int32_t, the
    // differences and sums below could overflow.
    top = std::clamp(top, -far, far);
    left = std::clamp(left, -far, far);
    bottom = std::clamp(bottom, -far, far);
    right = std::clamp(right, -far, far);
    // A rectangle with top and bottom both 0 is stored without being given a least size. Otherwise
    // top 100 and bottom 120 become 100 and 150, and left 10 and right 50 become 10 and 130.
    if (top != 0 || bottom != 0)
    {
        if (bottom - top < 50)
            bottom = top + 50;
        if (right - left < 120)
            right = left + 120;
    }
    sheet->window_rect.top = top;
    sheet->window_rect.left = left;
    sheet->window_rect.bottom = bottom;
    sheet->window_rect.right = right;
    return 1;
}

// Reads the sheet-wide setting, then for each listed column its number and CONDITION_RULES rules
// of kind, value and colour. Rules are present in the file for all slots, so the inner loop has no
// count of its own.
int Read_Conditional_Formats(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    const char* bad = "Spreadsheet Read Error: Conditional formatting object contains bad data.";
    int32_t setting = 0;
    int32_t count = 0;
    if (!source.Int32(&setting) || !source.Int32(&count))
        return 0;
    // Stored before the count is looked at, because the setting applies even when no column has a
    // format.
    sheet->colours_off = static_cast<int16_t>(setting);
    if (count == 0)
        return 1;
    if (count < 0 || count > sheet->column_count)
    {
        Error(bad);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        if (!source.Int32(&number))
            return 0;
        Column* column = Added_Column(read, sheet, number);
        if (!column)
        {
            Error(bad);
            return 0;
        }
        for (int rule = 0; rule < CONDITION_RULES; ++rule)
        {
            int32_t kind = 0;
            double value = 0;
            int32_t colour = 0;
            if (!source.Int32(&kind) || !source.Double(&value) || !source.Int32(&colour))
                return 0;
            column->condition_kinds[rule] = static_cast<int16_t>(kind);
            // The limits are cell values and may hold the file's missing code, which has to become
            // the sheet's.
            column->condition_values[rule] = Stored_Value(read, sheet, value);
            column->condition_colours[rule] = colour;
        }
        // Set after the last rule, so a column whose rules were cut short is not marked as
        // formatted.
        column->has_conditional_format = 1;
    }
    return 1;
}

// Differs from the section above in its layout: kind and colour come once for a column, followed
// by CONDITION_RULES values.
int Read_Conditional_Background(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    const char* bad = "Spreadsheet Read Error: Conditional background formatting object contains bad data.";
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count == 0)
        return 1;
    if (count < 0 || count > sheet->column_count)
    {
        Error(bad);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        int32_t kind = 0;
        int32_t colour = 0;
        if (!source.Int32(&number))
            return 0;
        Column* column = Added_Column(read, sheet, number);
        if (!column)
        {
            Error(bad);
            return 0;
        }
        if (!source.Int32(&kind) || !source.Int32(&colour))
            return 0;
        column->background_kind = static_cast<int16_t>(kind);
        column->background_colour = colour;
        for (int rule = 0; rule < CONDITION_RULES; ++rule)
        {
            double value = 0;
            if (!source.Double(&value))
                return 0;
            column->background_values[rule] = Stored_Value(read, sheet, value);
        }
    }
    return 1;
}

// Reads for each listed column its coloured cells as row, text colour and background. The list
// kept on the column is sorted by row with one entry for a row; a column in one pair of colours
// throughout gets column colours and no list.
int Read_Cell_Colours(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count <= 0)
        return 1;
    // Each column takes at least 8 bytes, its number and its entry count; each entry takes 12.
    if (!source.Holds(count, 8))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        int32_t entries = 0;
        if (!source.Int32(&number) || !source.Int32(&entries) || entries < 0 || !source.Holds(entries, 12))
            return 0;
        // Colours of columns that an update replaced are not applied, but their entries must still
        // be skipped to reach the next column. Another number without a column fails the section.
        Column* column = number < read.replaced_columns ? nullptr : Section_Column(read, sheet, number);
        if (!column)
        {
            if (number < read.replaced_columns && source.Skip(12 * static_cast<std::uint64_t>(entries)))
                continue;
            return 0;
        }
        auto* list = static_cast<Cell_Colour*>(
            Sheet_Alloc((static_cast<std::size_t>(entries) + 1) * sizeof(Cell_Colour), column));
        if (!list)
            return 0;
        // Counts the entries stored so far, which may be fewer than those read, since rows outside
        // the column are dropped.
        int32_t kept = 0;
        bool same = true;
        for (int32_t e = 0; e < entries; ++e)
        {
            Cell_Colour entry{};
            if (!source.Int32(&entry.row) || !source.Int32(&entry.text_colour) ||
                !source.Int32(&entry.background))
                return 0;
            // Done before the comparison below, so a background given as 0 and one given as 65793
            // count as the same colour.
            if (entry.background == 0)
                entry.background = 65793;
            if (kept > 0 &&
                (entry.text_colour != list[0].text_colour || entry.background != list[0].background))
                same = false;
            // Rows count from 0 here: a column of 10 values takes rows 0 to 9.
            if (entry.row >= 0 && entry.row < column->value_count)
                list[kept++] = entry;
        }
        // Every row of the column in the same two colours: they are the column's colours.
        if (same && kept > 0 && entries == column->value_count)
        {
            column->column_text_colour = list[0].text_colour;
            column->column_background = list[0].background;
            // The column's own colours now say all that the list did, so the list is released
            // instead of attached.
            platform::MemFree(list);
            continue;
        }
        // The sort has to be stable: entries for the same row must stay in file order for the step
        // below to keep the last one.
        std::stable_sort(list, list + kept,
                         [](const Cell_Colour& a, const Cell_Colour& b) { return a.row < b.row; });
        int32_t unique = 0;
        for (int32_t e = 0; e < kept; ++e)
        {
            // A later entry for a row overwrites the earlier one. Rows 4, 2, 4 are sorted to 2, 4,
            // 4 and end as two entries, row 4 with the colours read last.
            if (unique > 0 && list[unique - 1].row == list[e].row)
                list[unique - 1] = list[e];
            else
                list[unique++] = list[e];
        }
        column->cell_colours = list;
        column->colour_count = unique;
    }
    sheet->has_cell_colours = 1;
    return 1;
}

// Reads for each listed column the factor it takes its colours from and, if the column is itself a
// factor, a list of level colours. Whether that list is present depends on the column's type, so a
// number that finds no column fails the section: the length of the entry would be unknown.
int Read_Factor_Colours(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count <= 0)
        return 1;
    if (!source.Holds(count, 8))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        int32_t source_number = 0;
        if (!source.Int32(&number) || !source.Int32(&source_number))
            return 0;
        Column* column = Section_Column(read, sheet, number);
        if (!column)
            return 0;
        // A source number of 0 or less means no other factor is used. One that does not lead to a
        // factor is ignored.
        if (source_number > 0)
        {
            Column* colouring = Section_Column(read, sheet, source_number);
            if (colouring && colouring->column_type == COLUMN_FACTOR)
                column->colour_source = colouring;
        }
        // No colour count follows for a column that is not a factor; the next entry starts here.
        if (column->column_type != COLUMN_FACTOR)
            continue;
        int32_t colours = 0;
        if (!source.Int32(&colours) || !source.Holds(colours, 4))
            return 0;
        if (colours == 0)
            continue;
        // A list longer than the factor's levels is dropped as a whole, but skipped in the source
        // so the next column can still be read.
        if (colours > column->nlevels)
        {
            if (!source.Skip(4 * static_cast<std::uint64_t>(colours)))
                return 0;
            continue;
        }
        // Sized by the number of levels, not by the colours in the file: 3 colours for a factor of
        // 5 levels still get a block with a place for each level.
        auto* list = static_cast<int32_t*>(
            Sheet_Alloc((static_cast<std::size_t>(column->nlevels) + 1) * sizeof(int32_t), column));
        if (!list)
            return 0;
        for (int32_t c = 0; c < colours; ++c)
            if (!source.Int32(&list[c]))
                return 0;
        // Attached after the last colour is read, so a list cut short never reaches the column.
        column->level_colours = list;
        sheet->has_level_colours = 1;
    }
    return 1;
}

namespace
{

// Holds for the setup lines and the command lines separately, not for their sum.
constexpr int32_t ANALYSIS_TEXT_LIMIT = 2000000;

// A block of lines of the analysis section after its total length: the count and the lines,
// each kept with its NUL. False after the message of a fault.
bool Read_Analysis_Lines(Book_Source& source, int32_t total, const char* too_long, std::string* block,
                         int32_t* count)
{
    int32_t lines = 0;
    if (!source.Int32(&lines) || !source.Holds(lines, 4))
    {
        Error("Corrupt Analysis command in QSH file");
        return false;
    }
    // Counts the bytes of the lines so far with one NUL for each, in 64 bits so that adding a
    // corrupt length cannot overflow.
    int64_t used = 0;
    std::string line;
    for (int32_t i = 0; i < lines; ++i)
    {
        if (used > total)
        {
            Error(too_long);
            return false;
        }
        int32_t n = 0;
        // The total may leave out the NUL of the last line, hence the 1 added to it. With a total
        // of 5, "ab" and "cd" use 3 and then 6 bytes, which passes; a third line is then refused
        // by the test above, as 6 is over 5.
        if (!source.Int32(&n) || n < 0 || used + n + 1 > int64_t{total} + 1 ||
            static_cast<std::uint64_t>(n) > source.Remaining())
        {
            Error("Corrupt Analysis command in QSH file");
            return false;
        }
        line.assign(static_cast<std::size_t>(n), '\0');
        if (n > 0 && !source.Bytes(line.data(), static_cast<std::size_t>(n)))
            return false;
        block->append(line);
        block->push_back('\0');
        used += n + 1;
    }
    *count = lines;
    return true;
}

// Copies a block into memory that belongs to the sheet. An empty block succeeds and leaves the
// target as it was, so the caller must have set it to null before.
bool Keep_Lines(Sheet* sheet, const std::string& block, char** out)
{
    if (block.empty())
        return true;
    auto* kept = static_cast<char*>(platform::MemZalloc(block.size() + 1, sheet));
    if (!kept)
        return false;
    std::memcpy(kept, block.data(), block.size());
    *out = kept;
    return true;
}

} // namespace

// Reads the setup lines, a dummy name and the command lines. The texts are gathered in local
// strings and handed to the sheet after both have been read.
int Read_Analysis_Commands(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    // The old texts go first, with pointers and counts cleared together, so a fault further down
    // leaves the sheet without analysis texts and not with pointers to freed memory.
    platform::MemFree(sheet->analysis_setup);
    platform::MemFree(sheet->analysis_commands);
    sheet->analysis_setup = sheet->analysis_commands = nullptr;
    sheet->analysis_setup_count = sheet->analysis_setup_length = 0;
    sheet->analysis_command_count = sheet->analysis_commands_length = 0;
    int32_t total = 0;
    if (!source.Int32(&total))
        return 0;
    if (total < 0 || total > ANALYSIS_TEXT_LIMIT)
    {
        Error("Invalid analysis setup length in QSH File.");
        return 0;
    }
    std::string setup;
    int32_t setup_count = 0;
    // A total of 0 means that not even a line count follows, so the line reader must not be
    // called.
    if (total > 0 && !Read_Analysis_Lines(source, total,
                                          "Analysis setup commands longer than specified length in QSH File.",
                                          &setup, &setup_count))
        return 0;
    int32_t n = 0;
    // A length of 0 or less stands for no name and is no fault; name and flag are then left
    // cleared.
    if (!source.Int32(&n) || (n > 0 && static_cast<std::uint64_t>(n) > source.Remaining()))
        return 0;
    sheet->analysis_dummy_name[0] = '\0';
    sheet->analysis_dummy_flag = 0;
    if (n >= 1)
    {
        std::string name(static_cast<std::size_t>(n), '\0');
        if (!source.Bytes(name.data(), name.size()))
            return 0;
        // The first character carries the flag: "-X" gives the name X and flag 0, "X" gives the
        // same name and flag 1. The minus sign is removed before the length is tested, so it does
        // not count towards the limit.
        if (name[0] == '-')
            name.erase(0, 1);
        else
            sheet->analysis_dummy_flag = 1;
        if (name.size() > static_cast<std::size_t>(NAME_LENGTH))
        {
            name.resize(static_cast<std::size_t>(NAME_LENGTH));
            Show_Sheet_Message("Analysis dummy name truncated in reading QSH File.", MESSAGE_WARNING);
        }
        std::snprintf(sheet->analysis_dummy_name, sizeof sheet->analysis_dummy_name, "%s", name.c_str());
        // An empty name, as left by a lone "-", stays empty and is not passed on to be made legal.
        if (sheet->analysis_dummy_name[0])
            Make_Legal_Name(sheet->analysis_dummy_name);
    }
    int32_t command_total = 0;
    if (!source.Int32(&command_total))
        return 0;
    if (command_total > ANALYSIS_TEXT_LIMIT)
    {
        Error("Invalid analysis command length in QSH File.");
        return 0;
    }
    std::string commands;
    int32_t command_count = 0;
    if (command_total > 0 &&
        !Read_Analysis_Lines(source, command_total,
                             "Analysis commands longer than specified length in QSH File.", &commands,
                             &command_count))
        return 0;
    if (!Keep_Lines(sheet, setup, &sheet->analysis_setup) ||
        !Keep_Lines(sheet, commands, &sheet->analysis_commands))
        return 0;
    // Counts and lengths are kept in step with the pointers: no block means 0 for both. The
    // lengths include the NUL of each line, so "a" and "bc" give count 2 and length 5.
    sheet->analysis_setup_count = sheet->analysis_setup ? setup_count : 0;
    sheet->analysis_setup_length = sheet->analysis_setup ? static_cast<int32_t>(setup.size()) : 0;
    sheet->analysis_command_count = sheet->analysis_commands ? command_count : 0;
    sheet->analysis_commands_length = sheet->analysis_commands ? static_cast<int32_t>(commands.size()) : 0;
    return 1;
}

// Reads the description lines and either replaces the sheet's description or, with `append`, puts
// them after the lines it has. The sheet is changed only once all lines have been read.
int Read_Description_Section(Sheet_File_Read& read, Sheet* sheet, bool append)
{
    Book_Source& source = read.source;
    int32_t total = 0;
    if (!source.Int32(&total))
        return 0;
    if (total > SECTION_TEXT_LIMIT || total < 0)
    {
        Error("Invalid title length in QSH file.");
        return 0;
    }
    // No line count follows a total of 0. The sheet's present description is kept in that case,
    // even without `append`.
    if (total == 0)
        return 1;
    int32_t lines = 0;
    if (!source.Int32(&lines) || !source.Holds(lines, 4))
    {
        Error("Corrupt Description in QSH file.");
        return 0;
    }
    // The lines with one NUL each; an empty line keeps its place.
    std::string block;
    int64_t used = 0;
    std::vector<char> line;
    for (int32_t i = 0; i < lines; ++i)
    {
        if (used > total)
        {
            Error("Title lines longer than specified length in QSH file.");
            return 0;
        }
        int32_t n = 0;
        if (!source.Int32(&n))
            return 0;
        // As in Read_Analysis_Lines, the total may leave out the last NUL, and the length is
        // tested before it sizes the buffer.
        if (n < 0 || used + n + 1 > int64_t{total} + 1 || static_cast<std::uint64_t>(n) > source.Remaining())
        {
            Error("Corrupt Description in QSH file.");
            return 0;
        }
        // The buffer is one byte longer than the text and filled with zeros, so the line can be
        // appended together with its NUL.
        line.assign(static_cast<std::size_t>(n) + 1, '\0');
        if (n > 0 && !source.Bytes(line.data(), static_cast<std::size_t>(n)))
            return 0;
        block.append(line.data(), static_cast<std::size_t>(n) + 1);
        used += n + 1;
    }
    // Comes after the reading loop on purpose of order: a corrupt section returns earlier, with
    // the old description still in place.
    if (!append)
        Clear_Sheet_Description(sheet);
    const std::size_t old =
        sheet->description_lines ? static_cast<std::size_t>(sheet->description_length) : 0;
    // Reallocation may move the block, so the result is kept apart until tested; when it is null,
    // the sheet still has its old pointer.
    auto* lines_block = static_cast<char*>(
        sheet->description_lines ? platform::MemRealloc(sheet->description_lines, old + block.size() + 10)
                                 : platform::MemZalloc(block.size() + 10, sheet));
    if (!lines_block)
        return 0;
    std::memcpy(lines_block + old, block.data(), block.size());
    // Ten zero bytes close the block beyond the last line. They are not part of
    // description_length, so a later append writes over them.
    std::memset(lines_block + old + block.size(), 0, 10);
    sheet->description_lines = lines_block;
    // Appending "de" to the lines "ab" and "c" raises the length from 5 to 8 and the line count
    // from 2 to 3.
    sheet->description_length = static_cast<int32_t>(old + block.size());
    sheet->description_line_count += lines;
    sheet->description_cleared = 0;
    return 1;
}

int Read_Focus_Cell(Sheet_File_Read& read, Sheet* sheet)
{
    int32_t column = 0;
    int32_t row = 0;
    if (!read.source.Int32(&column) || !read.source.Int32(&row))
        return 0;
    // Held inside the sheet as it is now. The inner max keeps the upper bound at 1 or more, as
    // clamp needs a range that is not reversed when the sheet has no columns or rows.
    sheet->focus_column = std::clamp(column, 1, std::max(sheet->column_count, 1));
    // The file counts rows from 1 and focus_row from 0, so row 5 is stored as 4; focus_column
    // keeps counting from 1.
    sheet->focus_row = std::clamp(row, 1, std::max(sheet->row_count, 1)) - 1;
    return 1;
}

// Reads for each listed column the lowest and highest value allowed in it. Bounds already set stay
// in place when a later entry fails.
int Read_Bounds_Section(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count <= 0)
        return 1;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        double low = 0;
        double high = 0;
        if (!source.Int32(&number))
            return 0;
        // Maps the number as Added_Column does, before the two limits are read, so a bad number
        // gets its message.
        const int64_t position = int64_t{number} + read.existing_columns;
        if (number < 1 || position > sheet->column_count)
        {
            Error("Spreadsheet Read Error: Minimum/Maximum restriction object contains bad data.");
            return 0;
        }
        if (!source.Double(&low) || !source.Double(&high))
            return 0;
        Column* column = Get_Column_Pointer(sheet, static_cast<int32_t>(position));
        if (!column)
            return 0;
        // A missing code in the file means no number for that limit, and it is stored as the
        // sheet's missing value.
        column->minimum = Stored_Value(read, sheet, low);
        column->maximum = Stored_Value(read, sheet, high);
    }
    return 1;
}

// Reads the date of the sheet, then a list of column dates without column numbers: the order of
// the list tells which column each belongs to.
int Read_Creation_Dates(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    double created = 0;
    int32_t count = 0;
    if (!source.Double(&created) || !source.Int32(&count))
        return 0;
    // Columns added to a sheet that already has some do not change the date of that sheet.
    if (created > 0 && read.existing_columns == 0)
        sheet->created = created;
    if (count == 0)
        return 1;
    if (count > 50000 || !source.Holds(count, 8))
    {
        Error("Spreadsheet creation date information is corrupt.");
        return 1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        double date = 0;
        if (!source.Double(&date))
            return 0;
        // The first date belongs to the first column after the existing ones: with 3 existing
        // columns it goes to column 4. A date of 0 or less leaves the column's own date unchanged.
        Column* column = Get_Column_Pointer(sheet, read.existing_columns + 1 + i);
        if (column && date > 0 && read.existing_columns + 1 + i <= sheet->column_count)
            column->created = date;
    }
    return 1;
}

// Reads named row selections, each as a name, a row count and one bit for each row. The selections
// are added one by one, so those before a faulty entry remain in the sheet.
int Read_Saved_Restrictions(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count < 0)
    {
        Error("Invalid saved restriction count in QSH File.");
        return 0;
    }
    // Each entry takes at least a name length, a row count and one byte of flags.
    if (!source.Holds(count, 9))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        int32_t length = 0;
        // Names of up to 90 bytes are accepted and read in full, which keeps the source in step;
        // the cut to the size of the field comes afterwards.
        if (!source.Int32(&length) || length < 0 || length > 90)
        {
            Error("Invalid Saved Restriction Name length in QSH File.");
            return 0;
        }
        name.assign(static_cast<std::size_t>(length), '\0');
        if (length > 0 && !source.Bytes(name.data(), static_cast<std::size_t>(length)))
            return 0;
        // The name field of a saved restriction holds 64 characters.
        name.resize(std::min<std::size_t>(name.size(), SAVED_RESTRICTION_NAME_SIZE - 1));
        // Making a name legal may put a default name of a column's length in its place.
        char legal[SAVED_RESTRICTION_NAME_SIZE + NAME_LENGTH + 1] = {};
        std::memcpy(legal, name.data(), name.size());
        if (legal[0])
            Make_Legal_Name(legal);
        // Cuts the name once more, because making it legal may have lengthened it beyond the
        // field.
        legal[SAVED_RESTRICTION_NAME_SIZE - 1] = '\0';
        int32_t rows = 0;
        // The flags only make sense for a sheet of the same length. The test also keeps a corrupt
        // count from sizing the two buffers below.
        if (!source.Int32(&rows) || rows != sheet->row_count)
        {
            Error("Invalid Saved Restriction row count in QSH File.");
            return 0;
        }
        // The packed flags take rows / 8 + 1 bytes, even when the rows fill whole bytes: 10 rows
        // take 2 bytes, 16 rows take 3.
        std::vector<unsigned char> packed(static_cast<std::size_t>(rows) / 8 + 1);
        if (packed.size() > source.Remaining() || !source.Bytes(packed.data(), packed.size()))
            return 0;
        std::vector<unsigned char> flags(static_cast<std::size_t>(rows));
        // Unpacks the bits to one byte for each row, lowest bit first: row 9 is bit 1 of byte 1.
        for (int32_t row = 0; row < rows; ++row)
            flags[static_cast<std::size_t>(row)] =
                (packed[static_cast<std::size_t>(row) / 8] >> (row % 8)) & 1;
        if (!Add_Saved_Restriction(sheet, legal, rows, flags.data()))
            return 0;
    }
    return 1;
}

// Reads the setting of the sheet, then pairs of column number and setting. Settings above 2 are
// lowered to 2; a negative one fails the section for a column but becomes 0 for the sheet.
int Read_IPRINT_Settings(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t setting = 0;
    int32_t count = 0;
    if (!source.Int32(&setting) || !source.Int32(&count))
        return 0;
    // Must be stored before the loop, which uses the same variable for the settings of the
    // columns.
    sheet->iprint = static_cast<int16_t>(std::clamp(setting, 0, 2));
    if (count <= 0)
        return 1;
    if (!source.Holds(count, 8))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        if (!source.Int32(&number) || !source.Int32(&setting) || number < 0 || setting < 0)
            return 0;
        // Columns an update replaced keep the setting they have; the pair has been read by now, so
        // nothing needs skipping.
        if (number < read.replaced_columns)
            continue;
        if (Column* column = Section_Column(read, sheet, number))
            column->iprint = static_cast<int16_t>(std::clamp(setting, 0, 2));
    }
    return 1;
}

// Reads the numbers of the columns to hide and keeps the sheet's count of hidden columns in step.
// A number without a column is passed over.
int Read_Hidden_Columns(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count <= 0)
        return 1;
    if (!source.Holds(count, 4))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        if (!source.Int32(&number))
            return 0;
        if (number < read.replaced_columns)
            continue;
        Column* column = Section_Column(read, sheet, number);
        // Every column hidden would leave nothing to show: the last one stays.
        if (column && !column->hidden && sheet->hidden_columns + 1 < sheet->column_count)
        {
            column->hidden = 1;
            ++sheet->hidden_columns;
        }
    }
    return 1;
}

// Reads for each listed column its text colour and background. Unlike in the two sections above, a
// number that finds no column fails the section, unless it is below the replaced count.
int Read_Column_Colours(Sheet_File_Read& read, Sheet* sheet)
{
    Book_Source& source = read.source;
    int32_t count = 0;
    if (!source.Int32(&count))
        return 0;
    if (count <= 0)
        return 1;
    if (!source.Holds(count, 12))
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t number = 0;
        int32_t text = 0;
        int32_t background = 0;
        if (!source.Int32(&number) || !source.Int32(&text) || !source.Int32(&background))
            return 0;
        if (number < read.replaced_columns)
            continue;
        Column* column = Section_Column(read, sheet, number);
        if (!column)
            return 0;
        column->column_text_colour = text;
        column->column_background = background;
    }
    return 1;
}

// Returns 0 when a section fails the read, and 1 when all sections were read or when the reading
// stopped early at one whose failure is tolerated. `finish` is false only after a failed
// description.
int Read_Trailing_Sections(Sheet_File_Read& read, Sheet* sheet, bool* finish)
{
    *finish = true;
    const int32_t flags = read.flags;
    // Bit 0: the creation dates are the only section read.
    const bool only_dates = (flags & 1) != 0;
    // The order of the sections in the file, which is what the loop must follow; the sections
    // carry no marks to find them by. A new section belongs at its place in the file, with a case
    // in the switch below.
    static const Sheet_File_Flag order[] = {
        SHEET_BIT_CELL_NOTES,
        SHEET_BIT_ANALYSIS,
        SHEET_BIT_DESCRIPTION,
        SHEET_BIT_FOCUS,
        SHEET_BIT_POINTERS,
        SHEET_BIT_WINDOW,
        SHEET_BIT_CONDITIONAL_FORMATS,
        SHEET_BIT_BOUNDS,
        SHEET_BIT_CONDITIONAL_BACKGROUND,
        SHEET_BIT_CREATION_DATES,
        SHEET_BIT_FROZEN,
        SHEET_BIT_SAVED_RESTRICTIONS,
        SHEET_BIT_PAGE_NAME,
        SHEET_BIT_COLUMN_FACTOR,
        SHEET_BIT_REFERENCE_LEVELS,
        SHEET_BIT_CELL_COLOURS,
        SHEET_BIT_IPRINT,
        SHEET_BIT_HIDDEN_COLUMNS,
        SHEET_BIT_FACTOR_COLOURS,
        SHEET_BIT_SEASONS,
        SHEET_BIT_COLUMN_COLOURS,
    };
    for (const Sheet_File_Flag bit : order)
    {
        // A section without its flag has no bytes in the file, so passing over it leaves the
        // position right.
        if (!Has(flags, bit) || (only_dates && bit != SHEET_BIT_CREATION_DATES))
            continue;
        // Starts as failure; a case that breaks out of the switch has to set it, while those that
        // judge their result themselves use continue or return.
        int done = 0;
        switch (bit)
        {
        case SHEET_BIT_CELL_NOTES:
            // A scratch sheet loaded from the engine is a working copy: its notes are not kept.
            if (read.engine && read.version >= 3 && !read.add && !read.update &&
                Has(flags, SHEET_BIT_SCRATCH))
                done = Skip_Cell_Notes(read.source.Source(), read.source.swapped);
            else
                done = Read_Cell_Notes(Cell_Note_Window(sheet), sheet->page_index, read.source.Source(),
                                       read.existing_columns, read.source.swapped);
            break;
        case SHEET_BIT_ANALYSIS:
            done = Read_Analysis_Commands(read, sheet);
            break;
        case SHEET_BIT_DESCRIPTION:
            // Lines are appended in an add or update and replace the description in a load. This
            // is the one failure that clears `finish`.
            if (!Read_Description_Section(read, sheet, read.add || read.update))
            {
                *finish = false;
                return 0;
            }
            continue;
        case SHEET_BIT_FOCUS:
            done = Read_Focus_Cell(read, sheet);
            break;
        case SHEET_BIT_POINTERS:
            done = Read_Pointer_Section(read, sheet);
            break;
        case SHEET_BIT_WINDOW:
            done = Read_Window_Rect(read, sheet);
            break;
        case SHEET_BIT_CONDITIONAL_FORMATS:
            done = Read_Conditional_Formats(read, sheet);
            break;
        case SHEET_BIT_CONDITIONAL_BACKGROUND:
            done = Read_Conditional_Background(read, sheet);
            break;
        case SHEET_BIT_BOUNDS:
            done = Read_Bounds_Section(read, sheet);
            break;
        case SHEET_BIT_CREATION_DATES:
            done = Read_Creation_Dates(read, sheet);
            break;
        case SHEET_BIT_FROZEN:
            done = Read_Frozen(read, sheet);
            break;
        case SHEET_BIT_SAVED_RESTRICTIONS:
            // A failure here ends the reading but not the file: 1 is returned, what was read so
            // far stays, and later sections are left unread because their start is no longer
            // known.
            if (!Read_Saved_Restrictions(read, sheet))
                return 1;
            continue;
        case SHEET_BIT_PAGE_NAME:
            done = Read_Page_Name(read, sheet);
            break;
        case SHEET_BIT_COLUMN_FACTOR:
            done = Read_Column_Factor_Settings(read, sheet);
            break;
        case SHEET_BIT_REFERENCE_LEVELS:
            done = Read_Reference_Levels(read, sheet);
            break;
        // These six share one way of failing: a warning that names the file, then an end to the
        // reading with 1, so the sheet is still kept.
        case SHEET_BIT_CELL_COLOURS:
        case SHEET_BIT_IPRINT:
        case SHEET_BIT_HIDDEN_COLUMNS:
        case SHEET_BIT_FACTOR_COLOURS:
        case SHEET_BIT_SEASONS:
        case SHEET_BIT_COLUMN_COLOURS:
        {
            int ok = 0;
            const char* what = nullptr;
            switch (bit)
            {
            case SHEET_BIT_CELL_COLOURS:
                ok = Read_Cell_Colours(read, sheet);
                what = "QSH file %s has corrupt cell colours";
                break;
            case SHEET_BIT_IPRINT:
                ok = Read_IPRINT_Settings(read, sheet);
                what = "QSH file %s has corrupt IPRINT settings";
                break;
            case SHEET_BIT_HIDDEN_COLUMNS:
                ok = Read_Hidden_Columns(read, sheet);
                what = "QSH file %s has corrupt hidden columns";
                break;
            case SHEET_BIT_FACTOR_COLOURS:
                ok = Read_Factor_Colours(read, sheet);
                what = "QSH file %s has corrupt factor colours";
                break;
            case SHEET_BIT_SEASONS:
                ok = Skip_Seasons_Section(read);
                what = "Plotrun file %s has corrupt seasons";
                break;
            // Only SHEET_BIT_COLUMN_COLOURS can get here, as the outer cases let in just these six
            // bits.
            default:
                ok = Read_Column_Colours(read, sheet);
                what = "QSH file %s has corrupt column colours";
                break;
            }
            if (!ok)
            {
                // Each message has one place for the path; a path too long for the buffer is cut
                // by snprintf.
                char text[300];
                std::snprintf(text, sizeof text, what, read.path.c_str());
                Show_Sheet_Message(text, MESSAGE_WARNING);
                return 1;
            }
            continue;
        }
        default:
            // Sections this reader does not take apart yet: what follows cannot be found, so the
            // read fails rather than read the rest of the file as something it is not.
            done = 0;
            break;
        }
        // Reached by the sections that break out of the switch. `finish` is still true here, which
        // sets this failure apart from that of the description.
        if (!done)
            return 0;
    }
    return 1;
}
