// The page block of a book file: Record 16, the page records and Record 17.

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_read_state.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/sheet_update/sheet_identity.h"
#include "sheet/files/sheet_update/sheet_loaded.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_note_files.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Any answer other than ANSWER_YES counts as No, so callers act only on an explicit Yes.
bool Yes_To(const char* question)
{
    return Ask_Sheet_Question(question, QUESTION_YES_NO, 2) == ANSWER_YES;
}

// Holds the record's declared length against the sum of its fields. A record with a short text has
// to read that text first, because its size is part of the sum.
bool Expect_Length(Book_Read& read, int64_t length)
{
    return read.length == length ? true : Corrupt(read);
}

// The field readers report a source that runs out through Incomplete, so callers can chain them
// with || and simply return false at the first one that fails.
bool Byte_Field(Book_Read& read, int* value)
{
    return read.source.Byte(value) ? true : Incomplete(read);
}

bool Int32_Field(Book_Read& read, int32_t* value)
{
    return read.source.Int32(value) ? true : Incomplete(read);
}

// A negative count from Read_Short_Text means the text could not be read. Otherwise callers add n
// to their length sums, plus one for the count byte in front of the text.
bool Short_Text_Field(Book_Read& read, char* buffer, int limit, int32_t* n)
{
    *n = Read_Short_Text(buffer, read.source, limit);
    return *n >= 0 ? true : Incomplete(read);
}

// `count` NUL-ended texts of `length` bytes into a child block of the sheet; the block always
// ends in a NUL, and the count is that of the texts really there.
bool Read_Text_List(Book_Read& read, int32_t count, int32_t length, char** texts, int32_t* text_count,
                    int32_t* text_length)
{
    if (length < 0)
        return Corrupt(read);
    // The length comes from the file, so it is held against the bytes left before it is used as an
    // allocation size.
    if (static_cast<std::uint64_t>(length) > read.source.Remaining())
        return Incomplete(read);
    // The spare bytes leave room for the NUL added below when the last text has none. The block
    // belongs to the sheet from here on, and the output arguments are set only once it has been
    // filled.
    auto* block = static_cast<char*>(Sheet_Alloc(static_cast<std::size_t>(length) + 2, read.sheet));
    if (!block)
        return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
    if (!read.source.Bytes(block, static_cast<std::size_t>(length)))
        return Incomplete(read);
    // For the five bytes "ab", NUL, "cd" a NUL is added, used becomes 6 and two texts are found; a
    // declared count of 3 is then cut to 2, so nobody walks past the block's end. A negative count
    // becomes 0.
    int32_t used = length;
    if (used > 0 && block[used - 1] != '\0')
        block[used++] = '\0';
    int32_t found = 0;
    for (int32_t i = 0; i < used; ++i)
        found += block[i] == '\0' ? 1 : 0;
    *texts = block;
    *text_count = std::min(std::max(count, 0), found);
    *text_length = used;
    return true;
}

// Reads a text list, the short title and a second text list. Their sizes are known only while
// reading, so the bytes are added up on the way and compared with the record's length at the end.
// A list with a count of 0 or less has no length field, which makes the smallest block 4 + 1 + 4 =
// 9 bytes.
bool Read_Title_Block(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    int64_t consumed = 0;
    int32_t first = 0;
    int32_t first_length = 0;
    if (!Int32_Field(read, &first))
        return false;
    consumed += 4;
    if (first > 0)
    {
        if (!Int32_Field(read, &first_length) ||
            !Read_Text_List(read, first, first_length, &sheet->title_texts, &sheet->title_text_count,
                            &sheet->title_texts_length))
            return false;
        // The sum takes the length stored in the file, not title_texts_length, which is one larger
        // when a closing NUL was added.
        consumed += 4 + int64_t{first_length};
    }
    char title[BOOK_TITLE_LIMIT + 1];
    int32_t n = 0;
    if (!Short_Text_Field(read, title, BOOK_TITLE_LIMIT, &n))
        return false;
    consumed += 1 + n;
    // A leading '-' is a mark and not part of the name: "-Yield" is kept as "Yield" with
    // title_is_plain 0, while "Yield" sets it to 1. An empty title leaves it 0.
    const char* kept = title;
    sheet->title_is_plain = 0;
    if (title[0] == '-')
        ++kept;
    else if (title[0])
        sheet->title_is_plain = 1;
    Copy_Field_Text(sheet->title_name, sizeof sheet->title_name, kept);
    int32_t second = 0;
    int32_t second_length = 0;
    if (!Int32_Field(read, &second))
        return false;
    consumed += 4;
    if (second > 0)
    {
        if (!Int32_Field(read, &second_length) ||
            !Read_Text_List(read, second, second_length, &sheet->title_labels, &sheet->title_label_count,
                            &sheet->title_labels_length))
            return false;
        consumed += 4 + int64_t{second_length};
    }
    return Expect_Length(read, consumed);
}

bool Read_Description(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    int32_t count = 0;
    if (!Int32_Field(read, &count))
        return false;
    // A record without lines consists of the count alone, and is remembered as description_cleared
    // rather than as an empty list.
    if (count <= 0)
    {
        sheet->description_cleared = 1;
        return Expect_Length(read, 4);
    }
    int32_t length = 0;
    if (!Int32_Field(read, &length))
        return false;
    // The 8 bytes are the count and the length; checking the sum first keeps Read_Text_List from
    // reading beyond this record.
    if (length < 0 || read.length != 8 + int64_t{length})
        return Corrupt(read);
    return Read_Text_List(read, count, length, &sheet->description_lines, &sheet->description_line_count,
                          &sheet->description_length);
}

