/*
 * Turns a sheet into engine commands and keeps the marks that tell what the engine holds.
 * Update_Sheet_To_Server prepares the sheet and passes it to Update_Engine or Update_File; both
 * then choose between Write_Spload, which makes the engine load a sheet file, and
 * Write_Statements, which writes the data as text by sheet type. The engine path runs
 * Mark_What_Goes first, because it can change the modified marks that the later tests read. After
 * a successful update that is not a copy, the marks are cleared, so the next update starts from a
 * clean state.
 */
#include "sheet/files/engine_update/sheet_update.h"

#include "platform/server_temp_names.h"
#include "platform/temp_files.h"
#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_text/matrix_writers.h"
#include "sheet/files/engine_text/sheet_pointer_writer.h"
#include "sheet/files/engine_text/statement_parts.h"
#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/files/engine_text/table_writers.h"
#include "sheet/files/engine_text/vector_sheet_writer.h"
#include "sheet/files/engine_update/book_update.h"
#include "sheet/files/engine_update/command_file.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

// The longest text a data line of the engine takes, less the quotes and the blank around it.
constexpr std::size_t LONGEST_STATEMENT_TEXT = 1020;
constexpr int POST_MESSAGE_NUMBER = 1129;

bool Is_Engine(const char* destination)
{
    return !destination || !*destination || std::strcmp(destination, TO_SERVER) == 0;
}

// The text is cut at 599 characters. A format with one %s may leave b out, as printf ignores
// surplus arguments.
std::string Message(const char* format, const char* a, const char* b = "")
{
    char text[600];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The data columns of a sheet, the row-label column left out.
template <typename Action> void For_Each_Data_Column(Sheet* sheet, Action action)
{
    // The walk starts after the first column and ends at column_count or at the end of the list,
    // whichever comes first. The next pointer is read after the action has run, so an action must
    // not free its column.
    int32_t counted = 0;
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr;
         column && counted < sheet->column_count; column = column->next, ++counted)
        action(column);
}

// The first long-text column with a text longer than a data line takes, and its longest text.
Column* Too_Long_Text_Column(Sheet* sheet, std::string* longest)
{
    // Once a column is found the later ones are skipped, while the rest of its own rows are still
    // compared. Texts of 1100, 1050 and 1300 characters in one column therefore leave the one of
    // 1300 in longest; a text of exactly 1020 still fits. The caller must pass an empty string,
    // since its size is the first value to beat.
    Column* found = nullptr;
    For_Each_Data_Column(sheet,
                         [&](Column* column)
                         {
                             if (found || column->column_type != COLUMN_LONG_TEXT)
                                 return;
                             int32_t row = 0;
                             for (Cell_Node* node = column->value_first; node && row < column->value_count;
                                  node = node->next, ++row)
                             {
                                 const char* text = node->value.text;
                                 if (text && std::strlen(text) > LONGEST_STATEMENT_TEXT &&
                                     std::strlen(text) > longest->size())
                                 {
                                     found = column;
                                     *longest = text;
                                 }
                             }
                         });
    return found;
}

// Where each column is a structure of its own, every unnamed data column gets a name; otherwise
// the sheet's single structure name is filled in. Names already present are kept.
void Give_Default_Names(Sheet* sheet)
{
    const bool by_column = sheet->sheet_type == SHEET_VECTOR || sheet->sheet_type == SHEET_DIAGONAL_MATRIX ||
                           sheet->sheet_type == SHEET_SCALARS || Has_Column_Structures(sheet);
    if (by_column)
    {
        For_Each_Data_Column(sheet,
                             [](Column* column)
                             {
                                 if (column->name[0] == '\0')
                                     Default_Column_Name(column->name, 0);
                             });
        return;
    }
    if (sheet->structure_name[0] == '\0')
        Default_Column_Name(sheet->structure_name, 0);
}

bool Has_Bracket(const char* name)
{
    return std::strchr(name, '[') != nullptr;
}

