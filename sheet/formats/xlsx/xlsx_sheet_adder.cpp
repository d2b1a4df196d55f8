/*
 * Adds pages of a Book as new worksheets to an existing xlsx file by editing the text of the parts
 * that must change and copying the other entries across. Run reads the package's directory,
 * relationships and workbook first, because the new names, part numbers and ids continue from the
 * highest ones found there. Styles and shared strings are merged next, which gives the tables that
 * turn the writer's numbering into the package's. The content types, workbook and relationships
 * then list the new parts, and Write_Package writes everything in one go, producing the worksheets
 * as it does so. Add_Sheets_To_Xlsx checks the arguments and guards a run.
 */
#include "sheet/formats/xlsx/xlsx_sheet_adder.h"

#include "sheet/files/compressed_files.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/saved_files.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/xlsx/xlsx_elements.h"
#include "sheet/formats/xlsx/xlsx_package_file.h"
#include "sheet/formats/xlsx/xlsx_package_parts.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_worksheet_part.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <minizip/unzip.h>
#include <new>
#include <string_view>
#include <strings.h>
#include <unordered_map>

namespace
{

constexpr int ADDER_DEFLATE_LEVEL = 6; // as the writer's, for the same reason
// The most that Read_Entry will hold in memory, 1 GiB. Entries copied unchanged are not bound by
// it, since they pass through in pieces of COPY_PIECE bytes.
constexpr std::size_t LARGEST_PART = std::size_t(1) << 30;
constexpr int COPY_PIECE = 16384;
// The longest text an xlsx cell holds: old shared strings are read whole, so that a new text
// matches an old one only when the two are equal.
constexpr int32_t CELL_TEXT_LIMIT = 32767;

const std::string OFFICE_TYPES = "application/vnd.openxmlformats-officedocument.";
const std::string DOCUMENT_RELATIONSHIPS = XLSX_DOCUMENT_NAMESPACE;
constexpr const char* MISSING_PARTS = "Excel 2007-2010 file is missing required Parts";

std::string Number(long long value)
{
    return std::to_string(value);
}

// Folds A to Z and leaves every other byte alone, so the result does not depend on the locale and
// UTF-8 text passes through unharmed.
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The place of `marker` in `text` from `from` on, without regard to ASCII case; npos when none.
std::size_t Find_Text(const std::string& text, std::string_view marker, std::size_t from = 0)
{
    // std::search would find an empty marker at once, and a start past the end would make an
    // invalid iterator; both count as not found.
    if (marker.empty() || from > text.size())
        return std::string::npos;
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), marker.begin(),
                    marker.end(), [](char a, char b) { return Fold(a) == Fold(b); });
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

bool Same_Name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// The start tag "<name" (followed by a blank, '>' or '/') from `from` on; npos when none.
std::size_t Find_Start_Tag(const std::string& text, std::string_view name, std::size_t from = 0)
{
    const std::string open = "<" + std::string(name);
    // The character behind the match decides: looking for "font", the "<font" in "<fonts count="
    // is followed by an "s" and is passed over.
    for (std::size_t at = Find_Text(text, open, from); at != std::string::npos;
         at = Find_Text(text, open, at + 1))
    {
        const char next = at + open.size() < text.size() ? text[at + open.size()] : '\0';
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n')
            return at;
    }
    return std::string::npos;
}

// Puts `items` at the end of the content of the first element `name`, opening it when it is
// written empty ("<numFmts count="0"/>"). False when there is no such element.
bool Append_To_Element(std::string& text, std::string_view name, const std::string& items)
{
    // The start tag itself does not move, so a position found before the call still holds after
    // it. The count attribute is left for the caller to raise.
    const std::size_t tag = Find_Start_Tag(text, name);
    const std::size_t end = tag == std::string::npos ? std::string::npos : text.find('>', tag);
    if (end == std::string::npos)
        return false;
    if (text[end - 1] == '/')
    {
        // Swaps the two characters "/>" for ">", the items and a closing tag, so the element's
        // attributes stay as they were.
        text.replace(end - 1, 2, ">" + items + "</" + std::string(name) + ">");
        return true;
    }
    const std::size_t close = Find_Text(text, "</" + std::string(name) + ">", end);
    if (close == std::string::npos)
        return false;
    text.insert(close, items);
    return true;
}

// Adds `add` to the number of attribute `attribute` in the start tag at `tag`, in place. False
// when the tag has no such attribute or its value is no number.
bool Add_To_Attribute(std::string& text, std::size_t tag, std::string_view attribute, long long add)
{
    // find gives npos for a start beyond the text, so callers can pass the result of
    // Find_Start_Tag without checking it.
    const std::size_t end = text.find('>', tag);
    if (tag == std::string::npos || end == std::string::npos)
        return false;
    for (std::size_t at = tag; at < end; ++at)
    {
        at = Find_Text(text, attribute, at);
        if (at == std::string::npos || at >= end)
            return false;
        // A match counts when a blank stands before it and "=" behind it. Looking for "count" also
        // hits the end of "uniqueCount", since case is ignored, but the "e" before it makes the
        // search go on.
        const char before = text[at - 1];
        std::size_t p = at + attribute.size();
        if ((before != ' ' && before != '\t' && before != '\r' && before != '\n') || p >= end ||
            text[p] != '=')
            continue;
        ++p;
        if (p >= end || (text[p] != '"' && text[p] != '\''))
            return false;
        const std::size_t first = ++p;
        while (p < end && text[p] >= '0' && text[p] <= '9')
            ++p;
        // At most 15 digits are accepted, which stoll can hold with room to spare for the
        // addition.
        if (p == first || p - first > 15)
            return false;
        const long long value = std::stoll(text.substr(first, p - first));
        // The new number can be longer, as when 9 plus 3 becomes 12, so positions behind it in the
        // text may shift.
        text.replace(first, p - first, Number(value + add));
        return true;
    }
    return false;
}

// The first number in the text between `from` and `to`, or -1.
long long Number_In(const std::string& text, std::size_t from, std::size_t to)
{
    // Skips to the first digit and takes no more than 15 of them, so the conversion cannot
    // overflow.
    std::size_t p = from;
    while (p < to && (text[p] < '0' || text[p] > '9'))
        ++p;
    if (p >= to)
        return -1;
    const std::size_t first = p;
    while (p < to && p - first < 15 && text[p] >= '0' && text[p] <= '9')
        ++p;
    return std::stoll(text.substr(first, p - first));
}

// The number after `prefix` (any case) up to its first non-digit, or -1: "xl/comments12.xml"
// with "xl/comments" gives 12.
long long Part_Number(const std::string& name, std::string_view prefix, std::string_view suffix)
{
    // Name, number and suffix must make up the whole name: "xl/worksheets/sheet.xml" has no digits
    // and gives -1, as does a name with anything between the number and the suffix.
    if (name.size() <= prefix.size() || !Same_Name(std::string_view(name).substr(0, prefix.size()), prefix))
        return -1;
    std::size_t p = prefix.size();
    const std::size_t first = p;
    // Nine digits at most, so that the value fits a 32-bit long when the callers cast it; a tenth
    // digit makes the suffix test fail.
    while (p < name.size() && p - first < 9 && name[p] >= '0' && name[p] <= '9')
        ++p;
    if (p == first || !Same_Name(std::string_view(name).substr(p), suffix))
        return -1;
    return std::stoll(name.substr(first, p - first));
}

