/*
 * Reads one worksheet substream, from its BOF to its EOF, into an Xls_Sheet_Cells: a grid of cells
 * and a list of comments. Run() takes records one at a time from the reader and acts on their
 * codes; DIMENSION sizes the grid, and cell records go through Place, which checks or enlarges it
 * before a value is stored. Some contents are spread over several records, so the pass keeps state
 * between them: a FORMULA and its STRING, or an Excel 97 comment's OBJ, text object and NOTE. The
 * outcome comes back as an Xls_Sheet_Result.
 */
#include "sheet/formats/excel/xls_worksheet.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{

// Rows and columns count from 0 here, so these are last valid indices, not sizes.
constexpr int32_t LAST_COLUMN = 255;
constexpr int32_t LAST_ROW_BIFF8 = 65535;
constexpr int32_t LAST_ROW_OLDER = 16383;
constexpr int32_t SUBSTREAM_DEPTH = 16;

// 0x009 is the BOF of Excel 2, 0x209 and 0x409 those of Excel 3 and 4, and 0x809 is used from
// Excel 5 on. Run() meets them at the start of the worksheet and again at embedded substreams.
bool Is_Bof(uint16_t code)
{
    return code == 0x009 || code == 0x209 || code == 0x409 || code == 0x809;
}

// One pass reads one worksheet. The caller's m_cells has to come without a store: an existing one
// would make Dimension() skip the sizing and leave m_last_row and m_last_column at -1.
class Worksheet_Pass
{
public:
    Worksheet_Pass(Xls_Record_Reader& reader, const Xls_Workbook& workbook, Xls_Sheet_Cells& cells)
        : m_reader(reader), m_workbook(workbook), m_cells(cells)
    {
        const Xls_Storage& storage = reader.storage;
        m_excel2 = storage.excel2 != 0;
        m_excel97 = storage.excel97 != 0;
        m_bare = storage.bare_stream != 0;
        // Bytes between a cell's column number and its value: three attribute bytes in Excel 2, a
        // two-byte XF index later. Values therefore start at offset 7 or 6.
        m_attr = m_excel2 ? 3 : 2;
        m_row_cap = m_excel97 ? LAST_ROW_BIFF8 : LAST_ROW_OLDER;
    }

    Xls_Sheet_Result Run();

private:
    Xls_Sheet_Result Stop(const char* text)
    {
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return XLS_SHEET_STOPPED;
    }
    bool Make_Grid(int64_t first_row, int64_t last_row, int64_t first_column, int64_t last_column);
    // 0 the cell may be stored, 1 it is left out, 2 the worksheet stops (after the message).
    int Place(int32_t row, int32_t column);
    // `xf`: the cell's format, whose number format may show a date (BIFF5 and later).
    int Put_Number(int32_t row, int32_t column, double value, int32_t xf = -1);
    // The cell format of a BIFF5-8 cell record (after its row and column), -1 for older ones.
    int32_t Cell_Xf(std::size_t at) const { return m_excel2 || m_bare ? -1 : m_reader.U16(at); }
    int Put_Text(int32_t row, int32_t column, const std::string& text);

    Xls_Sheet_Result Dimension();
    Xls_Sheet_Result Label();
    Xls_Sheet_Result Note();
    Xls_Sheet_Result Text_Object();

    Xls_Record_Reader& m_reader;
    const Xls_Workbook& m_workbook;
    Xls_Sheet_Cells& m_cells;
    bool m_excel2 = false;
    bool m_excel97 = false;
    bool m_bare = false;
    int m_attr = 2;
    int32_t m_row_cap = LAST_ROW_OLDER;
    // These two mirror the extent of the store; Place moves them along whenever it enlarges the
    // grid.
    int32_t m_last_row = -1; // of the grid
    int32_t m_last_column = -1;
    bool m_out_of_bounds_shown = false;
    bool m_label_length_shown = false;
    bool m_formula_text = false; // a FORMULA with a text result waits for its STRING record
    int32_t m_formula_row = 0;
    int32_t m_formula_column = 0;
    int32_t m_object_id = -1; // of the last comment OBJ, for the TXO that follows
};

