/*
 * Turns one worksheet or named range of an xlsx package into a Sheet, either directly or by way of
 * wizard pages. Run drives a small state machine: choosing the file, opening the package and
 * reading a worksheet each return the step to go to next, which is how Back on a page reaches an
 * earlier step. The parsers fill one Xlsx_Read_State and the selection that Get_Xlsx_Selection
 * hands out; Cells_To_Columns then works from both. The workbook part has to be parsed before a
 * worksheet is chosen, and a worksheet scanned before its comments. q5s_read_xlsx wraps a run and
 * puts back the flags it changed, and the other two entries go through it.
 */
#include "sheet/formats/xlsx/xlsx_reader.h"

#include "sheet/files/compressed_files.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/excel/cells_to_columns.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/formats/excel/open_excel_range.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/xlsx/xlsx_package_file.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/faults/guarded_sections.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <minizip/unzip.h>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

// Set when a run uses the wizard and cleared on a hand-over to the Excel 2-97 reader. A second
// wizard run that finds it set shows a warning and still goes on.
bool g_wizard_running = false;

// Zero-based, as is LAST_ROW: 16384 columns and 1048576 rows are the size of an xlsx worksheet, so
// these two mark the far corner of "the whole worksheet".
constexpr int32_t LAST_COLUMN = 16383;

// A zip file of no entries is its end record alone, which the zip library does not find when it
// starts the file.
bool Is_Empty_Zip(const char* path)
{
    // One byte more than the 22 of an end record without a comment; a shorter read than 22 means
    // the file cannot hold the record.
    unsigned char bytes[23] = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // The end record starts with PK 5 6, while a zip with entries starts with a local header, PK 3
    // 4, and so fails at the third byte. Bytes 8 to 11 are the two 16-bit entry counts, for this
    // disk and in total, and both must be zero.
    return count >= 22 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 5 && bytes[3] == 6 &&
           bytes[8] == 0 && bytes[9] == 0 && bytes[10] == 0 && bytes[11] == 0;
}
constexpr int32_t LAST_ROW = 1048575;

// The read of one workbook: the package, its directory, the parsers' state and the flags
// restored at the end.
class Xlsx_Read
{
public:
    Xlsx_Read(Sheet* sheet, char* path, void* names_out, void* preset, int16_t interactive)
        : m_sheet(sheet), m_caller_path(path), m_names_out(names_out), m_preset(preset),
          m_interactive(interactive)
    {
    }
    // The steps return DONE from many places without closing the zip, so the handle is released
    // here.
    ~Xlsx_Read() { Close(); }

    int16_t Run();
    void Close();

private:
    // The step Run takes next. Going forward the order is CHOOSE_FILE, OPEN, SELECT; Back on the
    // worksheet page leads from SELECT to CHOOSE_FILE, and DONE ends the loop with m_status as the
    // result.
    enum class Step
    {
        CHOOSE_FILE,
        OPEN,
        SELECT,
        DONE,
    };

    Step Choose_File();
    Step Open_Package();
    Step Select_And_Read();
    int Find_Entry(const std::string& name) const;
    bool Parse_Entry(int index, Xml_Start_Handler start, Xml_End_Handler end, Xml_Text_Handler text);
    void New_State();
    bool Ask_Page(int kind, const Excel_Cell_Store* cells, int32_t* result, const char* failure);
    int16_t Convert(Excel_Import_Selection* selection);

    Sheet* m_sheet;
    char* m_caller_path;
    void* m_names_out;
    void* m_preset;
    int16_t m_interactive;
    bool m_wizard = false;
    // True at the start when no path was given, and from the first wizard pass through Choose_File
    // onwards.
    bool m_must_choose = false;
    // Finish was pressed on the worksheet page: the cell-range and column pages are skipped.
    bool m_finish = false;
    std::string m_path;
    unzFile m_zip = nullptr;
    // One name for each directory entry, in directory order, so an index here is also the entry's
    // position for Goto_Zip_Entry.
    std::vector<std::string> m_names;
    // This and the next three are positions in m_names, or -1 when the package has no such part.
    int m_workbook = -1;
    int m_workbook_rels = -1;
    int m_shared_strings = -1;
    int m_styles = -1;
    std::vector<char> m_buffer = std::vector<char>(XLSX_READ_BUFFER);
    Xlsx_Read_State m_state; // made afresh for every package opened
    // What Run returns: 0 until a worksheet has been scanned or the user cancels, then 1, then the
    // result of Convert.
    int16_t m_status = 0;
    int16_t m_saved_column_choice = 0;
    int32_t m_last_result = IMPORT_NEXT; // the column page keeps its choice after Back
};

