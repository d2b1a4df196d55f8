/*
 * Opens a gzip file by way of a temporary copy: decompress, detect the kind of the copy, pass it
 * to the open dispatcher, point the loaded sheet back at the compressed file, and remove the copy.
 * Open_Compressed_Sheet_File and Open_Decompressed_File call each other when a gzip file holds
 * another one, and a shared counter bounds that depth. The current sheet is pushed at the start,
 * and whether there is a current sheet at the end decides if the saved one is dropped or brought
 * back.
 */
#include "sheet/files/open/compressed_open.h"

#include "sheet/files/compressed_files.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Save formats of a sheet read from a compressed file: a compressed single-sheet file, a
// compressed book.
constexpr int16_t SAVE_COMPRESSED_SHEET = 4;
constexpr int16_t SAVE_COMPRESSED_BOOK = 6;

// Each nesting level of gzip in gzip costs a few bytes of file and a stack frame here; a file
// made of many levels would run the stack out.
constexpr int MAX_NESTING = 4;
// Number of Open_Compressed_Sheet_File calls now under way past the depth test; Nesting_Scope
// alone changes it.
int g_nesting = 0;

// Tells the kinds that cannot be opened as sheet data from within a compressed file. FILE_GZIP is
// among them, so nested gzip files open only when the outer call does not validate. FILE_TEXT is
// not, because the caller has turned it into delimited text before asking.
bool Refused_Contents(int32_t kind)
{
    if (kind < FILE_DELIMITED_TEXT || kind > FILE_CSPRO)
        return true;
    switch (kind)
    {
    case FILE_CLIPBOARD:
    case FILE_ENGINE_COMMANDS:
    case 17:
    case 25:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case FILE_PLOTRUN:
    case FILE_ENGINE_BACKING_STORE:
    case FILE_PROGRAM:
    case 47:
    case 50:
    case FILE_ZIP:
    case FILE_GZIP:
    case FILE_STATGRAPHICS:
    case FILE_QTL_DATA_SPACE_INDEX:
        return true;
    default:
        return false;
    }
}

// The compressed file becomes the source of a loaded book or single-sheet file, so that a save
// writes it back compressed.
void Take_Compressed_Book_Path(Book* book, const char* path, int32_t kind)
{
    std::snprintf(book->title, sizeof book->title, "%s", path);
    book->compressed = 1;
    // Pages that are no longer live are skipped. The rest get FILE_BOOK even when a single-sheet
    // file was read; only save_format keeps the two apart.
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        Set_Sheet_File_Path(page, path);
        page->file_type = FILE_BOOK;
        page->save_format = kind == FILE_SHEET ? SAVE_COMPRESSED_SHEET : SAVE_COMPRESSED_BOOK;
    }
}

// Tied to the scope of the call, so that each return lowers the count again; a missed one would
// use up a level for good.
struct Nesting_Scope
{
    Nesting_Scope() { ++g_nesting; }
    ~Nesting_Scope() { --g_nesting; }
};

} // namespace

