/*
 * Opens a spreadsheet that is either an OLE compound document or a bare stream of records, finds
 * the workbook data in it and delivers that data as one continuous run of bytes. For a compound
 * document, opening works through the header, the FAT and the directory to the chosen stream,
 * which is kept as a list of sectors or, when small, copied whole into a buffer. The reading
 * functions share `stream_offset` as their position and look at `small_stream` and `bare_stream`
 * to know where the bytes lie. An open call must succeed before the first read, and the input
 * bytes must stay in place until the storage is closed, since the larger streams are read straight
 * from them.
 */
#include "sheet/formats/compound/compound_reader.h"

#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Openings of eight bytes that tell the formats apart. The start of a bare file is compared with
// the first four; the last two are the patterns searched for inside compound documents.
const unsigned char BOF_EXCEL2[8] = {0x09, 0x00, 0x04, 0x00, 0x07, 0x00, 0x10, 0x00};
const unsigned char BOF_EXCEL2_VERSION0[8] = {0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x10, 0x00};
const unsigned char BOF_EXCEL3[8] = {0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00};
const unsigned char BOF_EXCEL4[8] = {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00};
const unsigned char BOF_EXCEL5[8] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x05, 0x00};
const unsigned char BOF_EXCEL97[8] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00};

namespace
{

constexpr unsigned char OLE_SIGNATURE[6] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1};
constexpr std::size_t HEADER_SIZE = 512;
// Of an entry's 128 bytes this code reads the name at 0, the kind at 66, the first sector at 116
// and the size at 120.
constexpr std::size_t DIRECTORY_ENTRY = 128;
// Bounds the directory: 32 sectors hold 128 entries with 512-byte sectors and 1024 with 4096-byte
// ones. Entries beyond that are not looked at.
constexpr int MAX_DIRECTORY_SECTORS = 32;
// The FAT sector numbers in the header begin at byte 76, and 76 + 4 * 109 = 512, so they fill it
// to its end.
constexpr int HEADER_DIFAT_ENTRIES = 109;
constexpr std::size_t MAX_SIGMAPLOT_SECTIONS = 100;

// Puts a little-endian value together byte by byte, so neither the alignment of `p` nor the byte
// order of the machine matters. Four bytes must be readable at `p`; the callers see to that.
uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Message(const char* text, int kind)
{
    Show_Sheet_Message(text, kind);
}

// `format` must hold exactly one string conversion, for the path. A null path is shown as an empty
// text, and snprintf cuts a message that would not fit the buffer.
void Message_With_Path(const char* format, const char* path, int kind)
{
    char text[400];
    std::snprintf(text, sizeof text, format, path ? path : "");
    Message(text, kind);
}

// A set of sector numbers below a bound, to stop at a sector met twice.
class Sector_Set
{
public:
    // Rounds up to whole 64-bit words: a bound of 65 gives (65 + 63) / 64 = 2 words. The members
    // do not test their argument against the bound, so a caller must compare the sector with it
    // first.
    explicit Sector_Set(uint32_t bound) : m_bits((static_cast<std::size_t>(bound) + 63) / 64, 0) {}
    // true when `sector` was not yet in the set (it is now).
    bool Insert(uint32_t sector)
    {
        uint64_t& word = m_bits[sector / 64];
        const uint64_t bit = uint64_t{1} << (sector % 64);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }
    bool Contains(uint32_t sector) const { return (m_bits[sector / 64] >> (sector % 64)) & 1; }

private:
    std::vector<uint64_t> m_bits;
};

// Number of whole or partial sectors after the header: no FAT entry can name a readable sector
// beyond them.
uint64_t File_Sectors(const Xls_Storage& storage)
{
    // The first `sector_size` bytes belong to the header, and without this test the subtraction
    // would wrap for a shorter file. With 512-byte sectors, a file of 1600 bytes gives (1600 - 512
    // + 511) / 512 = 3 sectors, the last one partial.
    if (storage.input_size <= storage.sector_size)
        return 0;
    return (storage.input_size - storage.sector_size + storage.sector_size - 1) / storage.sector_size;
}

// The bytes of sector `n` of a compound document and how many of them the file holds (fewer
// than a sector for a last sector cut short); null past the end of the file.
const unsigned char* Sector_Bytes(const Xls_Storage& storage, uint32_t n, std::size_t* available)
{
    // The + 1 steps over the header, so sector 2 of a document with 512-byte sectors lies at byte
    // 1536. The product is taken in 64 bits; in 32 bits a large sector number could wrap round to
    // an offset inside the file.
    const uint64_t offset = (static_cast<uint64_t>(n) + 1) * storage.sector_size;
    if (offset >= storage.input_size)
    {
        *available = 0;
        return nullptr;
    }
    *available =
        static_cast<std::size_t>(std::min<uint64_t>(storage.sector_size, storage.input_size - offset));
    return storage.input + offset;
}

// Follows the FAT from `start` for at most `limit` sectors, each sector at most once.
Chain_End Resolve_Chain(const Xls_Storage& storage, uint32_t start, uint64_t limit,
                        std::vector<uint32_t>& out)
{
    out.clear();
    // Without a FAT no link can be followed. Values from DIFAT_SECTOR up are markers and count as
    // a normal end, while a smaller number is a sector the table does not have.
    if (storage.fat_count == 0)
        return start >= DIFAT_SECTOR ? CHAIN_ENDED : CHAIN_OUT_OF_BOUNDS;
    Sector_Set seen(storage.fat_count);
    uint32_t sector = start;
    // The limit is tested before the next sector is, so a chain longer than needed ends as
    // CHAIN_SIZE without its next link being judged. Whatever the ending, `out` keeps the sectors
    // gathered so far, which lets a damaged stream be read up to the damage.
    while (out.size() < limit)
    {
        if (sector >= storage.fat_count)
            return sector >= DIFAT_SECTOR ? CHAIN_ENDED : CHAIN_OUT_OF_BOUNDS;
        // Links 3 to 4 and 4 back to 3 give the sectors 3 and 4 and then CHAIN_LOOPED, where the
        // walk would otherwise go on until the limit.
        if (!seen.Insert(sector))
            return CHAIN_LOOPED;
        out.push_back(sector);
        sector = storage.fat[sector];
    }
    return CHAIN_SIZE;
}

// Chooses the message from the state the open left behind: the kind of stream comes first, and
// `chain_end` is looked at only for a stream read through the FAT. A looped chain shares the last
// message with one that ended early.
void Report_Chain_End(const Xls_Storage& storage)
{
    if (storage.small_stream)
        Message("Redundant call to Read File stream, Small Excel SS not read correctly.", MESSAGE_ERROR);
    else if (storage.bare_stream)
        Message("Excel data stream truncated.", MESSAGE_ERROR);
    else if (storage.chain_end == CHAIN_OUT_OF_BOUNDS)
        Message("FAT segment out of bounds.", MESSAGE_ERROR);
    else
        Message("End of Stream found too soon.", MESSAGE_ERROR);
}