// Collects one pointer in read.pointers. The sheet gets its array at the end of the page, when
// Install_Pointers knows how many there are.
bool Read_Pointer(Book_Read& read)
{
    int kind = 0;
    char name[BOOK_NAME_LIMIT + 1];
    int32_t n = 0;
    if (!Byte_Field(read, &kind) || !Short_Text_Field(read, name, BOOK_NAME_LIMIT, &n))
        return false;
    Book_Read_Pointer entry{};
    // Kinds above 6 are stored as 7, but the test for a member list below goes by the kind in the
    // file.
    entry.pointer.kind = kind <= 6 ? kind : 7;
    Copy_Field_Text(entry.pointer.name, sizeof entry.pointer.name, name);
    // The 2 stands for the kind byte and the name's count byte. A member pointer named "AB" with
    // members "x" and "yz" adds up to 4 + 4 + 2 + 3 = 13 bytes.
    int64_t consumed = 2 + int64_t{n};
    if (kind == POINTER_MEMBERS)
    {
        int32_t count = 0;
        if (!Int32_Field(read, &count))
            return false;
        consumed += 4;
        // Each member takes at least its count byte, so a count above the bytes left cannot be
        // true and is refused before the loop starts.
        if (count < 0 || static_cast<std::uint64_t>(count) > read.source.Remaining())
            return Corrupt(read);
        for (int32_t i = 0; i < count; ++i)
        {
            char member[BOOK_NAME_LIMIT + 1];
            if (!Short_Text_Field(read, member, BOOK_NAME_LIMIT, &n))
                return false;
            consumed += 1 + n;
            entry.members.emplace_back(member);
        }
    }
    if (!Expect_Length(read, consumed))
        return false;
    read.pointers.push_back(std::move(entry));
    return true;
}

// The marks and display of an open sheet whose restriction the update changed.
void Show_Changed_Restriction(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    Set_Column_Heading_Icon(sheet->first_column);
    // A change that arrives as a restriction update does not mark the sheet modified; a
    // restriction changed by another update does. The saved state is reset in both cases.
    if (!read.restriction_update)
    {
        sheet->restriction_changed = 1;
        Set_Sheet_Modified(sheet, 1);
    }
    Set_Sheet_Saved(sheet, 0, 0);
    // Without a grid list there is nothing to redraw, and the focus row stays where it is.
    if (!sheet->grid_list)
        return;
    // A focus on a row that is now hidden moves to the first row shown.
    const Row_Record* focus = Get_Row_Record(sheet, sheet->focus_row);
    if (!sheet->show_restricted && focus && focus->restricted)
        sheet->focus_row = sheet->first_displayed_row;
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
}

// Reads one restriction. One with a name joins the sheet's saved restrictions, and one with an
// empty name is the current restriction and is applied to the rows. The bits are unpacked into one
// flag per row first, so that both paths work from the same array.
bool Read_Restriction(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    char name[BOOK_NAME_LIMIT + 1];
    int32_t n = 0;
    int32_t rows = 0;
    if (!Short_Text_Field(read, name, BOOK_NAME_LIMIT, &n) || !Int32_Field(read, &rows))
        return false;
    if (rows != sheet->row_count)
    {
        // A saved restriction of another length (old writers wrote them so) is left behind
        // and the rest of the book is read; the current one must fit the rows.
        if (!name[0] || read.length < 5 + int64_t{n})
            return Corrupt(read, "Restriction does not match sheet length");
        Show_Sheet_Message("Restriction does not match sheet length", MESSAGE_WARNING);
        // The name's count byte, its n characters and the int32 row count have been read; skipping
        // the other length - 5 - n bytes puts the source at the next record header.
        return read.source.Skip(static_cast<std::uint64_t>(read.length - 5 - n)) ? true : Incomplete(read);
    }
    // Ten rows need (10 - 1) / 8 + 1 = 2 bytes. For no rows the division truncates toward zero and
    // the result is 1, so one byte is still expected.
    const int64_t bytes = Restriction_Bit_Bytes(rows);
    if (!Expect_Length(read, 5 + int64_t{n} + bytes))
        return false;
    if (static_cast<std::uint64_t>(bytes) > read.source.Remaining())
        return Incomplete(read);
    std::vector<unsigned char> bits(static_cast<std::size_t>(bytes));
    if (!read.source.Bytes(bits.data(), bits.size()))
        return Incomplete(read);
    std::vector<unsigned char> flags(static_cast<std::size_t>(std::max(rows, 0)));
    // Row r is bit r % 8, counted from the lowest, of byte r / 8: row 10 is bit 2 of byte 1.
    for (int32_t r = 0; r < rows; ++r)
        flags[static_cast<std::size_t>(r)] = (bits[static_cast<std::size_t>(r / 8)] >> (r % 8)) & 1;
    if (name[0])
    {
        if (!Add_Saved_Restriction(sheet, name, rows, flags.data()))
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        return true;
    }
    // Set even when the restriction is not applied below, because Finish_Engine_Update takes an
    // unset mark to mean that the page brought none and may lift the sheet's own.
    read.restriction_seen = true;
    // The update keeps the sheet's own restriction: this one is read, not applied.
    if (sheet->keep_restriction)
    {
        // The request to keep the restriction holds for one read; left set, it would block the
        // next update's restriction too.
        sheet->keep_restriction = 0;
        return true;
    }
    sheet->restriction_pending = 0;
    // The engine's restriction update can be undone as one step; so can an update of an open
    // sheet that changes its restriction.
    bool recorded = false;
    if (read.restriction_update)
    {
        Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
        recorded = true;
    }
    int32_t restricted = 0;
    int32_t r = 0;
    bool changed = false;
    const Sheet_View_Options* options = sheet->view_options;
    for (Row_Record* record = sheet->first_row; record && r < rows; record = record->next, ++r)
    {
        const int16_t flag = flags[static_cast<std::size_t>(r)];
        if (record->restricted != flag)
        {
            // The undo step is recorded at the first row that differs and before that row is
            // written. An in-place update that changes no row therefore records nothing, unlike a
            // restriction update, which has recorded its step already.
            if (read.in_place && !recorded)
            {
                Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
                recorded = true;
            }
            changed = true;
        }
        record->restricted = flag;
        restricted += record->restricted;
        if (options)
            record->colour =
                record->restricted ? options->restricted_row_colour : options->default_row_colour;
    }
    // The count is made afresh from the rows. A record with no bit set therefore lifts the
    // restriction, since restriction_active is on only while at least one row is restricted.
    sheet->restricted_count = restricted;
    sheet->restriction_active = restricted > 0 ? 1 : 0;
    // A page read into a new sheet needs no refresh here; only a sheet that was already open is
    // brought up to date.
    if (changed && (read.in_place || read.restriction_update))
        Show_Changed_Restriction(read);
    return true;
}

