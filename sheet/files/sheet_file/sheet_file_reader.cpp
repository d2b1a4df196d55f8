/*
 * Loads a sheet file into a new sheet, adds its columns to an open sheet or updates one in place.
 * Read_Sheet_File passes files with the book magic to the book reader; others go through
 * Read_Sheet_File_Bytes to Read_From. There the header, sheet block, column records and trailing
 * sections are taken in that order from one Book_Source, each starting where the last one ended.
 * Sheet_File_Read carries the version, flags and mode of the read to the record and section
 * readers. A result of 0 can still leave columns in the sheet.
 */
#include "sheet/files/sheet_file/sheet_file_reader.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_source.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_column_reader.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_file/sheet_section_readers.h"
#include "sheet/files/sheet_file/text_suffixes.h"
#include "sheet/files/sheet_update/column_value_bases.h"
#include "sheet/files/sheet_update/genotype_scores.h"
#include "sheet/files/sheet_update/sheet_identity.h"
#include "sheet/files/sheet_update/table_update_check.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Reads in progress: a read nested in another shows fewer warnings.
int g_read_depth = 0;

void Error(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

int32_t Swapped_Int32(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
}

// A structure name of the sheet block, at most 60 characters kept; -1 when cut short.
int32_t Block_Name(Book_Source& source, char* out, std::size_t size)
{
    int32_t n = 0;
    if (!source.Int32(&n))
        return -1;
    // A negative length is returned as it stands, so a stored -1 looks like a read cut short.
    // Callers therefore end without a message only if nothing remains in the source either.
    if (n < 0)
        return n;
    if (static_cast<std::uint64_t>(n) > source.Remaining())
        return -1;
    // The part over the limit is skipped so that the source stands at the next field, and the full
    // length is returned so that the caller can report it: a name of 75 bytes has 60 read, 15
    // skipped and 75 returned.
    const auto kept = static_cast<std::size_t>(std::min(n, SHEET_FILE_NAME_LIMIT));
    char buffer[SHEET_FILE_NAME_LIMIT + 1] = {};
    if ((kept > 0 && !source.Bytes(buffer, kept)) || !source.Skip(static_cast<std::uint64_t>(n) - kept))
        return -1;
    buffer[kept] = '\0';
    std::snprintf(out, size, "%s", buffer);
    return n;
}

// The sheet block after the header (sheet_file_format.h); false after the message of a fault.
bool Read_Sheet_Block(Sheet_File_Read& read, Sheet* sheet)
{
    // Sheet type, and for a table tables_in_columns, must be set in the sheet before the call, as
    // they decide which fields are expected. Vector and diagonal matrix sheets have no fields
    // here, and for scalars only the row count of the header is checked.
    Book_Source& source = read.source;
    switch (sheet->sheet_type)
    {
    case SHEET_MATRIX:
    case SHEET_SYMMETRIC_MATRIX:
    {
        const int32_t n = Block_Name(source, sheet->structure_name, sizeof sheet->structure_name);
        if (n == -1 && source.Remaining() == 0)
            return false;
        if (n < 1)
        {
            Error("Spreadsheet Read Error: Matrix name length should positive.");
            return false;
        }
        // Only a message: the read goes on with the first 60 characters.
        if (n > SHEET_FILE_NAME_LIMIT)
            Error("Spreadsheet Read Error: Matrix name too long.");
        Make_Legal_Name(sheet->structure_name);
        int32_t kind = 0;
        if (!source.Int32(&kind))
            return false;
        if (kind < 0 || kind > 2)
        {
            Error("Spreadsheet Read Error: Unknown column label attributes for matrix spreadsheet.");
            return false;
        }
        sheet->table_kind = kind;
        return true;
    }
    case SHEET_DIAGONAL_MATRIX:
        return true;
    case SHEET_TABLE:
    {
        int32_t ways = 0;
        if (!source.Int32(&ways))
            return false;
        if (ways < 1)
        {
            Error("Spreadsheet Read Error: Table dimension should positive.");
            return false;
        }
        if (ways > 9)
        {
            Error("Spreadsheet Read Error: Tables with more than 9 classifying factors not yet supported.");
            return false;
        }
        sheet->table_ways = ways;
        // Older versions hold no margin flags, so nothing may be read for them and has_margins is
        // left alone.
        if (read.version >= 3)
        {
            int32_t margin = 0;
            if (!source.Int32(&margin))
                return false;
            if (margin < 0)
            {
                Error("Spreadsheet Read Error: Table margin 1 flag invalid.");
                return false;
            }
            sheet->has_margins = static_cast<int16_t>(margin > 0 ? 1 : 0);
            // The second margin flag is checked but not kept; it has to be read so that the table
            // name is found at its place.
            if (ways >= 2)
            {
                if (!source.Int32(&margin))
                    return false;
                if (margin < 0)
                {
                    Error("Spreadsheet Read Error: Table margin 2 flag invalid.");
                    return false;
                }
            }
        }
        // The name, the factor format and the row factor belong to a table spread over columns. A
        // one-way table or one kept in columns ends its block here.
        if (ways < 2 || sheet->tables_in_columns)
            return true;
        int32_t n = Block_Name(source, sheet->structure_name, sizeof sheet->structure_name);
        if (n == -1 && source.Remaining() == 0)
            return false;
        if (n < 1)
        {
            Error("Spreadsheet Read Error: Table name length should positive.");
            return false;
        }
        if (n > SHEET_FILE_NAME_LIMIT)
            Error("Spreadsheet Warning: Table name too long.");
        int32_t kind = 0;
        if (!source.Int32(&kind))
            return false;
        if (kind < 0 || kind > 3)
        {
            Error("Spreadsheet Read Error: Table's classifying factor format is invalid.");
            return false;
        }
        sheet->table_kind = kind;
        // From here the row factor's name is read, and n is used again for its length.
        n = Block_Name(source, sheet->row_factor_name, sizeof sheet->row_factor_name);
        if (n == -1 && source.Remaining() == 0)
            return false;
        if (n < 1)
        {
            Error("Spreadsheet Read Error: Table factor name length should positive.");
            return false;
        }
        if (n > SHEET_FILE_NAME_LIMIT)
            Error("Spreadsheet Read Error: Table factor name too long.");
        const char* name = sheet->row_factor_name;
        // The counts 25 and 20 are the lengths of the two prefixes, compared without regard to
        // case, so what follows the last bracket does not matter. A name of this kind is replaced
        // by a default one instead of being made legal.
        if (strncasecmp(name, "vclass['classification'][", 25) == 0 ||
            strncasecmp(name, "*['classification'][", 20) == 0)
            Default_Column_Name(sheet->row_factor_name, 1);
        else
            Make_Legal_Name(sheet->row_factor_name);
        return true;
    }
    case SHEET_SCALARS:
        // Takes nothing from the source; the row count comes from the header, so read.rows must be
        // set before the block is read.
        if (read.rows != 1)
        {
            Error("Spreadsheet Read Error: Scalar types should only have one row.");
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Counts a read for as long as the guard lives, so that each early return of Read_From takes its
// count back.
struct Depth_Guard
{
    Depth_Guard() { ++g_read_depth; }
    ~Depth_Guard() { --g_read_depth; }
};

// The closing code of the undo group of a read into an open sheet.
constexpr uintptr_t GROUP_READ_FILE = 25;

bool Is_Matrix_Type(int32_t type)
{
    return type == SHEET_MATRIX || type == SHEET_SYMMETRIC_MATRIX || type == SHEET_DIAGONAL_MATRIX;
}

bool Yes_To(const char* question)
{
    // Any answer other than yes counts as no.
    return Ask_Sheet_Question(question, QUESTION_YES_NO, 2) == ANSWER_YES;
}

// What an update of an open sheet by a file does: replace the sheet's columns in place (in its
// unrestricted rows only for a subset update), or load the file into a new sheet that may take
// the old sheet's identity, lose the old sheet's column named like its structure, or delete the
// old sheet's columns of the names it reads.
struct Update_Choice
{
    bool in_place = false;
    bool subset = false;
    bool replace = false;
    bool drop_structure = false;
    bool delete_same_named = false;
    Sheet* old_sheet = nullptr;
};

// False when the update fails outright (the read ends with 0).
bool Choose_Update(const Sheet_File_Read& read, Sheet* target, int32_t type, int32_t columns, int32_t rows,
                   bool table_match, Update_Choice* choice)
{
    // The open sheet's type is looked at first: sheets made of separate columns, then matrices,
    // then multi-way tables. True with no flag set means that the file is loaded into a new sheet
    // and the old one keeps its columns.
    const int32_t target_type = target->sheet_type;
    const bool column_table =
        target_type == SHEET_TABLE && (target->table_ways == 1 || target->tables_in_columns);
    choice->old_sheet = target;
    if (target_type == SHEET_VECTOR || target_type == SHEET_SCALARS || column_table)
    {
        if (type != target_type)
        {
            const char* question = target_type == SHEET_TABLE
                                       ? "A QuarNel Spreadsheet column requested for update has changed to "
                                         "an incompatible type.\nDo "
                                         "you want to delete the old columns from the existing spreadsheet?"
                                       : "QuarNel Spreadsheet columns requested for update has changed to an "
                                         "incompatible type.\nDo you "
                                         "want to delete the old columns from the existing spreadsheet?";
            if (Yes_To(question))
            {
                // What can go from the old sheet depends on what comes in: vectors and scalars
                // replace columns by name, a matrix replaces the one column named like its
                // structure.
                if (type == SHEET_VECTOR || type == SHEET_SCALARS)
                    choice->delete_same_named = true;
                else if (Is_Matrix_Type(type))
                    choice->drop_structure = true;
            }
            return true;
        }
        if (target_type == SHEET_TABLE)
        {
            // Without a match of the tables the file is loaded into a new sheet, and no question
            // is asked.
            choice->in_place = table_match;
            return true;
        }
        if (rows == target->row_count)
        {
            choice->in_place = true;
            return true;
        }
        // Reached only when the row counts differ. The restricted flag is used twice below: to
        // choose the message of a failed restriction update and to allow a subset update.
        const bool restricted = target->subset_on_update && target->restriction_active;
        // A single column with the restriction-undo bit, where the file or the sheet is the
        // server's, is a restriction update. With the wrong length it ends the read after a
        // message instead of opening a new sheet.
        if ((read.from_server || target->from_server) && read.version >= 3 && columns == 1 &&
            (read.flags & Sheet_Flag_Mask(SHEET_BIT_RESTRICTION_UNDO)))
        {
            Spreadsheet_Options* options = Get_Spreadsheet_Options();
            if (restricted)
                Show_Sheet_Message(
                    "Spreadsheet restriction update failed due to\nRestrict/Filter>Subset on Update "
                    "being enabled\nTurn this off for a Logical Restriction/Filter to work",
                    MESSAGE_WARNING);
            else if (options->auto_ignore_empty)
            {
                if (Yes_To(
                        "Spreadsheet restriction update failed due to empty rows in the spreadsheet.\nDo you "
                        "want "
                        "to turn off the Remove empty rows on save feature,\nso that this works next time?"))
                    options->auto_ignore_empty = 0;
            }
            else
                Show_Sheet_Message("Spreadsheet restriction update failed due to incompatible column length",
                                   MESSAGE_WARNING);
            return false;
        }
        // The file may hold the unrestricted rows alone: with 100 rows of which 30 are restricted,
        // a file of 70 rows is accepted as a subset.
        if (restricted && rows == target->row_count - target->restricted_count)
        {
            choice->in_place = true;
            choice->subset = true;
            return true;
        }
        if (Yes_To("Spreadsheet columns requested for update are an incompatible length.\nDo you want to "
                   "delete any "
                   "columns of the same names from the existing spreadsheet?"))
            choice->delete_same_named = true;
        return true;
    }
    if (Is_Matrix_Sheet(target))
    {
        // A matrix replaces a matrix without a question; for another type the user is asked first.
        if (Is_Matrix_Type(type) || Yes_To("A QuarNel Spreadsheet requested for update has changed to an "
                                           "incompatible type.\nDo you want to "
                                           "delete the old spreadsheet?"))
            choice->replace = true;
        return true;
    }
    // A multi-way table is never updated in place.
    choice->old_sheet = nullptr;
    return true;
}

// The sheet's grid loses its current-cell marks while columns come in.
void Clear_Grid_Marks(Sheet* sheet)
{
    if (!sheet->grid_list)
        return;
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Clear_Current_Marks(sheet);
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    grid.Mark_Current_Row(sheet, Get_Row_Info(sheet, sheet->focus_row), false);
}

// A sheet that keeps no undo: its rings go.
void Drop_Undo(Sheet* sheet)
{
    // The entries are cleared while the rings still exist. After the rings are freed, the null
    // pointers and zero counters keep later code from reaching the old memory.
    Clear_Undo(sheet, 0);
    platform::MemFree(sheet->undo_ring);
    platform::MemFree(sheet->redo_ring);
    sheet->undo_ring = nullptr;
    sheet->redo_ring = nullptr;
    sheet->undo_size = 0;
    sheet->undo_capacity = 0;
    sheet->undo_oldest = sheet->undo_newest = 0;
    sheet->redo_oldest = sheet->redo_newest = 0;
}

// Brackets the changes of a read as one undo step. The destructor closes the group on early
// returns; Close forgets the sheet, so an explicit call is not followed by a second closing entry.
// A null sheet records nothing, and a sheet that is no longer live gets no closing entry.
struct Undo_Group
{
    explicit Undo_Group(Sheet* of) : sheet(of)
    {
        if (sheet)
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    }
    ~Undo_Group() { Close(); }
    void Close()
    {
        if (sheet && Is_Live_Sheet(sheet))
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_READ_FILE));
        sheet = nullptr;
    }
    Sheet* sheet;
};

int16_t Read_From(Byte_Source& bytes, Sheet* target, const char* path, int16_t update, bool table_match,
                  Sheet** filled)
{
    // Add and update exclude each other and both need a valid target. When neither holds, the file
    // goes into a new sheet.
    bool add = target && !update && Is_Valid_Sheet(target);
    const bool update_mode = target && update && Is_Valid_Sheet(target);
    Book_Source source(bytes, 0, false);
    Sheet_File_Read read(source);
    read.path = path;
    // Taken before the guard below counts this read, so a read that is not nested finds a depth of
    // 0.
    read.outermost = g_read_depth == 0;
    read.from_server = Is_Server_Sheet_File(path) != 0;
    Depth_Guard depth;
    Sheet* previous_current = Get_Current_Sheet();

    int32_t first = 0;
    if (!source.Int32(&first))
    {
        Error("Spreadsheet Read Error: This file is not a QuarNel spreadsheet.");
        return 0;
    }
    int32_t sheet_type = 0;
    // A file of version 0 starts with its sheet type, 1 to 6, and the magics are far larger, so
    // the two cannot be confused. The byte order is told from the magic, so a version 0 file is
    // read only in the order the source starts with.
    if (first >= 1 && first <= 6)
    {
        read.version = 0;
        sheet_type = first;
    }
    else
    {
        bool swapped = false;
        read.version = Sheet_File_Version_Of(first, &swapped);
        if (read.version < 1)
        {
            Error("Spreadsheet Read Error: This file is not a QuarNel spreadsheet.");
            return 0;
        }
        // Must be set before the next number is read; the first word was read unswapped, and all
        // that follows depends on this.
        source.swapped = swapped;
        if (!source.Int32(&sheet_type))
            return 0;
    }
    if (sheet_type < 1 || sheet_type > 6)
    {
        Error("Spreadsheet Read Error: Unknown sheet type.\nCheck this is a QuarNel spreadsheet.");
        return 0;
    }
    // A table that does not match the open one is loaded into a new sheet.
    if (add && target->sheet_type == SHEET_TABLE && sheet_type == SHEET_TABLE && !table_match)
        add = false;
    read.add = add;
    int32_t columns = 0;
    if (!source.Int32(&columns))
        return 0;
    if (columns < 1)
    {
        Error("Spreadsheet Read Error: Number of columns should be positive.");
        return 0;
    }
    const int32_t limit = Get_Spreadsheet_Limits().max_columns;
    // `records` is how many are read, while `columns` keeps the count of the file for the skipping
    // later. One record over the limit is allowed because the restriction column makes no Column:
    // with a limit of 1000, a file of 1500 has 1001 read.
    int32_t records = columns;
    if (columns > limit + 1)
    {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
            "increased in the Spreadsheet options.",
            static_cast<long>(limit));
        Show_Sheet_Message(text, MESSAGE_WARNING);
        records = limit + 1;
    }
    int32_t rows = 0;
    if (!source.Int32(&rows) || rows < 0)
    {
        Error("Spreadsheet Read Error: Number of rows should be positive.");
        return 0;
    }
    // A symmetric matrix holds one column a row, after an optional label column and before an
    // optional restriction column.
    if (sheet_type == SHEET_SYMMETRIC_MATRIX && (columns < rows || columns > rows + 2))
    {
        Error("Spreadsheet Read Error: Symmetric Matrix is not symmetric.");
        return 0;
    }
    // Every record takes at least its type and length, and the rows are those of the records:
    // in the other sheet types every column holds a value (4 bytes at least) a row. A vector
    // sheet's columns may be shorter than the sheet, so its rows are only held to a bound no
    // file of its size reaches (a row record costs memory though the file holds nothing of it).
    // Counts beyond the bytes are no file, and nothing is allocated for them.
    const std::uint64_t left = source.Remaining();
    // Both counts are known not to be negative here, so the casts keep their values. With 800
    // bytes left, at most 100 columns pass, and at most 200 rows, or 64 * 800 + 4096 = 55296 rows
    // for a vector sheet.
    if (static_cast<std::uint64_t>(columns) > left / 8 ||
        static_cast<std::uint64_t>(rows) > (sheet_type == SHEET_VECTOR ? 64 * left + 4096 : left / 4))
        return 0;
    read.rows = rows;
    read.records = columns;
    if (add)
    {
        // Leaves vectors, scalars and tables that are one-way or kept in columns, where a further
        // column needs nothing but the same rows.
        if (target->sheet_type != sheet_type || sheet_type == SHEET_MATRIX ||
            sheet_type == SHEET_SYMMETRIC_MATRIX || sheet_type == SHEET_DIAGONAL_MATRIX ||
            (sheet_type == SHEET_TABLE && target->table_ways > 1 && !target->tables_in_columns))
        {
            Error("Spreadsheet Add Error: Can only add matching Vector or Scalar spreadsheets.");
            return 0;
        }
        if (target->row_count != rows)
        {
            Error("Spreadsheet Add Error: Number of rows do not match.");
            return 0;
        }
    }
    double missing = 0;
    if (!source.Double(&missing))
        return 0;
    // These stay 0 for versions whose header ends earlier, so the code below can test them without
    // asking for the version in each place.
    int32_t show_restricted = 0;
    int32_t protect = 0;
    int32_t engine = 0;
    int32_t pointer_length = 0;
    if (read.version >= 2 && !source.Int32(&show_restricted))
        return 0;
    if (read.version >= 3 && (!source.Int32(&protect) || !source.Int32(&read.flags) ||
                              !source.Int32(&engine) || !source.Int32(&pointer_length)))
        return 0;
    // The length is checked before the name is read or skipped, as a negative one would turn into
    // a huge count in the cast below.
    if (pointer_length < 0 || static_cast<std::uint64_t>(pointer_length) > source.Remaining())
        return 0;
    char pointer_name[SHEET_FILE_NAME_LIMIT + 1] = {};
    if (pointer_length > 0)
    {
        const auto kept = static_cast<std::size_t>(std::min(pointer_length, SHEET_FILE_NAME_LIMIT));
        if (!source.Bytes(pointer_name, kept) ||
            !source.Skip(static_cast<std::uint64_t>(pointer_length) - kept))
            return 0;
        if (pointer_length > SHEET_FILE_NAME_LIMIT)
            Show_Sheet_Message("Pointer to Variate columns was truncated in reading QSH file.",
                               MESSAGE_WARNING);
    }
    const bool in_columns = (read.flags & Sheet_Flag_Mask(SHEET_BIT_TABLES_IN_COLUMNS)) != 0;
    if (add && sheet_type == SHEET_TABLE && (target->tables_in_columns != 0) != in_columns)
    {
        Show_Sheet_Message("The table format of the file being added does not match the current sheet.",
                           MESSAGE_WARNING);
        return 1;
    }
    // Outside an update this keeps its defaults, so the tests of its flags below need no test of
    // the mode.
    Update_Choice choice;
    if (update_mode && !Choose_Update(read, target, sheet_type, columns, rows, table_match, &choice))
        return 0;
    read.update = update_mode && choice.in_place;
    read.subset = choice.subset;
    // An open sheet that is added to or updated in place keeps its own settings, row index and
    // structure names; most branches below turn on this flag.
    const bool in_place = add || read.update;
    read.engine = engine == 1;
    read.file_missing = missing;

    Sheet* sheet = target;
    bool made = false;
    if (!in_place)
    {
        // A sheet that replaces another stands in the other's Book.
        Book* home = choice.replace && Is_Live_Sheet(choice.old_sheet) ? choice.old_sheet->book : nullptr;
        int16_t loading = 0;
        // The Book counts as loading only while the new window is made. Its former value is put
        // back afterwards, if the Book is still live, since another read may have set it.
        if (Is_Live_Book(home))
        {
            Set_Target_Book(home);
            loading = home->loading;
            home->loading = 1;
        }
        sheet = Create_Spreadsheet_Window();
        if (Is_Live_Book(home))
            home->loading = loading;
        if (!sheet)
        {
            Error("Internal Spreadsheet Error: Could allocate spreadsheet data structure.");
            return 0;
        }
        made = true;
        // Type, row count and table layout are set before the row index and the sheet block are
        // dealt with, as Read_Sheet_Block chooses its fields by them.
        sheet->file_type = FILE_SHEET;
        sheet->sheet_type = sheet_type;
        sheet->row_count = rows;
        sheet->tables_in_columns = static_cast<int16_t>(in_columns ? 1 : 0);
        if (rows > 0 && !Create_Row_Index(sheet))
            return 0;
        sheet->missing_value = missing;
    }
    else
    {
        // Taken before the first record is read, while the count still covers only the sheet's
        // earlier columns.
        read.existing_columns = sheet->column_count;
        if (add)
        {
            Set_Current_Sheet(sheet);
            Clear_Grid_Marks(sheet);
        }
        // The sheet takes the file's missing value, so that what the file holds as missing
        // stays missing beside what the sheet held.
        Change_Sheet_Missing_Value(sheet, missing);
    }
    sheet->from_server = static_cast<int16_t>(read.from_server ? 1 : 0);
    if (!add)
        sheet->save_format = static_cast<int16_t>(read.version);
    // Files of older versions do not hold these settings, so a new sheet keeps what it was created
    // with.
    if (read.version >= 2 && !in_place)
        sheet->show_restricted = static_cast<int16_t>(show_restricted ? 1 : 0);
    if (read.version >= 3 && !in_place)
        sheet->is_protected = static_cast<int16_t>(protect ? 1 : 0);
    if (pointer_name[0])
    {
        // The name is made legal first because that may change it; only the final form can be
        // compared with the names in the sheet.
        Make_Legal_Name(pointer_name);
        Make_Name_Unique(sheet, nullptr, pointer_name, nullptr);
        Set_Sheet_Pointer(sheet, pointer_name, 4);
    }
    // These bits only switch a setting on. An open sheet that has it already keeps it when the
    // file's bit is clear.
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_TWO_HEADINGS))
        sheet->heading_lines = 1;
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_SUBSET_ON_UPDATE))
        sheet->subset_on_update = 1;
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_COLOUR_TEXT))
        sheet->colour_text = 1;
    const bool scratch = (read.flags & Sheet_Flag_Mask(SHEET_BIT_SCRATCH)) != 0;
    if (scratch)
        Drop_Undo(sheet);
    if (in_place)
    {
        // The block is read past: the open sheet keeps its own structure names.
        Sheet block = *sheet;
        // The fields must be read although they are dropped, because the first column record
        // starts right after them. The copy has the open sheet's type and table layout, which
        // steer the reading, and a fault in the block still ends the read.
        if (!Read_Sheet_Block(read, &block))
            return 0;
    }
    else if (!Read_Sheet_Block(read, sheet))
        return 0;

    // A matching table's classifying factors are the open sheet's already.
    int32_t skipped_factors = 0;
    // A table in columns has one more record before its values than it has factors: two ways give
    // 3 skipped records there, and 2 when the table is not in columns.
    if (in_place && sheet->sheet_type == SHEET_TABLE && table_match)
        skipped_factors = sheet->table_ways + (sheet->tables_in_columns ? 1 : 0);
    Sheet* delete_from =
        choice.delete_same_named && Is_Live_Sheet(choice.old_sheet) ? choice.old_sheet : nullptr;
    // The group belongs to the sheet whose contents change: the open sheet, or the old one that
    // loses columns. A plain load has neither and records no undo here.
    Undo_Group group(in_place ? sheet : delete_from);

    int result = 1;
    bool failed_record = false;
    for (int32_t number = 1; number <= records; ++number)
    {
        // Cleared for each record, so that one which makes no Column, such as the restriction
        // column, does not leave the previous Column to be looked up and deleted again below.
        read.last_read = nullptr;
        if (number <= skipped_factors)
        {
            if (!Skip_Column_Record(source, read.version, sheet->table_kind, sheet->table_ways, in_columns))
            {
                failed_record = true;
                break;
            }
            continue;
        }
        if (!Read_Column_Record(read, sheet, number))
        {
            failed_record = true;
            break;
        }
        // The old column goes only after its replacement has been read, so a faulty record costs
        // the old sheet nothing. A factor that was read deletes nothing from a table.
        Column* read_column = read.last_read;
        if (delete_from && Is_Live_Column(read_column) &&
            !(read_column->column_type == COLUMN_FACTOR && delete_from->sheet_type == SHEET_TABLE))
            if (Column* same = Find_Column_By_Name(delete_from, read_column->name))
                Delete_Column(same, 1, 0, 0);
    }
    if (failed_record)
    {
        // In an add or update, what was read stays and the read ends; a load goes on to its
        // sections.
        if (in_place)
            return 0;
        result = 0;
    }
    // The trailing sections start after the last record, so the records over the limit must be
    // passed before they can be read. Earlier versions have no sections, and the rest of the file
    // is left unread.
    if (!failed_record && records < columns && read.version >= 3)
        for (int32_t number = records + 1; number <= columns; ++number)
            if (!Skip_Column_Record(source, read.version, sheet->table_kind, sheet->table_ways, in_columns))
                return 0;
    // An engine update without a restriction column lifts the sheet's restriction, unless the
    // update was of the unrestricted rows only.
    if (read.update && read.from_server && !read.restriction_seen && sheet->restriction_active &&
        !sheet->subset_on_update)
        Add_Restriction(sheet, 10);
    // A restriction waiting for the read is applied now that the rows are in.
    if (in_place && read.from_server && sheet->restriction_pending)
    {
        sheet->restriction_pending = 0;
        sheet->restriction_active = 1;
        sheet->restriction_changed = 1;
        Check_Restricted_Rows(sheet, 1);
    }
    // Closed here and not at the end of the function, so that what the trailing sections and the
    // later steps change is not part of this undo step.
    group.Close();
    // The next update may replace these columns again.
    if (read.update)
        for (Column* column = sheet->first_column; column; column = column->next)
            column->loaded_in_update = 0;
    bool finish = true;
    // After a failed section `finish` chooses the way out: false returns at once, true goes on to
    // the check for an empty new sheet. A failed record leaves the source at an unknown place, so
    // no sections are tried then.
    if (read.version >= 3 && !failed_record && !Read_Trailing_Sections(read, sheet, &finish))
    {
        if (!finish)
            return 0;
        result = 0;
    }
    // A new sheet without any Column is taken away again, for instance when the file held a
    // restriction column alone. One with some columns stays open even if the result is 0.
    if (made && sheet->column_count == 0)
    {
        Deallocate_Sheet(sheet, 0, 0);
        return 0;
    }
    if (result != 1)
        return 0;
    // Waits until the read has succeeded, since the factors to be recoded must all be in the
    // sheet.
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_GENOTYPE_SCORES))
        Recode_Genotype_Scores(sheet);
    Copy_Sheet_Identity(
        sheet, choice.old_sheet, static_cast<int16_t>(add ? 1 : 0), static_cast<int16_t>(update_mode ? 1 : 0),
        static_cast<int16_t>(choice.replace ? 1 : 0), static_cast<int16_t>(choice.drop_structure ? 1 : 0));
    // The engine's tables carry their margin rows even where the body has no value.
    if (Set_Margin_Level_From_Labels(sheet) && read.engine)
        Add_Restriction(sheet, RESTRICT_ADD_EMPTY_MARGINS);
    // Leaves before the steps below, so a scratch sheet gets no source note, file path, unique
    // column names or sheet name, and nothing is sent to the server.
    if (scratch)
    {
        // A scratch read leaves the current sheet as it was.
        if (previous_current && Is_Valid_Sheet(previous_current))
            Set_Current_Sheet(previous_current);
        *filled = sheet;
        return 1;
    }
    // The engine sent only the unrestricted rows: the sheet goes back whole, so that the engine
    // holds what the sheet shows.
    if (in_place && read.from_server && sheet->subset_on_update)
        Update_Sheet_To_Server(sheet, TO_SERVER, 0);
    // A description in the file takes the place of the source note. An update or a server file
    // gets no note either.
    const bool has_description = (read.flags & Sheet_Flag_Mask(SHEET_BIT_DESCRIPTION)) != 0;
    if (!update_mode && !has_description && !read.from_server)
        Set_Data_Source_Note(sheet, path, add ? 1 : 0, FILE_SHEET);
    // An added file leaves the path of the open sheet alone, so the sheet still belongs to the
    // file it came from.
    if (!add && !update_mode && !read.from_server)
        Set_Sheet_File_Path(sheet, path);
    // Names from a file can clash with those already in the sheet after an add, or with each other
    // in a new one. An update in place is left out.
    if (!read.update)
        Make_Column_Names_Unique(sheet);
    // A name from the path is given only to a new sheet that replaces none, and only if the file
    // brings no page name and is not the engine's.
    if (!in_place && !choice.replace && !read.engine && !(read.flags & Sheet_Flag_Mask(SHEET_BIT_PAGE_NAME)))
        Set_Sheet_Name_From_Path(sheet, path);
    Set_Current_Sheet(sheet);
    (void)Swapped_Int32;
    *filled = sheet;
    return 1;
}

} // namespace