int16_t Open_Compressed_Sheet_File(const char* path, Sheet* target, int16_t validate)
{
    if (!path)
        return 0;
    // A target's contents are at stake, so the caller cannot switch the validation off.
    if (target)
        validate = 1;
    if (!File_Exists(path))
        return 0;
    // Tested before this call is counted: the calls that find 0, 1, 2 or 3 go on, and the fifth
    // one inside another is refused.
    if (g_nesting >= MAX_NESTING)
    {
        char text[400];
        std::snprintf(text, sizeof text, "Data in %s does not define a valid spreadsheet", path);
        Show_Sheet_Message(text, MESSAGE_WARNING);
        return 0;
    }
    // Has to be a named object: an unnamed one would end at once and the level would not count.
    const Nesting_Scope nesting;
    const std::string compressed(path); // `path` may be the caller's temporary name, reused below

    Push_Current_Sheet();
    // The dispatcher chooses the receiving Book for the contents itself, so one set earlier must
    // not remain.
    Set_Target_Book(nullptr);
    char temporary[UNCOMPRESSED_NAME_SIZE] = {};
    int16_t status = 0;
    // The R data reader uncompresses R's files itself (R's save() compresses by default): no
    // temporary copy, and its messages name the user's file.
    const int32_t sniffed = Sniff_File_Type(compressed.c_str());
    const bool r_data = sniffed == FILE_R_DATA_XDR || sniffed == FILE_R_DATA_ASCII;
    // R data stops the test at once, so `temporary` stays empty and the clean-up below has nothing
    // to remove.
    if (r_data || (Make_Uncompressed_Name(temporary, compressed.c_str()) &&
                   Decompress_File(compressed.c_str(), temporary)))
    {
        const char* opened = r_data ? compressed.c_str() : temporary;
        const char* slash = std::strrchr(opened, '/');
        const std::string name_part = slash ? slash + 1 : opened;
        // Splits the opened path at its last slash: "/tmp/a/b" gives the folder "/tmp/a" and the
        // name "b". A path without a slash is looked up in the current folder.
        const std::string folder = slash ? std::string(opened, slash) : std::string(".");
        int32_t kind = r_data ? sniffed : Detect_Sheet_File_Kind(folder.c_str(), name_part.c_str());
        bool refused = false;
        if (validate)
        {
            // The dispatcher answers FILE_TEXT with an unknown-type message, so plain text has to
            // be renamed to a kind that has a reader.
            if (kind == FILE_TEXT)
                kind = FILE_DELIMITED_TEXT;
            if (Refused_Contents(kind))
            {
                char text[400];
                std::snprintf(text, sizeof text, "Data in %s does not define a valid spreadsheet",
                              compressed.c_str());
                Show_Sheet_Message(text, MESSAGE_WARNING);
                refused = true;
            }
        }
        // With a target the data go into a sheet that exists already, and its file path and source
        // note are left alone here.
        if (!refused && target)
            status = Open_Sheet_File(target, opened, kind, 0);
        else if (!refused)
        {
            status = Open_Decompressed_File(folder.c_str(), opened, kind);
            Sheet* current = Get_Current_Sheet();
            // With no current sheet left, the last step of this function pops the saved one. The
            // last loaded Book is forgotten too, so that later files are not added to it.
            if (!status && !Is_Windowless_Build())
            {
                Set_Current_Sheet(nullptr);
                Set_Last_Loaded_Book(nullptr);
            }
            else if (status && current && Is_Live_Sheet(current))
            {
                // Own files keep the compressed path for saving. For other kinds the path is
                // recorded as well, but the sheet gets the default file type and a note of its
                // source.
                if ((kind == FILE_SHEET || kind == FILE_BOOK) && current->book)
                    Take_Compressed_Book_Path(current->book, compressed.c_str(), kind);
                else
                {
                    Clear_Sheet_Description(current);
                    Set_Data_Source_Note(current, compressed.c_str(), 0, FILE_GZIP);
                    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
                    current->file_type = options ? options->default_file_type : FILE_SHEET;
                    Set_Sheet_File_Path(current, compressed.c_str());
                }
            }
        }
    }
    if (temporary[0] && File_Exists(temporary))
    {
        Sheet* current = Get_Current_Sheet();
        // A view-only Book still needs the copy, so it is kept and its name stored in the Book.
        // Otherwise the copy is deleted, after a failed open as well; a failed deletion shows a
        // message but leaves `status` as it is.
        if (status && current && Is_Live_Sheet(current) && current->view_only && current->book)
            std::snprintf(current->book->view_file_name, sizeof current->book->view_file_name, "%.256s",
                          temporary);
        else if (std::remove(temporary) != 0)
            Show_Sheet_Message("Cannot remove temporary uncompressed file", MESSAGE_ERROR);
    }
    if (Get_Current_Sheet())
        Discard_Saved_Current_Sheet();
    else
        Pop_Current_Sheet();
    return status;
}

int16_t Open_Decompressed_File(const char* folder, const char* path, int32_t kind)
{
    (void)folder;
    if (!path)
        return 0;
    if (kind >= FILE_OLD_SHEET_FIRST && kind <= FILE_OLD_SHEET_LAST)
    {
        char text[200];
        std::snprintf(text, sizeof text, "File %.100s is not compatible with this release.", path);
        Show_Sheet_Message(text, MESSAGE_WARNING);
        return 0;
    }
    // The inner file is opened without validation, and the depth counter stops an endless chain.
    if (kind == FILE_GZIP)
        return Open_Compressed_Sheet_File(path, nullptr, 0);
    return Open_Sheet_File(nullptr, path, kind, 0);
}
