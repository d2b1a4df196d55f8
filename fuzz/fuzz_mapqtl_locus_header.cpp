// The header of a MapQTL locus file: at most 20 bounded lines, and a population is only ever one
// of the known types.

#include "core/qtl_population.h"
#include "runs/marker_file_checks.h"
#include "sheet/model/storage/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory_Byte_Source locus(data, size);
    CQTLPopulation population;
    long loci = 0;
    long individuals = 0;
    const int result = ReadMapQtlLocusHeader(locus, loci, individuals, population);
    if (result != kLocusHeaderUnreadable && result != kLocusHeaderRead && result != kLocusHeaderHaploid)
        __builtin_trap();
    if (population.GetType() < CQTLPopulation::eNotSet || population.GetType() > CQTLPopulation::eAMP)
        __builtin_trap();
    return 0;
}