// One text of a link record into a field of `size` bytes (cut to fit); false after the fault.
bool Link_Text_Field(Book_Read& read, char* field, std::size_t size, int64_t* consumed)
{
    int32_t n = 0;
    if (!Int32_Field(read, &n))
        return false;
    // The texts and the five flag bytes after them lie inside the record.
    if (n < 0 || *consumed + 4 + int64_t{n} + 5 > read.length)
        return Corrupt(read);
    // One byte is kept for the NUL: a text of 100 characters in a field of 64 keeps 63 and skips
    // 37. Without the skip the next text would be read from the middle of this one.
    const std::size_t kept = std::min(static_cast<std::size_t>(n), size - 1);
    if (!read.source.Bytes(field, kept) || !read.source.Skip(static_cast<std::uint64_t>(n) - kept))
        return Incomplete(read);
    field[kept] = '\0';
    *consumed += 4 + int64_t{n};
    return true;
}

// The link the page had with a DDE server: its server, topic, item and workbook path into the
// sheet's link texts, its hot-link, automatic-update and send-back marks. A file holds no live
// conversation, so the sheet is not marked linked; a link that was live when the file was saved
// may be made again after the read (asked once per file).
bool Read_Dde_Link(Book_Read& read)
{
    // The smallest record has four int32 lengths of empty texts and five flag bytes, 4 * 4 + 5 =
    // 21.
    if (read.length < 21)
        return Corrupt(read);
    if (static_cast<std::uint64_t>(read.length) > read.source.Remaining())
        return Incomplete(read);
    Sheet* sheet = read.sheet;
    // The texts go into local buffers of the same sizes as the sheet's fields. The sheet stays
    // untouched until the record has been read in full, and an update can drop them after reading.
    char application[sizeof sheet->link_application];
    char topic[sizeof sheet->link_topic];
    char item[sizeof sheet->link_item];
    char path[sizeof sheet->link_path];
    int64_t consumed = 0;
    if (!Link_Text_Field(read, application, sizeof application, &consumed) ||
        !Link_Text_Field(read, topic, sizeof topic, &consumed) ||
        !Link_Text_Field(read, item, sizeof item, &consumed) ||
        !Link_Text_Field(read, path, sizeof path, &consumed))
        return false;
    int flags[5] = {};
    for (int& flag : flags)
        if (!Byte_Field(read, &flag))
            return false;
    consumed += 5;
    // Bytes after the flags are accepted and passed over, so a longer record does not upset the
    // reading of the next one.
    if (!read.source.Skip(static_cast<std::uint64_t>(read.length - consumed)))
        return Incomplete(read);
    // An update keeps the link state the target has.
    if (read.into_target)
        return true;
    std::memcpy(sheet->link_application, application, sizeof application);
    std::memcpy(sheet->link_topic, topic, sizeof topic);
    std::memcpy(sheet->link_item, item, sizeof item);
    std::memcpy(sheet->link_path, path, sizeof path);
    sheet->dde_hot_link = static_cast<int16_t>(flags[0] ? 1 : 0);
    sheet->auto_update = static_cast<int16_t>(flags[1] ? 1 : 0);
    sheet->dde_send_back = static_cast<int16_t>(flags[3] ? 1 : 0);
    // The fifth flag marks a link that was live. It is not offered again on a scratch read or when
    // no server name was stored.
    if (!flags[4] || read.scratch || !sheet->link_application[0])
        return true;
    // The answer is kept in the read state, so a file with several linked pages brings one
    // question. The pages themselves are gathered in reconnect_pages.
    if (!read.dde_asked)
    {
        read.dde_asked = true;
        read.dde_reconnect =
            Yes_To("This Book contained active DDE Links\nDo you want to reconnect links to the "
                   "DDE server?");
    }
    if (read.dde_reconnect)
        read.reconnect_pages.push_back(sheet);
    return true;
}

