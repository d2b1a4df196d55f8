/*
 * Turns the columns of one sheet into worksheet XML, and their headings into the comment, drawing
 * and relationship texts that go with it. Xlsx_Written_Columns settles which columns take part and
 * in what order, and the worksheet, the comment parts and the comment count all start from it, so
 * a column's index means the same in each. Texts appear in cells as indexes found in the write
 * state's shared-string list, so that list has to be filled before a worksheet is written; a text
 * not found there leaves its cell out. Rows go to the request's sink in pieces, or stay together
 * in the result when there is none.
 */
#include "sheet/formats/xlsx/xlsx_worksheet_part.h"

#include "sheet/files/book/book_view_only.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/xlsx/xlsx_elements.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// A factor with this many levels or more gets no level list in its heading comment; 999 levels is
// the most that does.
constexpr int FACTOR_COMMENT_LEVELS = 1000;
// The text handed to a sink at a time. The text is given room for a piece and a long row once,
// so that it does not grow (and, growing, hold its old and its new copy at once) while the
// rows are written: a sink's write holds no more than that. The deflater takes any piece size
// alike, so the piece is kept small: the room is memory the write adds.
constexpr std::size_t SINK_PIECE = 1 << 14;
// The size is tested after each data row, so what a test leaves behind is under 16384 bytes, and a
// following row of up to 16384 more fits in the 32768. A longer row is still written, but makes
// the string grow.
constexpr std::size_t SINK_ROOM = 2 * SINK_PIECE;

// Append_Cell reads the text member of a cell's value for these types and the number member for
// other columns, so a type that stores text has to be listed here.
bool Is_Text_Column(const Column* column)
{
    return column->column_type == COLUMN_TEXT || column->column_type == COLUMN_UNIT_TEXT ||
           column->column_type == COLUMN_LONG_TEXT;
}

// The display mode a factor is written in: a factor with labels always shows its labels, and
// one without shows its level values instead.
int32_t Written_Level_Display(const Column* column)
{
    if (column->nlabels > 0)
        return LEVELS_LABELS;
    // Without labels, whatever mode is not ordinals is written as values, a stored mode of labels
    // included.
    return column->level_display == LEVELS_ORDINALS ? LEVELS_ORDINALS : LEVELS_VALUES;
}

// Strictly ascending: equal neighbours fail, and so does a NaN, because the test is a negated
// less-than. A list of no or one value passes.
bool Levels_Ascending(const std::vector<double>& values)
{
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(values[i - 1] < values[i]))
            return false;
    return true;
}

// The description goes into the comment when no extra row carries it. One holding "!(" is kept
// out, as that is how Xlsx_Heading_Comment opens a list of level values and the two would be
// confused.
bool Description_In_Comment(const Column* column, bool extra_row)
{
    return !extra_row && column->description[0] && !std::strstr(column->description, "!(");
}

// A label in the engine's list syntax: quoted, with its quotes doubled, when it holds one of
// the list's own characters.
void Append_List_Label(std::string& out, std::string_view label)
{
    // A comma, a quote or a closing bracket would end the item or the list early. So a,b becomes
    // 'a,b' and it's becomes 'it''s', while a plain label is added unchanged.
    if (label.find_first_of(",')") == std::string_view::npos)
    {
        out += label;
        return;
    }
    out += '\'';
    for (const char c : label)
    {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
}

// The format must take exactly one double. The callers' %.12g and %.15g give little more than 20
// characters at their longest, well within the 40.
void Append_Number(std::string& out, const char* format, double value)
{
    char piece[40];
    std::snprintf(piece, sizeof piece, format, value);
    out += piece;
}

// The decimal digits of a row number, made once for all the cells of the row.
struct Row_Digits
{
    // Not terminated: to_chars writes no null, so readers must go by the length. 24 characters
    // hold a 64-bit number with its sign.
    char digits[24];
    std::size_t length = 0;

    explicit Row_Digits(long row)
        : length(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, row).ptr - digits))
    {
    }
};

