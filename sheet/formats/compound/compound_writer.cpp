/*
 * Puts a workbook stream, gathered in memory, into a compound document, either as a new file or
 * back into an existing one. Append_Xls_Bytes collects the stream in stream_buffer, and `position`
 * doubles as its length for both writers. Write_Compound_File has Plan_Compound_File fix the place
 * of each sector, then writes front to back without seeking, so plan and writing order must agree.
 * Rewrite_Workbook_Stream instead edits the tables already loaded in the storage, lists the
 * resulting writes and performs them last. Appending answers 0 on success, while the two writers
 * answer 1 on success and 0 on failure.
 */
#include "sheet/formats/compound/compound_writer.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/property_streams.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// These sizes hold for new files only; the rewrite takes its sizes from the storage, since an
// existing document may use others.
constexpr uint32_t SECTOR = 512;
constexpr uint32_t MINI_SECTOR = 64;
constexpr uint32_t CUTOFF = 4096;
// Marks both a missing link in a directory entry and an unused slot in the list of FAT sectors.
constexpr uint32_t NONE = 0xFFFFFFFF;
// The list starts at header byte 76, so 109 entries of 4 bytes end exactly at byte 512.
constexpr int HEADER_DIFAT_ENTRIES = 109;

void Put16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Each byte is widened before its shift, because shifting a promoted int left by 24 could run into
// the sign bit.
uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The sum is made in 64 bits so that a size near the 32-bit limit does not wrap. 0 gives 0, and
// 513 over 512 gives 2.
uint32_t Ceil_Div(uint64_t a, uint64_t b)
{
    return static_cast<uint32_t>((a + b - 1) / b);
}

