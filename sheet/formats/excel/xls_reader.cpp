/*
 * Turns one worksheet, or a named range of it, from an Excel workbook in a file or in memory into
 * the columns of a Sheet. The entry points fill a Read_Request and pass it to Read_Workbook, which
 * opens the storage, reads the globals and leaves the rest to Read_Chosen_Worksheet. That function
 * runs the dialogs in a loop, reads the cells and converts them, and its Outcome says whether the
 * read has ended or goes back to the file. One selection record is shared by all reads of the run,
 * so each read clears its borrowed pointers on the way out.
 */
#include "sheet/formats/excel/xls_reader.h"

#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/cells_to_columns.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/formats/excel/open_excel_range.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/excel/xls_worksheet.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Null until Set_Xlsx_Hand_Over is called; Read_Workbook tests it before the call and answers
// through Reader_Missing while it is null.
Xlsx_Hand_Over g_xlsx_reader = nullptr;

// Counts the terminating null, so the longest path that fits is 255 characters.
constexpr std::size_t PATH_LIMIT = 256;

void Error(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The reader's own selection record, kept for the whole run.
Excel_Import_Selection& Reader_Selection()
{
    // The options are copied once, at the first read. Options changed later do not reach this
    // record by themselves, and what a dialog changes in it is still there at the next read.
    static Excel_Import_Selection selection = []
    {
        Excel_Import_Selection made;
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        made.sort_levels = options->sort_levels;
        made.suggest_factor_conversion = options->suggest_factor_conversion;
        made.text_conversion = options->text_conversion;
        return made;
    }();
    return selection;
}

// What a read leaves of itself in the selection when it ends: the lists it pointed to are gone,
// and a column choice nobody read is dropped.
struct Selection_Reset
{
    Excel_Import_Selection& selection;
    // Runs on every return from Read_Workbook. The lists belong to an Xls_Workbook in that
    // function's inner block and die with it, so the long-lived selection must not keep pointing
    // at them.
    ~Selection_Reset()
    {
        selection.worksheets = nullptr;
        selection.named_ranges = nullptr;
        selection.worksheet_count = 0;
        selection.named_range_count = 0;
        Free_Column_Choice(selection);
        Set_Excel_Comments(nullptr, 0);
    }
};

// The order of the tests matters: an Excel 2 file is a bare stream too, and would come out as 4 if
// bare_stream were tested first.
int32_t Excel_Version_Code(const Xls_Storage& storage)
{
    if (storage.excel2)
        return 2;
    if (storage.bare_stream)
        return 4;
    return storage.excel97 ? 7 : 5;
}

int32_t Kind_Of_Path(const std::string& path)
{
    // The folder keeps its slash: "/data/a.xls" gives "/data/" and "a.xls", while "a.xls" alone
    // gives an empty folder.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return Detect_Sheet_File_Kind(folder.c_str(), name.c_str());
}

enum class Outcome
{
    DONE,
    // Returned when the user presses Back on the worksheet page, so it cannot arise without the
    // wizard.
    BACK_TO_FILE,
};

struct Read_Request
{
    Sheet* target = nullptr;
    std::string path;
    // Borrowed: the caller keeps the bytes alive until the read returns. The path then serves just
    // as a name.
    const unsigned char* data = nullptr; // bytes in memory instead of the file
    std::size_t size = 0;
    bool wizard = false;
};

// Whether the range is open in another sheet already and the user does not want it twice.
bool Refused_As_Open(const Read_Request& request, const Excel_Import_Selection& selection,
                     const char* worksheet)
{
    // There is nobody to ask in a windowless run, and bytes in memory have no file that a later
    // save could overwrite.
    if (Is_Windowless_Build() || !Get_Open_Sheet(1) || request.data)
        return false;
    char range[48];
    Format_Cell_Range(range, selection.first_column, selection.first_row, selection.last_column,
                      selection.last_row);
    if (!Find_Open_Excel_Range(nullptr, 1, request.path.c_str(), worksheet, range))
        return false;
    char question[700];
    std::snprintf(
        question, sizeof question,
        "Cells in the range [%.100s]%s!%s\nare already open in another sheet.\nThis may cause problems if "
        "you attempt to save the sheet.\nDo you want to open these cells twice?",
        request.path.c_str(), worksheet, range);
    // Anything but a clear yes, such as a closed question, counts as a refusal.
    return Ask_Sheet_Question(question, QUESTION_YES_NO, 2) != ANSWER_YES;
}

// The worksheet dialog, the worksheet's records, the cell and column dialogs and the
// conversion, for a workbook whose globals are read. `result` is the read's result.
Outcome Read_Chosen_Worksheet(const Read_Request& request, Xls_Record_Reader& reader,
                              const Xls_Workbook& workbook, Excel_Import_Selection& selection,
                              Excel_Import_Wizard& wizard, int* result)
{
    *result = 1;
    Xls_Storage& storage = reader.storage;
    // The lists are lent, not copied, so the workbook's vectors must not grow or go away while the
    // dialogs use the selection.
    selection.worksheets = const_cast<Worksheet_Entry*>(workbook.worksheets.data());
    selection.named_ranges = const_cast<Named_Range_Entry*>(workbook.named_ranges.data());
    selection.worksheet_count = static_cast<int32_t>(workbook.worksheets.size());
    selection.named_range_count = static_cast<int32_t>(workbook.named_ranges.size());
    // One number covers both lists, the worksheets first and the named ranges after them.
    selection.chosen = 0;
    selection.chosen_list_size = 0;
    for (;;)
    {
        // Each pass starts from the wide range again; otherwise a named range or cell choice from
        // before a Back would narrow the next worksheet.
        selection.first_column = 0;
        selection.first_row = 0;
        selection.last_column = 256;
        selection.last_row = 65535;
        bool finished_at_sheet = false;
        // Kept from before the dialogs and put back after a successful wizard conversion, so that
        // what they set here does not carry over into the next read.
        const int16_t use_column_choice = selection.use_column_choice;
        if (request.wizard)
        {
            wizard.selection = &selection;
            wizard.cells = nullptr;
            // A dialog that cannot open does not end the read: after the message it goes on with
            // the entry already chosen.
            if (!Show_Import_Dialog(wizard, IMPORT_WORKSHEET_PAGE))
                Error("Can't open Excel Sheet Wizard dialog.\nPlease close another window or application.");
            else if (wizard.result == IMPORT_BACK)
                return Outcome::BACK_TO_FILE;
            else if (wizard.result == IMPORT_CANCEL)
                return Outcome::DONE;
            else if (wizard.result == IMPORT_FINISH)
            {
                // Finish here skips the cell and column pages, so a column choice left from an
                // earlier pass must not be applied.
                finished_at_sheet = true;
                Free_Column_Choice(selection);
            }
        }
        const int32_t entries = selection.worksheet_count + selection.named_range_count;
        // With 3 worksheets and 2 named ranges, entries is 5 and chosen is held to 0-4; a 4 then
        // means named_ranges[1]. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        selection.chosen = std::clamp(selection.chosen, 0, std::max(entries - 1, 0));
        if (selection.chosen >= selection.worksheet_count)
        {
            const Named_Range_Entry& range =
                workbook.named_ranges[static_cast<std::size_t>(selection.chosen - selection.worksheet_count)];
            selection.first_column = range.first_column;
            selection.first_row = range.first_row;
            selection.last_column = range.last_column;
            selection.last_row = range.last_row;
            // A range names its worksheet by ordinal, which need not be the position in the list,
            // so the list is searched and chosen becomes the position found.
            int32_t found = -1;
            for (int32_t i = 0; i < selection.worksheet_count && found < 0; ++i)
                if (workbook.worksheets[static_cast<std::size_t>(i)].ordinal == range.sheet_ordinal)
                    found = i;
            if (found < 0)
            {
                Error("Named Range is not on a valid worksheet.");
                return Outcome::DONE;
            }
            selection.chosen = found;
        }
        const Worksheet_Entry& sheet = workbook.worksheets[static_cast<std::size_t>(selection.chosen)];
        // Asked once the range is final. When the cell page is still to come, the user can change
        // the range there.
        if ((!request.wizard || finished_at_sheet) && Refused_As_Open(request, selection, sheet.name))
            return Outcome::DONE;
        // A negative position is caught before the cast, which would turn it into a huge offset.
        if (sheet.stream_position < 0 ||
            Seek_Xls_Stream(storage, static_cast<uint64_t>(sheet.stream_position)))
        {
            Error("Cannot find selected data in file, Excel data stream truncated.");
            return Outcome::DONE;
        }
        // Made anew on each pass, so no cells or comments of a worksheet the user left get into
        // the next one.
        Xls_Sheet_Cells cells;
        const Xls_Sheet_Result read = Read_Xls_Worksheet(reader, workbook, cells);
        if (read == XLS_SHEET_REFUSED)
            return Outcome::DONE;
        if (read == XLS_SHEET_BLANK)
        {
            char message[160];
            std::snprintf(message, sizeof message, "The selected worksheet %s is blank.", sheet.name);
            Error(message);
            // The wizard can offer another worksheet. Without it the same one would be chosen
            // again and the loop would not end.
            if (request.wizard)
                continue;
            return Outcome::DONE;
        }
        if (read == XLS_SHEET_STOPPED)
        {
            // Cells read before the stop are still imported, after a warning; with no store there
            // is nothing to keep and the read ends with result 1.
            if (!cells.store)
                return Outcome::DONE;
            Error("Complete Excel worksheet not read due to an earlier error.");
        }
        // An empty store stands in for a missing one, because the grid and the conversion both
        // dereference it.
        if (!cells.store)
            cells.store = std::make_unique<Excel_Cell_Store>(0, 0);
        bool back_to_sheets = false;
        if (request.wizard && !finished_at_sheet)
        {
            for (;;)
            {
                Set_Wizard_Grid(wizard, *cells.store);
                bool columns = false;
                if (!Show_Import_Dialog(wizard, IMPORT_CELLS_PAGE))
                {
                    Error(
                        "Can't open Excel Cell Wizard dialog.\nPlease close another window or application.");
                    // Even when the cell page cannot open, the column page is still tried, with
                    // the range as it stands.
                    columns = true;
                }
                else if (wizard.result == IMPORT_BACK)
                {
                    // The column choice was made for this worksheet's columns and would not fit
                    // another one.
                    Free_Column_Choice(selection);
                    back_to_sheets = true;
                    // Leaves just the inner loop; back_to_sheets then restarts the outer one at
                    // the worksheet page.
                    break;
                }
                else if (wizard.result == IMPORT_CANCEL)
                    return Outcome::DONE;
                else if (wizard.result == IMPORT_FINISH)
                {
                    Free_Column_Choice(selection);
                    break;
                }
                else
                    columns = true;
                if (!columns)
                    break;
                if (!Show_Import_Dialog(wizard, IMPORT_COLUMNS_PAGE))
                {
                    Error(
                        "Can't open Excel Sheet Wizard dialog.\nPlease close another window or application.");
                    break;
                }
                // Back from the column page shows the cell page again with the same store; the
                // worksheet is not read a second time.
                if (wizard.result == IMPORT_BACK)
                    continue;
                if (wizard.result == IMPORT_CANCEL)
                    return Outcome::DONE;
                break; // Finish
            }
            // The store dies at the end of this pass, but the wizard lives on in Read_Workbook.
            wizard.cells = nullptr;
        }
        if (back_to_sheets)
            continue;
        // A 5 is replaced by the option's present value before the conversion, and the replacement
        // stays in the selection for later reads.
        if (selection.text_conversion == 5)
            selection.text_conversion = Get_Spreadsheet_Options()->text_conversion;
        // The comments are set just for the conversion and withdrawn while `cells` still exists,
        // so they cannot turn up in another worksheet's columns.
        Set_Excel_Comments(cells.comments.data(), static_cast<int32_t>(cells.comments.size()));
        const int converted = Cells_To_Columns(request.target, &selection, request.path.c_str(),
                                               Excel_Version_Code(storage), *cells.store, FILE_EXCEL);
        Set_Excel_Comments(nullptr, 0);
        if (request.wizard && converted)
            selection.use_column_choice = use_column_choice;
        *result = converted ? 1 : 0;
        return Outcome::DONE;
    }
}

int Read_Workbook(Read_Request& request, bool chosen_here)
{
    Excel_Import_Selection& selection = Reader_Selection();
    // Declared ahead of the loop so that the early returns below, the XLSX hand-over included,
    // also clean the selection.
    const Selection_Reset reset{selection};
    Excel_Import_Wizard wizard;
    for (;;)
    {
        std::snprintf(wizard.path, sizeof wizard.path, "%s", request.path.c_str());
        // Checked on every pass, because the user may pick an xlsx package in the file dialog
        // after a Back.
        if (request.wizard && Kind_Of_Path(request.path) == FILE_XLSX)
        {
            if (!g_xlsx_reader)
                return Reader_Missing(FILE_XLSX);
            return g_xlsx_reader(request.target, request.path.c_str(), 1);
        }
        int result = 1;
        {
            // This block ends before the file dialog below is shown, so storage, record reader and
            // workbook are gone by then and each pass starts with new ones.
            Xls_Storage storage;
            // Has to be set before the storage is opened for the limit to apply to the opening.
            storage.max_stream_size = MAX_XLS_STREAM;
            const int failed = request.data ? Open_Xls_Storage_Bytes(storage, request.path.c_str(),
                                                                     request.data, request.size, 1)
                                            : Open_Xls_Storage(storage, request.path.c_str(), 1);
            if (failed)
                return 0;
            Xls_Record_Reader reader(storage);
            Xls_Workbook workbook;
            // A bare stream has no globals to list its worksheets, so a single entry is made up
            // from the path.
            if (storage.bare_stream)
                Bare_Stream_Worksheet(request.path.c_str(), storage.excel2, workbook);
            else
            {
                const Xls_Globals_Result globals = Read_Xls_Globals(reader, workbook);
                // Refused counts as an ended read and gives 1, while failed gives 0 like a file
                // that cannot be opened.
                if (globals == XLS_GLOBALS_REFUSED)
                    return 1;
                if (globals == XLS_GLOBALS_FAILED)
                    return 0;
            }
            // A workbook without a DATEMODE record counts from 1900: no flag is left over from
            // the workbook read before.
            Set_Excel_Date_1904(workbook.date_1904);
            if (Read_Chosen_Worksheet(request, reader, workbook, selection, wizard, &result) == Outcome::DONE)
                return result;
        }
        // Back from the worksheet dialog: the file again, or the choice of another.
        if (chosen_here)
        {
            // The dialog gets the present path to start from. When the caller supplied the path
            // this step is skipped, and Back opens the same file again.
            char path[PATH_LIMIT] = {};
            std::snprintf(path, sizeof path, "%s", request.path.c_str());
            if (!Choose_Excel_File(path, 1))
                return 1;
            request.path = path;
        }
    }
}

} // namespace

