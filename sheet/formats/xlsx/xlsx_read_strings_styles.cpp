// The shared strings and the number formats of the cell styles.

#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{

constexpr long long MAX_UNIQUE_COUNT = 16777215;
// Caps a single pool block, so that a large claimed count alone cannot ask for a huge allocation.
constexpr std::size_t MAX_POOL_BLOCK = 2000000;

void Require(Xlsx_Read_State& s, bool flag)
{
    if (!flag)
        s.error = true;
}

// Takes the number at the start of the text and ignores what follows it ("12abc" gives 12). On
// failure *value is left alone, so callers set their default before the call.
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

// Refuses the part when uniqueCount is missing, unreadable, negative or above MAX_UNIQUE_COUNT;
// otherwise sets up an empty table and an empty pool for the strings that follow.
void Start_Shared_Strings(Xlsx_Read_State& s, const char** attributes)
{
    s.in_sst = true;
    long long unique = 0;
    // The wanted name has to be given in lower case: Xml_Name_Is folds only the name found in the
    // file.
    if (!Read_Integer(Xml_Attribute(attributes, "uniquecount"), &unique))
    {
        Show_Sheet_Message("Missing Unique count in Excel Shared String Table", MESSAGE_ERROR);
        s.error = true;
        return;
    }
    if (unique < 0 || unique > MAX_UNIQUE_COUNT)
    {
        Show_Sheet_Message("Illegal Unique count in Excel Shared String Table", MESSAGE_ERROR);
        s.error = true;
        return;
    }
    // One string more than the count is let through: with a uniqueCount of 3 the capacity is 4,
    // and the fifth string refuses the part.
    s.string_capacity = unique + 1;
    s.strings.clear();
    // The table grows with the strings the part really holds, whatever its count claims.
    s.strings.reserve(static_cast<std::size_t>(std::min<long long>(unique + 2, 65536)));
    const std::size_t limit = static_cast<std::size_t>(s.text_limit);
    // A block has room for about ten texts of full length, or for 16 bytes per claimed string if
    // that is more. With a limit of 255, a count of 100 gives max(2560, 1632) = 2560 bytes, and a
    // count of 1000 gives 16032.
    s.block_size =
        std::min(MAX_POOL_BLOCK, std::max(10 * limit + 10, static_cast<std::size_t>(16 * (unique + 2))));
    s.pool_blocks.clear();
    s.block_used = s.block_size; // the first text opens the first block
    // A table started again inside a string (a damaged part) must not go on writing that
    // string into the block just freed.
    s.current_string = nullptr;
    s.current_length = 0;
}

// Where the string being read starts: room for the longest text in the current block.
bool Begin_String(Xlsx_Read_State& s)
{
    const std::size_t limit = static_cast<std::size_t>(s.text_limit);
    // The final length is not known while pieces are still arriving, so room for the longest text
    // and its NUL is required up front. What is left of the old block stays unused.
    if (s.block_size - s.block_used < limit + 1)
    {
        // The table's pointers stay valid when pool_blocks grows: only the owning pointers move,
        // not the characters they own.
        s.pool_blocks.push_back(std::make_unique<char[]>(s.block_size));
        s.block_used = 0;
    }
    s.current_string = s.pool_blocks.back().get() + s.block_used;
    s.current_string[0] = '\0';
    s.current_length = 0;
    return true;
}

// The string's text as a cell keeps it: its escapes decoded, cleaned as every cell text is
// (Clean_Excel_Text), cut to the text limit without splitting a character.
void End_String(Xlsx_Read_State& s)
{
    // The text handler makes the same check before it opens a string; this one also catches a
    // surplus si that had no text and so never got there.
    if (s.in_si && s.strings.size() >= static_cast<std::size_t>(s.string_capacity))
    {
        Show_Sheet_Message("Too many strings in Excel Shared String Table", MESSAGE_ERROR);
        s.error = true;
        return;
    }
    char* text = s.current_string;
    if (text)
    {
        // Decoding comes before cleaning, so that a character written as an escape, such as a
        // carriage return, is cleaned like any other.
        const std::size_t decoded = Decode_Xstring_Escapes(text, s.current_length);
        const std::size_t used = Clean_Excel_Text(text, decoded, Get_Spreadsheet_Options()->ignore_blanks);
        // Only now is the room really taken, and only as much as is needed: a text of 5 bytes
        // after cleaning uses 6, though limit + 1 were required. Until this line the next
        // Begin_String would start at the same place.
        s.block_used += used + 1;
    }
    // An si without text adds a null pointer rather than nothing. Cells name a shared string by
    // its position, so leaving one out would shift every later string.
    s.strings.push_back(text);
    s.current_string = nullptr;
    s.current_length = 0;
}

} // namespace

