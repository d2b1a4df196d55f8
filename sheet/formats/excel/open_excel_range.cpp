/*
 * Looks through the open sheets for one whose source range overlaps a range about to be read from
 * the same worksheet. The wanted range and the names are taken apart once; the source of each
 * candidate sheet is then brought into the same parts, file, worksheet and range, from its DDE
 * link or from what is stored in the sheet. Names are compared first, without regard to case, and
 * ranges are parsed and tested only when the names agree.
 */
#include "sheet/formats/excel/open_excel_range.h"

#include "sheet/files/file_type_codes.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace
{

// Both corners belong to the range. Rows stand before columns.
struct Cell_Range
{
    int32_t first_row = 0;
    int32_t first_column = 0;
    int32_t last_row = 0;
    int32_t last_column = 0;
};

// The two cells of a range text; false when either is no cell id.
bool Parse_Range(int style, const std::string& text, Cell_Range* range)
{
    std::string first;
    std::string last;
    if (style == 1)
    {
        // A1:C10 is cut at the colon; a lone cell such as B2 serves as both corners.
        const std::size_t colon = text.find(':');
        first = text.substr(0, colon);
        last = colon == std::string::npos ? first : text.substr(colon + 1);
    }
    else
    {
        // A1..C10 is cut before its first dot and after its last, which gives A1 and C10.
        const std::size_t dot = text.find('.');
        const std::size_t last_dot = text.rfind('.');
        first = text.substr(0, dot);
        last = dot == std::string::npos ? first : text.substr(last_dot + 1);
    }
    // The cell parser takes a writable buffer, so it is handed copies.
    std::string a = first;
    std::string b = last;
    return Parse_DDE_Cell_Id(style == 1, &range->first_row, &range->first_column, a.data()) == 1 &&
           Parse_DDE_Cell_Id(style == 1, &range->last_row, &range->last_column, b.data()) == 1;
}

bool Overlap(const Cell_Range& a, const Cell_Range& b)
{
    // The ends are inclusive: rows 1 to 10 and 10 to 12 share row 10. The test counts on the first
    // corner not lying beyond the last.
    return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_column <= b.last_column &&
           b.first_column <= a.last_column;
}

} // namespace

Toolkit_Window Find_Open_Excel_Range(const Sheet* skip, int style, const char* file,
                                     const char* book_and_sheet, const char* range)
{
    if (!book_and_sheet || !range)
        return nullptr;
    Cell_Range wanted;
    if (!Parse_Range(style, range, &wanted))
        return nullptr;
    const std::string given = book_and_sheet;
    std::string book;
    std::string worksheet = given;
    // [Book1.xls]Sheet1 gives the book Book1.xls and the worksheet Sheet1. Without a closed
    // bracket the book stays empty and the whole text is taken as the worksheet.
    if (style == 1 && !given.empty() && given[0] == '[')
    {
        const std::size_t close = given.find(']');
        if (close != std::string::npos)
        {
            book = given.substr(1, close - 1);
            worksheet = given.substr(close + 1);
        }
    }
    // Open sheets are numbered from 1, and the first null ends the search.
    for (int n = 1; Sheet* sheet = Get_Open_Sheet(n); ++n)
    {
        if (sheet == skip || !Is_Live_Sheet(sheet) || sheet->closing ||
            (!Is_Spreadsheet_Source(sheet) && sheet->file_type != FILE_DDE_LINK))
            continue;
        std::string source_file;
        std::string source_sheet;
        std::string source_range;
        if (sheet->file_type == FILE_DDE_LINK)
        {
            // A linked sheet names its source in its link: "[book]sheet" and the item's range.
            const std::string topic = sheet->link_topic;
            const std::size_t close = topic.find(']');
            source_file = close != std::string::npos && !topic.empty() && topic[0] == '['
                              ? topic.substr(1, close - 1)
                              : std::string();
            source_sheet = close != std::string::npos ? topic.substr(close + 1) : topic;
            source_range = sheet->link_item;
            // In this style anything up to a colon stands in front of the range: A:A1..C10 leaves
            // A1..C10.
            if (style == 0)
            {
                const std::size_t colon = source_range.find(':');
                if (colon != std::string::npos)
                    source_range = source_range.substr(colon + 1);
            }
        }
        else
        {
            char name[PATH_SIZE * 2];
            Get_Sheet_File_Name(sheet, name, sizeof name);
            source_file = name;
            source_sheet = sheet->source_worksheet;
            source_range = sheet->source_range;
        }
        if (file)
        {
            // For a linked sheet source_file is only the book name from its topic, so the link's
            // path is tried as well; one match is enough.
            if (strcasecmp(file, source_file.c_str()) != 0 && strcasecmp(file, sheet->link_path) != 0)
                continue;
        }
        else if (style == 1)
        {
            // Only a book name is known here, so the folder is cut off the source: /data/Book1.xls
            // is compared as Book1.xls.
            const std::size_t slash = source_file.find_last_of('/');
            const std::string tail = slash == std::string::npos ? source_file : source_file.substr(slash + 1);
            if (strcasecmp(book.c_str(), tail.c_str()) != 0)
                continue;
        }
        if (strcasecmp(worksheet.c_str(), source_sheet.c_str()) != 0)
            continue;
        Cell_Range open;
        // The sheets the readers made keep their range as "A1:C10".
        const int stored_style = sheet->file_type == FILE_DDE_LINK ? style : 1;
        // A stored range that cannot be parsed counts as no overlap, and the search goes on with
        // the next sheet.
        if (Parse_Range(stored_style, source_range, &open) && Overlap(wanted, open))
            return sheet->window;
    }
    return nullptr;
}
