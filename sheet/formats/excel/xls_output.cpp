/*
 * Opens and closes the output of one XLS save, and grows an existing workbook stream by the entry
 * of one more worksheet. Prepare_Xls_Output starts an empty scratch file or, in add mode, reads
 * the old stream, has Insert_Worksheet_Entry extend it, puts the result into the stream buffer and
 * copies the old file to the scratch file. The worksheet's records are appended after that, and
 * Finish_Xls_Output then closes the file and commits or drops it. Both ends of the save share the
 * Xls_Storage, with its buffer and open file, and the Xls_Output, with its two paths. The stream
 * positions are settled in memory before a scratch file exists.
 */
#include "sheet/formats/excel/xls_output.h"

#include "core/text_conversion.h"
#include "sheet/files/saved_files.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/formats/excel/biff8_notes.h"
#include "sheet/formats/excel/biff_records.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <utility>

namespace
{

constexpr uint16_t BOF = 0x0809;
constexpr uint16_t TABID = 0x013D;
constexpr uint16_t SST = 0x00FC;
constexpr uint16_t EXTSST = 0x00FF;
constexpr uint16_t MSODRAWINGGROUP = 0x00EB;
constexpr uint16_t CONTINUE = 0x003C;
// A document type found in the data of a BOF, not a record code like the constants above.
constexpr uint16_t WORKSHEET = 0x0010;
// The BIFF8 steps run through a cycle of 9 + 26 + 26 = 61 characters, so 62 tries visit each of
// them before Unique_Name turns to random names.
constexpr int NAME_TRIES = 62;
// The most data bytes one BIFF8 record may hold; longer data must run on in CONTINUE records.
constexpr std::size_t MAX_RECORD = 8224;

// Put together byte by byte, low byte first, because records start at any offset and a direct
// 16-bit read could be misaligned.
uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char* p)
{
    // The bytes are widened before the shift: a top byte of 0x80 or more shifted by 24 as an int
    // would not fit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// The format takes the path as its one argument. A null path prints as nothing, and the text is
// cut at 399 characters.
void Show_Error(const char* format, const char* path)
{
    char text[400];
    std::snprintf(text, sizeof text, format, path ? path : "");
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The name of a BOUNDSHEET record of `length` data bytes at `data`.
std::u16string Boundsheet_Name(const unsigned char* data, std::size_t length, bool excel97)
{
    // The data hold the BOF offset (4 bytes), flags (2) and the character count (1). BIFF8 adds an
    // option byte whose lowest bit marks 16-bit characters, so its text starts at 8 and that of
    // BIFF5 at 7. A shorter record gives an empty name.
    std::u16string name;
    if (length < 7)
        return name;
    const std::size_t count = data[6];
    if (excel97)
    {
        if (length < 8)
            return name;
        const bool wide = (data[7] & 1) != 0;
        // The count is not relied on past the record's end: five narrow characters need 13 data
        // bytes, five wide ones 18, and reading stops at the last character that fits whole.
        for (std::size_t i = 0; i < count && 8 + (i + 1) * (wide ? 2 : 1) <= length; ++i)
            name.push_back(wide ? static_cast<char16_t>(Get16(data + 8 + 2 * i))
                                : static_cast<char16_t>(data[8 + i]));
        return name;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 7), std::min(count, length - 7));
    return Utf8ToWide(AnsiToUtf8(bytes));
}

// Lowers A-Z and the Latin-1 capitals, which lie 0x20 below their small letters: U+00C4 becomes
// U+00E4. U+00D7 lies in that range but is the multiplication sign, so it is left out. Other
// characters come back unchanged.
char16_t Fold(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool Same_Name(const std::u16string& a, const std::u16string& b, bool fold)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold ? Fold(a[i]) != Fold(b[i]) : a[i] != b[i])
            return false;
    return true;
}

// The next name to try after a clash: the last character steps on through 1-9, A-Z, a-z (BIFF8)
// or is raised by one (BIFF5).
void Step_Last_Character(std::u16string& name, bool excel97)
{
    if (name.empty())
        return;
    // In BIFF8, "Sheet1" becomes "Sheet2", "Sheet9" becomes "SheetA", "SheetZ" becomes "Sheeta",
    // and a last "z" or a character outside the cycle starts again at "1". The length stays the
    // same, so a name that fitted still fits.
    char16_t& c = name.back();
    if (!excel97)
        c = static_cast<char16_t>(c + 1);
    else if (c < u'1' || c > u'y')
        c = u'1';
    else if (c >= u'9' && c < u'A')
        c = u'A';
    else if (c >= u'Z' && c < u'a')
        c = u'a';
    else
        c = static_cast<char16_t>(c + 1);
}

