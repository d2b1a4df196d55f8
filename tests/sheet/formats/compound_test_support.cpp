/*
 * Makes input for the compound document tests and offers an independent reading of documents.
 * Build_Compound lays out a document byte by byte without the project's writer, while
 * Write_Workbook_File sends a stream, such as one from Minimal_Workbook, through that writer.
 * Run_Compound_Peer reads a document with a Python script instead of the project's reader. The
 * fixture gives a test an empty scratch folder and removes it afterwards.
 */
#include "compound_test_support.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{

// Writes in place, low byte first on any host, so the caller provides the room; 0x0600 becomes 00
// 06. The Push functions do the same at the end of a vector, which may move its storage.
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

void Push16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void Push32(Bytes& b, uint32_t v)
{
    Push16(b, v & 0xFFFF);
    Push16(b, v >> 16);
}

// Sets the low byte of each two-byte character and leaves the high one, so the entry must be
// zeroed beforehand. The cut at 31 characters leaves room for the terminator in 64 bytes, and the
// length counts it: "Root Entry" gives 2 * (10 + 1) = 22.
void Put_Name(unsigned char* entry, const std::string& name)
{
    for (std::size_t i = 0; i < name.size() && i < 31; ++i)
        entry[2 * i] = static_cast<unsigned char>(name[i]);
    Put16(entry + 64, static_cast<uint32_t>(2 * (std::min<std::size_t>(name.size(), 31) + 1)));
}

} // namespace

