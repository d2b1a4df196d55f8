#include "sheet/files/book/book_sections.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_records.h"
#include "sheet/files/missing_values.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/saved_restrictions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The byte length of `count` NUL-ended texts one after another.
int64_t Text_List_Length(const char* texts, int32_t count)
{
    if (!texts)
        return 0;
    int64_t length = 0;
    const char* text = texts;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::size_t n = std::strlen(text) + 1;
        length += static_cast<int64_t>(n);
        text += n;
    }
    return length;
}

bool Put_Text_List(Book_Sink& sink, const char* texts, int32_t count, int64_t length)
{
    if (!Put_Int32(sink, texts ? count : 0))
        return false;
    if (!texts || count <= 0)
        return true;
    return Put_Int32(sink, static_cast<int32_t>(length)) &&
           sink.Write(texts, static_cast<std::size_t>(length));
}

std::vector<std::string> Filled_Tab_Labels(Column* factor)
{
    std::vector<std::string> labels = Read_Labels(factor);
    bool changed = static_cast<int32_t>(labels.size()) != factor->nlevels;
    labels.resize(static_cast<std::size_t>(std::max(factor->nlevels, 0)));
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        if (!labels[i].empty())
            continue;
        char filled[32];
        std::snprintf(filled, sizeof filled, "<%li>", static_cast<long>(i + 1));
        labels[i] = filled;
        changed = true;
    }
    if (changed)
        Install_Labels(factor, labels);
    return labels;
}

} // namespace

int Write_Book_Window_Rect(Book_Sink& sink, const Book* book)
{
    if (!book->window)
        return 0;
    const Window_Rect& rect = book->window_rect;
    if (Write_Record_Header(sink, REC_BOOK_WINDOW_RECT, 8) || !Put_Int16(sink, rect.top) ||
        !Put_Int16(sink, rect.left) || !Put_Int16(sink, rect.bottom) || !Put_Int16(sink, rect.right))
        return 1;
    return 0;
}

int Write_Tab_Factor(Book_Sink& sink, Book* book)
{
    if (!book->single_structure)
        return 0;
    Column* factor = book->tab_factor;
    if (!Is_Live_Column(factor) || factor->column_type != COLUMN_FACTOR || factor->nlevels <= 0)
        return 1;
    const int32_t levels = factor->nlevels;
    const bool with_values = factor->nlevel_values > 0;
    const bool with_labels = factor->nlabels > 0;
    std::vector<double> values;
    if (with_values)
    {
        values = Read_Level_Values(factor);
        for (std::size_t i = values.size(); i < static_cast<std::size_t>(levels); ++i)
            values.push_back(static_cast<double>(i + 1));
        values.resize(static_cast<std::size_t>(levels));
    }
    std::vector<std::string> labels;
    if (with_labels)
        labels = Filled_Tab_Labels(factor);

    const char* table_name = book->table_name ? book->table_name : "";
    const int32_t t = Short_Text_Length(table_name);
    const int32_t n = Short_Text_Length(factor->name);
    const int32_t d = Short_Text_Length(factor->description);
    // The sum of the fields: three short texts, four bytes, three int32 and the label kind.
    int64_t length = 20 + int64_t{t} + n + d;
    int32_t longest = 0;
    if (with_values)
        length += 1 + 8 * int64_t{levels};
    if (with_labels)
    {
        length += 1;
        for (const std::string& label : labels)
        {
            const int32_t l = Short_Text_Length(label.c_str(), static_cast<int32_t>(label.size()));
            length += 1 + l;
            longest = std::max(longest, l);
        }
    }
    const int date_byte = (factor->date_format & 0x3f) | (factor->date_base ? 0x40 : 0);
    const int decimals = std::clamp(factor->decimals, -1, 19) + 1;
    if (Write_Record_Header(sink, REC_TAB_FACTOR, length) || Write_Short_Text(sink, table_name) < 0 ||
        !Put_Byte(sink, book->margins_tab ? 1 : 0) || !Put_Byte(sink, COLUMN_FACTOR) ||
        Write_Short_Text(sink, factor->name) < 0 || Write_Short_Text(sink, factor->description) < 0 ||
        !Put_Byte(sink, date_byte) || !Put_Byte(sink, factor->characters) || !Put_Int32(sink, levels) ||
        !Put_Int32(sink, with_values ? levels : 0) || !Put_Int32(sink, with_labels ? levels : 0) ||
        !Put_Byte(sink, factor->level_display))
        return 1;
    if (with_values && (!Put_Byte(sink, decimals) || !Put_Doubles(sink, values.data(), values.size())))
        return 1;
    if (with_labels)
    {
        if (!Put_Byte(sink, longest))
            return 1;
        for (const std::string& label : labels)
            if (Write_Short_Text(sink, label.c_str(), static_cast<int32_t>(label.size())) < 0)
                return 1;
    }
    return 0;
}

