/*
 * Pins down, through tables of inputs and expected results, how single source values turn into
 * stored ones: text is cut to a cap, and numeric codes become speeds, letters or classes. Several
 * rules depend on the entry version or on a table passed in, and these are checked under both.
 * Codes past the end of a table are ordinary inputs here, with a fallback as the expected result.
 * The tests share no state, so their order does not matter.
 */
#include "formats/conversions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel2lumaro {
namespace {

// Passes pointer and size, so an empty string or one with a NUL inside keeps its exact length.
Text text_of(const std::string& s) {
    return Text(reinterpret_cast<const Byte*>(s.data()), s.size());
}

TEST(TextTransfer, CapsCutTheTextAndItsLength) {
    struct Case {
        std::size_t length;
        std::size_t cap;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {0, no_cap, 0}, {24, no_cap, 24}, {25, no_cap, 25}, {20, 19, 19}, {19, 19, 19},
        {19, 14, 14},   {14, 14, 14},     {24, 27, 24},     {25, 27, 25}, {9, no_cap, 9},
    };
    for (const Case& c : cases) {
        std::string text;
        // No case is longer than 25, so no letter repeats and a text taken from the wrong place
        // cannot compare equal.
        for (std::size_t i = 0; i < c.length; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        const LengthPrefixedText t = text_transfer(text_of(text), c.cap);
        EXPECT_EQ(t.length, c.expected) << "length " << c.length << " cap " << c.cap;
        EXPECT_EQ(std::string(t.characters.begin(), t.characters.end()), text.substr(0, c.expected));
    }
}

TEST(BaudRule, TwoPointZeroIndexesTheRateTable) {
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> cases = {
        {0, 300},   {1, 1200},  {2, 2400},   {3, 4800}, {4, 9600}, {5, 19200},
        {6, 38400}, {7, 57600}, {8, 115200}, {9, 0},    {255, 0},  {65535, 0},  // past the table: no speed
    };
    for (const auto& [index, speed] : cases) {
        EXPECT_EQ(baud_rate(index, EntryVersion::v2_0), speed) << "index " << index;
    }
}

// The version decides what the number means: 8 stays 8 here, while as a 2.0 index it gives 115200.
TEST(BaudRule, OnePointOneTakesTheSpeedItself) {
    for (const std::uint16_t speed : std::vector<std::uint16_t>{0, 8, 300, 2400, 65535}) {
        EXPECT_EQ(baud_rate(speed, EntryVersion::v1_1b), speed);
    }
}

// Code 5 is the first past the parity letters; 128 and 255 would turn negative if the code were
// handled as a signed byte. Either way the fallback is 'N', and for duplex it is 'F'.
TEST(ParityAndDuplex, CodesAndFallbacks) {
    const std::vector<std::pair<std::uint8_t, char>> parity = {
        {0, 'N'}, {1, 'O'}, {2, 'E'}, {3, 'M'}, {4, 'S'}, {5, 'N'}, {128, 'N'}, {255, 'N'},
    };
    for (const auto& [code, letter] : parity) {
        EXPECT_EQ(parity_letter(code), letter) << "parity " << int{code};
    }
    const std::vector<std::pair<std::uint8_t, char>> duplex = {{0, 'F'}, {1, 'H'}, {2, 'F'}, {255, 'F'}};
    for (const auto& [code, letter] : duplex) {
        EXPECT_EQ(duplex_letter(code), letter) << "duplex " << int{code};
    }
}

TEST(ProtocolRule, BothTablesForCodesZeroToEighteenAnd255) {
    // '-' marks a code that takes the default letter.
    //                              0123456789012345678
    const std::string wide_letters = "--O-XY-A--KG-----Z-";
    const std::string narrow_letters = "--O-XY-A--KG-------";
    // None of these three letters occurs in either table, so a default cannot pass for a table
    // letter. The position in the strings above is the code: 10 gives 'K' in both, 17 gives 'Z' in
    // the wide one only.
    for (const char default_letter : {'C', 'R', 'Q'}) {
        for (std::size_t code = 0; code <= 18; ++code) {
            const auto expect = [&](char mark) { return mark == '-' ? default_letter : mark; };
            EXPECT_EQ(protocol_letter(static_cast<std::uint8_t>(code), wide_protocol_table, default_letter),
                      expect(wide_letters[code]))
                << "wide, code " << code;
            EXPECT_EQ(protocol_letter(static_cast<std::uint8_t>(code), narrow_protocol_table, default_letter),
                      expect(narrow_letters[code]))
                << "narrow, code " << code;
        }
        EXPECT_EQ(protocol_letter(255, wide_protocol_table, default_letter), default_letter);
        EXPECT_EQ(protocol_letter(255, narrow_protocol_table, default_letter), default_letter);
    }
}

// The codes are the band ends of both tables together, so a row may be an edge in only one: from 5
// to 6 the 2.0 class goes from 2 to 1 while the 1.1b class stays 1.
TEST(ClassRule, FirstAndLastCodeOfEveryBand) {
    struct Case {
        std::uint8_t code;
        std::uint8_t class_2_0;
        std::uint8_t class_1_1b;
    };
    const std::vector<Case> cases = {
        {0, 0, 2},  {1, 2, 2},  {2, 2, 1},  {5, 2, 1},  {6, 1, 1},  {7, 1, 3},  {10, 1, 3}, {11, 3, 3},  {12, 1, 1},
        {14, 1, 1}, {15, 1, 0}, {16, 1, 1}, {24, 1, 1}, {25, 3, 1}, {30, 3, 1}, {31, 1, 1}, {128, 1, 1}, {255, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(class_of_code(c.code, class_table_2_0), c.class_2_0) << "2.0, code " << int{c.code};
        EXPECT_EQ(class_of_code(c.code, class_table_1_1b), c.class_1_1b) << "1.1b, code " << int{c.code};
    }
}

// That the bands cover every code once is a static_assert beside them.

TEST(SelectorRule, ZeroIsCOthersAreDigitsAndOnward) {
    // Past zero the character is '0' plus the selector, kept to one byte: 207 + 48 = 255, 208 + 48
    // = 256 wraps to 0, and 255 + 48 = 303 wraps to 47. A 1.1b entry gives 'C' whatever the
    // number.
    const std::vector<std::pair<std::uint8_t, Byte>> cases = {
        {0, 'C'}, {1, '1'}, {3, '3'}, {9, '9'}, {10, ':'}, {207, 255}, {208, 0}, {255, 47},
    };
    for (const auto& [selector, character] : cases) {
        EXPECT_EQ(character_of_selector(EntryVersion::v2_0, selector), character) << int{selector};
        EXPECT_EQ(character_of_selector(EntryVersion::v1_1b, selector), 'C');
    }
}

}  // namespace
}  // namespace vantel2lumaro
