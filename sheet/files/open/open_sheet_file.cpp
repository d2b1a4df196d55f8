/*
 * The dispatcher behind opening a file: it chooses the receiving Book, hands the path to the
 * reader for its kind, and then finishes the loaded sheet or undoes a failed read. Readers report
 * their sheet through the current sheet, which is therefore set to the target, or to none, before
 * they run. For a valid target the work is enclosed in an undo group that must be closed on each
 * way out. The target Book is cleared before returning, so it holds for one open only. The last
 * loaded Book is remembered as a place for later files.
 */
#include "sheet/files/open/open_sheet_file.h"

#include "sheet/files/book/book_reader.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/blank_sheet.h"
#include "sheet/files/open/compressed_open.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/files/sheet_update/sheet_loaded.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Passed to Record_Undo in its pointer argument as a plain number; it is no address and must not
// be followed.
constexpr intptr_t UNDO_GROUP_OPEN_FILE = 25;

Book* g_last_loaded_book = nullptr;

// The counterpart of the Record_Undo call with code 1 in Open_Sheet_File.
void Close_Undo_Group(Sheet* sheet)
{
    Record_Undo(sheet, 2, reinterpret_cast<const void*>(UNDO_GROUP_OPEN_FILE));
}

// Shows the message and gives 0, so that a case can assign the result straight to its status.
int16_t Unknown_Kind()
{
    Show_Sheet_Message("Unknown file type on OPEN_SHEET command.", MESSAGE_ERROR);
    return 0;
}

// After a reader of another kind than the program's own files: the loaded sheet keeps its data
// as read, marked saved.
void Settle_Loaded_Sheet()
{
    Sheet* current = Get_Current_Sheet();
    if (!current || !Is_Live_Sheet(current))
        return;
    Set_Sheet_Changed(current, 0, 1);
    Set_Sheet_Saved(current, 1, 0);
}

// After the single-sheet or book reader.
void Settle_Own_File(int16_t server_file, int16_t update, bool targeted)
{
    Sheet* current = Get_Current_Sheet();
    if (!current || !Is_Live_Sheet(current))
        return;
    // Sheets of server files are handed to Mark_Sheet_Loaded instead of being marked unchanged and
    // saved here. Its second argument is 1 when data went into an existing sheet, by an update or
    // by a target.
    if (server_file)
    {
        // A sheet that keeps its own restriction through an update would be sent back to the
        // engine here; updates in place are not read yet, so no sheet keeps one.
        Mark_Sheet_Loaded(current, update || targeted ? 1 : 0);
        return;
    }
    Set_Sheet_Changed(current, 0, 1);
    Set_Sheet_Saved(current, 1, 0);
}

// The readers are entries of a table and any of them may be null, which ends in Reader_Missing
// instead of a call. The results are not all alike: the DDE reader can give 2, which the caller
// must see, while the R and MapQTL results are reduced to 0 or 1.
int16_t Read_Foreign(Sheet* target, const char* path, int32_t kind)
{
    const Sheet_Readers& readers = Get_Sheet_Readers();
    switch (kind)
    {
    case FILE_DELIMITED_TEXT:
    case FILE_CSV_TEXT:
        return readers.read_csv ? readers.read_csv(target, path) : Reader_Missing(kind);
    case FILE_EXCEL:
        return readers.read_xls ? readers.read_xls(target, path) : Reader_Missing(kind);
    case FILE_DDE_LINK:
        return readers.read_dde_link ? readers.read_dde_link(path, 1) : Reader_Missing(kind);
    case FILE_R_DATA_XDR:
    case FILE_R_DATA_ASCII:
        return readers.read_r_data
                   ? static_cast<int16_t>(
                         readers.read_r_data(target, path, kind == FILE_R_DATA_ASCII ? 1 : 0) != 0)
                   : Reader_Missing(kind);
    case FILE_XLSX:
        return readers.read_xlsx ? readers.read_xlsx(target, path) : Reader_Missing(kind);
    case FILE_MAPQTL_QUANTITATIVE:
        return readers.read_mapqtl_quantitative
                   ? static_cast<int16_t>(readers.read_mapqtl_quantitative(target, path) != 0)
                   : Reader_Missing(kind);
    default:
        return 0;
    }
}

// The finishing steps on the loaded sheet.
void Finish_Loaded_Sheet(Sheet* sheet, Sheet* target, int16_t update, int16_t server_file)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // The flag is raised for the checks below and then put back to its former value, not to 0,
    // since the sheet may have been in a dialog already.
    const int16_t was_in_dialog = sheet->in_dialog;
    sheet->in_dialog = 1;
    if (Has_Column_Structures(sheet) == 0 && !update && !server_file && sheet->read_file_type != FILE_BOOK)
        Update_Sheet_Title(sheet);
    // Names are checked for underscores only in sheets that came from other programs' files.
    if (sheet->read_file_type != FILE_SHEET && sheet->read_file_type != FILE_BOOK)
        Check_Underscore_Names(sheet, 1);
    Check_Repeat_Names_in_Sheet(sheet, server_file);
    Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    // Only for sheets that are new: an update or a target brings names that were in use before.
    if (!update && !target && options && options->warn_on_duplicate_columns)
        Check_Names_Used_Elsewhere(sheet);
    Set_Max_Text_Length(sheet, 0);
    sheet->in_dialog = was_in_dialog;
    Get_Spreadsheet_Shell().Set_Heading_Lines(sheet, sheet->heading_lines);
    Set_Current_Sheet(sheet);
    // Remembered for Open_Sheet_File, which may add the next file to this Book, and for
    // Get_Last_Loaded_Book.
    g_last_loaded_book = sheet->book;
    if (target && Is_Live_Sheet(target))
        target->sent = 0;
}

} // namespace

