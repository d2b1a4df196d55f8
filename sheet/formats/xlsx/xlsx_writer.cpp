/*
 * Saves one or more pages of a Book as an xlsx package. Write_Xlsx_File checks its arguments,
 * Write_File settles the path's extension and turns the page arguments into a list of
 * Written_Page, and Write_Package makes the parts from that list and streams them into the zip.
 * The list is the shared state: requests and masks go in, and the size of each worksheet comes
 * back for Record_Page. Styles and strings of the whole list are collected before any part is
 * made, because cells refer to both by index. Pages and Book are recorded as saved only after the
 * zip was written.
 */
#include "sheet/formats/xlsx/xlsx_writer.h"

#include "sheet/files/compressed_files.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/saved_files.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/xlsx/xlsx_package_parts.h"
#include "sheet/formats/xlsx/xlsx_sheet_adder.h"
#include "sheet/formats/xlsx/xlsx_worksheet_part.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr int XLSX_DEFLATE_LEVEL = 6;

// `length` must reach to the NUL of `text`, since strcasecmp compares up to the terminator: for
// "Book.XLS" (8) and ".xls" it starts at offset 4.
bool Ends_With_No_Case(const char* text, std::size_t length, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return length >= n && strcasecmp(text + length - n, tail) == 0;
}

bool Has_Analysis_Text(const Sheet* sheet)
{
    return sheet->analysis_setup_count > 0 || sheet->analysis_command_count > 0;
}

// One written page: the request for its worksheet and what it came to.
struct Written_Page
{
    Xlsx_Worksheet_Request request;
    // The masks belong to the page in the list and are freed by Write_Scope; `request` carries the
    // same pointers without owning them. Copying a Written_Page copies only the pointers, which is
    // why the struct frees nothing itself.
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    Xlsx_Worksheet worksheet;
};

// Restores the current page's busy flag and frees the masks on every way out.
class Write_Scope
{
public:
    Write_Scope(Sheet* current, std::vector<Written_Page>& pages) : m_current(current), m_pages(pages)
    {
        // The earlier value is kept rather than assumed to be 0, so a page that was busy before
        // the write is still busy after it.
        m_busy = current->busy;
        current->busy = 1;
    }
    ~Write_Scope()
    {
        for (Written_Page& page : m_pages)
            if (page.column_mask || page.row_mask)
                Free_Row_Column_Masks(&page.column_mask, &page.row_mask);
        // The page is checked again because it may have gone since the constructor ran; its record
        // is then left untouched.
        if (Is_Live_Sheet(m_current))
            m_current->busy = m_busy;
    }
    // A copy would run the cleanup a second time over the same pages.
    Write_Scope(const Write_Scope&) = delete;
    Write_Scope& operator=(const Write_Scope&) = delete;

private:
    Sheet* m_current;
    std::vector<Written_Page>& m_pages;
    int16_t m_busy = 0;
};

void Record_Page(Sheet* sheet, const Xlsx_Worksheet& worksheet, const char* path, bool set_path)
{
    // The range takes zero-based last indexes: 3 columns and 10 rows give 0, 0, 2, 9. An empty
    // worksheet gives 0, 0, 0, 0 rather than -1. It is recorded for a copy too; only what follows
    // depends on set_path.
    Format_Cell_Range(sheet->source_range, 0, 0, worksheet.columns > 0 ? worksheet.columns - 1 : 0,
                      worksheet.rows > 0 ? worksheet.rows - 1 : 0);
    if (!set_path)
        return;
    Set_Sheet_File_Path(sheet, path);
    sheet->file_type = FILE_XLSX;
    sheet->read_file_type = FILE_XLSX;
    Set_Sheet_Saved(sheet, 1, 1);
}