bool Clashes(const std::u16string& name, const std::vector<std::u16string>& names, bool fold)
{
    for (const std::u16string& other : names)
        if (Same_Name(name, other, fold))
            return true;
    return false;
}

// `wanted` made unique among `names`.
std::u16string Unique_Name(std::u16string wanted, const std::vector<std::u16string>& names, bool excel97)
{
    const bool fold = excel97;
    // The wanted name itself is tested before the first step, so a name without a clash comes back
    // as it was.
    for (int tries = 0; tries < NAME_TRIES && Clashes(wanted, names, fold); ++tries)
        Step_Last_Character(wanted, excel97);
    if (!Clashes(wanted, names, fold))
        return wanted;
    std::mt19937 random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    // The random name is cut to the length of the wanted one, but keeps at least three characters,
    // which leaves one digit after "QD".
    const std::size_t length = std::max<std::size_t>(wanted.size(), 3);
    for (int tries = 0; tries < 1000; ++tries)
    {
        char text[32];
        std::snprintf(text, sizeof text, "QD%li", static_cast<long>(random() % 100000000));
        std::u16string candidate = Utf8ToWide(std::string(text).substr(0, length));
        if (!Clashes(candidate, names, fold))
            return candidate;
    }
    return wanted;
}

// A record is a header of four bytes, code and length, and then its data: the data start at `at` +
// 4 and the next record at `at` + 4 + `length`.
struct Record_Spot
{
    std::size_t at; // where the record starts in the stream
    uint16_t code;
    std::size_t length; // its data bytes
};

// The record at `at`, when it lies whole within the stream.
bool Record_At(const std::vector<unsigned char>& stream, std::size_t at, Record_Spot* spot)
{
    // False both at the end of the stream and for a record whose data run past it, so the loops
    // over records stop at either. In the second case `spot` has already been overwritten with the
    // cut record.
    if (at + 4 > stream.size())
        return false;
    spot->at = at;
    spot->code = Get16(stream.data() + at);
    spot->length = Get16(stream.data() + at + 2);
    return at + 4 + spot->length <= stream.size();
}

// Where the stream's last worksheet ends: the end of the EOF of the sheet whose BOF lies last,
// when only zero bytes follow it (the padding that keeps a small Excel 97 stream out of the
// mini-stream), else the stream's end. A new worksheet goes there: readers that read the
// stream record by record (gnumeric) take padding before a worksheet for records and miss it.
std::size_t Used_Stream_End(const std::vector<unsigned char>& stream, const std::vector<Record_Spot>& sheets)
{
    // The sheet whose BOF lies last need not be the last in the list, so the offsets are compared.
    // The entries hold at least 7 data bytes, which makes the 4-byte read valid.
    uint32_t last_bof = 0;
    for (const Record_Spot& sheet : sheets)
        last_bof = std::max(last_bof, Get32(stream.data() + sheet.at + 4));
    Record_Spot spot{0, 0, 0};
    for (std::size_t at = last_bof; Record_At(stream, at, &spot); at = spot.at + 4 + spot.length)
        if (spot.code == BIFF_EOF)
        {
            // In a stream of 4096 bytes whose last EOF starts at 3000 with no data, `end` is 3004;
            // if the other 1092 bytes are zero, the new worksheet goes to 3004. One nonzero byte
            // among them keeps the whole 4096.
            const std::size_t end = spot.at + 4 + spot.length;
            const bool padding = std::all_of(stream.begin() + static_cast<std::ptrdiff_t>(end), stream.end(),
                                             [](unsigned char b) { return b == 0; });
            return padding ? end : stream.size();
        }
    return stream.size();
}

} // namespace