// Goes_By_Spload weighs this count against the size limit, and Write_Statements leaves out the
// source note for an engine vector sheet when it is 0.
int32_t Wholly_Changed_Columns(Sheet* sheet)
{
    int32_t count = 0;
    For_Each_Data_Column(sheet, [&](Column* column) { count += column->whole_changed ? 1 : 0; });
    return count;
}

// Of an engine update: what the engine no longer holds. The name for the overwrite
// question, when the whole-sheet structure would replace one the engine holds.
std::string Mark_What_Goes(Sheet* sheet)
{
    std::string overwrite;
    // A change to the data or to the restriction makes the engine's copy stale. Without one, a
    // sheet the engine already holds leaves at the next test with its marks untouched and an empty
    // answer.
    if (sheet->modified || sheet->restriction_changed)
        sheet->engine_has_data = 0;
    if (sheet->engine_has_data)
        return overwrite;
    if (sheet->sheet_type == SHEET_VECTOR && sheet->pointer_count > 0)
        Set_Sheet_Modified(sheet, 1);
    const bool by_column = Has_Column_Structures(sheet) != 0;
    // The deletes go to the engine target before any of the sheet's own statements, which are
    // written only after this function returns.
    if (by_column)
        Write_Bracket_Deletes(sheet, COMMAND_TARGET_ENGINE);
    if (sheet->subset_on_update && sheet->restriction_changed)
    {
        Set_Sheet_Changed(sheet, 1, 1);
    }
    else if (by_column)
    {
        For_Each_Data_Column(sheet,
                             [&](Column* column)
                             {
                                 // A date column that holds times and still has base 0 is moved to
                                 // base 1, and marked changed because its stored setting is now
                                 // different. A second pass finds base 1 and leaves it alone.
                                 if (column->format == FORMAT_DATE && column->date_base == 0 &&
                                     Is_Time_Column(column))
                                 {
                                     column->date_base = 1;
                                     Set_Column_Changed(column, 0);
                                 }
                                 // One wholly changed column is enough to mark the sheet modified.
                                 // Other columns are marked changed one by one, except those with
                                 // a bracket in their name, which are left as they are.
                                 if (column->whole_changed)
                                     Set_Sheet_Modified(sheet, 1);
                                 else if (!Has_Bracket(column->name))
                                 {
                                     Set_Column_Changed(column, 0);
                                     // Update_Engine also tests this mark, so the sheet gets its
                                     // sent time and updated mark even when modified stays 0.
                                     sheet->restriction_changed = 1;
                                 }
                             });
    }
    else if (!sheet->modified && !Has_Bracket(sheet->structure_name))
    {
        Set_Sheet_Modified(sheet, 0);
        sheet->structure_name[NAME_BASE_LENGTH] = '\0';
        if (sheet->modified && Get_Spreadsheet_Options()->warn_on_duplicate_columns &&
            Get_Engine_Update_Mark())
            overwrite = sheet->structure_name;
    }
    return overwrite;
}

// A sheet without rows answers true as well, since no row is found that is not restricted.
bool All_Rows_Restricted(Sheet* sheet)
{
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        if (!record->restricted)
            return false;
    return true;
}

void Clear_All_Column_Changes(Sheet* sheet)
{
    For_Each_Data_Column(sheet, [](Column* column) { Clear_Column_Changed(column); });
}

// Whether the data go as a single-sheet file loaded with SPLOAD.
bool Goes_By_Spload(Sheet* sheet, bool engine)
{
    // This comes before the test of the target, so a view-only sheet goes by SPLOAD into a command
    // file too.
    if (sheet->view_only)
        return true;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!engine || !options->use_spload || sheet->row_count <= 0)
        return false;
    const double limit = options->spload_server_limit;
    // The size compared is columns times rows over 128. With 64 columns of 1000 rows it is 500, so
    // a limit of 500 or more keeps the statements and a limit of 499 lets the choice go on. The
    // division is in double, which also keeps the product from overflowing an int32_t.
    if (limit >= static_cast<double>(sheet->column_count) * sheet->row_count / 128.0 || !sheet->modified)
        return false;
    // Types other than vector go as a whole, so passing the size test settles it for them.
    if (sheet->sheet_type != SHEET_VECTOR)
        return true;
    if (sheet->subset_on_update)
        return false;
    // For a vector sheet only the wholly changed columns count. With a limit of 100 and 1000 rows
    // the bound is 12.8, so 13 such columns choose SPLOAD and 12 keep the statements. The row
    // count was checked above, so the division cannot be by zero.
    return Wholly_Changed_Columns(sheet) > limit * 128.0 / sheet->row_count;
}

