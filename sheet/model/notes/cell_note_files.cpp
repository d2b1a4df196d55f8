/*
 * Moves cell notes between the shared note list and the byte streams of sheet and book files.
 * Read_Record decodes one record for both kinds of file, and Keep hands the finished note to the
 * list. Reading and skipping a sheet's section share one function, so a skipped section gets the
 * same checks and uses up the same bytes. Writing walks the list twice, since the count comes
 * before the records.
 */
#include "sheet/model/notes/cell_note_files.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <string>

namespace
{

// Row, column, four int16 and the text kind: the least a record takes.
constexpr std::uint64_t SMALLEST_RECORD = 4 + 4 + 4 * 2 + 4;

// Reads one record's fields into `note`, its text (when it has one and the note is kept) into a
// block of the note list. False on a failed or impossible read; nothing stays allocated then. A
// note that is not kept passes its text by, so that a read that keeps no note leaves no note
// list behind either.
bool Read_Record(Byte_Source& source, bool swapped, Cell_Note* note, bool keep)
{
    int32_t text_kind = 0;
    if (!Read_Int32(source, swapped, &note->row) || !Read_Int32(source, swapped, &note->column) ||
        !Read_Int16(source, swapped, &note->window_rect.top) ||
        !Read_Int16(source, swapped, &note->window_rect.left) ||
        !Read_Int16(source, swapped, &note->window_rect.bottom) ||
        !Read_Int16(source, swapped, &note->window_rect.right) || !Read_Int32(source, swapped, &text_kind))
        return false;
    // The record ends here for a note without text, which still counts as read.
    if (text_kind <= 0)
        return true;
    int32_t length = 0;
    // Checking the length against the bytes that remain stops a damaged file from asking for a
    // huge block.
    if (!Read_Int32(source, swapped, &length) || length < 0 ||
        static_cast<std::uint64_t>(length) > source.Remaining())
        return false;
    // A text of no bytes leaves the note with a null text and a text kind of 0, whatever kind was
    // read.
    if (length == 0)
        return true;
    if (!keep)
    {
        // The bytes are read into a passing buffer so that the source stands at the next record.
        std::string passed(static_cast<std::size_t>(length), '\0');
        return source.Read(passed.data(), passed.size());
    }
    char* text = Allocate_Cell_Note_Text(length);
    if (!text)
        return false;
    if (!source.Read(text, static_cast<std::size_t>(length)))
    {
        platform::MemFree(text);
        return false;
    }
    // The file has no end mark; the block is two bytes longer than the text, so there is room for
    // one.
    text[length] = '\0';
    note->text = text;
    note->text_kind = text_kind;
    note->text_length = length;
    return true;
}

// Keeps a note that was read as the new last entry of the list; frees its text when the list
// cannot take it.
bool Keep(const Cell_Note& note)
{
    // From here on the list owns the text. The entry is a plain copy of the note, pointer
    // included, so the caller must not free the text after success.
    Cell_Note* entry = Append_Cell_Note();
    if (!entry)
    {
        platform::MemFree(note.text);
        return false;
    }
    *entry = note;
    return true;
}

int Read_Note_Section(Toolkit_Window book_window, int32_t page, Byte_Source& source, int32_t column_offset,
                      bool swapped, bool keep)
{
    int32_t count = 0;
    if (!Read_Int32(source, swapped, &count) || count < 0)
        return 0;
    if (count == 0)
        return 1;
    // Each record takes at least 20 bytes, so a count of 5 needs 100 bytes left. The product is
    // formed in 64 bits and cannot overflow.
    if (static_cast<std::uint64_t>(count) * SMALLEST_RECORD > source.Remaining())
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Cell_Note note{};
        note.book_window = book_window;
        note.page = page;
        note.kind = NOTE_CELL;
        if (!Read_Record(source, swapped, &note, keep))
            return 0;
        // The offset is added after reading, so the stored column stays relative to the section.
        note.column += column_offset;
        if (keep && !Keep(note))
            return 0;
    }
    if (keep)
        Remove_Duplicate_Cell_Notes();
    return 1;
}

} // namespace

int Read_Cell_Notes(Toolkit_Window book_window, int32_t page, Byte_Source& source, int32_t column_offset,
                    bool swapped)
{
    return Read_Note_Section(book_window, page, source, column_offset, swapped, !Is_Windowless_Build());
}

int Skip_Cell_Notes(Byte_Source& source, bool swapped)
{
    // The null window and page 0 go no further than a local note, as nothing is kept.
    return Read_Note_Section(nullptr, 0, source, 0, swapped, false);
}

// The note's kind is not written, and reading makes every note a NOTE_CELL. A note with 5 bytes of
// text takes 20 + 4 + 5 = 29 bytes.
int Write_Cell_Notes(const Sheet* sheet, Byte_Sink& sink)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    const Toolkit_Window window = Cell_Note_Window(sheet);
    const Cell_Note* notes = Get_Cell_Notes();
    const int32_t total = Get_Cell_Note_Count();
    int32_t count = 0;
    // This must choose the same notes as the loop below, or the count would not agree with the
    // records that follow.
    for (int32_t i = 0; i < total; ++i)
        if (notes[i].book_window == window && notes[i].page == sheet->page_index)
            ++count;
    if (!Write_Int32(sink, count))
        return 0;
    for (int32_t i = 0; i < total; ++i)
    {
        const Cell_Note& note = notes[i];
        if (note.book_window != window || note.page != sheet->page_index)
            continue;
        if (!Write_Int32(sink, note.row) || !Write_Int32(sink, note.column) ||
            !Write_Int16(sink, note.window_rect.top) || !Write_Int16(sink, note.window_rect.left) ||
            !Write_Int16(sink, note.window_rect.bottom) || !Write_Int16(sink, note.window_rect.right))
            return 0;
        const bool has_text = note.text && note.text_kind > 0 && note.text_length > 0;
        if (!has_text)
        {
            // A text kind of 0 ends the record; the reader expects no length after it.
            if (!Write_Int32(sink, 0))
                return 0;
            continue;
        }
        if (!Write_Int32(sink, note.text_kind) || !Write_Int32(sink, note.text_length) ||
            !sink.Write(note.text, static_cast<std::size_t>(note.text_length)))
            return 0;
    }
    return 1;
}

int Read_Book_Cell_Note(Book* book, Byte_Source& source, bool swapped)
{
    if (!Is_Live_Book(book))
        return 1;
    const bool windowless = Is_Windowless_Build() != 0;
    if (!book->window && !windowless)
        return 1;
    int32_t page = 0;
    if (!Read_Int32(source, swapped, &page))
        return 1;
    Cell_Note note{};
    note.book_window = book->window;
    note.page = page;
    note.kind = NOTE_CELL;
    if (!Read_Record(source, swapped, &note, !windowless))
        return 1;
    // The page comes from the file, so its range is checked before it is used as an index.
    Sheet* sheet = page >= 0 && page < book->page_count ? book->pages[page] : nullptr;
    // The column may equal column_count because position 0 is the row-label column.
    const bool fits = Is_Live_Sheet(sheet) && note.row >= 0 && note.row < sheet->row_count &&
                      note.column >= 0 && note.column <= sheet->column_count;
    if (windowless || !fits)
    {
        platform::MemFree(note.text);
        return 0;
    }
    // The sheet is marked when the list has taken the note; if it could not, the record still
    // counts as read.
    if (Keep(note))
        sheet->has_cell_notes = 1;
    return 0;
}
