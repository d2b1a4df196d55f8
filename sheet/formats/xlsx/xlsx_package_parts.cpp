/*
 * Makes the parts of an xlsx package that surround the worksheets: content types, relationships,
 * properties, workbook, styles, theme and shared strings. Most functions turn their arguments
 * straight into text, while the string and style functions work on the Xlsx_Write_State they are
 * given. Collect_Xlsx_Strings has to run for the worksheets before the shared strings are written,
 * because that step sorts the list if needed and writes it as it then stands. Parts refer to each
 * other by number, so sheet i is rId i and sheet{i}.xml in each part that names it.
 */
#include "sheet/formats/xlsx/xlsx_package_parts.h"

#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/xlsx/xlsx_elements.h"
#include "sheet/formats/xlsx/xlsx_worksheet_part.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

// The order is the index of each part. More names than XLSX_FIRST_WORKSHEET would not compile, and
// fewer would leave null pointers at the end, so the constant and the list change together.
const char* const XLSX_PART_NAMES[XLSX_FIRST_WORKSHEET] = {
    "[Content_Types].xml",  "_rels/.rels",   "docProps/app.xml", "docProps/core.xml",
    "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",  "xl/_rels/workbook.xml.rels",
    "xl/theme/theme1.xml",
};

namespace
{

// The common beginning of the content types below; the functions copy it into a std::string so
// that the endings can be joined with +.
constexpr const char* OFFICE_TYPES = "application/vnd.openxmlformats-officedocument.";

// Returns a std::string so that numbers can be joined into the longer literals with +.
std::string Number(long value)
{
    return std::to_string(value);
}

// The first `limit` characters of a UTF-8 text.
std::string Cut_Characters(const std::string& text, std::size_t limit)
{
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are passed over, so the cut falls just
    // before the first byte of a character and never inside one. With limit 2, a two-byte letter
    // followed by "ab" is cut after three bytes, before the b.
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == limit)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

// Counts by the same rule as Cut_Characters, so that a length found here can be taken off a limit
// given there.
std::size_t Character_Count(const std::string& text)
{
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

// Excel compares sheet names without regard to ASCII case.
bool Same_Sheet_Name(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          // Only a to z are folded, 'a' (97) to 'A' (65); the bytes of other UTF-8
                          // characters compare exactly, so accented letters that differ in case
                          // count as different names.
                          const auto fold = [](char c)
                          { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
                          return fold(x) == fold(y);
                      });
}

// The cells' style numbers are positions in the cellXfs list written here, so the order of its
// entries is fixed: the default format, one entry for each category, then one for each style key
// when `coloured`. Each count attribute has to match the number of entries that follow it.
std::string Styles_Text(const Xlsx_Write_State& state, bool coloured)
{
    std::string out = XLSX_XML_DECLARATION;
    out += std::string("<styleSheet xmlns=\"") + XLSX_MAIN_NAMESPACE + "\"><numFmts count=\"8\">";
    // The fixed-decimal categories without a built-in format: 1 and 3 to 9 decimals.
    int id = 164;
    // Ids run from 164 in list order: 1 decimal is 164, 3 decimals 165, 9 decimals 171.
    // Xlsx_Number_Format_Id holds the same numbers, and numFmts announces eight entries, so a
    // change to this list touches all three.
    for (const int decimals : {1, 3, 4, 5, 6, 7, 8, 9})
        Format_Number_Format_Xml(out, id++, decimals);
    out += "</numFmts>";

    std::vector<uint32_t> fonts;
    std::vector<uint32_t> fills;
    const std::vector<Style_Key>& keys = state.style_keys;
    if (coloured)
    {
        for (const Style_Key& key : keys)
        {
            // Colour 0 stands for no colour of its own and gets no entry; `position` below sends
            // it to the default font or fill.
            if (key.font_colour)
                fonts.push_back(key.font_colour);
            if (key.fill_colour)
                fills.push_back(key.fill_colour);
        }
        // Sorting serves both steps that follow: unique drops only neighbouring duplicates, and
        // the binary search in `position` needs an ordered list.
        std::sort(fonts.begin(), fonts.end());
        fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
        std::sort(fills.begin(), fills.end());
        fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
    }
    // Font 0 is the default and font 1 a small Tahoma, so the coloured fonts begin at 2.
    out += "<fonts count=\"" + Number(2 + static_cast<long>(fonts.size())) +
           "\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme "
           "val=\"minor\"/></font><font><sz val=\"8\"/><color indexed=\"81\"/><name val=\"Tahoma\"/><family "
           "val=\"2\"/></font>";
    for (const uint32_t colour : fonts)
        Format_Font_Xml(out, colour);
    // The first two fills are the ones Excel expects at 0 and 1, none and gray125; coloured fills
    // begin at 2.
    out += "</fonts><fills count=\"" + Number(2 + static_cast<long>(fills.size())) +
           "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill>";
    for (const uint32_t colour : fills)
        Format_Fill_Xml(out, colour);
    out += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>";
    // BASE_STYLE_COUNT has to equal the entries written without colours: the default one and those
    // of categories 0 to STYLE_DATE_TIME.
    const long xf_count = BASE_STYLE_COUNT + (coloured ? static_cast<long>(keys.size()) : 0);
    out += "<cellXfs count=\"" + Number(xf_count) + "\">";
    Format_Cell_Format_Xml(out, 0, 0, 0, false, false);
    // Category c lands at position c + 1, since the default format takes position 0.
    for (int category = 0; category <= STYLE_DATE_TIME; ++category)
        Format_Cell_Format_Xml(out, Xlsx_Number_Format_Id(category), 0, 0, true, false);
    if (coloured)
    {
        // Turns a colour into its fontId or fillId. With fills 9, 5 and 9 the list is 5, 9, so
        // colour 9 is at index 1 and gets fillId 3.
        const auto position = [](const std::vector<uint32_t>& list, uint32_t colour) -> long
        {
            if (colour == 0)
                return 0;
            return 2 + static_cast<long>(std::lower_bound(list.begin(), list.end(), colour) - list.begin());
        };
        // Key i becomes entry BASE_STYLE_COUNT + i, so the keys must be in their final order
        // before this runs; Xlsx_Styles sorts them first.
        for (const Style_Key& key : keys)
            Format_Cell_Format_Xml(out, Xlsx_Number_Format_Id(key.category), position(fonts, key.font_colour),
                                   position(fills, key.fill_colour), true, true);
    }
    out += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles>"
           "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
           "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return out;
}

// Adds the texts of a text column to the list and raises `count` by the cells that show one. Empty
// and null texts count for nothing.
void Count_Text_Cells(Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request, Column* column,
                      long* count)
{
    Sheet* sheet = request.sheet;
    const Cell_Node* node = column->value_first;
    // Cells that share one text are listed once: the list does not grow with the rows of a
    // column of repeated texts.
    const char* last = nullptr;
    // Cells are a linked list, so node and row advance together, also for a row the mask leaves
    // out. The walk stops at the shortest of the list, the sheet's rows and the column's values.
    for (int32_t row = 0; node && row < sheet->row_count && row < column->value_count;
         ++row, node = node->next)
    {
        if (request.row_mask && !request.row_mask[row])
            continue;
        if (node->value.text && node->value.text[0])
        {
            // Compares pointers, not characters, and only with the last text met: cells pointing
            // at p, p, q, p add p, q and p, while the count rises by 4.
            if (node->value.text != last)
                Add_Shared_String(state, node->value.text);
            last = node->value.text;
            ++*count;
        }
    }
}

// Labels and a table's margin label of a factor written by label; the cells that use them.
void Count_Label_Cells(Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request, Column* column,
                       long* count)
{
    Sheet* sheet = request.sheet;
    // The list points at the labels' own texts, which outlive the write: no copies.
    std::vector<bool> kept;
    // A negative label count would become an enormous size in the cast, hence the max with 0.
    kept.reserve(static_cast<std::size_t>(std::max(column->nlabels, 0)));
    const Cell_Node* label = column->labels;
    for (int32_t i = 0; label && i < column->nlabels; ++i, label = label->next)
    {
        const char* text = label->value.text;
        // An empty label gets its place too, so that kept[level - 1] belongs to that level in the
        // loop below. Labels are listed here without regard to the rows that use them.
        kept.push_back(text && *text);
        if (text && *text)
            Add_Shared_String(state, text);
    }
    // The margin label needs a table, a margin level in this column and a name that is not empty;
    // without all three the cells of that level are not counted.
    const bool margin = sheet->sheet_type == SHEET_TABLE && Has_Margin_Level(column) && sheet->margin_name[0];
    if (margin)
        Add_Shared_String(state, sheet->margin_name);
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < sheet->row_count && row < column->value_count;
         ++row, node = node->next)
    {
        if (request.row_mask && !request.row_mask[row])
            continue;
        const double v = node->value.number;
        // Written as a negated range so that a NaN, which fails both comparisons, is skipped
        // before the cast to an integer.
        if (!(v > 0 && v < column->nlevels + 2))
            continue;
        const auto level = static_cast<std::size_t>(v);
        // With 3 levels, 4 is the margin level and 1 to 3 look up their label. A level without a
        // label, or with an empty one, adds nothing, and a value such as 0.5 becomes level 0 and
        // is passed over.
        if (level == static_cast<std::size_t>(column->nlevels) + 1)
            *count += margin ? 1 : 0;
        else if (column->nlabels > 0 && level >= 1 && level <= kept.size() && kept[level - 1])
            ++*count;
    }
}