// The quoted buffer has room for every character doubled, and the bound passed on is 2 less than
// its size. A copy of the path is handed over because the call takes a writable pointer. The
// result becomes a string of its own before both buffers go away.
std::string Engine_Path(const std::string& path)
{
    std::string copy = path;
    std::string quoted(path.size() * 2 + 16, '\0');
    const char* result =
        Quote_Engine_Path(copy.data(), quoted.data(), static_cast<int32_t>(quoted.size() - 2));
    return result;
}

// Only a regular file counts; a directory of that name or a path that cannot be examined answers
// false.
bool File_Exists(const char* path)
{
    struct stat info;
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

std::string Sheet_File_Name(Sheet* sheet)
{
    char name[PATH_SIZE + 64];
    Get_Sheet_File_Name(sheet, name, sizeof name);
    return name;
}

bool Has_Several_Pages(const Sheet* sheet)
{
    return Is_Live_Book(sheet->book) && sheet->book->page_count > 1;
}

// The SPLOAD form. false when the single-sheet file could not be saved.
bool Write_Spload(Sheet* sheet, Command_Target target, bool engine)
{
    // The sheet's own file can be loaded directly when the sheet is view-only, or when it was read
    // from a sheet or book file, is marked saved and the file is still on disk. Otherwise the
    // present contents are saved to a temporary file first.
    const bool own_file =
        sheet->view_only || ((sheet->read_file_type == FILE_SHEET || sheet->read_file_type == FILE_BOOK) &&
                             sheet->saved && File_Exists(Sheet_File_Name(sheet).c_str()));
    std::string file = Sheet_File_Name(sheet);
    std::string temporary_file;
    if (!own_file)
    {
        std::string temporary;
        const platform::FileResult made =
            platform::CreateTempFile(platform::MakeTempPrefix('Q', "D"), ".QSH", temporary);
        int16_t saved = 0;
        if (made.Succeeded())
        {
            // A save for the engine: no questions, and the sheet's own file and saved mark stay.
            Internal_Save_Scope internal;
            // The old marks are put back instead of being zeroed, because a caller such as
            // Sending_Scope may already have the update mark set for a longer stretch.
            const int16_t old_update = Get_Engine_Update_Mark();
            const int16_t old_transfer = Get_Engine_Transfer_Mark();
            Set_Engine_Update_Mark(1);
            Set_Engine_Transfer_Mark(1);
            std::string sheet_file = temporary;
            saved = Save_Sheet(sheet, sheet_file, 1);
            Set_Engine_Update_Mark(old_update);
            Set_Engine_Transfer_Mark(old_transfer);
        }
        if (!saved)
        {
            // The temporary file may exist even though the save into it failed, so it is removed
            // before the message.
            if (!temporary.empty())
                std::remove(temporary.c_str());
            Show_Sheet_Message(Message("Could not save %s to server", file.c_str()).c_str(), MESSAGE_ERROR);
            return false;
        }
        temporary_file = temporary;
        const std::string path = Engine_Path(temporary);
        Put_Statement("\"Updating " + file + " to server via SPLOAD using temp file\"\n", target);
        // The quote opened before the path is closed by the statement that follows. PRINT=* is
        // added when the sheet prints a data summary.
        Put_Statement(std::string(Prints_Data_Summary(sheet) ? "SPLOAD [PRINT=*; REDEFINE=yes] '"
                                                             : "SPLOAD [REDEFINE=yes] '") +
                          path,
                      target);
        // The engine is told to open the temporary file on a channel and close it with DELETE=yes,
        // so the file goes away after the load. It must not be removed here while the engine may
        // still have to read it.
        Put_Statement("'\n\"Remove temp QSH file\" SCALAR _up_ch_; *\nOPEN '" + path +
                          "'; _up_ch_; unformatted\nCLOSE _up_ch_; unformatted; DELETE=yes : DELETE "
                          "[REDEFINE=yes] _up_ch_\n",
                      target);
    }
    else
    {
        Put_Statement("\"Updating " + file + " to server via SPLOAD\"\n", target);
        Put_Statement(std::string(Prints_Data_Summary(sheet) ? "SPLOAD [PRINT=*; REDEFINE=yes] '"
                                                             : "SPLOAD [REDEFINE=yes] '") +
                          Engine_Path(file),
                      target);
        // A book file with several pages needs the page name to pick the right one; for other
        // files the path alone is enough.
        if (Has_Several_Pages(sheet) && sheet->read_file_type == FILE_BOOK)
        {
            char page[2 * PAGE_NAME_SIZE + 4];
            Quote_Engine_Text(page, sheet->page_name, 64);
            Put_Statement(std::string("'; SHEETNAME='") + page + "'\n", target);
        }
        else
            Put_Statement("'\n", target);
    }
    // Pointers are written as statements only beside a temporary file; a sheet loaded from its own
    // file gets none here.
    if (sheet->pointer_count > 0 && !own_file)
        Write_Pointers(sheet, 1, target);
    if (engine)
    {
        For_Each_Data_Column(sheet, [](Column* column) { Mark_Column_Name_Changed(column); });
        Mark_Sheet_Name_Changed(sheet);
    }
    Append_Command_Text(nullptr, 1, 1, target);
    // Without an engine to take the text nothing will load and remove the temporary file.
    if (!temporary_file.empty() && target == COMMAND_TARGET_ENGINE && !Last_Engine_Text_Taken())
        std::remove(temporary_file.c_str());
    return true;
}

// The note that says where the data came from.
void Write_Source_Note(Sheet* sheet, Command_Target target)
{
    const std::string name = Sheet_File_Name(sheet);
    std::string note;
    // These two file names act as markers for data that came from no file, so they are tested
    // before the saved mark.
    if (std::strcmp(sheet->file_name, "DDE Link") == 0)
        note = "\"Data taken from DDE Link\"\n\n";
    else if (std::strcmp(sheet->file_name, "ODBC Data") == 0)
        note = "\"Data taken from ODBC Data Source\"\n\n";
    else if (!sheet->saved)
    {
        note = "\"Data taken from unsaved spreadsheet: " + Engine_Path(name);
        if (Has_Several_Pages(sheet))
            note += std::string(" Page: ") + sheet->page_name;
        note += "\"\n";
    }
    else
    {
        // The last quote is added after the optional page, so it closes either the path or the
        // page name. File a.qsh with page P gives "Data taken from file: 'a.qsh' Page: 'P'", and
        // without several pages the note ends after 'a.qsh'.
        note = "\"Data taken from file: '" + Engine_Path(name);
        if (Has_Several_Pages(sheet))
            note += std::string("' Page: '") + sheet->page_name;
        note += "'\"\n";
    }
    Put_Statement(note, target);
}

// Sends the description as the values of a text structure and then prints it. Each line becomes
// one quoted value and a colon ends the data, so the lines ab and cd go out as 'ab', a line break,
// 'cd' and the colon.
void Write_Description(Sheet* sheet, Command_Target target)
{
    Put_Statement("DELETE [REDEFINE=yes] _stitle_: TEXT _stitle_\nREAD [PRINT=*; SETNVALUES=yes] _stitle_\n",
                  target);
    // The lines lie one after another in a single block, each ended by its own zero, and
    // description_line_count must match the number of them.
    const char* line = sheet->description_lines;
    for (int32_t i = 0; i < sheet->description_line_count; ++i)
    {
        const std::size_t length = std::strlen(line);
        // At most 180 characters of a line are asked for, and the buffer has room for all of them
        // doubled. The string is then cut to the length actually written, so no zero bytes get
        // into the command text.
        std::string quoted(2 * 180 + 4, '\0');
        const int32_t written = Quote_Title_Text(quoted.data(), line, 180);
        quoted.resize(static_cast<std::size_t>(written));
        Put_Data((i > 0 ? "\n'" : "'") + quoted + "'", target);
        // The step uses the length of the stored line, not of the quoted one, so doubled or cut
        // characters do not shift the start of the next line.
        line += length + 1;
    }
    Put_Data(":\n", target);
    Put_Statement("PRINT [IPRINT=*] _stitle_; JUST=left\n", target);
}

// The statements. false when the writer failed.
bool Write_Statements(Sheet* sheet, Command_Target target, bool engine, int16_t copy)
{
    // An engine update of a vector sheet in which no column changed as a whole gets no source
    // note, even when the data summary is on.
    const bool note = Prints_Data_Summary(sheet) &&
                      !(engine && sheet->sheet_type == SHEET_VECTOR && Wholly_Changed_Columns(sheet) == 0);
    if (note)
        Write_Source_Note(sheet, target);
    if (Prints_Data_Summary(sheet) && sheet->description_lines && sheet->description_line_count > 0)
        Write_Description(sheet, target);
    // The suffix pointers are built for every sheet type, ahead of the type's own writer.
    Build_Suffix_Pointers(sheet, target, 1);
    int result = 0;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        result = Write_Vector_Sheet(sheet, target, copy);
        break;
    case SHEET_MATRIX:
        result = Write_Matrix(sheet, target, copy);
        break;
    case SHEET_SYMMETRIC_MATRIX:
        result = Write_Symmetric_Matrix(sheet, target);
        break;
    case SHEET_DIAGONAL_MATRIX:
        result = Write_Diagonal_Matrix(sheet, target);
        break;
    case SHEET_TABLE:
        result = Write_Table_Sheet(sheet, target, copy);
        break;
    case SHEET_SCALARS:
        result = Write_Scalars(sheet, target);
        break;
    default:
        Append_Command_Text(nullptr, 1, 0, COMMAND_TARGET_NOWHERE);
        Show_Internal_Error("Internal Spreadsheet Error: Bad Sheet Type.");
        return false;
    }
    if (engine && Is_Matrix_Sheet(sheet))
        Mark_Sheet_Name_Changed(sheet);
    sheet->updated = 1;
    return result != 0;
}

