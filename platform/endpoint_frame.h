#pragma once

// The bytes that travel on a message-endpoint connection. Every frame is a 4-byte body length
// followed by the body; numbers are little-endian. The body starts with a kind byte and an 8-byte
// sequence number:
//   post, send: message (4 bytes), wParam (8), lParam (8)
//   data:       code (8), then the bytes, as many as the length says
//   reply:      result (8), answering the send or data frame of the same sequence number
//   answer:     result (8), then bytes: a reply to a data frame that carries bytes back
// A frame whose length is 0 or above kMaxEndpointFrameBody, whose kind is unknown or whose body
// does not have its kind's size is malformed, and the reader closes the connection.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

enum class EndpointFrameKind : uint8_t
{
    Post = 1,
    Send = 2,
    Data = 3,
    Reply = 4,
    Answer = 5
};

struct EndpointFrame
{
    EndpointFrameKind kind = EndpointFrameKind::Post;
    uint64_t sequence = 0;
    uint32_t message = 0; // post and send
    int64_t wParam = 0;   // post and send
    int64_t lParam = 0;   // post and send
    uint64_t code = 0;    // data
    std::string bytes;    // data and answer
    int64_t result = 0;   // reply and answer
};

// 16 MiB: far above any message the program sends, low enough that a bad length is caught.
constexpr size_t kMaxEndpointFrameBody = size_t(16) << 20;
constexpr size_t kEndpointFrameHeader = 4;

// The largest byte count a data frame can carry.
constexpr size_t MaxEndpointDataBytes()
{
    return kMaxEndpointFrameBody - 1 - 8 - 8;
}

// The frame as bytes; empty when its data is larger than MaxEndpointDataBytes().
std::optional<std::string> EncodeEndpointFrame(const EndpointFrame& frame);

enum class FrameParseResult
{
    Incomplete, // more bytes are needed; nothing was taken
    Complete,   // `frame` holds the first frame and `consumed` its size
    Malformed   // the stream cannot be read on
};

// Reads the first frame of `buffer`. An oversized or malformed length is reported as soon as the
// header is there, without waiting for the body.
FrameParseResult ParseEndpointFrame(std::string_view buffer, EndpointFrame& frame, size_t& consumed);

} // namespace platform
