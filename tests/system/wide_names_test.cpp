/*
 * Tests the conversion of names between UTF-16 and WTF-8, first on known pairs, then on random
 * names there and back, then on bytes that form no whole character.
 */
#include "system/wide_names.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vantel2lumaro {
namespace {

TEST(WideNames, KnownNames) {
    EXPECT_EQ(wtf8_from_utf16(u"lumaro.fon"), "lumaro.fon");
    EXPECT_EQ(wtf8_from_utf16(u"caf\u00e9"), "caf\xc3\xa9");
    EXPECT_EQ(wtf8_from_utf16(u"\u20ac"), "\xe2\x82\xac");
    EXPECT_EQ(wtf8_from_utf16(u"\U0001F4DE"), "\xf0\x9f\x93\x9e");
    // An unpaired surrogate keeps its own three bytes.
    EXPECT_EQ(wtf8_from_utf16(std::u16string(1, char16_t{0xD800})), "\xed\xa0\x80");
    EXPECT_EQ(utf16_from_wtf8("caf\xc3\xa9.fon"), u"caf\u00e9.fon");
}

// Units are drawn from 1 to 0xFFFF, so unpaired surrogates occur and NUL does not; a length of 0
// tests the empty name.
TEST(WideNames, EveryUtf16NameComesBackUnchanged) {
    std::mt19937 random(16);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        std::u16string name(length(random), u'a');
        for (char16_t& c : name) c = static_cast<char16_t>(unit(random));
        ASSERT_EQ(utf16_from_wtf8(wtf8_from_utf16(name)), name);
    }
}

TEST(WideNames, NamesCutInsideACharacter) {
    // "€€€" is 9 bytes; cut to 8, the incomplete last character is dropped.
    EXPECT_EQ(utf16_from_wtf8(std::string("\xe2\x82\xac\xe2\x82\xac\xe2\x82", 8)), u"\u20ac\u20ac");
    // An incomplete character is dropped only at the end; before other text, or for a byte that
    // starts no character, U+FFFD replaces it.
    EXPECT_EQ(utf16_from_wtf8("\xe2\x82.pre"), u"\uFFFD.pre");
    EXPECT_EQ(utf16_from_wtf8("\xff"), u"\uFFFD");
}

}  // namespace
}  // namespace vantel2lumaro