// Marks the sheet as in a dialog while an update runs, since the update may put up messages and
// questions. The old value comes back at the end, so scopes can nest, and a sheet that has died
// meanwhile is not written to.
class In_Dialog_Scope
{
public:
    explicit In_Dialog_Scope(Sheet* sheet) : m_sheet(sheet), m_old(sheet->in_dialog) { sheet->in_dialog = 1; }
    ~In_Dialog_Scope()
    {
        if (Is_Live_Sheet(m_sheet))
            m_sheet->in_dialog = m_old;
    }
    In_Dialog_Scope(const In_Dialog_Scope&) = delete;
    In_Dialog_Scope& operator=(const In_Dialog_Scope&) = delete;

private:
    Sheet* m_sheet;
    int16_t m_old;
};

int16_t Update_Engine(Sheet* sheet, int16_t copy)
{
    // A sheet marked as sent counts as a success and nothing is written.
    if (sheet->sent)
        return 1;
    const std::string overwrite = Mark_What_Goes(sheet);
    // This has to follow Mark_What_Goes, which may itself have set the modified mark. With every
    // row restricted there would be nothing to send, so the update ends with a warning and the
    // answer 0.
    if (sheet->modified && sheet->restriction_active && sheet->subset_on_update && All_Rows_Restricted(sheet))
    {
        Show_Sheet_Message(Message("No rows are included when Subset Restriction is set for %s",
                                   Sheet_File_Name(sheet).c_str())
                               .c_str(),
                           MESSAGE_WARNING);
        Set_Sheet_Modified(sheet, 0);
        return 0;
    }
    if (!overwrite.empty())
    {
        // An earlier No is remembered: the question is not asked again and the overwrite is
        // refused straight away. The memory is wiped once an update gets past this point and the
        // long-text check.
        bool go_on = !sheet->overwrite_answered;
        if (go_on)
        {
            const std::string question =
                Message("Warning: Updating the sheet to the server will overwrite the "
                        "existing structure(s):\n%s in the server\n\nDo you wish to do this?",
                        overwrite.c_str());
            go_on = Ask_Sheet_Question(question.c_str(), QUESTION_YES_NO, 1) == ANSWER_YES;
            if (!go_on)
                sheet->overwrite_answered = 1;
        }
        if (!go_on)
        {
            // A refusal is the user's choice and not a failure, so the pending changes are dropped
            // and the answer is 1.
            Clear_All_Column_Changes(sheet);
            Set_Sheet_Modified(sheet, 0);
            return 1;
        }
    }
    if (sheet->modified || sheet->restriction_changed)
    {
        sheet->last_sent = Date_Now(1);
        sheet->updated = 1;
    }
    std::string longest;
    bool spload = Goes_By_Spload(sheet, true);
    // A data line cannot carry such a text, so SPLOAD is used whatever Goes_By_Spload answered.
    // With an active subset restriction the update is refused instead of switching to the file.
    if (Column* column = Too_Long_Text_Column(sheet, &longest))
    {
        if (sheet->subset_on_update && sheet->restriction_active)
        {
            Show_Sheet_Message(
                Message("Cannot Update server with Subset Restriction,\nTEXT column %s character "
                        "length greater than\nmaximum line width (1024)",
                        column->name)
                    .c_str(),
                MESSAGE_ERROR);
            return 0;
        }
        spload = true;
    }
    sheet->overwrite_answered = 0;
    const bool ok = spload ? Write_Spload(sheet, COMMAND_TARGET_ENGINE, true)
                           : Write_Statements(sheet, COMMAND_TARGET_ENGINE, true, copy);
    // The message line is appended after the sheet's own text, so the engine meets it last. It
    // carries the sheet's id and is written only for a live sheet with a window.
    if (sheet->update_in_progress && Is_Live_Sheet(sheet) && sheet->window)
    {
        char post[120];
        std::snprintf(post, sizeof post, "%%PostMessage %li; 0; %li \"Sheet Update Completed\"",
                      static_cast<long>(POST_MESSAGE_NUMBER), static_cast<long>(sheet->sheet_id));
        Append_Command_Text(post, 1, 1, COMMAND_TARGET_ENGINE);
    }
    // A copy holds only the selected part, so the engine cannot be said to have the sheet and its
    // changes stay pending. After a full update engine_has_data makes Prepare_Sheet_Update answer
    // 0 and Mark_What_Goes return early until something changes again.
    if (ok && !copy)
    {
        sheet->engine_updated = 1;
        sheet->engine_has_data = 1;
        Clear_Sheet_Modified(sheet);
    }
    return ok ? 1 : 0;
}

