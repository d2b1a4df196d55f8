#include "sheet/formats/r_data/r_compressed.h"

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <lzma.h>
#include <new>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{

constexpr std::size_t INPUT_PIECE = std::size_t{1} << 18;

// The reader holds the uncompressed bytes whole before it reads a cell, so a compressed file
// costs the memory and time of what it claims to hold: a few kilobytes of bzip2 or xz can stand
// for gigabytes of one repeated byte. The limit follows the file's size, as the reader's work on
// an uncompressed file does. Deflate cannot pass 1032 to 1 (a 258-byte match in two one-bit
// codes), so no gzip file, R's default, is ever refused; bzip2 and xz reach higher ratios only
// on long runs of one value and are held to the same ratio. R's numbers and codes shrink to a
// fifth or a tenth; only vectors of nearly one value shrink further, and the floor keeps those
// readable up to 64 MiB (eight million doubles), what a gzip file of 64 KB may hold anyway.
// A refused file is read once saved again with gzip.
constexpr std::size_t GREATEST_RATIO = 1032;
constexpr std::size_t LEAST_LIMIT = std::size_t{64} << 20;
constexpr std::uint64_t XZ_DECODER_MEMORY = std::uint64_t{128} << 20;

// The file's bytes in pieces, and the output that grows as it is filled up to the limit.
class Stream_Buffers
{
public:
    Stream_Buffers(int fd, std::size_t file_size, std::string* out)
        : m_fd(fd), m_out(out), m_limit(R_Uncompressed_Limit(file_size)), m_input(INPUT_PIECE)
    {
        // R's files shrink to a fifth to a tenth of their size; a first guess of four times
        // the file grows once or twice.
        m_out->clear();
        m_out->resize(std::min(std::max<std::size_t>(file_size * 4, 1 << 16), m_limit + 1));
    }

    // The next piece of the file: false after a read error; an empty piece at its end.
    bool Refill(const unsigned char** data, std::size_t* size)
    {
        for (;;)
        {
            const ssize_t got = ::read(m_fd, m_input.data(), m_input.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            *data = m_input.data();
            *size = static_cast<std::size_t>(got);
            m_end = got == 0;
            return true;
        }
    }
    bool At_End() const { return m_end; }

    // Room after the `used` bytes of the output, grown when it is full; null once the output
    // has passed the limit (the buffer ends one byte after it, so that passing it shows).
    unsigned char* Room(std::size_t used, std::size_t* room)
    {
        if (Too_Large(used))
            return nullptr;
        if (used == m_out->size())
            m_out->resize(std::min(m_out->size() * 2, m_limit + 1));
        *room = m_out->size() - used;
        return reinterpret_cast<unsigned char*>(m_out->data()) + used;
    }
    bool Too_Large(std::size_t used) const { return used > m_limit; }
    std::size_t Limit() const { return m_limit; }
    void Finish(std::size_t used) { m_out->resize(used); }

private:
    int m_fd;
    std::string* m_out;
    std::size_t m_limit;
    std::vector<unsigned char> m_input;
    bool m_end = false;
};

const char* const DAMAGED = "the compressed data are damaged or cut short";
const char* const READ_FAILED = "the file could not be read";

// The refusal of a file that uncompresses to more than the limit.
std::string Too_Large_Problem(const Stream_Buffers& buffers)
{
    return "it uncompresses to more than " + std::to_string(buffers.Limit() >> 20) + " MB, over " +
           std::to_string(GREATEST_RATIO) +
           " times its size. Save it in R with compress = \"gzip\" to open it here";
}

bool Gunzip(Stream_Buffers& buffers, std::string* problem)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return *problem = "no memory to uncompress it", false;
    std::size_t used = 0;
    bool ended = false; // the last stream has ended
    bool ok = true;
    while (ok)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!buffers.Refill(&data, &size))
        {
            *problem = READ_FAILED;
            ok = false;
            break;
        }
        if (size == 0)
            break;
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = static_cast<uInt>(size);
        while (z.avail_in > 0)
        {
            if (ended)
            {
                // Another stream follows: read on as one.
                inflateReset(&z);
                ended = false;
            }
            std::size_t room = 0;
            z.next_out = buffers.Room(used, &room);
            if (!z.next_out)
            {
                *problem = Too_Large_Problem(buffers);
                ok = false;
                break;
            }
            z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT32_MAX));
            const uInt before = z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            used += before - z.avail_out;
            if (status == Z_STREAM_END)
                ended = true;
            else if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0))
            {
                *problem = DAMAGED;
                ok = false;
                break;
            }
        }
    }
    inflateEnd(&z);
    if (ok && !ended)
        *problem = DAMAGED, ok = false;
    if (ok && buffers.Too_Large(used))
        *problem = Too_Large_Problem(buffers), ok = false;
    buffers.Finish(ok ? used : 0);
    return ok;
}