// Sectors are collected in file order: directory, mini-FAT, mini-stream, large streams, and the
// FAT at the end. A sector number is an index into that list, not counting the header, and fat[n]
// holds the successor of sector n.
Bytes Build_Compound(const std::vector<Test_Stream>& streams, int sector_shift)
{
    const uint32_t ss = 1u << sector_shift;
    const uint32_t per_fat = ss / 4;
    const std::size_t entries = streams.size() + 1;
    const uint32_t directory_sectors = static_cast<uint32_t>((entries * 128 + ss - 1) / ss);

    // The mini-stream and its FAT.
    Bytes mini_stream;
    std::vector<uint32_t> mini_fat;
    std::vector<uint32_t> starts(streams.size(), END_OF_CHAIN);
    for (std::size_t i = 0; i < streams.size(); ++i)
    {
        const Test_Stream& s = streams[i];
        if (s.type != 2 || s.bytes.empty() || s.bytes.size() >= 4096)
            continue;
        const uint32_t first = static_cast<uint32_t>(mini_fat.size());
        const uint32_t count = static_cast<uint32_t>((s.bytes.size() + 63) / 64);
        // Links each 64-byte piece to the next: a first stream of 100 bytes takes two pieces,
        // giving the entries 1 and END_OF_CHAIN.
        for (uint32_t k = 0; k < count; ++k)
            mini_fat.push_back(k + 1 < count ? first + k + 1 : END_OF_CHAIN);
        starts[i] = first;
        Bytes padded = s.bytes;
        padded.resize(count * 64, 0);
        Append(mini_stream, padded);
    }
    const uint32_t mini_fat_sectors = static_cast<uint32_t>((mini_fat.size() * 4 + ss - 1) / ss);
    const uint32_t mini_stream_sectors = static_cast<uint32_t>((mini_stream.size() + ss - 1) / ss);

    std::vector<Bytes> sectors; // in file order
    std::vector<uint32_t> fat;
    // Adds sectors and FAT entries in step, so their indexes stay equal; the last sector is filled
    // up with zeros. Empty data adds nothing and yields END_OF_CHAIN.
    auto add_chain = [&](const Bytes& data)
    {
        const uint32_t first = static_cast<uint32_t>(sectors.size());
        const uint32_t count = static_cast<uint32_t>((data.size() + ss - 1) / ss);
        for (uint32_t k = 0; k < count; ++k)
        {
            Bytes sector(data.begin() + k * ss,
                         data.begin() + std::min<std::size_t>(data.size(), (k + 1) * ss));
            sector.resize(ss, 0);
            sectors.push_back(sector);
            fat.push_back(k + 1 < count ? first + k + 1 : END_OF_CHAIN);
        }
        return count ? first : END_OF_CHAIN;
    };
    // Goes in as zeros to reserve its sectors, because its entries need start numbers that are
    // known only after the other chains are placed; the filled directory is copied over it below.
    Bytes directory(directory_sectors * ss, 0);
    const uint32_t directory_start = add_chain(directory);
    // Filling with 0xFF leaves the entries past the last piece as 0xFFFFFFFF, the mark of a free
    // sector.
    Bytes mini_fat_bytes(mini_fat_sectors * ss, 0xFF);
    for (std::size_t k = 0; k < mini_fat.size(); ++k)
        Put32(mini_fat_bytes.data() + 4 * k, mini_fat[k]);
    const uint32_t mini_fat_start = add_chain(mini_fat_bytes);
    const uint32_t mini_stream_start = add_chain(mini_stream);
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].type == 2 && streams[i].bytes.size() >= 4096)
            starts[i] = add_chain(streams[i].bytes);

    // The directory.
    unsigned char* root = directory.data();
    Put_Name(root, "Root Entry");
    root[66] = 5;
    Put32(root + 68, FREE_SECTOR);
    Put32(root + 72, FREE_SECTOR);
    // The root's child is the first stream, and the right-sibling field at offset 72 then strings
    // the entries together, for three streams 1 to 2 to 3. The tree is a plain chain in the given
    // order, not sorted by name.
    Put32(root + 76, streams.empty() ? FREE_SECTOR : 1);
    Put32(root + 116, mini_stream_sectors ? mini_stream_start : END_OF_CHAIN);
    Put32(root + 120, static_cast<uint32_t>(mini_stream.size()));
    for (std::size_t i = 0; i < streams.size(); ++i)
    {
        unsigned char* entry = directory.data() + 128 * (i + 1);
        Put_Name(entry, streams[i].name);
        entry[66] = static_cast<unsigned char>(streams[i].type);
        Put32(entry + 68, FREE_SECTOR);
        Put32(entry + 72, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : FREE_SECTOR);
        Put32(entry + 76, FREE_SECTOR);
        Put32(entry + 116, starts[i]);
        Put32(entry + 120, static_cast<uint32_t>(streams[i].bytes.size()));
    }
    for (uint32_t k = 0; k < directory_sectors; ++k)
        std::memcpy(sectors[directory_start + k].data(), directory.data() + k * ss, ss);

    // The FAT, after everything else.
    uint32_t b = 1;
    // The FAT must also describe its own sectors, so b grows until it covers them: with 128
    // entries per sector, 127 other sectors need one FAT sector, but 128 need two, since 128 < 128
    // + 1.
    while (static_cast<uint64_t>(b) * per_fat < sectors.size() + b)
        ++b;
    const uint32_t first_fat = static_cast<uint32_t>(sectors.size());
    for (uint32_t k = 0; k < b; ++k)
        fat.push_back(FAT_SECTOR);
    fat.resize(static_cast<std::size_t>(b) * per_fat, FREE_SECTOR);
    for (uint32_t k = 0; k < b; ++k)
    {
        Bytes sector(ss);
        for (uint32_t e = 0; e < per_fat; ++e)
            Put32(sector.data() + 4 * e, fat[k * per_fat + e]);
        sectors.push_back(sector);
    }

    Bytes header(ss, 0);
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    Put16(header.data() + 24, 0x3E);
    Put16(header.data() + 26, sector_shift == 12 ? 4 : 3);
    Put16(header.data() + 28, 0xFFFE);
    Put16(header.data() + 30, static_cast<uint32_t>(sector_shift));
    Put16(header.data() + 32, 6);
    Put32(header.data() + 44, b);
    Put32(header.data() + 48, directory_start);
    Put32(header.data() + 56, 4096);
    Put32(header.data() + 60, mini_fat_sectors ? mini_fat_start : END_OF_CHAIN);
    Put32(header.data() + 64, mini_fat_sectors);
    Put32(header.data() + 68, END_OF_CHAIN);
    // The list of FAT sectors sits entirely in these 109 header slots, with no further list
    // sectors, so a document may need at most 109 FAT sectors.
    for (uint32_t k = 0; k < 109; ++k)
        Put32(header.data() + 76 + 4 * k, k < b ? first_fat + k : FREE_SECTOR);
    Bytes file = header;
    for (const Bytes& sector : sectors)
        Append(file, sector);
    return file;
}

Bytes Biff_Record(uint16_t code, const Bytes& payload)
{
    Bytes record;
    Push16(record, code);
    Push16(record, static_cast<uint32_t>(payload.size()));
    Append(record, payload);
    return record;
}

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