// Writes the sheet into a command file without clearing its modified marks, since the engine has
// received nothing.
int16_t Update_File(Sheet* sheet, const char* path, int16_t copy)
{
    std::string longest;
    // There is no way round through SPLOAD here as there is for the engine, so one text over the
    // limit stops the save. The check comes before Open, so no scratch file has been made yet. The
    // message quotes at most 100 characters of the text.
    if (Column* column = Too_Long_Text_Column(sheet, &longest))
    {
        char text[1400];
        std::snprintf(text, sizeof text,
                      "Cannot Save to QRN file format, TEXT column %s\ncharacter length greater than maximum "
                      "line width (1024)\n %.100s not saved.",
                      column->name, longest.c_str());
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }
    Command_File_Output file(path);
    if (!file.Open())
        return 0;
    // With the engine argument false only a view-only sheet gets the SPLOAD form; any other sheet
    // is written as statements.
    const bool ok = Goes_By_Spload(sheet, false) ? Write_Spload(sheet, file.Target(), false)
                                                 : Write_Statements(sheet, file.Target(), false, copy);
    return file.Finish(ok) ? 1 : 0;
}

} // namespace

void Clear_Sheet_Modified(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    Clear_All_Column_Changes(sheet);
    Set_Sheet_Modified(sheet, 0);
    sheet->restriction_changed = 0;
}