int Read_Xls_File(Sheet* target, const char* path, void* /*names_out*/, void* /*preset*/, int interactive)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    Read_Request request;
    request.target = target;
    request.wizard = !path || interactive || options->always_use_excel_wizard;
    bool chosen_here = false;
    if (path)
    {
        // A path of 256 characters is refused here, since the fixed buffers would cut it and name
        // another file.
        if (std::strlen(path) >= PATH_LIMIT)
        {
            char message[200];
            std::snprintf(message, sizeof message, "The file: %.100s is not an valid Excel file!", path);
            Error(message);
            return 0;
        }
        request.path = path;
    }
    else
    {
        char chosen[PATH_LIMIT] = {};
        if (!Choose_Excel_File(chosen, 0))
            return 1;
        request.path = chosen;
        chosen_here = true;
    }
    return Read_Workbook(request, chosen_here);
}

int16_t Open_Xls_File(Sheet* target, const char* path)
{
    return static_cast<int16_t>(Read_Xls_File(target, path, nullptr, nullptr, 0));
}

// The wizard flag stays false, so no dialog page is shown, an xlsx package is not handed over, and
// Back to the file cannot happen. A null name becomes an empty one.
int Read_Xls_Memory(Sheet* target, const char* name, const unsigned char* data, std::size_t size)
{
    Read_Request request;
    request.target = target;
    request.path = name ? name : "";
    request.data = data;
    request.size = size;
    return Read_Workbook(request, false);
}

