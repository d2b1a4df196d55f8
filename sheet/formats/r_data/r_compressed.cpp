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

// The file's bytes in pieces, and the output that grows as it is filled.
class Stream_Buffers
{
public:
    Stream_Buffers(int fd, std::size_t size_hint, std::string* out)
        : m_fd(fd), m_out(out), m_input(INPUT_PIECE)
    {
        // R's files shrink to a fifth to a tenth of their size; a first guess of four times
        // the file grows once or twice.
        m_out->clear();
        m_out->resize(std::max<std::size_t>(size_hint * 4, 1 << 16));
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

    // Room after the `used` bytes of the output, grown when it is full.
    unsigned char* Room(std::size_t used, std::size_t* room)
    {
        if (used == m_out->size())
            m_out->resize(m_out->size() * 2);
        *room = m_out->size() - used;
        return reinterpret_cast<unsigned char*>(m_out->data()) + used;
    }
    void Finish(std::size_t used) { m_out->resize(used); }

private:
    int m_fd;
    std::string* m_out;
    std::vector<unsigned char> m_input;
    bool m_end = false;
};

const char* const DAMAGED = "the compressed data are damaged or cut short";
const char* const READ_FAILED = "the file could not be read";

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
    buffers.Finish(ok ? used : 0);
    return ok;
}

bool Unxz(Stream_Buffers& buffers, std::string* problem)
{
    lzma_stream x = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&x, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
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
            x.avail_out = room;
            const std::size_t before = x.avail_out;
            const lzma_ret status = lzma_code(&x, action);
            used += before - x.avail_out;
            if (status == LZMA_STREAM_END)
            {
                ended = true;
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

bool Uncompress_R_File(int fd, R_Compression compression, std::size_t size_hint, std::string* out,
                       std::string* problem)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return *problem = READ_FAILED, false;
    try
    {
        Stream_Buffers buffers(fd, size_hint, out);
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
