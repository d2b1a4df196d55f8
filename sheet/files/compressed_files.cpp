#include "sheet/files/compressed_files.h"

#include "platform/special_folders.h"
#include "platform/usable_cores.h"
#include "sheet/files/file_kind_rules.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/saved_files.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <minizip/zip.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{

constexpr std::size_t BLOCK_SIZE = 65500;
constexpr std::size_t NAME_CHARACTERS = UNCOMPRESSED_NAME_SIZE - 1;

void Show_Stream_Error(const char* format, const char* path, gzFile stream)
{
    int code = 0;
    const char* reason = stream ? gzerror(stream, &code) : nullptr;
    if (code == Z_ERRNO)
        reason = std::strerror(errno);
    char text[300];
    std::snprintf(text, sizeof text, format, path, reason && reason[0] ? reason : "unknown error");
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The messages of a compression, which a save of a temporary file (internal_save.h) keeps to
// itself like its own.
void Show_Save_Message(const char* text, int kind)
{
    if (!Is_Internal_Save())
        Show_Sheet_Message(text, kind);
}

// A large file is compressed in pieces side by side, each piece an independent gzip member (a
// header, its deflated bytes, its CRC and length) written in order: gzip, zlib's gzread and the
// other readers of the format read concatenated members as one stream. Level 9 deflates a few
// megabytes a second, so a book of a million rows (120 MB) took 38 s on one core. The pieces are
// of a fixed size, so the file is the same on any number of cores; each starts with an empty
// window, which costs a few hundred bytes a piece.
constexpr std::size_t GZIP_MEMBER_SIZE = std::size_t{2} << 20;

struct Gzip_Member
{
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    bool deflated = false;
};

// Deflates the member's input at level 9 into a whole gzip member, as gzopen's "wb9" writes one.
void Deflate_Member(Gzip_Member* member)
{
    member->deflated = false;
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    try
    {
        member->output.resize(deflateBound(&stream, static_cast<uLong>(member->input.size())));
    }
    catch (const std::bad_alloc&)
    {
        deflateEnd(&stream);
        return;
    }
    stream.next_in = member->input.data();
    stream.avail_in = static_cast<uInt>(member->input.size());
    stream.next_out = member->output.data();
    stream.avail_out = static_cast<uInt>(member->output.size());
    const int result = deflate(&stream, Z_FINISH);
    member->output.resize(member->output.size() - stream.avail_out);
    deflateEnd(&stream);
    member->deflated = result == Z_STREAM_END;
}

// Deflates `count` members, one a thread (the first on this one); where no thread can be had,
// its member is deflated here.
void Deflate_Side_By_Side(Gzip_Member* members, std::size_t count)
{
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i)
    {
        try
        {
            threads.emplace_back(Deflate_Member, &members[i]);
        }
        catch (const std::system_error&)
        {
            Deflate_Member(&members[i]);
        }
    }
    if (count > 0)
        Deflate_Member(&members[0]);
    for (std::thread& thread : threads)
        thread.join();
}

// Creates `path` for writing, exclusively and not through a symbolic link.
std::FILE* Create_Exclusively(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
}

// Copies whole UTF-8 characters of at most `room` bytes of `text` onto the end of `buffer`.
void Append_Cut(std::string& buffer, const std::string& text, std::size_t room)
{
    std::size_t n = std::min(text.size(), room);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    buffer.append(text, 0, n);
}

} // namespace

int Compress_File(const char* source, const char* target)
{
    if (!source || !target)
        return 0;
    std::FILE* in = std::fopen(source, "rb");
    if (!in)
    {
        Show_Save_Message("Cannot open compressed file", MESSAGE_ERROR);
        return 0;
    }
    std::FILE* out = std::fopen(target, "wb");
    if (!out)
    {
        std::fclose(in);
        Show_Save_Message("Cannot open output file to receive compressed contents", MESSAGE_ERROR);
        return 0;
    }
    const auto fail = [&](const char* reason)
    {
        char text[300];
        std::snprintf(text, sizeof text, "Error compressing %.100s\nError: %.100s", source, reason);
        Show_Save_Message(text, MESSAGE_ERROR);
        return false;
    };
    std::vector<Gzip_Member> members(platform::UsableCores(8));
    bool good = true;
    std::size_t pieces = 0; // members written
    for (bool last = false; good && !last;)
    {
        // The next pieces, one a core; an empty file is one empty member.
        std::size_t filled = 0;
        while (filled < members.size() && !last)
        {
            Gzip_Member& member = members[filled];
            member.input.resize(GZIP_MEMBER_SIZE);
            member.input.resize(std::fread(member.input.data(), 1, GZIP_MEMBER_SIZE, in));
            last = member.input.size() < GZIP_MEMBER_SIZE;
            if (member.input.empty() && pieces + filled > 0)
                break;
            ++filled;
        }
        if (std::ferror(in))
        {
            Show_Save_Message("Cannot compress file", MESSAGE_ERROR);
            good = false;
            break;
        }
        Deflate_Side_By_Side(members.data(), filled);
        for (std::size_t i = 0; i < filled && good; ++i)
        {
            if (!members[i].deflated)
                good = fail(zError(Z_MEM_ERROR));
            else if (std::fwrite(members[i].output.data(), 1, members[i].output.size(), out) !=
                     members[i].output.size())
                good = fail(std::strerror(errno));
        }
        pieces += filled;
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && good)
    {
        Show_Save_Message("Cannot close compressed file", MESSAGE_ERROR);
        good = false;
    }
    if (!good)
        std::remove(target);
    return good ? 1 : 0;
}