bool Read_Note(Book_Read& read)
{
    // The length is checked at both ends, against the least a note needs and against the bytes
    // left, before the buffer is sized by it.
    if (read.length <= 23)
        return Corrupt(read);
    if (static_cast<std::uint64_t>(read.length) > read.source.Remaining())
        return Incomplete(read);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(read.length));
    if (!read.source.Bytes(bytes.data(), bytes.size()))
        return Incomplete(read);
    // The note is read from its own bytes, so that a note shorter than its record cannot move
    // the reader off its records.
    Memory_Byte_Source note(bytes.data(), bytes.size());
    // In a build with windows, a note for a book that has no window is dropped without a fault.
    // Its bytes have been consumed by now, so the next record is still found.
    if (!Is_Windowless_Build() && !read.book->window)
        return true;
    // The buffer holds the bytes as they stand in the file, so the note's reader has to be told
    // whether the numbers are swapped.
    return Read_Book_Cell_Note(read.book, note, read.source.swapped) == 0 ? true : Corrupt(read);
}

// The pointers of the page as one array under the sheet, member names below it.
bool Install_Pointers(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    // A page without pointer records leaves the array the sheet may already have.
    if (read.pointers.empty())
        return true;
    auto* pointers =
        static_cast<Sheet_Pointer*>(Sheet_Alloc(read.pointers.size() * sizeof(Sheet_Pointer), sheet));
    if (!pointers)
        return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
    for (std::size_t i = 0; i < read.pointers.size(); ++i)
    {
        pointers[i] = read.pointers[i].pointer;
        const std::vector<std::string>& members = read.pointers[i].members;
        if (pointers[i].kind != POINTER_MEMBERS)
            continue;
        pointers[i].member_count = static_cast<int32_t>(members.size());
        if (members.empty())
            continue;
        // Names sit in slots of POINTER_MEMBER_SIZE bytes in one block, name j at j *
        // POINTER_MEMBER_SIZE. The block is a child of the pointer array, and snprintf cuts a
        // longer name and ends it with a NUL.
        auto* names = static_cast<char*>(Sheet_Alloc(members.size() * POINTER_MEMBER_SIZE, pointers));
        if (!names)
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        for (std::size_t j = 0; j < members.size(); ++j)
            std::snprintf(names + j * POINTER_MEMBER_SIZE, POINTER_MEMBER_SIZE, "%s", members[j].c_str());
        pointers[i].members = names;
    }
    // The sheet is given the array only when it is complete, so a failed allocation above leaves
    // its former pointers in place.
    sheet->pointers = pointers;
    sheet->pointer_count = static_cast<int32_t>(read.pointers.size());
    read.pointers.clear();
    return true;
}

// Only the letters A to Z are lowered, so the comparison does not depend on the locale:
// "TRIAL.QSH" and "trial.qsh" both match.
bool Ends_With_Sheet_Extension(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".qsh";
}

} // namespace

// Names the same types that Read_Page_Record has a case for, so a new page record needs an entry
// in both. Page start and page end are not among them, as they have functions of their own.
bool Is_Page_Record(int type)
{
    switch (type)
    {
    case REC_COLUMN_DIRECTORY:
    case REC_STRUCTURE:
    case REC_TABLE:
    case REC_ROW_FACTOR:
    case REC_MARGIN_NAME:
    case REC_TITLE_BLOCK:
    case REC_DESCRIPTION:
    case REC_FOCUS:
    case REC_POINTER:
    case REC_DDE_LINK:
    case REC_PAGE_CREATED:
    case REC_FROZEN:
    case REC_RESTRICTION:
    case REC_COLOURS_OFF:
    case REC_HIDDEN_COLUMNS:
    case REC_PAGE_IPRINT:
    case REC_GENOTYPE_SCORES:
    case REC_COLOUR_TEXT:
    case REC_TABLES_IN_COLUMNS:
    case REC_NOTES_START:
    case REC_NOTES_END:
    case REC_CELL_NOTE:
        return true;
    default:
        return false;
    }
}

namespace
{

// Judges a type number from the file, before a sheet of that type exists; Is_Matrix_Sheet is asked
// about the target.
bool Is_Matrix_Type(int type)
{
    return type == SHEET_MATRIX || type == SHEET_SYMMETRIC_MATRIX || type == SHEET_DIAGONAL_MATRIX;
}

} // namespace

