// A Flapjack map file and genotype file (split at the first zero byte) from the user's disk:
// every name is bounded and a check answers pass or fail without reading past the files.

#include "fuzz/marker_fuzz_files.h"
#include "runs/marker_file_checks.h"
#include "sheet/model/storage/byte_source.h"

namespace
{
class QuietMessages : public IMarkerCheckMessages
{
public:
    void Show(const std::string& text, int kind, bool) override
    {
        if (text.empty() || (kind != kMarkerCheckInformation && kind != kMarkerCheckError))
            __builtin_trap();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [map, genotypes] = marker_fuzz::Split(data, size);
    QuietMessages messages;
    for (const char separator : {'\t', ',', ' '})
    {
        Memory_Byte_Source mapBytes(map.data(), map.size());
        Memory_Byte_Source genotypeBytes(genotypes.data(), genotypes.size());
        CheckFlapjackFiles(genotypeBytes, mapBytes, messages, separator);
    }
    return 0;
}
