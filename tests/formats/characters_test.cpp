// The one UTF-8 decoder and encoder, UTF-16 there and back, and the ASCII
// case fold.
#include "formats/characters.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vantel2lumaro {
namespace {

TEST(Characters, DecodesValidUtf8AndRefusesTheRest) {
    struct Case {
        std::string bytes;
        bool valid;
        std::size_t size;  // of the character, or of the bytes one replacement stands for
        char32_t code_point = 0;
        bool cut_short = false;
    };
    const std::vector<Case> cases = {
        {"A", true, 1, 'A'},
        {"\xc3\xa9", true, 2, 0xE9},
        {"\xe2\x82\xac", true, 3, 0x20AC},
        {"\xf0\x9f\x93\x9e", true, 4, 0x1F4DE},
        {"\xf4\x8f\xbf\xbf", true, 4, 0x10FFFF},
        {"\x80", false, 1},                   // a stray continuation byte
        {"\xc0\x80", false, 1},               // overlong NUL
        {"\xc1\xbf", false, 1},               // overlong
        {"\xe0\x80\x80", false, 1},           // overlong three-byte form
        {"\xe0\x9f\xbf", false, 1},           // overlong
        {"\xf0\x8f\xbf\xbf", false, 1},       // overlong four-byte form
        {"\xf4\x90\x80\x80", false, 1},       // past U+10FFFF
        {"\xf5\x80\x80\x80", false, 1},       // no lead byte
        {"\xed\xa0\x80", false, 1},           // a surrogate
        {"\xe2\x82x", false, 2},              // cut by another character
        {"\xe2\x82", false, 2, 0, true},      // cut by the end
        {"\xf0\x9f\x93", false, 3, 0, true},  // cut by the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Utf8Character decoded = decode_utf8(c.bytes, 0);
        EXPECT_EQ(decoded.valid, c.valid);
        EXPECT_EQ(decoded.size, c.size);
        EXPECT_EQ(decoded.cut_short, c.cut_short);
        if (c.valid) {
            EXPECT_EQ(decoded.code_point, c.code_point);
        }
    }
    // WTF-8 takes a lone surrogate as the character UTF-16 holds.
    const Utf8Character surrogate = decode_utf8("\xed\xa0\x80", 0, Surrogates::accepted);
    EXPECT_TRUE(surrogate.valid);
    EXPECT_EQ(surrogate.code_point, 0xD800u);
}

TEST(Characters, EncodingAndDecodingAgreeOnEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string bytes;
        append_utf8(bytes, c);
        const Utf8Character decoded = decode_utf8(bytes, 0);
        ASSERT_TRUE(decoded.valid) << static_cast<unsigned>(c);
        ASSERT_EQ(decoded.code_point, c);
        ASSERT_EQ(decoded.size, bytes.size());
    }
}

// Text handed on in pieces is cut only where a character ends.
TEST(Characters, WholeCharactersLength) {
    struct Case {
        std::string_view text;
        std::size_t whole;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"caf\xc3\xa9", 5},
        {"caf\xc3", 3},                // the e-acute cut after its lead
        {"\xf0\x9f\x93", 0},           // a four-byte character cut after three
        {"a\xf0\x9f\x93\x9e", 5},      // and whole
        {"a\x80", 2},                  // a stray continuation byte is no cut character
        {"a\xc3\xa9\x80\x80\x80", 6},  // nor are several
        {"\xed\xa0\x80", 3},           // a lone surrogate, as WTF-8 carries it
        {"\xed\xa0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole_characters_length(c.text), c.whole) << testing::PrintToString(std::string(c.text));
    }
}

TEST(Characters, Utf16NamesThereAndBack) {
    EXPECT_EQ(utf8_from_utf16(u"caf\u00e9", Surrogates::accepted), "caf\xc3\xa9");
    EXPECT_EQ(utf8_from_utf16(u"\U0001F4DE", Surrogates::accepted), "\xf0\x9f\x93\x9e");
    // An unpaired surrogate keeps its own three bytes in WTF-8, and is a
    // replacement character in UTF-8.
    const std::u16string lone(1, char16_t{0xD800});
    EXPECT_EQ(utf8_from_utf16(lone, Surrogates::accepted), "\xed\xa0\x80");
    EXPECT_EQ(utf8_from_utf16(lone + u"a", Surrogates::refused),
              "\xef\xbf\xbd"
              "a");
    EXPECT_EQ(utf16_from_wtf8("caf\xc3\xa9.fon"), u"caf\u00e9.fon");
    // "€€€" is 9 bytes; cut to 8, the incomplete last character is dropped.
    EXPECT_EQ(utf16_from_wtf8(std::string("\xe2\x82\xac\xe2\x82\xac\xe2\x82", 8)), u"\u20ac\u20ac");
    EXPECT_EQ(utf16_from_wtf8("\xe2\x82.pre"), u"\uFFFD.pre");
    EXPECT_EQ(utf16_from_wtf8("\xff"), u"\uFFFD");
    EXPECT_EQ(utf16_from_wtf8("\xe0\x80\x80"), u"\uFFFD\uFFFD\uFFFD") << "an overlong form is no character";

    std::mt19937 random(16);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        std::u16string name(length(random), u'a');
        for (char16_t& c : name) c = static_cast<char16_t>(unit(random));
        ASSERT_EQ(utf16_from_wtf8(utf8_from_utf16(name, Surrogates::accepted)), name);
    }
}

TEST(Characters, AsciiCaseFold) {
    EXPECT_EQ(ascii_upper('a'), 'A');
    EXPECT_EQ(ascii_upper('z'), 'Z');
    EXPECT_EQ(ascii_upper('{'), '{');
    EXPECT_EQ(ascii_upper('\xe9'), '\xe9');
    EXPECT_TRUE(equal_ignoring_ascii_case("CoM1", "com1"));
    EXPECT_FALSE(equal_ignoring_ascii_case("com1", "com2"));
    EXPECT_FALSE(equal_ignoring_ascii_case("\xc3\xa9", "\xc3\x89"));
}

}  // namespace
}  // namespace vantel2lumaro
