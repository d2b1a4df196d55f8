// A MapQTL locus file and map file (split at the first zero byte): the header counts, the codes
// of loci over several lines and the phase groups are read within bounds whatever they say.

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
    const auto [locus, map] = marker_fuzz::Split(data, size);
    Memory_Byte_Source locusBytes(locus.data(), locus.size());
    Memory_Byte_Source mapBytes(map.data(), map.size());
    QuietMessages messages;
    bool names = false;
    CheckMapQtlFiles(locusBytes, mapBytes, "pop.loc", messages, names);
    return 0;
}
