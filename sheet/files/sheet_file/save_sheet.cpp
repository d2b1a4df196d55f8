/*
 * Saves one sheet under a format number from 1 to 7. Save_Sheet sends formats 5 and 6 to the book
 * writer through Save_As_Book; for the others Plan_Sheet_File decides which columns and rows go
 * out, and Write_Sheet_File writes them into a scratch file that then takes the target's place.
 * The header's counts and the records both come from that plan, so it is made once names and
 * values are settled and stays constant during the write. An internal save leaves the sheet's path
 * and saved state alone.
 */
#include "sheet/files/sheet_file/save_sheet.h"

#include "sheet/files/book/book_records.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/saved_files.h"
#include "sheet/files/sheet_file/sheet_column_records.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/empty_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace
{

// The message names the file the user chose and, when the system gave one, the reason.
void Show_Not_Saved(const std::string& path, int error)
{
    // The path is cut to 100 characters, which leaves room in the buffer for the reason.
    char text[400];
    const int length =
        std::snprintf(text, sizeof text, "QuarNel spreadsheet data file %.100s not saved.", path.c_str());
    // snprintf returns the length it wanted to write, so the reason is appended only when the
    // first part fitted whole; otherwise the offset would lie outside the buffer.
    if (error != 0 && length > 0 && static_cast<std::size_t>(length) < sizeof text)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "\n%s.",
                      std::strerror(error));
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

bool Ends_In_Qsh(const std::string& path)
{
    // Case does not matter: "a.qsh" and "a.QSH" both pass.
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".QSH") == 0;
}

// The extension question. False when the save is cancelled.
bool Ask_Sheet_Extension(std::string& path)
{
    if (Ends_In_Qsh(path))
        return true;
    const int answer =
        Ask_Sheet_Question("The filename extension is not that of a QuarNel spreadsheet (.QSH)\nDo "
                           "you want to change the extension to .QSH?",
                           QUESTION_YES_NO_CANCEL, 1);
    // Only Cancel stops the save; the answer No keeps the path as the user typed it.
    if (answer == ANSWER_CANCEL)
        return false;
    if (answer == ANSWER_YES)
    {
        // The text from the last '.' among the last four characters goes.
        std::size_t cut = path.size();
        // For "data.txt" the loop looks at the last four characters, finds the dot at index 4 and
        // gives "data.QSH". For "a.html" the dot lies further back, so nothing is cut and the
        // result is "a.html.QSH".
        for (std::size_t i = path.size(); i > 0 && i + 4 > path.size(); --i)
            if (path[i - 1] == '.')
            {
                cut = i - 1;
                break;
            }
        path = path.substr(0, cut) + ".QSH";
    }
    return true;
}

// The sheet types from which the automatic option may leave out empty rows and columns; tables and
// symmetric matrices are not among them.
bool Is_Droppable_Type(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_VECTOR || sheet->sheet_type == SHEET_MATRIX ||
           sheet->sheet_type == SHEET_DIAGONAL_MATRIX || sheet->sheet_type == SHEET_SCALARS;
}

// Position 0 and row label columns are never written, whatever the layout keeps.
bool Is_Written_Column(const Column* column, const Book_Page_Layout& layout)
{
    return column->position >= 1 && column->column_type != COLUMN_ROW_LABEL &&
           layout.Keeps_Column(column->position);
}

// The header grows with the version: four integers and the missing value in version 1, one integer
// more in version 2, and another four in version 3, the last two of them 0. Returns 1 on failure
// and 0 on success, the opposite of the Put functions it calls.
int Write_Header(Book_Sink& sink, const Sheet* sheet, int version, int32_t records, int32_t rows,
                 int32_t flags)
{
    if (!Put_Int32(sink, Sheet_File_Magic(version)) || !Put_Int32(sink, sheet->sheet_type) ||
        !Put_Int32(sink, records) || !Put_Int32(sink, rows) || !Put_Double(sink, FILE_MISSING_VALUE))
        return 1;
    if (version >= 2 && !Put_Int32(sink, sheet->show_restricted ? 1 : 0))
        return 1;
    if (version >= 3 && (!Put_Int32(sink, sheet->is_protected ? 1 : 0) || !Put_Int32(sink, flags) ||
                         !Put_Int32(sink, 0) || !Put_Int32(sink, 0)))
        return 1;
    return 0;
}

// True when the text went out. Texts longer than SHEET_FILE_NAME_LIMIT are cut to it, and a
// negative count from the writer means failure.
bool Put_Text(Book_Sink& sink, const char* text)
{
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(std::strlen(text), SHEET_FILE_NAME_LIMIT));
    return Write_Long_Text(sink, text, n) >= 0;
}