Bytes Minimal_Workbook(bool excel97, const std::string& sheet, double value, const std::string& label)
{
    auto bof = [&](uint32_t kind)
    {
        Bytes p;
        Push16(p, excel97 ? 0x0600 : 0x0500);
        Push16(p, kind);
        Push16(p, 0x0DBB);
        Push16(p, 0x07CC);
        if (excel97)
        {
            Push32(p, 0);
            Push32(p, 6);
        }
        return Biff_Record(0x0809, p);
    };
    // BIFF8 texts have a flag byte after the length, here 0 for one byte per character. The short
    // length is a single byte, so a sheet name must be at most 255 bytes long.
    auto text = [&](const std::string& t, bool short_length)
    {
        Bytes p;
        if (short_length)
            p.push_back(static_cast<unsigned char>(t.size()));
        else
            Push16(p, static_cast<uint32_t>(t.size()));
        if (excel97)
            p.push_back(0);
        p.insert(p.end(), t.begin(), t.end());
        return p;
    };
    Bytes globals = bof(0x0005);
    Bytes codepage;
    Push16(codepage, excel97 ? 1200 : 1252);
    Append(globals, Biff_Record(0x0042, codepage));
    Bytes boundsheet;
    Push32(boundsheet, 0); // set below
    boundsheet.push_back(0);
    boundsheet.push_back(0);
    Append(boundsheet, text(sheet, true));
    const std::size_t boundsheet_at = globals.size() + 4;
    Append(globals, Biff_Record(0x0085, boundsheet));
    Append(globals, Biff_Record(0x000A, {}));
    // The size at this point is where the worksheet's BOF will start, so this must run after the
    // closing record of the globals and before the cells are appended.
    Put32(globals.data() + boundsheet_at, static_cast<uint32_t>(globals.size()));

    Bytes cells = bof(0x0010);
    Bytes dimensions;
    if (excel97)
    {
        Push32(dimensions, 0);
        Push32(dimensions, 1);
    }
    else
    {
        Push16(dimensions, 0);
        Push16(dimensions, 1);
    }
    Push16(dimensions, 0);
    Push16(dimensions, 2);
    Push16(dimensions, 0);
    Append(cells, Biff_Record(0x0200, dimensions));
    Bytes number;
    Push16(number, 0);
    Push16(number, 0);
    Push16(number, 0x0F);
    unsigned char raw[8];
    // The double is copied in host order, so this relies on a little-endian host, unlike the Push
    // functions.
    std::memcpy(raw, &value, 8);
    number.insert(number.end(), raw, raw + 8);
    Append(cells, Biff_Record(0x0203, number));
    Bytes cell_label;
    Push16(cell_label, 0);
    Push16(cell_label, 1);
    Push16(cell_label, 0x0F);
    Append(cell_label, text(label, false));
    Append(cells, Biff_Record(0x0204, cell_label));
    Append(cells, Biff_Record(0x000A, {}));
    Append(globals, cells);
    return globals;
}

bool Write_Workbook_File(const std::filesystem::path& path, const Bytes& stream, bool excel97)
{
    Xls_Storage storage;
    storage.excel97 = excel97 ? 1 : 0;
    // Passes the stream on in pieces of at most 65536 bytes; 150000 bytes go as 65536, 65536 and
    // 18928.
    for (std::size_t at = 0; at < stream.size(); at += 65536)
        if (Append_Xls_Bytes(storage, stream.data() + at,
                             static_cast<long>(std::min<std::size_t>(65536, stream.size() - at))) != 0)
            return false;
    storage.output_file = std::fopen(path.c_str(), "wb");
    if (storage.output_file == nullptr)
        return false;
    const int written = Write_Compound_File(storage);
    // Buffered output can still fail at fclose, so its result counts as well; the pointer is then
    // cleared so that the storage holds no closed file when Close_Xls_Storage runs.
    const bool closed = std::fclose(storage.output_file) == 0;
    storage.output_file = nullptr;
    Close_Xls_Storage(storage);
    return written == 1 && closed;
}

Bytes Read_Whole_Stream(Xls_Storage& storage, uint64_t size)
{
    Bytes out(size);
    int error = 0;
    if (Read_Xls_Bytes(storage, out.data(), static_cast<long>(size), &error) != 0)
        out.clear();
    return out;
}

// The paths stand in single quotes for the shell and must not contain one. Error output is merged
// into the returned text. status takes the value of pclose unchanged, a wait status, or -1 if
// popen fails.
std::string Run_Compound_Peer(const std::filesystem::path& path, const std::filesystem::path& out,
                              int* status)
{
    const std::string command = "/usr/bin/python3 '" MIRELTA_SOURCE_DIR
                                "/tests/sheet/formats/compound_peer.py' '" +
                                path.string() + "' '" + out.string() + "' 2>&1";
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        *status = -1;
        return text;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    *status = ::pclose(pipe);
    return text;
}

Bytes File_Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write_File(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Compound_Test::SetUp()
{
    Sheet_Test::SetUp();
    // Parameterised tests have slashes in their names, which would make subfolders, so they are
    // replaced; the process number keeps parallel runs apart.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    folder = std::filesystem::temp_directory_path() /
             ("mirelta_compound_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

void Compound_Test::TearDown()
{
    std::filesystem::remove_all(folder);
    Sheet_Test::TearDown();
}
