/*
 * Builds the XML text of single elements by appending to a string the caller owns, so a part grows
 * in one buffer and its elements stand in the order of the calls. No function here keeps anything
 * between calls. Numbers go through Append_Long, column letters through Append_Letters, and sheet
 * names and comment texts through Append_Escaped; other texts are copied as given and must already
 * be fit for XML. Two functions return sizes instead of text: the column width and the note box.
 */
#include "sheet/formats/xlsx/xlsx_elements.h"

#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_types.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

// The extern declarations in the header give these constants external linkage; a const pointer
// defined without them would be local to this file.
const char* const XLSX_XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* const XLSX_MAIN_NAMESPACE = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const XLSX_DOCUMENT_NAMESPACE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const XLSX_RELATIONSHIPS_NAMESPACE =
    "http://schemas.openxmlformats.org/package/2006/relationships";

namespace
{

void Append_Letters(std::string& out, long column)
{
    // Room for seven letters and the terminator; `column` is 0-based, so 0 gives "A".
    char letters[8];
    Column_Letters(letters, column);
    out += letters;
}

} // namespace

// Every cell of a worksheet writes a number or two: to_chars is the same decimal text as
// "%ld" without the format parsing of printf.
void Append_Long(std::string& out, long value)
{
    // A 64-bit long needs at most 20 characters with its sign, so to_chars cannot run out of room.
    // It writes no terminator, hence the append up to end.ptr.
    char piece[24];
    const std::to_chars_result end = std::to_chars(piece, piece + sizeof piece, value);
    out.append(piece, end.ptr);
}

void Format_Dimension_Xml(std::string& out, long columns, long rows)
{
    out += "<dimension ref=\"A1:";
    // 3 columns and 10 rows give A1:C10.
    Append_Letters(out, columns > 0 ? columns - 1 : 0);
    Append_Long(out, rows);
    out += "\"/>";
}

void Format_Sheet_Views_Xml(std::string& out, bool tab_selected, bool row_labels, bool extra_row)
{
    out += "<sheetViews><sheetView";
    if (tab_selected)
        out += " tabSelected=\"1\"";
    out += " workbookViewId=\"0\"><pane ";
    // The first cell that still scrolls, which has to agree with the splits written below: row
    // labels and a description row give B3 with xSplit 1 and ySplit 2, neither gives A2 with
    // ySplit 1 alone. Without a vertical split there is no right-hand pane, so the active one is
    // bottomLeft.
    const char* cell = row_labels ? (extra_row ? "B3" : "B2") : (extra_row ? "A3" : "A2");
    const char* pane = row_labels ? "bottomRight" : "bottomLeft";
    if (row_labels)
        out += "xSplit=\"1\" ";
    out += extra_row ? "ySplit=\"2\"" : "ySplit=\"1\"";
    out += " topLeftCell=\"";
    out += cell;
    out += "\" activePane=\"";
    out += pane;
    out += "\" state=\"frozen\"/><selection pane=\"";
    out += pane;
    out += "\" activeCell=\"";
    out += cell;
    out += "\" sqref=\"";
    out += cell;
    out += "\"/></sheetView></sheetViews>";
}

void Format_Sheet_Format_Xml(std::string& out)
{
    out += "<sheetFormatPr defaultRowHeight=\"14.4\"/>";
}

long Xlsx_Column_Width(const Column* column)
{
    // A column without a width of its own gets Excel's usual 8 characters, not a hidden one.
    const long characters = column->width > 0 ? column->width : 8;
    // Integer arithmetic for about 1.2 units a character: 8 characters give 51 / 5 = 10, and 20
    // give 123 / 5 = 24.
    long width = (characters * 6 + 3) / 5;
    if (column->format == FORMAT_DATE)
    {
        const int32_t code = column->date_format;
        long least = 11;
        if (code >= 7 && code <= 26)
            least = 18;
        else if (code >= 27 && code <= 35)
            least = 16;
        // The least width only widens: a date column of 8 characters goes from 10 to 11, while one
        // already at 24 stays there.
        width = std::max(width, least);
    }
    return width;
}

void Format_Column_Xml(std::string& out, long number, long width)
{
    out += "<col min=\"";
    Append_Long(out, number);
    out += "\" max=\"";
    Append_Long(out, number);
    out += "\" width=\"";
    Append_Long(out, width);
    out += "\" bestFit=\"1\" customWidth=\"1\"/>";
}

void Format_Row_Start_Xml(std::string& out, long number, long columns)
{
    out += "<row r=\"";
    Append_Long(out, number);
    out += "\" spans=\"1:";
    Append_Long(out, columns);
    out += "\">";
}

void Format_String_Cell(std::string& out, const char* reference, long index, long style)
{
    out += "<c r=\"";
    out += reference;
    out += '"';
    if (style > 0)
    {
        out += " s=\"";
        Append_Long(out, style);
        out += '"';
    }
    // With t="s" the value is not the text but its 0-based place in the shared-strings part, so
    // `index` must follow the order in which that part is written.
    out += " t=\"s\"><v>";
    Append_Long(out, index);
    out += "</v></c>";
}

void Format_Page_Margins_Xml(std::string& out)
{
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/>";
}

void Format_Legacy_Drawing_Xml(std::string& out)
{
    out += "<legacyDrawing r:id=\"rId1\"/>";
}