int Insert_Worksheet_Entry(const std::vector<unsigned char>& stream, bool excel97, char* name,
                           std::vector<unsigned char>* out, const char* path, int32_t notes,
                           Biff8_Drawing* drawing)
{
    // Reset ahead of the checks, so that no early return leaves a drawing from an earlier call.
    if (drawing)
        *drawing = Biff8_Drawing();
    const char* no_list =
        "Add to XLS File %.100s:\nThe workbook's sheet list could not be read, so no page can be "
        "added to it.";
    // The workbook globals, up to their EOF.
    std::vector<Record_Spot> sheets;
    std::vector<std::u16string> names;
    Record_Spot tabid{0, 0, 0};
    Record_Spot sst{0, 0, 0};
    Record_Spot extsst{0, 0, 0};
    bool has_tabid = false;
    bool has_sst = false;
    bool has_extsst = false;
    Record_Spot group{0, 0, 0};
    bool has_group = false;
    bool group_continued = false;
    bool ended = false;
    Record_Spot spot{0, 0, 0};
    uint16_t previous = 0;
    // Only the globals are walked: the loop ends at their EOF, and `spot` then still describes
    // that EOF, which the place of a new drawing group relies on. A loop that ends without one
    // leaves `ended` false.
    for (std::size_t at = 0; Record_At(stream, at, &spot);
         previous = spot.code, at = spot.at + 4 + spot.length)
    {
        if (spot.code == BIFF_EOF)
        {
            ended = true;
            break;
        }
        // A CONTINUE belongs to the record right before it, hence the comparison with the previous
        // code.
        if (previous == MSODRAWINGGROUP && spot.code == CONTINUE)
            group_continued = true;
        if (excel97 && spot.code == MSODRAWINGGROUP && !has_group)
        {
            group = spot;
            has_group = true;
        }
        // Seven data bytes are the least that hold the offset, the flags and the character count
        // read later. `sheets` and `names` grow together.
        if (spot.code == BIFF_BOUNDSHEET && spot.length >= 7)
        {
            sheets.push_back(spot);
            names.push_back(Boundsheet_Name(stream.data() + spot.at + 4, spot.length, excel97));
        }
        else if (excel97 && spot.code == TABID && !has_tabid)
        {
            tabid = spot;
            has_tabid = true;
        }
        else if (excel97 && spot.code == SST && !has_sst)
        {
            sst = spot;
            has_sst = true;
        }
        else if (excel97 && spot.code == EXTSST && !has_extsst)
        {
            extsst = spot;
            has_extsst = true;
        }
    }
    // A stream without a sheet list has nothing a new worksheet could be listed beside.
    if (!ended || sheets.empty())
    {
        Show_Error(no_list, path);
        return 0;
    }
    // The new id takes two bytes and must fit in the same record, so a TABID of up to 8222 data
    // bytes can still grow.
    if (has_tabid && tabid.length + 2 > MAX_RECORD)
    {
        Show_Error(no_list, path);
        return 0;
    }

    // The final name decides the size of the new BOUNDSHEET, and so every shift.
    const std::u16string wanted = Utf8ToWide(Excel_Worksheet_Name(name));
    const std::string final_name = WideToUtf8(Unique_Name(wanted, names, excel97));
    std::snprintf(name, XLS_WORKSHEET_NAME_SIZE, "%s", final_name.c_str());
    // A storage of its own takes the record, so the one being saved is not touched. Only the first
    // `position` bytes of its buffer are the record.
    Xls_Storage scratch;
    scratch.excel97 = excel97 ? 1 : 0;
    if (!Write_Boundsheet_Record(scratch, name))
        return 0;
    std::vector<unsigned char> entry(scratch.stream_buffer.begin(),
                                     scratch.stream_buffer.begin() + scratch.position);

    // The offsets are shifted in a copy of the old stream, then the insertions are made: the
    // TABID's new id, the new BOUNDSHEET and, for the new worksheet's notes, its drawing's entry
    // in the drawing group or a new group.
    std::vector<unsigned char> old(
        stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(Used_Stream_End(stream, sheets)));
    struct Insertion
    {
        // A place in the old stream, before any shift; the bytes go in front of the byte that
        // stands there.
        std::size_t at;
        std::vector<unsigned char> bytes;
    };
    std::vector<Insertion> insertions;
    std::vector<unsigned char> tab_id;
    if (has_tabid)
    {
        // Ids are two bytes each: a TABID of 6 data bytes lists three sheets, and the new id is 4.
        // It goes right after the data, and the length in the record's header is raised by 2
        // further down.
        const uint32_t id = static_cast<uint32_t>(tabid.length / 2 + 1);
        insertions.push_back({tabid.at + 4 + tabid.length,
                              {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8)}});
    }
    insertions.push_back({sheets.back().at + 4 + sheets.back().length, entry});
    // Remembered because the new entry's offset is known only once all insertions are listed. The
    // index is 1 after a TABID insertion, else 0, and holds only until the sort.
    const std::size_t entry_index = insertions.size() - 1;
    if (excel97 && notes > 0 && drawing)
    {
        Insertion grown{0, {}};
        if (!has_group)
        {
            Xls_Storage scratch_group;
            if (!Write_Drawing_Group_Records(scratch_group, {notes}))
                return 0;
            grown.bytes.assign(scratch_group.stream_buffer.begin(),
                               scratch_group.stream_buffer.begin() + scratch_group.position);
            // Without an SST the group goes right before the globals' EOF, where `spot` stopped.
            grown.at = has_sst ? sst.at : spot.at;
            *drawing = {1, 1};
            insertions.push_back(grown);
        }
        else if (!group_continued &&
                 Add_Drawing_To_Group(old, group.at, notes, drawing, &grown.bytes, &grown.at))
            insertions.push_back(grown);
    }
    // How far a position of the old stream moves. With 2 bytes inserted at 500 and 16 at 700,
    // position 499 moves by 0, 600 by 2 and 700 by 18, since a record at the insertion's own place
    // ends up behind it. It may be called only when the list of insertions is complete, or
    // positions would move too little.
    auto shift = [&](uint64_t x) -> uint32_t
    {
        uint64_t moved = 0;
        for (const Insertion& insertion : insertions)
            if (x >= insertion.at)
                moved += insertion.bytes.size();
        return static_cast<uint32_t>(moved);
    };
    // The new BOF follows the grown stream, so its offset is the old length plus everything
    // inserted. It overwrites the first data field of the BOUNDSHEET, behind the 4-byte header.
    const uint32_t new_offset = static_cast<uint32_t>(old.size() + shift(old.size()));
    Put32(insertions[entry_index].bytes.data() + 4, new_offset);

    // Before these positions stand four reserved bytes and two row bounds, which take 4 bytes each
    // in BIFF8 (4 + 4 + 4 = 12) and 2 each in BIFF5 (4 + 2 + 2 = 8).
    const std::size_t index_first = excel97 ? 12 : 8; // DEFCOLWIDTH, then the DBCELLs
    for (const Record_Spot& sheet : sheets)
    {
        unsigned char* field = old.data() + sheet.at + 4;
        const uint32_t bof_at = Get32(field);
        Record_Spot bof{0, 0, 0};
        // Records are looked up in `stream`, whose positions are still the old ones, while changes
        // go to `old`. Four data bytes are needed because the document type is the second word of
        // the BOF's data.
        if (!Record_At(stream, bof_at, &bof) || bof.code != BOF || bof.length < 4)
        {
            Show_Sheet_Message("Excel Read Error: Missing Begining of stream marker.", MESSAGE_ERROR);
            return 0;
        }
        // Charts and macro sheets have only their BOUNDSHEET offset moved.
        if (Get16(stream.data() + bof.at + 6) == WORKSHEET)
        {
            // The INDEX follows the BOF in the files of this program and of most others; some
            // writers (LibreOffice) leave it out, and then no position needs to move. A worksheet
            // whose records run past the stream before its EOF is damaged.
            Record_Spot index{0, 0, 0};
            // `whole` says that an INDEX or the EOF was reached, `found` that it was the INDEX. An
            // EOF first is accepted and leaves nothing to shift.
            bool found = false;
            bool whole = false;
            for (std::size_t at = bof.at + 4 + bof.length; Record_At(stream, at, &index);
                 at = index.at + 4 + index.length)
            {
                if (index.code == BIFF_INDEX || index.code == BIFF_EOF)
                {
                    found = index.code == BIFF_INDEX;
                    whole = true;
                    break;
                }
            }
            // An INDEX must at least reach through the DEFCOLWIDTH position: 16 data bytes in
            // BIFF8, 12 in BIFF5.
            if (!whole || (found && index.length < index_first + 4))
            {
                Show_Sheet_Message("Excel Read Error: Missing Index record in sheet.", MESSAGE_ERROR);
                return 0;
            }
            // The fields are absolute stream positions, and zero stands for none, so it must stay
            // zero. The DBCELL records they point at hold distances within the worksheet, which do
            // not change when it moves as one block.
            for (std::size_t k = index_first; found && k + 4 <= index.length; k += 4)
            {
                unsigned char* position = old.data() + index.at + 4 + k;
                const uint32_t value = Get32(position);
                if (value != 0)
                    Put32(position, value + shift(value));
            }
        }
        Put32(field, bof_at + shift(bof_at));
    }
    // Two bytes with the strings per group come first, then entries of 8 bytes, each starting with
    // an absolute stream position. The other half of an entry counts from the start of its record
    // and stays as it is. A position before the SST cannot point into it and is left alone.
    if (has_extsst && extsst.length >= 2)
        for (std::size_t k = 2; k + 8 <= extsst.length; k += 8)
        {
            unsigned char* position = old.data() + extsst.at + 4 + k;
            const uint32_t value = Get32(position);
            if (value >= sst.at || !has_sst)
                Put32(position, value + shift(value));
        }

    // The insertions in the order of their places: most writers put the TABID before the sheet
    // list, but the stream may have it after.
    if (has_tabid)
        Put16(old.data() + tabid.at + 2, static_cast<uint32_t>(tabid.length + 2));
    // The sort must be stable: when the SST directly follows the sheet list, the new BOUNDSHEET
    // and a new drawing group share one place, and the BOUNDSHEET, listed first, has to stay with
    // its list.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& a, const Insertion& b) { return a.at < b.at; });
    out->clear();
    out->reserve(old.size() + shift(old.size()));
    // How much of the old stream is already in `out`. Each turn copies up to the next insertion's
    // place and then adds its bytes; the rest of the old stream follows after the loop.
    std::size_t copied = 0;
    for (const Insertion& insertion : insertions)
    {
        out->insert(out->end(), old.begin() + static_cast<std::ptrdiff_t>(copied),
                    old.begin() + static_cast<std::ptrdiff_t>(insertion.at));
        out->insert(out->end(), insertion.bytes.begin(), insertion.bytes.end());
        copied = insertion.at;
    }
    out->insert(out->end(), old.begin() + static_cast<std::ptrdiff_t>(copied), old.end());
    return 1;
}