int16_t Read_Sheet_File_Bytes(Byte_Source& bytes, Sheet* sheet, const char* path, int16_t update,
                              int16_t table_matches)
{
    if (!path || !path[0])
        return 0;
    // Covers a sheet that was closed after the update was asked for. If the user agrees, both the
    // sheet and the update flag are dropped, which makes this a plain load into a new sheet.
    if (update && sheet && !Is_Valid_Sheet(sheet))
    {
        if (Ask_Sheet_Question(
                "QuarNel Spreadsheet not found for update from server.\nDo you want to recreate the "
                "spreadsheet?",
                QUESTION_YES_NO, 2) != ANSWER_YES)
            return 0;
        sheet = nullptr;
        update = 0;
    }
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // The option is shared by the whole program, so it is switched on for this one read and put
    // back right after it. Doing this around the call covers the many returns of Read_From.
    const int16_t suffixes = options->allow_text_suffixes;
    options->allow_text_suffixes = 1;
    Sheet* filled = nullptr;
    int16_t result = Read_From(bytes, sheet, path, update, table_matches != 0, &filled);
    options->allow_text_suffixes = suffixes;
    // Needed only where the user has suffixes switched off, as the read itself ran with them on.
    // If the step fails the result is 0, but the sheet remains.
    if (result && !suffixes && Is_Live_Sheet(filled) && !Number_Text_Suffixes(filled))
        result = 0;
    return result;
}

