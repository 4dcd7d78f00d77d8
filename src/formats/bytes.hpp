// Little-endian access to byte buffers. Every multi-byte number in the
// dialing directory and the phone books is little-endian; these helpers are
// the only place that knows it, so no buffer is ever cast to a struct.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vantel2lumaro {

using Byte = std::uint8_t;
using Bytes = std::span<const Byte>;
using MutableBytes = std::span<Byte>;

constexpr std::uint16_t read_le16(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

constexpr void write_le16(MutableBytes bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<Byte>(value & 0xFFu);
    bytes[offset + 1] = static_cast<Byte>(value >> 8);
}

constexpr std::uint32_t read_le32(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16)) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

constexpr void write_le32(MutableBytes bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<Byte>((value >> (8 * i)) & 0xFFu);
    }
}

// The bytes of `source` from `offset` into `buffer`, zero where `source`
// ends: how every reader here takes a file shorter than its format.
inline void copy_zero_padded(Bytes source, std::size_t offset, MutableBytes buffer) {
    const std::size_t available = offset < source.size() ? std::min(buffer.size(), source.size() - offset) : 0;
    if (available > 0) std::memcpy(buffer.data(), source.data() + offset, available);
    std::memset(buffer.data() + available, 0, buffer.size() - available);
}

// True when every byte is zero; eight bytes at a time.
inline bool all_zero(Bytes bytes) {
    std::uint64_t any = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        any |= word;
    }
    for (; at < bytes.size(); ++at) any |= bytes[at];
    return any == 0;
}

}  // namespace vantel2lumaro
