/*
 * Runs outside programs, makes gzip data in memory and looks for leftover uncompressed copies, for
 * tests that read compressed files.
 */
#include "compressed_test_support.h"

#include "platform/special_folders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <zlib.h>

// Both paths write `status`, so it must not be null; -1 means that the pipe did not open or that
// the command did not exit normally.
std::string Run_Program(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

bool Copy_Left_Behind(const std::string& path)
{
    const std::filesystem::path folder = platform::PrivateTempFolder();
    const std::filesystem::path name = std::filesystem::path(path).filename();
    // The 'C' goes before the last extension: "trial.csv" is also looked for as "trialC.csv".
    const std::string with_c = name.stem().string() + "C" + name.extension().string();
    std::error_code error;
    return std::filesystem::exists(folder / name, error) || std::filesystem::exists(folder / with_c, error);
}

std::string Gzip_Bytes(const std::string& bytes)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer in place
    // of its own.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole result, so one deflate call with Z_FINISH is enough;
    // total_out then trims the excess.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