void Clear_Book_Modified(Book* book)
{
    if (!Is_Live_Book(book))
        return;
    for (int32_t i = 0; i < book->page_count; ++i)
        Clear_Sheet_Modified(book->pages[i]);
    book->modified = 0;
    // The current page index may lie outside the pages and the page itself may be dead, so both
    // are checked before its save item is switched off.
    if (book->current_page >= 0 && book->current_page < book->page_count &&
        Is_Live_Sheet(book->pages[book->current_page]))
        Get_Spreadsheet_Shell().Enable_Save_Item(book->pages[book->current_page], false);
}

int16_t Prepare_Sheet_Update(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if ((Is_Live_Book(sheet->book) && sheet->book->update_in_progress) || sheet->update_in_progress ||
        sheet->windowless || sheet->engine_has_data)
        return 0;
    if (sheet->modified)
        return 1;
    if (Has_Column_Structures(sheet))
    {
        For_Each_Data_Column(sheet, [](Column* column) { Set_Column_Changed(column, 0); });
        // The modified mark was 0 a moment ago, so a 1 here was raised by marking the columns. A
        // sheet without data columns still answers 0.
        return sheet->modified ? 1 : 0;
    }
    return 0;
}

int16_t Check_Sheet_Needs_Update(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->auto_update_off || sheet->update_in_progress)
        return 0;
    // Changes noted only on columns are carried up to the sheet. The mark is only ever raised
    // here; clearing it is left to Clear_Sheet_Modified and the update itself.
    if (!sheet->modified)
    {
        bool changed = false;
        For_Each_Data_Column(sheet, [&](Column* column) { changed = changed || column->changed; });
        if (changed)
            Set_Sheet_Modified(sheet, 1);
    }
    return sheet->modified ? 1 : 0;
}

int16_t Update_Sheet_To_Server(Sheet* sheet, const char* destination, int16_t copy)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet.");
        return 0;
    }
    // A page of a single-structure book cannot go alone, so the whole book is sent in its place
    // and the copy argument plays no part.
    if (Is_Live_Book(sheet->book) && sheet->book->single_structure)
        return Update_Book_To_Server(sheet->book, destination);
    const bool engine = Is_Engine(destination);
    if (engine)
    {
        // A call that arrives while an update is marked as running answers 1 and sends nothing.
        // The mark stays set after a success, so the caller has to clear it before the next
        // update, as Send_Changed_Pages does for each page it sends.
        if (sheet->update_in_progress)
            return 1;
        sheet->update_in_progress = 1;
    }
    In_Dialog_Scope in_dialog(sheet);
    if (!copy && !sheet->view_only)
        Check_Unused_Levels(sheet, 1, 0, nullptr);
    // For the remaining types a changed restriction is no reason to send again. The mark is
    // dropped before Update_Engine runs, because Mark_What_Goes would otherwise take the engine's
    // copy as stale.
    const bool keeps_restriction =
        sheet->sheet_type == SHEET_VECTOR || (Is_Matrix_Sheet(sheet) && sheet->subset_on_update);
    if (!keeps_restriction)
        sheet->restriction_changed = 0;
    // Default names come before the check for repeats, so the generated names are checked along
    // with the user's.
    Give_Default_Names(sheet);
    if (Check_Repeat_Names_in_Sheet(sheet, 0))
        return 0;
    if (!engine)
        return Update_File(sheet, destination, copy);
    const int16_t result = Update_Engine(sheet, copy);
    // A failed update leaves nothing in the engine: the next one must try again.
    if (!result && Is_Live_Sheet(sheet))
        sheet->update_in_progress = 0;
    return result;
}
