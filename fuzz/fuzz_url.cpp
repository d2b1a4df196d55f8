// Web service addresses come from session files and TVX's command lines. The split must refuse
// what it cannot take, never read past the text or leave half-set parts.

#include "platform/http_client.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    std::string scheme = "unset", host = "unset", user = "unset", password = "unset", path = "unset",
                extra = "unset";
    std::uint16_t port = 1;
    const std::string error = platform::CrackUrl(url, &scheme, &host, &port, &user, &password, &path, &extra);
    if (!error.empty())
    {
        // A refusal changes nothing.
        if (scheme != "unset" || host != "unset" || user != "unset" || password != "unset" ||
            path != "unset" || extra != "unset" || port != 1)
            std::abort();
        return 0;
    }
    if (host.empty() || path.empty() || path[0] != '/')
        std::abort();
    platform::CrackUrl(url, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