// Can be called repeatedly, since the handle is nulled: Open_Package calls it before each open and
// the destructor once more.
void Xlsx_Read::Close()
{
    if (m_zip)
    {
        unzClose(m_zip);
        m_zip = nullptr;
    }
}

// Compares without regard to case and gives the first match, or -1, which Parse_Entry and the
// callers take as "no such part".
int Xlsx_Read::Find_Entry(const std::string& name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (strcasecmp(m_names[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// Moves the zip to the entry and feeds it through the XML parser; the handlers write into m_state.
// The message here covers a missing index or a failed move, while a failed parse just gives false.
bool Xlsx_Read::Parse_Entry(int index, Xml_Start_Handler start, Xml_End_Handler end, Xml_Text_Handler text)
{
    if (index < 0 || !Goto_Zip_Entry(m_zip, index))
    {
        Show_Sheet_Message("Error reading Excel 2007-2010 file", MESSAGE_ERROR);
        return false;
    }
    return Parse_Zip_Entry_Xml(m_state, m_zip, m_buffer.data(), "", start, end, text) != 0;
}

// An empty state for the package about to be read, nothing of the one before kept.
void Xlsx_Read::New_State()
{
    m_state = Xlsx_Read_State();
    // The assignment above reset the limit as well, so it is set again. The user's option can
    // raise it but not bring it below TEXT_CELL_LENGTH.
    m_state.text_limit = std::max(Get_Spreadsheet_Options()->maximum_text_length, TEXT_CELL_LENGTH);
}

// Shows one wizard page over the shared selection and reports the button through `result`. When
// the dialog cannot be shown the result is IMPORT_NEXT: the callers look at `result` and not at
// the return value, so the read goes on with the selection as it stands.
bool Xlsx_Read::Ask_Page(int kind, const Excel_Cell_Store* cells, int32_t* result, const char* failure)
{
    Excel_Import_Wizard wizard;
    wizard.selection = Get_Xlsx_Selection();
    wizard.result = m_last_result;
    if (cells)
        Set_Wizard_Grid(wizard, *cells);
    std::snprintf(wizard.path, sizeof wizard.path, "%s", m_path.c_str());
    if (Show_Import_Dialog(wizard, kind))
    {
        *result = m_last_result = wizard.result;
        return true;
    }
    Show_Sheet_Message(failure, MESSAGE_ERROR);
    *result = m_last_result = IMPORT_NEXT;
    return false;
}

// Asks for a file when one is needed, with the present path as the starting value, and sends an
// Excel 2-97 file to its own reader when the wizard is in use. A direct read skips that check and
// goes straight on to OPEN.
Xlsx_Read::Step Xlsx_Read::Choose_File()
{
    if (m_must_choose)
    {
        char chosen[XLSX_PATH_SIZE] = {};
        std::snprintf(chosen, sizeof chosen, "%s", m_path.c_str());
        // No choice made ends the run with m_status as it stands, which is 0 on a first pass.
        if (!Choose_Excel_File(chosen, 0))
            return Step::DONE;
        m_path = chosen;
        if (m_caller_path)
            std::snprintf(m_caller_path, XLSX_PATH_SIZE, "%s", chosen);
    }
    if (m_wizard)
        m_must_choose = true; // Back on the worksheet page asks for the file again
    if (m_wizard && !m_path.empty())
    {
        // Split at the last slash: "data/a.xls" gives "data" and "a.xls", and a bare "a.xls" gives
        // an empty folder.
        const std::size_t slash = m_path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : m_path.substr(0, slash);
        const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        if (Detect_Sheet_File_Kind(folder.c_str(), name.c_str()) == FILE_EXCEL)
        {
            // Cleared before the other reader starts, so that this run no longer counts as a
            // running wizard; q5s_read_xlsx then leaves it cleared.
            g_wizard_running = false;
            m_status = static_cast<int16_t>(Read_Xls_File(m_sheet, m_path.c_str(), m_names_out, m_preset, 1));
            return Step::DONE;
        }
    }
    return Step::OPEN;
}

// Opens the package, lists its entries and parses the parts that belong to the whole workbook. It
// runs again after Back, perhaps for another file, so it first resets all that an earlier package
// left.
Xlsx_Read::Step Xlsx_Read::Open_Package()
{
    char message[600];
    if (m_path.empty())
    {
        Show_Sheet_Message("Internal error: Null Filename in q5s_read_xlsx", MESSAGE_ERROR);
        return Step::DONE;
    }
    New_State();
    Close();
    m_names.clear();
    // Without this reset, a part missing from the new package would be looked up at its position
    // in the old one.
    m_workbook = m_workbook_rels = m_shared_strings = m_styles = -1;
    if (!File_Exists(m_path.c_str()))
    {
        std::snprintf(message, sizeof message, "Excel 2007-2010 file %s not found", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    m_zip = static_cast<unzFile>(Open_Xlsx_Package(m_path.c_str()));
    // Asked after a failed open, to tell an archive without entries from a damaged one; the test
    // below gives the same message when the library does open such an archive.
    if (!m_zip && Is_Empty_Zip(m_path.c_str()))
    {
        std::snprintf(message, sizeof message, "Excel 2007-2010 file %s is empty", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    if (!m_zip)
    {
        std::snprintf(message, sizeof message,
                      "Cannot open %s as a Excel 2007-2010 XLSX file (maybe corrupt?)", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    unz_global_info64 global{};
    const int info = unzGetGlobalInfo64(m_zip, &global);
    if (info != UNZ_OK)
    {
        std::snprintf(message, sizeof message, "Error %d with Excel 2007-2010 retrieving Parts directory.",
                      info);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    if (global.number_entry == 0)
    {
        std::snprintf(message, sizeof message, "Excel 2007-2010 file %s is empty", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    int error = unzGoToFirstFile(m_zip);
    while (error == UNZ_OK)
    {
        char name[XLSX_PATH_SIZE + 1] = {};
        unz_file_info64 file{};
        // The size passed is one less than the buffer, so the last byte stays zero and a name that
        // fills the space is still terminated.
        error = unzGetCurrentFileInfo64(m_zip, &file, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        if (error != UNZ_OK)
            break;
        // Added for every entry, known or not; skipping one would shift the positions of those
        // behind it.
        m_names.emplace_back(Zip_Name_To_Path(name));
        const int index = static_cast<int>(m_names.size()) - 1;
        const std::string& entry = m_names.back();
        if (strcasecmp(entry.c_str(), "xl/workbook.xml") == 0)
            m_workbook = index;
        else if (strcasecmp(entry.c_str(), "xl/_rels/workbook.xml.rels") == 0)
            m_workbook_rels = index;
        else if (strcasecmp(entry.c_str(), "xl/sharedStrings.xml") == 0)
            m_shared_strings = index;
        else if (strcasecmp(entry.c_str(), "xl/styles.xml") == 0)
            m_styles = index;
        error = unzGoToNextFile(m_zip);
    }
    // Reaching the end of the directory is the one good way out of the loop; any other code means
    // the list is incomplete.
    if (error != UNZ_END_OF_LIST_OF_FILE)
    {
        std::snprintf(message, sizeof message, "Error %d with zipfile retrieving directory.", error);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return Step::DONE;
    }
    // The workbook is the one part that has to be there. The other three may be absent and are
    // then not parsed.
    if (m_workbook < 0)
    {
        Show_Sheet_Message("Worksheet part not found in Excel 2007-2010 file", MESSAGE_ERROR);
        return Step::DONE;
    }
    // Select_And_Read uses the selection pointer without testing it, and relies on this check for
    // null.
    if (!Parse_Entry(m_workbook, Workbook_Start, Workbook_End, Workbook_Text) || !Get_Xlsx_Selection())
        return Step::DONE;
    if (m_workbook_rels >= 0 &&
        !Parse_Entry(m_workbook_rels, Workbook_Rels_Start, Workbook_Rels_End, nullptr))
        return Step::DONE;
    if (m_shared_strings >= 0 &&
        !Parse_Entry(m_shared_strings, Shared_Strings_Start, Shared_Strings_End, Shared_Strings_Text))
        return Step::DONE;
    if (m_styles >= 0 && !Parse_Entry(m_styles, Styles_Start, Styles_End, nullptr))
    {
        // Read on without number formats.
        m_state.error = false;
        // The failed parse may have left half a list. The swap with an empty temporary drops the
        // categories together with their storage.
        std::vector<int8_t>().swap(m_state.xf_categories);
        m_state.number_formats.clear();
    }
    return Step::SELECT;
}

// Makes the Sheet from the scanned store. The comments and the 1904 date setting reach
// Cells_To_Columns through setters outside the selection, so they are set just before the call and
// cleared just after it.
int16_t Xlsx_Read::Convert(Excel_Import_Selection* selection)
{
    Xlsx_Read_State& state = m_state;
    // A text conversion of 5 in the selection is replaced by the one in the user's options.
    if (selection->text_conversion == 5)
        selection->text_conversion = Get_Spreadsheet_Options()->text_conversion;
    // The two lists run in parallel. The text pointers are taken here, once the parsing is over,
    // and hold good while m_state is left unchanged.
    for (std::size_t i = 0; i < state.comments.size(); ++i)
        state.comments[i].text = state.comment_texts[i].data();
    Set_Excel_Comments(state.comments.empty() ? nullptr : state.comments.data(),
                       static_cast<int32_t>(state.comments.size()));
    Set_Excel_Date_1904(state.date_1904);
    Column_Format_Statistics statistics{};
    if (!state.statistics.empty())
    {
        statistics.first_column = state.first_column;
        // Both ends count: first column 2 and last column 5 give 4.
        statistics.column_count = state.last_column - state.first_column + 1;
        statistics.counts = state.statistics.data();
        selection->format_statistics = &statistics;
    }
    // The store is dereferenced without a test; Select_And_Read has already returned or gone round
    // again when there is none.
    const int result = Cells_To_Columns(m_sheet, selection, m_path.c_str(), 12, *state.store, FILE_XLSX);
    // The selection outlives this call, while `statistics` is a local and the comments belong to
    // m_state, so no pointer to them may stay behind.
    selection->format_statistics = nullptr;
    Set_Excel_Date_1904(0);
    Set_Excel_Comments(nullptr, 0);
    return static_cast<int16_t>(result);
}

// Each turn of the loop deals with one choice of worksheet. A direct read takes a single turn; the
// wizard comes round again after a blank worksheet or after Back on the cell-range page.
Xlsx_Read::Step Xlsx_Read::Select_And_Read()
{
    Excel_Import_Selection* selection = Get_Xlsx_Selection();
    Xlsx_Read_State& state = m_state;
    for (;;)
    {
        // Drops what the worksheet of an earlier turn left, so that its cells and comments do not
        // mix with the next one's.
        state.Clear_Worksheet();
        // The selection is shared and keeps its values between turns, so each turn starts from the
        // first worksheet with the widest range.
        selection->chosen = 0;
        selection->first_column = 0;
        selection->first_row = 0;
        selection->last_column = LAST_COLUMN;
        selection->last_row = LAST_ROW;
        selection->keep_empty_columns = 0;
        selection->chosen_list_size = 0;
        selection->chosen_list_position = 0;
        if (m_wizard)
        {
            // Kept from before the pages are shown, because they work on the shared selection; it
            // is put back after the conversion.
            m_saved_column_choice = selection->use_column_choice;
            int32_t result = IMPORT_NEXT;
            Ask_Page(1, nullptr, &result,
                     "Can't open Excel Sheet Wizard dialog.\nPlease close another window or application.");
            if (result == IMPORT_BACK)
            {
                // Choose_File has set m_must_choose by now, so going back there opens the file
                // dialog.
                New_State();
                return Step::CHOOSE_FILE;
            }
            if (result == IMPORT_CANCEL)
            {
                m_status = 1;
                return Step::DONE;
            }
            m_finish = result == IMPORT_FINISH;
        }
        else if (selection->chosen < 0)
            return Step::DONE;
        // One index runs over the worksheets and then the named ranges: with 3 worksheets and 2
        // ranges, 0 to 2 are worksheets, 3 and 4 are ranges, and a choice of 9 is brought down to
        // 4.
        const int32_t entries = selection->worksheet_count + selection->named_range_count;
        selection->chosen = entries > 0 ? std::clamp(selection->chosen, 0, entries - 1) : 0;
        bool named_range = false;
        if (selection->chosen >= selection->worksheet_count && selection->named_ranges)
        {
            named_range = true;
            const Named_Range_Entry& range =
                selection->named_ranges[selection->chosen - selection->worksheet_count];
            if (range.sheet_ordinal > selection->worksheet_count)
            {
                Show_Sheet_Message("Named range is not on a valid worksheet.", MESSAGE_ERROR);
                return Step::DONE;
            }
            // The range narrows the area, and `chosen` changes its meaning from a place in the
            // joint list to the index of the range's worksheet.
            selection->first_column = range.first_column;
            selection->first_row = range.first_row;
            selection->last_column = range.last_column;
            selection->last_row = range.last_row;
            selection->chosen = range.sheet_ordinal;
        }
        // Catches an ordinal from a named range that is no worksheet index, and a workbook without
        // worksheets, where 0 is not below a count of 0.
        if (selection->chosen < 0 || selection->chosen >= selection->worksheet_count)
            return Step::DONE;
        const Worksheet_Entry& worksheet = selection->worksheets[selection->chosen];
        const std::vector<Xlsx_Sheet_Link>& links = Xlsx_Sheet_Links();
        // The part that the relationships name; the numbered name when they name none.
        int part = -1;
        std::string part_name;
        if (static_cast<std::size_t>(selection->chosen) < links.size() &&
            !links[selection->chosen].part.empty())
        {
            part_name = links[selection->chosen].part;
            part = Find_Entry(part_name);
        }
        // Also reached when the relationships name a part that the package does not hold. Stream
        // position 2 gives "xl/worksheets/sheet3.xml".
        if (part < 0)
        {
            part_name = "xl/worksheets/sheet" +
                        std::to_string(static_cast<long>(worksheet.stream_position) + 1) + ".xml";
            part = Find_Entry(part_name);
        }
        if (part < 0)
        {
            Show_Sheet_Message("Selected Sheet part not found in Excel 2007-2010 file", MESSAGE_ERROR);
            return Step::DONE;
        }
        // "xl/worksheets/sheet3.xml" splits into "xl/worksheets/" and "sheet3.xml", whose
        // relationships are then "xl/worksheets/_rels/sheet3.xml.rels". Without a slash, npos + 1
        // is 0 and the folder comes out empty.
        const std::size_t slash = part_name.rfind('/');
        const std::string folder = part_name.substr(0, slash + 1);
        const std::string file = part_name.substr(slash + 1);
        const int relationships = Find_Entry(folder + "_rels/" + file + ".rels");
        int comments = -1;
        if (relationships >= 0)
        {
            if (!Parse_Entry(relationships, Sheet_Rels_Start, Sheet_Rels_End, nullptr))
                return Step::DONE;
            if (!state.comments_target.empty())
            {
                comments = Find_Entry(Resolve_Xlsx_Target(folder, state.comments_target.c_str()));
                if (comments < 0)
                {
                    // Second try: the last piece of the target directly under xl/, so
                    // "../comments1.xml" gives "xl/comments1.xml". When that fails too, the
                    // worksheet is read without comments.
                    const std::size_t last = state.comments_target.rfind('/');
                    const std::string leaf = last == std::string::npos
                                                 ? state.comments_target
                                                 : state.comments_target.substr(last + 1);
                    comments = Find_Entry("xl/" + leaf.substr(0, 200));
                }
            }
        }
        // Asked here when no cell-range page follows. With that page still to come the user can
        // change the range, so the question would be about the wrong cells.
        if ((!m_wizard || m_finish) && !Is_Windowless_Build())
        {
            char range[32];
            Format_Cell_Range(range, selection->first_column, selection->first_row, selection->last_column,
                              selection->last_row);
            if (Find_Open_Excel_Range(nullptr, 1, m_path.c_str(), worksheet.name, range))
            {
                char question[700];
                std::snprintf(
                    question, sizeof question,
                    "Cells in the range [%.100s]%s!%s\nare already open in another sheet.\nThis may cause "
                    "problems if you attempt to save the sheet.\nDo you want to open these cells twice?",
                    m_path.c_str(), worksheet.name, range);
                if (Ask_Sheet_Question(question, QUESTION_YES_NO, 2) != ANSWER_YES)
                    return Step::DONE;
            }
        }
        // Parsing the relationships moved the zip to another entry, so the worksheet has to be
        // found again just before the scan.
        if (!Goto_Zip_Entry(m_zip, part))
        {
            Show_Sheet_Message("Error reading Excel 2007-2010 file", MESSAGE_ERROR);
            return Step::DONE;
        }
        if (!Scan_Zip_Entry_Worksheet(state, m_zip, m_buffer.data(), ""))
            return Step::DONE;
        // The result from here until Convert gives its own: a blank worksheet, or Cancel on a
        // later page, ends with 1.
        m_status = 1;
        if (state.blank || !state.store)
        {
            char message[200];
            if (named_range)
                std::snprintf(message, sizeof message, "The selected worksheet is blank.");
            else
                std::snprintf(message, sizeof message, "The selected worksheet %s is blank.", worksheet.name);
            Show_Sheet_Message(message, MESSAGE_WARNING);
            if (m_wizard)
                continue;
            return Step::DONE;
        }
        if (comments >= 0 && !Parse_Entry(comments, Comments_Start, Comments_End, Comments_Text))
            return Step::DONE;
        // A `continue` inside the page loop cannot reach the outer loop, so Back on the cell-range
        // page is carried out through this flag.
        bool back_to_worksheets = false;
        // Page 2 is the cell range and page 3 the columns. Back on page 3 shows page 2 again;
        // Finish on page 2, or Next or Finish on page 3, leads to the conversion.
        while (m_wizard && !m_finish)
        {
            int32_t result = IMPORT_NEXT;
            Ask_Page(2, state.store.get(), &result,
                     "Can't open Excel Cell Wizard dialog.\nPlease close another window or application.");
            if (result == IMPORT_BACK)
            {
                back_to_worksheets = true;
                break;
            }
            if (result == IMPORT_CANCEL)
                return Step::DONE;
            if (result == IMPORT_FINISH)
                break;
            Ask_Page(3, state.store.get(), &result,
                     "Can't open Excel Sheet Wizard dialog.\nPlease close another window or application.");
            if (result == IMPORT_BACK)
                continue;
            if (result == IMPORT_CANCEL)
                return Step::DONE;
            break;
        }
        if (back_to_worksheets)
            continue;
        m_status = Convert(selection);
        if (m_status && !Is_Windowless_Build() && m_wizard)
            selection->use_column_choice = m_saved_column_choice;
        return Step::DONE;
    }
}

// Decides once whether the wizard is used: it was asked for, there is no path, or the user's
// options demand it. Then it follows the steps until one returns DONE.
int16_t Xlsx_Read::Run()
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // strnlen stops at the buffer size, so a full buffer without a terminator is not read past its
    // end.
    m_path =
        m_caller_path ? std::string(m_caller_path, strnlen(m_caller_path, XLSX_PATH_SIZE)) : std::string();
    m_wizard = m_interactive != 0 || m_path.empty() || options->always_use_excel_wizard;
    m_must_choose = m_path.empty();
    if (m_wizard)
    {
        if (g_wizard_running)
            Show_Sheet_Message(
                "Excel import wizard unable to switch between Excel versions.\nClose and select the "
                "file again.",
                MESSAGE_WARNING);
        g_wizard_running = true;
    }
    Step step = Step::CHOOSE_FILE;
    while (step != Step::DONE)
    {
        m_state.text_limit = std::max(options->maximum_text_length, TEXT_CELL_LENGTH);
        switch (step)
        {
        case Step::CHOOSE_FILE:
            step = Choose_File();
            break;
        case Step::OPEN:
            step = Open_Package();
            break;
        case Step::SELECT:
            step = Select_And_Read();
            break;
        case Step::DONE:
            break;
        }
    }
    return m_status;
}

} // namespace

// Turns automatic updates off for the read and puts them, the busy flag and the wizard flag back
// afterwards. The status stays 0 unless Run returns.
int16_t q5s_read_xlsx(Sheet* sheet, char* path, void* names_out, void* preset, int16_t interactive)
{
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t server_updates = options->auto_update_enabled;
    options->auto_update_enabled = 0;
    const int16_t busy = sheet ? sheet->busy : 0;
    int16_t status = 0;
    const bool was_running = g_wizard_running;
    {
        // The inner block ends the reader's life, and with it the open zip, before the flags
        // outside are put back.
        Xlsx_Read read(sheet, path, names_out, preset, interactive);
        Run_Guarded([&] { status = read.Run(); },
                    [&] {
                        Show_Sheet_Message("An error has occurred.\nPlease save your work and exit.",
                                           MESSAGE_ERROR);
                    });
        // The sheet may have gone during the read, so it is touched only while it is still
        // registered as live.
        if (sheet && Is_Live_Sheet(sheet))
            sheet->busy = busy;
    }
    // An outermost call leaves the flag false. A call made inside a running wizard leaves it true,
    // unless a hand-over to the other reader cleared it.
    g_wizard_running = was_running && g_wizard_running;
    options->auto_update_enabled = server_updates;
    return status;
}

// Copies the path into a buffer of the size q5s_read_xlsx expects, because that function may write
// the chosen file back. A path of 255 bytes fits with its terminator; one of 256 is refused, as a
// shortened path could name a different file.
int16_t Open_Xlsx_File(Sheet* target, const char* path)
{
    char buffer[XLSX_PATH_SIZE] = {};
    if (path && std::strlen(path) >= sizeof buffer)
    {
        char message[600];
        std::snprintf(message, sizeof message, "Excel 2007-2010 file %.500s not found", path);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return 0;
    }
    if (path)
        std::memcpy(buffer, path, std::strlen(path) + 1); // its length was checked above
    return q5s_read_xlsx(target, path ? buffer : nullptr, nullptr, nullptr, 0);
}

int16_t Convert_XLSX_To_Book(const char* xlsx_path, const char* book_path, int16_t convert_text)
{
    Push_Current_Sheet();
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    // The read returns just a status, so a new Sheet is recognised by the current one having
    // changed.
    Sheet* before = Get_Current_Sheet();
    char path[XLSX_PATH_SIZE] = {};
    if (xlsx_path)
        std::snprintf(path, sizeof path, "%s", xlsx_path);
    // A path too long for the buffer goes to Open_Xlsx_File for its message and its 0.
    int16_t status = xlsx_path && std::strlen(xlsx_path) < sizeof path
                         ? q5s_read_xlsx(nullptr, path, nullptr, nullptr, 0)
                         : Open_Xlsx_File(nullptr, xlsx_path);
    Sheet* sheet = Get_Current_Sheet();
    if (sheet && sheet != before)
    {
        if (status)
        {
            Check_Repeat_Names_in_Sheet(sheet, 0);
            Set_Sheet_Changed(sheet, 1, 1);
            if (convert_text)
            {
                const Spreadsheet_Options* options = Get_Spreadsheet_Options();
                for (Column* column = sheet->first_column; column; column = column->next)
                    if (column->column_type == 3 || column->column_type == 4)
                        Change_Column_Type(column, column->column_type, 2, options->ignore_text_case,
                                           options->ignore_blanks, options->sort_levels, -1.0);
            }
            status = Save_Spreadsheet_As(sheet, book_path, FILE_BOOK, 0);
        }
        // The Sheet was a stepping stone to the book file, so it is freed whether or not it was
        // saved.
        Deallocate_Sheet(sheet, 1, 0);
    }
    // The earlier value comes back, not a plain 0, so that a caller already running without
    // windows stays that way.
    Set_Windowless_Build(windowless);
    Pop_Current_Sheet();
    return status;
}
