#pragma once

// One whole synchronous HTTP exchange through the client classes of platform/http_client.h.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{

// The user agent every exchange names.
inline constexpr std::string_view kHttpUserAgent = "Mirelta";

// Sends verb to baseAddress ("scheme://host:port") + path, followed by "?" and the query when
// the query is not empty (an empty query sends the path without "?"), with requestBody, and
// waits for the answer up to timeoutMs (-1: libcurl's own limits). Returns the first code that
// the session, the connection or the request reports (see platform/http_client.h): the HTTP
// status after a completed exchange, otherwise the failing step's code. errorText, when given,
// gets that object's text: the reason phrase, or "<step> failed - <reason>". responseBody, when
// given, gets the body only for a complete answer with status 200 and is untouched otherwise.
// cancel, when given, ends the exchange early once another thread sets it
// (CHttpRequest::SetCancelFlag).
std::int32_t HttpExchange(std::string_view baseAddress, std::string_view path, std::string_view query,
                          std::string* errorText, std::string* responseBody, std::string_view verb,
                          std::string_view requestBody, std::int32_t timeoutMs,
                          const std::atomic<bool>* cancel = nullptr);

} // namespace platform
