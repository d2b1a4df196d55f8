// An R/qtl comma-separated file: its layout is read from the first three lines and its line
// feeds without holding any line; a count is given only with a readable answer.

#include "runs/marker_file_checks.h"
#include "sheet/model/storage/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory_Byte_Source csv(data, size);
    long count = -12345;
    const int result = CheckRqtlCsvFile(csv, count);
    if (result == kRqtlFileMalformed && count != -12345)
        __builtin_trap();
    if (result != kRqtlFileRead && result != kRqtlFileMalformed)
        __builtin_trap();
    return 0;
}