int Decompress_File(const char* compressed, const char* output)
{
    if (!compressed || !output)
        return 0;
    gzFile in = gzopen(compressed, "rb");
    if (!in)
    {
        Show_Sheet_Message("Cannot open compressed file", MESSAGE_ERROR);
        return 0;
    }
    // zlib holds an input buffer of this size and an output buffer of twice it: large ones speed
    // up a large file, and for a small one only cost their allocation.
    struct stat status;
    const bool small = ::stat(compressed, &status) == 0 && status.st_size < 64 * 1024;
    gzbuffer(in, small ? 8 * 1024 : 128 * 1024);
    std::FILE* out = Create_Exclusively(output);
    if (!out)
    {
        Show_Sheet_Message("Cannot open output file to receive uncompressed contents", MESSAGE_ERROR);
        gzclose(in);
        return 0;
    }
    // Written by every read before it is copied out: not cleared first.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[BLOCK_SIZE]);
    bool good = true;
    for (;;)
    {
        const int n = gzread(in, block.get(), static_cast<unsigned>(BLOCK_SIZE));
        if (n < 0)
        {
            Show_Stream_Error("Error decompressing %.100s\nError: %.100s", compressed, in);
            good = false;
            break;
        }
        if (n == 0)
        {
            // zlib ends a stream that was cut short like a finished one; only its error state
            // tells them apart.
            int code = Z_OK;
            gzerror(in, &code);
            if (code != Z_OK)
            {
                Show_Stream_Error("Error decompressing %.100s\nError: %.100s", compressed, in);
                good = false;
            }
            break;
        }
        if (std::fwrite(block.get(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
        {
            Show_Sheet_Message("Cannot write decompressed file", MESSAGE_ERROR);
            good = false;
            break;
        }
    }
    if (std::fclose(out) != 0 && good)
    {
        Show_Sheet_Message("Cannot close decompressed file", MESSAGE_ERROR);
        good = false;
    }
    if (gzclose(in) != Z_OK && good)
    {
        Show_Sheet_Message("Cannot close file being decompressed", MESSAGE_ERROR);
        good = false;
    }
    if (!good)
        std::remove(output);
    return good ? 1 : 0;
}

int Make_Uncompressed_Name(char* buffer, const char* path)
{
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    if (!path)
        return 0;
    std::string name = platform::PrivateTempFolder();
    if (name.empty())
        return 0;
    if (name.back() != '/')
        name += '/';
    if (name.size() > NAME_CHARACTERS)
        name.resize(NAME_CHARACTERS);
    else
    {
        const char* slash = std::strrchr(path, '/');
        const char* backslash = std::strrchr(path, '\\');
        const char* base = slash > backslash ? slash : backslash;
        Append_Cut(name, base ? base + 1 : path, NAME_CHARACTERS - name.size());
        if (strcasecmp(name.c_str(), path) == 0 && name.size() < NAME_CHARACTERS)
        {
            const std::size_t file_start = name.rfind('/') + 1;
            const std::size_t dot = name.rfind('.');
            const std::size_t at = dot != std::string::npos && dot > file_start ? dot : name.size();
            name.insert(at, 1, 'C');
        }
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    std::remove(buffer);
    errno = 0;
    return 1;
}

int32_t Sniff_File_Bytes(const unsigned char* bytes, std::size_t count, const char* path)
{
    if (!bytes || count < 1)
        return FILE_UNKNOWN;
    const int32_t kind = Classify_File_Prefix(bytes, count, path ? path : "", 0, FILE_KIND_SNIFFING);
    return kind >= 0 ? kind : FILE_UNKNOWN;
}

int32_t Sniff_File_Type(const char* path)
{
    if (!path || !path[0])
        return FILE_UNKNOWN;
    gzFile in = gzopen(path, "rb");
    if (!in)
    {
        Show_Sheet_Message("Cannot open compressed file", MESSAGE_ERROR);
        return FILE_UNKNOWN;
    }
    unsigned char bytes[FILE_KIND_PREFIX_SIZE] = {};
    const int n = gzread(in, bytes, sizeof bytes);
    const int32_t kind = n >= 1 ? Sniff_File_Bytes(bytes, static_cast<std::size_t>(n), path) : FILE_UNKNOWN;
    if (gzclose(in) != Z_OK && n >= 1)
    {
        // A stream shorter than the 200 bytes asked for ends in a checksum that gzclose tests;
        // a cut file fails here.
        Show_Sheet_Message("Cannot close compressed file", MESSAGE_ERROR);
        return FILE_UNKNOWN;
    }
    return kind;
}

const char* Zip_Name_To_Path(char* name)
{
    if (!name)
        return "NullFile";
    if (std::strlen(name) > NAME_CHARACTERS)
        name[NAME_CHARACTERS] = '\0';
    return name;
}

int Write_Zip_Package(const char* path, int count, const char* const* names,
                      const unsigned char* const* contents, const long* sizes, int level)
{
    if (!path || count < 1 || !names || !contents || !sizes || !names[0] || !contents[0] || sizes[0] < 1)
        return 0;
    std::vector<Zip_Entry_Producer> producers;
    for (int i = 0; i < count && names[i] && contents[i] && sizes[i] >= 0; ++i)
    {
        const unsigned char* bytes = contents[i];
        const long size = sizes[i];
        producers.emplace_back(
            [bytes, size](const Zip_Chunk_Sink& put)
            {
                for (long offset = 0; offset < size;)
                {
                    const long n = std::min<long>(size - offset, 1L << 30);
                    if (!put(bytes + offset, n))
                        return false;
                    offset += n;
                }
                return true;
            });
    }
    // A package that cannot hold every entry is not written at all.
    if (static_cast<int>(producers.size()) != count)
        return 0;
    return Write_Zip_Entries(path, count, names, producers.data(), level);
}

int Write_Zip_Entries(const char* path, int count, const char* const* names,
                      const Zip_Entry_Producer* producers, int level)
{
    if (!path || count < 1 || !names || !producers)
        return 0;
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    info.tmz_date.tm_year = static_cast<uInt>(parts.tm_year + 1900);
    info.tmz_date.tm_mon = static_cast<uInt>(parts.tm_mon); // counted from 0, as zip dates want
    info.tmz_date.tm_mday = static_cast<uInt>(parts.tm_mday);
    info.tmz_date.tm_hour = static_cast<uInt>(parts.tm_hour);
    info.tmz_date.tm_min = static_cast<uInt>(parts.tm_min);
    info.tmz_date.tm_sec = static_cast<uInt>(parts.tm_sec);

    const std::string target(path);
    std::string scratch;
    zipFile zip = platform::MakeSaveTempName(scratch, target) ? zipOpen(scratch.c_str(), APPEND_STATUS_CREATE)
                                                              : nullptr;
    if (!zip)
    {
        if (!scratch.empty())
            std::remove(scratch.c_str());
        Show_Sheet_Message("Unable to open Zip file for write", MESSAGE_ERROR);
        return 0;
    }
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!names[i] || !producers[i])
            break;
        const bool stored = (i == 0 && strcasecmp(names[i], "mimetype") == 0) ||
                            (i == 11 && strcasecmp(names[i], "meta.xml") == 0);
        if (zipOpenNewFileInZip(zip, names[i], &info, nullptr, 0, nullptr, 0, nullptr,
                                stored ? 0 : Z_DEFLATED, stored ? 0 : level) != ZIP_OK)
        {
            Show_Sheet_Message("Unable to open new entry within Zip file", MESSAGE_ERROR);
            break;
        }
        bool put_failed = false;
        const Zip_Chunk_Sink put = [&](const unsigned char* bytes, long size)
        {
            if (size < 0 || (size > 0 && !bytes) ||
                (size > 0 && zipWriteInFileInZip(zip, bytes, static_cast<unsigned>(size)) != ZIP_OK))
                put_failed = true;
            return !put_failed;
        };
        // A producer that gives up on its own (a question answered Cancel) has said why.
        const bool produced = producers[i](put);
        if (!produced || put_failed)
        {
            if (put_failed)
                Show_Sheet_Message("Unable to write file within Zip file", MESSAGE_ERROR);
            zipCloseFileInZip(zip);
            break;
        }
        if (zipCloseFileInZip(zip) != ZIP_OK)
        {
            Show_Sheet_Message("Unable to close file within Zip file", MESSAGE_ERROR);
            break;
        }
        ++written;
    }
    // A failed entry has said why; a failed commit of the complete package says it here.
    const bool complete = zipClose(zip, nullptr) == ZIP_OK && written == count;
    return platform::FinishSafeSave(scratch, target, complete, complete, Sheet_Error_Box());
}
