/*
 * Checks one filled entry against tables of offsets kept per layout and returns the first broken
 * rule as text. The length test comes first, because the later lookups index the entry without a
 * bounds test of their own. Then follow the bytes past the entry, the zero stretches and text
 * fields, the letters, and last the rules that only one layout has.
 */
#include "support/layout_invariants.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace vantel2lumaro::test {

namespace {

using Range = std::pair<std::size_t, std::size_t>;  // first and last byte
using Field = std::pair<std::size_t, std::size_t>;  // length byte and room

// Written out from the layouts' descriptions, not taken from the code.
constexpr std::array<Range, 3> zero_stretches_a = {{{93, 94}, {97, 99}, {101, 118}}};
constexpr std::array<Range, 7> zero_stretches_b = {
    {{28, 29}, {50, 51}, {72, 74}, {76, 78}, {81, 84}, {102, 110}, {115, 117}}};
// The field {48, 14} has its length in byte 48 and its text in bytes 49 to 62.
constexpr std::array<Field, 5> text_fields_a = {{{0, 27}, {28, 19}, {48, 14}, {71, 8}, {80, 8}}};
constexpr std::array<Field, 4> text_fields_b = {{{0, 27}, {30, 19}, {57, 12}, {87, 14}}};

struct Places {
    std::size_t size;
    std::size_t parity;
    std::size_t protocol;
    std::size_t duplex;
};
constexpr Places places_a{119, 69, 95, 96};
constexpr Places places_b{118, 56, 85, 86};

bool one_of(Byte b, std::string_view letters) {
    return letters.find(static_cast<char>(b)) != std::string_view::npos;
}

std::string at(std::string_view what, std::size_t offset) {
    return std::string(what) + " at byte " + std::to_string(offset);
}

// The sizes are template parameters because the two layouts' tables differ in length.
template <std::size_t Z, std::size_t T>
std::optional<std::string> broken(Bytes entry, const std::array<Range, Z>& zeros, const std::array<Field, T>& texts) {
    for (const auto& [first, last] : zeros) {
        for (std::size_t i = first; i <= last; ++i) {
            if (entry[i] != 0) return at("a fixed zero byte is set", i);
        }
    }
    for (const auto& [offset, room] : texts) {
        // Must come before the loop below, which would not run at all for a length above the room
        // and so would let it pass.
        if (entry[offset] > room) return at("a text is longer than its room", offset);
        // With length 5 in the field {48, 14}, bytes 54 to 62 must be zero; a full field leaves
        // nothing to check.
        for (std::size_t i = offset + 1 + entry[offset]; i <= offset + room; ++i) {
            if (entry[i] != 0) return at("a byte after a text's end is set", i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> broken_layout_invariant(Bytes entry, PhoneBookLayout layout, std::size_t index,
                                                   char default_letter) {
    const bool is_a = layout == PhoneBookLayout::a;
    const Places& places = is_a ? places_a : places_b;
    if (entry.size() < places.size) return "the entry is shorter than its layout";
    for (std::size_t i = places.size; i < entry.size(); ++i) {
        if (entry[i] != 0) return at("the fill wrote past the entry", i);
    }
    if (auto rule =
            is_a ? broken(entry, zero_stretches_a, text_fields_a) : broken(entry, zero_stretches_b, text_fields_b)) {
        return rule;
    }
    if (!one_of(entry[places.parity], "NOEMS")) return at("the parity is no letter of N, O, E, M, S", places.parity);
    if (!one_of(entry[places.duplex], "FH")) return at("the duplex is neither F nor H", places.duplex);
    // The caller's default letter is accepted beside the table's; the joined string lives until
    // the call returns, so the view into it stays valid.
    if (!one_of(entry[places.protocol], std::string("OXYAKGZ") + default_letter)) {
        return at("the protocol is neither a table letter nor the default", places.protocol);
    }
    if (is_a) {
        if (entry[100] > 3) return at("the class is above 3", 100);
    } else {
        // Index 0 must be stored as 1. Index 254 is the last that can pass, since 256 does not fit
        // in a byte.
        if (entry[75] != index + 1) return at("the entry number is not the index plus one", 75);
        if (entry[53] != 0 || entry[55] != 0) return at("the high byte of the data bits or stop bits is set", 53);
    }
    return std::nullopt;
}

}  // namespace vantel2lumaro::test
