/*
 * Saves a sheet, or several pages of its Book, as an Excel 2 to Excel 97 workbook. Run settles
 * which pages go out and whether they join an existing file; Write then plans them, builds the
 * stream in the shared Xls_Storage, writes it and commits the output. The order matters: the
 * storage is prepared before its form is final, notes are counted before the globals are written,
 * and worksheet positions are patched into the globals once known. After a committed save that was
 * neither an add nor a selection, Update_State records the new file type, version and range on the
 * sheets.
 */
#include "sheet/formats/excel/xls_writer.h"

#include "sheet/files/book/book_view_only.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/saved_files.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/formats/excel/biff_records.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/xls_output.h"
#include "sheet/formats/excel/xls_sheet_writer.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace
{

// Limits on the sheet's own rows. A written worksheet counts one row more (kept rows + 1), so
// these must stay below the 65,536 and 16,384 rows of the formats.
constexpr int32_t MAX_ROWS = 65532;
constexpr int32_t MAX_EXCEL95_ROWS = 16381;
constexpr int32_t MAX_COLUMNS = 256;

enum Xls_Form
{
    FORM_EXCEL2,
    FORM_EXCEL34,
    FORM_EXCEL95,
    FORM_EXCEL97,
};

// Versions 3 and 4 share one form. Version 5 and any unknown number fall to Excel 95.
Xls_Form Form_Of_Version(int version)
{
    switch (version)
    {
    case 2:
        return FORM_EXCEL2;
    case 3:
    case 4:
        return FORM_EXCEL34;
    case 7:
        return FORM_EXCEL97;
    default:
        return FORM_EXCEL95;
    }
}

// Indexed by the enum value, so the array must keep the order of Xls_Form. The mapping is not a
// full round trip: a sheet of version 3 is saved as FORM_EXCEL34 and recorded as 4.
int16_t Saved_Version(Xls_Form form)
{
    static const int16_t versions[4] = {2, 4, 5, 7};
    return versions[form];
}

void Set_Form(Xls_Storage& storage, Xls_Form form)
{
    storage.bare_stream = form == FORM_EXCEL2 || form == FORM_EXCEL34;
    storage.excel2 = form == FORM_EXCEL2;
    storage.excel97 = form == FORM_EXCEL97;
}

// The inverse of Set_Form. bare_stream is tested first, so excel97 has no say for a bare stream.
Xls_Form Form_Of_Storage(const Xls_Storage& storage)
{
    if (storage.bare_stream)
        return storage.excel2 ? FORM_EXCEL2 : FORM_EXCEL34;
    return storage.excel97 ? FORM_EXCEL97 : FORM_EXCEL95;
}

// The format must hold exactly one %s, for the page name. Text beyond 399 characters is cut.
void Show_Page_Error(const char* format, const Sheet* page)
{
    char text[400];
    std::snprintf(text, sizeof text, format, page->page_name);
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// Whether a path ends in ".xls", in any case.
bool Has_Xls_Extension(const std::string& path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".xls") == 0;
}

// The extension, after the user's answer. false ends the save.
bool Check_Extension(std::string& path)
{
    if (Has_Xls_Extension(path))
        return true;
    // Yes changes the extension, No goes on with the path as it is, and Cancel ends the save.
    const int answer =
        Ask_Sheet_Question("The filename extension is not that of a Excel Spreadsheet (.XLS)\nDo you "
                           "want to Change the extension to .XLS?",
                           QUESTION_YES_NO_CANCEL, 1);
    if (answer == ANSWER_CANCEL)
        return false;
    if (answer != ANSWER_YES)
        return true;
    std::string changed = path;
    const std::size_t dot = changed.rfind('.');
    // An extension of up to three characters is replaced; a longer one, or a dot that belongs to a
    // directory name, is kept and ".xls" added after it. "report.csv" has its dot at 6 and 6 + 4
    // >= 10, so it becomes "report.xls"; "data.html" has 4 + 4 < 9 and becomes "data.html.xls".
    if (dot != std::string::npos && dot + 4 >= changed.size() && changed.find('/', dot) == std::string::npos)
        changed.resize(dot);
    changed += ".xls";
    if (changed.size() >= 256)
    {
        Show_Sheet_Message("Filename too long to add correct extension", MESSAGE_ERROR);
        return false;
    }
    // The caller's path changes only once the new name has passed the length check; a refused name
    // leaves it untouched.
    path = changed;
    return true;
}

// The worksheet's name.
void Worksheet_Name(const Sheet* sheet, char* name)
{
    const char* page = sheet->page_name;
    const char* chosen = page;
    // A default page name, "Sheet" followed by nothing but digits with a value of 1 or more, gives
    // way to the structure name or a fixed text. "Sheet12" is replaced, while "Sheet0" and
    // "Sheet1a" are kept.
    if (std::strncmp(page, "Sheet", 5) == 0 && page[5] >= '0' && page[5] <= '9' &&
        std::strspn(page + 5, "0123456789") == std::strlen(page + 5) && std::atol(page + 5) >= 1)
        chosen = sheet->structure_name[0] ? sheet->structure_name : "QuarNel Data";
    std::snprintf(name, XLS_WORKSHEET_NAME_SIZE, "%s", Excel_Worksheet_Name(chosen).c_str());
}

// The XF records a workbook stream's globals hold.
int Count_Xf_Records(const Xls_Storage& storage)
{
    int count = 0;
    const unsigned char* b = storage.stream_buffer.data();
    // Walks the records by their 4-byte headers, a code and a body length, both low byte first. A
    // record with a 20-byte body moves the position on by 24. The first EOF ends the globals, so
    // records of the worksheets behind them are not counted.
    for (uint32_t at = 0; at + 4 <= storage.position;)
    {
        const uint16_t code = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
        if (code == BIFF_EOF)
            break;
        count += code == 0x00E0 ? 1 : 0;
        at += 4 + static_cast<uint32_t>(b[at + 2] | (b[at + 3] << 8));
    }
    return count;
}

// The cell range of a written worksheet ("A1:C10").
void Set_Source_Range(Sheet* sheet, int32_t columns, int32_t rows)
{
    char letters[8];
    // Takes a zero-based column, so a count of 3 passes 2 and gives "C". The count must be at
    // least 1.
    Column_Letters(letters, columns - 1);
    std::snprintf(sheet->source_range, sizeof sheet->source_range, "A1:%s%li", letters,
                  static_cast<long>(rows));
}

// ONE_SHEET also covers a choice that came down to a single page. CHOSEN_PAGES means at least two
// pages but not the whole Book.
enum Page_Mode
{
    ONE_SHEET,
    ALL_PAGES,
    CHOSEN_PAGES,
};

// Serves one save: Run appends to m_pages and Write fills the storage, so a second Run would start
// from leftovers. It refers to the caller's path, which must outlive it.
class Xls_Save
{
public:
    Xls_Save(Sheet* sheet, std::string& path, int16_t selected, int16_t add, int16_t book, int16_t choice,
             const Xls_Page_Choice* pages)
        : m_sheet(sheet), m_path(path), m_selected(selected), m_add(add), m_book_flag(book),
          m_choice_flag(choice), m_choice(pages)
    {
    }
    int Run();

private:
    int Write(Book* book, Xls_Form form);
    void Update_State(Book* book, Xls_Form form);

    Sheet* m_sheet;
    std::string& m_path;
    int16_t m_selected;
    // Nonzero to add to an existing file. Run also sets it when a single chosen page meets a file
    // already at the path.
    int16_t m_add;
    int16_t m_book_flag;
    int16_t m_choice_flag;
    const Xls_Page_Choice* m_choice;
    Page_Mode m_mode = ONE_SHEET;
    std::vector<Sheet*> m_pages; // the pages written, in order
    // One flag per page of the Book, 1 for a page to write; filled only when a choice applies.
    std::vector<int16_t> m_chosen;
    bool m_choice_add = false; // one chosen page goes into the existing file
    Xls_Page_Plan m_plan;      // of the first page
    // This width and the row count below are kept from the plan for the source range that
    // Update_State records.
    int32_t m_written_columns = 0;
    int32_t m_output_rows = 0;
    Xls_Storage m_storage;
    Xls_Output m_output;
};

int Xls_Save::Run()
{
    Sheet* sheet = m_sheet;
    if (!Is_Live_Sheet(sheet) || sheet->row_count < 1 || sheet->column_count < 1 || !sheet->first_column)
        return 0;
    if (sheet->row_count > MAX_ROWS)
    {
        Show_Sheet_Message(
            "Spreadsheet has more rows than a Excel file can handle (16383 for Excel 95, 65534 for "
            "Excel 97).",
            MESSAGE_ERROR);
        return 0;
    }
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    // Both page flags are cleared without this, so the code below may use book unchecked in the
    // modes with several pages.
    const bool several_pages = book && book->page_count >= 2 && book->pages;
    if (!several_pages || m_selected || m_add)
        m_book_flag = 0;
    if (!several_pages)
        m_choice_flag = 0;
    if (!m_add && !Check_Extension(m_path))
        return 0;

    // The pages. A choice with nothing filled in (an ordinary save of the Book) is all of them.
    m_mode = m_book_flag ? ALL_PAGES : ONE_SHEET;
    if (m_choice_flag)
    {
        if (m_choice && m_choice->cancel)
            return 0;
        m_chosen.assign(static_cast<std::size_t>(book->page_count), 0);
        int32_t chosen = 0;
        Sheet* only = nullptr;
        // A page counts when it is ticked and live. A choice list shorter than the Book leaves the
        // remaining pages unchosen.
        for (int32_t i = 0; i < book->page_count; ++i)
            if (m_choice && static_cast<std::size_t>(i) < m_choice->pages.size() && m_choice->pages[i] &&
                Is_Live_Sheet(book->pages[i]))
            {
                m_chosen[static_cast<std::size_t>(i)] = 1;
                ++chosen;
                only = book->pages[i];
            }
        // A null choice ends here too, with chosen at 0, and so means all pages.
        if ((m_choice && m_choice->all_pages) || chosen == 0 || chosen == book->page_count)
            m_mode = ALL_PAGES;
        else if (chosen == 1)
        {
            m_mode = ONE_SHEET;
            sheet = only;
            std::error_code ignored;
            // The error_code form does not throw: a path that can't be examined counts as no file,
            // and a new one is written.
            if (std::filesystem::is_regular_file(m_path, ignored))
            {
                m_add = 1;
                m_choice_add = true;
            }
        }
        else
            m_mode = CHOSEN_PAGES;
    }
    if (m_mode == ALL_PAGES)
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            if (Is_Live_Sheet(book->pages[i]))
                m_pages.push_back(book->pages[i]);
        }
    else if (m_mode == CHOSEN_PAGES)
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            if (m_chosen[static_cast<std::size_t>(i)])
                m_pages.push_back(book->pages[i]);
        }
    else
        m_pages.push_back(sheet);
    // The single chosen page may have replaced the sheet the save began with; Write and
    // Update_State must work on that page.
    m_sheet = sheet;

    // The old value is put back afterwards, not 0, so a sheet that was already busy stays busy.
    const int16_t busy = sheet->busy;
    sheet->busy = 1;
    const int result =
        Write(book, Form_Of_Version(sheet->excel_version ? sheet->excel_version
                                                         : Get_Spreadsheet_Options()->xls_version));
    m_sheet->busy = busy;
    return result;
}