// A cell reference: the column's letters, then the row's number.
void Make_Reference(char (&reference)[32], const char* letters, const Row_Digits& row)
{
    // Letters come from buffers of 8, so at most 7 of them, 20 characters of number and the null
    // stay within the 32. Letters "C" and row 12 give "C12".
    const std::size_t n = std::strlen(letters);
    std::memcpy(reference, letters, n);
    std::memcpy(reference + n, row.digits, row.length);
    reference[n + row.length] = '\0';
}

// Heading and description cells: shared strings without a style; nothing for a text that is
// not in the list.
void Append_Plain_String_Cell(const Xlsx_Write_State& state, std::string& out, long column, long row,
                              const char* text)
{
    // Null and empty texts skip the lookup and count as not found, so no cell is written for them.
    const long index = text && *text ? Find_Shared_String(state, text) : -1;
    if (index < 0)
        return;
    char letters[8];
    Column_Letters(letters, column);
    char reference[32];
    Make_Reference(reference, letters, Row_Digits(row));
    Format_String_Cell(out, reference, index, 0);
}

// What one written column needs while its rows are written. A text cell or label is found in
// the shared-string list once per label and once per run of cells that share one text, not
// once per cell.
struct Column_Writer
{
    Column* column = nullptr;
    const Cell_Node* node = nullptr; // the value of the next data row
    int32_t first_row = 0;           // the data row its first value belongs to
    char letters[8] = {};
    // Convert_Dates' answer, asked once for the column and not for each cell.
    bool convert_dates = false;
    bool text = false;
    bool factor = false;
    // Set by Written_Level_Display for factors; stays 0 and is not read for other columns.
    int32_t level_display = 0;
    std::vector<double> level_values; // only for a factor written by level value
    std::vector<long> label_strings;  // per label its shared string, -1 for an empty one
    long margin_string = -1;          // a table's margin level, -1 for none
    const char* last_text = nullptr;  // the text of the last text cell, and its shared string
    long last_text_string = -1;
};

// The shared string of each label of a factor written by label, looked up in the label list
// itself so that the labels are not copied.
std::vector<long> Label_Strings(const Xlsx_Write_State& state, const Column* column)
{
    std::vector<long> strings;
    // A negative label count reserves nothing. The result can be shorter than the count when the
    // list of nodes ends early, which is why Append_Cell checks a level against the vector's size
    // and not against nlabels.
    strings.reserve(static_cast<std::size_t>(std::max(column->nlabels, 0)));
    const Cell_Node* node = column->labels;
    for (int32_t i = 0; node && i < column->nlabels; ++i, node = node->next)
        strings.push_back(node->value.text && *node->value.text ? Find_Shared_String(state, node->value.text)
                                                                : -1);
    return strings;
}

// True when the column's numbers have to be moved to Excel's day count: it has a date format and a
// non-zero date base, and is neither dateless nor a time column.
bool Convert_Dates(const Xlsx_Write_State& state, Column* column)
{
    return column->format == FORMAT_DATE && column->date_base != 0 && !Is_Dateless_Column(state, column) &&
           !Is_Time_Column(column);
}

// Returns 1 to go on with the part that fits and 0 to give up. Under the warning policy it tells
// the user and goes on; otherwise the user's answer decides. The format must hold two string
// fields, first the page name and then the book title, which is empty when the book is not live.
int Ask_Oversize(const Xlsx_Worksheet_Request& request, const char* format)
{
    Sheet* sheet = request.sheet;
    char text[512];
    std::snprintf(text, sizeof text, format, sheet->page_name,
                  Is_Live_Book(sheet->book) ? sheet->book->title : "");
    if (request.oversize_policy == OVERSIZE_WARN)
    {
        Show_Sheet_Message(text, MESSAGE_WARNING);
        return 1;
    }
    return Ask_Sheet_Question(text, QUESTION_OK_CANCEL, 1) == ANSWER_OK ? 1 : 0;
}

