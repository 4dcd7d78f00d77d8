// Builds dialing-directory bytes for tests. The offsets here are written out
// from the format's tables, independently of the code under test, so that a
// wrong offset in the code shows up as a failing test.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/directory.hpp"

namespace vantel2lumaro::test {

using ByteVector = std::vector<Byte>;

struct EntryFields {
    std::string name{};
    std::string number{};
    std::uint16_t baud = 0;
    std::uint8_t parity = 0;
    std::uint8_t data_bits = 0;
    std::uint8_t stop_bits = 0;
    std::uint8_t duplex = 0;
    std::string short_text_1{};
    std::string date{};
    std::uint16_t carried_word = 0;
    std::uint8_t protocol = 0;
    std::uint8_t class_code = 0;
    std::string long_text{};     // 2.0 only
    std::string short_text_2{};  // 2.0 only
    std::uint8_t selector = 0;   // 2.0 only
};

// Texts are copied into their slots as they are; a text as long as its slot
// leaves the slot without a NUL.
ByteVector make_entry(EntryVersion version, const EntryFields& fields);

ByteVector make_header(const std::array<std::string, 10>& strings);

// Header followed by the entries given; nothing more.
ByteVector make_directory(const ByteVector& header, const std::vector<ByteVector>& entries);

ByteVector random_bytes(std::mt19937& random, std::size_t size);

// A full directory of 200 entries with varied, plausible fields: every table
// code, dates of every kind, texts of every length up to and past their slot.
ByteVector varied_directory(EntryVersion version, std::uint32_t seed);

std::string to_string(const ByteVector& bytes);
ByteVector to_bytes(const std::string& text);

}  // namespace vantel2lumaro::test
