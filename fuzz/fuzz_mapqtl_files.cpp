// A MapQTL locus file and map file (split at the first zero byte): the header counts, the codes
// of loci over several lines and the phase groups are read within bounds whatever they say.

#include "fuzz/marker_fuzz_files.h"
#include "runs/marker_file_checks.h"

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
    const std::string locusFile = marker_fuzz::WriteFile("pop.loc", locus);
    const std::string mapFile = marker_fuzz::WriteFile("pop.map", map);
    QuietMessages messages;
    bool names = false;
    CheckMapQtlFiles(locusFile, mapFile, messages, names);
    return 0;
}