// Appends one cell, or nothing for a missing value, an empty text or a level out of range.
// row_number is the row in the worksheet, while row counts from 0 within the column's own values
// and serves the style lookup. The writer's node is left where it is; the row loop moves it on.
void Append_Cell(const Xlsx_Write_State& state, std::string& out, Column_Writer& writer, Sheet* sheet,
                 const Row_Digits& row_number, int32_t row)
{
    const Cell_Node* node = writer.node;
    if (!node)
        return;
    Column* column = writer.column;
    char reference[32];
    Make_Reference(reference, writer.letters, row_number);
    // Called only where a string cell is really written, so skipped cells cost no style lookup. An
    // index below 1 becomes 0, the style plain cells use.
    const auto string_style = [&]() -> long
    {
        if (!state.colours_used)
            return 0;
        const int32_t style = Cell_Style_Index(state, column, row);
        return style >= 1 ? style : 0;
    };

    if (writer.text)
    {
        const char* text = node->value.text;
        // Compares addresses, not characters. Cells sharing one stored text reuse the last lookup;
        // an equal text at another address is simply looked up again.
        if (text != writer.last_text)
        {
            writer.last_text = text;
            writer.last_text_string = text && *text ? Find_Shared_String(state, text) : -1;
        }
        if (writer.last_text_string >= 0)
            Format_String_Cell(out, reference, writer.last_text_string, string_style());
        return;
    }
    double value = node->value.number;
    if (writer.factor)
    {
        const int32_t levels = column->nlevels;
        // With 3 levels this lets through values above 0 and below 5: levels 1 to 3 and the margin
        // at 4. NaN fails both comparisons, so the cast below gets a number in range. A fraction
        // such as 0.5 passes and becomes level 0, hence the further tests for a level of at least
        // 1.
        if (!(value > 0 && value < levels + 2))
            return;
        const int32_t level = static_cast<int32_t>(value);
        // One above the last level stands for a table's margin. It has no label of its own, so it
        // shows the sheet's margin name, or no cell when that has no shared string.
        if (level == levels + 1)
        {
            if (writer.margin_string >= 0)
                Format_String_Cell(out, reference, writer.margin_string, string_style());
            return;
        }
        if (writer.level_display == LEVELS_LABELS)
        {
            // A factor may have fewer labels than levels; a level beyond them leaves its cell
            // empty.
            if (level < 1 || static_cast<std::size_t>(level) > writer.label_strings.size())
                return;
            const long index = writer.label_strings[static_cast<std::size_t>(level - 1)];
            if (index >= 0)
                Format_String_Cell(out, reference, index, string_style());
            return;
        }
        // A factor without level values stands for its level numbers.
        if (writer.level_display == LEVELS_VALUES && level >= 1 &&
            static_cast<std::size_t>(level) <= writer.level_values.size())
            value = writer.level_values[static_cast<std::size_t>(level - 1)];
    }
    // Tested after a level has been replaced by its value, so a missing level value is dropped
    // too. Written as a negated comparison, it also drops NaN; isfinite drops the infinities.
    if (!(value > sheet->missing_value) || !std::isfinite(value))
        return;
    // Ordinals are level numbers, not days, so they must not be shifted. The missing-value test
    // has to come first, since a shifted missing value would no longer be recognised.
    if (writer.convert_dates && !(writer.factor && writer.level_display == LEVELS_ORDINALS))
        Engine_Date_To_Excel(&value, sheet->missing_value);
    Format_Number_Cell(state, out, reference, column, row, value);
}