namespace
{

bool Is_Compound_Document(const char* path)
{
    static const unsigned char signature[6] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1};
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // Eight bytes must be readable although six are compared, so a shorter file, like one that
    // cannot be opened, answers false.
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return got == sizeof head && std::memcmp(head, signature, sizeof signature) == 0;
}

// Whether the file can be opened for writing and no other program holds a lock on it.
bool Is_Free_For_Writing(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The zeroed length field makes the lock reach to the end of the file, however long. F_SETLK
    // answers at once instead of waiting for another holder, and the close gives the lock back.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool free = ::fcntl(fd, F_SETLK, &lock) == 0;
    ::close(fd);
    return free;
}

void Copy_Name_To_Sheet(Sheet* sheet, const char* name)
{
    // At most 60 bytes of the name are kept; a sheet that is no longer live is passed over.
    if (Is_Live_Sheet(sheet))
        std::snprintf(sheet->source_worksheet, sizeof sheet->source_worksheet, "%.60s", name);
}

int Open_Scratch(Xls_Storage& storage, Xls_Output& output, const char* path, const char* mode)
{
    storage.output_file =
        platform::MakeSaveTempName(output.scratch, path) ? std::fopen(output.scratch.c_str(), mode) : nullptr;
    if (storage.output_file)
        return 1;
    // The name may already stand for a file on disk even when the open failed, so it is removed
    // and then forgotten.
    if (!output.scratch.empty())
        std::remove(output.scratch.c_str());
    output.scratch.clear();
    Show_Error("Write XLS File - could not open file %.100s", path);
    return 0;
}

