#pragma once

// The state of one read of a book file, shared by the record loop (book_reader.cpp) and the
// page and column record readers. Internal to the reader.

#include "sheet/files/book/book_source.h"
#include "sheet/model/columns/sheet_pointer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Book;
struct Column;
struct Sheet;

enum Book_Read_Level
{
    LEVEL_OUTSIDE,
    LEVEL_BOOK,
    LEVEL_PAGE,
    LEVEL_COLUMN,
};

enum Book_Read_Fault
{
    READ_FAULT_NONE,
    READ_FAULT_CORRUPT,    // a structural fault, with or without a fault text
    READ_FAULT_NOT_LOADED, // a sheet or column could not be made
    READ_FAULT_INCOMPLETE, // the file ended too soon
    READ_FAULT_REFUSED,    // an update that cannot be made, after its own message
};

struct Book_Read_Pointer
{
    Sheet_Pointer pointer;
    std::vector<std::string> members;
};

struct Book_Read
{
    explicit Book_Read(Book_Source& bytes) : source(bytes) {}

    Book_Source& source;
    std::string path;
    bool view_only = false;
    bool collecting = false;
    bool splitting = false;
    bool from_server = false;
    bool has_mode = false;

    // The record being read, for messages.
    int32_t record_number = 0;
    std::uint64_t record_offset = 0;
    int16_t type = 0;
    int32_t length = 0;
    std::uint64_t record_end = 0;
    // Set by a reader that read its record by its fields and left the source where the record
    // really ends (the tab factor, factor codes), which the length field may not say.
    bool positioned = false;

    int fault = READ_FAULT_NONE;
    std::string fault_text;
    std::string warning;
    bool warned = false;
    bool unknown_shown = false;
    // The DDE reconnect question was asked (once per file), its answer, and the pages whose link
    // is to be made again once the read ends.
    bool dde_asked = false;
    bool dde_reconnect = false;
    std::vector<Sheet*> reconnect_pages;

    // An update of an open Sheet (Set_Update_Sheet): the live target, whether its columns may be
    // replaced in place, whether the file's first page is a table that can update the target
    // table in place (Match_Book_Table), and the engine's marks of a restriction update
    // (Record 48) and of a scratch read (Record 49, which drops the target).
    Sheet* target = nullptr;
    bool update = false;
    bool table_match = false;
    bool restriction_update = false;
    bool scratch = false;

    Book_Read_Level level = LEVEL_OUTSIDE;
    int16_t books_announced = 0;
    int16_t books_read = 0;
    Book* book = nullptr;
    bool book_is_new = false;
    int32_t pages_announced = 0;
    int32_t current_page = 0;
    // Pages the receiving Book held before this read: the file's page numbers count after them.
    int32_t first_read_page = 0;
    std::vector<Sheet*> pages_read;

    // The page being read.
    Sheet* sheet = nullptr;
    int32_t columns_declared = 0;
    int32_t rows_declared = 0;
    int32_t columns_read = 0;
    std::vector<unsigned char> hidden;
    std::vector<std::pair<Column*, int32_t>> colour_sources;
    std::vector<Book_Read_Pointer> pointers;
    bool in_notes = false;
    // The page goes into the target: its columns replace the target's (in place, only into
    // its unrestricted rows for a subset) or are added after them. Otherwise a new Sheet, which
    // replaces `replace_sheet` (delete_old_sheet) or takes the column named like its structure
    // out of it (delete_old_columns).
    bool into_target = false;
    bool in_place = false;
    bool subset = false;
    Sheet* replace_sheet = nullptr;
    bool delete_old_sheet = false;
    bool delete_old_columns = false;
    int32_t replaced = 0;          // old columns the update removed
    bool restriction_seen = false; // the page carried a current restriction

    // The column being read, the target's column it replaces, and whether it is read only to
    // be dropped (a classifying factor of a table updated in place).
    Column* column = nullptr;
    Column* old_column = nullptr;
    bool dropping_column = false;
};

// The target decision of a page start: false after a refusal (the read ends).
bool Choose_Page_Target(Book_Read& read, int type, int32_t rows);
// The page end of a page read into the target.
bool Finish_Target_Page(Book_Read& read);

// Each sets the fault and returns false, so that a reader can `return Corrupt(read, ...)`.
bool Corrupt(Book_Read& read, const char* text = nullptr);
bool Not_Loaded(Book_Read& read, const std::string& text);
bool Incomplete(Book_Read& read);
// A text-limit warning: shown once at the end of a read that succeeded.
void Warn(Book_Read& read, const std::string& text);

// Record 16 to Record 17 and the records between them that are not column records.
bool Read_Page_Start(Book_Read& read);
bool Read_Page_Record(Book_Read& read);
bool Read_Page_End(Book_Read& read);
bool Is_Page_Record(int type);

// Record 64 to Record 65 and the column records between them.
bool Read_Column_Start(Book_Read& read);
bool Read_Column_Record(Book_Read& read);
bool Read_Column_End(Book_Read& read);
bool Is_Column_Record(int type);
