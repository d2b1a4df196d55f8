// Reading a version-3 single-sheet file of numeric cells: 1, 10 and 50 million cells in ten
// variates, through the whole of Read_Sheet_File (header, column records, sections). The time
// per cell must grow no faster than the file (see numeric_file_read.h for how it is measured).

#include "bench/numeric_file_read.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/model/records/spreadsheet_options.h"

namespace
{

int Save_Numeric_Sheet(Sheet* sheet, const std::string& path)
{
    Get_Spreadsheet_Options()->save_qsh_version = 3;
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    std::string target = path;
    return Save_Sheet(sheet, target, 0);
}

int Read_Numeric_Sheet_File(const std::string& path)
{
    return Read_Sheet_File(nullptr, path.c_str(), 0);
}

void Read_Numeric_Sheet(benchmark::State& state)
{
    Run_Numeric_File_Read(state, ".qsh", Save_Numeric_Sheet, Read_Numeric_Sheet_File);
}

BENCHMARK(Read_Numeric_Sheet)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(50000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace
