// The workbook part and its relationships: the worksheets and their parts, the named ranges,
// the date system.

#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{

// Turns the events of an XML parser into three lists: the worksheets, one link per worksheet, and
// the named ranges. The workbook part has to be read first, because it fills the lists that the
// relationships are then matched against by id. Worksheets and links are added and erased in
// pairs, so one index serves both, and a named range refers to its worksheet by that same index.
// Progress and failure live in the shared read state: once its error flag is set, the handlers
// ignore what follows. Point_Xlsx_Selection runs after the lists change length.
constexpr std::size_t ENTRY_NAME_LENGTH = 60;
// Bytes kept of one defined name's text; whatever comes after them is dropped.
constexpr std::size_t DEFINED_TEXT_LIMIT = 500;
// Ends the warnings about missing worksheets after 20 different names, so a broken workbook can't
// flood the user.
constexpr std::size_t REPORTED_SHEETS = 20;

// A name cut to 60 bytes without splitting a character.
void Copy_Entry_Name(char* out, const char* name)
{
    // The buffer needs room for ENTRY_NAME_LENGTH bytes and the closing zero, 61 in all.
    const std::size_t length = Utf8_Cut(name, std::strlen(name), ENTRY_NAME_LENGTH);
    std::memcpy(out, name, length);
    out[length] = '\0';
}

// Takes the number the text begins with and ignores what follows it, so "12abc" gives 12. On null
// or on text without a leading number it returns false and leaves *value as it was.
bool Read_Integer(const char* text, long long* value)
{
    if (!text)
        return false;
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    *value = number;
    return true;
}

// Records a broken nesting rule without leaving the caller: the rest of the current handler still
// runs, and the next one stops at its error test. The flag is only ever set here, so an earlier
// error stays.
void Require(Xlsx_Read_State& s, bool flag)
{
    if (!flag)
        s.error = true;
}

void Start_Sheets(Xlsx_Read_State& s)
{
    Require(s, s.in_workbook);
    s.in_sheets = true;
    Excel_Import_Selection* selection = Get_Xlsx_Selection();
    // The user's options are copied in only when the selection is first made. A selection that
    // already exists keeps its own settings, and just its lists are emptied below.
    if (!selection)
    {
        selection = Make_Xlsx_Selection();
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        selection->sort_levels = options->sort_levels;
        selection->suggest_factor_conversion = options->suggest_factor_conversion;
        selection->text_conversion = options->text_conversion;
    }
    // The three lists are emptied together, since their entries refer to each other by index.
    Xlsx_Worksheets().clear();
    Xlsx_Named_Ranges().clear();
    Xlsx_Sheet_Links().clear();
    selection->chosen_list_size = 0;
    Point_Xlsx_Selection();
}

// Adds one worksheet and its link. An element without a name or a readable sheet id is passed over
// without an error and leaves both lists unchanged.
void Start_Sheet(Xlsx_Read_State& s, const char** attributes)
{
    Require(s, s.in_sheets);
    const char* name = Xml_Attribute(attributes, "name");
    long long sheet_id = 0;
    const bool has_id = Read_Integer(Xml_Attribute(attributes, "sheetid"), &sheet_id);
    if (!name || !has_id)
        return;
    Worksheet_Entry entry{};
    Copy_Entry_Name(entry.name, name);
    // A provisional ordinal from the sheet id; Workbook_Rels_End_Body replaces it with the
    // position in the list. The clamp keeps an oversized id within 32 bits.
    entry.ordinal = static_cast<int32_t>(std::clamp<long long>(sheet_id - 1, INT32_MIN, INT32_MAX));
    entry.stream_position = 0;
    Xlsx_Sheet_Link link;
    const char* id = nullptr;
    // The relationship id is told from other attributes by its prefix: "r:id" has a colon and the
    // local name "id". Any prefix will do, because a file may choose its own.
    for (const char** a = attributes; a[0]; a += 2)
        if (std::strchr(a[0], ':') && Xml_Name_Is(Xml_Local_Name(a[0]), "id"))
            id = a[1];
    // The id is cut to 16 bytes here and again when the relationships are read, so that both sides
    // of the comparison are cut alike. Without an id the usual pattern is assumed: sheet id 3
    // becomes "rId3".
    if (id)
        link.relationship_id.assign(id, std::min<std::size_t>(std::strlen(id), 16));
    else
        link.relationship_id = "rId" + std::to_string(sheet_id);
    // The two pushes belong together; a worksheet without its link would shift the pairing of the
    // entries after it.
    Xlsx_Worksheets().push_back(entry);
    Xlsx_Sheet_Links().push_back(std::move(link));
    Point_Xlsx_Selection();
}