bool Worksheet_Pass::Make_Grid(int64_t first_row, int64_t last_row, int64_t first_column, int64_t last_column)
{
    const int64_t rows = last_row - first_row + 1;
    const int64_t columns = last_column - first_column + 1;
    // Up to 65536 rows by 256 columns can be asked for, so running out of memory is answered with
    // a message and no store, and the callers then stop the worksheet.
    try
    {
        m_cells.store = std::make_unique<Excel_Cell_Store>(
            static_cast<int32_t>(rows), static_cast<int32_t>(columns), static_cast<int32_t>(first_row),
            static_cast<int32_t>(first_column));
    }
    catch (const std::bad_alloc&)
    {
        m_cells.store.reset();
        Show_Sheet_Message("Couldn't allocate memory for XLS storage.", MESSAGE_ERROR);
        return false;
    }
    // LABELSST cells are stored as indices into these strings, so each new grid is given the list.
    m_cells.store->Set_Shared_Strings(m_workbook.shared_pointers.data(),
                                      static_cast<int32_t>(m_workbook.shared_pointers.size()));
    m_last_row = static_cast<int32_t>(last_row);
    m_last_column = static_cast<int32_t>(last_column);
    return true;
}

Xls_Sheet_Result Worksheet_Pass::Dimension()
{
    if (m_cells.store)
        return XLS_SHEET_READ; // the first DIMENSION record sets the grid
    // Excel 97 has two 32-bit row fields and two 16-bit column fields, 12 bytes; the older forms
    // have four 16-bit fields, 8 bytes.
    if (m_reader.length < (m_excel97 ? 12u : 8u))
        return Stop("Error in XLS file - Invalid Dimension record.");
    int64_t first_row, rows_end, first_column, columns_end;
    if (m_excel97)
    {
        first_row = m_reader.I32(0);
        rows_end = m_reader.I32(4);
        first_column = m_reader.U16(8);
        columns_end = m_reader.U16(10);
    }
    else
    {
        first_row = m_reader.U16(0);
        rows_end = m_reader.U16(2);
        first_column = m_reader.U16(4);
        columns_end = m_reader.U16(6);
    }
    // An Excel 2 range that ends at row 0 says nothing about the cells, so the ends are set to the
    // full 16384 rows and 256 columns.
    if (m_excel2 && rows_end == 0)
    {
        Show_Sheet_Message("Attempting to read corrupt Excel file\n(Dimension record is illegal).",
                           MESSAGE_WARNING);
        rows_end = LAST_ROW_OLDER + 1;
        columns_end = LAST_COLUMN + 1;
    }
    // Both ends lie one past the last row and column. Rows 0 to 10 and columns 0 to 3 give last
    // row 9 and last column 2, while equal ends mean an empty range, which ends the pass without a
    // grid.
    if (first_row >= rows_end || first_column >= columns_end)
        return XLS_SHEET_BLANK;
    int64_t last_row = rows_end - 1;
    int64_t last_column = columns_end - 1;
    // The sizes a worksheet of the file's generation can have, whatever the record says.
    first_row = std::clamp<int64_t>(first_row, 0, m_row_cap);
    // The lower bound is the clamped first row, so at least one row is left even when both ends
    // lie past the cap.
    last_row = std::clamp<int64_t>(last_row, first_row, m_row_cap);
    first_column = std::clamp<int64_t>(first_column, 0, LAST_COLUMN);
    last_column = std::clamp<int64_t>(last_column, first_column, LAST_COLUMN);
    // A range of a single cell is widened to column 255 and at least row 16000, within the row
    // cap. Otherwise Place could leave out cells to the right of it.
    if (first_row == last_row && first_column == last_column)
    {
        last_column = LAST_COLUMN;
        last_row = std::min<int64_t>(std::max<int64_t>(last_row, 16000), m_row_cap);
    }
    if (!Make_Grid(first_row, last_row, first_column, last_column))
        return XLS_SHEET_STOPPED;
    return XLS_SHEET_READ;
}

