/*
 * Turns frames into bytes and back without touching a socket. Encoding writes the length, kind and
 * sequence, then the fields of that kind; parsing checks the length and kind before it reads the
 * same fields at the same offsets. Both directions rest on the body sizes below, so a change to a
 * kind's layout has to be made in the constants, the size functions and both switches together.
 */
#include "platform/endpoint_frame.h"

namespace platform
{
namespace
{

constexpr size_t kBodyStart = 1 + 8; // kind and sequence
// 9 + 4 + 8 + 8 = 29 bytes, so a whole post or send frame takes 33 with its header.
constexpr size_t kMessageBody = kBodyStart + 4 + 8 + 8;
// 17 bytes, the same as kReplyBody, which is why one limit on the bytes serves both data and
// answer frames.
constexpr size_t kDataHead = kBodyStart + 8;
constexpr size_t kReplyBody = kBodyStart + 8;

// Lowest byte first: 300 in 4 bytes becomes 2C 01 00 00. Higher bytes that do not fit byteCount
// are dropped.
void PutUnsigned(std::string& out, uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller makes sure that offset + byteCount lies within the input. The cast to unsigned char
// keeps bytes from 80 up from being sign-extended, and the one to uint64_t allows shifts past 31
// bits.
uint64_t GetUnsigned(std::string_view in, size_t offset, int byteCount)
{
    uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value |= uint64_t(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return value;
}

size_t BodySize(const EndpointFrame& frame)
{
    switch (frame.kind)
    {
    case EndpointFrameKind::Post:
    case EndpointFrameKind::Send:
        return kMessageBody;
    case EndpointFrameKind::Data:
        return kDataHead + frame.bytes.size();
    case EndpointFrameKind::Reply:
        return kReplyBody;
    case EndpointFrameKind::Answer:
        return kReplyBody + frame.bytes.size();
    }
    return 0;
}

// Fixed layouts must match exactly; kinds that carry bytes need at least their head, and no bytes
// at all is valid.
bool HasKindsSize(EndpointFrameKind kind, size_t bodySize)
{
    switch (kind)
    {
    case EndpointFrameKind::Post:
    case EndpointFrameKind::Send:
        return bodySize == kMessageBody;
    case EndpointFrameKind::Data:
        return bodySize >= kDataHead;
    case EndpointFrameKind::Reply:
        return bodySize == kReplyBody;
    case EndpointFrameKind::Answer:
        return bodySize >= kReplyBody;
    }
    return false;
}

// Relies on the kinds being numbered without gaps from Post to Answer; a kind added after Answer
// needs this bound moved.
bool IsKnownKind(uint8_t kind)
{
    return kind >= uint8_t(EndpointFrameKind::Post) && kind <= uint8_t(EndpointFrameKind::Answer);
}

} // namespace

std::optional<std::string> EncodeEndpointFrame(const EndpointFrame& frame)
{
    if ((frame.kind == EndpointFrameKind::Data || frame.kind == EndpointFrameKind::Answer) &&
        frame.bytes.size() > MaxEndpointDataBytes())
        return std::nullopt;
    const size_t bodySize = BodySize(frame);
    std::string out;
    out.reserve(kEndpointFrameHeader + bodySize);
    PutUnsigned(out, bodySize, 4);
    out += static_cast<char>(frame.kind);
    PutUnsigned(out, frame.sequence, 8);
    switch (frame.kind)
    {
    case EndpointFrameKind::Post:
    case EndpointFrameKind::Send:
        PutUnsigned(out, frame.message, 4);
        // Negative values travel as two's complement: -1 is written as eight FF bytes and read
        // back as -1.
        PutUnsigned(out, static_cast<uint64_t>(frame.wParam), 8);
        PutUnsigned(out, static_cast<uint64_t>(frame.lParam), 8);
        break;
    case EndpointFrameKind::Data:
        PutUnsigned(out, frame.code, 8);
        out += frame.bytes;
        break;
    case EndpointFrameKind::Reply:
        PutUnsigned(out, static_cast<uint64_t>(frame.result), 8);
        break;
    case EndpointFrameKind::Answer:
        PutUnsigned(out, static_cast<uint64_t>(frame.result), 8);
        out += frame.bytes;
        break;
    }
    return out;
}

// frame and consumed are set for a complete frame and otherwise left as they were. Bytes after the
// first frame are ignored; the caller skips consumed bytes and calls again.
FrameParseResult ParseEndpointFrame(std::string_view buffer, EndpointFrame& frame, size_t& consumed)
{
    if (buffer.size() < kEndpointFrameHeader)
        return FrameParseResult::Incomplete;
    const size_t bodySize = static_cast<size_t>(GetUnsigned(buffer, 0, 4));
    // Lengths 1 to 8 are refused too, as they cannot hold the kind and sequence.
    if (bodySize < kBodyStart || bodySize > kMaxEndpointFrameBody)
        return FrameParseResult::Malformed;
    // The kind is judged from the fifth byte on, so a post claiming 30 bytes instead of 29 fails
    // without waiting for its body.
    if (buffer.size() >= kEndpointFrameHeader + 1)
    {
        const uint8_t kind = static_cast<uint8_t>(buffer[kEndpointFrameHeader]);
        if (!IsKnownKind(kind) || !HasKindsSize(EndpointFrameKind(kind), bodySize))
            return FrameParseResult::Malformed;
    }
    if (buffer.size() < kEndpointFrameHeader + bodySize)
        return FrameParseResult::Incomplete;

    const std::string_view body = buffer.substr(kEndpointFrameHeader, bodySize);
    EndpointFrame parsed;
    parsed.kind = EndpointFrameKind(static_cast<uint8_t>(body[0]));
    parsed.sequence = GetUnsigned(body, 1, 8);
    switch (parsed.kind)
    {
    case EndpointFrameKind::Post:
    case EndpointFrameKind::Send:
        parsed.message = static_cast<uint32_t>(GetUnsigned(body, kBodyStart, 4));
        parsed.wParam = static_cast<int64_t>(GetUnsigned(body, kBodyStart + 4, 8));
        parsed.lParam = static_cast<int64_t>(GetUnsigned(body, kBodyStart + 12, 8));
        break;
    case EndpointFrameKind::Data:
        parsed.code = GetUnsigned(body, kBodyStart, 8);
        parsed.bytes.assign(body.substr(kDataHead));
        break;
    case EndpointFrameKind::Reply:
        parsed.result = static_cast<int64_t>(GetUnsigned(body, kBodyStart, 8));
        break;
    case EndpointFrameKind::Answer:
        parsed.result = static_cast<int64_t>(GetUnsigned(body, kBodyStart, 8));
        parsed.bytes.assign(body.substr(kReplyBody));
        break;
    }
    frame = std::move(parsed);
    consumed = kEndpointFrameHeader + bodySize;
    return FrameParseResult::Complete;
}

} // namespace platform
