#include "sheet/files/sheet_file/sheet_file_reader.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_source.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_column_reader.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_file/sheet_section_readers.h"
#include "sheet/files/sheet_file/text_suffixes.h"
#include "sheet/files/sheet_update/column_value_bases.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/byte_source.h"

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
    if (n < 0)
        return n;
    if (static_cast<std::uint64_t>(n) > source.Remaining())
        return -1;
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
        if (strncasecmp(name, "vclass['classification'][", 25) == 0 || strncasecmp(name, "*['classification'][", 20) == 0)
            Default_Column_Name(sheet->row_factor_name, 1);
        else
            Make_Legal_Name(sheet->row_factor_name);
        return true;
    }
    case SHEET_SCALARS:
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

struct Depth_Guard
{
    Depth_Guard() { ++g_read_depth; }
    ~Depth_Guard() { --g_read_depth; }
};

int16_t Read_From(Byte_Source& bytes, Sheet* target, const char* path, int16_t update)
{
    const bool add = target && !update && Is_Valid_Sheet(target);
    Book_Source source(bytes, 0, false);
    Sheet_File_Read read(source);
    read.path = path;
    read.outermost = g_read_depth == 0;
    read.from_server = Is_Server_Sheet_File(path) != 0;
    read.add = add;
    Depth_Guard depth;

    int32_t first = 0;
    if (!source.Int32(&first))
    {
        Error("Spreadsheet Read Error: This file is not a QuarNel spreadsheet.");
        return 0;
    }
    int32_t sheet_type = 0;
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
        source.swapped = swapped;
        if (!source.Int32(&sheet_type))
            return 0;
    }
    if (sheet_type < 1 || sheet_type > 6)
    {
        Error("Spreadsheet Read Error: Unknown sheet type.\nCheck this is a QuarNel spreadsheet.");
        return 0;
    }
    int32_t columns = 0;
    if (!source.Int32(&columns))
        return 0;
    if (columns < 1)
    {
        Error("Spreadsheet Read Error: Number of columns should be positive.");
        return 0;
    }
    const int32_t limit = Get_Spreadsheet_Limits().max_columns;
    int32_t records = columns;
    if (columns > limit + 1)
    {
        char text[200];
        std::snprintf(text, sizeof text,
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
    if (sheet_type == SHEET_SYMMETRIC_MATRIX && columns != rows && columns != rows + 1)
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
    if (static_cast<std::uint64_t>(columns) > left / 8 ||
        static_cast<std::uint64_t>(rows) > (sheet_type == SHEET_VECTOR ? 64 * left + 4096 : left / 4))
        return 0;
    read.rows = rows;
    if (add)
    {
        if (target->sheet_type != sheet_type || sheet_type == SHEET_MATRIX || sheet_type == SHEET_SYMMETRIC_MATRIX ||
            sheet_type == SHEET_DIAGONAL_MATRIX ||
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
    int32_t show_restricted = 0;
    int32_t protect = 0;
    int32_t engine = 0;
    int32_t pointer_length = 0;
    if (read.version >= 2 && !source.Int32(&show_restricted))
        return 0;
    if (read.version >= 3 && (!source.Int32(&protect) || !source.Int32(&read.flags) || !source.Int32(&engine) ||
                              !source.Int32(&pointer_length)))
        return 0;
    if (pointer_length < 0 || static_cast<std::uint64_t>(pointer_length) > source.Remaining())
        return 0;
    char pointer_name[SHEET_FILE_NAME_LIMIT + 1] = {};
    if (pointer_length > 0)
    {
        const auto kept = static_cast<std::size_t>(std::min(pointer_length, SHEET_FILE_NAME_LIMIT));
        if (!source.Bytes(pointer_name, kept) || !source.Skip(static_cast<std::uint64_t>(pointer_length) - kept))
            return 0;
        if (pointer_length > SHEET_FILE_NAME_LIMIT)
            Show_Sheet_Message("Pointer to Variate columns was truncated in reading QSH file.", MESSAGE_WARNING);
    }
    const bool in_columns = (read.flags & Sheet_Flag_Mask(SHEET_BIT_TABLES_IN_COLUMNS)) != 0;
    if (add && sheet_type == SHEET_TABLE && (target->tables_in_columns != 0) != in_columns)
    {
        Show_Sheet_Message("The table format of the file being added does not match the current sheet.",
                           MESSAGE_WARNING);
        return 1;
    }
    read.engine = engine == 1;
    read.file_missing = FILE_MISSING_VALUE;

    Sheet* sheet = target;
    bool made = false;
    if (!add)
    {
        sheet = Create_Spreadsheet_Window();
        if (!sheet)
        {
            Error("Internal Spreadsheet Error: Could allocate spreadsheet data structure.");
            return 0;
        }
        made = true;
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
        read.existing_columns = sheet->column_count;
        if (missing != sheet->missing_value)
            read.file_missing = missing;
    }
    if (!add)
        read.file_missing = missing;
    sheet->from_server = static_cast<int16_t>(read.from_server ? 1 : 0);
    if (!add)
        sheet->save_format = static_cast<int16_t>(read.version);
    if (read.version >= 2 && !add)
        sheet->show_restricted = static_cast<int16_t>(show_restricted ? 1 : 0);
    if (read.version >= 3 && !add)
        sheet->is_protected = static_cast<int16_t>(protect ? 1 : 0);
    if (pointer_name[0])
    {
        Make_Legal_Name(pointer_name);
        Make_Name_Unique(sheet, nullptr, pointer_name, nullptr);
        Set_Sheet_Pointer(sheet, pointer_name, 4);
    }
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_TWO_HEADINGS))
        sheet->heading_lines = 1;
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_SUBSET_ON_UPDATE))
        sheet->subset_on_update = 1;
    if (read.flags & Sheet_Flag_Mask(SHEET_BIT_COLOUR_TEXT))
        sheet->colour_text = 1;
    if (!add && !Read_Sheet_Block(read, sheet))
        return 0;

    int result = 1;
    bool failed_record = false;
    for (int32_t number = 1; number <= records; ++number)
        if (!Read_Column_Record(read, sheet, number))
        {
            failed_record = true;
            break;
        }
    if (failed_record)
    {
        // In an add, what was read stays and the read ends; a load goes on to its sections.
        if (add)
            return 0;
        result = 0;
    }
    if (!failed_record && records < columns && read.version >= 3)
        for (int32_t number = records + 1; number <= columns; ++number)
            if (!Skip_Column_Record(source, read.version, sheet->table_kind, sheet->table_ways, in_columns))
                return 0;
    bool finish = true;
    if (read.version >= 3 && !failed_record && !Read_Trailing_Sections(read, sheet, &finish))
    {
        if (!finish)
            return add ? 0 : 0;
        result = 0;
    }
    if (made && sheet->column_count == 0)
    {
        Deallocate_Sheet(sheet, 0, 0);
        return 0;
    }
    if (result != 1)
        return 0;
    const bool has_description = (read.flags & Sheet_Flag_Mask(SHEET_BIT_DESCRIPTION)) != 0;
    if (!has_description && !read.from_server)
        Set_Data_Source_Note(sheet, path, add ? 1 : 0, FILE_SHEET);
    if (!add && !read.from_server)
        Set_Sheet_File_Path(sheet, path);
    Make_Column_Names_Unique(sheet);
    if (!add && !read.engine && !(read.flags & Sheet_Flag_Mask(SHEET_BIT_PAGE_NAME)))
        Set_Sheet_Name_From_Path(sheet, path);
    Set_Current_Sheet(sheet);
    (void)Swapped_Int32;
    return 1;
}

} // namespace