int Write_Package(std::vector<Written_Page>& pages, const char* path)
{
    Xlsx_Write_State state; // the write's shared strings and styles
    const long n = static_cast<long>(pages.size());
    long references = 0;
    std::vector<std::string> page_names;
    // This pass has to see every page before the question below, because it sets old_dates_found.
    // After OK the marked columns stay in dateless_columns, and Column_Style_Category gives them
    // no date style.
    for (Written_Page& page : pages)
    {
        Collect_Sheet_Style_Keys(state, page.request.sheet);
        page_names.emplace_back(page.request.sheet->page_name);
    }
    if (state.old_dates_found &&
        Ask_Sheet_Question(
            "Dates and times < 1/1/1900 are illegal in Excel\nDo you want to use a general format for "
            "these columns?",
            QUESTION_OK_CANCEL, 1) != ANSWER_OK)
        return 0;
    if (!platform::CheckFileWritable(path, Sheet_Error_Box()))
        return 0;
    for (Written_Page& page : pages)
        references += Collect_Xlsx_Strings(state, page.request);
    // Find_Shared_String searches the sorted list and answers with a position in it, so sorting
    // waits for the strings of the last page, and no string may be added afterwards.
    Sort_Shared_Strings(state);
    const std::vector<std::string> names = Xlsx_Sheet_Names(page_names);

    // The styles part first: it may give up the colours, and the cells follow what it holds.
    // The comment parts depend on the columns alone, so the content types know them before
    // any worksheet is made; the shared strings and the worksheets are made while the zip
    // takes them, chunk by chunk.
    std::vector<std::string> parts(XLSX_FIRST_WORKSHEET);
    parts[XLSX_STYLES] = Xlsx_Styles(state);
    // entry_names and producers run in parallel: the fixed parts, one worksheet per page, then
    // three entries for each page with comments. Write_Zip_Entries pairs them by position, so a
    // new part has to be added at the same place in both.
    std::vector<std::string> entry_names(XLSX_PART_NAMES, XLSX_PART_NAMES + XLSX_FIRST_WORKSHEET);
    for (long i = 0; i < n; ++i)
        entry_names.push_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    std::vector<std::string> comment_texts;
    long comment_parts = 0;
    for (long i = 0; i < n; ++i)
    {
        Written_Page& page = pages[static_cast<std::size_t>(i)];
        if (Xlsx_Comment_Count(page.request) == 0)
            continue;
        // Worksheets are numbered by page, comment parts only by pages that have comments. When
        // page 3 alone has some, its relationships are sheet3.xml.rels, but they go with
        // vmlDrawing1.vml and comments1.xml.
        ++comment_parts;
        Xlsx_Comment_Parts comments;
        if (!Write_Xlsx_Comment_Parts(page.request, i + 1, comment_parts, 1024 * (i + 1) + 1, &comments))
            return 0;
        comment_texts.push_back(std::move(comments.relationships));
        comment_texts.push_back(std::move(comments.drawing));
        comment_texts.push_back(std::move(comments.comments));
        entry_names.push_back("xl/worksheets/_rels/sheet" + std::to_string(i + 1) + ".xml.rels");
        entry_names.push_back("xl/drawings/vmlDrawing" + std::to_string(comment_parts) + ".vml");
        entry_names.push_back("xl/comments" + std::to_string(comment_parts) + ".xml");
    }
    parts[XLSX_CONTENT_TYPES] = Xlsx_Content_Types(n, comment_parts);
    parts[XLSX_PACKAGE_RELATIONSHIPS] = Xlsx_Package_Relationships();
    parts[XLSX_APP_PROPERTIES] = Xlsx_App_Properties(names);
    parts[XLSX_CORE_PROPERTIES] = Xlsx_Core_Properties(std::time(nullptr));
    parts[XLSX_WORKBOOK] = Xlsx_Workbook(names);
    parts[XLSX_WORKBOOK_RELATIONSHIPS] = Xlsx_Workbook_Relationships(n);
    parts[XLSX_THEME] = Xlsx_Theme();

    const auto text_entry = [](const std::string& text)
    {
        return [&text](const Zip_Chunk_Sink& put)
        { return put(reinterpret_cast<const unsigned char*>(text.data()), static_cast<long>(text.size())); };
    };
    // The sink holds `put` by reference, so it is good only during the producer call that received
    // it. That is why the worksheet producer below clears request.sink before it returns.
    const auto text_sink = [](const Zip_Chunk_Sink& put)
    {
        return [&put](std::string_view chunk) {
            return put(reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<long>(chunk.size()));
        };
    };
    std::vector<Zip_Entry_Producer> producers;
    // Each producer refers to its string instead of copying it, so `parts`, and `comment_texts`
    // further down, must not change until Write_Zip_Entries has returned.
    for (const std::string& text : parts)
        producers.emplace_back(text_entry(text));
    // `parts` leaves this slot's text empty; the producer set here replaces the one made from it
    // and writes the strings while the zip takes the entry.
    producers[XLSX_SHARED_STRINGS] = [&](const Zip_Chunk_Sink& put)
    { return Write_Xlsx_Shared_Strings(state, references, text_sink(put)) == 1; };
    // page.worksheet is filled only when the zip reaches this entry, so its row and column counts
    // mean nothing before Write_Zip_Entries is through.
    for (Written_Page& page : pages)
        producers.emplace_back(
            [&page, &text_sink, &state](const Zip_Chunk_Sink& put)
            {
                page.request.sink = text_sink(put);
                const int done = Write_Xlsx_Worksheet(state, page.request, &page.worksheet);
                page.request.sink = nullptr;
                return done == 1;
            });
    for (const std::string& text : comment_texts)
        producers.emplace_back(text_entry(text));

    // The pointers are taken after the last name was added, since a growing entry_names would move
    // its strings.
    std::vector<const char*> name_pointers;
    for (const std::string& name : entry_names)
        name_pointers.push_back(name.c_str());
    // zlib's default level: level 9 takes four times as long for a package some 5 % smaller.
    return Write_Zip_Entries(path, static_cast<int>(producers.size()), name_pointers.data(), producers.data(),
                             XLSX_DEFLATE_LEVEL);
}