// Decides whether the page is read into the target or into a new sheet, and leaves the answer in
// the read state: into_target with in_place and subset, or replace_sheet with the delete marks.
// True means that reading goes on either way; false is returned only for a refused restriction
// update.
bool Choose_Page_Target(Book_Read& read, int type, int32_t rows)
{
    Sheet* target = read.target;
    const int target_type = target->sheet_type;
    // A table counts as columns when it has one way or is laid out in columns. Any other table is
    // replaced as a whole by an update.
    const bool column_table =
        target_type == SHEET_TABLE && (target->table_ways == 1 || target->tables_in_columns);
    const bool fits = rows == target->row_count && type == target_type && !Is_Matrix_Sheet(target) &&
                      (target_type != SHEET_TABLE || read.table_match);
    // Outside an update no question is asked: a page that does not fit becomes a new sheet,
    // without replace_sheet being set.
    if (!read.update)
    {
        read.into_target = fits;
        return true;
    }
    if ((target_type == SHEET_VECTOR || target_type == SHEET_SCALARS) && type != target_type)
    {
        // The question stands first in the condition, so it is asked whatever the new type is, but
        // a Yes marks the old columns only when the new page is a matrix.
        if (Yes_To("QuarNel Spreadsheet columns requested for update has changed to an incompatible "
                   "type.\nDo you "
                   "want to delete the old columns from the existing spreadsheet?") &&
            Is_Matrix_Type(type))
            read.delete_old_columns = true;
    }
    else if (Is_Matrix_Sheet(target))
    {
        // Here the type is tested first: one matrix replacing another deletes the old sheet
        // without asking, and the question is left for other types.
        if (Is_Matrix_Type(type) || Yes_To("A QuarNel Spreadsheet requested for update has changed to an "
                                           "incompatible type.\nDo you want to "
                                           "delete the old spreadsheet?"))
            read.delete_old_sheet = true;
    }
    else if (column_table && type != SHEET_TABLE)
    {
        if (Yes_To("A QuarNel Spreadsheet column requested for update has changed to an incompatible "
                   "type.\nDo you "
                   "want to delete the old columns from the existing spreadsheet?") &&
            Is_Matrix_Type(type))
            read.delete_old_columns = true;
    }
    else if (target_type == SHEET_TABLE && !column_table)
    {
        if (Yes_To("A QuarNel Spreadsheet requested for update has changed to an incompatible type.\nDo you "
                   "want to "
                   "delete the old spreadsheet?"))
            read.delete_old_sheet = true;
    }
    // The page gets a sheet of its own in these cases. Read_Page_End later uses replace_sheet to
    // hand the target's identity to it.
    if (read.delete_old_sheet || type != target_type || (target_type == SHEET_TABLE && !column_table))
    {
        read.replace_sheet = target;
        return true;
    }
    if (target_type == SHEET_VECTOR && rows != target->row_count)
    {
        const bool restricted = target->subset_on_update && target->restriction_active;
        // A restriction update of another length is refused outright, because its flags could not
        // be matched to the target's rows. The message depends on the likely cause, and
        // READ_FAULT_REFUSED is set after it in each case.
        if (read.restriction_update)
        {
            Spreadsheet_Options* options = Get_Spreadsheet_Options();
            if (restricted)
                Show_Sheet_Message(
                    "Spreadsheet restriction update failed due to\nRestrict/Filter>Subset on Update "
                    "being enabled\nTurn this off for a Logical Restriction/Filter to work",
                    MESSAGE_WARNING);
            else if (!options->auto_ignore_empty)
                Show_Sheet_Message("Spreadsheet restriction update failed due to incompatible column length",
                                   MESSAGE_WARNING);
            else if (Yes_To(
                         "Spreadsheet restriction update failed due to empty rows in the spreadsheet.\nDo "
                         "you want "
                         "to turn off the Remove empty rows on save feature,\nso that this works next time?"))
                options->auto_ignore_empty = 0;
            read.fault = READ_FAULT_REFUSED;
            return false;
        }
        // A page of the target's unrestricted rows updates them in place (subset on update).
        if (restricted && rows == target->row_count - target->restricted_count)
        {
            read.into_target = read.in_place = read.subset = true;
            return true;
        }
        // What a Yes should remove is not settled: the page becomes a new sheet either way.
        Yes_To(
            "Spreadsheet columns requested for update are an incompatible length.\nDo you want to delete any "
            "columns of the same names from the existing spreadsheet?");
        read.replace_sheet = target;
        return true;
    }
    // What is left has the target's type, and for vectors also its length. Scalars and column
    // tables can still fail on the row count, and tables on table_match, and then get a new sheet.
    read.into_target = read.in_place = fits;
    if (!fits)
        read.replace_sheet = target;
    return true;
}

