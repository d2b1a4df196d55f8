#pragma once

// The XML elements of the written xlsx parts, one function per element as it is written: each
// appends its text to `out`. The parts (xlsx_worksheet_part.h, xlsx_package_parts.h) and the
// sheet adder are made of these; the number cell, font, fill and shared-string item are in
// xlsx_writing.h. Texts given here are escaped where an element holds a name or a comment.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Column;

// The XML declaration every part but the VML drawing begins with, with its CR LF.
extern const char* const XLSX_XML_DECLARATION;
// SpreadsheetML's main namespace, the office-document relationships namespace (the prefix r) and
// the package relationships namespace.
extern const char* const XLSX_MAIN_NAMESPACE;
extern const char* const XLSX_DOCUMENT_NAMESPACE;
extern const char* const XLSX_RELATIONSHIPS_NAMESPACE;
// An Excel sheet name (31 characters) escaped is at most this long.
constexpr std::size_t XLSX_SHEET_NAME_BYTES = 192;

// Worksheet.

// The decimal text of `value`, as "%ld" gives it, appended to `out`.
void Append_Long(std::string& out, long value);

// <dimension ref="A1:{letters of column NC - 1}{NR}"/>; NC below 1 gives column A.
void Format_Dimension_Xml(std::string& out, long columns, long rows);
// <sheetViews> with one sheetView (tabSelected "1" when asked) whose pane freezes the heading
// row (two with the description row) and, for a row-label first column, the first column.
void Format_Sheet_Views_Xml(std::string& out, bool tab_selected, bool row_labels, bool extra_row);
// <sheetFormatPr defaultRowHeight="14.4"/>
void Format_Sheet_Format_Xml(std::string& out);
// The width of a written column in Excel's units: (characters x 6 + 3) / 5, a column without a
// width of its own counted as 8 characters; a date column is at least 11, 16 or 18 wide by its
// format code.
long Xlsx_Column_Width(const Column* column);
// <col min="j" max="j" width="w" bestFit="1" customWidth="1"/>
void Format_Column_Xml(std::string& out, long number, long width);
// <row r="n" spans="1:NC">; the row is closed by "</row>".
void Format_Row_Start_Xml(std::string& out, long number, long columns);
// <c r="A1" s="5" t="s"><v>index</v></c>, without s for a style of 0.
void Format_String_Cell(std::string& out, const char* reference, long index, long style);
// <pageMargins left="0.7" .../>
void Format_Page_Margins_Xml(std::string& out);
// <legacyDrawing r:id="rId1"/>
void Format_Legacy_Drawing_Xml(std::string& out);

// Comment parts.

// <comment> of the heading cell of written column `column` (0-based) holding `text` escaped
// (the double quote too) and cut at Escaped_Text_Limit. The number of characters written after
// its "<t>", closing tags included, which sizes the note box.
std::size_t Format_Comment_Xml(std::string& out, long column, std::string_view text);
// The note box of a comment of `length` characters: its width in columns and height in rows.
void Xlsx_Note_Box_Size(std::size_t length, long* width, long* height);
// <v:shape> of a hidden note box: shape id _x0000_s{shape}, z-index z, anchored beside the
// heading of written column `column` (0-based), `width` columns wide and `height` rows high.
void Format_Note_Shape_Xml(std::string& out, long shape, long z, long column, long width, long height);

// Package parts.

// <Override PartName="..." ContentType="..."/>
void Format_Override_Xml(std::string& out, std::string_view part, std::string_view type);
// <Default Extension="..." ContentType="..."/>
void Format_Default_Xml(std::string& out, std::string_view extension, std::string_view type);
// <Relationship Id="rId{id}" Type="..." Target="..."/>
void Format_Relationship_Xml(std::string& out, long id, std::string_view type, std::string_view target);
// <numFmt numFmtId="id" formatCode="0.000"/> of a fixed-decimals format.
void Format_Number_Format_Xml(std::string& out, long id, int decimals);
// <xf numFmtId fontId fillId borderId="0" xfId="0"/>, with applyNumberFormat="1" when `applied`
// and applyFont="1" applyFill="1" when `coloured`.
void Format_Cell_Format_Xml(std::string& out, long number_format, long font, long fill, bool applied,
                            bool coloured);
// <sheet name="..." sheetId="id" r:id="rId{relationship}"/>, the name escaped with its quotes;
// with `declare_relationships` the element binds the prefix r itself.
void Format_Sheet_Xml(std::string& out, std::string_view name, long id, long relationship,
                      bool declare_relationships = false);
// <vt:lpstr>...</vt:lpstr> of a sheet title, escaped.
void Format_Title_Xml(std::string& out, std::string_view name);