int16_t Write_File(Book* book, char* path, std::size_t size, int16_t selection_only, int16_t all_pages,
                   int16_t choose_pages, const Xlsx_Page_Choice* choice)
{
    Sheet* current = book->pages[book->current_page];
    std::vector<Written_Page> pages;
    // Declared after `pages`, the scope is destroyed before it and so still finds the masks to
    // free on each return below.
    Write_Scope scope(current, pages);
    if (!Fix_Xlsx_Extension(path, size))
        return 0;

    // The page choice. Nothing asks for it yet: a missing or empty one means all pages.
    std::vector<int16_t> chosen(static_cast<std::size_t>(book->page_count), 0);
    long chosen_count = 0;
    Sheet* single = current;
    if (choose_pages && book->page_count >= 2)
    {
        if (choice && choice->cancelled)
            return 0;
        // choice->pages may be shorter than the Book; pages past its end count as not chosen, and
        // so do pages that are no longer live.
        for (int32_t p = 0; choice && p < book->page_count; ++p)
            if (static_cast<std::size_t>(p) < choice->pages.size() &&
                choice->pages[static_cast<std::size_t>(p)] && Is_Live_Sheet(book->pages[p]))
            {
                chosen[static_cast<std::size_t>(p)] = 1;
                ++chosen_count;
                single = book->pages[p];
            }
        // Without a file at the path there is nothing to add to, and the choice goes on to be
        // written as a new package.
        if (choice && choice->add_to_file && File_Exists(path))
            return Add_Sheets_To_Xlsx(book, path, choice->all_pages, 1, chosen.data());
        // For a Book of 5 pages, 0 or 5 chosen pages set all_pages, 2 to 4 fill `pages`, and
        // exactly 1 does neither: `single` then names the page for the one-page branch below.
        if (!choice || choice->all_pages || chosen_count == 0 || chosen_count == book->page_count)
            all_pages = 1;
        else if (chosen_count > 1)
            for (int32_t p = 0; p < book->page_count; ++p)
                if (chosen[static_cast<std::size_t>(p)])
                {
                    Written_Page page;
                    page.request.sheet = book->pages[p];
                    pages.push_back(page);
                }
    }
    if (!pages.empty())
    {
        // The current page carries the selected tab when it is chosen, else the first chosen page.
        Written_Page* selected = &pages.front();
        for (Written_Page& page : pages)
            if (page.request.sheet == current)
                selected = &page;
        selected->request.tab_selected = true;
    }
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const bool whole_book = all_pages != 0;
    const bool several = whole_book || !pages.empty();
    if (whole_book)
    {
        for (int32_t p = 0; p < book->page_count; ++p)
        {
            Sheet* sheet = book->pages[p];
            if (!Is_Live_Sheet(sheet))
                continue;
            Written_Page page;
            page.request.sheet = sheet;
            page.request.tab_selected = p == book->current_page;
            pages.push_back(page);
        }
    }
    else if (!several)
    {
        // The scope keeps its own pointer to the page it marked busy, so changing `current` here
        // does not affect which flag is restored.
        current = single;
        Written_Page page;
        page.request.sheet = current;
        page.request.tab_selected = true;
        // Only a page written alone gets masks, and a symmetric matrix not even then. A selection
        // goes before "AutoIgnoreEmpty"; with neither, both masks stay null.
        if (current->sheet_type != SHEET_SYMMETRIC_MATRIX)
        {
            if (selection_only)
                Get_Row_Column_Masks(current, &page.column_mask, &page.row_mask, 0);
            else if (options->auto_ignore_empty)
                Get_Row_Column_Masks(current, &page.column_mask, &page.row_mask, 1);
        }
        page.request.column_mask = page.column_mask;
        page.request.row_mask = page.row_mask;
        pages.push_back(page);
    }
    if (pages.empty())
        return 0;
    bool analysis = false;
    for (Written_Page& page : pages)
    {
        Sheet* sheet = page.request.sheet;
        analysis = analysis || (options->save_analysis_in_excel && Has_Analysis_Text(sheet));
        page.request.analysis_column = analysis;
        page.request.extra_row = options->save_extra_in_excel && Has_Column_Extra_Text(sheet);
        page.request.oversize_policy = OVERSIZE_ASK;
    }

    int written = 0;
    // An allocation that fails anywhere in the package is reported and then treated like any other
    // failed write, so no page is recorded as saved.
    try
    {
        written = Write_Package(pages, path);
    }
    catch (const std::bad_alloc&)
    {
        Report_Memory_Failure();
        written = 0;
    }
    // Cleared on success and failure alike, so that nothing a library call left in errno during
    // the write reaches the caller.
    errno = 0;
    if (!written)
        return 0;

    // selection_only counts only for a page written alone; several pages are written whole and
    // take the path as their file.
    const bool copy = selection_only && !several;
    // The Book takes the path first: naming a Book gives its pages the book file kind, which
    // each written page then changes to this file's.
    if (whole_book)
        Set_Book_File_Name(book, path, 0);
    for (Written_Page& page : pages)
        Record_Page(page.request.sheet, page.worksheet, path, !copy);
    // Saving a single page or some of the pages leaves the Book's own saved and modified flags as
    // they were.
    if (whole_book)
    {
        book->saved = 1;
        book->modified = 0;
    }
    return 1;
}

} // namespace