// Reads and checks the whole start record before anything is created, then either opens the target
// for updating or makes a new sheet, and sets up the state that the page's later records rely on.
bool Read_Page_Start(Book_Read& read)
{
    // The fixed part is 1 type byte, two int32 counts, an 8-byte double, 4 flag bytes and the
    // name's count byte: 1 + 8 + 8 + 4 + 1 = 22.
    if (read.length < 22)
        return Corrupt(read);
    int type = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    double missing = 0;
    int flags[4] = {};
    if (!Byte_Field(read, &type) || !Int32_Field(read, &columns) || !Int32_Field(read, &rows) ||
        !read.source.Double(&missing))
        return read.fault ? false : Incomplete(read);
    for (int& flag : flags)
        if (!Byte_Field(read, &flag))
            return false;
    char name[BOOK_PAGE_NAME_LIMIT + 1];
    int32_t n = 0;
    if (!Short_Text_Field(read, name, BOOK_PAGE_NAME_LIMIT, &n) || !Expect_Length(read, 22 + int64_t{n}))
        return false;
    if (type < 1 || type > 6)
        return Corrupt(read, "Invalid sheet type in reading QuarNel book");
    // Every count is held against the bytes left before anything is made: a column takes at
    // least a column start and end, and a row at least a quarter byte of each column's codes.
    const std::uint64_t left = read.source.Remaining();
    // With 100 bytes left, at most 100 / 19 = 5 columns pass, with up to 404 rows; a page without
    // columns may have up to 808. The products are formed in 64 bits, so a large count cannot wrap
    // round.
    if (columns < 0 || rows < 0 || static_cast<std::uint64_t>(columns) > left / 19 ||
        (columns > 0 && static_cast<std::uint64_t>(rows) > 4 * left + 4) ||
        (columns == 0 && static_cast<std::uint64_t>(rows) > 8 * left + 8))
        return Corrupt(read);
    if (columns >= Get_Spreadsheet_Limits().max_columns)
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Maximum number of columns (%li) exceeded.\nIncrease the column limit in Tools | "
                      "Spreadsheet Options",
                      static_cast<long>(Get_Spreadsheet_Limits().max_columns));
        return Not_Loaded(read, text);
    }

    // These marks belong to one page. Choose_Page_Target sets mostly what it decides on, so a mark
    // left from the page before would carry over into this one.
    read.into_target = false;
    read.in_place = false;
    read.subset = false;
    read.replace_sheet = nullptr;
    read.delete_old_sheet = false;
    read.delete_old_columns = false;
    read.replaced = 0;
    read.restriction_seen = false;
    // The target may have gone since the read began, so it is considered only while it is still a
    // live sheet.
    if (read.target && Is_Live_Sheet(read.target) && !Choose_Page_Target(read, type, rows))
        return false;

    Book* book = read.book;
    Sheet* sheet = nullptr;
    if (read.into_target)
    {
        sheet = read.target;
        read.sheet = sheet;
        // Opens the undo group that Finish_Target_Page closes, so that what the page changes in
        // between is one group.
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    }
    else
    {
        // Create_Spreadsheet_Window takes no book, so the target book is set first. The loading
        // mark is put back to its former value rather than to 0, since it may have been set
        // before.
        Set_Target_Book(book);
        const int16_t loading = book->loading;
        book->loading = 1;
        sheet = Create_Spreadsheet_Window();
        book->loading = loading;
        // A sheet that ended up in another book is of no use here and is deallocated before the
        // fault is reported.
        if (!sheet || sheet->book != book)
        {
            if (sheet)
                Deallocate_Sheet(sheet, 0, 0);
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        }
        // Only new sheets are listed, and before the row index is made, so the list already has
        // the sheet if a later step fails. An update target is not entered.
        read.pages_read.push_back(sheet);
        read.sheet = sheet;
        sheet->sheet_type = type;
        // The row count has to be in place before Create_Row_Index, which is given nothing but the
        // sheet.
        sheet->row_count = rows;
        if (rows > 0 && !Create_Row_Index(sheet))
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        // The page's own settings and name go into a new sheet only; a target keeps the ones it
        // has.
        sheet->missing_value = missing;
        sheet->show_restricted = static_cast<int16_t>(flags[0]);
        sheet->is_protected = static_cast<int16_t>(flags[1]);
        sheet->heading_lines = static_cast<int16_t>(flags[2]);
        sheet->subset_on_update = static_cast<int16_t>(flags[3]);
        Copy_Field_Text(sheet->page_name, sizeof sheet->page_name, name);
    }
    sheet->from_server = static_cast<int16_t>(read.from_server ? 1 : 0);
    if (read.view_only)
    {
        sheet->view_only = 1;
        sheet->view_file_type = FILE_BOOK;
    }
    // The declared counts are the measure for what follows: the directory's length, the limits of
    // the focus and of the frozen columns, and the column count checked at the page's end.
    read.columns_declared = columns;
    read.rows_declared = rows;
    read.columns_read = 0;
    read.hidden.clear();
    read.colour_sources.clear();
    read.pointers.clear();
    read.in_notes = false;
    read.level = LEVEL_PAGE;
    return true;
}