// The worksheet part of a reference text, its doubled apostrophes made single; false when the
// text has none.
bool Reference_Sheet(const std::string& text, std::string* sheet, std::size_t* rest)
{
    // For "'Bob''s data'!$A$1:$B$9" the last apostrophe ends the name, the doubled one inside
    // becomes single, and *rest points at the '!'. The unquoted branch below also leaves *rest at
    // the '!', so the caller can treat both forms alike.
    if (!text.empty() && text[0] == '\'')
    {
        const std::size_t last = text.rfind('\'');
        if (last == 0)
            return false;
        sheet->clear();
        for (std::size_t i = 1; i < last; ++i)
        {
            sheet->push_back(text[i]);
            if (text[i] == '\'' && i + 1 < last && text[i + 1] == '\'')
                ++i;
        }
        *rest = last + 1;
        return true;
    }
    const std::size_t bang = text.find('!');
    if (bang == std::string::npos)
        return false;
    // A formula or a constant names no worksheet: an unquoted name holds none of these.
    if (text.find_first_of("()+-*/&,=<>^\" ") < bang)
        return false;
    *sheet = text.substr(0, bang);
    *rest = bang;
    return true;
}

// A range without '!' and '$'. Whole columns ("A:C") take every row and whole rows ("2:9")
// every column.
bool Read_Reference_Range(const std::string& text, Named_Range_Entry* entry)
{
    std::string range;
    for (char c : text)
        if (c != '!' && c != '$')
            range.push_back(c);
    // An ordinary range such as "A1:C9" is settled here. What remains to be tried are the forms
    // that lack a row or a column.
    if (Parse_Cell_Range(range.c_str(), &entry->first_column, &entry->first_row, &entry->last_column,
                         &entry->last_row))
        return true;
    const std::size_t colon = range.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= range.size())
        return false;
    const std::string first = range.substr(0, colon);
    const std::string last = range.substr(colon + 1);
    const bool letters =
        std::all_of(range.begin(), range.end(),
                    [](char c) { return c == ':' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    const bool digits =
        std::all_of(range.begin(), range.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
    int32_t unused = 0;
    // A row number is added so that the cell parser accepts a bare column: "A:C" is read as "A1"
    // and "C1", giving columns 0 to 2. The row it yields is thrown away.
    if (letters && Parse_Cell_Range((first + "1").c_str(), &entry->first_column, &unused) &&
        Parse_Cell_Range((last + "1").c_str(), &entry->last_column, &unused))
    {
        // Rows and columns count from zero, so 1048575 is the last of Excel's 1048576 rows, and
        // 16383 further down the last of its 16384 columns.
        entry->first_row = 0;
        entry->last_row = 1048575;
        return entry->first_column <= entry->last_column;
    }
    // The same trick for rows, with a column letter put in front: "2:9" is read as "A2" and "A9",
    // giving rows 1 to 8. Numbers of eight or more digits are turned away before parsing.
    if (digits && first.size() < 8 && last.size() < 8 &&
        Parse_Cell_Range(("A" + first).c_str(), &unused, &entry->first_row) &&
        Parse_Cell_Range(("A" + last).c_str(), &unused, &entry->last_row))
    {
        entry->first_column = 0;
        entry->last_column = 16383;
        return entry->first_row <= entry->last_row;
    }
    return false;
}

// Works on the text collected since the start tag. The worksheets have to be in the list by now,
// because the name is resolved to an index at once.
void End_Defined_Name(Xlsx_Read_State& s)
{
    s.in_defined_name = false;
    std::string sheet;
    std::size_t rest = 0;
    if (!Reference_Sheet(s.defined_text, &sheet, &rest))
        return;
    Named_Range_Entry entry{};
    Copy_Entry_Name(entry.name, s.defined_name.c_str());
    const std::vector<Worksheet_Entry>& worksheets = Xlsx_Worksheets();
    const auto found = std::find_if(worksheets.begin(), worksheets.end(),
                                    [&](const Worksheet_Entry& w) { return sheet == w.name; });
    if (found != worksheets.end())
    {
        entry.sheet_ordinal = static_cast<int32_t>(found - worksheets.begin());
        // A name for a single cell is left out: "Data!$B$2" has equal corners and adds nothing,
        // while "Data!$B$2:$B$3" is kept.
        if (Read_Reference_Range(s.defined_text.substr(rest), &entry) &&
            !(entry.first_column == entry.last_column && entry.first_row == entry.last_row))
        {
            Xlsx_Named_Ranges().push_back(entry);
            Point_Xlsx_Selection();
        }
        return;
    }
    // A reference whose worksheet was deleted reads "#REF!..."; it names nothing the user could
    // look for, so no warning is shown.
    if (strncasecmp(sheet.c_str(), "#Ref", 4) == 0)
        return;
    if (s.reported_sheets.size() >= REPORTED_SHEETS)
        return;
    // Names are compared without regard to case, and in their cut form, so several ranges on one
    // missing worksheet give one warning.
    const std::string key = sheet.substr(0, Utf8_Cut(sheet.data(), sheet.size(), ENTRY_NAME_LENGTH));
    for (const std::string& reported : s.reported_sheets)
        if (strcasecmp(reported.c_str(), key.c_str()) == 0)
            return;
    char message[300];
    // The fixed words take 49 bytes and the name at most 240, so the message fits its 300 bytes
    // with the closing zero.
    std::snprintf(message, sizeof message, "Named range's sheet not found in Excel workbook: %.240s",
                  sheet.c_str());
    Show_Sheet_Message(message, MESSAGE_WARNING);
    s.reported_sheets.push_back(key);
}

} // namespace

// Accepts "1" and "true" in any case, after leading blanks. A missing attribute and any other text
// count as false.
bool Xml_Boolean(const char* value)
{
    if (!value)
        return false;
    while (*value == ' ')
        ++value;
    return std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0;
}

// Gives the number of bytes to keep, at most `limit`, and changes nothing itself. With a two-byte
// character at bytes 4 and 5 and a limit of 5, byte 5 is a continuation byte, so the cut moves
// back to 4 and the whole character is left out.
std::size_t Utf8_Cut(const char* text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    std::size_t cut = limit;
    // Step back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

static void Workbook_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "workbook"))
        s.in_workbook = true;
    else if (Xml_Name_Is(name, "workbookpr"))
    {
        Require(s, s.in_workbook);
        // A missing date1904 attribute means the 1900 date system.
        s.date_1904 = Xml_Boolean(Xml_Attribute(attributes, "date1904")) ? 1 : 0;
    }
    else if (Xml_Name_Is(name, "sheets"))
        Start_Sheets(s);
    else if (Xml_Name_Is(name, "sheet"))
        Start_Sheet(s, attributes);
    else if (Xml_Name_Is(name, "definednames"))
    {
        Require(s, s.in_workbook);
        // Named ranges are resolved against the worksheets and published through the selection, so
        // without a selection the part is refused.
        if (!Get_Xlsx_Selection())
        {
            s.error = true;
            return;
        }
        s.in_defined_names = true;
        Xlsx_Named_Ranges().clear();
        Point_Xlsx_Selection();
    }
    else if (Xml_Name_Is(name, "definedname"))
    {
        Require(s, s.in_defined_names);
        const char* defined = Xml_Attribute(attributes, "name");
        // A missing name becomes empty text, since a string can't be built from null. The
        // reference itself is the element's text, gathered by Workbook_Text_Body and used at the
        // end tag.
        s.defined_name = defined ? defined : "";
        s.defined_text.clear();
        s.in_defined_name = true;
    }
}

