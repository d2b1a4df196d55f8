#pragma once

// The state of the xlsx part parsers: what the workbook, its relationships, the shared strings,
// the styles, a worksheet and its comments left behind. Each read of a package makes its own
// Xlsx_Read_State and hands it to every parse (xlsx_package_reading.h), which gives it to the
// handlers as their user data; the reader takes the results from it at the end. A new state is
// empty, so nothing of an earlier read is ever seen.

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

    // Clears everything one worksheet left (cells, statistics, comments, dimension, error flag),
    // before the next worksheet of the same package is read.
    void Clear_Worksheet();
};

// The state a handler was given as its user data.
inline Xlsx_Read_State& Xlsx_State_Of(void* user)
{
    return *static_cast<Xlsx_Read_State*>(user);
}

// The selection of xlsx reads, the user's choices of the import: made at the first workbook read
// and kept for the whole run, as the wizard keeps its choices from one read to the next; its
// lists (the worksheets, the named ranges and the worksheets' links) are emptied at every
// workbook read. Null before the first one.
Excel_Import_Selection* Get_Xlsx_Selection();
// The selection, made when there is none yet (the workbook parser's first workbook).
Excel_Import_Selection* Make_Xlsx_Selection();
// The selection's lists, which it points at (Point_Xlsx_Selection points it at them again after
// they change).
std::vector<Worksheet_Entry>& Xlsx_Worksheets();
std::vector<Named_Range_Entry>& Xlsx_Named_Ranges();
void Point_Xlsx_Selection();
// The worksheets' links, beside the selection's worksheet list.
std::vector<Xlsx_Sheet_Link>& Xlsx_Sheet_Links();

// The package name of a relationship target seen from the folder `base` ("xl/"): a target
// beginning with '/' is absolute, others are relative, ".." and "." resolved.
std::string Resolve_Xlsx_Target(const std::string& base, const char* target);

// Runs a handler's body; memory running out inside it refuses the part (the state's error
// flag), since an exception must not cross the XML parser, which would be left open.
template <typename Body> void Refuse_Part_When_Memory_Fails(Xlsx_Read_State& state, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::bad_alloc&)
    {
        state.error = true;
    }
}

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