// A string is built over several calls: si resets it, each t outside a reading guide lets text
// through, the text handler appends, and the end of si stores the result. An si outside sst or a t
// outside si refuses the part, so text is never collected before the table and its pool are set
// up.
static void Shared_Strings_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "sst"))
        Start_Shared_Strings(s, attributes);
    else if (Xml_Name_Is(name, "si"))
    {
        Require(s, s.in_sst);
        s.in_si = true;
        s.current_string = nullptr;
        s.current_length = 0;
        s.phonetic_depth = 0;
    }
    else if (Xml_Name_Is(name, "rph"))
        ++s.phonetic_depth; // the reading guide of Asian text is not part of the text
    else if (Xml_Name_Is(name, "t"))
    {
        Require(s, s.in_si);
        // Texts are collected only at depth 0, so a t inside an rph is passed over while the other
        // runs of the same si are still joined.
        s.in_t = s.phonetic_depth == 0;
    }
}

static void Shared_Strings_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "sst"))
        s.in_sst = false;
    else if (Xml_Name_Is(name, "si"))
    {
        // An si nested in another has already stored its string and cleared the flag, so the outer
        // end adds nothing.
        if (s.in_si)
            End_String(s);
        s.in_si = false;
    }
    else if (Xml_Name_Is(name, "rph"))
        s.phonetic_depth = std::max(0, s.phonetic_depth - 1);
    else if (Xml_Name_Is(name, "t"))
        s.in_t = false;
}

// Appends one piece to the string being read. The parser may deliver a single text in several
// pieces, and an si may hold several runs, so the room is opened at the first piece and kept until
// the si ends.
static void Shared_Strings_Text_Body(void* user, const char* text, int length)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error || !s.in_t || length <= 0)
        return;
    if (s.strings.size() >= static_cast<std::size_t>(s.string_capacity))
    {
        Show_Sheet_Message("Too many strings in Excel Shared String Table", MESSAGE_ERROR);
        s.error = true;
        return;
    }
    if (!s.current_string)
        Begin_String(s);
    const std::size_t limit = static_cast<std::size_t>(s.text_limit);
    if (s.current_length >= limit)
        return;
    // The cut falls between characters: with 2 bytes left, a three-byte character is dropped whole
    // instead of leaving a broken sequence.
    const std::size_t kept = Utf8_Cut(text, static_cast<std::size_t>(length), limit - s.current_length);
    std::memcpy(s.current_string + s.current_length, text, kept);
    s.current_length += kept;
    s.current_string[s.current_length] = '\0';
    if (kept < static_cast<std::size_t>(length))
        s.current_length = limit; // full: later pieces are dropped
}