// One relationship of the workbook.
struct Relationship
{
    std::string id;
    std::string type;
    std::string target;
};

// What the relationships' handlers are given: the list they fill and the parse's state.
struct Relationship_Parse
{
    Xlsx_Read_State* state;
    std::vector<Relationship>* list;
};

// Collects one relationship for each matching element. The local name is compared, so a namespace
// prefix on the element makes no difference.
void Relationship_Start(void* user, const char* element, const char** attributes)
{
    Relationship_Parse& parse = *static_cast<Relationship_Parse*>(user);
    Refuse_Part_When_Memory_Fails(
        *parse.state,
        [&]
        {
            if (!Xml_Name_Is(Xml_Local_Name(element), "relationship"))
                return;
            const char* id = Xml_Attribute(attributes, "id");
            const char* type = Xml_Attribute(attributes, "type");
            const char* target = Xml_Attribute(attributes, "target");
            // A missing attribute becomes an empty string, because a std::string must not be built
            // from a null pointer.
            parse.list->push_back({id ? id : "", type ? type : "", target ? target : ""});
        });
}

// Everything is in the start tag's attributes, so there is nothing to finish here.
void Relationship_End(void*, const char*) {}

// Compares just the tail of the type, so the namespace in front of "/styles" or "/sharedStrings"
// may differ between files.
bool Type_Ends(const std::string& type, std::string_view tail)
{
    return type.size() >= tail.size() &&
           Same_Name(std::string_view(type).substr(type.size() - tail.size()), tail);
}

// An entry of the old package.
struct Package_Entry
{
    std::string name;
    uint64_t size = 0; // uncompressed
    // While false, the entry's bytes come from the old file and `text` is ignored.
    bool rewritten = false;
    std::string text; // the new content of a rewritten entry
};

// An added page.
struct Added_Page
{
    Xlsx_Worksheet_Request request;
    Xlsx_Worksheet worksheet;
    std::string name;
    // Names the part: 4 gives "xl/worksheets/sheet4.xml". It is separate from the sheet id and the
    // relationship id, which have counters of their own.
    long number = 0;   // its worksheet number
    long comments = 0; // its comments number, 0 without comments
    Xlsx_Comment_Parts comment_parts;
};

// One new cell format of the styles part: its number format and colours' positions.
struct New_Format
{
    int number_format = 0;
    long font = 0;
    long fill = 0;
    bool coloured = false;
};

// Holds everything for one addition. The edits are made to copies of the parts in memory, and the
// file's new content is written in Write_Package, the last step that can fail.
class Sheet_Adder
{
public:
    Sheet_Adder(Book* book, const char* path, int16_t all_pages, int16_t choose_pages, const int16_t* chosen)
        : m_book(book), m_path(path), m_all_pages(all_pages), m_choose_pages(choose_pages), m_chosen(chosen)
    {
    }
    ~Sheet_Adder()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // The destructor closes the zip, so a copy would close the same handle a second time.
    Sheet_Adder(const Sheet_Adder&) = delete;
    Sheet_Adder& operator=(const Sheet_Adder&) = delete;

    int16_t Run();

private:
    bool Choose_Pages();
    bool Open_Package();
    bool Read_Entry(long index, std::string* text);
    bool Read_Relationships();
    bool Read_Workbook_Names();
    bool Change_Styles(long* next_id);
    bool Change_Shared_Strings(long references, long* next_id);
    bool Change_Content_Types();
    bool Change_Workbook();
    bool Change_Relationships();
    void Change_App_Properties();
    bool Write_Package();
    // Marks the entry and gives its text to be filled. From then on Write_Package writes that text
    // in place of the old bytes, so a caller must fill it or give up the whole addition. The
    // reference holds while m_entries does not grow.
    std::string& Rewrite(long index)
    {
        m_entries[static_cast<std::size_t>(index)].rewritten = true;
        return m_entries[static_cast<std::size_t>(index)].text;
    }

    Book* m_book;
    std::string m_path;
    int16_t m_all_pages;
    int16_t m_choose_pages;
    const int16_t* m_chosen;
    unzFile m_zip = nullptr;

    std::vector<Added_Page> m_pages;
    // In directory order, so an index is also the position that Goto_Zip_Entry takes.
    std::vector<Package_Entry> m_entries;
    // This and the five below are positions in m_entries, with -1 for a part that the package does
    // not have.
    long m_content_types = -1;
    long m_workbook = -1;
    long m_workbook_rels = -1;
    long m_app = -1;
    long m_styles = -1;
    long m_strings = -1;
    long m_sheets_before = 0;   // N0: the highest worksheet number
    long m_comments_before = 0; // the highest comments or drawing number
    long m_highest_sheet_id = 0;
    long m_worksheets_before = 0; // worksheets the workbook lists
    std::vector<std::string> m_old_names;
    std::vector<Relationship> m_relationships;
    // The new worksheets' relationship ids follow on from this number, page by page, and ids for
    // new styles or shared strings come after those.
    long m_highest_rid = 0;
    // The usual names, used for new parts unless the workbook's relationships point somewhere
    // else.
    std::string m_styles_name = "xl/styles.xml";
    std::string m_strings_name = "xl/sharedStrings.xml";
    // The workbook already has such a relationship. Its part may still be missing, and is then
    // written under that name without a second relationship.
    bool m_styles_related = false;
    bool m_strings_related = false;
    long m_styles_rid = 0;  // a relationship made for a new styles part
    long m_strings_rid = 0; // the same for a new shared-strings part
    // The whole text of a new part, filled just when the package has none; empty means that the
    // old part is edited in place.
    std::string m_new_styles;
    std::string m_new_strings;

    // The write of the added pages: their shared strings and styles, numbered as the package's.
    Xlsx_Write_State m_writing;
    // Cell format positions for the 13 categories, each stored at its category plus one. m_writing
    // is given a pointer to this table, so it must stay in place until the package is written.
    std::vector<int32_t> m_category_entries = std::vector<int32_t>(14, 0);
    std::vector<int32_t> m_key_entries;
    // For each sorted string of the added pages, its position in the package's table.
    std::vector<long> m_string_numbers;
};

// Settles which pages are added. With two or more pages and `choose_pages` set, flags of {0, 1, 0}
// give the second page, and no flag set gives every live page. With neither kind of choice it is
// the current page alone.
bool Sheet_Adder::Choose_Pages()
{
    Book* book = m_book;
    std::vector<Sheet*> pages;
    if (m_choose_pages && book->page_count >= 2)
    {
        for (int32_t p = 0; m_chosen && p < book->page_count; ++p)
            if (m_chosen[p] && Is_Live_Sheet(book->pages[p]))
                pages.push_back(book->pages[p]);
        // Nothing chosen means every page: a package never gains nothing.
        if (m_all_pages || pages.empty())
            m_all_pages = 1;
    }
    if (m_all_pages)
    {
        // Any single choices are dropped and the list is built again, so no page is added twice.
        pages.clear();
        for (int32_t p = 0; p < book->page_count; ++p)
            if (Is_Live_Sheet(book->pages[p]))
                pages.push_back(book->pages[p]);
    }
    else if (pages.empty())
        pages.push_back(book->pages[book->current_page]);
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    for (Sheet* sheet : pages)
    {
        Added_Page page;
        page.request.sheet = sheet;
        page.request.oversize_policy = OVERSIZE_WARN;
        // The extra row is written when the option asks for it and a column of this sheet has such
        // text.
        page.request.extra_row = options->save_extra_in_excel && Has_Column_Extra_Text(sheet);
        m_pages.push_back(std::move(page));
    }
    return !m_pages.empty();
}

