#pragma once

// One page as the text of an xlsx worksheet part, and the three parts that carry the comments
// of its headings (the worksheet's relationships, the legacy VML drawing of the note boxes, the
// comments part). Headings end in "!" for a factor and ":D" or ":T" for a date or time column;
// a heading's comment holds the factor's labels and levels in the engine's list syntax and,
// without a description row, the column's description. The program's Excel readers read both.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Column;
struct Sheet;
struct Xlsx_Write_State;

// What the caller does when a page has more columns or rows than a worksheet holds.
enum Oversize_Policy : int
{
    OVERSIZE_ASK = 0,  // OK writes the first 16384 columns / 1048576 rows, Cancel fails
    OVERSIZE_WARN = 1, // a warning, then the first ones are written
};

constexpr int32_t XLSX_MAX_COLUMNS = 16384;
constexpr int32_t XLSX_MAX_ROWS = 1048576;

struct Xlsx_Worksheet_Request
{
    Sheet* sheet = nullptr;
    // Keep-masks (row_column_masks.h), or null to write every column / row.
    const int32_t* column_mask = nullptr;
    const int32_t* row_mask = nullptr;
    bool tab_selected = false;
    bool analysis_column = false; // one more column is counted for analysis text
    int oversize_policy = OVERSIZE_ASK;
    bool extra_row = false;      // row 2 holds the column descriptions
    bool writer_comments = true; // the writer adds the level values after a label list
    // Where the text goes in pieces as it is made (false stops the write); without one the
    // whole text stays in Xlsx_Worksheet::text.
    std::function<bool(std::string_view)> sink;
};

struct Xlsx_Worksheet
{
    std::string text;
    int32_t comment_count = 0;
    int32_t columns = 0; // NC: written columns, the analysis column included
    int32_t rows = 0;    // NR: heading row(s) and data rows written
};

struct Xlsx_Comment_Parts
{
    std::string relationships; // xl/worksheets/_rels/sheet{s}.xml.rels
    std::string drawing;       // xl/drawings/vmlDrawing{k}.vml
    std::string comments;      // xl/comments{k}.xml
};

// The columns a request writes, in order (kept columns from position 1 on), not yet cut to
// the worksheet's limit.
std::vector<Column*> Xlsx_Written_Columns(const Xlsx_Worksheet_Request& request);

// The heading text of a column: its name, "!" for a factor, then ":T" for a time format (codes
// 36 to 39) or ":D" for any other date format.
std::string Xlsx_Heading_Text(const Column* column);

// How many written columns get a comment on their heading (the worksheet's comment count).
int32_t Xlsx_Comment_Count(const Xlsx_Worksheet_Request& request);

// The comment of a column's heading (not escaped), or "" when it needs none.
std::string Xlsx_Heading_Comment(const Column* column, bool extra_row, bool writer_comments);

// The worksheet text. Every heading, description and text the sheet writes must be in the
// sorted shared-string list of `state`, the write's. 1 done; 0 for a bad request, a Cancel on the over-size
// question, view-only values that cannot be loaded, or exhausted memory.
int Write_Xlsx_Worksheet(const Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request,
                         Xlsx_Worksheet* out);

// The comment parts of one worksheet: s its worksheet number, k its comments number, the note
// shapes numbered from first_shape (1024 x s + 1 in the writer). 1 done, 0 when the sheet has
// no comment or memory runs out.
int Write_Xlsx_Comment_Parts(const Xlsx_Worksheet_Request& request, long sheet_number, long comments_number,
                             long first_shape, Xlsx_Comment_Parts* out);
