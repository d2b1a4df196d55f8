// The settings file is shared with another program and may be cut short or edited by hand.

#include "platform/settings_tree.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = platform::SettingsTree::Parse(text);
    if (!tree)
        return 0;
    // Whatever parses must survive a write and a read unchanged.
    const auto again = platform::SettingsTree::Parse(tree->Serialize());
    if (!again || !(*again == *tree))
        std::abort();
    return 0;
}
