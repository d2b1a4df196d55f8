// The header of a MapQTL locus file: at most 20 bounded lines, and a population is only ever one
// of the known types.

#include "core/qtl_population.h"
#include "fuzz/marker_fuzz_files.h"
#include "runs/marker_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string locusFile =
        marker_fuzz::WriteFile("pop.loc", std::string_view(reinterpret_cast<const char*>(data), size));
    CQTLPopulation population;
    long loci = 0;
    long individuals = 0;
    const int result = ReadMapQtlLocusHeader(locusFile, loci, individuals, population);
    if (result != kLocusHeaderUnreadable && result != kLocusHeaderRead && result != kLocusHeaderHaploid)
        __builtin_trap();
    if (population.GetType() < CQTLPopulation::eNotSet || population.GetType() > CQTLPopulation::eAMP)
        __builtin_trap();
    return 0;
}