// Takes one record between page start and page end. Each case has to consume exactly the record's
// data, because the next header is read from wherever it stops.
bool Read_Page_Record(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    int byte = 0;
    int32_t n = 0;
    // Inside the notes block only notes and its end mark may appear; anything else means that the
    // block was never closed.
    if (read.in_notes && read.type != REC_CELL_NOTE && read.type != REC_NOTES_END)
        return Corrupt(read);
    switch (read.type)
    {
    // The offsets are checked for their number and passed over; they are not used here.
    case REC_COLUMN_DIRECTORY:
        if (!Expect_Length(read, 4 * int64_t{read.columns_declared}))
            return false;
        return read.source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    case REC_STRUCTURE:
    {
        char name[BOOK_NAME_LIMIT + 1];
        if (!Short_Text_Field(read, name, BOOK_NAME_LIMIT, &n) || !Expect_Length(read, int64_t{n} + 2) ||
            !Byte_Field(read, &byte))
            return false;
        Copy_Field_Text(sheet->structure_name, sizeof sheet->structure_name, name);
        sheet->table_kind = byte;
        return true;
    }
    case REC_TABLE:
    {
        int ways = 0;
        int margins = 0;
        if (!Expect_Length(read, 3) || !Byte_Field(read, &ways) || !Byte_Field(read, &margins) ||
            !Byte_Field(read, &byte))
            return false;
        sheet->table_ways = ways;
        sheet->has_margins = static_cast<int16_t>(margins ? 1 : 0);
        sheet->table_option = static_cast<int16_t>(byte);
        return true;
    }
    case REC_ROW_FACTOR:
    {
        int kind = 0;
        int number = 0;
        char name[BOOK_NAME_LIMIT + 1];
        if (!Byte_Field(read, &kind) || !Byte_Field(read, &number) ||
            !Short_Text_Field(read, name, BOOK_NAME_LIMIT, &n))
            return false;
        // Two lengths are accepted: n + 3 for the kind, the number and the name with its count
        // byte, and n + 4 when a decimals byte follows.
        if (read.length != int64_t{n} + 4 && read.length != int64_t{n} + 3)
            return Corrupt(read);
        sheet->row_factor_kind = static_cast<int16_t>(kind);
        // Numbers above 63 stand for zero and negative values: 64 gives 0, 65 gives -1 and 70
        // gives -6.
        sheet->row_factor_number = number > 63 ? 64 - number : number;
        Copy_Field_Text(sheet->row_factor_name, sizeof sheet->row_factor_name, name);
        Make_Legal_Name(sheet->row_factor_name);
        if (read.length == int64_t{n} + 4)
        {
            if (!Byte_Field(read, &byte))
                return false;
            // Decimals are stored one higher than they are, which leaves room for -1: 0 gives -1
            // and 3 gives 2. From 19 up the result is held at 18.
            sheet->row_factor_decimals = static_cast<int16_t>(byte < 19 ? byte - 1 : 18);
        }
        return true;
    }
    case REC_MARGIN_NAME:
    {
        char name[BOOK_NAME_LIMIT + 1];
        if (!Short_Text_Field(read, name, BOOK_NAME_LIMIT, &n) || !Expect_Length(read, int64_t{n} + 1))
            return false;
        Copy_Field_Text(sheet->margin_name, sizeof sheet->margin_name, name);
        return true;
    }
    case REC_TITLE_BLOCK:
        return Read_Title_Block(read);
    case REC_DESCRIPTION:
        return Read_Description(read);
    case REC_FOCUS:
    {
        int32_t column = 0;
        int32_t row = 0;
        if (!Expect_Length(read, 8) || !Int32_Field(read, &column) || !Int32_Field(read, &row))
            return false;
        // The file counts both from 1, and the sheet counts rows from 0. On a page of 100 rows a
        // stored row 500 is drawn back to 100 and kept as 99; an empty page gets column 1 and row
        // 0.
        sheet->focus_column = std::clamp(column, 1, std::max(read.columns_declared, 1));
        sheet->focus_row = std::clamp(row, 1, std::max(read.rows_declared, 1)) - 1;
        return true;
    }
    case REC_POINTER:
        return Read_Pointer(read);
    case REC_DDE_LINK:
        return Read_Dde_Link(read);
    case REC_PAGE_CREATED:
        return Expect_Length(read, 8) && (read.source.Double(&sheet->created) || Incomplete(read));
    case REC_FROZEN:
    {
        int32_t frozen = 0;
        if (!Expect_Length(read, 4) || !Int32_Field(read, &frozen))
            return false;
        sheet->frozen = 1;
        // Kept between 1 and the declared columns, so 0 becomes 1 and 9 on a page of 4 columns
        // becomes 4.
        sheet->frozen_count = std::min(std::max(frozen, 1), std::max(read.columns_declared, 1));
        return true;
    }
    case REC_RESTRICTION:
        return Read_Restriction(read);
    // The records without data are switches: their presence is the setting, and the length has to
    // be 0.
    case REC_COLOURS_OFF:
        sheet->colours_off = 1;
        return Expect_Length(read, 0);
    case REC_COLOUR_TEXT:
        sheet->colour_text = 1;
        return Expect_Length(read, 0);
    case REC_TABLES_IN_COLUMNS:
        sheet->tables_in_columns = 1;
        return Expect_Length(read, 0);
    case REC_HIDDEN_COLUMNS:
        if (static_cast<std::uint64_t>(read.length) > read.source.Remaining())
            return Incomplete(read);
        // A mismatch brings a warning and not a fault. The array is read at its own length, so
        // whoever uses it has to go by its size and not by the number of columns.
        if (read.length != read.columns_declared)
            Warn(read, "Hidden column array does not match number of columns in sheet");
        read.hidden.assign(static_cast<std::size_t>(read.length), 0);
        return read.source.Bytes(read.hidden.data(), read.hidden.size()) ? true : Incomplete(read);
    case REC_PAGE_IPRINT:
        if (!Expect_Length(read, 1) || !Byte_Field(read, &byte))
            return false;
        // Values other than 0 and 1 are all taken as 2.
        sheet->iprint = static_cast<int16_t>(byte == 0 || byte == 1 ? byte : 2);
        return true;
    case REC_GENOTYPE_SCORES:
        // This mark goes to the book, not to the page that carries the record.
        read.book->genotype_score_book = 1;
        return Expect_Length(read, 0);
    case REC_NOTES_START:
        if (read.in_notes)
            return Corrupt(read);
        read.in_notes = true;
        return Expect_Length(read, 0);
    case REC_CELL_NOTE:
        return read.in_notes ? Read_Note(read) : Corrupt(read);
    case REC_NOTES_END:
        if (!read.in_notes)
            return Corrupt(read);
        read.in_notes = false;
        // Duplicates are removed once, when the block is complete, and not after each note.
        Remove_Duplicate_Cell_Notes();
        return Expect_Length(read, 0);
    default:
        return read.source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    }
}