int Write_Sheet_Created(Book_Sink& sink, const Sheet* sheet)
{
    return Write_Record_Header(sink, REC_PAGE_CREATED, 8) || !Put_Double(sink, sheet->created) ? 1 : 0;
}

int Write_Title_Block(Book_Sink& sink, Sheet* sheet)
{
    if (!sheet->title_texts && !sheet->title_labels)
        return 0;
    std::string title = sheet->title_name;
    if (!sheet->title_is_plain && !title.empty())
        title.insert(title.begin(), '-');
    const int32_t n = Short_Text_Length(title.c_str(), static_cast<int32_t>(title.size()));
    const int32_t first_count = sheet->title_texts ? sheet->title_text_count : 0;
    const int32_t second_count = sheet->title_labels ? sheet->title_label_count : 0;
    const int64_t first_length = Text_List_Length(sheet->title_texts, first_count);
    const int64_t second_length = Text_List_Length(sheet->title_labels, second_count);
    int64_t length = 9 + int64_t{n};
    if (first_count > 0)
        length += 4 + first_length;
    if (second_count > 0)
        length += 4 + second_length;
    if (Write_Record_Header(sink, REC_TITLE_BLOCK, length) ||
        !Put_Text_List(sink, sheet->title_texts, first_count, first_length) ||
        Write_Short_Text(sink, title.c_str(), static_cast<int32_t>(title.size())) < 0 ||
        !Put_Text_List(sink, sheet->title_labels, second_count, second_length))
        return 1;
    if (sheet->title_name[0])
        Make_Legal_Name(sheet->title_name);
    return 0;
}

int Write_Description(Book_Sink& sink, const Sheet* sheet)
{
    const int32_t count = sheet->description_lines ? sheet->description_line_count : 0;
    if (count <= 0 && !sheet->description_cleared)
        return 0;
    if (count <= 0)
        return Write_Record_Header(sink, REC_DESCRIPTION, 4) || !Put_Int32(sink, 0) ? 1 : 0;
    const int64_t length = Text_List_Length(sheet->description_lines, count);
    if (Write_Record_Header(sink, REC_DESCRIPTION, 8 + length) || !Put_Int32(sink, count) ||
        !Put_Int32(sink, static_cast<int32_t>(length)) ||
        !sink.Write(sheet->description_lines, static_cast<std::size_t>(length)))
        return 1;
    return 0;
}

int Write_Colour_Flags(Book_Sink& sink, const Sheet* sheet)
{
    if (!sheet->colours_off)
        return 0;
    if (Write_Empty_Record(sink, REC_COLOURS_OFF))
        return 1;
    return sheet->colour_text ? Write_Empty_Record(sink, REC_COLOUR_TEXT) : 0;
}

int Write_Sheet_Pointers(Book_Sink& sink, const Sheet* sheet)
{
    if (!sheet->pointers)
        return 0;
    for (int32_t i = 0; i < sheet->pointer_count; ++i)
    {
        const Sheet_Pointer& pointer = sheet->pointers[i];
        const int32_t n = Short_Text_Length(pointer.name);
        const bool members = pointer.kind == POINTER_MEMBERS;
        const int32_t count = members && pointer.members ? pointer.member_count : 0;
        int64_t length = 2 + int64_t{n};
        if (members)
        {
            length += 4;
            for (int32_t j = 0; j < count; ++j)
                length += 1 + Short_Text_Length(pointer.members + j * POINTER_MEMBER_SIZE);
        }
        if (Write_Record_Header(sink, REC_POINTER, length) || !Put_Byte(sink, pointer.kind) ||
            Write_Short_Text(sink, pointer.name) < 0)
            return 1;
        if (!members)
            continue;
        if (!Put_Int32(sink, count))
            return 1;
        for (int32_t j = 0; j < count; ++j)
            if (Write_Short_Text(sink, pointer.members + j * POINTER_MEMBER_SIZE) < 0)
                return 1;
    }
    return 0;
}