int Xls_Save::Write(Book* book, Xls_Form form)
{
    // m_plan belongs to this sheet, which can stand anywhere in m_pages. The loops below therefore
    // compare each page with it and make a fresh plan for the others.
    Sheet* sheet = m_sheet;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!Plan_Xls_Page(sheet, m_selected, &m_plan))
        return 0;
    m_written_columns = static_cast<int32_t>(m_plan.columns.size());
    if (m_written_columns < 1 || m_plan.kept_rows < 1)
    {
        Show_Sheet_Message(
            "The Remove empty rows and columns on save option is selected and there no data in the "
            "spreadsheet to save.",
            MESSAGE_WARNING);
        return 0;
    }
    if (m_written_columns > MAX_COLUMNS)
    {
        Show_Sheet_Message("Too many columns to save to an Excel file\n(a maximum of 256 can be saved).",
                           MESSAGE_ERROR);
        return 0;
    }
    m_output_rows = m_plan.kept_rows + 1;

    const bool pages_mode = m_mode != ONE_SHEET;
    if (pages_mode)
    {
        // The pages are checked by their full row and column counts, before the output is
        // prepared, so one page over a limit ends the save with nothing begun.
        for (Sheet* page : m_pages)
        {
            if (page->column_count > MAX_COLUMNS)
            {
                Show_Page_Error(
                    "Sheet '%s' has too many columns to save to an Excel file\n(a maximum of 256 can be "
                    "saved).",
                    page);
                return 0;
            }
            if (page->row_count > MAX_ROWS)
            {
                Show_Page_Error(
                    "Sheet '%s' has too many rows to save to an Excel file\n(a maximum of 65532 can be "
                    "saved).",
                    page);
                return 0;
            }
            if (form != FORM_EXCEL97 && page->row_count > MAX_EXCEL95_ROWS)
            {
                Show_Page_Error(
                    "Sheet '%s' has too many rows to save to an Excel 95 file\n(a maximum of 16381 can be "
                    "saved).\nUse the Excel 97 file format.",
                    page);
                return 0;
            }
        }
        // These forms hold a single worksheet. Moving up to Excel 95 needs no new row check, as
        // the loop above applied the 16,381 limit to every form but Excel 97.
        if (form == FORM_EXCEL2 || form == FORM_EXCEL34)
        {
            Show_Sheet_Message("Cannot save multiple sheets to Excel 2-4 format\nUsing Excel 95 format",
                               MESSAGE_ERROR);
            form = FORM_EXCEL95;
        }
    }
    Set_Form(m_storage, form);

    char name[XLS_WORKSHEET_NAME_SIZE];
    Worksheet_Name(sheet, name);
    int add = m_add;
    // Must be set before Prepare_Xls_Output, which receives it in m_output along with the add
    // request.
    m_output.added_notes = static_cast<int32_t>(Xls_Page_Notes(m_plan).size());
    if (!Prepare_Xls_Output(m_storage, m_output, m_path.c_str(), add, &add, sheet, name))
    {
        sheet->file_type = options->default_file_type;
        Close_Xls_Storage(m_storage);
        return 0;
    }
    // Read back from the storage flags, which the preparation may have changed; from here on this
    // form and the local add decide, not the values asked for.
    form = Form_Of_Storage(m_storage);

    // From here a failure clears status instead of returning, so that the storage is still closed
    // and the output finished below.
    int status = 1;
    if (form != FORM_EXCEL97 && m_plan.kept_rows > MAX_EXCEL95_ROWS)
    {
        Show_Sheet_Message(
            "Spreadsheet has more rows than a Excel file of this version can handle (16383).\nChange the "
            "Excel version to Excel 97/2000 in the File>Save As dialog",
            MESSAGE_ERROR);
        status = 0;
    }

    // Every page's column data, which the plans, the notes and the cells need.
    for (Sheet* page : m_pages)
        if (status && page != sheet && page->view_only && !Load_Column_Data(page, 0, 0))
            status = 0;
    // Excel 97 keeps notes in drawings that the workbook globals list: each page with notes gets
    // the next drawing. An added worksheet's drawing was added to the existing globals.
    std::vector<Biff8_Drawing> drawings(m_pages.size());
    if (add && form == FORM_EXCEL97)
        drawings[0] = m_output.added_drawing;
    // Numbers run from 1 over the pages that have notes. Pages with 2, 0 and 3 notes give the
    // counts {2, 3}; the first page gets drawing 1, the third drawing 2, and the second keeps the
    // default. The counts must be complete before the globals are written.
    if (status && form == FORM_EXCEL97 && !add)
        for (std::size_t i = 0; i < m_pages.size(); ++i)
        {
            Xls_Page_Plan page_plan;
            if (m_pages[i] != sheet)
                Plan_Xls_Page(m_pages[i], 0, &page_plan);
            const std::size_t notes = Xls_Page_Notes(m_pages[i] == sheet ? m_plan : page_plan).size();
            if (notes == 0)
                continue;
            m_storage.drawing_note_counts.push_back(static_cast<int32_t>(notes));
            const int32_t drawing = static_cast<int32_t>(m_storage.drawing_note_counts.size());
            drawings[i] = {drawing, drawing};
        }

    // The workbook globals, with an XF for each distinct number of decimals of the pages.
    std::vector<int> decimals;
    Xls_Worksheet_Settings settings;
    if (status && !m_storage.bare_stream && !add)
    {
        // Gathered over all pages first, because the same list goes to the globals and then to
        // each worksheet, whose cells must agree with it on the XFs.
        for (Sheet* page : m_pages)
            for (Column* column = page->first_column; column; column = column->next)
                if (column->position >= 1)
                    Xls_Column_Xf(column, &decimals);
        if (m_mode == CHOSEN_PAGES)
            status = Write_Selected_Globals(m_storage, book, decimals.data(),
                                            static_cast<int>(decimals.size()), m_chosen.data());
        else if (m_mode == ALL_PAGES)
            status = Write_Book_Globals(m_storage, book, decimals.data(), static_cast<int>(decimals.size()));
        else
            status = Write_Sheet_Globals(m_storage, name, decimals.data(), static_cast<int>(decimals.size()));
    }
    if (m_storage.bare_stream)
    {
        // A bare stream has no XF table for its cells to name.
        settings.known_formats = 0;
        settings.known_dates = 0;
    }
    if (add)
    {
        // An existing workbook's formats are its own: only its standard XFs can be named.
        settings.known_formats = 0;
        // Counted in the globals already in the stream buffer, so this has to come before the new
        // worksheet is written. With 24 XF records dates are not named; with 25 they are.
        settings.known_dates = Count_Xf_Records(m_storage) >= 25;
        settings.not_active = 1;
    }

    // The worksheets.
    std::vector<uint32_t> bofs;
    for (std::size_t i = 0; status && i < m_pages.size(); ++i)
    {
        Sheet* page = m_pages[i];
        Xls_Page_Plan page_plan;
        Xls_Page_Plan* plan = &m_plan;
        if (page != sheet)
        {
            Plan_Xls_Page(page, 0, &page_plan);
            plan = &page_plan;
        }
        uint32_t bof = 0;
        settings.bof_position = &bof;
        settings.drawing = drawings[i];
        if (pages_mode)
            settings.not_active = book->pages[book->current_page] != page;
        status = Write_Xls_Worksheet(m_storage, *plan, decimals, settings);
        bofs.push_back(bof);
    }

    // Excel 97 streams stay out of the mini-stream.
    if (status && form == FORM_EXCEL97 && m_storage.position < 4096)
        status = Append_Xls_Bytes(m_storage, nullptr, 4096 - m_storage.position) == 0;
    if (status && pages_mode)
    {
        // The globals were written before the worksheet positions were known. Offsets and BOFs are
        // paired by index, so unequal counts would point names at the wrong worksheets; the save
        // fails instead.
        if (m_storage.boundsheet_offsets.size() != bofs.size())
            status = 0;
        for (std::size_t i = 0; status && i < bofs.size(); ++i)
        {
            unsigned char* field = m_storage.stream_buffer.data() + m_storage.boundsheet_offsets[i];
            // Stored low byte first: a BOF at 0x1234 becomes 34 12 00 00.
            for (int b = 0; b < 4; ++b)
                field[b] = static_cast<unsigned char>(bofs[i] >> (8 * b));
        }
    }
    if (status)
        status = add ? Rewrite_Workbook_Stream(m_storage) : Write_Compound_File(m_storage);

    Close_Xls_Storage(m_storage);
    // A failed write has shown its own message; "Document not saved." follows one of the commit,
    // and never in add mode.
    const int committed = Finish_Xls_Output(m_storage, m_output, status, status && !add);
    errno = 0;
    if (!committed)
        return 0;
    // After an add or a save of a selection the sheets keep their former file and state.
    // m_choice_add is tested as well because the preparation can change the local add.
    if (!add && !m_selected && !m_choice_add)
        Update_State(book, form);
    return 1;
}

