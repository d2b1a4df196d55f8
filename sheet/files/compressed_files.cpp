#include "sheet/files/compressed_files.h"

#include <cstdio>
#include <vector>
#include <zlib.h>

namespace
{

constexpr std::size_t BLOCK_SIZE = 65500;

} // namespace

int Compress_File(const char* source, const char* target)
{
    if (!source || !target)
        return 0;
    std::FILE* in = std::fopen(source, "rb");
    if (!in)
        return 0;
    gzFile out = gzopen(target, "wb9");
    if (!out)
    {
        std::fclose(in);
        return 0;
    }
    std::vector<unsigned char> block(BLOCK_SIZE);
    bool good = true;
    for (;;)
    {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0 && gzwrite(out, block.data(), static_cast<unsigned>(n)) != static_cast<int>(n))
        {
            good = false;
            break;
        }
        if (n < block.size())
        {
            good = std::ferror(in) == 0;
            break;
        }
    }
    std::fclose(in);
    if (gzclose(out) != Z_OK)
        good = false;
    if (!good)
        std::remove(target);
    return good ? 1 : 0;
}