// Makes the chain from `start` the stream that is read, of `size` bytes when the size is
// known (0 when not: then as far as the chain goes, within max_stream_size).
void Select_Regular_Stream(Xls_Storage& storage, uint32_t start, uint32_t size)
{
    // The readers look at this flag before the sector list, so it must be cleared or they would go
    // on reading the buffer of a small stream.
    storage.small_stream = 0;
    storage.stream_start = start;
    storage.stream_offset = 0;
    storage.cursor = 0;
    const uint64_t bytes = size ? size : storage.max_stream_size;
    // Rounded up to whole sectors: 1000 bytes in 512-byte sectors need (1000 + 511) / 512 = 2, and
    // the chain is not followed further than that.
    const uint64_t limit = (bytes + storage.sector_size - 1) / storage.sector_size;
    storage.chain_end = Resolve_Chain(storage, start, limit, storage.stream_sectors);
    const uint64_t chain_bytes = static_cast<uint64_t>(storage.stream_sectors.size()) * storage.sector_size;
    // A chain shorter than the stated size shortens the stream to what its sectors hold. This also
    // keeps every offset below `stream_length` inside `stream_sectors`, which Copy_Stream_Bytes
    // relies on when it indexes the list.
    storage.stream_length = size ? std::min<uint64_t>(size, chain_bytes) : chain_bytes;
}

// Copies `count` bytes at `offset` of the stream being read; false after the message when the
// stream or the file ends first.
bool Copy_Stream_Bytes(Xls_Storage& storage, uint64_t offset, unsigned char* out, uint64_t count)
{
    // The position is not moved here; Read_Xls_Bytes does that after a success, and Peek_Stream
    // leaves it alone. With a null `out` all three kinds of stream make the same checks but copy
    // nothing, which is how bytes are skipped.
    if (storage.small_stream)
    {
        if (offset + count > storage.stream_length)
        {
            Report_Chain_End(storage);
            return false;
        }
        if (out)
            std::memcpy(out, storage.stream_buffer.data() + offset, count);
        return true;
    }
    if (storage.bare_stream)
    {
        if (offset + count > storage.input_size)
        {
            Report_Chain_End(storage);
            return false;
        }
        if (out)
            std::memcpy(out, storage.input + offset, count);
        // Here the cursor becomes the block of the byte after the read, whereas the loop below
        // leaves it at the chain index of the last sector copied from.
        storage.cursor = static_cast<uint32_t>((offset + count) / storage.sector_size);
        return true;
    }
    // Sector by sector as far as the chain goes: a damaged sector on the way is reported
    // before the end of the chain.
    const bool past_end = offset + count > storage.stream_length;
    // The request is cut to what the chain holds and still fails after the loop. With a stream of
    // 1000 bytes, asking for 200 bytes at 900 copies 100 bytes and then returns false, so `out`
    // may be partly filled on failure.
    if (past_end)
        count = offset < storage.stream_length ? storage.stream_length - offset : 0;
    const uint32_t size = storage.sector_size;
    while (count > 0)
    {
        // The offset is split into a place in the chain and a place in that sector: with 512-byte
        // sectors, offset 1300 is byte 276 of the sector at index 2. That sector's number in the
        // file comes from `stream_sectors`.
        const std::size_t index = static_cast<std::size_t>(offset / size);
        const uint32_t within = static_cast<uint32_t>(offset % size);
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, storage.stream_sectors[index], &available);
        const uint64_t take = std::min<uint64_t>(count, size - within);
        // The last sector of the file may be cut short, so the piece is checked against the bytes
        // really present and not against the sector size.
        if (bytes == nullptr || within + take > available)
        {
            Message("Excel data stream truncated.", MESSAGE_ERROR);
            return false;
        }
        if (out)
        {
            std::memcpy(out, bytes + within, take);
            out += take;
        }
        storage.cursor = static_cast<uint32_t>(index);
        offset += take;
        count -= take;
    }
    if (past_end)
    {
        Report_Chain_End(storage);
        return false;
    }
    return true;
}

// Reads `count` bytes of the stream without moving on: false when they are not there.
bool Peek_Stream(Xls_Storage& storage, unsigned char* out, uint64_t count)
{
    // Tested here first because Copy_Stream_Bytes would show a message for a stream that is merely
    // shorter than the peek. Sectors missing from the file still bring up its message.
    if (storage.stream_offset + count > (storage.bare_stream ? storage.input_size : storage.stream_length))
        return false;
    return Copy_Stream_Bytes(storage, storage.stream_offset, out, count);
}

// Whether the 64-byte name field of a directory entry holds exactly `name` (ASCII, as UTF-16
// with its terminating zero).
bool Entry_Named(const unsigned char* entry, const char* name)
{
    // The name field is 32 characters of two bytes, one of them the terminating zero, so a name of
    // 32 or more cannot match.
    const std::size_t length = std::strlen(name);
    if (length >= 32)
        return false;
    // The loop includes `i == length`, so the terminating zero is compared as well. Without it
    // "WorksheetData" would also match an entry named "WorksheetData15".
    for (std::size_t i = 0; i <= length; ++i)
    {
        const unsigned char expected = i < length ? static_cast<unsigned char>(name[i]) : 0;
        if (entry[2 * i] != expected || entry[2 * i + 1] != 0)
            return false;
    }
    return true;
}

// Accepts the full root name, compared over its 20 bytes without asking for a terminator, or a
// name of the single letter R in either byte order. Open_Clipboard_Compound does not use this and
// asks for the exact full name.
bool Is_Root_Entry(const unsigned char* entry)
{
    static const unsigned char root_name[20] = {'R', 0, 'o', 0, 'o', 0, 't', 0, ' ', 0,
                                                'E', 0, 'n', 0, 't', 0, 'r', 0, 'y', 0};
    if (std::memcmp(entry, root_name, sizeof root_name) == 0)
        return true;
    static const unsigned char r_big[4] = {0x00, 0x52, 0x00, 0x00};
    static const unsigned char r_little[4] = {0x52, 0x00, 0x00, 0x00};
    return std::memcmp(entry, r_big, 4) == 0 || std::memcmp(entry, r_little, 4) == 0;
}

// Streams under these names are taken without setting `excel97`, so Has_Workbook_Bof then expects
// the Excel 5 opening; if that is absent, Open_Compound turns to its search through the chains.
bool Is_Data_Stream_Name(const unsigned char* entry)
{
    static const char* const names[] = {"PerfectOffice_MAIN", "NativeContent_MAIN", "Worksheet",
                                        "Contents",           "WorksheetData",      "WorksheetData15",
                                        "WorksheetData16"};
    for (const char* name : names)
        if (Entry_Named(entry, name))
            return true;
    return false;
}

// Decides whether Choose_Directory_Entry starts in notebook mode. The last four characters are
// compared in either case; a null or shorter path gives false.
bool Ends_With_Jnb(const char* path)
{
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length < 4)
        return false;
    const char* tail = path + length - 4;
    return tail[0] == '.' && (tail[1] == 'J' || tail[1] == 'j') && (tail[2] == 'N' || tail[2] == 'n') &&
           (tail[3] == 'B' || tail[3] == 'b');
}