// Add mode: the existing workbook's stream, extended by the new BOUNDSHEET, into the buffer and
// a scratch copy of the file opened for the rewrite.
int Prepare_Added_Worksheet(Xls_Storage& storage, Xls_Output& output, const char* path, Sheet* sheet,
                            char* name)
{
    if (!Is_Free_For_Writing(path))
    {
        Show_Error("Excel file: %.100s\nis currently in use by another application,\nso the sheet cannot be "
                   "added to "
                   "this file.\nClose this file in the other application to add the sheet.",
                   path);
        return 0;
    }
    // Cleared so that flags the caller set for a new file do not decide the test of `bare_stream`
    // after the open.
    storage.bare_stream = 0;
    storage.excel2 = 0;
    if (Open_Xls_Storage(storage, path, 1) != 0 || storage.bare_stream)
    {
        Close_Xls_Storage(storage);
        Show_Error("Write XLS File - could not open file %.100s", path);
        return 0;
    }
    const uint64_t ss = storage.sector_size;
    // The length is rounded up to sectors, with a full extra one for an exact multiple: with
    // sectors of 512, 1000 bytes count as 1025 and 1024 bytes as 1537.
    if ((storage.stream_length / ss + 1) * ss + 1 > MAX_ADDED_XLS_STREAM)
    {
        Close_Xls_Storage(storage);
        Show_Error("Add to XLS File %.100s:\nExisting file size to large to add new pages.", path);
        return 0;
    }
    std::vector<unsigned char> old(static_cast<std::size_t>(storage.stream_length));
    int error = 0;
    Read_Xls_Bytes(storage, old.data(), static_cast<long>(old.size()), &error);
    std::vector<unsigned char> grown;
    // The new stream is built before the scratch file is made, so a workbook that is refused
    // leaves nothing on disk. From here on `name` is the final, unique name.
    if (error || !Insert_Worksheet_Entry(old, storage.excel97 != 0, name, &grown, path, output.added_notes,
                                         &output.added_drawing))
    {
        Close_Xls_Storage(storage);
        return 0;
    }
    storage.stream_buffer.clear();
    storage.position = 0;
    storage.filled = 0;
    storage.max_stream_size = MAX_ADDED_XLS_STREAM;
    // The stream is appended in pieces of 128 sectors, 65536 bytes with sectors of 512; the last
    // piece is what remains.
    const std::size_t step = 128 * storage.sector_size;
    for (std::size_t at = 0; at < grown.size(); at += step)
        if (Append_Xls_Bytes(storage, grown.data() + at,
                             static_cast<long>(std::min(step, grown.size() - at))) != 0)
        {
            Close_Xls_Storage(storage);
            return 0;
        }

    // The rewrite goes into a copy, which replaces the file only once it is complete.
    if (!Open_Scratch(storage, output, path, "wb"))
    {
        Close_Xls_Storage(storage);
        return 0;
    }
    bool copied = storage.input_size == 0 || std::fwrite(storage.input, 1, storage.input_size,
                                                         storage.output_file) == storage.input_size;
    // The close stands first in the condition, so it happens even after a failed write, and its
    // result counts because buffered bytes may reach the disk only then.
    copied = std::fclose(storage.output_file) == 0 && copied;
    // "r+b" keeps the copied bytes for the rewrite in place; opening with "wb" again would empty
    // the file.
    storage.output_file = copied ? std::fopen(output.scratch.c_str(), "r+b") : nullptr;
    if (!storage.output_file)
    {
        std::remove(output.scratch.c_str());
        output.scratch.clear();
        Close_Xls_Storage(storage);
        Show_Error("Write XLS File - could not open file %.100s", path);
        return 0;
    }
    // Wipes what the earlier calls left behind, so a value found afterwards comes from a later
    // step.
    errno = 0;
    Copy_Name_To_Sheet(sheet, name);
    return 1;
}

} // namespace