// Writes the whole worksheet, its elements in the order the worksheet schema demands: dimension,
// views, format, columns, data, margins, drawing. Returns 0 when the user declines a cut, the data
// cannot be loaded or the sink refuses a piece.
int Write_Worksheet(const Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request, Xlsx_Worksheet* out)
{
    Sheet* sheet = request.sheet;
    std::vector<Column*> columns = Xlsx_Written_Columns(request);
    // The row mask has one entry more than the sheet has rows, and that last one holds the number
    // of rows kept. For 5 rows, 1 0 1 1 0 is followed by 3.
    int32_t kept_rows = request.row_mask ? request.row_mask[sheet->row_count] : sheet->row_count;
    if (kept_rows < 0)
        kept_rows = 0;
    long nc = static_cast<long>(columns.size()) + (request.analysis_column ? 1 : 0);
    // The heading row and the optional description row count too: 10 kept rows with an extra row
    // make 12.
    long nr = 1 + (request.extra_row ? 1 : 0) + kept_rows;
    if (nc > XLSX_MAX_COLUMNS)
    {
        if (!Ask_Oversize(request,
                          "Sheet '%s' in %.150s has more than 16384 columns\nOnly the first 16384 columns "
                          "will be saved."))
            return 0;
        nc = XLSX_MAX_COLUMNS;
    }
    // The limit covers the heading, so 1048575 data rows still fit without an extra row and one
    // more brings up the question. Both limits are settled before any text is made, so declining
    // leaves the sink untouched.
    if (nr > XLSX_MAX_ROWS)
    {
        if (!Ask_Oversize(request,
                          "Sheet '%s' in %.150s has more than 1048576 rows\nOnly the first 1048576 rows "
                          "will be saved."))
            return 0;
        nr = XLSX_MAX_ROWS;
    }
    // Can only shrink the list: with an analysis column counted in nc, there may be fewer columns
    // than nc.
    if (static_cast<long>(columns.size()) > nc)
        columns.resize(static_cast<std::size_t>(nc));
    out->columns = static_cast<int32_t>(nc);
    out->rows = static_cast<int32_t>(nr);
    out->comment_count = 0;

    std::string& text = out->text;
    text.clear();
    if (request.sink)
        text.reserve(SINK_ROOM);
    text += XLSX_XML_DECLARATION;
    text += std::string("<worksheet xmlns=\"") + XLSX_MAIN_NAMESPACE + "\" xmlns:r=\"" +
            XLSX_DOCUMENT_NAMESPACE + "\">";
    // The dimension stands ahead of the rows, and earlier text may already be with the sink when
    // they end, so the size has to be worked out beforehand.
    Format_Dimension_Xml(text, nc, nr);
    Column* first = Get_Column_Pointer(sheet, 1);
    const bool row_labels = first && first->column_type < 0;
    Format_Sheet_Views_Xml(text, request.tab_selected, row_labels, request.extra_row);
    Format_Sheet_Format_Xml(text);

    // The schema wants at least one entry inside the cols element, so a sheet with no written
    // columns leaves it out.
    if (!columns.empty())
    {
        text += "<cols>";
        long j = 1;
        for (const Column* column : columns)
            Format_Column_Xml(text, j++, Xlsx_Column_Width(column));
        text += "</cols>";
    }

    text += "<sheetData>";
    Format_Row_Start_Xml(text, 1, nc);
    for (std::size_t c = 0; c < columns.size(); ++c)
    {
        const std::string heading = Xlsx_Heading_Text(columns[c]);
        Append_Plain_String_Cell(state, text, static_cast<long>(c), 1, heading.c_str());
        // Counted with the same function and arguments as Write_Comment_Parts uses, so the drawing
        // element is written exactly when there are notes for it to show.
        if (!Xlsx_Heading_Comment(columns[c], request.extra_row, request.writer_comments).empty())
            ++out->comment_count;
    }
    text += "</row>";
    // The worksheet row the next kept data row gets, counted from 1.
    long row_number = 2;
    if (request.extra_row)
    {
        Format_Row_Start_Xml(text, 2, nc);
        for (std::size_t c = 0; c < columns.size(); ++c)
            Append_Plain_String_Cell(state, text, static_cast<long>(c), 2, columns[c]->description);
        text += "</row>";
        row_number = 3;
    }

    // Must come before the writers are set up, as they take the head of each column's value list.
    if (sheet->view_only && !Load_Column_Data(sheet, 1, 0))
        return 0;

    std::vector<Column_Writer> writers(columns.size());
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    for (std::size_t c = 0; c < columns.size(); ++c)
    {
        Column_Writer& writer = writers[c];
        Column* column = columns[c];
        writer.column = column;
        writer.node = column->value_first;
        Column_Letters(writer.letters, static_cast<long>(c));
        writer.convert_dates = Convert_Dates(state, column);
        writer.text = Is_Text_Column(column);
        writer.factor = column->column_type == COLUMN_FACTOR;
        // In a symmetric matrix with 1 label column, the column at position 1 starts at data row 0
        // and the one at position 3 at data row 2. Label columns keep 0.
        if (symmetric && column->position >= sheet->label_column_count)
            writer.first_row = column->position - sheet->label_column_count;
        // Only the table the chosen display needs is built; ordinals need neither, as the stored
        // number is written itself.
        if (writer.factor)
        {
            writer.level_display = Written_Level_Display(column);
            if (writer.level_display == LEVELS_VALUES)
                writer.level_values = Read_Level_Values(column);
            else if (writer.level_display == LEVELS_LABELS)
                writer.label_strings = Label_Strings(state, column);
            if (sheet->sheet_type == SHEET_TABLE && Has_Margin_Level(column) && sheet->margin_name[0])
                writer.margin_string = Find_Shared_String(state, sheet->margin_name);
        }
    }

    // Stops at the sheet's last row or, after a cut, once the worksheet's row limit is filled.
    // Masked-out rows use up no worksheet row.
    for (int32_t row = 0; row < sheet->row_count && row_number <= nr; ++row)
    {
        const bool kept = !request.row_mask || request.row_mask[row];
        const Row_Digits digits(row_number);
        if (kept)
            Format_Row_Start_Xml(text, row_number, nc);
        for (std::size_t c = 0; c < writers.size(); ++c)
        {
            Column_Writer& writer = writers[c];
            // The node must not move here: above the diagonal the column has no values yet.
            if (row < writer.first_row)
                continue;
            // The column's own row: a symmetric matrix column's values begin at its diagonal.
            const int32_t index = row - writer.first_row;
            // value_count bounds the written cells even if the list of nodes is longer.
            if (kept && index < writer.column->value_count)
                Append_Cell(state, text, writer, sheet, digits, index);
            // Moves on for dropped rows too. Were it tied to kept, every value after a masked row
            // would land in the wrong row.
            if (writer.node)
                writer.node = writer.node->next;
        }
        if (kept)
        {
            text += "</row>";
            ++row_number;
        }
        // Tested between rows, so a piece ends with a complete row. A refusal ends the writing,
        // and pieces already accepted are not taken back.
        if (request.sink && text.size() >= SINK_PIECE)
        {
            if (!request.sink(text))
                return 0;
            text.clear();
        }
    }
    text += "</sheetData>";
    Format_Page_Margins_Xml(text);
    if (out->comment_count)
        Format_Legacy_Drawing_Xml(text);
    text += "</worksheet>";
    // Hands over the remainder, which for a small sheet is the whole text. With a sink the
    // result's text therefore ends empty; without one it holds the complete worksheet.
    if (request.sink)
    {
        if (!request.sink(text))
            return 0;
        text.clear();
    }
    return 1;
}

