// Outlier files are written by the engine or R from the user's data. Their text is parsed from
// memory, so that the fuzzer's time goes to the parser rather than to writing files; it sees the
// CR LF pairs that the file reader would have made LF too, a superset of what a file gives.

#include "pipeline/sea_pipeline.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CSEAPipeline pipeline;
    pipeline.ReadOutlierText(text, "Env 1", false);
    pipeline.ReadOutlierText(text, "Env 1", true);
    pipeline.GetSortedOutliers("Env 1");
    return 0;
}