bool Bunzip(Stream_Buffers& buffers, std::string* problem)
{
    bz_stream b{};
    if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK)
        return *problem = "no memory to uncompress it", false;
    std::size_t used = 0;
    bool ended = false;
    bool ok = true;
    while (ok)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!buffers.Refill(&data, &size))
        {
            *problem = READ_FAILED;
            ok = false;
            break;
        }
        if (size == 0)
            break;
        b.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(data));
        b.avail_in = static_cast<unsigned>(size);
        while (b.avail_in > 0)
        {
            if (ended)
            {
                // Another stream follows (parallel compressors write one a block).
                char* next = b.next_in;
                const unsigned left = b.avail_in;
                BZ2_bzDecompressEnd(&b);
                b = bz_stream{};
                if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK)
                    return buffers.Finish(0), *problem = "no memory to uncompress it", false;
                b.next_in = next;
                b.avail_in = left;
                ended = false;
            }
            std::size_t room = 0;
            b.next_out = reinterpret_cast<char*>(buffers.Room(used, &room));
            if (!b.next_out)
            {
                *problem = Too_Large_Problem(buffers);
                ok = false;
                break;
            }
            b.avail_out = static_cast<unsigned>(std::min<std::size_t>(room, UINT32_MAX));
            const unsigned before = b.avail_out;
            const int status = BZ2_bzDecompress(&b);
            used += before - b.avail_out;
            if (status == BZ_STREAM_END)
                ended = true;
            else if (status != BZ_OK)
            {
                *problem = DAMAGED;
                ok = false;
                break;
            }
        }
    }
    BZ2_bzDecompressEnd(&b);
    if (ok && !ended)
        *problem = DAMAGED, ok = false;
    if (ok && buffers.Too_Large(used))
        *problem = Too_Large_Problem(buffers), ok = false;
    buffers.Finish(ok ? used : 0);
    return ok;
}

bool Unxz(Stream_Buffers& buffers, std::string* problem)
{
    lzma_stream x = LZMA_STREAM_INIT;
    // The decoder's memory is mostly its dictionary, whose size the header gives. xz's presets
    // (R writes level 9) need at most 65 MiB to uncompress; only options set by hand ask for
    // more, up to 4 GiB, which a hostile header would have taken before a byte came out.
    if (lzma_stream_decoder(&x, XZ_DECODER_MEMORY, LZMA_CONCATENATED) != LZMA_OK)
        return *problem = "no memory to uncompress it", false;
    std::size_t used = 0;
    bool ok = true;
    bool ended = false;
    while (ok && !ended)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!buffers.Refill(&data, &size))
        {
            *problem = READ_FAILED;
            ok = false;
            break;
        }
        x.next_in = data;
        x.avail_in = size;
        const lzma_action action = size == 0 ? LZMA_FINISH : LZMA_RUN;
        do
        {
            std::size_t room = 0;
            x.next_out = buffers.Room(used, &room);
            if (!x.next_out)
            {
                *problem = Too_Large_Problem(buffers);
                ok = false;
                break;
            }
            x.avail_out = room;
            const std::size_t before = x.avail_out;
            const lzma_ret status = lzma_code(&x, action);
            used += before - x.avail_out;
            if (status == LZMA_STREAM_END)
            {
                ended = true;
                break;
            }
            if (status == LZMA_MEMLIMIT_ERROR)
            {
                *problem = "its xz header asks for more than " + std::to_string(XZ_DECODER_MEMORY >> 20) +
                           " MB of memory to uncompress it";
                ok = false;
                break;
            }
            if (status != LZMA_OK)
            {
                *problem = DAMAGED;
                ok = false;
                break;
            }
            if (action == LZMA_FINISH && x.avail_out != 0)
            {
                // Nothing more comes, and the stream has not ended.
                *problem = DAMAGED;
                ok = false;
                break;
            }
        } while (x.avail_in > 0 || x.avail_out == 0);
    }
    lzma_end(&x);
    if (ok && buffers.Too_Large(used))
        *problem = Too_Large_Problem(buffers), ok = false;
    buffers.Finish(ok ? used : 0);
    return ok;
}

} // namespace

R_Compression R_Compression_Of(const unsigned char* bytes, std::size_t size)
{
    if (size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B)
        return R_GZIP;
    if (size >= 4 && std::memcmp(bytes, "BZh", 3) == 0 && bytes[3] >= '1' && bytes[3] <= '9')
        return R_BZIP2;
    if (size >= 6 && std::memcmp(bytes,
                                 "\xFD"
                                 "7zXZ\0",
                                 6) == 0)
        return R_XZ;
    return R_UNCOMPRESSED;
}

std::size_t R_Uncompressed_Limit(std::size_t file_size)
{
    if (file_size > SIZE_MAX / GREATEST_RATIO - 1)
        return SIZE_MAX - 1;
    return std::max(file_size * GREATEST_RATIO, LEAST_LIMIT);
}

bool Uncompress_R_File(int fd, R_Compression compression, std::size_t file_size, std::string* out,
                       std::string* problem)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return *problem = READ_FAILED, false;
    try
    {
        Stream_Buffers buffers(fd, file_size, out);
        switch (compression)
        {
        case R_GZIP:
            return Gunzip(buffers, problem);
        case R_BZIP2:
            return Bunzip(buffers, problem);
        case R_XZ:
            return Unxz(buffers, problem);
        default:
            *problem = "it is not compressed";
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        out->clear();
        *problem = "there is no memory for its uncompressed bytes";
        return false;
    }
}