int Fix_Xlsx_Extension(char* path, std::size_t size)
{
    std::size_t n = std::strlen(path);
    // "Data.XLS" has n = 8: path[8] gets path[5], 'X', and the NUL moves to 9, giving "Data.XLSX".
    // The size test keeps room for both bytes; without that room the name goes on to the question.
    if (n >= 4 && n + 1 < size && Ends_With_No_Case(path, n, ".xls"))
    {
        path[n] = path[n - 3];
        path[++n] = '\0';
    }
    if (n >= 5 && Ends_With_No_Case(path, n, ".xlsx"))
        return 1;
    const int answer = Ask_Sheet_Question(
        "The filename extension is not that of a Excel 2007-2010 Spreadsheet (.XLSX)\nDo you want "
        "to Change the extension to .XLSX?",
        QUESTION_YES_NO_CANCEL, 1);
    if (answer == ANSWER_CANCEL)
        return 0;
    // No keeps the path as it was typed and still lets the write go on.
    if (answer != ANSWER_YES)
        return 1;
    // The extension is the first '.' among the last five characters of the file name; a dot
    // in a folder name is none.
    const char* slash = std::strrchr(path, '/');
    // In "/tmp/a.b/cd" (n = 11) the last five characters reach back to the folder's dot at 6. The
    // name starts at 9, so that dot is passed over and ".xlsx" is appended.
    const std::size_t name_start = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
    std::size_t cut = n;
    if (n > 5)
        for (std::size_t i = n - 5; i < n; ++i)
            if (i >= name_start && path[i] == '.')
            {
                cut = i;
                break;
            }
    // Five characters and the NUL need cut + 6 bytes: "/tmp/a.b/data.csv" is cut at 13 and needs a
    // size of at least 19.
    if (cut + 5 >= size)
    {
        Show_Sheet_Message("Filename too long to add correct extension", MESSAGE_ERROR);
        return 0;
    }
    // Six bytes, so that the NUL comes along and ends a name that was longer before.
    std::memcpy(path + cut, ".xlsx", 6);
    return 1;
}

int16_t Write_Xlsx_File(Book* book, char* path, std::size_t size, int16_t selection_only, int16_t all_pages,
                        int16_t choose_pages, const Xlsx_Page_Choice* choice)
{
    // The order matters: current_page must be known to lie within the Book before it is used as an
    // index into `pages`.
    if (!Is_Live_Book(book) || !path || !*path || size < 2 || book->current_page < 0 ||
        book->current_page >= book->page_count || !Is_Live_Sheet(book->pages[book->current_page]))
        return 0;
    return Write_File(book, path, size, selection_only, all_pages, choose_pages, choice);
}