// A column outside the grid costs just that cell (1), while a row above the grid stops the
// worksheet (2). The column is tested first, so a cell that is outside both ways is merely left
// out.
int Worksheet_Pass::Place(int32_t row, int32_t column)
{
    // A cell before any DIMENSION record gets a message and a default grid of 256 columns, down to
    // row 32767 in Excel 97 and 16383 before it; reading then goes on.
    if (!m_cells.store)
    {
        Show_Sheet_Message("Error in XLS file - no Worksheet Dimensions record found.", MESSAGE_ERROR);
        if (!Make_Grid(0, std::min(32767, m_row_cap), 0, LAST_COLUMN))
            return 2;
    }
    Excel_Cell_Store& store = *m_cells.store;
    // Columns can be added while the store's min_row and max_row are both 0. Cells are numbered
    // row by row, column_count to a row, so a wider grid would renumber those of later rows.
    const bool only_row_0 = store.max_row == 0 && store.min_row == 0;
    if (column < store.first_column || (column > m_last_column && (column > LAST_COLUMN || !only_row_0)))
    {
        // One message for the worksheet, however many cells fall outside.
        if (!m_out_of_bounds_shown)
            Show_Sheet_Message("Excel cell data - row or column out of bounds.", MESSAGE_ERROR);
        m_out_of_bounds_shown = true;
        return 1;
    }
    if (row < store.first_row)
    {
        char message[80];
        // Negative here, as the row lies above the grid: with first row 5, first column 0 and 10
        // columns, row 3 and column 2 give (3 - 5) * 10 + 2 = -18.
        const int64_t index =
            static_cast<int64_t>(row - store.first_row) * store.column_count + (column - store.first_column);
        std::snprintf(message, sizeof message, "Storage overflow %li (max %lu)", static_cast<long>(index),
                      static_cast<unsigned long>(store.Capacity() + 255));
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return 2;
    }
    if (column > m_last_column)
    {
        store.Widen_Columns(column - store.first_column + 1);
        m_last_column = column;
    }
    if (row > m_last_row)
    {
        if (row > m_row_cap)
        {
            Show_Sheet_Message("Spreadsheet too large for this version of QuarNel.", MESSAGE_ERROR);
            return 2;
        }
        // Takes a number of rows, not an index: a grid that starts at row 10 needs 30 - 10 + 1 =
        // 21 rows to hold row 30. Widen_Columns above counts the same way.
        store.Grow_Rows(row - store.first_row + 1);
        m_last_row = row;
    }
    return 0;
}

int Worksheet_Pass::Put_Number(int32_t row, int32_t column, double value, int32_t xf)
{
    const int placed = Place(row, column);
    // An xf of -1 skips the lookup, and the value is stored as a plain number; integers and
    // booleans come this way.
    if (placed == 0)
        m_cells.store->Put_Number(row, column, value,
                                  xf >= 0 && m_workbook.Xf_Shows_Date(static_cast<uint16_t>(xf)));
    return placed;
}

int Worksheet_Pass::Put_Text(int32_t row, int32_t column, const std::string& text)
{
    const int placed = Place(row, column);
    if (placed == 0)
        m_cells.store->Put_Text(row, column, text.data(), text.size());
    return placed;
}

Xls_Sheet_Result Worksheet_Pass::Label()
{
    // Eight bytes cover row, column, attributes and text length in each form. Excel 2 has one
    // attribute byte more but a one-byte length at 7, the others a two-byte length at 6, so what
    // follows starts at 8 either way.
    if (m_reader.length < 8)
        return Stop("Error in XLS file - Invalid Label record.");
    const int32_t row = m_reader.U16(0);
    const int32_t column = m_reader.U16(2);
    std::string text;
    if (m_excel97)
    {
        const std::size_t count = m_reader.U16(6);
        const std::size_t width = (m_reader.U8(8) & 0x01) ? 2 : 1;
        text = Xls_Unicode_Text(m_reader, 8, count, nullptr);
        // Five 16-bit characters need 9 + 5 * 2 = 19 bytes, the option byte included. A shorter
        // record gets the message, and the characters it does hold are still stored.
        if (m_reader.length < 9 + count * width)
        {
            if (!m_label_length_shown)
                Show_Sheet_Message("Invalid label length stored in Excel file.", MESSAGE_ERROR);
            m_label_length_shown = true;
        }
    }
    else
    {
        std::size_t count = m_excel2 ? m_reader.U8(7) : m_reader.U16(6);
        // Where the stored count and the record's size disagree, the size wins.
        if (count != m_reader.length - 8)
        {
            if (!m_label_length_shown)
                Show_Sheet_Message("Invalid label length stored in Excel file.", MESSAGE_ERROR);
            m_label_length_shown = true;
            count = m_reader.length - 8;
        }
        text = Xls_8bit_Text(m_reader.Body() + 8, count, m_reader.code_page);
    }
    return Put_Text(row, column, text) == 2 ? XLS_SHEET_STOPPED : XLS_SHEET_READ;
}