// Writes what belongs to the sheet as a whole, between the header and the column records. Like
// Write_Header it returns 0 on success; the types without such a block write nothing and succeed.
int Write_Sheet_Block(Book_Sink& sink, const Sheet* sheet, int version)
{
    switch (sheet->sheet_type)
    {
    case SHEET_MATRIX:
    case SHEET_SYMMETRIC_MATRIX:
        // The && binds before the ?, so 0 is returned only when both the name and the kind were
        // written.
        return Put_Text(sink, sheet->structure_name) && Put_Int32(sink, sheet->table_kind) ? 0 : 1;
    case SHEET_TABLE:
    {
        // A two-way table in version 3 gives: ways, margins flag, margins flag again, structure
        // name, kind, row factor name. A one-way table has neither the second flag nor the names.
        if (!Put_Int32(sink, sheet->table_ways))
            return 1;
        if (version >= 3 && !Put_Int32(sink, sheet->has_margins ? 1 : 0))
            return 1;
        // The second margin flag: the book keeps one margins flag for both.
        if (version >= 3 && sheet->table_ways >= 2 && !Put_Int32(sink, sheet->has_margins ? 1 : 0))
            return 1;
        // A table held in columns stores no structure or row factor name here, whatever its ways.
        if (sheet->table_ways >= 2 && !sheet->tables_in_columns &&
            (!Put_Text(sink, sheet->structure_name) || !Put_Int32(sink, sheet->table_kind) ||
             !Put_Text(sink, sheet->row_factor_name)))
            return 1;
        return 0;
    }
    default:
        return 0;
    }
}

int Save_As_Book(Sheet* sheet, std::string& path, int format, bool quiet)
{
    // The list names this sheet alone and ends with a null, so the book's other pages are not
    // asked for.
    Sheet* pages[2] = {sheet, nullptr};
    const int16_t saved = Save_Book(sheet->book, path, 0, pages, 0, format == 6 ? 1 : 0);
    if (!saved)
        return 0;
    // Kept for internal saves too, unlike the path, file type and saved state below, which would
    // otherwise tie the user's sheet to a working file.
    sheet->save_format = static_cast<int16_t>(format);
    if (!quiet)
    {
        Set_Sheet_File_Path(sheet, path.c_str());
        sheet->file_type = FILE_SHEET;
        Set_Sheet_Saved(sheet, 1, 0);
        if (Is_Live_Book(sheet->book))
            sheet->book->compressed = format == 6 ? 1 : 0;
    }
    return 1;
}

// The absolute form of a path for the data-source note.
std::string Full_Path(const std::string& path)
{
    // An absolute path is used as it is.
    if (!path.empty() && path[0] == '/')
        return path;
    char folder[PATH_SIZE];
    // When the current folder cannot be had, the note gets the relative path; the save goes on.
    if (!::getcwd(folder, sizeof folder))
        return path;
    return std::string(folder) + "/" + path;
}

// Writes the file into a new scratch file beside the target and puts it in the target's place.
int Write_And_Commit(Sheet* sheet, const std::string& path, int version, bool compress,
                     const Sheet_File_Plan& plan)
{
    // Write_Sheet_File returns 0 for success, while the callback has to return true for it, hence
    // the comparison.
    return Save_Through_Scratch_File(
        path, compress, [&](Book_Sink& sink) { return Write_Sheet_File(sink, sheet, version, plan) == 0; });
}

} // namespace

// Internal saves use 5 whatever the options say. With "same version" on, a sheet keeps its own
// format, or 3 if it has none yet. A result outside 1 to 7 becomes 5: an option value of 9 gives
// 5.
int Sheet_Save_Format(const Sheet* sheet)
{
    if (Is_Internal_Save())
        return 5;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    int format = options->save_qsh_version;
    if (options->save_same_qsh_version)
        format = sheet->save_format > 0 ? sheet->save_format : 3;
    return format >= 1 && format <= 7 ? format : 5;
}

