#pragma once

// Where message endpoints live: one Unix-domain socket file per endpoint in the runtime folder,
// named from the endpoint's class name and title. Each name is written as a readable, shortened
// form followed by a hash of the whole text, so that any class name and title give a safe file
// name of bounded length, and all endpoints of one class share the start of their file names.

#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// The longest file name EndpointFileName gives.
constexpr size_t kMaxEndpointFileName = 64;

// "<class part>+<title part>.sock"; each part is up to 12 letters and digits of the text (other
// characters shown as '-'), a '-' and the 16 hexadecimal digits of a 64-bit hash of the text.
std::string EndpointFileName(std::string_view className, std::string_view title);

// The start that the file names of every endpoint of `className` share.
std::string EndpointClassPrefix(std::string_view className);

// Whether `path` fits the address of a Unix-domain socket (107 bytes and the terminator).
bool FitsSocketAddress(std::string_view path);

// The socket path of an endpoint in RuntimeFolder(). Empty when there is no runtime folder, or
// when its path is too long for a socket address: a path is never cut.
std::string EndpointPath(std::string_view className, std::string_view title);

// The socket files in the runtime folder that belong to endpoints of `className`, sorted; whether
// anything listens on them is not checked here.
std::vector<std::string> EndpointPathsOfClass(std::string_view className);

} // namespace platform