// Before Excel 97 a NOTE brings the cell and the text together. In Excel 97 it gives the cell to a
// text that Text_Object stored earlier under the same object id.
Xls_Sheet_Result Worksheet_Pass::Note()
{
    // Excel 2 to 95 share one NOTE: row, column, text length and the text.
    const int32_t row = m_reader.U16(0);
    const int32_t column = m_reader.U16(2);
    if (!m_excel97)
    {
        if (m_reader.length < 6)
            return Stop("Bad Comment in Excel 95 file!");
        const std::size_t count = m_reader.U16(4);
        const std::size_t here = m_reader.length - 6;
        const std::string part =
            Xls_8bit_Text(m_reader.Body() + 6, std::min(count, here), m_reader.code_page);
        // A note of 3000 characters comes as a first record with count 3000 and 2048 characters,
        // then one with row 0xFFFF and the other 952.
        if (row == 0xFFFF && column == 0)
        {
            // The rest of a long note, which runs on in records of its own.
            if (!m_cells.comment_texts.empty() && !m_cells.comments.empty() &&
                m_cells.comments.back().object_id == -1)
            {
                *m_cells.comment_texts.back() += part;
                // Appending can move the string's characters, so the comment's pointer is fetched
                // again.
                m_cells.comments.back().text = m_cells.comment_texts.back()->data();
            }
            return XLS_SHEET_READ;
        }
        // A long note holds its first 2048 characters here and says how long it is in all.
        if (count != here && !(count > here && here == 2048))
            return Stop("Bad Comment in Excel 95 file!");
        if (count < 1)
            return XLS_SHEET_READ;
        // Each string sits behind its own unique_ptr, so the data pointers held by the comments
        // stay valid while the vector grows. Texts and comments are added in pairs, which lets the
        // long-note branch above take the last of both as belonging together.
        m_cells.comment_texts.push_back(std::make_unique<std::string>(part));
        m_cells.comments.push_back({row, column, -1, m_cells.comment_texts.back()->data()});
        return XLS_SHEET_READ;
    }
    const int32_t object_id = m_reader.U16(6);
    // The text objects have to come before the NOTE records. With no comment at all the worksheet
    // stops; an id that matches none of them gives a message, and reading goes on.
    if (m_cells.comments.empty())
        return Stop("Bad Comment Order in Excel 97 file!");
    for (Excel_Comment& comment : m_cells.comments)
    {
        if (comment.object_id == object_id)
        {
            comment.row = row;
            comment.column = column;
            return XLS_SHEET_READ;
        }
    }
    Show_Sheet_Message("Bad Comment in Excel 97 file\nAssociated Drawing object not found!", MESSAGE_ERROR);
    return XLS_SHEET_READ;
}