// One request shared by all callers, filled from the options at the first call only. Later changes
// of the options do not reach it, but changes that callers make to it remain.
New_Sheet_Request& Get_New_Sheet_Request()
{
    static New_Sheet_Request request = []
    {
        New_Sheet_Request made;
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        made.sheet_type = SHEET_VECTOR;
        made.rows = options ? options->new_spreadsheet_rows : 100;
        made.columns = options ? options->new_spreadsheet_columns : 10;
        return made;
    }();
    return request;
}

Book* Get_Last_Loaded_Book()
{
    // The Book may have been closed since it was stored, so the pointer is looked up in the list
    // before it is given out.
    return g_last_loaded_book && Is_Listed_Book(g_last_loaded_book) ? g_last_loaded_book : nullptr;
}

void Set_Last_Loaded_Book(Book* book)
{
    // Null is allowed and forgets the Book; the compressed-file reader does so after a failed
    // open.
    g_last_loaded_book = book;
}

int16_t Open_Sheet_File(Sheet* target, const char* path, int32_t kind, int16_t update)
{
    // Kept for the failure steps, because the next line replaces the current sheet.
    Sheet* previous = Get_Current_Sheet();
    // With a null target there is no current sheet while the reader runs, so a sheet found
    // afterwards was made by the reader.
    Set_Current_Sheet(target);
    const bool live_target = target && Is_Valid_Sheet(target);
    const bool own_file = kind == FILE_SHEET || kind == FILE_BOOK;
    int16_t server_file = 0;

    // The Book that receives what the reader makes.
    if (target || Get_Target_Book())
    {
        if (own_file)
            server_file = static_cast<int16_t>(Is_Server_Sheet_File(path));
        // A valid target receives the data in its own Book. Without one, a Book set earlier is
        // kept for a server file only.
        if (live_target)
        {
            Set_Update_Sheet(target);
            Set_Target_Book(target->book);
        }
        else if (!server_file)
            Set_Target_Book(nullptr);
    }
    else if (own_file)
        server_file = static_cast<int16_t>(Is_Server_Sheet_File(path));
    else if (const Spreadsheet_Options* options = Get_Spreadsheet_Options();
             options && options->add_files_to_existing_book)
    {
        // The Book of the active sheet comes first and the last loaded one second. If neither is
        // there, no target Book is set.
        Sheet* active = Get_Active_Sheet();
        if (active && Is_Valid_Book(active->book))
            Set_Target_Book(active->book);
        else if (Book* loaded = Get_Last_Loaded_Book())
            Set_Target_Book(loaded);
    }
    if (target && Is_Live_Sheet(target))
        Get_Sheet_Grid().Clear_Current_Marks(target);
    // Opens the undo group before anything is read; Close_Undo_Group ends it on both returns
    // below.
    if (live_target)
        Record_Undo(target, 1, nullptr);

    int16_t status = 0;
    bool finish = false; // go on to the finishing steps (else the failure steps) when status is set
    bool done = false;   // return at once, without finishing or failure steps
    // The own files (single-sheet and book files) and the other kinds' readers show the sheet
    // they loaded in its window, whichever road opened them; a delimited text is shown by its
    // reader.
    bool activate = false;
    // Kinds outside the range show the message and then take the failure steps, with `finish`
    // still false.
    if (kind < FILE_DELIMITED_TEXT || kind > FILE_CSPRO)
        status = Unknown_Kind();
    else
        switch (kind)
        {
        case FILE_DELIMITED_TEXT:
        case FILE_CSV_TEXT:
            status = Read_Foreign(target, path, kind);
            // A failed text read restores the previous sheet itself and returns early, so the
            // failure steps that close a sheet are skipped. A success that leaves no current sheet
            // returns its status with nothing to finish.
            if (!status)
            {
                Set_Current_Sheet(previous);
                done = true;
            }
            else if (!Get_Current_Sheet())
                done = true;
            else
            {
                Settle_Loaded_Sheet();
                finish = true;
            }
            break;
        case FILE_CLIPBOARD:
        {
            // No file is read for this kind: it makes a blank sheet from the shared request.
            New_Sheet_Request& request = Get_New_Sheet_Request();
            const Spreadsheet_Options* options = Get_Spreadsheet_Options();
            // Blank_Sheet refuses sizes below 1, so an unset size is filled from the options and
            // raised to at least 1. The result stays in the shared request for the next call.
            if (request.rows <= 0)
                request.rows = std::max(1, options ? options->new_spreadsheet_rows : 100);
            if (request.columns <= 0)
                request.columns = std::max(1, options ? options->new_spreadsheet_columns : 10);
            status = Blank_Sheet(&request, COLUMN_VARIATE);
            finish = true;
            break;
        }
        case FILE_SHEET:
        case FILE_BOOK:
            // Read_Book gets no target; a valid one was announced through Set_Update_Sheet above.
            status =
                kind == FILE_SHEET ? Read_Sheet_File(target, path, update) : Read_Book(path, nullptr, update);
            if (!status)
            {
                if (kind == FILE_SHEET && !target)
                    Show_Sheet_Message("Error opening QSH spreadsheet.", MESSAGE_ERROR);
                break;
            }
            Settle_Own_File(server_file, update, target != nullptr);
            activate = true;
            finish = true;
            break;
        case FILE_GZIP:
            // Validation is on, so another gzip file inside this one is refused.
            status = Open_Compressed_Sheet_File(path, target, 1);
            if (!status && !target)
                break;
            Settle_Loaded_Sheet();
            activate = true;
            finish = true;
            break;
        case FILE_DDE_LINK:
            status = Read_Foreign(target, path, kind);
            // 2: the link's data were only checked and no sheet was made; the sheet that is
            // current is not the link's, so it gets no finishing steps.
            if (status == 2)
            {
                Set_Current_Sheet(previous);
                done = true;
                break;
            }
            if (!status && !target)
                break;
            Settle_Loaded_Sheet();
            activate = true;
            finish = true;
            break;
        case FILE_EXCEL:
        case FILE_R_DATA_XDR:
        case FILE_R_DATA_ASCII:
        case FILE_XLSX:
        case FILE_MAPQTL_QUANTITATIVE:
            status = Read_Foreign(target, path, kind);
            if (!status && !target)
                break;
            Settle_Loaded_Sheet();
            activate = true;
            finish = true;
            break;
        // These kinds fail without a message: `status` stays 0 and the failure steps follow.
        case 17:
        case FILE_ODBC_QUERY:
            break;
        case FILE_ENGINE_COMMANDS:
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
        case 39:
        case 40:
        case FILE_TEXT:
        case FILE_ENGINE_BACKING_STORE:
        case FILE_PROGRAM:
        case 47:
        case FILE_ZIP:
        case FILE_QTL_DATA_SPACE_INDEX:
            status = Unknown_Kind();
            break;
        case FILE_INSTAT:
        case FILE_ARC_SHAPES:
        case FILE_MAPINFO:
        case 74:
        case 75:
        case 76:
        case 77:
        case 78:
        case 79:
        case 80:
        case FILE_CSPRO:
            break;
        // Returns 0 at once, past the failure steps.
        case FILE_ODBC_UPDATE:
            done = true;
            break;
        default:
            // The other statistics-package and spreadsheet formats have no reader.
            if (target && Get_Current_Sheet())
            {
                Settle_Loaded_Sheet();
                Get_Spreadsheet_Shell().Activate_Sheet_Interface(Get_Current_Sheet());
            }
            break;
        }
    if (done)
    {
        if (live_target && Is_Live_Sheet(target))
            Close_Undo_Group(target);
        Set_Target_Book(nullptr);
        return status;
    }

    Sheet* loaded = Get_Current_Sheet();
    // All three are needed: a nonzero status, a case that asked for finishing, and a live sheet.
    // So `finish` set with a status of 0 still leads to the failure steps.
    if (status && finish && loaded && Is_Live_Sheet(loaded))
    {
        Finish_Loaded_Sheet(loaded, target, update, server_file);
        // A read may end with another sheet current than the target; the group is then closed on
        // that sheet as well as on the target below.
        if (live_target && loaded != target && Is_Valid_Sheet(loaded))
            Close_Undo_Group(loaded);
        // Shown once it is settled and named.
        if (activate && Is_Listed_Sheet(loaded))
            Get_Spreadsheet_Shell().Activate_Sheet_Interface(loaded);
    }
    else
    {
        // A sheet the failed read made is closed; what was current before is current again.
        if (loaded && loaded != previous && loaded != target && Is_Listed_Sheet(loaded))
        {
            Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
            // A sheet with a valid window is closed through that window; one without is
            // deallocated directly.
            if (loaded->window && shell.Is_Valid_Window(loaded->window))
                shell.Destroy_Window(loaded->window);
            else
                Deallocate_Sheet(loaded, 1, 0);
        }
        // The read may have closed the previous sheet, so it is made current only while it is
        // still listed.
        Set_Current_Sheet(previous && Is_Listed_Sheet(previous) ? previous : nullptr);
        // Without `finish` the result is a failure whatever the case left in `status`. With it, a
        // nonzero status is returned even when there was no live sheet to finish.
        if (!finish)
            status = 0;
    }
    if (live_target && Is_Live_Sheet(target))
        Close_Undo_Group(target);
    // Cleared so that the next open chooses its Book afresh.
    Set_Target_Book(nullptr);
    return status;
}