// Lists the directory, then goes through the names for the parts that are needed and for the
// highest numbers in use.
bool Sheet_Adder::Open_Package()
{
    char message[700];
    m_zip = static_cast<unzFile>(Open_Xlsx_Package(m_path.c_str()));
    if (!m_zip)
    {
        std::snprintf(message, sizeof message,
                      "Cannot open %.500s as a Excel 2007-2010 XLSX file (maybe corrupt?)", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return false;
    }
    unz_global_info64 global{};
    const int info = unzGetGlobalInfo64(m_zip, &global);
    if (info != UNZ_OK)
    {
        std::snprintf(message, sizeof message, "Error %d with Excel 2007-2010 retrieving Parts directory.",
                      info);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return false;
    }
    int error = unzGoToFirstFile(m_zip);
    while (error == UNZ_OK)
    {
        // The last byte is kept out of the size passed below, so the name stays terminated.
        char name[4097] = {};
        unz_file_info64 file{};
        error = unzGetCurrentFileInfo64(m_zip, &file, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        if (error != UNZ_OK)
            break;
        Package_Entry entry;
        entry.name = name;
        entry.size = file.uncompressed_size;
        m_entries.push_back(std::move(entry));
        error = unzGoToNextFile(m_zip);
    }
    if (error != UNZ_END_OF_LIST_OF_FILE)
    {
        std::snprintf(message, sizeof message, "Error %d with zipfile retrieving directory.", error);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return false;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        const std::string& name = m_entries[i].name;
        const long index = static_cast<long>(i);
        if (Same_Name(name, "[Content_Types].xml"))
            m_content_types = index;
        else if (Same_Name(name, "xl/workbook.xml"))
            m_workbook = index;
        else if (Same_Name(name, "xl/_rels/workbook.xml.rels"))
            m_workbook_rels = index;
        else if (Same_Name(name, "docProps/app.xml"))
            m_app = index;
        // Relationship files count too: a package with sheet3.xml and a left-over
        // _rels/sheet5.xml.rels gives 5, so the first new worksheet is 6 and does not pick up the
        // old relationships.
        const long long sheet = std::max(Part_Number(name, "xl/worksheets/sheet", ".xml"),
                                         Part_Number(name, "xl/worksheets/_rels/sheet", ".xml.rels"));
        m_sheets_before = std::max(m_sheets_before, static_cast<long>(sheet));
        // Comments and drawings share one counter, because an added page uses the same number for
        // both of its parts.
        const long long comments = std::max(Part_Number(name, "xl/comments", ".xml"),
                                            Part_Number(name, "xl/drawings/vmlDrawing", ".vml"));
        m_comments_before = std::max(m_comments_before, static_cast<long>(comments));
    }
    // Each of these three has to be edited to make a new worksheet known. The extended properties
    // are optional and not tested here.
    if (m_content_types < 0 || m_workbook < 0 || m_workbook_rels < 0)
    {
        Show_Sheet_Message(MISSING_PARTS, MESSAGE_ERROR);
        return false;
    }
    return true;
}

// Reads a whole entry into `text`, which takes its size from the directory. The limit is tested
// before the memory is asked for.
bool Sheet_Adder::Read_Entry(long index, std::string* text)
{
    const Package_Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.size > LARGEST_PART)
    {
        Show_Sheet_Message("Error Loading existing streams from Excel 2007-2010 file", MESSAGE_ERROR);
        return false;
    }
    text->assign(static_cast<std::size_t>(entry.size), '\0');
    if (!Goto_Zip_Entry(m_zip, index) || !Read_Zip_Entry(m_zip, text->data(), text->size(), ""))
    {
        Show_Sheet_Message("Error Loading existing streams from Excel 2007-2010 file", MESSAGE_ERROR);
        return false;
    }
    return true;
}

// Leaves the part's text in its entry for Change_Relationships to edit, and learns from it the
// highest id and where the styles and shared strings are.
bool Sheet_Adder::Read_Relationships()
{
    std::string& text = Rewrite(m_workbook_rels);
    if (!Read_Entry(m_workbook_rels, &text))
        return false;
    Xlsx_Read_State state;
    Relationship_Parse parse{&state, &m_relationships};
    if (!Parse_Xml_Buffer(state, text.data(), text.size(), Relationship_Start, Relationship_End, nullptr,
                          &parse))
        return false;
    for (const Relationship& relationship : m_relationships)
    {
        const std::string& id = relationship.id;
        // Takes "rId" in any case with one to nine digits, so "rId7" counts as 7; the length limit
        // keeps the number within a 32-bit long. Ids of another form are passed over.
        if (id.size() > 3 && id.size() < 13 && Same_Name(std::string_view(id).substr(0, 3), "rid") &&
            std::all_of(id.begin() + 3, id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            m_highest_rid = std::max(m_highest_rid, static_cast<long>(std::stoll(id.substr(3))));
        // The styles and shared strings wherever the workbook's relationships put them.
        if (Type_Ends(relationship.type, "/styles"))
        {
            m_styles_related = true;
            // Targets are taken relative to xl/, the workbook's folder, which gives names that can
            // be compared with the entries.
            m_styles_name = Resolve_Xlsx_Target("xl/", relationship.target.c_str());
        }
        else if (Type_Ends(relationship.type, "/sharedStrings"))
        {
            m_strings_related = true;
            m_strings_name = Resolve_Xlsx_Target("xl/", relationship.target.c_str());
        }
    }
    // Done after the loop above, since the names it looks for are settled there. An index that
    // stays -1 makes the later steps write a new part.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (Same_Name(m_entries[i].name, m_styles_name))
            m_styles = static_cast<long>(i);
        else if (Same_Name(m_entries[i].name, m_strings_name))
            m_strings = static_cast<long>(i);
    }
    return true;
}

// Parses the workbook with the reader's own handlers, which leave the worksheets in the shared
// selection. The text stays in the entry, where Change_Workbook edits it.
bool Sheet_Adder::Read_Workbook_Names()
{
    std::string& text = Rewrite(m_workbook);
    if (!Read_Entry(m_workbook, &text))
        return false;
    Xlsx_Read_State workbook;
    workbook.text_limit = CELL_TEXT_LIMIT;
    if (!Parse_Xml_Buffer(workbook, text.data(), text.size(), Workbook_Start, Workbook_End, Workbook_Text))
        return false;
    const Excel_Import_Selection* selection = Get_Xlsx_Selection();
    for (int32_t i = 0; selection && i < selection->worksheet_count; ++i)
    {
        // Copied into strings of our own, as the selection is shared and does not belong to this
        // object.
        m_old_names.emplace_back(selection->worksheets[i].name);
        // The id is the ordinal plus one, so an ordinal of 4 stands for id 5.
        m_highest_sheet_id =
            std::max(m_highest_sheet_id, static_cast<long>(selection->worksheets[i].ordinal) + 1);
    }
    m_worksheets_before = static_cast<long>(m_old_names.size());
    return true;
}

// The numFmtId of a category that the built-in formats cover, else 0.
int Built_In_Format(int category)
{
    // These ids are built into the format and need no numFmt element: 1 is "0", 2 is "0.00", 15 a
    // date, 18 a time and 22 a date with time. A 0 sends Change_Styles on to a custom format.
    switch (category)
    {
    case 0:
        return 1;
    case 2:
        return 2;
    case STYLE_DATE:
        return 15;
    case STYLE_TIME:
        return 18;
    case STYLE_DATE_TIME:
        return 22;
    default:
        return 0;
    }
}

// The position of a colour among the old fonts (or fills), or -1.
long Old_Position(const std::vector<int32_t>& colours, uint32_t colour)
{
    // The reader keeps colours as signed numbers, hence the cast. The first match is used when a
    // colour occurs twice.
    const auto found = std::find(colours.begin(), colours.end(), static_cast<int32_t>(colour));
    return found == colours.end() ? -1 : static_cast<long>(found - colours.begin());
}

// Finds or adds a cell format for each category and colour key of the added pages. New elements go
// behind the old ones, so the numbers that the old worksheets use keep their meaning. The results
// are two tables of positions in cellXfs, handed to the writer at the end.
bool Sheet_Adder::Change_Styles(long* next_id)
{
    Xlsx_Write_State& writing = m_writing;
    const bool colours = writing.colours_used != 0;
    // With too many keys the colours are given up after a warning, and the pages are still added.
    if (colours && writing.style_keys.size() > 64000)
    {
        char message[400];
        std::snprintf(
            message, sizeof message,
            "Excel file %.150s has too many cell formats to add more colour formats to.\nColours will not "
            "be included for added sheets.\n",
            m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_WARNING);
        writing.style_keys.clear();
        writing.colours_used = 0;
    }
    if (m_styles < 0)
    {
        // The writer's own style sheet, numbered as the writer numbers its cells.
        m_new_styles = Xlsx_Styles(writing);
        // An id is taken when the workbook has no relationship to a styles part yet. The two
        // position tables are not handed over in this case, as the writer's own numbering fits its
        // own style sheet.
        if (!m_styles_related)
            m_styles_rid = ++*next_id;
        return true;
    }
    std::string& text = Rewrite(m_styles);
    if (!Read_Entry(m_styles, &text))
        return false;
    Xlsx_Read_State read;
    // Find_Existing_Style gives no match for a state that was read without this mode.
    read.colour_mode = true;
    if (!Parse_Xml_Buffer(read, text.data(), text.size(), Styles_Start, Styles_End, nullptr))
        return false;
    // Both elements are looked for before any work is done on the text, so a part without them is
    // refused unedited.
    const std::size_t style_sheet = Find_Start_Tag(text, "styleSheet");
    const std::size_t cell_xfs = Find_Start_Tag(text, "cellXfs");
    if (style_sheet == std::string::npos)
    {
        Show_Sheet_Message("Excel 2007-2010 XML styleSheet record is missing", MESSAGE_ERROR);
        return false;
    }
    if (cell_xfs == std::string::npos)
    {
        Show_Sheet_Message("Excel 2007-2010 XF Styles count is missing", MESSAGE_ERROR);
        return false;
    }
    // Registering the old colours lets Has_Font_Colour and Has_Fill_Colour tell below which
    // colours still need an element.
    for (const int32_t colour : read.font_colours)
        Add_Font_Colour(writing, colour);
    for (const int32_t colour : read.fill_colours)
        Add_Fill_Colour(writing, colour);

    // The categories the added cells need: those of their columns and of their colour keys.
    bool used[13] = {};
    for (const Added_Page& page : m_pages)
        for (const Column* column : Xlsx_Written_Columns(page.request))
        {
            const int category = Column_Style_Category(writing, column);
            if (category >= 0 && category <= STYLE_DATE_TIME)
                used[category] = true;
        }
    for (const Style_Key& key : writing.style_keys)
        if (key.category >= 0 && key.category <= STYLE_DATE_TIME)
            used[key.category] = true;

    // New cell formats are numbered from the old total: with 20 in the part, they become 20, 21
    // and so on in the order they enter new_formats.
    const long base = static_cast<long>(read.xf_total);
    const std::size_t known = read.xf_categories.size();
    // Custom ids start at 164, the first one behind the range kept for built-in formats, or one
    // above the highest in the part: 170 there gives 171.
    long long custom_id = 163;
    for (const auto& format : read.number_formats)
        custom_id = std::max(custom_id, static_cast<long long>(format.first));
    std::vector<New_Format> new_formats;
    std::string number_formats;
    long number_format_count = 0;
    int category_format[13] = {};
    for (int category = 0; category <= STYLE_DATE_TIME; ++category)
    {
        if (!used[category])
            continue;
        // An old plain cell format of the category serves as it is.
        long found = -1;
        // Plain means font, fill and border all 0, so that a cell does not take on a look from
        // some unrelated old format.
        for (std::size_t i = 0; i < known && found < 0; ++i)
            if (read.xf_categories[i] == category && i < read.xf_font_ids.size() &&
                read.xf_font_ids[i] == 0 && read.xf_fill_ids[i] == 0 && read.xf_border_ids[i] == 0)
                found = static_cast<long>(i);
        if (found >= 0)
        {
            m_category_entries[static_cast<std::size_t>(category + 1)] = static_cast<int32_t>(found);
            // Remembered for the coloured keys too, which pair the same number format with their
            // own font and fill.
            category_format[category] = read.xf_format_ids[static_cast<std::size_t>(found)];
            continue;
        }
        // Order of preference: a built-in id, then the first old custom format of this category,
        // and last a new custom one.
        int format = Built_In_Format(category);
        for (const auto& old : read.number_formats)
            if (format == 0 && old.second == category && old.first > 0)
                format = static_cast<int>(old.first);
        if (format == 0)
        {
            format = static_cast<int>(++custom_id);
            Format_Number_Format_Xml(number_formats, format, category);
            ++number_format_count;
        }
        category_format[category] = format;
        m_category_entries[static_cast<std::size_t>(category + 1)] =
            static_cast<int32_t>(base + static_cast<long>(new_formats.size()));
        new_formats.push_back({format, 0, 0, false});
    }

    std::string fonts;
    std::string fills;
    long font_count = 0;
    long fill_count = 0;
    if (colours)
    {
        // The entries in m_key_entries go by position in the sorted list, so the sort has to come
        // before they are filled and the order must not change afterwards.
        Sort_Style_Keys(writing);
        const std::vector<Style_Key>& keys = writing.style_keys;
        m_key_entries.assign(keys.size(), 0);
        std::vector<uint32_t> new_fonts;
        std::vector<uint32_t> new_fills;
        std::vector<bool> needs(keys.size(), false);
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            const int32_t existing =
                Find_Existing_Style(read, keys[i].font_colour, keys[i].fill_colour, keys[i].category);
            // Position 0 is not searched, so 0 here means that no old format fits.
            if (existing > 0)
            {
                m_key_entries[i] = existing;
                continue;
            }
            needs[i] = true;
            // A colour of 0 stands for the default and needs no element of its own.
            if (keys[i].font_colour && !Has_Font_Colour(writing, static_cast<int32_t>(keys[i].font_colour)))
                new_fonts.push_back(keys[i].font_colour);
            if (keys[i].fill_colour && !Has_Fill_Colour(writing, static_cast<int32_t>(keys[i].fill_colour)))
                new_fills.push_back(keys[i].fill_colour);
        }
        // Sorting puts equal colours side by side for unique to drop, leaving one element per
        // colour, and lets the binary search below find each one's place.
        std::sort(new_fonts.begin(), new_fonts.end());
        new_fonts.erase(std::unique(new_fonts.begin(), new_fonts.end()), new_fonts.end());
        std::sort(new_fills.begin(), new_fills.end());
        new_fills.erase(std::unique(new_fills.begin(), new_fills.end()), new_fills.end());
        for (const uint32_t colour : new_fonts)
            Format_Font_Xml(fonts, colour);
        for (const uint32_t colour : new_fills)
            Format_Fill_Xml(fills, colour);
        font_count = static_cast<long>(new_fonts.size());
        fill_count = static_cast<long>(new_fills.size());
        // Gives a colour's place in the finished list: 0 for none, its old place if it has one,
        // otherwise the old count plus its rank among the added. With 3 old fonts, the second
        // added colour gets 4.
        const auto position = [](const std::vector<int32_t>& old, const std::vector<uint32_t>& added,
                                 uint32_t colour) -> long
        {
            if (colour == 0)
                return 0;
            const long found = Old_Position(old, colour);
            if (found >= 0)
                return found;
            return static_cast<long>(old.size()) +
                   static_cast<long>(std::lower_bound(added.begin(), added.end(), colour) - added.begin());
        };
        // A second pass, because the places can be worked out only when both lists of new colours
        // are complete.
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            if (!needs[i])
                continue;
            const int category = keys[i].category;
            const int format = category >= 0 && category <= STYLE_DATE_TIME ? category_format[category] : 0;
            m_key_entries[i] = static_cast<int32_t>(base + static_cast<long>(new_formats.size()));
            new_formats.push_back({format, position(read.font_colours, new_fonts, keys[i].font_colour),
                                   position(read.fill_colours, new_fills, keys[i].fill_colour), true});
        }
    }

    // The surgery, from the end of the part to its start, so that each marker is found in the
    // text as it was.
    if (!new_formats.empty())
    {
        // Written in the order in which the positions were given out; any other order would give
        // the cells the wrong formats.
        std::string xfs;
        for (const New_Format& format : new_formats)
            Format_Cell_Format_Xml(xfs, format.number_format, format.font, format.fill, true,
                                   format.coloured);
        if (!Append_To_Element(text, "cellXfs", xfs) ||
            !Add_To_Attribute(text, Find_Start_Tag(text, "cellXfs"), "count",
                              static_cast<long long>(new_formats.size())))
        {
            Show_Sheet_Message("Excel 2007-2010 XF Styles count is missing", MESSAGE_ERROR);
            return false;
        }
    }
    if (fill_count > 0 && (!Append_To_Element(text, "fills", fills) ||
                           !Add_To_Attribute(text, Find_Start_Tag(text, "fills"), "count", fill_count)))
    {
        Show_Sheet_Message("Excel 2007-2010 Fill count is missing", MESSAGE_ERROR);
        return false;
    }
    if (font_count > 0 && (!Append_To_Element(text, "fonts", fonts) ||
                           !Add_To_Attribute(text, Find_Start_Tag(text, "fonts"), "count", font_count)))
    {
        Show_Sheet_Message("Excel 2007-2010 Font count is missing", MESSAGE_ERROR);
        return false;
    }
    if (number_format_count > 0)
    {
        // Appending puts its text behind this start tag, so the position is still right when the
        // count is raised.
        const std::size_t formats = Find_Start_Tag(text, "numFmts");
        if (formats != std::string::npos)
        {
            if (!Append_To_Element(text, "numFmts", number_formats) ||
                !Add_To_Attribute(text, formats, "count", number_format_count))
            {
                Show_Sheet_Message("Excel 2007-2010 Numeric formats count is missing", MESSAGE_ERROR);
                return false;
            }
        }
        else
        {
            // Without a numFmts element a new one is made as the first child of styleSheet, the
            // place the format's schema gives it. A styleSheet written empty has no content to
            // insert into and is refused.
            const std::size_t end = text.find('>', Find_Start_Tag(text, "styleSheet"));
            if (end == std::string::npos || text[end - 1] == '/')
            {
                Show_Sheet_Message("Excel 2007-2010 XML styleSheet record is missing", MESSAGE_ERROR);
                return false;
            }
            text.insert(end + 1, "<numFmts count=\"" + Number(number_format_count) + "\">" + number_formats +
                                     "</numFmts>");
        }
    }
    // The writer follows these pointers while the worksheets are produced, so the tables must not
    // be resized from here on.
    writing.category_entries = m_category_entries.data();
    if (colours)
        writing.key_entries = m_key_entries.data();
    return true;
}