Xls_Sheet_Result Worksheet_Pass::Text_Object()
{
    if (!m_excel97)
        return XLS_SHEET_READ;
    if (m_reader.length != 18)
        return Stop("Error in XLS file - Invalid Excel 97 Text Object record.");
    const std::size_t count = m_reader.U16(10);
    const int32_t object_id = m_object_id;
    // One comment OBJ serves one text object. A text object with no such OBJ before it keeps id
    // -1, which no NOTE can match, as their ids are unsigned 16-bit numbers.
    m_object_id = -1;
    if (count < 1)
        return XLS_SHEET_READ;
    // The text runs on over CONTINUE records, each starting with its own option byte, when it
    // is longer than one record holds; the formatting runs follow in a CONTINUE of their own.
    const bool runs_follow = m_reader.U16(12) > 0;
    std::string text;
    std::size_t got = 0;
    do
    {
        // From here the reader holds the CONTINUE record, so the fields of the text object had to
        // be taken before the loop.
        const Xls_Record_Status status = m_reader.Next();
        if (status == XLS_RECORD_TOO_LONG)
            return XLS_SHEET_STOPPED;
        if (status != XLS_RECORD_READ || m_reader.code != BIFF_CONTINUE)
            return Stop("Error in XLS file - Missing Excel 97 Text Object continuation record.");
        if (m_reader.length < 1)
            return Stop("Error in XLS file - Bad Excel 97 Text Object continuation record.");
        const std::size_t wanted = count - got;
        if ((m_reader.U8(0) & 0x01) != 0)
        {
            // The option byte is not text. A body of 8224 bytes holds 8223 / 2 = 4111 whole
            // characters, so a text of 5000 takes its last 889 from the next CONTINUE.
            const std::size_t here = std::min<std::size_t>(wanted, (m_reader.length - 1) / 2);
            text += Xls_16bit_Text(m_reader.Body() + 1, here);
            got += here;
        }
        else
        {
            std::size_t here = std::min<std::size_t>(wanted, m_reader.length - 1);
            // A part may be shorter than what is still wanted if formatting runs follow, as more
            // CONTINUE records are then due. Without them, the first part has to hold the whole
            // text.
            if (m_reader.length > wanted + 1 || (here < wanted && !runs_follow))
            {
                // A part that does not fit the length the TXO gives: taken as it stands.
                Show_Sheet_Message("Error in XLS file - Bad Excel 97 Text Object continuation record.",
                                   MESSAGE_ERROR);
                here = m_reader.length - 1;
                // Ends the loop whatever `here` adds next.
                got = count;
            }
            // 1200 selects Latin-1, the form of compressed BIFF8 characters, whatever the file's
            // code page is.
            text += Xls_8bit_Text(m_reader.Body() + 1, here, 1200);
            got += here;
        }
        // A further part only where a CONTINUE must follow anyway: one that holds no more text
        // ends the text.
    } while (got < count && runs_follow && m_reader.length > 1);
    m_cells.comment_texts.push_back(std::make_unique<std::string>(std::move(text)));
    // The cell is not known yet: row and column stay -1 until a NOTE with this id fills them in.
    m_cells.comments.push_back({-1, -1, object_id, m_cells.comment_texts.back()->data()});
    return XLS_SHEET_READ;
}