namespace
{

// One restriction record of the written rows; `restricted(row)` says whether a sheet row is.
template <typename Restricted>
int Write_Restriction(Book_Sink& sink, const char* name, const Sheet* sheet, const Book_Page_Layout& layout,
                      Restricted restricted)
{
    std::vector<unsigned char> flags;
    flags.reserve(static_cast<std::size_t>(std::max(layout.rows_written, 0)));
    for (int32_t row = 0; row < sheet->row_count; ++row)
        if (layout.Keeps_Row(row))
            flags.push_back(restricted(row) ? 1 : 0);
    const int32_t rows = static_cast<int32_t>(flags.size());
    const int64_t byte_count = Restriction_Bit_Bytes(rows);
    std::vector<unsigned char> bits;
    Pack_Restriction_Bits(flags, byte_count, bits);
    const int32_t n = Short_Text_Length(name);
    if (Write_Record_Header(sink, REC_RESTRICTION, 5 + int64_t{n} + byte_count) ||
        Write_Short_Text(sink, name) < 0 || !Put_Int32(sink, rows) ||
        (!bits.empty() && !sink.Write(bits.data(), bits.size())))
        return 1;
    return 0;
}

} // namespace

int Write_Restrictions(Book_Sink& sink, Sheet* sheet, const Book_Page_Layout& layout)
{
    if (sheet->saved_restrictions)
    {
        for (int32_t i = 0; i < sheet->saved_restriction_count; ++i)
        {
            Saved_Restriction& saved = sheet->saved_restrictions[i];
            if (!saved.name[0])
            {
                char name[NAME_BUFFER_SIZE] = "";
                Make_Legal_Name(name);
                std::snprintf(saved.name, sizeof saved.name, "%s", name);
            }
            const auto restricted = [&](int32_t row)
            { return saved.flags && row < saved.row_count && saved.flags[row] != 0; };
            if (Write_Restriction(sink, saved.name, sheet, layout, restricted))
                return 1;
        }
    }
    if (!sheet->restriction_active)
        return 0;
    // The current restriction is the rows' own flags, read along the row chain.
    std::vector<unsigned char> current(static_cast<std::size_t>(std::max(sheet->row_count, 0)), 0);
    int32_t row = 0;
    for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        current[static_cast<std::size_t>(row)] = record->restricted ? 1 : 0;
    return Write_Restriction(sink, "", sheet, layout,
                             [&](int32_t r) { return current[static_cast<std::size_t>(r)] != 0; });
}

int Write_Book_Cell_Notes(Book_Sink& sink, const Sheet* sheet, int32_t page)
{
    const Toolkit_Window window = Cell_Note_Window(sheet);
    if (!window)
        return 0;
    bool started = false;
    for (int32_t i = 0; i < Get_Cell_Note_Count();)
    {
        const Cell_Note& note = Get_Cell_Notes()[i];
        if (note.book_window != window || note.page != sheet->page_index)
        {
            ++i;
            continue;
        }
        if (note.column > sheet->column_count || note.row >= sheet->row_count)
        {
            // The entry that takes its place is looked at next.
            Delete_Cell_Note(i, 1);
            continue;
        }
        if (!started && Write_Empty_Record(sink, REC_NOTES_START))
            return 1;
        started = true;
        const bool has_text = note.text && note.text_kind > 0 && note.text_length > 0;
        const int64_t length = has_text ? 28 + int64_t{note.text_length} : 24;
        if (Write_Record_Header(sink, REC_CELL_NOTE, length) || !Put_Int32(sink, page) ||
            !Put_Int32(sink, note.row) || !Put_Int32(sink, note.column) ||
            !Put_Int16(sink, note.window_rect.top) || !Put_Int16(sink, note.window_rect.left) ||
            !Put_Int16(sink, note.window_rect.bottom) || !Put_Int16(sink, note.window_rect.right) ||
            !Put_Int32(sink, has_text ? note.text_kind : 0))
            return 1;
        if (has_text && (!Put_Int32(sink, note.text_length) ||
                         !sink.Write(note.text, static_cast<std::size_t>(note.text_length))))
            return 1;
        ++i;
    }
    return started ? Write_Empty_Record(sink, REC_NOTES_END) : 0;
}