// The shared-strings part into `out`, whole; or, with a sink, handed to it in pieces as it is
// made, `out` being the room of a piece (so that a large list is never held whole, nor its text
// grown). false when the sink refuses a piece.
constexpr std::size_t STRINGS_PIECE = 1 << 14;

bool Shared_Strings_Text(Xlsx_Write_State& state, long reference_count, std::string& out,
                         const std::function<bool(std::string_view)>* sink)
{
    // Has to come before the size is taken and before the first entry is written: entry i is
    // written i-th, so the order of the list decides the index of each text.
    if (!state.strings_sorted)
        Sort_Shared_Strings(state);
    const long unique = static_cast<long>(state.shared_strings.size());
    out.clear();
    // A piece is handed over once it reaches 16384 bytes, so an entry that crosses that mark
    // usually still fits in the second half; only a very long one makes the string grow.
    if (sink)
        out.reserve(2 * STRINGS_PIECE);
    out += XLSX_XML_DECLARATION;
    out += std::string("<sst xmlns=\"") + XLSX_MAIN_NAMESPACE + "\" count=\"" + Number(reference_count) +
           "\" uniqueCount=\"" + Number(unique) + "\">";
    for (long i = 0; i < unique; ++i)
    {
        Format_Shared_String_Entry(state, out, i);
        // Tested between entries, so a piece never ends inside one and may be longer than
        // STRINGS_PIECE.
        if (sink && out.size() >= STRINGS_PIECE)
        {
            if (!(*sink)(out))
                return false;
            out.clear();
        }
    }
    out += "</sst>";
    // The last piece carries the closing tag and whatever is left below the limit. Without a sink
    // the whole text stays in `out` and the result is true.
    return !sink || (*sink)(out);
}

