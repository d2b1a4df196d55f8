/*
 * Packs a transaction as number (8 bytes), format (4), item length (4), item and data, and unpacks
 * it again. Data has no length of its own: it is whatever follows the item.
 */
#include "platform/dde_messages.h"

#include <cctype>

namespace platform
{
namespace
{

// Least significant byte first whatever the machine's own order: 0x03E1 in four bytes is E1 03 00
// 00.
void Put(std::string& out, uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Does no bounds check; the caller must have made sure that offset + byteCount bytes are there.
uint64_t Get(std::string_view in, size_t offset, int byteCount)
{
    uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value |= uint64_t(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return value;
}

constexpr size_t kHead = 8 + 4 + 4;

} // namespace

std::string EncodeDdeTransaction(const DdeTransaction& transaction)
{
    std::string out;
    out.reserve(kHead + transaction.item.size() + transaction.data.size());
    Put(out, transaction.number, 8);
    Put(out, transaction.format, 4);
    Put(out, transaction.item.size(), 4);
    out += transaction.item;
    out += transaction.data;
    return out;
}

std::optional<DdeTransaction> DecodeDdeTransaction(std::string_view bytes)
{
    if (bytes.size() < kHead)
        return std::nullopt;
    const uint64_t itemSize = Get(bytes, 12, 4);
    // Subtracting cannot wrap, since the size was checked above. With 20 bytes in all, an item
    // length of 5 is refused because only 4 remain.
    if (itemSize > bytes.size() - kHead)
        return std::nullopt;
    DdeTransaction transaction;
    transaction.number = Get(bytes, 0, 8);
    transaction.format = static_cast<uint32_t>(Get(bytes, 8, 4));
    transaction.item.assign(bytes.substr(kHead, itemSize));
    transaction.data.assign(bytes.substr(kHead + itemSize));
    return transaction;
}

std::string DdeServiceTitle(std::string_view service)
{
    std::string title(service);
    for (char& c : title)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return title;
}

} // namespace platform