// Starts from a layout of the whole page and narrows it in at most one of two ways: by the row and
// column masks when the caller asks for it, or by the empty marks under the automatic option. A
// symmetric matrix passes through neither and is written whole.
Sheet_File_Plan Plan_Sheet_File(Sheet* sheet, bool drop_empty, bool auto_ignore)
{
    Sheet_File_Plan plan;
    plan.layout = Whole_Page_Layout(sheet);
    if (drop_empty && sheet->sheet_type != SHEET_SYMMETRIC_MATRIX)
    {
        plan.drop_empty = true;
        int32_t* column_mask = nullptr;
        int32_t* row_mask = nullptr;
        if (Get_Row_Column_Masks(sheet, &column_mask, &row_mask, 1))
        {
            if (column_mask)
            {
                // Columns are kept by position, which starts at 1, while the mask starts at 0. A
                // mask of 1, 0, 1 becomes 0, 1, 0, 1, with slot 0 unused.
                plan.layout.keep_columns.assign(static_cast<std::size_t>(sheet->column_count) + 1, 0);
                for (int32_t k = 0; k < sheet->column_count; ++k)
                    plan.layout.keep_columns[static_cast<std::size_t>(k) + 1] = column_mask[k] ? 1 : 0;
            }
            if (row_mask)
            {
                // Rows count from 0 in both lists, so there is no shift. The max keeps a negative
                // row count from turning into a huge size.
                plan.layout.keep_rows.assign(static_cast<std::size_t>(std::max(sheet->row_count, 0)), 0);
                for (int32_t r = 0; r < sheet->row_count; ++r)
                    plan.layout.keep_rows[static_cast<std::size_t>(r)] = row_mask[r] ? 1 : 0;
            }
        }
        Free_Row_Column_Masks(&column_mask, &row_mask);
    }
    else if (auto_ignore && Is_Droppable_Type(sheet) && !Sheet_Has_Cell_Notes(sheet))
    {
        // Both calls come before the test because the loops below read the marks they leave on
        // columns and rows, as well as using the counts.
        const int32_t empty_columns = Mark_Empty_Columns(sheet, 0);
        const int32_t empty_rows = Mark_Empty_Rows(sheet, 0);
        // Nothing empty: nothing to leave out; everything empty: the sheet is written whole.
        if ((empty_columns > 0 || empty_rows > 0) && empty_columns < sheet->column_count)
        {
            if (empty_columns > 0)
            {
                // Here everything is kept at first and the empty columns are taken out, the
                // reverse of the mask branch. Slot 0 stays 1, but Is_Written_Column refuses
                // position 0 anyway.
                plan.layout.keep_columns.assign(static_cast<std::size_t>(sheet->column_count) + 1, 1);
                for (const Column* column = sheet->first_column; column; column = column->next)
                    if (column->position >= 1 && column->position <= sheet->column_count &&
                        column->empty_mark)
                        plan.layout.keep_columns[static_cast<std::size_t>(column->position)] = 0;
            }
            if (empty_rows > 0)
            {
                plan.layout.keep_rows.assign(static_cast<std::size_t>(std::max(sheet->row_count, 0)), 1);
                // The row's index is counted along the list, and the walk stops at row_count so
                // that it cannot run past keep_rows.
                int32_t row = 0;
                for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count;
                     record = record->next, ++row)
                    if (record->empty_mark)
                        plan.layout.keep_rows[static_cast<std::size_t>(row)] = 0;
            }
        }
    }
    // Must follow the last change to the keep lists and come before Is_Written_Column asks the
    // layout about columns.
    plan.layout.Index();
    for (Column* column = sheet->first_column; column; column = column->next)
        if (Is_Written_Column(column, plan.layout))
            plan.columns.push_back(column);
    // Counted from the columns really gathered, because row label columns are left out even when
    // the layout keeps them.
    plan.layout.columns_written = static_cast<int32_t>(plan.columns.size());
    plan.restriction = sheet->restriction_active != 0;
    return plan;
}

// Returns 0 when the whole file was written and 1 at the first failure; the caller then has to
// give up the scratch file, which may hold part of a sheet.
int Write_Sheet_File(Book_Sink& sink, Sheet* sheet, int version, const Sheet_File_Plan& plan)
{
    // All columns are settled before the flags are worked out and the first byte is written.
    for (Column* column : plan.columns)
        Settle_Column_For_File(column);
    // Worked out once and used twice, in the header and for the trailing sections, so that the two
    // agree.
    const int32_t flags = version >= 3 ? Sheet_File_Flags(sheet, plan) : 0;
    // The restriction counts as one more record: five columns with a restriction give 6. This must
    // match what the two steps after the header write.
    const auto records = static_cast<int32_t>(plan.columns.size()) + (plan.restriction ? 1 : 0);
    if (Write_Header(sink, sheet, version, records, plan.layout.rows_written, flags) ||
        Write_Sheet_Block(sink, sheet, version))
        return 1;
    for (Column* column : plan.columns)
        if (Write_Column_Record(sink, column, version, plan.layout))
            return 1;
    // The restriction record comes after the last column record, as the final one of the counted
    // records.
    if (plan.restriction && Write_Restriction_Record(sink, sheet, version, plan.layout))
        return 1;
    if (version >= 3 && !Write_Trailing_Sections(sink, sheet, flags, plan))
        return 1;
    return 0;
}