// The theme part: the program's own rendering of the standard Office theme of Excel 2007.
constexpr const char* THEME_TEXT =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
    "<a:themeElements>"
    "<a:clrScheme name=\"Office\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3>"
    "<a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5>"
    "<a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
    "<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme>"
    "<a:fontScheme name=\"Office\">"
    "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
    "</a:fontScheme>"
    "<a:fmtScheme name=\"Office\">"
    "<a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/><a:satMod "
    "val=\"300000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"35000\"><a:schemeClr val=\"phClr\"><a:tint val=\"37000\"/><a:satMod "
    "val=\"300000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:tint val=\"15000\"/><a:satMod "
    "val=\"350000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"1\"/></a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"51000\"/><a:satMod "
    "val=\"130000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"80000\"><a:schemeClr val=\"phClr\"><a:shade val=\"93000\"/><a:satMod "
    "val=\"130000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/><a:satMod "
    "val=\"135000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"0\"/></a:gradFill>"
    "</a:fillStyleLst>"
    "<a:lnStyleLst>"
    "<a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr "
    "val=\"phClr\"><a:shade val=\"95000\"/>"
    "<a:satMod val=\"105000\"/></a:schemeClr></a:solidFill><a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr "
    "val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr "
    "val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "</a:lnStyleLst>"
    "<a:effectStyleLst>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" "
    "rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha "
    "val=\"38000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" "
    "rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha "
    "val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" "
    "rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha "
    "val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "</a:effectStyleLst>"
    "<a:bgFillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"40000\"/><a:satMod "
    "val=\"350000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"20000\"/><a:satMod "
    "val=\"255000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" "
    "b=\"180000\"/></a:path></a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"80000\"/><a:satMod "
    "val=\"300000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"30000\"/><a:satMod "
    "val=\"200000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" "
    "b=\"50000\"/></a:path></a:gradFill>"
    "</a:bgFillStyleLst>"
    "</a:fmtScheme>"
    "</a:themeElements>"
    "<a:objectDefaults/><a:extraClrSchemeLst/>"
    "</a:theme>";

} // namespace

