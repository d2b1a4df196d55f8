// The missing-trait file is written by the R import from the user's data: every line is read
// in bounded pieces and only a quoted name removes a trait. The text is read from memory, so
// that the fuzzer's time goes to the reader rather than to making projects and files.

#include "runs/missing_trait_check.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    DropMissingTraits(ReadMissingTraitNames(text));
    return 0;
}