// The DIFAT: the sectors of the FAT in order, from the header and the DIFAT chain.
void Collect_Fat_Sectors(Xls_Storage& storage, const unsigned char* header)
{
    // A file cannot hold more FAT sectors than it has sectors.
    const uint64_t file_sectors = File_Sectors(storage);
    const uint64_t wanted = std::min<uint64_t>(Get32(header + 44), file_sectors);
    storage.fat_sectors.clear();
    const uint64_t in_header = std::min<uint64_t>(wanted, HEADER_DIFAT_ENTRIES);
    for (uint64_t i = 0; i < in_header; ++i)
    {
        const uint32_t sector = Get32(header + 76 + 4 * i);
        // A free entry ends the list even when the header announced more, so `fat_sector_count` is
        // the number of sectors found and not the number stated.
        if (sector == FREE_SECTOR)
            break;
        storage.fat_sectors.push_back(sector);
    }
    // The DIFAT chain continues the list in the header, so it is followed only when all 109 places
    // there were filled. A free entry among them has already ended the list.
    if (wanted > HEADER_DIFAT_ENTRIES && storage.fat_sectors.size() == HEADER_DIFAT_ENTRIES)
    {
        uint64_t left = wanted - HEADER_DIFAT_ENTRIES;
        // The last four bytes of a DIFAT sector hold the number of the next one, which leaves 512
        // / 4 - 1 = 127 FAT sector numbers in a 512-byte sector.
        const uint32_t per_sector = storage.sector_size / 4 - 1;
        Sector_Set seen(static_cast<uint32_t>(std::min<uint64_t>(file_sectors, 0xFFFFFFFFu)));
        uint32_t difat = Get32(header + 68);
        bool done = false;
        // The range test must stand before Insert, which does not check its argument. Insert in
        // turn ends a DIFAT chain that leads back to a sector already read.
        while (!done && left > 0 && difat < file_sectors && seen.Insert(difat))
        {
            std::size_t available = 0;
            const unsigned char* bytes = Sector_Bytes(storage, difat, &available);
            // A sector cut short is not used even in part, since the link to the next one lies in
            // its last four bytes.
            if (bytes == nullptr || available < storage.sector_size)
                break;
            for (uint32_t k = 0; k < per_sector && left > 0; ++k)
            {
                const uint32_t sector = Get32(bytes + 4 * k);
                if (sector == FREE_SECTOR)
                {
                    done = true;
                    break;
                }
                storage.fat_sectors.push_back(sector);
                --left;
            }
            difat = Get32(bytes + storage.sector_size - 4);
        }
    }
    storage.fat_sector_count = static_cast<uint32_t>(storage.fat_sectors.size());
}

// Joins the FAT sectors, in the order Collect_Fat_Sectors found them, into one table indexed by
// sector number. A FAT sector wholly past the end of the file makes the open fail, as the entries
// after it could not be placed.
bool Read_Fat(Xls_Storage& storage, int verbose)
{
    const uint32_t per_sector = storage.sector_size / 4;
    // Sector numbers are 32-bit and the top four values are markers.
    const uint64_t count =
        std::min<uint64_t>(static_cast<uint64_t>(storage.fat_sector_count) * per_sector, DIFAT_SECTOR);
    storage.fat_count = static_cast<uint32_t>(count);
    // One entry more than `fat_count` is allocated and stays free. Lookups must compare with
    // `fat_count` and not with the size of the vector.
    storage.fat.assign(storage.fat_count + 1, FREE_SECTOR);
    for (uint32_t i = 0; i < storage.fat_sector_count; ++i)
    {
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, storage.fat_sectors[i], &available);
        if (bytes == nullptr)
        {
            if (verbose)
                Message("FAT page not found in OLE Compound Document.", MESSAGE_ERROR);
            return false;
        }
        const uint64_t first = static_cast<uint64_t>(i) * per_sector;
        // Entry k of FAT sector i describes sector `i * per_sector + k`: with 512-byte sectors,
        // entry 5 of the third FAT sector is 2 * 128 + 5 = 261. Entries that lie past the end of
        // the file are set to 0.
        for (uint32_t k = 0; k < per_sector && first + k < count; ++k)
            storage.fat[first + k] = 4 * k + 4 <= available ? Get32(bytes + 4 * k) : 0;
    }
    return true;
}

// Gathers the directory into one block so that entries can be addressed by number across sector
// borders. A start outside the FAT leaves the block empty, which both callers treat as a missing
// root entry.
void Read_Directory(Xls_Storage& storage)
{
    std::vector<uint32_t>& chain = storage.directory_sectors;
    Resolve_Chain(storage, storage.directory_start, MAX_DIRECTORY_SECTORS, chain);
    storage.directory.clear();
    storage.directory.reserve(chain.size() * storage.sector_size + 1);
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        const uint32_t sector = chain[i];
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, sector, &available);
        if (bytes == nullptr || available < storage.sector_size)
        {
            // The chain is cut together with the data, so `directory_sectors` lists exactly the
            // sectors whose bytes are in `directory`.
            chain.resize(i);
            break;
        }
        storage.directory.insert(storage.directory.end(), bytes, bytes + available);
    }
    // Whole entries only.
    storage.directory.resize(storage.directory.size() / DIRECTORY_ENTRY * DIRECTORY_ENTRY);
}

// The stream the directory names for the spreadsheet data; null when there is none.
const unsigned char* Choose_Directory_Entry(Xls_Storage& storage, bool& notebook)
{
    const std::size_t entries = storage.directory.size() / DIRECTORY_ENTRY;
    char storage_name[33] = {};
    // Entry 0 is the root, which the caller has already checked.
    for (std::size_t i = 1; i < entries; ++i)
    {
        const unsigned char* entry = storage.directory.data() + i * DIRECTORY_ENTRY;
        // An entry of this kind gives its name to the sections listed after it, until the next
        // such entry. The low byte of each character is kept, and the array has one byte more than
        // the 32 characters for the closing zero.
        if (entry[66] == 1)
        {
            for (int k = 0; k < 32; ++k)
                storage_name[k] = static_cast<char>(entry[2 * k]);
            storage_name[32] = 0;
        }
        const bool contents = Entry_Named(entry, "JNBContents");
        // Meeting "JNBContents" switches to notebook mode whatever the file is called. From then
        // on matching entries are collected as sections and none is returned, so the function ends
        // with null and the caller must look at `notebook` before it takes null for a failure.
        if (contents || (notebook && Entry_Named(entry, "Workbook")))
        {
            notebook = true;
            const uint32_t start = Get32(entry + 116);
            const uint32_t size = Get32(entry + 120);
            if (size != 0 && start < 0x70000000 && storage.sigmaplot_sections.size() < MAX_SIGMAPLOT_SECTIONS)
            {
                SigmaPlot_Section section;
                section.start = start;
                section.size = size;
                section.is_workbook = contents ? 0 : 1;
                std::snprintf(section.storage_name, sizeof section.storage_name, "%s", storage_name);
                storage.sigmaplot_sections.push_back(section);
            }
            continue;
        }
        if (notebook)
            continue;
        if (Entry_Named(entry, "Book"))
        {
            // A "Book" with "Workbook" right behind it gives way: the next turn of the loop
            // returns that entry and sets `excel97`. In any other arrangement the one that comes
            // first in the directory is taken.
            if (i + 1 < entries && Entry_Named(entry + DIRECTORY_ENTRY, "Workbook"))
            {
                Message("This file contains an Excel 95 AND an Excel 97 data stream\nReading the Excel 97 "
                        "Data stream",
                        MESSAGE_WARNING);
                continue;
            }
            return entry;
        }
        if (Entry_Named(entry, "Workbook"))
        {
            storage.excel97 = 1;
            return entry;
        }
        if (Is_Data_Stream_Name(entry))
            return entry;
    }
    return nullptr;
}

