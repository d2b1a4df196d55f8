#pragma once

// The parts of a written xlsx package other than the worksheets and their comment parts:
// content types, package and workbook relationships, the two property parts, the Excel sheet
// names, the shared strings with the collection of their texts, the styles, the workbook and
// the theme. Each is one function giving the whole part's text (the shared strings can also be
// streamed); the package holds them in the order of Xlsx_Part_Index, then one worksheet per
// sheet, then three parts per sheet with comments (relationships, drawing, comments).

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Xlsx_Worksheet_Request;
struct Xlsx_Write_State;

enum Xlsx_Part_Index : int
{
    XLSX_CONTENT_TYPES = 0,
    XLSX_PACKAGE_RELATIONSHIPS = 1,
    XLSX_APP_PROPERTIES = 2,
    XLSX_CORE_PROPERTIES = 3,
    XLSX_SHARED_STRINGS = 4,
    XLSX_STYLES = 5,
    XLSX_WORKBOOK = 6,
    XLSX_WORKBOOK_RELATIONSHIPS = 7,
    XLSX_THEME = 8,
    XLSX_FIRST_WORKSHEET = 9,
};

// The entry names of the fixed parts, in that order.
extern const char* const XLSX_PART_NAMES[XLSX_FIRST_WORKSHEET];

// The Excel sheet names of the pages written, in order: a legal name of at most 31
// characters (an empty page name gives "QuarNel Data"), made unique among themselves without
// regard to case by " (2)", " (3)", ... (Excel refuses a workbook with two sheets of one name).
std::vector<std::string> Xlsx_Sheet_Names(const std::vector<std::string>& page_names);

// Adds the texts a worksheet refers to (headings, descriptions of the description row, texts
// of text columns, labels of factors written by label, a table's margin label) to the
// shared-string list of `state`. The number of shared-string cells the worksheet will hold.
long Collect_Xlsx_Strings(Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request);

// [Content_Types].xml for `sheets` worksheets and `comment_parts` comments parts.
std::string Xlsx_Content_Types(long sheets, long comment_parts);
// The vml Default and comments Overrides that a package with comments adds before "</Types>".
std::string Xlsx_Comment_Content_Types(long comment_parts);
std::string Xlsx_Package_Relationships();
std::string Xlsx_App_Properties(const std::vector<std::string>& sheet_names);
// With the time given in UTC.
std::string Xlsx_Core_Properties(std::time_t now);
// The sorted shared-string list of `state` with the count of cells that refer to it.
std::string Xlsx_Shared_Strings(Xlsx_Write_State& state, long reference_count);
// The same part handed to `sink` in pieces as it is made, so that it is never held whole. 1
// done; 0 when the sink refuses a piece or memory runs out.
int Write_Xlsx_Shared_Strings(Xlsx_Write_State& state, long reference_count,
                              const std::function<bool(std::string_view)>& sink);
// The fixed style sheet, or with colours_used the colour styles of the style keys (which it
// sorts first). When the coloured part cannot be made, colours_used is cleared and the fixed
// one is given.
std::string Xlsx_Styles(Xlsx_Write_State& state);
std::string Xlsx_Workbook(const std::vector<std::string>& sheet_names);
std::string Xlsx_Workbook_Relationships(long sheets);
std::string Xlsx_Theme();

// The numFmtId of a style category (0 for none or an unknown one).
int Xlsx_Number_Format_Id(int category);