int16_t Read_Sheet_File_Bytes(Byte_Source& bytes, Sheet* sheet, const char* path, int16_t update)
{
    if (!path || !path[0])
        return 0;
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t suffixes = options->allow_text_suffixes;
    options->allow_text_suffixes = 1;
    int16_t result = Read_From(bytes, sheet, path, update);
    options->allow_text_suffixes = suffixes;
    Sheet* read = sheet && Is_Valid_Sheet(sheet) && !update ? sheet : Get_Current_Sheet();
    if (result && !suffixes && read && !Number_Text_Suffixes(read))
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
        std::snprintf(text, sizeof text, "QuarNel Spreadsheet data file %.100s not found.", path);
        Error(text);
        errno = 0;
        return 0;
    }
    unsigned char magic[4] = {};
    const bool book = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, BOOK_MAGIC, 4) == 0;
    if (book)
    {
        std::fclose(file);
        if (sheet && Is_Valid_Sheet(sheet))
            Set_Update_Sheet(sheet);
        return Read_Book(path, nullptr, update);
    }
    std::rewind(file);
    File_Byte_Source bytes(file);
    int16_t result = Read_Sheet_File_Bytes(bytes, sheet, path, update);
    if (std::fclose(file) != 0)
        result = 0;
    return result;
}