int16_t Read_Sheet_File(Sheet* sheet, const char* path, int16_t update)
{
    if (!path || !path[0])
        return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        char text[200];
        // The cut at 100 characters keeps the message whole within the buffer, as the fixed words
        // take about 40 more.
        std::snprintf(text, sizeof text, "QuarNel Spreadsheet data file %.100s not found.", path);
        Error(text);
        // The missing file has been reported, so its error code is not left for a later check of
        // errno to find.
        errno = 0;
        return 0;
    }
    unsigned char magic[4] = {};
    // A file shorter than four bytes is not taken for a book; it goes on to the sheet reader,
    // which reports it.
    const bool book = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, BOOK_MAGIC, 4) == 0;
    if (book)
    {
        // Read_Book is given the path and not the open file, so the file is closed first. The
        // sheet to update cannot be passed as an argument there and is named through
        // Set_Update_Sheet.
        std::fclose(file);
        if (sheet && Is_Valid_Sheet(sheet))
            Set_Update_Sheet(sheet);
        return Read_Book(path, nullptr, update);
    }
    // Four bytes were used up by the test for a book, and the sheet reader needs the first word
    // again.
    std::rewind(file);
    // An update target named for the book reader is not this read's.
    Set_Update_Sheet(nullptr);
    // The match is found here, where the file itself is at hand; the byte reader only gets the
    // answer. Without a valid sheet there is nothing to match.
    const int16_t table_matches = sheet && Is_Valid_Sheet(sheet)
                                      ? static_cast<int16_t>(Table_File_Matches_Sheet(sheet, file, nullptr))
                                      : 0;
    File_Byte_Source bytes(file);
    int16_t result = Read_Sheet_File_Bytes(bytes, sheet, path, update, table_matches);
    // A failed close turns the result to 0, although the sheet that was read stays.
    if (std::fclose(file) != 0)
        result = 0;
    return result;
}
