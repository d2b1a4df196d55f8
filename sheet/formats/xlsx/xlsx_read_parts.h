#pragma once

// The element and text handlers with which the xlsx parts are parsed (xlsx_package_reading.h),
// one set per part, and the small rules they share. Element names are compared without regard
// to case and without a namespace prefix; everything a handler does not know is ignored.

#include <cstddef>
#include <cstdint>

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

// A worksheet: its dimension, which sizes the cell grid, and its cells.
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

// The worksheet's element code: worksheet 0, dimension 1, sheetData 2, row 3, c 4, v 5, is 6,
// anything else -1.
int Worksheet_Element_Code(const char* name);

// The length of the longest start of `text` (`length` bytes) that is at most `limit` bytes and
// does not end inside a UTF-8 character.
std::size_t Utf8_Cut(const char* text, std::size_t length, std::size_t limit);