// Closes the page: settles what could not be settled while its columns were still coming in, then
// hands a target over to Finish_Target_Page, or gives a new sheet its file type, names, identity
// and saved state.
bool Read_Page_End(Book_Read& read)
{
    if (read.length != 0 || read.in_notes)
        return Corrupt(read);
    Sheet* sheet = read.sheet;
    // Fewer or more column blocks than the page start declared make the page corrupt.
    if (read.columns_read != read.columns_declared)
        return Corrupt(read);
    Set_Margin_Level_From_Labels(sheet);
    // Colour sources name a column position of this page.
    for (const auto& [column, position] : read.colour_sources)
    {
        Column* source = nullptr;
        for (Column* each = sheet->first_column; each; each = each->next)
            if (each->position == position)
                source = each;
        // The search waits until now because a source may stand after the column that names it. A
        // position that is not found, or that is not a factor, leaves the column without a source.
        column->colour_source = source && source->column_type == COLUMN_FACTOR ? source : nullptr;
    }
    read.colour_sources.clear();
    if (!Install_Pointers(read))
        return false;
    // The steps after this one are for new sheets; a target keeps its file name, type and
    // identity.
    if (read.into_target)
        return Finish_Target_Page(read);
    const bool single_sheet_name = Ends_With_Sheet_Extension(read.path);
    sheet->file_type = single_sheet_name ? FILE_SHEET : FILE_BOOK;
    sheet->read_file_type = sheet->file_type;
    // A single-sheet file name holding a book is a book of one page (save format 5): saved in
    // its own version it stays one.
    if (single_sheet_name)
        sheet->save_format = 5;
    if (read.from_server)
    {
        // A page from the server is given this fixed name in place of the one stored in its start
        // record.
        Copy_Field_Text(sheet->page_name, sizeof sheet->page_name, "Loaded Data");
        sheet->file_type = FILE_SHEET;
        sheet->read_file_type = FILE_SHEET;
    }
    Make_Column_Names_Unique(sheet);
    if (read.from_server && !read.scratch)
        Mark_Sheet_Loaded(sheet, 0);
    // The new sheet stands in for the one the update could not be made in.
    if (read.replace_sheet)
    {
        // The old sheet is still needed here as the source of the identity, so the target is let
        // go only afterwards.
        Copy_Sheet_Identity(sheet, read.replace_sheet, 0, static_cast<int16_t>(read.update ? 1 : 0),
                            static_cast<int16_t>(read.delete_old_sheet ? 1 : 0),
                            static_cast<int16_t>(read.delete_old_columns ? 1 : 0));
        if (read.delete_old_sheet)
        {
            // The old sheet is gone: nothing may update it any more.
            read.target = nullptr;
            // With update off and no target, the pages that follow are read as new sheets and ask
            // no update questions.
            read.update = false;
        }
        read.replace_sheet = nullptr;
    }
    const bool took_identity = read.delete_old_sheet;
    if (read.from_server)
    {
        read.book->current_page = sheet->page_index;
    }
    else
    {
        // With has_mode the book's title serves as the file name. Otherwise the path that was read
        // is set, except on a sheet that took over from a deleted one, whose copied identity would
        // be overwritten.
        if (read.has_mode)
            Copy_Field_Text(sheet->file_name, sizeof sheet->file_name, read.book->title);
        else if (!took_identity)
            Set_Sheet_File_Path(sheet, read.path.c_str());
        Set_Sheet_Saved(sheet, 1, 1);
    }
    sheet->window_rect = read.book->window_rect;
    read.sheet = nullptr;
    read.level = LEVEL_BOOK;
    return true;
}

namespace
{

// An engine update leaves the target as the engine sees it: a page without a restriction of its
// own lifts the target's unless the update was of its unrestricted rows (the engine's own
// restriction stays), and a pending restriction is taken into its rows.
void Finish_Engine_Update(Book_Read& read, Sheet* sheet)
{
    if (!read.from_server)
        return;
    if (read.update && !read.restriction_seen && sheet->restriction_active && !sheet->subset_on_update)
        Add_Restriction(sheet, 10);
    // Read_Restriction clears the pending mark when it applies a restriction, so a page that
    // brought its own does not take this path on account of the older one.
    if ((read.in_place || read.update) && sheet->restriction_pending)
    {
        sheet->restriction_pending = 0;
        sheet->restriction_active = 1;
        sheet->restriction_changed = 1;
        Check_Restricted_Rows(sheet, 1);
    }
}

} // namespace

// Ends a page that was read into an open sheet. The order matters: the restriction is settled
// first, then the undo group from Read_Page_Start is closed, and the sheet is sent back to the
// server last, when nothing more is changed here.
bool Finish_Target_Page(Book_Read& read)
{
    Sheet* sheet = read.sheet;
    Finish_Engine_Update(read, sheet);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(25));
    // The next update may replace these columns again.
    for (Column* column = sheet->first_column; column; column = column->next)
        column->loaded_in_update = 0;
    if (read.from_server)
        read.book->current_page = sheet->page_index;
    Update_Sheet_Title(sheet);
    read.sheet = nullptr;
    read.level = LEVEL_BOOK;
    // The engine sent only the unrestricted rows: the sheet goes back whole, so that the engine
    // holds what the sheet shows.
    if (read.in_place && read.from_server && sheet->subset_on_update)
        Update_Sheet_To_Server(sheet, TO_SERVER, 0);
    return true;
}
