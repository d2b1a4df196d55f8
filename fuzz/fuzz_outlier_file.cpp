// Outlier files are written by the engine or R from the user's data.

#include "pipeline/sea_pipeline.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/mirelta-fuzz-outliers-" + std::to_string(::getpid()) + ".csv";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    CSEAPipeline pipeline;
    pipeline.ReadOutlierFile(path, "Env 1", false);
    pipeline.ReadOutlierFile(path, "Env 1", true);
    pipeline.GetSortedOutliers("Env 1");
    std::remove(path.c_str());
    return 0;
}