// Reads a stream of the mini-stream whole into the stream buffer.
bool Read_Small_Stream(Xls_Storage& storage)
{
    // Relies on `mini_fat` and `mini_stream_sectors`, so Read_Mini_Tables has to run first.
    const uint32_t mini = storage.mini_sector_size;
    storage.stream_buffer.clear();
    storage.stream_buffer.reserve(std::min<uint32_t>(storage.stream_size, storage.mini_cutoff));
    Sector_Set seen(std::max<uint32_t>(storage.mini_fat_count, 1));
    uint32_t m = storage.stream_start;
    // A chain that ends early, leaves the table or loops simply ends the copying. The stream is
    // then as long as the bytes gathered, and a read beyond them fails later.
    while (m < storage.mini_fat_count && storage.stream_buffer.size() < storage.stream_size && seen.Insert(m))
    {
        // Mini sectors are counted inside the mini-stream, which is itself a chain of regular
        // sectors. With 64-byte mini sectors and 512-byte sectors, mini sector 10 begins at byte
        // 640, which is byte 128 of the chain's sector at index 1.
        const uint64_t offset = static_cast<uint64_t>(m) * mini;
        const uint64_t index = offset / storage.sector_size;
        if (index >= storage.mini_stream_sectors.size())
        {
            Message("Invalid sector in Root Entry FAT chain.", MESSAGE_ERROR);
            return false;
        }
        // This can be reached when `stream_size` is not below the cutoff, which Open_Compound lets
        // through for a start outside the FAT. It keeps such a size from filling the buffer far
        // past the cutoff.
        if (storage.stream_buffer.size() >= storage.mini_cutoff)
        {
            Message("Buffer overflow in reading Small Excel File stream.", MESSAGE_ERROR);
            return false;
        }
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, storage.mini_stream_sectors[index], &available);
        const uint32_t within = static_cast<uint32_t>(offset % storage.sector_size);
        if (bytes == nullptr || within >= available)
        {
            Message("Unexpected End of File encountered.", MESSAGE_ERROR);
            return false;
        }
        // Both sector sizes are multiples of 64, so a mini sector does not cross a sector border.
        // The end of the file can still cut it, and then the bytes present are taken.
        const std::size_t take = std::min<std::size_t>(mini, available - within);
        storage.stream_buffer.insert(storage.stream_buffer.end(), bytes + within, bytes + within + take);
        m = storage.mini_fat[m];
    }
    storage.filled = static_cast<uint32_t>(storage.stream_buffer.size());
    // The buffer grows by whole mini sectors and may hold more than the stream: 100 bytes occupy
    // two of 64, so 128 are buffered and the length is set to 100.
    storage.stream_length = std::min<uint64_t>(storage.stream_buffer.size(), storage.stream_size);
    storage.stream_offset = 0;
    storage.small_stream = 1;
    return true;
}

// Loads the table that links the mini sectors and lists the regular sectors that hold the
// mini-stream. Both are reached through the regular FAT, so Read_Fat must have run and the two
// start sectors must be set.
bool Read_Mini_Tables(Xls_Storage& storage)
{
    std::vector<uint32_t> chain;
    // A chain without repeats cannot have more sectors than the FAT has entries, so this limit
    // cuts nothing off.
    Resolve_Chain(storage, storage.mini_fat_start, storage.fat_count, chain);
    const uint32_t per_sector = storage.sector_size / 4;
    storage.mini_fat.clear();
    for (const uint32_t sector : chain)
    {
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, sector, &available);
        // A sector that cannot be read still contributes its full number of entries, as free ones.
        // Dropping them would shift the entries of later sectors to wrong numbers; a chain that
        // reaches a free entry ends there.
        for (uint32_t k = 0; k < per_sector; ++k)
            storage.mini_fat.push_back(bytes && 4 * k + 4 <= available ? Get32(bytes + 4 * k) : FREE_SECTOR);
    }
    storage.mini_fat_count = static_cast<uint32_t>(storage.mini_fat.size());
    Resolve_Chain(storage, storage.mini_stream_start, storage.fat_count, storage.mini_stream_sectors);
    // When the chain yields nothing, the start sector itself is used, so that index 0 exists.
    // Whether the file holds that sector is checked when it is read.
    if (storage.mini_stream_sectors.empty())
        storage.mini_stream_sectors.push_back(storage.mini_stream_start);
    return true;
}

// A stream too short for eight bytes counts as having no BOF, which sends Open_Compound to its
// search.
bool Has_Workbook_Bof(Xls_Storage& storage)
{
    unsigned char bof[8];
    if (!Peek_Stream(storage, bof, sizeof bof))
        return false;
    // For Excel 97 the third byte is left out of the comparison and may have any value, while the
    // Excel 5 opening must match in all eight.
    if (storage.excel97)
        return bof[0] == 0x09 && bof[1] == 0x08 && bof[3] == 0x00 && bof[4] == 0x00 && bof[5] == 0x06 &&
               bof[6] == 0x05 && bof[7] == 0x00;
    return std::memcmp(bof, BOF_EXCEL5, 8) == 0;
}

// Finds `pattern` in the chain from `sector`. Sectors in `searched` were scanned from an
// earlier head for the same pattern: the scan stops there once a match across the border has
// been ruled out, so merging chains of a damaged FAT are not scanned again and again.
int Find_Pattern(Xls_Storage& storage, uint32_t sector, const unsigned char* pattern, int length,
                 Sector_Set& searched)
{
    // Returns 0 when the pattern is found and 1 otherwise, leaving the selected stream untouched
    // in the latter case. The limit of 8 is what `window` is sized for: at most 7 bytes from each
    // side of a sector border.
    if (length <= 0 || length > 8)
        return 1;
    // A match that crosses a border has at most `length - 1` bytes on either side, so 7 bytes from
    // each sector are enough for a pattern of 8.
    const std::size_t keep = static_cast<std::size_t>(length) - 1;
    unsigned char window[8 + 8];
    std::size_t carried = 0; // bytes at the end of the previous sector
    uint32_t previous = 0;
    // `searched` also ends a cyclic chain: no sector is scanned twice.
    while (sector < storage.fat_count)
    {
        std::size_t available = 0;
        const unsigned char* bytes = Sector_Bytes(storage, sector, &available);
        if (bytes == nullptr)
            return 1;
        // A match that begins in the previous sector and ends in this one.
        if (carried > 0)
        {
            const std::size_t head = std::min<std::size_t>(keep, available);
            std::memcpy(window + carried, bytes, head);
            for (std::size_t i = 0; i < carried && i + length <= carried + head; ++i)
                if (std::memcmp(window + i, pattern, length) == 0)
                {
                    // The stream is chosen again from the sector where the match begins, with its
                    // size unknown. The offset has to be set afterwards, since
                    // Select_Regular_Stream puts it back to 0.
                    Select_Regular_Stream(storage, previous, 0);
                    // Turns the place in the window into one in the previous sector. If 3 of 8
                    // bytes lie there, the match is at i = 4 of the 7 carried bytes, and 512 - 7 +
                    // 4 = 509 is where those last 3 bytes begin.
                    storage.stream_offset = storage.sector_size - carried + i;
                    return 0;
                }
        }
        if (!searched.Insert(sector))
            return 1;
        // A file whose workbook has no BOF is searched whole, chain by chain, for two patterns:
        // the library's search, not a loop of our own over every byte.
        if (const void* found = ::memmem(bytes, available, pattern, static_cast<std::size_t>(length)))
        {
            Select_Regular_Stream(storage, sector, 0);
            storage.stream_offset = static_cast<uint64_t>(static_cast<const unsigned char*>(found) - bytes);
            return 0;
        }
        // Bytes are carried over only from a complete sector. The tail of one cut short does not
        // adjoin the next sector's bytes, and the offset computed above counts from a full
        // sector's end.
        carried = available == storage.sector_size ? std::min(keep, available) : 0;
        std::memcpy(window, bytes + available - carried, carried);
        previous = sector;
        sector = storage.fat[sector];
    }
    return 1;
}

// The steps depend on each other: the sector size is needed to find the FAT sectors, these to
// build the FAT, the FAT to read the directory, and the directory to find the stream. Returns 0 on
// success and 1 on failure.
int Open_Compound(Xls_Storage& storage, const char* path, const unsigned char* header, int verbose)
{
    const unsigned sector_shift = header[30];
    const unsigned mini_shift = header[32];
    // Accepts sectors of 1 << 9 = 512 or 1 << 12 = 4096 bytes and mini sectors of 1 << 6 = 64. The
    // later arithmetic counts on these sizes, as Read_Xls_Bytes_In_Place does when it shifts
    // instead of dividing.
    if ((sector_shift != 9 && sector_shift != 12) || mini_shift != 6)
    {
        if (verbose)
            Message_With_Path("The file: %.100s is not an valid Excel file!", path, MESSAGE_ERROR);
        return 1;
    }
    storage.stream_start = 0;
    storage.sector_size = 1u << sector_shift;
    storage.mini_sector_size = 1u << mini_shift;
    storage.mini_cutoff = Get32(header + 56);
    storage.directory_start = Get32(header + 48);
    storage.mini_fat_start = Get32(header + 60);

    Collect_Fat_Sectors(storage, header);
    if (storage.fat_sector_count == 0)
    {
        if (verbose)
            Message("File Allocation Table missing in OLE Compound Document.", MESSAGE_ERROR);
        return 1;
    }
    if (!Read_Fat(storage, verbose))
        return 1;
    // No return is needed here: a start outside the FAT gives an empty directory, and the root
    // check below then fails.
    if (storage.directory_start >= storage.fat_count)
        Message("Bad Table of Contents in OLE 2 Compound Document.", MESSAGE_ERROR);
    Read_Directory(storage);
    if (storage.directory.empty() || !Is_Root_Entry(storage.directory.data()))
    {
        if (verbose)
            Message("Root Directory not found in OLE Compound Document.\nThis file could be corrupt\nIf "
                    "Excel will "
                    "read it, resave it with a new file name.",
                    MESSAGE_ERROR);
        return 1;
    }
    storage.mini_stream_start = Get32(storage.directory.data() + 116);

    bool notebook = Ends_With_Jnb(path);
    const unsigned char* entry = Choose_Directory_Entry(storage, notebook);
    // Without `verbose` the open is a mere probe. It returns 0 once the directory is read, with
    // `excel97` and the sections filled in, but no stream is selected and a missing workbook is
    // not an error.
    if (!verbose)
        return 0;

    if (notebook)
    {
        if (storage.sigmaplot_sections.empty())
        {
            Message("SigmaPlot data section not found in OLE Directory", MESSAGE_ERROR);
            return 1;
        }
        if (storage.sigmaplot_sections.size() > 1)
            Message("SigmaPlot data dialog cannot be opened.", MESSAGE_WARNING);
        // The first section becomes the stream, and its kind sets `excel97`, since the directory
        // walk does not set that flag for a collected section.
        storage.stream_start = storage.sigmaplot_sections.front().start;
        storage.stream_size = storage.sigmaplot_sections.front().size;
        storage.excel97 = storage.sigmaplot_sections.front().is_workbook;
    }
    else if (entry == nullptr)
    {
        Message("XLS Workbook not found in OLE Directory.\nThis OLE document is not an Excel file.",
                MESSAGE_ERROR);
        return 1;
    }
    else
    {
        storage.stream_start = Get32(entry + 116);
        storage.stream_size = Get32(entry + 120);
    }
    if (storage.stream_size == 0 || storage.stream_size == 0xFFFFFFFF)
    {
        Message("Workbook File stream is empty.", MESSAGE_ERROR);
        return 1;
    }
    // The same maximum stands in for the size when a stream of unknown length is selected, so it
    // bounds the sector list in both cases.
    if (storage.stream_size > storage.max_stream_size)
    {
        Message("Excel File stream too large for this version of QuarNel.", MESSAGE_ERROR);
        return 1;
    }
    // Streams below the cutoff are stored in mini sectors. A start that the FAT does not cover
    // cannot be a regular sector either, so it is tried as a mini sector number whatever the size.
    if (storage.stream_size < storage.mini_cutoff || storage.stream_start >= storage.fat_count)
    {
        if (storage.mini_fat_start == 0 || storage.mini_fat_start >= storage.fat_count)
        {
            Message("Invalid Data Storage location:  Attempting to correct this error.\n(This only occurs in "
                    "small "
                    "Excel 5/95 files.\nAdd a blank page and resave to fix this error.).",
                    MESSAGE_WARNING);
            return 1;
        }
        Read_Mini_Tables(storage);
        if (!Read_Small_Stream(storage))
            return 1;
    }
    else
        Select_Regular_Stream(storage, storage.stream_start, storage.stream_size);

    // The directory may point at the wrong place in a damaged file. If the chosen stream does not
    // open as expected, the chains of the FAT are searched from their heads and reading starts at
    // the first match.
    if (!Has_Workbook_Bof(storage))
    {
        storage.small_stream = 0;
        const std::vector<uint32_t> heads = List_Chain_Heads(storage);
        // Each pattern has its own set, because a sector scanned for one of them has not yet been
        // scanned for the other.
        Sector_Set searched5(storage.fat_count);
        Sector_Set searched97(storage.fat_count);
        bool found = false;
        for (const uint32_t head : heads)
        {
            if (Find_Pattern(storage, head, BOF_EXCEL5, 8, searched5) == 0 ||
                Find_Pattern(storage, head, BOF_EXCEL97, 8, searched97) == 0)
            {
                found = true;
                break;
            }
        }
        if (!found)
        {
            Message("No Workbooks found in OLE 2 File streams.", MESSAGE_ERROR);
            return 1;
        }
    }
    // The sections have served to choose the stream. They remain filled only after the early
    // return without `verbose`.
    storage.sigmaplot_sections.clear();
    return 0;
}