void Xls_Save::Update_State(Book* book, Xls_Form form)
{
    const int16_t version = Saved_Version(form);
    if (m_mode != ONE_SHEET)
    {
        for (Sheet* page : m_pages)
        {
            // Planned again without a selection, since Write kept only the plan of m_sheet. Ten
            // kept rows and three columns give "A1:C11".
            Xls_Page_Plan plan;
            Plan_Xls_Page(page, 0, &plan);
            Set_Source_Range(page, static_cast<int32_t>(plan.columns.size()), plan.kept_rows + 1);
            page->file_type = FILE_EXCEL;
            page->read_file_type = FILE_EXCEL;
            page->excel_version = version;
        }
        if (book)
            std::snprintf(book->title, sizeof book->title, "%s", m_path.c_str());
        return;
    }
    Set_Source_Range(m_sheet, m_written_columns, m_output_rows);
    Set_Sheet_File_Path(m_sheet, m_path.c_str());
    m_sheet->file_type = FILE_EXCEL;
    m_sheet->read_file_type = FILE_EXCEL;
    m_sheet->excel_version = version;
    Set_Sheet_Saved(m_sheet, 1, 1);
}

} // namespace

// Returns 1 when the file was committed and 0 otherwise, including a cancelled question. The path
// may come back with its extension changed.
int Write_XLS_File(Sheet* sheet, std::string& path, int16_t selected, int16_t add, int16_t book,
                   int16_t choice, const Xls_Page_Choice* pages)
{
    if (!Is_Live_Sheet(sheet) || path.empty())
        return 0;
    Xls_Save save(sheet, path, selected, add, book, choice, pages);
    return save.Run();
}

int16_t Write_Xls_For_Save_As(Sheet* sheet, const char* path, int16_t copy, int16_t append)
{
    if (!path)
        return 0;
    std::string target = path;
    // A copy is passed on as a selection with no page choice. Otherwise the choice is on but null,
    // so a Book with several pages is saved whole. An extension changed on the way stays in the
    // local target and does not reach the caller.
    return static_cast<int16_t>(Write_XLS_File(sheet, target, copy, append, 0, copy ? 0 : 1, nullptr) == 1);
}