std::size_t Format_Comment_Xml(std::string& out, long column, std::string_view text)
{
    out += "<comment ref=\"";
    Append_Letters(out, column);
    out += "1\" authorId=\"0\"><text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/><rFont "
           "val=\"Tahoma\"/><family "
           "val=\"2\"/></rPr><t>";
    // Measured from here so that the fixed markup before the text does not count. The result is in
    // bytes of written text, escapes at their full length; an empty comment still gives 25 for the
    // closing tags.
    const std::size_t body_start = out.size();
    Append_Escaped(out, text, Escaped_Text_Limit(), true);
    out += "</t></r></text></comment>";
    return out.size() - body_start;
}

void Xlsx_Note_Box_Size(std::size_t length, long* width, long* height)
{
    if (length < 80)
    {
        *width = 3;
        *height = 3;
        return;
    }
    // One unit for each 20 characters: 120 give q = 6 and a box of 3 by 6, 200 give q = 10 and 5
    // by 3, and from 360 on the box stays at 5 by 6.
    const long q = static_cast<long>(length / 20);
    if (q >= 18)
        *width = 5, *height = 6;
    else if (q <= 6)
        *width = 3, *height = q;
    else
        *width = 5, *height = q / 3;
}

void Format_Note_Shape_Xml(std::string& out, long shape, long z, long column, long width, long height)
{
    char piece[1024];
    // The anchor lists left column, offset, top row, offset, right column, offset, bottom row,
    // offset. For column 2 with width 3 and height 4 the box runs from column 3 to column 5 and
    // from row 0 to row 4, all 0-based.
    std::snprintf(piece, sizeof piece,
                  "<v:shape id=\"_x0000_s%ld\" type=\"#_x0000_t202\" style='position:absolute;\r\n"
                  "  margin-left:57pt;margin-top:1.2pt;width:86.4pt;height:54.6pt;z-index:%ld;\r\n"
                  "  visibility:hidden' fillcolor=\"#ffffe1\" o:insetmode=\"auto\">\r\n"
                  "  <v:fill color2=\"#ffffe1\"/>\r\n"
                  "  <v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>\r\n"
                  "  <v:path o:connecttype=\"none\"/>\r\n"
                  "  <v:textbox style='mso-direction-alt:auto'>\r\n"
                  "   <div style='text-align:left'></div>\r\n"
                  "  </v:textbox>\r\n"
                  "  <x:ClientData ObjectType=\"Note\">\r\n"
                  "   <x:MoveWithCells/>\r\n"
                  "   <x:SizeWithCells/>\r\n"
                  "   <x:Anchor>\r\n"
                  "    %ld, 7, 0, 2, %ld, 71, %ld, 21</x:Anchor>\r\n"
                  "   <x:AutoFill>False</x:AutoFill>\r\n"
                  "   <x:Row>0</x:Row>\r\n"
                  "   <x:Column>%ld</x:Column>\r\n"
                  "  </x:ClientData>\r\n"
                  " </v:shape>",
                  shape, z, column + 1, column + width, height, column);
    out += piece;
}

void Format_Override_Xml(std::string& out, std::string_view part, std::string_view type)
{
    out += "<Override PartName=\"";
    out += part;
    out += "\" ContentType=\"";
    out += type;
    out += "\"/>";
}

void Format_Default_Xml(std::string& out, std::string_view extension, std::string_view type)
{
    out += "<Default Extension=\"";
    out += extension;
    out += "\" ContentType=\"";
    out += type;
    out += "\"/>";
}

void Format_Relationship_Xml(std::string& out, long id, std::string_view type, std::string_view target)
{
    out += "<Relationship Id=\"rId";
    Append_Long(out, id);
    out += "\" Type=\"";
    out += type;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
}

void Format_Number_Format_Xml(std::string& out, long id, int decimals)
{
    out += "<numFmt numFmtId=\"";
    Append_Long(out, id);
    out += "\" formatCode=\"0";
    // The test also keeps a negative count from turning into a huge size_t in the append; 0
    // decimals give the plain format "0".
    if (decimals > 0)
    {
        out += '.';
        out.append(static_cast<std::size_t>(decimals), '0');
    }
    out += "\"/>";
}

void Format_Cell_Format_Xml(std::string& out, long number_format, long font, long fill, bool applied,
                            bool coloured)
{
    out += "<xf numFmtId=\"";
    Append_Long(out, number_format);
    out += "\" fontId=\"";
    Append_Long(out, font);
    out += "\" fillId=\"";
    Append_Long(out, fill);
    out += "\" borderId=\"0\" xfId=\"0\"";
    if (applied)
        out += " applyNumberFormat=\"1\"";
    if (coloured)
        out += " applyFont=\"1\" applyFill=\"1\"";
    out += "/>";
}

void Format_Sheet_Xml(std::string& out, std::string_view name, long id, long relationship,
                      bool declare_relationships)
{
    out += "<sheet ";
    // Needed only where no enclosing element binds r; Xlsx_Workbook binds it on its root and
    // leaves this off.
    if (declare_relationships)
    {
        out += "xmlns:r=\"";
        out += XLSX_DOCUMENT_NAMESPACE;
        out += "\" ";
    }
    out += "name=\"";
    Append_Escaped(out, name, XLSX_SHEET_NAME_BYTES, true);
    out += "\" sheetId=\"";
    Append_Long(out, id);
    out += "\" r:id=\"rId";
    Append_Long(out, relationship);
    out += "\"/>";
}

void Format_Title_Xml(std::string& out, std::string_view name)
{
    out += "<vt:lpstr>";
    // Quotes may stay as they are in element text; in the name attribute of Format_Sheet_Xml they
    // would end the value.
    Append_Escaped(out, name, XLSX_SHEET_NAME_BYTES, false);
    out += "</vt:lpstr>";
}