// Expects `input` and `input_size` to be set. It clears the format flags itself because
// Close_Xls_Storage leaves them as they were, and it then chooses between the compound and the
// bare form by the first bytes.
int Open_Input(Xls_Storage& storage, const char* path, int verbose)
{
    storage.filled = 0;
    storage.position = 0;
    storage.stream_start = 0;
    storage.fat_count = 0;
    storage.stream_offset = 0;
    storage.stream_length = 0;
    storage.sigmaplot_sections.clear();
    storage.excel2 = 0;
    storage.bare_stream = 0;
    storage.excel97 = 0;
    storage.small_stream = 0;
    if (storage.input_size == 0)
    {
        if (verbose)
            Message("Empty File.", MESSAGE_ERROR);
        return 1;
    }
    // The header as the file gives it, zero after a file shorter than a header.
    unsigned char header[HEADER_SIZE] = {};
    std::memcpy(header, storage.input, std::min(storage.input_size, HEADER_SIZE));
    storage.filled = static_cast<uint32_t>(std::min(storage.input_size, HEADER_SIZE));
    if (std::memcmp(header, OLE_SIGNATURE, sizeof OLE_SIGNATURE) == 0)
        return Open_Compound(storage, path, header, verbose);

    if (std::memcmp(header, BOF_EXCEL3, 8) == 0 || std::memcmp(header, BOF_EXCEL4, 8) == 0)
        ;
    else if (std::memcmp(header, BOF_EXCEL2, 8) == 0 || std::memcmp(header, BOF_EXCEL2_VERSION0, 8) == 0)
        storage.excel2 = 1;
    else if (std::memcmp(header, BOF_EXCEL2, 4) == 0)
    {
        // Only the first four of the eight bytes agree with the Excel 2 opening, so the file is
        // read as Excel 2 after a warning. The warning appears without `verbose` too.
        Message("Unknown version of Excel, This may not read correctly.", MESSAGE_WARNING);
        storage.excel2 = 1;
    }
    else
    {
        if (verbose)
            Message_With_Path("The file: %.100s is not an valid Excel file!", path, MESSAGE_ERROR);
        return 1;
    }
    // The whole file is the stream, from byte 0, and no FAT is involved. The sector size is still
    // needed: the cursor is computed with it, and Read_Xls_Bytes_In_Place gives up when it is 0.
    storage.bare_stream = 1;
    storage.fat.clear();
    storage.sector_size = 512;
    storage.mini_cutoff = 4096;
    storage.mini_sector_size = 64;
    storage.stream_length = storage.input_size;
    // The size is held to 32 bits, while `stream_length` just above takes the full length of the
    // input. Reads of a bare stream are checked against `input_size`.
    storage.stream_size = static_cast<uint32_t>(std::min<std::size_t>(storage.input_size, 0xFFFFFFFF));
    return 0;
}

// The walk of a compound document that a spreadsheet program put on the clipboard: the same
// tables as a file's, its own messages, and the workbook stream named "Bo..." (Excel 5/95) or
// "Workbook" (Excel 97). Every sector is checked against the clipboard block.
int Open_Clipboard_Compound(Xls_Storage& storage)
{
    unsigned char header[HEADER_SIZE] = {};
    // The block must hold a complete header, unlike a file, where Open_Input fills a short one up
    // with zeros.
    if (storage.input_size < HEADER_SIZE ||
        std::memcmp(storage.input, OLE_SIGNATURE, sizeof OLE_SIGNATURE) != 0)
    {
        Message("Invalid Excel Clipboard", MESSAGE_ERROR);
        return 1;
    }
    std::memcpy(header, storage.input, HEADER_SIZE);
    const unsigned sector_shift = header[30];
    const unsigned mini_shift = header[32];
    if ((sector_shift != 9 && sector_shift != 12) || mini_shift != 6)
    {
        Message("Invalid Excel Clipboard", MESSAGE_ERROR);
        return 1;
    }
    storage.sector_size = 1u << sector_shift;
    storage.mini_sector_size = 1u << mini_shift;
    storage.mini_cutoff = Get32(header + 56);
    storage.directory_start = Get32(header + 48);
    storage.mini_fat_start = Get32(header + 60);

    Collect_Fat_Sectors(storage, header);
    if (storage.fat_sector_count == 0)
    {
        Message("File Allocation Table missing in OLE clipboard.", MESSAGE_ERROR);
        return 1;
    }
    if (!Read_Fat(storage, 1))
        return 1;
    if (storage.directory_start >= storage.fat_count)
    {
        Message("Bad Table of Contents in OLE 2 Compound Document.", MESSAGE_ERROR);
        return 1;
    }
    Read_Directory(storage);
    if (storage.directory.empty() || !Entry_Named(storage.directory.data(), "Root Entry"))
    {
        Message("Root Directory not found in Excel Clipboard", MESSAGE_ERROR);
        return 1;
    }
    storage.mini_stream_start = Get32(storage.directory.data() + 116);

    const unsigned char* entry = nullptr;
    const std::size_t entries = storage.directory.size() / DIRECTORY_ENTRY;
    // The condition on `entry` ends the loop at the first name that fits, so the order of the
    // directory decides between the two formats.
    for (std::size_t i = 1; i < entries && entry == nullptr; ++i)
    {
        const unsigned char* candidate = storage.directory.data() + i * DIRECTORY_ENTRY;
        if (candidate[0] == 'B' && candidate[1] == 0 && candidate[2] == 'o' && candidate[3] == 0)
        {
            storage.excel97 = 0;
            entry = candidate;
        }
        else if (Entry_Named(candidate, "Workbook"))
        {
            storage.excel97 = 1;
            entry = candidate;
        }
    }
    if (entry == nullptr)
    {
        Message("Workbook not found in Excel clipboard.", MESSAGE_ERROR);
        return 1;
    }
    storage.stream_start = Get32(entry + 116);
    storage.stream_size = Get32(entry + 120);
    if (storage.stream_size == 0 || storage.stream_size == 0xFFFFFFFF)
    {
        Message("Excel clipboard is empty.", MESSAGE_ERROR);
        return 1;
    }
    // Here the size alone chooses between regular and mini sectors, and the stream is used as the
    // directory gives it: no BOF is looked for afterwards.
    if (storage.stream_size >= storage.mini_cutoff)
    {
        Select_Regular_Stream(storage, storage.stream_start, storage.stream_size);
        return 0;
    }
    if (storage.mini_fat_start == 0 || storage.mini_fat_start >= storage.fat_count)
    {
        Message(
            "Invalid Data Storage location:  Attempting to correct this error.\n(This only occurs in small "
            "Excel 5/95 files.\nAdd a blank page and resave to fix this error.).",
            MESSAGE_WARNING);
        return 1;
    }
    Read_Mini_Tables(storage);
    return Read_Small_Stream(storage) ? 0 : 1;
}

} // namespace

// Gives back the tables and a mapping made by Open_Xls_Storage. Bytes that a caller handed in are
// merely forgotten, not freed.
Xls_Storage::~Xls_Storage()
{
    Close_Xls_Storage(*this);
}

// `data` is not copied, so it must stay valid until the storage is closed or opened again. A null
// pointer counts as an empty file and fails. `path` is not opened; it serves the messages and the
// test of its ending.
int Open_Xls_Storage_Bytes(Xls_Storage& storage, const char* path, const unsigned char* data,
                           std::size_t size, int verbose)
{
    if (storage.input != nullptr || !storage.stream_buffer.empty())
        Message("Internal Spreadsheet Error: Pointer to xls_buf was not NULL on open XLS file.",
                MESSAGE_ERROR);
    if (!storage.fat.empty() && verbose)
        Message("Internal Spreadsheet Error: FAT pointer not NULL on entry to open XLS file.", MESSAGE_ERROR);
    // Leftovers of an earlier open are reported above but do not stop this one, because everything
    // is released here first.
    Close_Xls_Storage(storage);
    storage.input = data;
    storage.input_size = data ? size : 0;
    return Open_Input(storage, path, verbose);
}

int Open_Clipboard_Storage(Xls_Storage& storage, const unsigned char* data, std::size_t size)
{
    Close_Xls_Storage(storage);
    storage.input = data;
    storage.input_size = data ? size : 0;
    // These flags are cleared by hand because Close_Xls_Storage keeps them and this path does not
    // pass through Open_Input. An old `bare_stream` would make the readers ignore the sector list.
    storage.bare_stream = 0;
    storage.excel2 = 0;
    storage.excel97 = 0;
    return Open_Clipboard_Compound(storage);
}

