// Byte buffers and the two kinds of helper that work on them. Little-endian
// access: every multi-byte number in the dialing directory and the phone
// books is little-endian, and the read_le and write_le helpers are the only
// place that knows it, so no buffer is ever cast to a struct. Word scanning:
// the entry path finds the ends of texts, copies them and tests entries for
// zero eight bytes at a time (find_zero_byte, copy_short, all_zero);
// find_zero_byte reads the words as little-endian ones where the machine is
// little-endian and calls memchr elsewhere.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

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

constexpr std::uint64_t read_le64(Bytes bytes, std::size_t offset) {
    std::uint64_t value = 0;
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes.subspan(offset, 8).data(), 8);
        return value;
    }
    for (std::size_t i = 8; i-- > 0;) value = (value << 8) | bytes[offset + i];
    return value;
}

constexpr void write_le32(MutableBytes bytes, std::size_t offset, std::uint32_t value) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        // The value's own bytes are already in order: one store.
        std::memcpy(bytes.subspan(offset, 4).data(), &value, 4);
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<Byte>((value >> (8 * i)) & 0xFFu);
    }
}

// A little-endian number of 1, 2 or 4 bytes: what the fields of the
// formats hold.
constexpr void write_le(MutableBytes bytes, std::size_t offset, std::size_t size, std::uint32_t value) {
    if (size == 4) {
        write_le32(bytes, offset, value);
    } else if (size == 2) {
        write_le16(bytes, offset, static_cast<std::uint16_t>(value));
    } else {
        bytes[offset] = static_cast<Byte>(value);
    }
}

// The bytes of `source` from `offset` into `buffer`, zero where `source`
// ends: how every reader here takes a file shorter than its format.
inline void copy_zero_padded(Bytes source, std::size_t offset, MutableBytes buffer) {
    const std::size_t available = offset < source.size() ? std::min(buffer.size(), source.size() - offset) : 0;
    if (available > 0) std::memcpy(buffer.data(), source.data() + offset, available);
    std::memset(buffer.data() + available, 0, buffer.size() - available);
}

// The eight bytes at `at` as one word, in the machine's own byte order.
inline std::uint64_t load_word(const Byte* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The place of the first zero byte among the `size` bytes at `bytes`, or
// `size` when there is none. Texts here are at most a few words long, so
// eight bytes are tested at a time, inline, instead of calling the library.
inline std::size_t find_zero_byte(const Byte* bytes, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        // The lowest byte flagged by this test is the first zero byte; bytes
        // above it may be flagged too, and are never looked at.
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        const auto zero_flags = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            if (const std::uint64_t flags = zero_flags(load_word(bytes + at)); flags != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
            }
        }
        if (at == size) return size;
        if (at + 1 == size) return bytes[at] == 0 ? at : size;  // one byte left: the 9- and 25-byte slots
        if (size >= 8) {
            // The rest as the last eight bytes: those it shares with the word
            // before were searched already and hold no zero.
            const std::size_t last = size - 8;
            const std::uint64_t flags = zero_flags(load_word(bytes + last));
            return flags != 0 ? last + static_cast<std::size_t>(std::countr_zero(flags)) / 8 : size;
        }
        while (at < size && bytes[at] != 0) ++at;
        return at;
    } else {
        const void* const zero = std::memchr(bytes, 0, size);
        return zero == nullptr ? size : static_cast<std::size_t>(static_cast<const Byte*>(zero) - bytes);
    }
}

// Copies `size` bytes (texts here: at most 32) in a few whole moves that
// may overlap each other, never a byte outside the range.
inline void copy_short(Byte* to, const Byte* from, std::size_t size) {
    for (; size > 32; size -= 32, to += 32, from += 32) std::memcpy(to, from, 32);
    if (size >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

// True when every byte is zero; eight bytes at a time, the last eight
// overlapping the word before where the size is no multiple of eight.
inline bool all_zero(Bytes bytes) {
    if (bytes.size() < 8) {
        return std::all_of(bytes.begin(), bytes.end(), [](Byte b) { return b == 0; });
    }
    // Bytes that are not all zero most often show it in their first word.
    if (load_word(bytes.data()) != 0) {
        return false;
    }
    std::uint64_t any = load_word(bytes.data() + bytes.size() - 8);
    for (std::size_t at = 8; at + 8 <= bytes.size(); at += 8) any |= load_word(bytes.data() + at);
    return any == 0;
}

}  // namespace vantel2lumaro
