#pragma once

// The status codes of DDE conversations (platform/dde_client.h), numbered as the other platform's
// DDE management library numbers them, with the texts the program reports for them, and the
// transaction and format numbers both sides of a conversation share.

#include <cstdint>
#include <string_view>

namespace platform
{

enum DdeError : uint32_t
{
    DDE_NO_ERROR = 0,
    DDE_ADVISE_TIMEOUT = 0x4000,
    DDE_BUSY = 0x4001,
    DDE_DATA_TIMEOUT = 0x4002,
    DDE_NOT_INITIALIZED = 0x4003,
    DDE_USAGE = 0x4004,
    DDE_EXECUTE_TIMEOUT = 0x4005,
    DDE_INVALID_PARAMETER = 0x4006,
    DDE_LOW_MEMORY = 0x4007,
    DDE_MEMORY_ERROR = 0x4008,
    DDE_NOT_PROCESSED = 0x4009,
    DDE_NO_CONVERSATION = 0x400A,
    DDE_POKE_TIMEOUT = 0x400B,
    DDE_POST_FAILED = 0x400C,
    DDE_REENTRANCY = 0x400D,
    DDE_SERVER_DIED = 0x400E,
    DDE_SYSTEM_ERROR = 0x400F,
    DDE_UNADVISE_TIMEOUT = 0x4010,
    DDE_UNFOUND_QUEUE = 0x4011,
};

// The report text of a status code (" Advise call timed out" ...); " *Unknown Error Status*" for
// any other non-zero code and an empty text for 0.
std::string_view DdeErrorText(uint32_t code);

// Transactions.
constexpr uint32_t XTYP_ADVSTART = 0x1030;
constexpr uint32_t XTYPF_ACKREQ = 0x0008;
constexpr uint32_t XTYP_CONNECT = 0x1062;
constexpr uint32_t XTYP_REQUEST = 0x20B0;
constexpr uint32_t XTYP_ADVDATA = 0x4010;
constexpr uint32_t XTYP_EXECUTE = 0x4050;
constexpr uint32_t XTYP_POKE = 0x4090;
constexpr uint32_t XTYP_ADVSTOP = 0x8040;
constexpr uint32_t XTYP_DISCONNECT = 0x80C2;

// The acknowledgement an advise-data callback gives.
constexpr uint32_t DDE_FACK = 0x8000;

// Plain text; other formats are registered by name.
constexpr uint32_t CF_TEXT = 1;

// The number of a data format registered under `name`: the same in every process for the same
// name in any letter case, between 0xC000 and 0xFFFF; 0 for an empty name.
uint32_t RegisterDdeFormat(std::string_view name);

} // namespace platform