// Gives each page a legal sheet name, in the order of the pages, no two equal under
// Same_Sheet_Name. The pages "Data", "data" and "DATA" become "Data", "data (2)" and "DATA (3)".
std::vector<std::string> Xlsx_Sheet_Names(const std::vector<std::string>& page_names)
{
    std::vector<std::string> names;
    for (const std::string& page : page_names)
    {
        // Four bytes for each character, the longest a UTF-8 character can be, with some bytes
        // over for the terminator; the name is then changed in place.
        char legal[4 * MAX_EXCEL_SHEET_NAME + 16] = {};
        std::snprintf(legal, sizeof legal, "%s", Cut_Characters(page, MAX_EXCEL_SHEET_NAME).c_str());
        Make_Excel_Sheet_Name(legal);
        const std::string base = legal;
        std::string name = base;
        for (long copy = 2;; ++copy)
        {
            // Each candidate is checked against all names given out so far, so a page really
            // called "Data (2)" also blocks that suffix for later pages.
            const bool taken =
                std::any_of(names.begin(), names.end(),
                            [&](const std::string& other) { return Same_Sheet_Name(other, name); });
            if (!taken)
                break;
            const std::string suffix = " (" + Number(copy) + ")";
            // The suffix always starts from `base`, so suffixes do not pile up, and the base gives
            // way to it: with a limit of 31, " (2)" leaves 27 characters of the base and " (10)"
            // leaves 26.
            name = Cut_Characters(base, MAX_EXCEL_SHEET_NAME - Character_Count(suffix)) + suffix;
        }
        names.push_back(name);
    }
    return names;
}

// Puts the texts one worksheet needs into the shared list and returns how many of its cells refer
// to them, repeats included. That is the kind of number the shared-strings functions take as
// `reference_count`, whereas the unique count comes from the list itself.
long Collect_Xlsx_Strings(Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request)
{
    if (!Is_Live_Sheet(request.sheet))
        return 0;
    std::vector<Column*> columns = Xlsx_Written_Columns(request);
    // Columns beyond the limit of the format are dropped, so their texts do not enter the list
    // either.
    if (columns.size() > static_cast<std::size_t>(XLSX_MAX_COLUMNS))
        columns.resize(XLSX_MAX_COLUMNS);
    long count = 0;
    for (Column* column : columns)
    {
        // The heading counts only if the column has a name and Add_Pooled_String reports success.
        if (column->name[0] && Add_Pooled_String(state, Xlsx_Heading_Text(column)))
            ++count;
        if (request.extra_row && column->description[0])
        {
            Add_Shared_String(state, column->description);
            ++count;
        }
        // Columns of other types add no texts from their cells, only their heading and
        // description.
        if (column->column_type == COLUMN_TEXT || column->column_type == COLUMN_UNIT_TEXT ||
            column->column_type == COLUMN_LONG_TEXT)
            Count_Text_Cells(state, request, column, &count);
        else if (column->column_type == COLUMN_FACTOR)
            Count_Label_Cells(state, request, column, &count);
    }
    return count;
}

