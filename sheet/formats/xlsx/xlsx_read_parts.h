#pragma once

// The element and text handlers with which the xlsx parts are parsed (xlsx_package_reading.h),
// one set per part, and the small rules they share. Each handler's user data is the read's
// Xlsx_Read_State (xlsx_read_state.h). Element names are compared without regard to case and
// without a namespace prefix; everything a handler does not know is ignored.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Xlsx_Read_State;

// xl/workbook.xml: the worksheets (chart sheets are taken out by the relationships), the
// defined names that name a cell range on a listed worksheet, and the date system.
void Workbook_Start(void* user, const char* name, const char** attributes);
void Workbook_End(void* user, const char* name);
void Workbook_Text(void* user, const char* text, int length);

// xl/_rels/workbook.xml.rels: the part of each worksheet; a listed sheet whose relationship is
// not a worksheet's is taken out of the list.
void Workbook_Rels_Start(void* user, const char* name, const char** attributes);
void Workbook_Rels_End(void* user, const char* name);

// xl/sharedStrings.xml: one text per si, its runs joined (phonetic guides left out), cleaned
// and cut as cell texts are.
void Shared_Strings_Start(void* user, const char* name, const char** attributes);
void Shared_Strings_End(void* user, const char* name);
void Shared_Strings_Text(void* user, const char* text, int length);

// xl/styles.xml: the style category of every cell format.
void Styles_Start(void* user, const char* name, const char** attributes);
void Styles_End(void* user, const char* name);

// A worksheet: its dimension, which sizes the cell grid, and its cells. The worksheet scanner
// (xlsx_worksheet_scanner.h) gives its elements by code with the attributes the cells read; the
// handlers in the XML parser's form take the same way for worksheets the scanner leaves to it.
enum Worksheet_Element
{
    WORKSHEET_OTHER = -1,
    WORKSHEET_WORKSHEET = 0,
    WORKSHEET_DIMENSION = 1,
    WORKSHEET_SHEET_DATA = 2,
    WORKSHEET_ROW = 3,
    WORKSHEET_C = 4,
    WORKSHEET_V = 5,
    WORKSHEET_IS = 6,
    WORKSHEET_T = 7,   // a text run of an inline string
    WORKSHEET_RPH = 8, // a reading guide, whose texts are left out
};
// The attributes the cells read, NUL-terminated, null when absent: ref of a dimension; r of a
// row; r, t and s of a cell (names compared without regard to case).
struct Worksheet_Start_Attributes
{
    const char* ref = nullptr;
    const char* r = nullptr;
    const char* t = nullptr;
    const char* s = nullptr;
};
void Worksheet_Element_Start(Xlsx_Read_State& state, int code, const Worksheet_Start_Attributes& attributes);
void Worksheet_Element_End(Xlsx_Read_State& state, int code);
// The usual cell, <c ...><v>text</v></c>, at once: the same as its four elements and its text.
void Worksheet_Value_Cell(Xlsx_Read_State& state, const Worksheet_Start_Attributes& attributes,
                          const char* text, int length);
void Worksheet_Start(void* user, const char* name, const char** attributes);
void Worksheet_End(void* user, const char* name);
void Worksheet_Text(void* user, const char* text, int length);

// A worksheet's relationships: its comments part.
void Sheet_Rels_Start(void* user, const char* name, const char** attributes);
void Sheet_Rels_End(void* user, const char* name);

// A comments part.
void Comments_Start(void* user, const char* name, const char** attributes);
void Comments_End(void* user, const char* name);
void Comments_Text(void* user, const char* text, int length);

// The style category of a built-in number format id, and of a format code.
int Number_Format_Id_Category(int64_t id);
int Format_Code_Category(const char* code);

// Colour 1 to 63 of the format's default indexed palette (0-7 and 8-15 the eight basic colours,
// then the 56 of the default palette) as 24-bit RGB; -1 outside 0 to 63.
int32_t Indexed_Palette_Colour(long index);
// The colour of an "rgb" attribute: its first eight characters read as hexadecimal ARGB, the low
// 24 bits kept; 0 for a null value or one that is not hexadecimal.
int32_t Parse_Rgb_Colour(const char* value);

// A boolean attribute as the format writes them: "1" or "true" (either case) true, anything
// else false.
bool Xml_Boolean(const char* value);

// The worksheet element code (Worksheet_Element) of a local name, without regard to case.
int Worksheet_Element_Code(std::string_view local_name);

// Decodes in place the escapes _xHHHH_ with which a shared string holds characters that XML
// cannot (_x000D_ a carriage return, _x005F_ the underscore that keeps a literal "_x0041_"):
// each becomes its character in UTF-8, in one pass from the left. Inline strings are taken as
// they stand: their writers (openpyxl, gnumeric) write "_x0041_" for itself, and LibreOffice
// reads it so. The decoded length; the text ends in a NUL there when it did at `length`.
std::size_t Decode_Xstring_Escapes(char* text, std::size_t length);

// The length of the longest start of `text` (`length` bytes) that is at most `limit` bytes and
// does not end inside a UTF-8 character.
std::size_t Utf8_Cut(const char* text, std::size_t length, std::size_t limit);