// Gives each text of the added pages a position in the package's table, using an equal old text
// where there is one. `references` is the number of cells that point to these texts, repeats
// included.
bool Sheet_Adder::Change_Shared_Strings(long references, long* next_id)
{
    Xlsx_Write_State& writing = m_writing;
    if (!writing.strings_sorted)
        Sort_Shared_Strings(writing);
    // The writer's numbering is then right as it is, and no table of numbers is handed over.
    if (m_strings < 0)
    {
        // A new part numbered as the writer numbers it.
        m_new_strings = Xlsx_Shared_Strings(writing, references);
        if (!m_strings_related)
            m_strings_rid = ++*next_id;
        return true;
    }
    std::string& text = Rewrite(m_strings);
    if (!Read_Entry(m_strings, &text))
        return false;
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t ignore_blanks = options->ignore_blanks;
    options->ignore_blanks = 0; // the old texts as they stand, blanks included
    Xlsx_Read_State read;
    read.text_limit = CELL_TEXT_LIMIT;
    const int parsed = Parse_Xml_Buffer(read, text.data(), text.size(), Shared_Strings_Start,
                                        Shared_Strings_End, Shared_Strings_Text);
    // Put back before the result is looked at, so that a failed parse does not leave the user's
    // option changed.
    options->ignore_blanks = ignore_blanks;
    if (!parsed)
        return false;
    const std::vector<const char*>& old = read.strings;
    std::unordered_map<std::string_view, long> positions;
    // emplace keeps the first position when a text occurs twice, and a null counts as an empty
    // text. The views point into `read`, which lives until the end of this method.
    for (std::size_t i = 0; i < old.size(); ++i)
        positions.emplace(old[i] ? std::string_view(old[i]) : std::string_view(), static_cast<long>(i));
    const std::vector<const char*>& sorted = writing.shared_strings;
    m_string_numbers.assign(sorted.size(), 0);
    std::string items;
    long appended = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        const auto found = positions.find(std::string_view(sorted[i]));
        if (found != positions.end())
        {
            m_string_numbers[i] = found->second;
            continue;
        }
        // With 10 old texts, the first two without a match get 10 and 11. The items are written in
        // the same order, which is what makes these numbers true.
        m_string_numbers[i] = static_cast<long>(old.size()) + appended++;
        Format_Shared_String_Item(items, sorted[i]);
    }

    const std::size_t sst = Find_Start_Tag(text, "sst");
    const std::size_t sst_end = sst == std::string::npos ? std::string::npos : text.find('>', sst);
    if (sst_end == std::string::npos)
    {
        Show_Sheet_Message("Excel 2007-2010 Shared string table is corrupt", MESSAGE_ERROR);
        return false;
    }
    // The items go in behind the start tag, so `sst` still points to it for the two counts.
    if (appended > 0 && !Append_To_Element(text, "sst", items))
    {
        Show_Sheet_Message("Excel 2007-2010 Shared string table is corrupt", MESSAGE_ERROR);
        return false;
    }
    // Both counts may be left out; where they stand they are kept true.
    if (Find_Text(text.substr(sst, sst_end - sst), " count=") != std::string::npos &&
        !Add_To_Attribute(text, sst, "count", references))
    {
        Show_Sheet_Message("Excel 2007-2010 Shared string count is missing", MESSAGE_ERROR);
        return false;
    }
    // The counts grow by different amounts: five cells that share two new texts add 5 to count and
    // 2 to uniqueCount. The search for " count=" above starts with a blank so that it does not hit
    // uniqueCount.
    if (appended > 0 && Find_Text(text.substr(sst, sst_end - sst), "uniqueCount=") != std::string::npos &&
        !Add_To_Attribute(text, sst, "uniqueCount", appended))
    {
        Show_Sheet_Message("Excel 2007-2010 Shared string unique count is missing", MESSAGE_ERROR);
        return false;
    }
    // From here on the writer turns each sorted string into its number in the package through this
    // table.
    writing.string_numbers = m_string_numbers.data();
    return true;
}