int Open_Xls_Storage(Xls_Storage& storage, const char* path, int verbose)
{
    if (storage.input != nullptr || !storage.stream_buffer.empty())
        Message("Internal Spreadsheet Error: Pointer to xls_buf was not NULL on open XLS file.",
                MESSAGE_ERROR);
    if (!storage.fat.empty() && verbose)
        Message("Internal Spreadsheet Error: FAT pointer not NULL on entry to open XLS file.", MESSAGE_ERROR);
    Close_Xls_Storage(storage);
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat info = {};
    // The order of the tests matters: fstat is reached only with an open descriptor, and the mode
    // is read only once fstat has filled it in. Directories and devices are refused like a missing
    // file.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (fd >= 0)
            ::close(fd);
        if (verbose)
            Message_With_Path("Excel Spreadsheet file: %.100s not found!", path, MESSAGE_ERROR);
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of 0, so an empty file skips the mapping and is reported by
    // Open_Input.
    if (size > 0)
    {
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED)
        {
            ::close(fd);
            if (verbose)
                Message_With_Path("Excel Spreadsheet file: %.100s not found!", path, MESSAGE_ERROR);
            return 1;
        }
        // The stream is read front to back.
        ::madvise(mapped, size, MADV_SEQUENTIAL);
        // Kept apart from `input` so that closing unmaps what was mapped here and leaves a
        // caller's own bytes alone. A mapping stays valid after its descriptor is closed, so the
        // descriptor is not stored.
        storage.mapping = mapped;
        storage.mapping_size = size;
        storage.input = static_cast<const unsigned char*>(mapped);
    }
    ::close(fd);
    storage.input_size = size;
    return Open_Input(storage, path, verbose);
}

// Answers from the directory alone, since an open without `verbose` does not look into the stream.
// The storage is closed on the way in and out, so a workbook open in it is lost; only the three
// flags saved here survive.
bool Is_Excel97_Workbook(Xls_Storage& storage, const char* path)
{
    const int excel2 = storage.excel2;
    const int bare = storage.bare_stream;
    const int excel97 = storage.excel97;
    const bool answer = Open_Xls_Storage(storage, path, 0) == 0 && storage.excel97;
    Close_Xls_Storage(storage);
    storage.excel2 = excel2;
    storage.bare_stream = bare;
    storage.excel97 = excel97;
    return answer;
}

// Reads `count` bytes and moves on, or returns 1 with the position unchanged. A count of 0 or less
// succeeds without doing anything, and a null destination skips the bytes.
int Read_Xls_Bytes(Xls_Storage& storage, void* destination, long count, int* error)
{
    if (count <= 0)
        return 0;
    const uint64_t n = static_cast<uint64_t>(count);
    if (!Copy_Stream_Bytes(storage, storage.stream_offset, static_cast<unsigned char*>(destination), n))
    {
        // `error` is set on failure but not cleared on success, so one variable can be passed to
        // several reads and tested at the end.
        if (error)
            *error = 1;
        return 1;
    }
    storage.stream_offset += n;
    return 0;
}

// Saves a copy when the wanted bytes lie side by side in memory. Null comes without a message and
// without moving the position, so the caller can fall back to Read_Xls_Bytes. The pointer is good
// until the storage is closed.
const unsigned char* Read_Xls_Bytes_In_Place(Xls_Storage& storage, uint64_t count)
{
    const uint64_t offset = storage.stream_offset;
    const uint32_t size = storage.sector_size;
    // Called twice a record: shifts, not divisions, for sector sizes are powers of two (512 or
    // 4096 bytes).
    if (count == 0 || size == 0 || (size & (size - 1)) != 0)
        return nullptr;
    const int shift = std::countr_zero(size);
    const unsigned char* bytes = nullptr;
    if (storage.small_stream)
    {
        if (offset + count > storage.stream_length)
            return nullptr;
        bytes = storage.stream_buffer.data() + offset;
    }
    else if (storage.bare_stream)
    {
        if (offset + count > storage.input_size)
            return nullptr;
        bytes = storage.input + offset;
        storage.cursor = static_cast<uint32_t>((offset + count) >> shift);
    }
    else
    {
        if (offset + count > storage.stream_length)
            return nullptr;
        const auto first = static_cast<std::size_t>(offset >> shift);
        // The - 1 takes the last byte wanted, not the one after it. A read that ends exactly at a
        // sector's end would otherwise ask for a further sector that the chain may not have.
        const auto last = static_cast<std::size_t>((offset + count - 1) >> shift);
        // Neighbours in the chain must be neighbours in the file. With 512-byte sectors, 100 bytes
        // at offset 1000 touch the indexes 1 and 2; if these are sectors 7 and 8, the bytes begin
        // at (7 + 1) * 512 + 488 = 4584.
        for (std::size_t i = first; i < last; ++i)
            if (storage.stream_sectors[i + 1] != storage.stream_sectors[i] + 1)
                return nullptr;
        const uint64_t sector_start = (static_cast<uint64_t>(storage.stream_sectors[first]) + 1) << shift;
        const uint64_t start = sector_start + (offset & (size - 1));
        // The chain may promise more than a file cut short contains, so the end is checked against
        // the input as well.
        if (start + count > storage.input_size)
            return nullptr;
        bytes = storage.input + start;
        storage.cursor = static_cast<uint32_t>(last);
    }
    storage.stream_offset += count;
    return bytes;
}

namespace
{

// A character of the continued part as a byte (the narrowing of 16-bit characters).
unsigned char Narrowed(unsigned low, unsigned high)
{
    // With a nonzero high byte, a low byte under 128 is kept and any other becomes an underscore:
    // 0x0141 turns into 'A' and 0x20AC into '_'. A character whose high byte is 0 keeps its low
    // byte, and codes below 32 become blanks.
    unsigned char c = static_cast<unsigned char>(high == 0 ? low : (low >= 128 ? '_' : low));
    return c < 32 ? ' ' : c;
}

} // namespace