// Ends a save whose scratch file was written elsewhere. Gives 0 when either path is empty, when
// `saved` is 0, or when the commit fails.
int Finish_Saved_File(const std::string& scratch, const std::string& target, int saved, int show_error)
{
    if (scratch.empty() || target.empty())
        return 0;
    int done = 0;
    if (saved)
        // Compressed into a second scratch file, so that the target is only ever replaced whole.
        done = Commit_Compressed_Scratch_File(scratch, target, show_error != 0, Sheet_Error_Box());
    else
    {
        errno = 0; // the writer has reported its failure
        platform::CommitTempSave(scratch, target, false, show_error != 0, Sheet_Error_Box());
    }
    // Once a commit was tried or given up, errno is 0 on return, so a caller learns of failure
    // from the result alone.
    errno = 0;
    return done;
}

int16_t Save_Sheet(Sheet* sheet, std::string& path, int16_t drop_empty)
{
    if (!Is_Live_Sheet(sheet) || path.empty())
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Save Sheet.");
        return 0;
    }
    // Read once at the start; it decides whether the sheet takes over the new path and saved
    // state.
    const bool quiet = Is_Internal_Save() != 0;
    int format = Sheet_Save_Format(sheet);
    // An internal save has format 5 and so never meets this question.
    if (sheet->tables_in_columns && format <= 4)
    {
        if (Ask_Sheet_Question(
                "A table in column format cannot be saved in an older QSH format.\nDo you want to "
                "use the updated format?",
                QUESTION_OK_CANCEL, 1) != ANSWER_OK)
            return 0;
        // Format 3 becomes 5 and format 4 becomes 6, so the sheet goes to the book writer and a
        // compressed format stays compressed.
        format += 2;
    }
    if (format == 5 || format == 6)
        return static_cast<int16_t>(Save_As_Book(sheet, path, format, quiet));

    // Format 4 and format 7 both mean version 3 compressed; formats 1 to 3 are the version itself,
    // not compressed.
    const int version = format == 4 || format == 7 ? 3 : format;
    const bool compress = format == 4 || format == 7;
    bool auto_ignore = false;
    if (!quiet)
    {
        if (!Ask_Sheet_Extension(path))
            return 0;
        auto_ignore = Get_Spreadsheet_Options()->auto_ignore_empty != 0;
        Check_Unused_Levels(sheet, 1, 0, nullptr);
    }
    // The values of a view-only sheet are still in its file: they are loaded, which ends its
    // view-only state, and a sheet that cannot be loaded is not saved.
    if (sheet->view_only && !Load_Column_Data(sheet, 0, 1))
    {
        if (!quiet)
            Show_Not_Saved(path, errno);
        return 0;
    }
    Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    Make_Column_Names_Unique(sheet);
    // Made after loading and renaming: which rows and columns are empty is judged from the values,
    // and the plan holds pointers to the columns that will be written.
    const Sheet_File_Plan plan = Plan_Sheet_File(sheet, drop_empty != 0, auto_ignore);

    // Checked before any writing, so a target that cannot be written ends the save early.
    if (!platform::CheckFileWritable(path, quiet ? platform::SaveErrorBox() : Sheet_Error_Box()))
        return 0;
    // With every column left out no file is made and the result is 0, but the sheet is marked as
    // saved.
    if (plan.columns.empty())
    {
        if (!quiet)
        {
            Show_Sheet_Message("This spreadsheet contains no data and was not saved as you have selected the "
                               "'remove empty rows and columns on save' option.",
                               MESSAGE_INFORMATION);
            Set_Sheet_Saved(sheet, 1, 0);
        }
        return 0;
    }
    // Set before the write, and only when the sheet has no description lines, so that a
    // description already there is not replaced.
    if (!quiet && sheet->description_line_count == 0)
        Set_Data_Source_Note(sheet, Full_Path(path).c_str(), 0, FILE_SHEET);
    // Sheet_Save_Format reads this at the next save when the "same version" option is on.
    sheet->save_format = static_cast<int16_t>(format);

    const int committed = Write_And_Commit(sheet, path, version, compress, plan);
    // Taken at once, because later calls may change errno before the message is built.
    const int error = errno;
    errno = 0;
    if (!committed)
    {
        if (!quiet)
            Show_Not_Saved(path, error);
        return 0;
    }
    // With drop_empty the file may hold less than the sheet does, so the sheet keeps its earlier
    // path and is not marked as saved.
    if (!quiet && !drop_empty)
    {
        Set_Sheet_File_Path(sheet, path.c_str());
        sheet->file_type = FILE_SHEET;
        Set_Sheet_Saved(sheet, 1, 0);
    }
    return 1;
}
