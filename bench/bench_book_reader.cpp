// Reading a book of numeric cells: 1, 10 and 50 million cells in ten variates, through the
// whole of Read_Book (header, records, value chains). The time per cell must stay flat as the
// book grows, and the memory the read takes must stay within 1.5 times the 24 bytes of a
// numeric cell's node (see numeric_file_read.h for how it is measured).

#include "bench/numeric_file_read.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/records/sheet_record.h"

namespace
{

int Save_Numeric_Book(Sheet* sheet, const std::string& path)
{
    std::string target = path;
    Internal_Save_Scope quiet;
    return Save_Book(sheet->book, target, 0, nullptr, 0, 0);
}

int Read_Numeric_Book_File(const std::string& path)
{
    return Read_Book(path.c_str(), nullptr, 0);
}

void Read_Numeric_Book(benchmark::State& state)
{
    Run_Numeric_File_Read(state, ".qwb", Save_Numeric_Book, Read_Numeric_Book_File);
}

BENCHMARK(Read_Numeric_Book)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(50000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace
