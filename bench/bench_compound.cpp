// Compound documents against olefile: a workbook stream of the size given (megabytes) is built
// in the output buffer in pieces of 8 KB, written as an Excel 97 document with
// Write_Compound_File, then opened with Open_Xls_Storage and read to its end the way the BIFF
// record loop reads it (a 4-byte record head, then the record). In the same run olefile opens
// the same file and reads the whole stream, timed in process (python's start-up is not
// timed), and the file itself is read from the page cache as the floor. Each side is timed
// three times, alternating, and the medians are compared.
//
// Argument: stream megabytes. Counters: our write seconds (building the stream with
// Append_Xls_Bytes and writing the file) and the part of them the appends take, our read
// seconds, olefile's read, the read ratio, the page-cache floor, our peak resident memory and
// the memory the read adds (the mapped file's pages).

#include "bench/bench_support.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

// The resident memory now, from /proc.
double Resident_Mb()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A stream of BIFF-like records: a BOF record, then records of 20 to 8224 bytes.
void Fill_Stream(Xls_Storage& storage, std::size_t bytes)
{
    // Record lengths run up to 20 + 8204 bytes; the chunk holds the longest one.
    std::vector<unsigned char> chunk(20 + 8205);
    uint32_t state = 12345;
    for (unsigned char& c : chunk)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<unsigned char>(state >> 16);
    }
    Append_Xls_Bytes(storage, BOF_EXCEL97, 8);
    Append_Xls_Bytes(storage, nullptr, 12);
    std::size_t at = 20;
    uint32_t length = 20;
    while (at + 4 + length <= bytes)
    {
        const unsigned char head[4] = {0x03, 0x02, static_cast<unsigned char>(length),
                                       static_cast<unsigned char>(length >> 8)};
        Append_Xls_Bytes(storage, head, 4);
        Append_Xls_Bytes(storage, chunk.data(), length);
        at += 4 + length;
        length = 20 + (length * 7919) % 8205;
    }
}

// Reads the chosen stream record by record; the bytes read.
uint64_t Read_Records(Xls_Storage& storage, std::vector<unsigned char>& record)
{
    uint64_t total = 0;
    int error = 0;
    unsigned char head[4];
    while (storage.stream_offset + 4 <= storage.stream_length &&
           Read_Xls_Bytes(storage, head, 4, &error) == 0)
    {
        const long length = head[2] | (head[3] << 8);
        if (Read_Xls_Bytes(storage, record.data(), length, &error) != 0)
            break;
        total += 4 + static_cast<uint64_t>(length);
    }
    return total;
}

bool Time_Olefile(const std::filesystem::path& folder, const std::filesystem::path& file, double* seconds)
{
    const std::filesystem::path script = folder / "peer.py";
    {
        std::ofstream out(script);
        out << "import time, olefile\n"
            << "t = time.perf_counter()\n"
            << "ole = olefile.OleFileIO('" << file.string() << "')\n"
            << "data = ole.openstream('Workbook').read()\n"
            << "print(time.perf_counter() - t, len(data))\n";
    }
    const std::string command = "/usr/bin/python3 '" + script.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::array<char, 4096> buffer{};
    std::string output;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    if (::pclose(pipe) != 0)
    {
        std::fprintf(stderr, "%s", output.c_str());
        return false;
    }
    std::istringstream in(output);
    return static_cast<bool>(in >> *seconds);
}

double Time_Floor(const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t sum = 0;
    std::size_t got;
    while (in && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        sum += buffer[got - 1];
    if (in)
        std::fclose(in);
    benchmark::DoNotOptimize(sum);
    return Seconds_Since(start);
}

void Compound_Against_Olefile(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1000000;
    constexpr int ROUNDS = 3;
    static Printing_Shell shell;
    Set_Spreadsheet_Shell(&shell);
    const std::filesystem::path folder = Make_Bench_Folder("compound");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path file = folder / "book.xls";
    std::vector<unsigned char> record(65536);

    for (auto _ : state)
    {
        std::vector<double> fills;
        std::vector<double> writes;
        std::vector<double> reads;
        std::vector<double> peers;
        std::vector<double> floors;
        double read_memory = 0;
        for (int round = 0; round < ROUNDS; ++round)
        {
            auto start = std::chrono::steady_clock::now();
            {
                Xls_Storage storage;
                Fill_Stream(storage, bytes);
                fills.push_back(Seconds_Since(start));
                storage.excel97 = 1;
                storage.output_file = std::fopen(file.c_str(), "wb");
                const int written = storage.output_file ? Write_Compound_File(storage) : 0;
                if (storage.output_file == nullptr || std::fclose(storage.output_file) != 0 || written != 1)
                    state.SkipWithError("the write failed");
                storage.output_file = nullptr;
            }
            writes.push_back(Seconds_Since(start));

            const double before = Resident_Mb();
            start = std::chrono::steady_clock::now();
            {
                Xls_Storage storage;
                if (Open_Xls_Storage(storage, file.c_str(), 1) != 0)
                    state.SkipWithError("the open failed");
                const uint64_t got = Read_Records(storage, record);
                if (got + 4 < storage.stream_length - 8192)
                    state.SkipWithError("the read stopped early");
                read_memory = std::max(read_memory, Resident_Mb() - before);
                Close_Xls_Storage(storage);
            }
            reads.push_back(Seconds_Since(start));

            double peer = 0;
            if (!Time_Olefile(folder, file, &peer))
                state.SkipWithError("olefile failed (install python3-olefile)");
            peers.push_back(peer);
            floors.push_back(Time_Floor(file));
        }
        const double write = Median(writes);
        const double read = Median(reads);
        state.SetIterationTime(write + read);
        state.counters["our_write_s"] = write;
        state.counters["of_which_append_s"] = Median(fills);
        state.counters["our_read_s"] = read;
        state.counters["olefile_read_s"] = Median(peers);
        state.counters["read_ratio"] = read / std::max(1e-9, Median(peers));
        state.counters["page_cache_s"] = Median(floors);
        state.counters["read_added_rss_mb"] = read_memory;
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(Compound_Against_Olefile)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