Xls_Sheet_Result Worksheet_Pass::Run()
{
    Xls_Record_Status status = m_reader.Next();
    // Refused means that no worksheet begins here, unlike a stop in the middle of one. A record
    // that is too long has already shown its own message.
    if (status != XLS_RECORD_READ || !Is_Bof(m_reader.code))
    {
        if (status != XLS_RECORD_TOO_LONG)
            Show_Sheet_Message("File is not in XLS format - BOF code not found.", MESSAGE_ERROR);
        return XLS_SHEET_REFUSED;
    }
    const std::size_t shared_count = m_workbook.shared_pointers.size();
    for (;;)
    {
        status = m_reader.Next();
        if (status == XLS_RECORD_TOO_LONG)
            return XLS_SHEET_STOPPED;
        // A stream that ends without an EOF record still counts as read, with the cells found so
        // far.
        if (status == XLS_RECORD_END)
            return XLS_SHEET_READ;
        const uint16_t code = m_reader.code;
        const uint32_t length = m_reader.length;
        // Cell records start with row and column, so both are read ahead of the switch. For other
        // records the two values mean nothing, and they are 0 where the body is too short.
        const int32_t row = m_reader.U16(0);
        const int32_t column = m_reader.U16(2);
        const std::size_t value_at = 4 + static_cast<std::size_t>(m_attr);
        int placed = 0;
        // A value record ends the wait of a FORMULA for its text.
        const bool value_record = code == 0x002 || code == 0x003 || code == 0x203 || code == 0x004 ||
                                  code == 0x204 || code == 0x005 || code == 0x205 || code == 0x006 ||
                                  code == 0x206 || code == 0x406 || code == 0x07E || code == 0x27E ||
                                  code == 0x0BD || code == 0x0D6 || code == 0x0FD;
        // Records without a value, such as a shared formula, can stand between a FORMULA and its
        // STRING, so they leave the wait on. A FORMULA ends the earlier wait here and may start
        // its own below.
        if (value_record)
            m_formula_text = false;
        if (Is_Bof(code))
        {
            // An embedded substream (a chart): skipped to its own EOF.
            int depth = 1;
            // Substreams can nest, and counting the depth keeps an inner EOF from being taken for
            // the end of the outer one.
            while (depth > 0)
            {
                status = m_reader.Next();
                if (status == XLS_RECORD_TOO_LONG)
                    return XLS_SHEET_STOPPED;
                if (status == XLS_RECORD_END)
                    return XLS_SHEET_READ;
                if (Is_Bof(m_reader.code) && depth < SUBSTREAM_DEPTH)
                    ++depth;
                else if (m_reader.code == 0x00A)
                    --depth;
            }
            continue;
        }
        switch (code)
        {
        case 0x00A: // EOF
            return XLS_SHEET_READ;
        case 0x000:
        case 0x200:
        {
            // A blank range ends the pass here as a stop does: the records after it are not read.
            const Xls_Sheet_Result result = Dimension();
            if (result != XLS_SHEET_READ)
                return result;
            break;
        }
        case 0x002: // INTEGER
            if (length < 9)
                return Stop("Error in XLS file - Invalid Formula record.");
            placed = Put_Number(row, column, m_reader.U16(value_at));
            break;
        case 0x003:
        case 0x203: // NUMBER
            // The 8-byte number follows 7 bytes in Excel 2 and 6 later, hence 15 and 14.
            if (length < (m_excel2 ? 15u : 14u))
                return Stop("Error in XLS file - Invalid Number record.");
            placed = Put_Number(row, column, m_reader.F64(value_at), Cell_Xf(4));
            break;
        case 0x004:
        case 0x204:
        {
            const Xls_Sheet_Result result = Label();
            if (result != XLS_SHEET_READ)
                return result;
            break;
        }
        case 0x005:
        case 0x205: // BOOLERR
            if (length < (m_excel2 ? 9u : 8u))
                return Stop("Error in XLS file - Invalid Boolean record.");
            // The second byte tells an error code from a boolean. Cells with an error are not
            // stored.
            if (m_reader.U8(value_at + 1) == 0)
                placed = Put_Number(row, column, m_reader.U8(value_at) ? 1 : 0);
            break;
        case 0x006:
        case 0x206:
        case 0x406: // FORMULA
            if (length < (m_excel2 ? 15u : 14u))
                return Stop("Error in XLS file - Invalid Formula record.");
            // The 8 result bytes are a double unless the last two are 0xFFFF. Then the first byte
            // gives the kind: 1 is a boolean, with its value in the third byte, and 0 is a text
            // that follows in a STRING record. For other kinds nothing is stored.
            if (m_reader.U16(value_at + 6) == 0xFFFF)
            {
                const uint8_t kind = m_reader.U8(value_at);
                if (kind == 1)
                    placed = Put_Number(row, column, m_reader.U8(value_at + 2) == 1 ? 1 : 0);
                else if (kind == 0)
                {
                    m_formula_text = true;
                    // STRING carries no row or column of its own, so the formula's are kept for
                    // it.
                    m_formula_row = row;
                    m_formula_column = column;
                }
            }
            else
                placed = Put_Number(row, column, m_reader.F64(value_at), Cell_Xf(4));
            break;
        case 0x007:
        case 0x207: // STRING
        {
            if (length < 2)
                return Stop("Error in XLS file - Invalid String record.");
            // A STRING that no formula waits for is passed over.
            if (!m_formula_text)
                break;
            m_formula_text = false;
            std::string text;
            // Excel 2 has a one-byte length with the text at 1; the later forms have a two-byte
            // length, followed in Excel 97 by the option byte at 2. The 8-bit counts are cut to
            // the bytes the record holds.
            if (m_excel2)
                text = Xls_8bit_Text(m_reader.Body() + 1, std::min<std::size_t>(m_reader.U8(0), length - 1),
                                     m_reader.code_page);
            else if (m_excel97)
                text = Xls_Unicode_Text(m_reader, 2, m_reader.U16(0), nullptr);
            else
                text = Xls_8bit_Text(m_reader.Body() + 2, std::min<std::size_t>(m_reader.U16(0), length - 2),
                                     m_reader.code_page);
            placed = Put_Text(m_formula_row, m_formula_column, text);
            break;
        }
        case 0x013:
        case 0x02F: // PASSWORD, FILEPASS
        {
            if (length != 2 && length != 4)
                return Stop("Password protection record is corrupted.");
            const uint32_t value = length == 2 ? m_reader.U16(0) : m_reader.U32(0);
            // A PASSWORD of 0 means that none is set, and reading goes on. FILEPASS stops the
            // worksheet with any value.
            if (value != 0 || code == 0x02F)
                return Stop("Excel Worksheet is Password protected - cannot read data.");
            break;
        }
        case 0x01C:
        {
            const Xls_Sheet_Result result = Note();
            if (result != XLS_SHEET_READ)
                return result;
            break;
        }
        case 0x042: // CODEPAGE (of a bare stream)
            // Applies to the 8-bit texts read from here on; it is kept in the reader and so
            // outlasts this pass.
            if (length >= 2)
                m_reader.code_page = m_reader.U16(0);
            break;
        case 0x05D: // OBJ
            // Other OBJ records leave the id as it was.
            if (m_excel97 && m_reader.U16(0) == 0x15 && m_reader.U16(4) == 25)
                m_object_id = m_reader.U16(6);
            break;
        case 0x07E:
        case 0x27E: // RK
            if (length < (m_excel2 ? 11u : 10u))
                return Stop("Error in XLS file - Invalid RK Number record.");
            placed = Put_Number(row, column, Decode_RK_Value(m_reader.U32(value_at)), Cell_Xf(4));
            break;
        case 0x0BD: // MULRK
        {
            if (length < 12)
                return Stop("Error in XLS file - Invalid Multiple RK Number record.");
            // Row and first column, then 6 bytes for each cell, then the last column: 4 + 6n + 2
            // bytes. Three cells make 24, and 24 / 6 - 1 = 3.
            const std::size_t pairs = length / 6 - 1;
            // A cell that is left out (1) does not keep the next ones from being tried; 2 ends the
            // loop.
            for (std::size_t i = 0; i < pairs && placed != 2; ++i)
            {
                const int32_t at_column = column + static_cast<int32_t>(i);
                if (at_column > 0xFFFF)
                    break;
                // Each 6 bytes are an XF index and the RK value 2 bytes further on: for i = 1 they
                // stand at 10 and 12.
                placed = Put_Number(row, at_column, Decode_RK_Value(m_reader.U32(4 + 6 * i + 2)),
                                    Cell_Xf(4 + 6 * i));
            }
            break;
        }
        case 0x0D6: // RSTRING
        {
            if (length < 8)
                return Stop("Error in XLS file - Invalid Formatted String record.");
            // Formatting runs may follow the characters, so a record longer than its text is no
            // error here, and the runs are not read.
            const std::size_t count = std::min<std::size_t>(m_reader.U16(6), length - 8);
            const std::string text = m_excel97
                                         ? Xls_Unicode_Text(m_reader, 8, count, nullptr)
                                         : Xls_8bit_Text(m_reader.Body() + 8, count, m_reader.code_page);
            placed = Put_Text(row, column, text);
            break;
        }
        case 0x0FD: // LABELSST
        {
            // The index at 6 must name an existing shared string. The cell then gets this index
            // instead of a text of its own.
            if (length < 10 || m_reader.U32(6) >= shared_count)
                return Stop("Error in XLS file - Invalid Excel 97 Label record.");
            placed = Place(row, column);
            if (placed == 0)
                m_cells.store->Put_Shared_Text(row, column, static_cast<int32_t>(m_reader.U32(6)));
            break;
        }
        case 0x1B6:
        {
            // Text_Object reads ahead through the CONTINUE records, and the loop goes on with the
            // record after the last one it took.
            const Xls_Sheet_Result result = Text_Object();
            if (result != XLS_SHEET_READ)
                return result;
            break;
        }
        default:
            // Codes without a case are skipped below 0x7FFF and stop the worksheet from there on.
            if (code >= 0x7FFF)
            {
                char message[64];
                std::snprintf(message, sizeof message, "Unknown code (%X) in XLS file!", code);
                return Stop(message);
            }
            break;
        }
        // Place has already shown a message. After a 1 the loop goes on with the next record.
        if (placed == 2)
            return XLS_SHEET_STOPPED;
    }
}

} // namespace

// The reader has to stand just before the worksheet's BOF. `cells` is filled as the records come,
// so after a stop it can still hold what was read until then.
Xls_Sheet_Result Read_Xls_Worksheet(Xls_Record_Reader& reader, const Xls_Workbook& workbook,
                                    Xls_Sheet_Cells& cells)
{
    Worksheet_Pass pass(reader, workbook, cells);
    return pass.Run();
}
