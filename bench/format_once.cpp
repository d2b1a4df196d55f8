// One read or one write of one file in a process of its own, as a user meets it just after the
// program starts: the program's memory policy, nothing read or built before. The format
// benchmarks start it once for every timed operation.
//
//   mirelta_format_once read <file>             reads the file (by its extension) into a sheet
//   mirelta_format_once write <out> <source>    reads <source> (not timed), then writes <out>
//   mirelta_format_once trial <rows> <out>      writes the trial data set (trial_sheet.h) to <out>
//   mirelta_format_once storage <rows> <columns> makes a sheet of that many columns of numbers
//                                               (zeros), as a reader makes its cells: the memory
//                                               of a read without its parse (bench/storage_floor.sh)
//
// Extensions: .csv, .RData, .xlsx, .xls. Prints one line:
//   seconds=<timed operation> peak_mb=<peak resident set during it> before_mb=<resident set just
//   before it> rows=<rows> columns=<columns> user_s=<its processor time in the program>
//   system_s=<in the kernel: mostly the first touch of new memory>
// and exits 0, or prints what failed and exits 1.

#include "bench/bench_support.h"
#include "sheet/files/text_output/sheet_text_writer.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/value_storage.h"
#include "trial_sheet.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace
{

// The process's processor time so far, in the program and in the kernel.
struct Processor_Times
{
    double user = 0;
    double system = 0;
};

Processor_Times Processor_Times_Now()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

enum class Format
{
    CSV,
    R_DATA,
    XLSX,
    XLS,
    UNKNOWN
};

Format Format_Of(const std::string& path)
{
    const auto ends = [&](const char* tail)
    {
        const std::size_t n = std::strlen(tail);
        return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
    };
    if (ends(".csv"))
        return Format::CSV;
    if (ends(".RData"))
        return Format::R_DATA;
    if (ends(".xlsx"))
        return Format::XLSX;
    if (ends(".xls"))
        return Format::XLS;
    return Format::UNKNOWN;
}

Sheet* Read(const std::string& path)
{
    int result = 0;
    switch (Format_Of(path))
    {
    case Format::CSV:
    {
        CSV_Import_Options options{};
        options.Separators[0] = ',';
        result = Read_CSV_File(nullptr, path.c_str(), &options);
        break;
    }
    case Format::R_DATA:
        result = Read_R_Data_File(nullptr, path.c_str(), 0);
        break;
    case Format::XLSX:
    {
        char buffer[XLSX_PATH_SIZE] = {};
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        result = q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 0);
        break;
    }
    case Format::XLS:
        result = Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 0);
        break;
    case Format::UNKNOWN:
        break;
    }
    return result == 1 ? Get_Current_Sheet() : nullptr;
}

bool Write(Sheet* sheet, const std::string& path)
{
    switch (Format_Of(path))
    {
    case Format::CSV:
        return Save_Sheet_As_Text(sheet, path.c_str(), 1) == 1;
    case Format::R_DATA:
        return Write_R_Data_File(sheet, path.c_str(), 1, 0) == 1;
    case Format::XLSX:
    {
        char buffer[1024] = {};
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        return Write_Xlsx_File(sheet->book, buffer, sizeof buffer, 0, 0, 0) == 1;
    }
    case Format::XLS:
    {
        Get_Spreadsheet_Options()->xls_version = 7; // the Excel 97 workbook the extension names
        std::string target = path;
        return Write_XLS_File(sheet, target, 1, 0, 0, 0) == 1;
    }
    case Format::UNKNOWN:
        break;
    }
    return false;
}

// A vector sheet of `rows` rows and `columns` columns of numbers, its row index and cells made
// as the readers make them (Create_Row_Index, Column_Fill), every cell written once.
Sheet* Storage_Sheet(int32_t rows, int32_t columns)
{
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet || rows < 1 || columns < 1)
        return nullptr;
    sheet->sheet_type = SHEET_VECTOR;
    sheet->row_count = rows;
    sheet->missing_value = DEFAULT_MISSING_VALUE;
    if (!Create_Row_Index(sheet))
        return nullptr;
    for (int32_t j = 0; j < columns; ++j)
    {
        const std::string name = "C" + std::to_string(j + 1);
        Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name.c_str(), 0);
        Column_Fill fill;
        if (!column || !fill.Begin(column, rows))
            return nullptr;
        while (Cell_Node* node = fill.Next())
            node->value.number = 0;
        if (!fill.Finish())
            return nullptr;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    const bool trial = argc == 4 && std::strcmp(argv[1], "trial") == 0;
    const bool storage = argc == 4 && std::strcmp(argv[1], "storage") == 0;
    if (!read && !write && !trial && !storage)
    {
        std::fprintf(
            stderr,
            "usage: %s read <file> | write <out> <source> | trial <rows> <out> | storage <rows> <columns>\n",
            argv[0]);
        return 2;
    }
    Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    Sheet* sheet = nullptr;
    if (write)
        sheet = Read(argv[3]);
    else if (trial)
        sheet = Trial_Sheet(static_cast<int32_t>(std::atol(argv[2])));
    if ((write || trial) && !sheet)
    {
        std::fprintf(stderr, "the sheet to write could not be made from %s\n", argv[write ? 3 : 2]);
        return 1;
    }
    const double before_mb = Restart_Peak_Resident();
    const Processor_Times times_before = Processor_Times_Now();
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    if (read || storage)
    {
        sheet = read ? Read(argv[2])
                     : Storage_Sheet(static_cast<int32_t>(std::atol(argv[2])),
                                     static_cast<int32_t>(std::atol(argv[3])));
        done = sheet != nullptr;
    }
    else
        done = Write(sheet, write ? argv[2] : argv[3]);
    const double seconds = Seconds_Since(start);
    const Processor_Times times_after = Processor_Times_Now();
    if (!done)
    {
        std::fprintf(stderr, "the %s of %s failed\n", read ? "read" : storage ? "storage" : "write", argv[2]);
        return 1;
    }
    std::printf("seconds=%.6f peak_mb=%.1f before_mb=%.1f rows=%d columns=%d user_s=%.6f system_s=%.6f\n",
                seconds, Peak_Resident_Mb(), before_mb, sheet->row_count, sheet->column_count,
                times_after.user - times_before.user, times_after.system - times_before.system);
    return 0;
}