// Reads `count` characters of `width` bytes, going on through as many continuation records as
// needed. `consumed` and `record_length` describe the current record and are moved on to the last
// one entered, so the caller can carry on from there. Returns 1 on failure, when part of the text
// may already be written.
int Read_Continued_Chars(Xls_Storage& storage, void* destination, long count, int width, long* consumed,
                         long* record_length, int* error, int* continuations)
{
    if (width != 1 && width != 2)
        width = 1;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const long wanted = count * width;
    if (count <= 0)
        return 0;
    // The usual case: the text ends inside the current record and is copied as it stands.
    if (*consumed + wanted <= *record_length)
    {
        if (Read_Xls_Bytes(storage, out, wanted, error))
            return 1;
        *consumed += wanted;
        return 0;
    }
    long rest = *record_length - *consumed;
    if (rest > wanted)
        rest = wanted;
    long written = 0; // characters in the destination
    // Nothing is left when the text begins exactly at the end of a record; the loop below then
    // supplies all of it.
    if (rest > 0)
    {
        if (Read_Xls_Bytes(storage, out, rest, error))
            return 1;
        *consumed += rest;
        written = rest / width;
    }
    // Every continued part's characters are turned into the width of the first part. Done in
    // one step per part what recursion over the parts would do: a part is narrowed to bytes
    // when, on the way back to the first part, some part of width 1 follows one of width 2.
    int previous_width = width;
    bool narrowed = false;
    std::vector<unsigned char> part;
    while (written < count)
    {
        unsigned char head[4];
        if (Read_Xls_Bytes(storage, head, 2, error))
            return 1;
        if (continuations)
            ++*continuations;
        const unsigned code = head[0] | (head[1] << 8);
        // Another kind of record here means that the text was announced longer than its records.
        // Its code has been consumed by then, so reading cannot simply resume.
        if (code != BIFF_CONTINUE)
        {
            Message("Invalid continuation record in Excel file.", MESSAGE_ERROR);
            if (error)
                *error = 1;
            return 1;
        }
        if (Read_Xls_Bytes(storage, head + 2, 2, error))
            return 1;
        *record_length = head[2] | (head[3] << 8);
        *consumed = 0;
        if (*record_length == 0)
        {
            Message("Invalid continuation record in Excel file.", MESSAGE_ERROR);
            if (error)
                *error = 1;
            return 1;
        }
        int part_width = 1;
        // With this setting each continued part begins with a byte that gives its own character
        // width, 0 for one byte and anything else for two. That byte counts towards the record's
        // length.
        if (storage.string_continue)
        {
            unsigned char option = 0;
            if (Read_Xls_Bytes(storage, &option, 1, error))
                return 1;
            *consumed = 1;
            part_width = option == 0 ? 1 : 2;
        }
        // Once set, this holds for all later parts. With a first width of 1, a two-byte part is
        // narrowed at once; with the widths 2, 1 and 2, only the third part is. A destination of
        // width 1 therefore does not receive a two-byte character unconverted.
        narrowed = narrowed || (previous_width == 1 && part_width == 2);
        previous_width = part_width;
        const long room = (*record_length - *consumed) / part_width;
        const long chars = std::min(count - written, std::max(room, 0L));
        // A part that does not finish the text is read to the end of its record, including a byte
        // too few for a character, because the next header follows there. A length of 8 with an
        // option byte and two-byte characters gives 7 / 2 = 3 characters, but 7 bytes are read.
        const long bytes = (chars < count - written) ? (*record_length - *consumed) : chars * part_width;
        part.resize(static_cast<std::size_t>(bytes));
        if (Read_Xls_Bytes(storage, part.data(), bytes, error))
            return 1;
        *consumed += bytes;
        if (out)
        {
            for (long i = 0; i < chars; ++i)
            {
                unsigned low = part[static_cast<std::size_t>(i * part_width)];
                unsigned high = part_width == 2 ? part[static_cast<std::size_t>(i * part_width + 1)] : 0;
                if (narrowed)
                {
                    low = Narrowed(low, high);
                    high = 0;
                }
                // Places are counted in the caller's width, not the part's, so a one-byte part
                // lands in a two-byte destination with its high bytes set to 0.
                const std::size_t at = static_cast<std::size_t>((written + i) * width);
                out[at] = static_cast<unsigned char>(low);
                if (width == 2)
                    out[at + 1] = static_cast<unsigned char>(high);
            }
        }
        written += chars;
    }
    return 0;
}

// Moves the position without reading. The offset just behind the last byte is allowed, so that a
// caller can stand at the end.
int Seek_Xls_Stream(Xls_Storage& storage, uint64_t offset)
{
    // A small stream accepts any offset here; one past the end shows up as a failure at the next
    // read.
    if (storage.small_stream)
    {
        storage.stream_offset = offset;
        return 0;
    }
    const uint64_t length = storage.bare_stream ? storage.input_size : storage.stream_length;
    if (offset > length)
    {
        Report_Chain_End(storage);
        return 1;
    }
    storage.stream_offset = offset;
    storage.cursor = static_cast<uint32_t>(offset / storage.sector_size);
    return 0;
}

// Can be called repeatedly, also on a storage that was never opened, since everything is left null
// or empty. The flags `excel2`, `excel97` and `bare_stream` keep their values, which the opening
// functions and Is_Excel97_Workbook allow for.
void Close_Xls_Storage(Xls_Storage& storage)
{
    if (storage.mapping)
        ::munmap(storage.mapping, storage.mapping_size);
    storage.mapping = nullptr;
    storage.mapping_size = 0;
    storage.input = nullptr;
    storage.input_size = 0;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<unsigned char>().swap(storage.stream_buffer);
    std::vector<uint32_t>().swap(storage.fat);
    std::vector<uint32_t>().swap(storage.fat_sectors);
    std::vector<uint32_t>().swap(storage.mini_fat);
    std::vector<unsigned char>().swap(storage.directory);
    std::vector<uint32_t>().swap(storage.directory_sectors);
    std::vector<uint32_t>().swap(storage.mini_stream_sectors);
    std::vector<uint32_t>().swap(storage.stream_sectors);
    std::vector<SigmaPlot_Section>().swap(storage.sigmaplot_sections);
    std::vector<std::pair<uint16_t, uint32_t>>().swap(storage.pending_rk);
    std::vector<uint32_t>().swap(storage.boundsheet_offsets);
    std::vector<int32_t>().swap(storage.drawing_note_counts);
    std::vector<uint32_t>().swap(storage.sheet_bof_positions);
    storage.pending_rk_first_column = 0;
    storage.pending_rk_last_column = 0;
    storage.stream_start = 0;
    storage.stream_size = 0;
    storage.small_stream = 0;
    storage.fat_count = 0;
    storage.fat_sector_count = 0;
    storage.mini_fat_count = 0;
    storage.filled = 0;
    storage.position = 0;
    storage.stream_offset = 0;
    storage.stream_length = 0;
    storage.cursor = 0;
}

// A head is an entry in use to which no other entry links. For the links 0 to 1, 1 ending, 2 free
// and 3 to 1, the heads are 0 and 3. A stream of one sector qualifies, as its end marker does not
// mark it, but a closed ring has no head and is not listed.
std::vector<uint32_t> List_Chain_Heads(const Xls_Storage& storage)
{
    std::vector<unsigned char> marked(storage.fat_count, 0);
    bool reported = false;
    for (uint32_t i = 0; i < storage.fat_count; ++i)
    {
        const uint32_t target = storage.fat[i];
        if (target >= DIFAT_SECTOR)
        {
            if (target != END_OF_CHAIN)
                marked[i] = 1; // free, FAT or DIFAT: no stream starts here
            continue;
        }
        if (target >= storage.fat_count)
        {
            if (!reported)
                Message("FAT segment out of bounds.", MESSAGE_ERROR);
            reported = true; // one message for a damaged FAT, not one per entry
            // The entry with the bad link is not itself marked, so its chain can still be listed
            // and searched up to that point.
            continue;
        }
        marked[target] = 1;
    }
    std::vector<uint32_t> heads;
    for (uint32_t i = 0; i < storage.fat_count; ++i)
        if (!marked[i])
            heads.push_back(i);
    return heads;
}

// Returns 0 and makes the matching place the current stream and position, or returns 1 and changes
// nothing. The set is new for every call, so a second call for the same chain scans it again from
// `sector`.
int Find_Bof_In_Chain(Xls_Storage& storage, uint32_t sector, const unsigned char* pattern, int length)
{
    // A bare stream has no chains, and without a FAT there is no next sector to go to.
    if (storage.bare_stream || storage.fat_count == 0)
        return 1;
    Sector_Set searched(storage.fat_count);
    return Find_Pattern(storage, sector, pattern, length, searched);
}