// Declares the type of each new part. It runs after the styles, strings and comments are settled,
// because those steps decide which new parts there are.
bool Sheet_Adder::Change_Content_Types()
{
    std::string& text = Rewrite(m_content_types);
    if (!Read_Entry(m_content_types, &text))
        return false;
    // Part names in the content types start at the package's root, hence the leading slash.
    const auto override_of = [](const std::string& part, const std::string& type)
    {
        std::string element;
        Format_Override_Xml(element, "/" + part, type);
        return element;
    };
    std::string added;
    bool comments = false;
    for (const Added_Page& page : m_pages)
    {
        added += override_of("xl/worksheets/sheet" + Number(page.number) + ".xml",
                             OFFICE_TYPES + "spreadsheetml.worksheet+xml");
        comments = comments || page.comments > 0;
    }
    // Drawings are declared once by their extension instead of part by part, and only when the
    // file does not do so already, in either style of quotes.
    if (comments && Find_Text(text, "Extension=\"vml\"") == std::string::npos &&
        Find_Text(text, "Extension='vml'") == std::string::npos)
        Format_Default_Xml(added, "vml", OFFICE_TYPES + "vmlDrawing");
    for (const Added_Page& page : m_pages)
        if (page.comments > 0)
            added += override_of("xl/comments" + Number(page.comments) + ".xml",
                                 OFFICE_TYPES + "spreadsheetml.comments+xml");
    // The part may be listed already although the package lacked it, and a second entry for the
    // same name must not be added.
    if (!m_new_styles.empty() && Find_Text(text, "PartName=\"/" + m_styles_name + "\"") == std::string::npos)
        added += override_of(m_styles_name, OFFICE_TYPES + "spreadsheetml.styles+xml");
    if (!m_new_strings.empty() &&
        Find_Text(text, "PartName=\"/" + m_strings_name + "\"") == std::string::npos)
        added += override_of(m_strings_name, OFFICE_TYPES + "spreadsheetml.sharedStrings+xml");
    if (!Insert_Before_Text(text, "</Types>", added))
    {
        Show_Sheet_Message(MISSING_PARTS, MESSAGE_ERROR);
        return false;
    }
    return true;
}

