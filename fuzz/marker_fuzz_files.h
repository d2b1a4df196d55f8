#pragma once

// The marker file checks that read two files take the fuzz input split at its first zero byte:
// the first file before it, the second after it (empty when there is none).

#include <cstdint>
#include <string_view>
#include <utility>

namespace marker_fuzz
{

inline std::pair<std::string_view, std::string_view> Split(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    if (zero == std::string_view::npos)
        return {all, std::string_view()};
    return {all.substr(0, zero), all.substr(zero + 1)};
}

} // namespace marker_fuzz
