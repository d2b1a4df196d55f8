#pragma once

// The state of the xlsx part parsers: what the workbook, its relationships, the shared strings,
// the styles, a worksheet and its comments left behind. One package is read at a time, so the
// state is process-wide. Xlsx_Read_State is the parsers' own; the reader takes the results
// through the accessors at the end.

#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/xlsx/xlsx_style_categories.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

// A worksheet's relationship id and the part its relationship names, beside its entry in the
// selection's list.
struct Xlsx_Sheet_Link
{
    std::string relationship_id;
    std::string part; // the package name ("xl/worksheets/sheet1.xml"); empty until known
};

struct Xlsx_Read_State
{
    bool error = false;

    // Workbook part.
    bool in_workbook = false;
    bool in_sheets = false;
    bool in_defined_names = false;
    bool in_defined_name = false;
    int date_1904 = 0;
    std::string defined_name;
    std::string defined_text;
    std::vector<std::string> reported_sheets;

    // Relationships of the workbook and of a worksheet.
    bool in_workbook_relationships = false;
    bool in_sheet_relationships = false;
    std::string comments_target; // as the worksheet's relationship gives it

    // Shared strings.
    bool in_sst = false;
    bool in_si = false;
    bool in_t = false;
    int phonetic_depth = 0;
    int64_t string_capacity = 0;
    std::vector<const char*> strings;
    std::vector<std::unique_ptr<char[]>> pool_blocks;
    std::size_t block_size = 0;
    std::size_t block_used = 0;
    char* current_string = nullptr;
    std::size_t current_length = 0;

    // Styles.
    bool in_style_sheet = false;
    bool in_number_formats = false;
    bool in_cell_xfs = false;
    int64_t number_format_count = 0;
    std::vector<std::pair<int64_t, int>> number_formats; // numFmtId, category
    int64_t xf_count = 0;
    std::vector<int8_t> xf_categories;
    int64_t xf_total = 0; // every xf of cellXfs, those past its count too
    // Colour mode (set by the sheet adder before it parses a styles part): the colour of every
    // font and fill in order (24-bit RGB, 0 for none) and the parts of every cell format.
    bool colour_mode = false;
    bool in_fonts = false;
    bool in_font = false;
    bool in_fills = false;
    bool in_fill = false;
    bool solid_fill = false;
    std::vector<int32_t> font_colours;
    std::vector<int32_t> fill_colours;
    std::vector<int32_t> xf_format_ids;
    std::vector<int32_t> xf_font_ids;
    std::vector<int32_t> xf_fill_ids;
    std::vector<int32_t> xf_border_ids;

    // Worksheet.
    bool in_worksheet = false;
    bool in_sheet_data = false;
    bool in_row = false;
    bool in_cell = false;
    bool collecting = false;
    bool in_inline = false;
    int inline_text_depth = 0;
    bool blank = false;
    bool has_dimension = false;
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = -1;
    int32_t last_row = -1;
    int32_t row = -1;
    int32_t column = -1;
    int cell_type = 0; // 0 number, 1 shared text, 2 inline text
    int cell_category = STYLE_NONE;
    std::unique_ptr<Excel_Cell_Store> store;
    std::vector<Style_Category_Count> statistics; // column by column, STYLE_CATEGORY_COUNT each
    bool no_statistics = false;
    std::string text;

    // Comments.
    bool in_comments = false;
    bool in_comment_list = false;
    bool in_comment = false;
    bool in_comment_text = false;
    int comment_t_depth = 0;
    std::vector<Excel_Comment> comments;
    std::deque<std::string> comment_texts;

    int32_t text_limit = 0; // the longest text kept, in bytes
};

// The parsers' state, reached by every handler call of a worksheet's millions of cells: inline.
extern Xlsx_Read_State g_xlsx_read_state;
inline Xlsx_Read_State& Xlsx_State()
{
    return g_xlsx_read_state;
}

// The selection of xlsx reads: made at the first workbook read and kept for the whole run; its
// lists are emptied at every workbook read. Null before the first one.
Excel_Import_Selection* Get_Xlsx_Selection();
// The selection, made when there is none yet (the workbook parser's first workbook).
Excel_Import_Selection* Make_Xlsx_Selection();
// The worksheets' links, beside the selection's worksheet list.
std::vector<Xlsx_Sheet_Link>& Xlsx_Sheet_Links();

// The package name of a relationship target seen from the folder `base` ("xl/"): a target
// beginning with '/' is absolute, others are relative, ".." and "." resolved.
std::string Resolve_Xlsx_Target(const std::string& base, const char* target);

// Whether a handler has refused the part being parsed (or memory ran out).
bool Xlsx_Error_Flag();
void Set_Xlsx_Error_Flag();

// Runs a handler's body; memory running out inside it refuses the part, since an exception must
// not cross the XML parser, which would be left open.
template <typename Body> void Refuse_Part_When_Memory_Fails(Body&& body)
{
    try
    {
        body();
    }
    catch (const std::bad_alloc&)
    {
        Set_Xlsx_Error_Flag();
    }
}

// Clears everything one worksheet left (cells, statistics, comments, dimension, error flag).
void Reset_Xlsx_Sheet_State();
// Clears all of the parser state (shared strings, styles, workbook flags) and the worksheet's.
// The selection itself stays, as its lists do until the next workbook read.
void Reset_Xlsx_State();

// Name rules of the handlers.

// The name without its namespace prefix ("x:row" is "row").
inline const char* Xml_Local_Name(const char* name)
{
    const char* colon = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            colon = p;
    return colon ? colon + 1 : name;
}

// Whether `name` is `wanted` (lower case), without regard to case.
inline bool Xml_Name_Is(const char* name, const char* wanted)
{
    for (; *name && *wanted; ++name, ++wanted)
        if ((*name | 0x20) != *wanted && *name != *wanted)
            return false;
    return *name == '\0' && *wanted == '\0';
}

// The value of attribute `wanted` (lower case, compared as Xml_Name_Is), or null.
inline const char* Xml_Attribute(const char** attributes, const char* wanted)
{
    for (; attributes && attributes[0]; attributes += 2)
        if (Xml_Name_Is(attributes[0], wanted))
            return attributes[1];
    return nullptr;
}