std::size_t Decode_Xstring_Escapes(char* text, std::size_t length)
{
    const auto hex = [](char c)
    {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    // Most of the work is avoided for a text without an underscore: it is returned untouched.
    // Otherwise everything before the first underscore is already in place, and both positions
    // start there.
    const char* found = static_cast<const char*>(std::memchr(text, '_', length));
    if (!found)
        return length;
    std::size_t out = static_cast<std::size_t>(found - text);
    for (std::size_t i = out; i < length;)
    {
        // The length test comes before the reads up to text[i + 6], so an escape cut off at the
        // end is copied as it stands. So is one with a character that is not hexadecimal.
        if (text[i] == '_' && i + 7 <= length && text[i + 1] == 'x' && text[i + 6] == '_' &&
            hex(text[i + 2]) >= 0 && hex(text[i + 3]) >= 0 && hex(text[i + 4]) >= 0 && hex(text[i + 5]) >= 0)
        {
            // The four digits form one 16-bit code, which the branches write as UTF-8: _x00E9_
            // becomes C3 A9, and _x20AC_ becomes E2 82 AC.
            const unsigned code = static_cast<unsigned>(hex(text[i + 2]) << 12 | hex(text[i + 3]) << 8 |
                                                        hex(text[i + 4]) << 4 | hex(text[i + 5]));
            // Seven bytes become at most three: the text only shrinks.
            if (code < 0x80)
                text[out++] = static_cast<char>(code);
            else if (code < 0x800)
            {
                text[out++] = static_cast<char>(0xC0 | code >> 6);
                text[out++] = static_cast<char>(0x80 | (code & 0x3F));
            }
            else if (code >= 0xD800 && code <= 0xDFFF)
            {
                // Half of a surrogate pair: no character of its own (U+FFFD).
                text[out++] = static_cast<char>(0xEF);
                text[out++] = static_cast<char>(0xBF);
                text[out++] = static_cast<char>(0xBD);
            }
            else
            {
                text[out++] = static_cast<char>(0xE0 | code >> 12);
                text[out++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
                text[out++] = static_cast<char>(0x80 | (code & 0x3F));
            }
            // Skipping the whole escape, closing underscore included, means that decoded output is
            // never read again: "_x005F_x0041_" gives "_" and then the plain "x0041_", hence the
            // literal "_x0041_" and not "A".
            i += 7;
            continue;
        }
        text[out++] = text[i++];
    }
    // When nothing shrank, the byte at `length` is not touched, since it may lie outside the
    // caller's text.
    if (out < length)
        text[out] = '\0';
    return out;
}

// Styles.

int Number_Format_Id_Category(int64_t id)
{
    // Categories 0 to 9 are numbers of decimals, as in Format_Code_Category: ids 1 and 3 have
    // none, 2 and 4 have two.
    if (id == 1 || id == 3)
        return 0;
    if (id == 2 || id == 4)
        return 2;
    if (id >= 14 && id <= 16)
        return STYLE_DATE;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return STYLE_TIME;
    if (id == 22)
        return STYLE_DATE_TIME;
    // The month and year (mmm-yy) and the dates and times of the East Asian built-in formats.
    if (id == 17 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return STYLE_DATE;
    if (id >= 32 && id <= 35)
        return STYLE_TIME;
    return STYLE_NONE;
}

// Tries plain number codes first, where the index in `fixed` is the number of decimals and so the
// category itself, and then looks for date and time letters. A null code gives STYLE_NONE.
int Format_Code_Category(const char* code)
{
    if (!code)
        return STYLE_NONE;
    static const char* const fixed[] = {"0",       "0.0",      "0.00",      "0.000",      "0.0000",
                                        "0.00000", "0.000000", "0.0000000", "0.00000000", "0.000000000"};
    for (int i = 0; i < 10; ++i)
        if (std::strcmp(code, fixed[i]) == 0)
            return i;
    // A code with further sections is judged by its first one. The semicolon has to follow at
    // once, so "0.00;[Red]-0.00" is not taken for "0" or "0.0" but gives 2.
    for (int i = 0; i < 10; ++i)
    {
        const std::size_t n = std::strlen(fixed[i]);
        if (std::strncmp(code, fixed[i], n) == 0 && code[n] == ';')
            return i;
    }
    for (int i = 0; i < 10; ++i)
    {
        // The same with thousands separators: "#,##0.00;-#,##0.00" starts with "#,##0.00;" and
        // gives 2.
        std::string grouped = std::string("#,##") + fixed[i] + ";";
        if (std::strncmp(code, grouped.c_str(), grouped.size()) == 0)
            return i;
    }
    auto contains = [code](const char* part)
    {
        const std::size_t n = std::strlen(part);
        for (const char* p = code; *p; ++p)
            if (strncasecmp(p, part, n) == 0)
                return true;
        return false;
    };
    // A lone "m" or "mm" decides nothing, since it can mean months or minutes. "yyyy-mm-dd hh:mm"
    // has "dd" and "h:m" and becomes STYLE_DATE_TIME; "hh:mm" alone is STYLE_TIME.
    const bool date = contains("dd") || contains("yy") || contains("mmm");
    const bool time = contains("h:m");
    if (date && time)
        return STYLE_DATE_TIME;
    if (time)
        return STYLE_TIME;
    if (date)
        return STYLE_DATE;
    return STYLE_NONE;
}

// The default indexed palette of the format: the eight basic colours twice, then the 56
// colours of the default palette.
int32_t Indexed_Palette_Colour(long index)
{
    static constexpr int32_t PALETTE[64] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
        0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
        0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
        0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
        0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
        0x993300, 0x993366, 0x333399, 0x333333};
    return index >= 0 && index < 64 ? PALETTE[index] : -1;
}

int32_t Parse_Rgb_Colour(const char* value)
{
    if (!value)
        return 0;
    uint32_t argb = 0;
    for (int i = 0; i < 8 && value[i]; ++i)
    {
        const char c = value[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        // Eight hexadecimal digits fill the 32 bits exactly, so nothing overflows. "FF00FF00" ends
        // as 0x00FF00, the first two digits masked off below; a value of six digits such as
        // "FF8000" comes out whole.
        argb = argb * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(argb & 0xFFFFFF);
}

namespace
{

// The category of a cell format's number format: the file's own format of that id, whatever
// id the writer chose for it (gnumeric numbers its own from 100, others from 164, and a file may
// give a built-in id a code of its own), else the built-in format's.
int Cell_Format_Category(const Xlsx_Read_State& s, int64_t id)
{
    // The first format with the id wins when a file lists it twice. The lookup runs as each xf is
    // read, so numFmts has to come before cellXfs in the part for the file's own formats to be
    // found.
    for (const auto& format : s.number_formats)
        if (format.first == id)
            return format.second;
    return Number_Format_Id_Category(id);
}

// The colour of a font's color or a fill's fgColor element: rgb, or indexed 1 to 63; 0 for
// anything else (theme colours, the system's).
int32_t Element_Colour(const char** attributes)
{
    // An rgb attribute decides even when it cannot be read; indexed is looked at only when rgb is
    // absent. Black and "no colour" both come out as 0.
    if (const char* rgb = Xml_Attribute(attributes, "rgb"))
        return Parse_Rgb_Colour(rgb);
    long long index = 0;
    if (Read_Integer(Xml_Attribute(attributes, "indexed"), &index) && index >= 1 && index <= 63)
        return Indexed_Palette_Colour(static_cast<long>(index));
    return 0;
}

int32_t Attribute_Number(const char** attributes, const char* name)
{
    // Missing, unreadable, negative and too large values all become 0. A number beyond long long
    // is covered too, since strtoll then returns its largest or smallest value.
    long long value = 0;
    if (!Read_Integer(Xml_Attribute(attributes, name), &value) || value < 0 || value > INT32_MAX)
        return 0;
    return static_cast<int32_t>(value);
}

// Colour mode: the fonts' and fills' colours.
void Colour_Element_Start(Xlsx_Read_State& s, const char* name, const char** attributes)
{
    // The fonts and fills lists are told apart from elements of the same name elsewhere in the
    // part, such as those in differential formats, by the list flags.
    if (Xml_Name_Is(name, "fonts"))
    {
        s.in_fonts = true;
        s.in_font = false; // a list started again inside a font (a damaged part) has no font open
        s.font_colours.clear();
    }
    else if (Xml_Name_Is(name, "font") && s.in_fonts)
    {
        s.in_font = true;
        // Every font gets an entry, coloured or not, because a cell format names its font by
        // position. A color element inside it then overwrites the 0; the fills below work the same
        // way.
        s.font_colours.push_back(0);
    }
    else if (Xml_Name_Is(name, "color") && s.in_font)
        s.font_colours.back() = Element_Colour(attributes);
    else if (Xml_Name_Is(name, "fills"))
    {
        s.in_fills = true;
        s.in_fill = false; // likewise inside a fill
        s.fill_colours.clear();
    }
    else if (Xml_Name_Is(name, "fill") && s.in_fills)
    {
        s.in_fill = true;
        s.solid_fill = false;
        s.fill_colours.push_back(0);
    }
    else if (Xml_Name_Is(name, "patternfill") && s.in_fill)
    {
        const char* pattern = Xml_Attribute(attributes, "patterntype");
        // Only a solid pattern lets the fgColor that follows count; under any other pattern, or
        // none, the fill stays 0.
        s.solid_fill = pattern && std::strcmp(pattern, "solid") == 0;
    }
    else if (Xml_Name_Is(name, "fgcolor") && s.in_fill && s.solid_fill)
        s.fill_colours.back() = Element_Colour(attributes);
}

} // namespace

// Nothing counts outside styleSheet. The number formats and cell formats are read in either mode,
// and what remains goes to Colour_Element_Start in colour mode only.
static void Styles_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "stylesheet"))
    {
        s.in_style_sheet = true;
        return;
    }
    if (!s.in_style_sheet)
        return;
    long long value = 0;
    if (Xml_Name_Is(name, "numfmts"))
    {
        s.in_number_formats = true;
        // The count is optional: without one every format is taken.
        const char* count = Xml_Attribute(attributes, "count");
        // A count that is unreadable, zero or negative becomes 0, and then no format of the list
        // is taken.
        s.number_format_count = !count ? INT64_MAX : Read_Integer(count, &value) && value > 0 ? value : 0;
        s.number_formats.clear();
    }
    else if (Xml_Name_Is(name, "numfmt") && s.in_number_formats)
    {
        if (static_cast<long long>(s.number_formats.size()) >= s.number_format_count)
            return;
        long long id = 0;
        // The result can be ignored: on failure id keeps its 0.
        Read_Integer(Xml_Attribute(attributes, "numfmtid"), &id);
        s.number_formats.emplace_back(id > 0 ? id : 0,
                                      Format_Code_Category(Xml_Attribute(attributes, "formatcode")));
    }
    else if (Xml_Name_Is(name, "cellxfs"))
    {
        s.in_cell_xfs = true;
        const char* count = Xml_Attribute(attributes, "count");
        s.xf_count = !count ? INT64_MAX : Read_Integer(count, &value) && value > 0 ? value : 0;
        s.xf_categories.clear();
    }
    else if (Xml_Name_Is(name, "xf") && s.in_cell_xfs)
    {
        // The flag keeps out the xf elements of other lists, such as cellStyleXfs. The total is
        // raised before the count is tested, so it includes the formats dropped below.
        ++s.xf_total;
        if (static_cast<long long>(s.xf_categories.size()) >= s.xf_count)
            return;
        if (s.colour_mode)
        {
            // Each xf that is kept adds one entry to all four lists and one to xf_categories, so
            // the same position speaks of the same cell format. An entry must not be skipped here,
            // which is why a missing id is stored as 0.
            s.xf_format_ids.push_back(Attribute_Number(attributes, "numfmtid"));
            s.xf_font_ids.push_back(Attribute_Number(attributes, "fontid"));
            s.xf_fill_ids.push_back(Attribute_Number(attributes, "fillid"));
            s.xf_border_ids.push_back(Attribute_Number(attributes, "borderid"));
        }
        long long id = 0;
        int category = Read_Integer(Xml_Attribute(attributes, "numfmtid"), &id) ? Cell_Format_Category(s, id)
                                                                                : STYLE_NONE;
        const char* apply = Xml_Attribute(attributes, "applynumberformat");
        // Only an explicit refusal drops the number format: numFmtId 14 with applyNumberFormat="0"
        // gives STYLE_NONE, while without the attribute it stays STYLE_DATE.
        if (apply && !Xml_Boolean(apply))
            category = STYLE_NONE;
        s.xf_categories.push_back(static_cast<int8_t>(category));
    }
    else if (s.colour_mode)
        Colour_Element_Start(s, name, attributes);
}

// Closes what the start handler opened. The font and fill flags are cleared in either mode, which
// changes nothing outside colour mode, where they are never set.
static void Styles_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "stylesheet"))
        s.in_style_sheet = false;
    else if (Xml_Name_Is(name, "numfmts"))
        s.in_number_formats = false;
    else if (Xml_Name_Is(name, "cellxfs"))
        s.in_cell_xfs = false;
    else if (Xml_Name_Is(name, "fonts"))
        s.in_fonts = false;
    else if (Xml_Name_Is(name, "font"))
        s.in_font = false;
    else if (Xml_Name_Is(name, "fills"))
        s.in_fills = false;
    else if (Xml_Name_Is(name, "fill"))
        s.in_fill = false;
}

// The handlers the parser calls.

void Shared_Strings_Start(void* a0, const char* element, const char** attributes)
{
    // Once memory has run out, the error flag makes the bodies of all later calls return at once,
    // so a table left half changed is not built on further.
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0),
                                  [&] { Shared_Strings_Start_Body(a0, element, attributes); });
}

void Shared_Strings_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Shared_Strings_End_Body(a0, element); });
}

void Shared_Strings_Text(void* a0, const char* text, int length)
{
    // Memory can run out here when Begin_String opens a new pool block.
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Shared_Strings_Text_Body(a0, text, length); });
}

void Styles_Start(void* a0, const char* element, const char** attributes)
{
    // Here it is the growing lists and the strings built by Format_Code_Category that may need
    // memory.
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Styles_Start_Body(a0, element, attributes); });
}

void Styles_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Styles_End_Body(a0, element); });
}