// Edits the text that Read_Workbook_Names left in the entry, and adds the new worksheets behind
// the old ones.
bool Sheet_Adder::Change_Workbook()
{
    std::string& text = m_entries[static_cast<std::size_t>(m_workbook)].text;
    // The new elements name the relationships' namespace themselves unless the workbook element
    // binds it to the prefix "r" (openpyxl binds it on each sheet element instead).
    const std::size_t root = Find_Start_Tag(text, "workbook");
    const std::size_t root_end = root == std::string::npos ? std::string::npos : text.find('>', root);
    const std::string root_tag =
        root_end == std::string::npos ? std::string() : text.substr(root, root_end - root);
    const bool bound =
        Find_Text(root_tag, "xmlns:r=\"" + DOCUMENT_RELATIONSHIPS + "\"") != std::string::npos ||
        Find_Text(root_tag, "xmlns:r='" + DOCUMENT_RELATIONSHIPS + "'") != std::string::npos;
    std::string added;
    // Page k takes the highest id plus k + 1, as it does in Change_Relationships; the two formulas
    // must stay the same. With rId7 the highest, two pages become rId8 and rId9.
    for (std::size_t k = 0; k < m_pages.size(); ++k)
        Format_Sheet_Xml(added, m_pages[k].name, m_highest_sheet_id + static_cast<long>(k) + 1,
                         m_highest_rid + static_cast<long>(k) + 1, !bound);
    if (!Insert_Before_Text(text, "</sheets>", added))
    {
        Show_Sheet_Message(MISSING_PARTS, MESSAGE_ERROR);
        return false;
    }
    return true;
}

// Edits the text that Read_Relationships left in the entry, linking each id used in the workbook
// to its worksheet part.
bool Sheet_Adder::Change_Relationships()
{
    std::string& text = m_entries[static_cast<std::size_t>(m_workbook_rels)].text;
    const auto relationship = [](long id, const std::string& type, const std::string& target)
    {
        std::string element;
        Format_Relationship_Xml(element, id, DOCUMENT_RELATIONSHIPS + "/" + type, target);
        return element;
    };
    std::string added;
    for (std::size_t k = 0; k < m_pages.size(); ++k)
        added += relationship(m_highest_rid + static_cast<long>(k) + 1, "worksheet",
                              "worksheets/sheet" + Number(m_pages[k].number) + ".xml");
    // The stored name is a full path within the package, so a leading slash makes the target start
    // from the root and not from xl/.
    if (m_styles_rid)
        added += relationship(m_styles_rid, "styles", "/" + m_styles_name);
    if (m_strings_rid)
        added += relationship(m_strings_rid, "sharedStrings", "/" + m_strings_name);
    if (!Insert_Before_Text(text, "</Relationships>", added))
    {
        Show_Sheet_Message(MISSING_PARTS, MESSAGE_ERROR);
        return false;
    }
    return true;
}

