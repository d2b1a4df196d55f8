// The content sniffer and the gzip copy see the first bytes of any file a user opens. For any
// bytes and name: the sniffer answers a kind from its own rules, decided by the first 200 bytes
// alone, and agrees with the shell's detection wherever the detection has no rule of its own
// first; the same bytes compressed sniff alike through gzip; and an uncompressed copy is either
// complete (a plain file copied byte for byte) or not there at all.

#include "fuzz/memory_folder.h"
#include "sheet/files/compressed_files.h"
#include "sheet/files/file_kind_rules.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <zlib.h>

namespace
{

class Quiet_Shell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_NO; }
};

// The kinds only the detection gives.
bool Detection_Only(int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case FILE_SIZED_DATA:
    case FILE_BOOKMARKS:
    case FILE_DDE_LINK:
    case FILE_ODBC_UPDATE:
    case FILE_ENGINE_BACKING_STORE:
    case FILE_PROGRAM:
    case FILE_MAPINFO:
    case FILE_GZIP:
        return true;
    default:
        return false;
    }
}

std::string Read_All(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

bool Write_All(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
    Set_Spreadsheet_Shell(&shell);
    static const char* const names[] = {"fuzz.qsh", "FUZZ.XLSX", "fuzz.ods", "fuzz.mat",
                                        "fuzz.dht", "fuzz.cel",  "fuzz.cdf", "fuzz.sav",
                                        "fuzz.db",  "fuzz.jpeg", "fuzz.xls", "fuzz"};
    for (const char* name : names)
    {
        const int32_t sniffed = Sniff_File_Bytes(data, size, name);
        if (sniffed < 0 || sniffed > FILE_UNKNOWN || Detection_Only(sniffed))
            std::abort();
        if (size > FILE_KIND_PREFIX_SIZE && Sniff_File_Bytes(data, FILE_KIND_PREFIX_SIZE, name) != sniffed)
            std::abort();
        const int32_t detected = Classify_File_Prefix(data, size, name, 0, FILE_KIND_DETECTION);
        if (detected < -1 || detected > FILE_UNKNOWN)
            std::abort();
        // The detection answers the unknown kind from a rule of its own alone (a file of the 0-4
        // family with a subtype it does not know; without a rule it answers -1): the sniffer
        // may then know the bytes by their name.
        if (size > 0 && sniffed != FILE_UNKNOWN && detected != sniffed && !Detection_Only(detected) &&
            detected != FILE_UNKNOWN)
            std::abort();
    }

    static const Memory_Folder folder("mirelta-fuzz-sniff");
    static const std::string plain = folder.Path() + "/fuzz.xlsx";
    static const std::string copy = folder.Path() + "/fuzz.copy";

    // The bytes as a file of their own: a plain file is copied unchanged; a failed copy leaves
    // nothing behind.
    if (Write_All(plain, data, size))
    {
        if (Decompress_File(plain.c_str(), copy.c_str()))
        {
            if (!Is_Gzip_Sign(data, size) &&
                Read_All(copy) != std::string(reinterpret_cast<const char*>(data), size))
                std::abort();
        }
        else if (std::FILE* left = std::fopen(copy.c_str(), "rb"))
        {
            std::fclose(left);
            std::abort();
        }
        std::remove(copy.c_str());
    }

    // The same bytes gzip-compressed sniff as the bytes themselves.
    if (size > 0)
    {
        uLongf packed_size = compressBound(static_cast<uLong>(size)) + 64;
        std::string packed(packed_size, '\0');
        z_stream stream{};
        if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK)
        {
            stream.next_in = const_cast<Bytef*>(data);
            stream.avail_in = static_cast<uInt>(size);
            stream.next_out = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_out = static_cast<uInt>(packed.size());
            const int result = deflate(&stream, Z_FINISH);
            packed.resize(stream.total_out);
            deflateEnd(&stream);
            if (result == Z_STREAM_END && Write_All(plain, packed.data(), packed.size()) &&
                Sniff_File_Type(plain.c_str()) != Sniff_File_Bytes(data, size, plain.c_str()))
                std::abort();
        }
    }
    std::remove(plain.c_str());
    return 0;
}