// Class ids as they stand in a file.
const unsigned char EXCEL97_CLASS[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const unsigned char EXCEL5_CLASS[16] = {0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Fills one 128-byte directory entry. Clearing it first supplies the high byte of each 16-bit
// character, the zero after the name and, without a class_id, an all-zero class. The length field
// counts bytes including that final zero: "Book" gives 2 x (4 + 1) = 10.
void Put_Entry(unsigned char* entry, const char* name, std::size_t name_length, int type, int colour,
               uint32_t left, uint32_t right, uint32_t child, const unsigned char* class_id, uint32_t start,
               uint32_t size)
{
    std::memset(entry, 0, 128);
    for (std::size_t i = 0; i < name_length && i < 31; ++i)
        entry[2 * i] = static_cast<unsigned char>(name[i]);
    Put16(entry + 64, static_cast<uint32_t>(2 * (name_length + 1)));
    entry[66] = static_cast<unsigned char>(type);
    entry[67] = static_cast<unsigned char>(colour);
    Put32(entry + 68, left);
    Put32(entry + 72, right);
    Put32(entry + 76, child);
    if (class_id)
        std::memcpy(entry + 80, class_id, 16);
    Put32(entry + 116, start);
    Put32(entry + 120, size);
}

// A count of 0 succeeds without touching `bytes`, so the data pointer of an empty vector may be
// passed.
bool Write_All(FILE* file, const void* bytes, std::size_t count)
{
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

// The count is unsigned, so callers that pass a difference must make sure it cannot fall below
// zero.
bool Write_Zeros(FILE* file, std::size_t count)
{
    static const unsigned char zeros[SECTOR] = {};
    while (count > 0)
    {
        const std::size_t take = std::min<std::size_t>(count, sizeof zeros);
        if (!Write_All(file, zeros, take))
            return false;
        count -= take;
    }
    return true;
}

} // namespace

// Adds `count` bytes at `position`, or zeros when `bytes` is null. `position` moves only at the
// end, so a refused call leaves the stream as it was. sector_size must be set beforehand, because
// the growth step is derived from it.
int Append_Xls_Bytes(Xls_Storage& storage, const void* bytes, long count)
{
    if (count <= 0)
        return 0;
    // With 512-byte sectors the step is 65536 bytes. Refusing a longer piece means that one step
    // of growth is enough for a call while position is within `filled`.
    const uint32_t step = 128 * storage.sector_size;
    if (static_cast<unsigned long>(count) > step)
        return 1;
    const uint64_t end = static_cast<uint64_t>(storage.position) + static_cast<uint64_t>(count);
    if (end > storage.filled)
    {
        // For example, position 65530 plus 10 bytes ends at 65540, past a `filled` of 65536, so
        // `filled` becomes 131072. The limit is tested against the whole step, not just the bytes
        // needed.
        const uint64_t filled = static_cast<uint64_t>(storage.filled) + step;
        if (filled > storage.max_stream_size || end > filled)
        {
            char text[200];
            std::snprintf(
                text, sizeof text,
                "Data space in Excel required exceeds QuarNel capabilities to add spreadsheet (%liMB)!",
                static_cast<long>(storage.max_stream_size / 1048576));
            Show_Sheet_Message(text, MESSAGE_ERROR);
            return 1;
        }
        storage.filled = static_cast<uint32_t>(filled);
        // The vector grows geometrically underneath, so a long stream is not copied once per
        // step; the capacity granted stays `filled`.
        storage.stream_buffer.resize(storage.filled + 10);
    }
    // Taken after the resize, which may move the buffer.
    unsigned char* at = storage.stream_buffer.data() + storage.position;
    if (bytes)
        std::memcpy(at, bytes, static_cast<std::size_t>(count));
    else
        std::memset(at, 0, static_cast<std::size_t>(count));
    storage.position = static_cast<uint32_t>(end);
    return 0;
}

// Works out where everything goes without writing anything. A Book stream of 10000 bytes needs 20
// sectors; with one FAT sector, the directory, the mini-FAT and one mini-stream sector before it,
// it starts at sector 4 and the file has 24 sectors.
Compound_Layout Plan_Compound_File(uint32_t workbook_bytes, int excel97)
{
    Compound_Layout layout;
    const uint32_t w = workbook_bytes;
    layout.workbook_sectors = Ceil_Div(w, SECTOR);
    // A Book stream of 4095 bytes goes into the mini-stream and one of 4096 into regular sectors,
    // which is how readers choose by the size in the directory.
    layout.small_workbook = !excel97 && w < CUTOFF;
    uint32_t n = 0;      // the count the FAT is sized by
    uint32_t others = 0; // sectors that are neither FAT nor DIFAT sectors
    if (excel97)
    {
        layout.mini_stream_sectors = 0;
        // The 17 are the directory sector and two property streams of 8 sectors each.
        n = layout.workbook_sectors + 17;
        others = n;
    }
    else if (layout.small_workbook)
    {
        // Three mini sectors are set aside for the property streams. A workbook of 1000 bytes adds
        // 16, and 19 x 64 = 1216 bytes fill 3 sectors.
        layout.mini_stream_sectors =
            Ceil_Div((3 + static_cast<uint64_t>(Ceil_Div(w, MINI_SECTOR))) * MINI_SECTOR, SECTOR);
        n = layout.mini_stream_sectors + 3;
        others = layout.mini_stream_sectors + 2;
    }
    else
    {
        layout.mini_stream_sectors = 1;
        // The 3 are the directory, the mini-FAT and the single mini-stream sector.
        n = layout.workbook_sectors + 3;
        others = n;
    }
    // One of the 128 entries of a FAT sector is used up by that sector itself, leaving 127. This
    // is a first estimate that the loop below can only raise.
    uint32_t b = n / 127 + 1;
    // The header lists the first 109 FAT sectors and each DIFAT sector 127 more: 109 gives 0, 110
    // to 235 give 1, and 236 already gives 2.
    auto difat_for = [](uint32_t fat)
    { return fat > HEADER_DIFAT_ENTRIES ? (fat - HEADER_DIFAT_ENTRIES) / 127 + 1 : 0; };
    uint32_t d = difat_for(b);
    // Each FAT sector holds 128 entries, one for every sector including the FAT and DIFAT
    // sectors themselves; past about 30,000 sectors the count above can leave the last DIFAT
    // sector without an entry, so the FAT grows until every sector has one.
    while (static_cast<uint64_t>(b) * 128 < static_cast<uint64_t>(others) + b + d)
    {
        ++b;
        // Another FAT sector can in turn call for another DIFAT sector, which needs an entry too,
        // so both are settled together.
        d = difat_for(b);
    }
    layout.fat_sectors = b;
    layout.difat_sectors = d;
    const uint32_t u = layout.mini_stream_sectors;
    // FAT sector 0, the directory, the mini-FAT and the mini-stream come first.
    uint32_t next = u > 0 ? 3 + u : 2;
    // From here come the DIFAT sectors, the FAT sectors after the first, the property streams and
    // the workbook. Write_Compound_File emits them in this order, so a change here must be made
    // there as well.
    layout.first_difat = next;
    next += d;
    layout.first_fat = next;
    next += b - 1;
    layout.first_property = excel97 ? next : NONE;
    if (excel97)
        next += 16;
    // A small workbook has no regular sectors of its own; it lies inside the mini-stream already
    // counted.
    layout.first_workbook = layout.small_workbook ? END_OF_CHAIN : next;
    if (!layout.small_workbook)
        next += layout.workbook_sectors;
    layout.total_sectors = next;
    // The mini-stream's length in bytes, with the workbook's part rounded up to whole mini
    // sectors: 1000 bytes give 192 + 1024 = 1216.
    layout.root_size =
        excel97 ? 0 : (layout.small_workbook ? 192 + MINI_SECTOR * Ceil_Div(w, MINI_SECTOR) : 192);
    return layout;
}

// Builds the whole document from stream_buffer and writes it to output_file, which should stand at
// its start, since nothing here seeks. The file is neither flushed nor closed.
int Write_Compound_File(Xls_Storage& storage)
{
    // Set before anything is appended, since the padding below goes through Append_Xls_Bytes,
    // whose step depends on the sector size.
    storage.sector_size = SECTOR;
    storage.mini_sector_size = MINI_SECTOR;
    storage.mini_cutoff = CUTOFF;
    FILE* file = storage.output_file;
    if (file == nullptr)
        return 0;
    // A bare stream has no container: its bytes are the whole file.
    if (storage.bare_stream)
    {
        storage.small_stream = 0;
        return Write_All(file, storage.stream_buffer.data(), storage.position) ? 1 : 0;
    }
    if (storage.filled > storage.max_stream_size)
    {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "XLS File too large (%lu) for this version of QuarNel.\nWrite to dBase (DBF) format to import "
            "into Excel",
            static_cast<unsigned long>(storage.filled));
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }
    const bool excel97 = storage.excel97 != 0;
    // An Excel 97 workbook stream is never kept in the mini-stream: the stream is padded to the
    // cutoff as a workbook writer does, so that readers look for it in the regular sectors.
    if (excel97 && storage.position < CUTOFF)
    {
        // A stream of 3000 bytes gets 1096 zeros. The append moves `position`, so the length read
        // from it below is the padded one.
        const uint32_t pad = CUTOFF - storage.position;
        if (Append_Xls_Bytes(storage, nullptr, pad) != 0)
            return 0;
    }
    // Tables left in the storage are dropped with a message, but the write goes on, because the
    // new tables are built in local variables.
    if (!storage.mini_fat.empty())
    {
        storage.mini_fat.clear();
        Show_Sheet_Message("Internal Spreadsheet Error: Root FAT pointer NON-NULL.", MESSAGE_ERROR);
    }
    if (!storage.fat.empty())
    {
        storage.fat.clear();
        Show_Sheet_Message("Internal Spreadsheet Error: FAT pointer NON-NULL.", MESSAGE_ERROR);
    }
    const uint32_t w = storage.position;
    const Compound_Layout layout = Plan_Compound_File(w, excel97);
    const uint32_t u = layout.mini_stream_sectors;
    const uint32_t b = layout.fat_sectors;
    const uint32_t d = layout.difat_sectors;
    storage.small_stream = layout.small_workbook ? 1 : 0;
    // Mini sectors 0 to 2 belong to the property streams, so a small workbook starts at mini
    // sector 3. This must match the start given in its directory entry.
    storage.stream_start = layout.small_workbook ? 3 : layout.first_workbook;

    // FAT sector i lies at sector 0 for i = 0, else at first_fat + i - 1.
    auto fat_place = [&](uint32_t i) { return i == 0 ? 0u : layout.first_fat + i - 1; };

    // The header.
    unsigned char header[SECTOR] = {};
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    Put16(header + 24, 0x003E);
    Put16(header + 26, 3);
    Put16(header + 28, 0xFFFE);
    // The two sizes are stored as powers of two, 2^9 = 512 and 2^6 = 64, so they must change
    // together with SECTOR and MINI_SECTOR.
    Put16(header + 30, 9);
    Put16(header + 32, 6);
    Put32(header + 44, b);
    // The directory is at sector 1 in every layout planned above.
    Put32(header + 48, 1);
    Put32(header + 56, CUTOFF);
    // Without a mini stream the first mini-FAT sector is the end of a chain, as readers expect.
    Put32(header + 60, u > 0 ? 2 : END_OF_CHAIN);
    // One mini-FAT sector is enough: a workbook below the cutoff takes at most 64 mini sectors,
    // plus 3 for the properties, out of 128 entries.
    Put32(header + 64, u > 0 ? 1 : 0);
    Put32(header + 68, d > 0 ? layout.first_difat : END_OF_CHAIN);
    Put32(header + 72, d);
    for (uint32_t i = 0; i < HEADER_DIFAT_ENTRIES; ++i)
        Put32(header + 76 + 4 * i, i < b ? fat_place(i) : NONE);

    // The FAT.
    std::vector<uint32_t> fat(static_cast<std::size_t>(b) * 128, FREE_SECTOR);
    // Links `count` neighbouring sectors: chain(3, 3) sets 3 to 4, 4 to 5 and 5 to the end mark. A
    // count of 0 changes nothing.
    auto chain = [&](uint32_t first, uint32_t count)
    {
        for (uint32_t k = 0; k < count; ++k)
            fat[first + k] = k + 1 < count ? first + k + 1 : END_OF_CHAIN;
    };
    // Sector 0 holds the FAT's first part and sector 1 the directory, a chain of one. Entries that
    // no step claims stay free, including those past the end of the file.
    fat[0] = FAT_SECTOR;
    fat[1] = END_OF_CHAIN;
    if (u > 0)
    {
        fat[2] = END_OF_CHAIN;
        chain(3, u);
    }
    for (uint32_t j = 0; j < d; ++j)
        fat[layout.first_difat + j] = DIFAT_SECTOR;
    for (uint32_t i = 1; i < b; ++i)
        fat[fat_place(i)] = FAT_SECTOR;
    if (excel97)
    {
        // Each property stream is padded to 4096 bytes, which is 8 sectors and just reaches the
        // cutoff, so it belongs in regular sectors.
        chain(layout.first_property, 8);
        chain(layout.first_property + 8, 8);
    }
    if (!layout.small_workbook)
        chain(layout.first_workbook, layout.workbook_sectors);

    // The directory.
    unsigned char directory[SECTOR];
    // Four entries of 128 bytes fill the directory sector. The root's child is entry 2, whose left
    // and right links are 1 and 3, so all three streams are reached from it. Reordering the
    // entries means changing these links.
    const Property_Streams streams = Get_Property_Streams(excel97);
    if (excel97)
    {
        // No mini stream: the root's stream starts at the end of a chain.
        Put_Entry(directory, "Root Entry", 10, 5, 1, NONE, NONE, 2, EXCEL97_CLASS, END_OF_CHAIN, 0);
        Put_Entry(directory + 128, "Workbook", 8, 2, 1, NONE, NONE, NONE, nullptr, layout.first_workbook, w);
        // The property streams are written out to their 4096 bytes, and so they are listed.
        Put_Entry(directory + 256, streams.first_name, streams.first_name_length, 2, 1, 1, 3, NONE, nullptr,
                  layout.first_property, 4096);
        Put_Entry(directory + 384, streams.second_name, streams.second_name_length, 2, 1, NONE, NONE, NONE,
                  nullptr, layout.first_property + 8, 4096);
    }
    else
    {
        // The root's stream is the mini-stream itself, which starts at sector 3 behind the
        // mini-FAT.
        Put_Entry(directory, "Root Entry", 10, 5, 0, NONE, NONE, 2, EXCEL5_CLASS, 3, layout.root_size);
        // The start 3 is a mini sector number, whereas first_workbook is a regular one; the size
        // stored beside it tells a reader which is meant.
        Put_Entry(directory + 128, "Book", 4, 2, 0, NONE, NONE, NONE, nullptr,
                  layout.small_workbook ? 3 : layout.first_workbook, w);
        // Start 0 here and start 2 below are mini sectors, and the sizes are the real ones, as
        // nothing pads these streams to the cutoff.
        Put_Entry(directory + 256, streams.first_name, streams.first_name_length, 2, 1, 1, 3, NONE, nullptr,
                  0, streams.first_size);
        Put_Entry(directory + 384, streams.second_name, streams.second_name_length, 2, 0, NONE, NONE, NONE,
                  nullptr, 2, streams.second_size);
    }

    // The mini-FAT and the start of the mini-stream (the two small property streams).
    unsigned char mini_fat[SECTOR];
    unsigned char mini_head[192] = {};
    if (u > 0)
    {
        std::vector<uint32_t> entries(128, FREE_SECTOR);
        // The first property stream has mini sectors 0 and 1, the second has 2, and a small
        // workbook follows from 3.
        entries[0] = 1;
        entries[1] = END_OF_CHAIN;
        entries[2] = END_OF_CHAIN;
        if (layout.small_workbook)
        {
            const uint32_t count = Ceil_Div(w, MINI_SECTOR);
            for (uint32_t k = 0; k < count; ++k)
                entries[3 + k] = k + 1 < count ? 3 + k + 1 : END_OF_CHAIN;
        }
        for (uint32_t k = 0; k < 128; ++k)
            Put32(mini_fat + 4 * k, entries[k]);
        // mini_head has 128 bytes for the first stream and 64 for the second, so their sizes must
        // not exceed that in the Excel 5 layout.
        std::memcpy(mini_head, streams.first, streams.first_size);
        std::memcpy(mini_head + 128, streams.second, streams.second_size);
    }

    auto write_fat_sector = [&](uint32_t i)
    {
        unsigned char sector[SECTOR];
        for (uint32_t k = 0; k < 128; ++k)
            Put32(sector + 4 * k, fat[static_cast<std::size_t>(i) * 128 + k]);
        return Write_All(file, sector, SECTOR);
    };

    // From here on each sector's place in the file is simply its turn in the writing, and the
    // first failure stops all that follows.
    bool ok = Write_All(file, header, SECTOR) && write_fat_sector(0) && Write_All(file, directory, SECTOR);
    if (ok && u > 0)
        ok = Write_All(file, mini_fat, SECTOR);
    if (ok && layout.small_workbook)
    {
        // The workbook follows the 192 property bytes directly, which puts it at mini sector 3.
        // For 1000 bytes in 3 sectors the padding is 1536 - 192 - 1000 = 344; rounding up in the
        // plan keeps it from going negative.
        ok = Write_All(file, mini_head, sizeof mini_head) &&
             Write_All(file, storage.stream_buffer.data(), w) &&
             Write_Zeros(file, static_cast<std::size_t>(u) * SECTOR - sizeof mini_head - w);
    }
    else if (ok)
    {
        if (u > 0)
            ok = Write_All(file, mini_head, sizeof mini_head) && Write_Zeros(file, SECTOR - sizeof mini_head);
        for (uint32_t j = 0; ok && j < d; ++j)
        {
            unsigned char sector[SECTOR];
            for (uint32_t k = 0; k < 127; ++k)
            {
                // DIFAT sector j continues where the header's 109 entries and the 127 of each
                // earlier one stop, so sector 1 begins with FAT sector 236.
                const uint64_t index = HEADER_DIFAT_ENTRIES + 127ull * j + k;
                Put32(sector + 4 * k, index < b ? fat_place(static_cast<uint32_t>(index)) : NONE);
            }
            // The last 4 bytes link to the next DIFAT sector, which is why only 127 entries fit.
            Put32(sector + 508, j + 1 < d ? layout.first_difat + j + 1 : END_OF_CHAIN);
            ok = Write_All(file, sector, SECTOR);
        }
        // Starts at 1 because FAT sector 0 was written right after the header.
        for (uint32_t i = 1; ok && i < b; ++i)
            ok = write_fat_sector(i);
        if (ok && excel97)
            ok = Write_All(file, streams.first, streams.first_size) &&
                 Write_Zeros(file, 4096 - streams.first_size) &&
                 Write_All(file, streams.second, streams.second_size) &&
                 Write_Zeros(file, 4096 - streams.second_size);
        // The stream is filled up to whole sectors: 10000 bytes in 20 sectors take 240 zeros.
        if (ok)
            ok = Write_All(file, storage.stream_buffer.data(), w) &&
                 Write_Zeros(file, static_cast<std::size_t>(layout.workbook_sectors) * SECTOR - w);
    }
    return ok ? 1 : 0;
}

// Searches upwards from *sector for a free one and stores its number there; free sectors below the
// start are not considered. It does not claim what it finds, so the caller must mark the entry
// before the next call or get the same sector again.
void Find_Free_Sector(Xls_Storage& storage, uint32_t* sector)
{
    for (uint32_t i = *sector; i < storage.fat_count; ++i)
        if (storage.fat[i] == FREE_SECTOR)
        {
            *sector = i;
            return;
        }
    // With no free sector left, the FAT grows by one sector, which lies at the first number it
    // covers. With 128 entries of 512-byte sectors, sector 128 becomes the FAT sector, 129 is the
    // answer and fat_count becomes 256.
    const uint32_t added = storage.fat_count;
    const uint32_t per_sector = storage.sector_size / 4;
    storage.fat.resize(static_cast<std::size_t>(added) + per_sector + 1, FREE_SECTOR);
    storage.fat[added] = FAT_SECTOR;
    storage.fat_sectors.push_back(added);
    storage.fat_sector_count = static_cast<uint32_t>(storage.fat_sectors.size());
    storage.fat_count += per_sector;
    *sector = added + 1;
}

namespace
{

// One write of the rewrite: `count` bytes at a file offset.
struct Pending_Write
{
    uint64_t offset;
    // Borrowed, not owned. The buffers pointed into must neither be resized nor go out of scope
    // before the final loop has written them.
    const unsigned char* bytes;
    uint32_t count;
};

// The header takes the space of one sector before sector 0, so with 512-byte sectors sector 0 lies
// at byte 512.
uint64_t Sector_Offset(const Xls_Storage& storage, uint32_t sector)
{
    return (static_cast<uint64_t>(sector) + 1) * storage.sector_size;
}

// The chain from `start` within the FAT, each sector once.
std::vector<uint32_t> Chain_Of(const Xls_Storage& storage, uint32_t start)
{
    std::vector<uint32_t> out;
    // The marks stop a chain that loops back on itself. A start or link of fat_count or more, such
    // as the end mark, also ends the walk, so a bad start gives an empty chain.
    std::vector<unsigned char> seen(storage.fat_count, 0);
    for (uint32_t s = start; s < storage.fat_count && !seen[s]; s = storage.fat[s])
    {
        seen[s] = 1;
        out.push_back(s);
    }
    return out;
}

} // namespace

// Replaces the workbook stream of an existing document with the contents of stream_buffer, leaving
// the other streams where they are. The FAT and mini-FAT in the storage change as the work goes
// on, but the file is not touched until all writes are listed. After a failure those tables may
// therefore differ from the file.
int Rewrite_Workbook_Stream(Xls_Storage& storage)
{
    FILE* file = storage.output_file;
    if (file == nullptr || storage.bare_stream || storage.fat_count == 0)
        return 0;
    const uint32_t ss = storage.sector_size;
    const uint32_t mini = storage.mini_sector_size;
    const uint32_t size = storage.position;
    const unsigned char* data = storage.stream_buffer.data();

    // The workbook's directory entry, found before anything changes.
    const char* name = storage.excel97 ? "Workbook" : "Book";
    // The number of entries serves as "not found" until a match replaces it.
    std::size_t entry_index = storage.directory.size() / 128;
    for (std::size_t i = 0; i < storage.directory.size() / 128; ++i)
    {
        const unsigned char* entry = storage.directory.data() + 128 * i;
        bool same = true;
        const std::size_t length = std::strlen(name);
        // The comparison includes the final zero, so a longer name that merely begins with "Book"
        // does not match. It is case-sensitive, and the first match wins.
        for (std::size_t k = 0; k <= length && same; ++k)
            same = entry[2 * k] == (k < length ? static_cast<unsigned char>(name[k]) : 0) &&
                   entry[2 * k + 1] == 0;
        if (same)
        {
            entry_index = i;
            break;
        }
    }
    if (entry_index >= storage.directory.size() / 128 || storage.directory_sectors.empty())
    {
        Show_Sheet_Message("Excel File data stream not found in OLE2 file.", MESSAGE_ERROR);
        return 0;
    }

    std::vector<Pending_Write> writes;
    std::vector<unsigned char> tail_sector; // the last, partly filled chunk with zero padding
    bool mini_changed = false;
    // Entry 0 is the root, and its size field is the length of the mini-stream.
    uint32_t root_size = Get32(storage.directory.data() + 120);
    const uint32_t old_root_size = root_size;
    uint32_t new_start = storage.stream_start;

    // A small stream stays in the mini-stream only while it is below the cutoff; one that has
    // reached it moves to regular sectors in the other branch.
    if (storage.small_stream && size < storage.mini_cutoff)
    {
        // Along the old mini chain, then on into free mini sectors.
        std::vector<uint32_t> mini_fat_chain = Chain_Of(storage, storage.mini_fat_start);
        std::vector<uint32_t> old_chain;
        std::vector<unsigned char> seen(storage.mini_fat_count, 0);
        for (uint32_t m = storage.stream_start; m < storage.mini_fat_count && !seen[m];
             m = storage.mini_fat[m])
        {
            seen[m] = 1;
            old_chain.push_back(m);
        }
        const uint32_t needed = (size + mini - 1) / mini;
        // The sectors already owned are reused from the front, and more are looked for only when
        // the stream has grown.
        std::vector<uint32_t> mini_chain(old_chain.begin(),
                                         old_chain.begin() + std::min<std::size_t>(old_chain.size(), needed));
        // The search never goes back, because each mini sector it takes is marked as used at once.
        uint32_t search = 0;
        while (mini_chain.size() < needed)
        {
            while (search < storage.mini_fat_count && storage.mini_fat[search] != FREE_SECTOR)
                ++search;
            if (search >= storage.mini_fat_count)
            {
                // The mini-FAT grows by one sector.
                uint32_t sector = 0;
                Find_Free_Sector(storage, &sector);
                // Marked before the next call of Find_Free_Sector, which would otherwise hand out
                // the same sector again.
                storage.fat[sector] = END_OF_CHAIN;
                if (!mini_fat_chain.empty())
                    storage.fat[mini_fat_chain.back()] = sector;
                else
                    storage.mini_fat_start = sector;
                mini_fat_chain.push_back(sector);
                // One more sector of 4-byte entries, all free, so the entry at `search` now exists
                // and is the one taken.
                storage.mini_fat.resize(storage.mini_fat.size() + ss / 4, FREE_SECTOR);
                storage.mini_fat_count = static_cast<uint32_t>(storage.mini_fat.size());
            }
            const uint32_t m = search;
            storage.mini_fat[m] = END_OF_CHAIN;
            // The mini-stream must reach the new mini sector. With sizes 64 and 512, mini sector 8
            // starts at byte 512 and so needs a second regular sector.
            while (static_cast<uint64_t>(m) * mini / ss >= storage.mini_stream_sectors.size())
            {
                // A new sector is linked behind the last one, so there must be a last one and its
                // number must lie within the FAT.
                if (storage.mini_stream_sectors.empty() ||
                    storage.mini_stream_sectors.back() >= storage.fat_count)
                {
                    Show_Sheet_Message("Invalid sector in Root Entry FAT chain.", MESSAGE_ERROR);
                    return 0;
                }
                uint32_t sector = 0;
                Find_Free_Sector(storage, &sector);
                storage.fat[sector] = END_OF_CHAIN;
                storage.fat[storage.mini_stream_sectors.back()] = sector;
                storage.mini_stream_sectors.push_back(sector);
            }
            mini_chain.push_back(m);
            // Extends the mini-stream to the end of this mini sector, so mini sector 19 requires
            // 1280 bytes. It never shrinks, since other streams may lie further on.
            root_size = std::max<uint32_t>(root_size, (m + 1) * mini);
        }
        for (std::size_t k = 0; k < mini_chain.size(); ++k)
            storage.mini_fat[mini_chain[k]] = k + 1 < mini_chain.size() ? mini_chain[k + 1] : END_OF_CHAIN;
        // Mini sectors a shorter stream no longer needs become free for others.
        for (std::size_t k = mini_chain.size(); k < old_chain.size(); ++k)
            storage.mini_fat[old_chain[k]] = FREE_SECTOR;
        for (std::size_t k = 0; k < mini_chain.size(); ++k)
        {
            const uint64_t offset = static_cast<uint64_t>(mini_chain[k]) * mini;
            const uint64_t index = offset / ss;
            if (index >= storage.mini_stream_sectors.size())
            {
                Show_Sheet_Message("Invalid sector in Root Entry FAT chain.", MESSAGE_ERROR);
                return 0;
            }
            // Two steps lead to the place in the file: mini sector 9 starts at byte 576 of the
            // mini-stream, which is byte 64 of its second regular sector.
            const uint64_t at = Sector_Offset(storage, storage.mini_stream_sectors[index]) + offset % ss;
            const uint32_t from = static_cast<uint32_t>(k * mini);
            writes.push_back({at, data + from, std::min<uint32_t>(mini, size - from)});
        }
        if (size % mini)
        {
            // The rest of the last mini sector is zero.
            tail_sector.assign(mini - size % mini, 0);
            // A remainder means the size is not 0, so there is a last write to follow. `last` is
            // read before push_back can move the list.
            const Pending_Write& last = writes.back();
            writes.push_back(
                {last.offset + last.count, tail_sector.data(), static_cast<uint32_t>(tail_sector.size())});
        }
        new_start = mini_chain.empty() ? END_OF_CHAIN : mini_chain.front();
        mini_changed = true;
    }
    else
    {
        std::vector<uint32_t> old_chain;
        if (storage.small_stream)
        {
            // The stream leaves the mini-stream: its mini sectors are freed.
            std::vector<unsigned char> seen(storage.mini_fat_count, 0);
            for (uint32_t m = storage.stream_start; m < storage.mini_fat_count && !seen[m];)
            {
                seen[m] = 1;
                // The link has to be read before the entry is freed, or the rest of the chain
                // would be lost.
                const uint32_t next = storage.mini_fat[m];
                storage.mini_fat[m] = FREE_SECTOR;
                m = next;
            }
            uint32_t start = 0;
            Find_Free_Sector(storage, &start);
            storage.fat[start] = END_OF_CHAIN;
            // This first regular sector stands in for an old chain, so that the code below can
            // extend it like any other.
            old_chain.push_back(start);
            storage.small_stream = 0;
            mini_changed = true;
        }
        else
            old_chain = Chain_Of(storage, storage.stream_start);
        // At least one sector is kept even for an empty stream, because chain.front() supplies the
        // start below.
        const uint32_t needed = std::max<uint32_t>(1, (size + ss - 1) / ss);
        std::vector<uint32_t> chain(old_chain.begin(),
                                    old_chain.begin() + std::min<std::size_t>(old_chain.size(), needed));
        while (chain.size() < needed)
        {
            // Searching from behind the last sector makes the added sectors ascend, and next to
            // each other where there is room.
            uint32_t sector = chain.empty() ? 0 : chain.back() + 1;
            Find_Free_Sector(storage, &sector);
            storage.fat[sector] = END_OF_CHAIN;
            if (!chain.empty())
                storage.fat[chain.back()] = sector;
            chain.push_back(sector);
        }
        for (std::size_t k = 0; k < chain.size(); ++k)
            storage.fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : END_OF_CHAIN;
        for (std::size_t k = chain.size(); k < old_chain.size(); ++k)
            storage.fat[old_chain[k]] = FREE_SECTOR;
        for (std::size_t k = 0; k < chain.size(); ++k)
        {
            const uint32_t from = static_cast<uint32_t>(k * ss);
            // The last piece may be shorter than a sector; the zeros after it are a write of their
            // own.
            writes.push_back(
                {Sector_Offset(storage, chain[k]), data + from, std::min<uint32_t>(ss, size - from)});
        }
        if (size % ss)
        {
            tail_sector.assign(ss - size % ss, 0);
            const Pending_Write& last = writes.back();
            writes.push_back(
                {last.offset + last.count, tail_sector.data(), static_cast<uint32_t>(tail_sector.size())});
        }
        new_start = chain.front();
    }

    // The header lists at most 109 FAT sectors; a document whose FAT would need more is left
    // as it was rather than given a list that runs over the header.
    if (storage.fat_sector_count > 109)
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Data space in Excel required exceeds QuarNel capabilities to add spreadsheet (%liMB)!",
                      static_cast<long>(storage.max_stream_size / 1048576));
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }

    // The tables, as they stand now.
    std::vector<unsigned char> fat_bytes(static_cast<std::size_t>(storage.fat_sector_count) * ss);
    // Entries beyond fat_count, if the FAT sectors have room for more, are written as free.
    for (std::size_t i = 0; i < fat_bytes.size() / 4; ++i)
        Put32(fat_bytes.data() + 4 * i, i < storage.fat_count ? storage.fat[i] : FREE_SECTOR);
    // The whole FAT is written, each part to the sector that fat_sectors names for it.
    for (uint32_t i = 0; i < storage.fat_sector_count; ++i)
        writes.push_back({Sector_Offset(storage, storage.fat_sectors[i]),
                          fat_bytes.data() + static_cast<std::size_t>(i) * ss, ss});
    unsigned char header_fields[4 + 4 * 109];
    Put32(header_fields, storage.fat_sector_count);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(header_fields + 4 + 4 * i, i < storage.fat_sector_count ? storage.fat_sectors[i] : FREE_SECTOR);
    // The count at byte 44 and the list at byte 76 are not adjacent in the header, hence two
    // writes that leave the fields between them alone.
    writes.push_back({44, header_fields, 4});
    writes.push_back({76, header_fields + 4, 4 * 109});
    std::vector<unsigned char> mini_fat_bytes;
    unsigned char mini_fields[8];
    if (mini_changed)
    {
        // Walked again because the chain may have been extended, or started, above. Its length is
        // the count stored in the header.
        const std::vector<uint32_t> mini_fat_chain = Chain_Of(storage, storage.mini_fat_start);
        Put32(mini_fields, storage.mini_fat_start);
        Put32(mini_fields + 4, static_cast<uint32_t>(mini_fat_chain.size()));
        writes.push_back({60, mini_fields, 8});
        // Sized in full before any pointer into it is listed.
        mini_fat_bytes.resize(mini_fat_chain.size() * ss);
        for (std::size_t i = 0; i < mini_fat_bytes.size() / 4; ++i)
            Put32(mini_fat_bytes.data() + 4 * i,
                  i < storage.mini_fat_count ? storage.mini_fat[i] : FREE_SECTOR);
        for (std::size_t i = 0; i < mini_fat_chain.size(); ++i)
            writes.push_back({Sector_Offset(storage, mini_fat_chain[i]), mini_fat_bytes.data() + i * ss, ss});
    }
    unsigned char root_field[4];
    if (root_size != old_root_size)
    {
        Put32(root_field, root_size);
        // The root is the first entry of the first directory sector, so its size field is at byte
        // 120 there.
        writes.push_back({Sector_Offset(storage, storage.directory_sectors[0]) + 120, root_field, 4});
    }
    unsigned char entry_fields[8];
    Put32(entry_fields, new_start);
    Put32(entry_fields + 4, size);
    const std::size_t entry_offset = entry_index * 128;
    // Start and size lie side by side at bytes 116 and 120 of the entry. With 512-byte sectors,
    // entry 5 starts at byte 640, which is byte 128 of the second directory sector.
    writes.push_back(
        {Sector_Offset(storage, storage.directory_sectors[entry_offset / ss]) + entry_offset % ss + 116,
         entry_fields, 8});

    // The file ends at a whole sector after the last one in use.
    uint64_t end = 0;
    for (const Pending_Write& write : writes)
        end = std::max(end, write.offset + write.count);
    end = (end + ss - 1) / ss * ss;
    // The first change to the file. A failure from here on can leave it partly updated.
    for (const Pending_Write& write : writes)
    {
        if (std::fseek(file, static_cast<long>(write.offset), SEEK_SET) != 0 ||
            !Write_All(file, write.bytes, write.count))
            return 0;
    }
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long length = std::ftell(file);
    if (length < 0)
        return 0;
    // The file is only ever lengthened, up to a whole sector; sectors freed at its end remain in
    // it as free ones.
    if (static_cast<uint64_t>(length) < end && !Write_Zeros(file, static_cast<std::size_t>(end - length)))
        return 0;
    // The storage takes on the new start and sizes only once the writes have gone through.
    storage.stream_start = new_start;
    storage.stream_size = size;
    storage.filled = size;
    // Flushing brings out an error that buffered writes have not yet shown, so it decides the
    // result.
    return std::fflush(file) == 0 ? 1 : 0;
}