static void Workbook_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "workbook"))
        s.in_workbook = false;
    else if (Xml_Name_Is(name, "sheets"))
        s.in_sheets = false;
    else if (Xml_Name_Is(name, "definednames"))
        s.in_defined_names = false;
    else if (Xml_Name_Is(name, "definedname") && s.in_defined_name)
        End_Defined_Name(s);
}

// The parser may deliver one text in several pieces, so each is appended to what is there. Text
// outside a defined name is ignored.
static void Workbook_Text_Body(void* user, const char* text, int length)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error || !s.in_defined_name || length <= 0 || s.defined_text.size() >= DEFINED_TEXT_LIMIT)
        return;
    // Room left under the limit; a piece that is too long is cut at a character boundary.
    const std::size_t room = DEFINED_TEXT_LIMIT - s.defined_text.size();
    s.defined_text.append(text, Utf8_Cut(text, static_cast<std::size_t>(length), room));
}

// Relationships of the workbook.

namespace
{

// The package name of a relationship's target, seen from the part folder `base` ("xl/"):
// "/xl/a.xml" is absolute, "worksheets/a.xml" and "../a.xml" are relative to the folder.
std::string Resolve_Target(const std::string& base, const char* target)
{
    // A leading '/' drops the base folder, so "/xl/a.xml" isn't looked for under "xl/xl/".
    std::string path = target[0] == '/' ? std::string(target + 1) : base + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t slash = path.find_first_of("/\\", start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        // With base "xl/", the target "../a.xml" gives the parts "xl", "..", "a.xml"; the ".."
        // removes "xl" and leaves "a.xml". A ".." with nothing before it is dropped, so the path
        // can't climb above the package root.
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        // Steps past the separator. At the end of the path this makes start larger than the size,
        // which ends the loop.
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

bool Contains_No_Case(const char* text, const char* wanted)
{
    const std::size_t n = std::strlen(wanted);
    for (; *text; ++text)
        if (strncasecmp(text, wanted, n) == 0)
            return true;
    return false;
}

} // namespace

// A null target is treated as empty text and gives the base folder without its slash: "xl/"
// becomes "xl".
std::string Resolve_Xlsx_Target(const std::string& base, const char* target)
{
    return Resolve_Target(base, target ? target : "");
}

// Matches each relationship with the worksheet link of the same id. A worksheet type fills in
// where its part lies; another type that a listed sheet points to takes that sheet out of the
// list.
static void Workbook_Rels_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "relationships"))
    {
        s.in_workbook_relationships = true;
        return;
    }
    if (!Xml_Name_Is(name, "relationship") || !s.in_workbook_relationships)
        return;
    const char* id = Xml_Attribute(attributes, "id");
    const char* type = Xml_Attribute(attributes, "type");
    const char* target = Xml_Attribute(attributes, "target");
    if (!id)
        return;
    const std::string key(id, std::min<std::size_t>(std::strlen(id), 16));
    std::vector<Xlsx_Sheet_Link>& links = Xlsx_Sheet_Links();
    std::size_t place = 0;
    // Stops at links.size() when no listed sheet uses this id, as with styles or the theme. The
    // index also holds for the list of worksheets.
    while (place < links.size() && strcasecmp(links[place].relationship_id.c_str(), key.c_str()) != 0)
        ++place;
    if (type && Contains_No_Case(type, "worksheet"))
    {
        long number = -1;
        // The number comes from the file name: "worksheets/sheet3.xml" gives 3. The scan goes on
        // to the end, so the last "/sheet" followed by a digit counts.
        if (target)
            for (const char* p = target; *p; ++p)
                if (strncasecmp(p, "/sheet", 6) == 0 && p[6] >= '0' && p[6] <= '9')
                    number = std::strtol(p + 6, nullptr, 10);
        // A target directly in the base folder has no slash before "sheet", so "sheet3.xml" is
        // handled apart.
        if (target && std::strncmp(target, "sheet", 5) == 0 && number < 0 && target[5] >= '0' &&
            target[5] <= '9')
            number = std::strtol(target + 5, nullptr, 10);
        // A worksheet part may bear any name; a missing number brings a warning, but the path is
        // still stored below.
        if (number < 1 || number > INT32_MAX)
            Show_Sheet_Message("Excel 2007-2010 sheet missing target id", MESSAGE_WARNING);
        if (place < links.size())
        {
            // Positions count from zero: sheet3.xml gets 2.
            if (number >= 1 && number <= INT32_MAX)
                Xlsx_Worksheets()[place].stream_position = static_cast<int32_t>(number - 1);
            if (target)
                links[place].part = Resolve_Target("xl/", target);
        }
        return;
    }
    if (place >= links.size())
        return;
    // A chart sheet or another sheet that holds no cells: out of the list, and the named ranges
    // on later worksheets follow their worksheet.
    std::vector<Worksheet_Entry>& worksheets = Xlsx_Worksheets();
    std::vector<Named_Range_Entry>& ranges = Xlsx_Named_Ranges();
    worksheets.erase(worksheets.begin() + static_cast<std::ptrdiff_t>(place));
    links.erase(links.begin() + static_cast<std::ptrdiff_t>(place));
    const int32_t removed = static_cast<int32_t>(place);
    // Ranges on the removed sheet have to go before the others are renumbered. If sheet 1 of 0, 1,
    // 2 is removed, its ranges are dropped and those on sheet 2 move to 1; in the other order the
    // moved ones would be dropped too.
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [&](const Named_Range_Entry& range)
                                { return range.sheet_ordinal == removed; }),
                 ranges.end());
    for (Named_Range_Entry& range : ranges)
        if (range.sheet_ordinal > removed)
            --range.sheet_ordinal;
    Point_Xlsx_Selection();
}

static void Workbook_Rels_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    if (!Xml_Name_Is(Xml_Local_Name(element), "relationships"))
        return;
    std::vector<Worksheet_Entry>& worksheets = Xlsx_Worksheets();
    // Ordinals are given out last, when sheets without cells have left the list, so that they run
    // from zero without gaps and agree with the indexes in the named ranges.
    for (std::size_t i = 0; i < worksheets.size(); ++i)
        worksheets[i].ordinal = static_cast<int32_t>(i);
    s.in_workbook_relationships = false;
}

// The handlers the parser calls.

void Workbook_Start(void* a0, const char* element, const char** attributes)
{
    // The bodies allocate strings and list entries, so these handlers run them inside a wrapper
    // that is given the read state of the part.
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Workbook_Start_Body(a0, element, attributes); });
}

void Workbook_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Workbook_End_Body(a0, element); });
}

void Workbook_Text(void* a0, const char* text, int length)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Workbook_Text_Body(a0, text, length); });
}

void Workbook_Rels_Start(void* a0, const char* element, const char** attributes)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0),
                                  [&] { Workbook_Rels_Start_Body(a0, element, attributes); });
}

void Workbook_Rels_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Workbook_Rels_End_Body(a0, element); });
}