std::string Xlsx_Content_Types(long sheets, long comment_parts)
{
    std::string out = XLSX_XML_DECLARATION;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    const std::string office = OFFICE_TYPES;
    Format_Override_Xml(out, "/xl/theme/theme1.xml", office + "theme+xml");
    Format_Override_Xml(out, "/xl/styles.xml", office + "spreadsheetml.styles+xml");
    // A Default applies to every part with that extension; the parts that need a more exact type
    // than application/xml are named one by one in an Override.
    Format_Default_Xml(out, "rels", "application/vnd.openxmlformats-package.relationships+xml");
    Format_Default_Xml(out, "xml", "application/xml");
    Format_Override_Xml(out, "/xl/workbook.xml", office + "spreadsheetml.sheet.main+xml");
    Format_Override_Xml(out, "/docProps/app.xml", office + "extended-properties+xml");
    Format_Override_Xml(out, "/xl/sharedStrings.xml", office + "spreadsheetml.sharedStrings+xml");
    Format_Override_Xml(out, "/docProps/core.xml",
                        "application/vnd.openxmlformats-package.core-properties+xml");
    // The numbers start at 1 and match the targets in Xlsx_Workbook_Relationships.
    for (long i = 1; i <= sheets; ++i)
        Format_Override_Xml(out, "/xl/worksheets/sheet" + Number(i) + ".xml",
                            office + "spreadsheetml.worksheet+xml");
    out += Xlsx_Comment_Content_Types(comment_parts);
    out += "</Types>";
    return out;
}

// Returns bare elements without a root, to be put inside a Types element. With no comment parts
// the result is empty, so the vml extension is not declared.
std::string Xlsx_Comment_Content_Types(long comment_parts)
{
    std::string out;
    if (comment_parts < 1)
        return out;
    const std::string office = OFFICE_TYPES;
    // One entry covers every drawing by its extension, while each comments part ends in .xml and
    // needs an Override of its own.
    Format_Default_Xml(out, "vml", office + "vmlDrawing");
    for (long k = 1; k <= comment_parts; ++k)
        Format_Override_Xml(out, "/xl/comments" + Number(k) + ".xml", office + "spreadsheetml.comments+xml");
    return out;
}