int Prepare_Xls_Output(Xls_Storage& storage, Xls_Output& output, const char* path, int ask, int* add,
                       Sheet* sheet, char* name)
{
    if (!path || !add || !name)
        return 0;
    // Set before the checks that can fail, so the output never carries the scratch name of an
    // earlier save.
    output.target = path;
    output.scratch.clear();
    // With an error code the test answers false instead of throwing. A directory is not a regular
    // file and counts as missing.
    std::error_code ignored;
    const bool exists = std::filesystem::is_regular_file(path, ignored);
    // Only a compound document can take another worksheet.
    if (ask && exists && *add && !Is_Compound_Document(path))
        return 0;
    if (*add && !exists)
    {
        Show_Error("Write XLS File - could not open file %.100s", path);
        return 0;
    }
    if (*add)
        return Prepare_Added_Worksheet(storage, output, path, sheet, name);

    // Reached only for a new workbook; the add mode has returned above with its own test for
    // writing.
    if (!platform::CheckFileWritable(path, Sheet_Error_Box()))
        return 0;
    if (!Open_Scratch(storage, output, path, "wb"))
        return 0;
    errno = 0;
    storage.max_stream_size = MAX_XLS_STREAM;
    storage.stream_buffer.clear();
    storage.filled = 0;
    storage.position = 0;
    Copy_Name_To_Sheet(sheet, name);
    return 1;
}

int Finish_Xls_Output(Xls_Storage& storage, Xls_Output& output, int status, bool reportNotSaved)
{
    bool written = status == 1;
    if (storage.output_file)
    {
        // The file is closed before the commit, whatever the status, and a failed close turns a
        // successful save into a failed one, since the last buffered bytes may not have been
        // written.
        written = std::fclose(storage.output_file) == 0 && written;
        storage.output_file = nullptr;
    }
    const int committed =
        platform::FinishSafeSave(output.scratch, output.target, written, reportNotSaved, Sheet_Error_Box());
    // The scratch file has been renamed or removed by now, so its name must not be used again.
    output.scratch.clear();
    return committed;
}