// The worksheet count and titles of the extended properties, where they are written as Excel
// writes them; a part of another shape is left as it is (programs rebuild it on saving).
void Sheet_Adder::Change_App_Properties()
{
    if (m_app < 0)
        return;
    // Worked on as a copy that reaches the entry in the last line, so that each early return
    // leaves the old part to be copied unchanged.
    std::string text;
    if (!Read_Entry(m_app, &text))
        return;
    const std::size_t pairs = Find_Text(text, "<HeadingPairs>");
    const std::size_t pairs_end = Find_Text(text, "</HeadingPairs>");
    const std::size_t titles = Find_Text(text, "<TitlesOfParts>");
    if (pairs == std::string::npos || pairs_end == std::string::npos || titles == std::string::npos)
        return;
    const std::size_t variant = Find_Text(text, "<vt:variant", pairs);
    const std::size_t name = Find_Text(text, "Worksheets", variant == std::string::npos ? pairs : variant);
    const std::size_t count = Find_Text(text, "<vt:i4>", variant == std::string::npos ? pairs : variant);
    const std::size_t vector = Find_Start_Tag(text, "vt:vector", titles);
    // The first heading must be "Worksheets" with its count behind it and inside HeadingPairs. A
    // name found after the count means that the first heading is of another kind.
    if (variant == std::string::npos || name == std::string::npos || count == std::string::npos ||
        vector == std::string::npos || name > count || count > pairs_end)
        return;
    const std::size_t start = text.find('>', count) + 1;
    const std::size_t end = text.find('<', start);
    const long long worksheets = end == std::string::npos ? -1 : Number_In(text, start, end);
    if (worksheets < 0)
        return;
    std::string added;
    for (const Added_Page& page : m_pages)
        Format_Title_Xml(added, page.name);
    // After the old worksheets' titles, before those of the other kinds.
    std::size_t place = text.find('>', vector);
    // Steps over one title for each old worksheet: with 3 worksheets and one named range, the new
    // titles go behind the third title and ahead of the range's.
    for (long long i = 0; i < worksheets && place != std::string::npos; ++i)
    {
        place = Find_Text(text, "</vt:lpstr>", place);
        if (place != std::string::npos)
            place += std::strlen("</vt:lpstr>");
    }
    if (place == std::string::npos)
        return;
    // The edits run from the back of the part to the front, titles first and the worksheet count
    // last, so the positions found above still hold when they are used.
    text.insert(place, added);
    if (!Add_To_Attribute(text, vector, "size", static_cast<long long>(m_pages.size())))
        return;
    text.replace(start, end - start, Number(worksheets + static_cast<long long>(m_pages.size())));
    Rewrite(m_app) = std::move(text);
}

// Builds two parallel lists, names and the functions that produce their content. These functions
// run inside Write_Zip_Entries, so whatever they refer to must live until that call returns.
bool Sheet_Adder::Write_Package()
{
    std::vector<std::string> names;
    std::vector<Zip_Entry_Producer> producers;
    // Keeps a reference and no copy, so it may be given only texts that stay in place, such as the
    // members used here.
    const auto text_entry = [](const std::string& text)
    {
        return [&text](const Zip_Chunk_Sink& put)
        { return put(reinterpret_cast<const unsigned char*>(text.data()), static_cast<long>(text.size())); };
    };
    std::vector<char> piece(COPY_PIECE);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        const Package_Entry& entry = m_entries[i];
        names.push_back(entry.name);
        if (entry.rewritten)
        {
            producers.emplace_back(text_entry(entry.text));
            continue;
        }
        // Copies an unchanged entry from the old zip, which therefore has to stay open during the
        // write. The index is captured by value, as the loop variable is gone by the time this
        // runs.
        producers.emplace_back(
            [this, i, &piece](const Zip_Chunk_Sink& put)
            {
                if (!Goto_Zip_Entry(m_zip, static_cast<long>(i)) || unzOpenCurrentFile(m_zip) != UNZ_OK)
                {
                    Show_Sheet_Message("Missing Excel 2007-2010 Part in zip file", MESSAGE_ERROR);
                    return false;
                }
                bool good = true;
                for (;;)
                {
                    const int got = unzReadCurrentFile(m_zip, piece.data(), COPY_PIECE);
                    // A negative count is an error and 0 the end of the entry.
                    if (got < 0)
                    {
                        Show_Sheet_Message("Error Loading existing streams from Excel 2007-2010 file",
                                           MESSAGE_ERROR);
                        good = false;
                        break;
                    }
                    if (got == 0)
                        break;
                    if (!put(reinterpret_cast<const unsigned char*>(piece.data()), got))
                    {
                        good = false;
                        break;
                    }
                }
                // Closing is where the library reports a wrong checksum, so its result counts too.
                // Testing `good` avoids a second message after a failed read.
                if (unzCloseCurrentFile(m_zip) != UNZ_OK && good)
                {
                    Show_Sheet_Message("Error Loading existing streams from Excel 2007-2010 file",
                                       MESSAGE_ERROR);
                    good = false;
                }
                return good;
            });
    }
    if (!m_new_styles.empty())
    {
        names.push_back(m_styles_name);
        producers.emplace_back(text_entry(m_new_styles));
    }
    if (!m_new_strings.empty())
    {
        names.push_back(m_strings_name);
        producers.emplace_back(text_entry(m_new_strings));
    }
    for (Added_Page& page : m_pages)
    {
        names.push_back("xl/worksheets/sheet" + Number(page.number) + ".xml");
        producers.emplace_back(
            [this, &page](const Zip_Chunk_Sink& put)
            {
                // The worksheet is written straight into the zip, piece by piece. The sink refers
                // to `put`, which lasts only for this call, so it is cleared again right after.
                page.request.sink = [&put](std::string_view chunk) {
                    return put(reinterpret_cast<const unsigned char*>(chunk.data()),
                               static_cast<long>(chunk.size()));
                };
                const int done = Write_Xlsx_Worksheet(m_writing, page.request, &page.worksheet);
                page.request.sink = nullptr;
                return done == 1;
            });
    }
    for (const Added_Page& page : m_pages)
    {
        if (page.comments == 0)
            continue;
        names.push_back("xl/worksheets/_rels/sheet" + Number(page.number) + ".xml.rels");
        producers.emplace_back(text_entry(page.comment_parts.relationships));
        names.push_back("xl/drawings/vmlDrawing" + Number(page.comments) + ".vml");
        producers.emplace_back(text_entry(page.comment_parts.drawing));
        names.push_back("xl/comments" + Number(page.comments) + ".xml");
        producers.emplace_back(text_entry(page.comment_parts.comments));
    }
    // Collected when `names` is complete, because a growing vector would move the strings and
    // leave the pointers stale.
    std::vector<const char*> name_pointers;
    for (const std::string& name : names)
        name_pointers.push_back(name.c_str());
    return Write_Zip_Entries(m_path.c_str(), static_cast<int>(producers.size()), name_pointers.data(),
                             producers.data(), ADDER_DEFLATE_LEVEL) == 1;
}