// Builds the notes, the shapes that show them and the relationships tying both to the worksheet.
// Returns 0 when no heading has a note; the texts are then left unfinished and must not be used.
int Write_Comment_Parts(const Xlsx_Worksheet_Request& request, long sheet_number, long comments_number,
                        long first_shape, Xlsx_Comment_Parts* out)
{
    const std::vector<Column*> columns = Xlsx_Written_Columns(request);
    // The same cut as in the worksheet, so no note refers to a column that was not written.
    const std::size_t written = std::min<std::size_t>(columns.size(), XLSX_MAX_COLUMNS);

    std::string& comments = out->comments;
    comments = XLSX_XML_DECLARATION;
    comments += std::string("<comments xmlns=\"") + XLSX_MAIN_NAMESPACE +
                "\"><authors><author>QuarNel</author></authors><commentList>";
    std::string& drawing = out->drawing;
    drawing = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n"
              " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
              " xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r\n"
              " <o:shapelayout v:ext=\"edit\">\r\n"
              "  <o:idmap v:ext=\"edit\" data=\"1\"/>\r\n"
              " </o:shapelayout>\r\n"
              " <v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\"\r\n"
              "  path=\"m,l,21600r21600,l21600,xe\">\r\n"
              "  <v:stroke joinstyle=\"miter\"/>\r\n"
              "  <v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/>\r\n"
              " </v:shapetype>\r\n";
    long count = 0;
    for (std::size_t c = 0; c < written; ++c)
    {
        const std::string note = Xlsx_Heading_Comment(columns[c], request.extra_row, request.writer_comments);
        if (note.empty())
            continue;
        const std::size_t length = Format_Comment_Xml(comments, static_cast<long>(c), note);
        long width = 0;
        long height = 0;
        // The box grows with the text written after the opening "<t>", its closing tags included.
        Xlsx_Note_Box_Size(length, &width, &height);
        ++count;
        // Only columns with a note use up a number. With first_shape 10 and notes on columns 0 and
        // 3, the shapes are 10 and 11 and the notes 1 and 2.
        Format_Note_Shape_Xml(drawing, first_shape + count - 1, count, static_cast<long>(c), width, height);
        drawing += "\r\n";
    }
    if (count == 0)
        return 0;
    comments += "</commentList></comments>";
    drawing += "</xml>";

    std::string& relationships = out->relationships;
    relationships = XLSX_XML_DECLARATION;
    relationships += std::string("<Relationships xmlns=\"") + XLSX_RELATIONSHIPS_NAMESPACE + "\">";
    const std::string document = XLSX_DOCUMENT_NAMESPACE;
    const std::string number = std::to_string(comments_number);
    // Paths are relative to the worksheet's folder. The worksheet finds its drawing by
    // relationship id, and Format_Legacy_Drawing_Xml is passed none, so the drawing's number here
    // has to agree with the one it writes.
    Format_Relationship_Xml(relationships, 2, document + "/comments", "../comments" + number + ".xml");
    Format_Relationship_Xml(relationships, 1, document + "/vmlDrawing",
                            "../drawings/vmlDrawing" + number + ".vml");
    relationships += "</Relationships>";
    (void)sheet_number;
    return 1;
}

} // namespace