int16_t Convert_XLS_To_Book(const char* excel_path, const char* book_path, int16_t convert)
{
    Push_Current_Sheet();
    // Remembered to tell a newly made sheet from the one that was current, because a read can
    // return 1 without making any.
    Sheet* before = Get_Current_Sheet();
    // The sheet is made without a window: it is saved and closed again at once.
    const int windowless = Is_Windowless_Build();
    // Set before the read, which also keeps the open-range question from being asked.
    Set_Windowless_Build(1);
    int16_t result = static_cast<int16_t>(Read_Xls_File(nullptr, excel_path, nullptr, nullptr, 0));
    Sheet* sheet = Get_Current_Sheet();
    // Without these tests a cancelled read would save and then deallocate the user's own current
    // sheet.
    if (sheet && sheet != before && Is_Live_Sheet(sheet))
    {
        // A sheet left by a failed read is not saved, but it is still deallocated below.
        if (result)
        {
            Check_Repeat_Names_in_Sheet(sheet, 0);
            Set_Sheet_Changed(sheet, 1, 1);
            if (convert)
            {
                const Spreadsheet_Options* options = Get_Spreadsheet_Options();
                // Types 3 and 4 are changed to type 2 before the save, so the book file holds the
                // converted columns.
                for (Column* column = sheet->first_column; column; column = column->next)
                    if (column->column_type == 3 || column->column_type == 4)
                        Change_Column_Type(column, column->column_type, 2, options->ignore_text_case,
                                           options->ignore_blanks, options->sort_levels, -1.0);
            }
            result = Save_Spreadsheet_As(sheet, book_path, FILE_BOOK, 0);
        }
        Deallocate_Sheet(sheet, 1, 0);
    }
    // The former value is restored rather than 0, so a program already running windowless stays
    // so.
    Set_Windowless_Build(windowless);
    Pop_Current_Sheet();
    return result;
}

void Set_Xlsx_Hand_Over(Xlsx_Hand_Over reader)
{
    // Passing null takes the reader out again, and xlsx packages are then answered by
    // Reader_Missing.
    g_xlsx_reader = reader;
}