// Does the whole addition in an order where each step uses what earlier ones found, and gives 1
// once the file is written, 0 after any refusal or failure.
int16_t Sheet_Adder::Run()
{
    char message[700];
    if (!File_Exists(m_path.c_str()))
    {
        std::snprintf(message, sizeof message, "Excel file %.500s not found", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_WARNING);
        return 0;
    }
    const std::size_t slash = m_path.rfind('/');
    // A bare file name is looked for in the current folder, ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : m_path.substr(0, slash);
    const std::string file = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (Detect_Sheet_File_Kind(folder.c_str(), file.c_str()) != FILE_XLSX)
    {
        std::snprintf(message, sizeof message,
                      "Cannot add sheets to %.500s, as it is not an Excel 2007-2010 file", m_path.c_str());
        Show_Sheet_Message(message, MESSAGE_WARNING);
        return 0;
    }
    if (!Choose_Pages())
        return 0;
    // Done before the question below, which depends on old_dates_found in the same write state.
    for (Added_Page& page : m_pages)
        Collect_Sheet_Style_Keys(m_writing, page.request.sheet);
    if (m_writing.old_dates_found &&
        Ask_Sheet_Question(
            "Dates and times < 1/1/1900 are illegal in Excel\nDo you want to not use date formats "
            "for these columns?",
            QUESTION_OK_CANCEL, 1) != ANSWER_OK)
        return 0;
    // Tested before the package is read, so that a file which cannot be written costs no further
    // work.
    if (!platform::CheckFileWritable(m_path, Sheet_Error_Box()))
        return 0;
    if (!Open_Package() || !Read_Relationships() || !Read_Workbook_Names())
        return 0;

    // Names and numbers of the new worksheets and their comment parts.
    std::vector<std::string> taken = m_old_names;
    long comments = m_comments_before;
    for (std::size_t k = 0; k < m_pages.size(); ++k)
    {
        Added_Page& page = m_pages[k];
        page.name = Make_Unique_Excel_Sheet_Name(page.request.sheet->page_name, taken);
        // Each new name joins the list at once, so two added pages with the same page name get
        // different worksheet names.
        taken.push_back(page.name);
        page.number = m_sheets_before + static_cast<long>(k) + 1;
    }
    // Skips the ids set aside for the pages: with rId7 the highest and two pages, 8 and 9 are
    // theirs and a new styles part gets 10.
    long next_id = m_highest_rid + static_cast<long>(m_pages.size());
    long references = 0;
    // The strings of all pages are gathered before the sort, because a string's number is its
    // place in the sorted list.
    for (Added_Page& page : m_pages)
        references += Collect_Xlsx_Strings(m_writing, page.request);
    Sort_Shared_Strings(m_writing);
    if (!Change_Styles(&next_id) || !Change_Shared_Strings(references, &next_id))
        return 0;
    for (Added_Page& page : m_pages)
    {
        if (Xlsx_Comment_Count(page.request) == 0)
            continue;
        // Pages without comments take no number and keep 0, which later means that no comment
        // parts are written for them.
        page.comments = ++comments;
        // Each worksheet number has a block of 1024 to itself: worksheet 3 starts at 3073 and
        // worksheet 4 at 4097.
        if (!Write_Xlsx_Comment_Parts(page.request, page.number, page.comments, 1024 * page.number + 1,
                                      &page.comment_parts))
            return 0;
    }
    if (!Change_Content_Types() || !Change_Workbook() || !Change_Relationships())
        return 0;
    // Gives no result to test: these properties are an extra, and the addition goes on without the
    // change.
    Change_App_Properties();
    if (!Write_Package())
        return 0;
    // Marked as saved after the write has succeeded, so a failure leaves the pages' state as it
    // was.
    for (Added_Page& page : m_pages)
        Set_Sheet_Saved(page.request.sheet, 1, 1);
    return 1;
}

} // namespace

// Looks for an old cell format with this category, font colour and fill colour. The search starts
// at 1, which leaves 0 free to mean that there is none.
int32_t Find_Existing_Style(const Xlsx_Read_State& read, uint32_t font_colour, uint32_t fill_colour,
                            int category)
{
    if (!read.colour_mode || read.xf_categories.size() < 2)
        return 0;
    // The shortest of the three lists sets the limit, so each index below is valid in all of them.
    const std::size_t count =
        std::min({read.xf_categories.size(), read.xf_font_ids.size(), read.xf_fill_ids.size()});
    for (std::size_t i = 1; i < count; ++i)
    {
        const int32_t font = read.xf_font_ids[i];
        const int32_t fill = read.xf_fill_ids[i];
        // Formats with neither a font nor a fill of their own are passed over, as these are the
        // plain ones that Change_Styles matches by category.
        if (read.xf_categories[i] != category || (font <= 0 && fill <= 0))
            continue;
        // A negative position turns into a huge number in the cast and so fails the range test.
        const bool font_fits =
            static_cast<std::size_t>(font) < read.font_colours.size() &&
            read.font_colours[static_cast<std::size_t>(font)] == static_cast<int32_t>(font_colour);
        const bool fill_fits =
            static_cast<std::size_t>(fill) < read.fill_colours.size() &&
            read.fill_colours[static_cast<std::size_t>(fill)] == static_cast<int32_t>(fill_colour);
        if (font_fits && fill_fits)
            return static_cast<int32_t>(i);
    }
    return 0;
}

std::string Make_Unique_Excel_Sheet_Name(const char* page_name, const std::vector<std::string>& taken)
{
    const std::string base = Xlsx_Sheet_Names({page_name ? page_name : ""}).front();
    // Excel takes names that differ only in case as the same, so the comparison ignores ASCII
    // case.
    const auto is_taken = [&taken](const std::string& name)
    {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::string& old) { return Same_Name(old, name); });
    };
    std::string name = base;
    // Each try starts again from the base name: with "Data" taken the next are "Data(2)" and
    // "Data(3)", not "Data(2)(3)".
    for (long copy = 2; copy <= 999 && is_taken(name); ++copy)
    {
        const std::string suffix = "(" + Number(copy) + ")";
        // The first characters of the name that leave room for the suffix within 31.
        std::size_t cut = 0;
        std::size_t characters = 0;
        // The suffix counts towards the 31 characters, leaving 28 for the name with "(2)" and 27
        // with "(10)".
        const std::size_t room = static_cast<std::size_t>(MAX_EXCEL_SHEET_NAME) - suffix.size();
        while (cut < base.size())
        {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the limit is
            // in characters and the cut falls between two of them.
            if ((static_cast<unsigned char>(base[cut]) & 0xC0) != 0x80)
            {
                if (characters == room)
                    break;
                ++characters;
            }
            ++cut;
        }
        name = base.substr(0, cut) + suffix;
    }
    return name;
}

// The entry for callers: refuses a dead book, an empty path or a current page that is out of range
// or not live, each with 0 and no message. The current page is marked busy while the pages are
// added.
int16_t Add_Sheets_To_Xlsx(Book* book, const char* path, int16_t all_pages, int16_t choose_pages,
                           const int16_t* chosen)
{
    if (!Is_Live_Book(book) || !path || !*path || book->current_page < 0 ||
        book->current_page >= book->page_count || !Is_Live_Sheet(book->pages[book->current_page]))
        return 0;
    Sheet* current = book->pages[book->current_page];
    const int16_t busy = current->busy;
    current->busy = 1;
    int16_t added = 0;
    // Running out of memory in any step ends up here. The adder is destroyed on the way out, so
    // the zip is closed before the report is made.
    try
    {
        Sheet_Adder adder(book, path, all_pages, choose_pages, chosen);
        added = adder.Run();
    }
    catch (const std::bad_alloc&)
    {
        Report_Memory_Failure();
        added = 0;
    }
    // Clears what the file work may have left, so that later code does not take it for an error of
    // its own.
    errno = 0;
    if (Is_Live_Sheet(current))
        current->busy = busy;
    return added;
}