// Returns the columns in list order, or none for a sheet that is not live. The pointers still
// belong to the sheet and are good only while its columns exist.
std::vector<Column*> Xlsx_Written_Columns(const Xlsx_Worksheet_Request& request)
{
    std::vector<Column*> columns;
    Sheet* sheet = request.sheet;
    if (!Is_Live_Sheet(sheet))
        return columns;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1)
            continue;
        // The mask is indexed from 0 by position, so position 3 reads entry 2. Positions beyond
        // the column count are left out before the mask is read, which keeps the access inside it.
        if (request.column_mask &&
            (column->position > sheet->column_count || !request.column_mask[column->position - 1]))
            continue;
        columns.push_back(column);
    }
    return columns;
}

// Gives the number of notes without writing a worksheet or asking about its size; columns beyond
// Excel's limit are cut silently, so the result matches what the comment parts will hold.
int32_t Xlsx_Comment_Count(const Xlsx_Worksheet_Request& request)
{
    std::vector<Column*> columns = Xlsx_Written_Columns(request);
    if (columns.size() > static_cast<std::size_t>(XLSX_MAX_COLUMNS))
        columns.resize(XLSX_MAX_COLUMNS);
    int32_t count = 0;
    for (const Column* column : columns)
        if (!Xlsx_Heading_Comment(column, request.extra_row, request.writer_comments).empty())
            ++count;
    return count;
}

