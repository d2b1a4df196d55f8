// R data files as save() writes them by default are compressed whole (gzip, bzip2 or xz), and
// the reader uncompresses them itself. Whatever the compressed bytes, uncompressing must neither
// crash nor grow past the limit the file's size sets (a damaged or hostile file fails with a
// reason and leaves no bytes), a gzip file must never meet that limit (deflate cannot pass the
// ratio it allows), and the bytes it gives are read as the reader reads any R data file.

#include "fuzz/memory_file.h"
#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/r_data/r_compressed.h"
#include "sheet/formats/r_data/r_data_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_CANCEL);
    static Memory_File file("fuzz.RData");
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    const R_Compression compression = R_Compression_Of(data, size);
    if (compression == R_UNCOMPRESSED)
        return 0;
    file.Fill(data, size);
    std::string bytes;
    std::string problem;
    if (!Uncompress_R_File(file.Descriptor(), compression, size, &bytes, &problem))
    {
        const bool too_large = problem.rfind("it uncompresses to more than", 0) == 0;
        if (!bytes.empty() || problem.empty() || (too_large && compression == R_GZIP))
            std::abort();
        return 0;
    }
    if (bytes.size() > R_Uncompressed_Limit(size))
        std::abort();
    const std::size_t before = platform::MemBytesInUse();
    static const unsigned char nothing = 0;
    Read_R_Data_Bytes(nullptr, "fuzz.RData",
                      bytes.empty() ? &nothing : reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), 0);
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}