std::string Xlsx_Package_Relationships()
{
    std::string out = XLSX_XML_DECLARATION;
    out += std::string("<Relationships xmlns=\"") + XLSX_RELATIONSHIPS_NAMESPACE + "\">";
    const std::string document = XLSX_DOCUMENT_NAMESPACE;
    // The targets are relative to the root of the package. Ids need only be unique here, so their
    // falling order has no effect.
    Format_Relationship_Xml(out, 3, document + "/extended-properties", "docProps/app.xml");
    Format_Relationship_Xml(
        out, 2, "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "docProps/core.xml");
    Format_Relationship_Xml(out, 1, document + "/officeDocument", "xl/workbook.xml");
    out += "</Relationships>";
    return out;
}

std::string Xlsx_App_Properties(const std::vector<std::string>& sheet_names)
{
    // Written twice, as the number of worksheets and as the size of the title list; the second
    // must equal the number of titles added in the loop.
    const long n = static_cast<long>(sheet_names.size());
    std::string out = XLSX_XML_DECLARATION;
    out +=
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
        "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
        "</vt:variant><vt:variant><vt:i4>" +
        Number(n) + "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" +
        Number(n) + "\" baseType=\"lpstr\">";
    for (const std::string& name : sheet_names)
        Format_Title_Xml(out, name);
    out += "</vt:vector></TitlesOfParts><Company>Halcyr</Company><LinksUpToDate>false</LinksUpToDate>"
           "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</"
           "AppVersion>"
           "</Properties>";
    return out;
}

std::string Xlsx_Core_Properties(std::time_t now)
{
    std::tm utc{};
    // UTC, because the stamp ends in Z. tm_year counts from 1900 and tm_mon from 0, hence the
    // additions: a time of 0 gives 1970-01-01T00:00:00Z. Created and modified get the same stamp.
    gmtime_r(&now, &utc);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string out = XLSX_XML_DECLARATION;
    out += "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator>QuarNel</dc:creator><cp:lastModifiedBy>QuarNel</cp:lastModifiedBy>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    out += stamp;
    out += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    out += stamp;
    out += "</dcterms:modified></cp:coreProperties>";
    return out;
}

int Write_Xlsx_Shared_Strings(Xlsx_Write_State& state, long reference_count,
                              const std::function<bool(std::string_view)>& sink)
{
    // Running out of memory is reported like a refusal by the sink, with 0. Pieces handed over
    // before that are not taken back, so the caller must treat the part as incomplete.
    try
    {
        std::string room;
        return Shared_Strings_Text(state, reference_count, room, &sink) ? 1 : 0;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

std::string Xlsx_Shared_Strings(Xlsx_Write_State& state, long reference_count)
{
    std::string out;
    // Without a sink nothing can refuse the text, so the result is not looked at. A failed
    // allocation is not caught here and reaches the caller.
    Shared_Strings_Text(state, reference_count, out, nullptr);
    return out;
}

std::string Xlsx_Styles(Xlsx_Write_State& state)
{
    if (state.colours_used)
    {
        try
        {
            // Must come before the text, which numbers the coloured styles by their place in the
            // sorted list.
            Sort_Style_Keys(state);
            return Styles_Text(state, true);
        }
        catch (const std::bad_alloc&)
        {
            // The plain part written instead has no entries for the style keys. Clearing the flag
            // in the shared state tells later users of it that coloured style numbers no longer
            // exist.
            state.colours_used = 0;
        }
    }
    return Styles_Text(state, false);
}

std::string Xlsx_Workbook(const std::vector<std::string>& sheet_names)
{
    std::string out = XLSX_XML_DECLARATION;
    out += std::string("<workbook xmlns=\"") + XLSX_MAIN_NAMESPACE + "\" xmlns:r=\"" +
           XLSX_DOCUMENT_NAMESPACE +
           "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
           "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"192\" "
           "yWindow=\"132\" "
           "windowWidth=\"12240\" windowHeight=\"5868\"/></bookViews><sheets>";
    // The sheet id and the relationship id are the same number, from 1 in the order of the names;
    // Xlsx_Workbook_Relationships gives sheet i the same rId.
    long id = 1;
    for (const std::string& name : sheet_names)
    {
        Format_Sheet_Xml(out, name, id, id);
        ++id;
    }
    out += "</sheets><calcPr calcId=\"124519\"/></workbook>";
    return out;
}

std::string Xlsx_Workbook_Relationships(long sheets)
{
    std::string out = XLSX_XML_DECLARATION;
    out += std::string("<Relationships xmlns=\"") + XLSX_RELATIONSHIPS_NAMESPACE + "\">";
    const std::string document = XLSX_DOCUMENT_NAMESPACE;
    // The worksheets take ids 1 to `sheets`, so the other parts follow them: with 3 sheets the
    // theme is rId4, the styles rId5 and the shared strings rId6.
    Format_Relationship_Xml(out, sheets + 1, document + "/theme", "theme/theme1.xml");
    Format_Relationship_Xml(out, sheets + 2, document + "/styles", "styles.xml");
    Format_Relationship_Xml(out, sheets + 3, document + "/sharedStrings", "sharedStrings.xml");
    for (long i = 1; i <= sheets; ++i)
        Format_Relationship_Xml(out, i, document + "/worksheet", "worksheets/sheet" + Number(i) + ".xml");
    out += "</Relationships>";
    return out;
}

std::string Xlsx_Theme()
{
    // The declaration is made a std::string first, since two char pointers cannot be joined with
    // +.
    return std::string(XLSX_XML_DECLARATION) + THEME_TEXT;
}

int Xlsx_Number_Format_Id(int category)
{
    // Indexed by category. Categories 0 to 9 are the number of decimals: 0 and 2 use the built-in
    // formats 1 and 2, the others the ids 164 to 171 that Styles_Text defines. The last three are
    // built-in ids as well and need no numFmt entry.
    static constexpr int IDS[] = {1, 164, 2, 165, 166, 167, 168, 169, 170, 171, 15, 18, 22};
    // A category outside the table gets 0, the general format, instead of reading past the array;
    // the table needs an entry for each category up to STYLE_DATE_TIME.
    if (category < 0 || category > STYLE_DATE_TIME)
        return 0;
    return IDS[category];
}