// The name plus marks for the column's kind: a factor named Day with a date format becomes
// "Day!:D". Date formats 36 to 39 give ":T" in place of ":D".
std::string Xlsx_Heading_Text(const Column* column)
{
    std::string text = column->name;
    if (column->column_type == COLUMN_FACTOR)
        text += '!';
    if (column->format == FORMAT_DATE)
        text += column->date_format >= 36 && column->date_format <= 39 ? ":T" : ":D";
    return text;
}

// Builds the note for a heading, empty when there is nothing to tell. Labels low and high with
// values 1 and 2 give "!T(low,high)" and, with writer_comments, a second line "!(1,2)". The
// description follows on a line of its own.
std::string Xlsx_Heading_Comment(const Column* column, bool extra_row, bool writer_comments)
{
    std::string note;
    if (column->column_type == COLUMN_FACTOR && column->nlevels < FACTOR_COMMENT_LEVELS)
    {
        const std::vector<double> values = Read_Level_Values(column);
        if (column->nlabels > 1)
        {
            note += "!T(";
            const Cell_Node* label = column->labels;
            for (int32_t i = 0; label && i < column->nlabels; ++i, label = label->next)
            {
                if (i)
                    note += ',';
                // A label without text still takes its place as an empty item, so later labels
                // keep their level numbers.
                Append_List_Label(note, label->value.text ? label->value.text : "");
            }
            note += ')';
            if (writer_comments && !values.empty())
            {
                note += "\n!(";
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    if (i)
                        note += ',';
                    Append_Number(note, "%.12g", values[i]);
                }
                note += ')';
            }
        }
        else if (values.size() >= 2 &&
                 (Written_Level_Display(column) == LEVELS_ORDINALS || !Levels_Ascending(values)))
        {
            // Reached when the cells alone do not tell the levels: they show ordinals, or the
            // values are out of order, as 10, 5, 20, which gives "!(10,5,20)". Ascending values
            // shown as themselves get no list.
            note += "!(";
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                if (i)
                    note += ',';
                Append_Number(note, "%.15g", values[i]);
            }
            note += ')';
        }
    }
    if (Description_In_Comment(column, extra_row))
    {
        if (!note.empty())
            note += "\r\n";
        note += column->description;
    }
    return note;
}

// Checks its arguments and turns running out of memory into a 0, so callers have a single failure
// result to handle.
int Write_Xlsx_Worksheet(const Xlsx_Write_State& state, const Xlsx_Worksheet_Request& request,
                         Xlsx_Worksheet* out)
{
    if (!out || !Is_Live_Sheet(request.sheet))
        return 0;
    try
    {
        return Write_Worksheet(state, request, out);
    }
    catch (const std::bad_alloc&)
    {
        // Drops the half-made text; whatever the sink has already received stays with it.
        out->text.clear();
        return 0;
    }
}

// Returns 0 for a bad request, for no notes and for lack of memory alike. The output may then hold
// partial text, so the result must be checked before it is used.
int Write_Xlsx_Comment_Parts(const Xlsx_Worksheet_Request& request, long sheet_number, long comments_number,
                             long first_shape, Xlsx_Comment_Parts* out)
{
    if (!out || !Is_Live_Sheet(request.sheet))
        return 0;
    try
    {
        return Write_Comment_Parts(request, sheet_number, comments_number, first_shape, out);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}
