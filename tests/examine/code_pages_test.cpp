// The code-page tables against the system's own converters: glibc's iconv
// on Linux (IBM437, IBM850), MultiByteToWideChar under Windows or Wine.
#include "examine/code_pages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/characters.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace vantel2lumaro::examine {
namespace {

// The system's UTF-8 for one byte of the code page, or nothing.
std::optional<std::string> system_decoding(Byte byte, const char* iconv_name, unsigned windows_code_page) {
#ifdef _WIN32
    (void)iconv_name;
    const char in = static_cast<char>(byte);
    wchar_t wide[4] = {};
    if (::MultiByteToWideChar(windows_code_page, MB_ERR_INVALID_CHARS, &in, 1, wide, 4) != 1) return std::nullopt;
    std::string out;
    append_utf8(out, static_cast<char32_t>(wide[0]));
    return out;
#else
    (void)windows_code_page;
    const iconv_t converter = ::iconv_open("UTF-8", iconv_name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    const std::size_t done = ::iconv(converter, &in_at, &in_left, &out_at, &out_left);
    ::iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, sizeof out - out_left);
#endif
}

// Whether the system can convert from the code page at all: a C library
// that finds no conversion tables (a static build, a cross build's emulated
// system without gconv modules) cannot be compared with.
bool system_knows(const char* iconv_name, unsigned windows_code_page) {
#ifdef _WIN32
    (void)iconv_name;
    return ::IsValidCodePage(windows_code_page) != 0;
#else
    (void)windows_code_page;
    const iconv_t converter = ::iconv_open("UTF-8", iconv_name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(converter);
    return true;
#endif
}

TEST(CodePages, EveryByteAsTheSystemDecodesIt) {
    struct Case {
        Encoding encoding;
        const char* iconv_name;
        unsigned windows_code_page;
    };
    for (const Case& c : {Case{Encoding::cp437, "IBM437", 437}, Case{Encoding::cp850, "IBM850", 850}}) {
        if (!system_knows(c.iconv_name, c.windows_code_page)) {
            GTEST_SKIP() << "the system cannot convert from " << c.iconv_name << " here: nothing to compare with";
        }
        for (unsigned value = 1; value < 256; ++value) {
            const Byte byte = static_cast<Byte>(value);
            const std::optional<std::string> expected = system_decoding(byte, c.iconv_name, c.windows_code_page);
            ASSERT_TRUE(expected.has_value()) << c.iconv_name << " byte " << value;
            const Byte one[1] = {byte};
            EXPECT_EQ(decode_text(one, c.encoding), *expected) << c.iconv_name << " byte " << value;
        }
    }
}

TEST(CodePages, TheLettersPeopleWrite) {
    const Byte text_437[] = {0x43, 0x61, 0x66, 0x82, 0x20, 0xC9, 0xCD, 0xBB, 0x20, 0x9A};  // Café ╔═╗ Ü
    EXPECT_EQ(decode_text(text_437, Encoding::cp437), "Caf\u00e9 \u2554\u2550\u2557 \u00dc");
    const Byte text_850[] = {0x9D, 0xB5, 0xD0};  // Ø Á ð: letters CP437 does not have
    EXPECT_EQ(decode_text(text_850, Encoding::cp850), "\u00d8\u00c1\u00f0");
    EXPECT_EQ(decode_text(text_850, Encoding::cp437), "\u00a5\u2561\u2568");
}

TEST(CodePages, RawGivesTheBytesThemselves) {
    const Byte text[] = {'A', '\\', 0x1B, 0x82, 0xFF, '~'};
    EXPECT_EQ(decode_text(text, Encoding::raw), "A\\\\\\x1b\\x82\\xff~");
}

// Nothing that reaches a terminal can be a control character: an escape
// sequence in a name is shown, not obeyed.
TEST(CodePages, TerminalTextHasNoControlCharacters) {
    const Byte name[] = {0x1B, ']', '0', ';', 'p', 'w', 'n', 0x07, 0x1B, '[', '2', 'J', '\r', '\t', 0x7F, '\\'};
    const std::string shown = escaped_text(decode_text(name, Encoding::cp437));
    EXPECT_EQ(shown, "\\x1b]0;pwn\\x07\\x1b[2J\\x0d\\x09\\x7f\\\\");
    for (const char c : shown) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
    EXPECT_EQ(escaped_text(decode_text(name, Encoding::cp437), Encoding::cp437, true),
              "\u2190]0;pwn\u2022\u2190[2J\u266a\u25cb\u2302\\\\");
}

// Every class of character that can act on a terminal, escaped once, the
// same for texts from files and for names.
TEST(CodePages, EveryControlClassIsEscapedOnce) {
    struct Case {
        std::string title;
        std::string text;
        std::string as_text;  // a text from a file
        std::string as_name;  // a name from the command line
    };
    const std::vector<Case> cases = {
        {"C0", "a\x1b[2Jb\r", "a\\x1b[2Jb\\x0d", "a\\x1b[2Jb\\x0d"},
        {"DEL", "x\x7f", "x\\x7f", "x\\x7f"},
        {"C1, a CSI",
         "a\xc2\x9b"
         "31m",
         "a\\u009b31m", "a\\u009b31m"},
        {"bidi override", "abc\xe2\x80\xaetxt.exe", "abc\\u202etxt.exe", "abc\\u202etxt.exe"},
        {"bidi isolate and mark", "\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c", "\\u2066\\u200f\\u061c", "\\u2066\\u200f\\u061c"},
        {"invalid UTF-8", "caf\xe9 \xff\xc3", "caf\\xe9 \\xff\\xc3", "caf\\xe9 \\xff\\xc3"},
        {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80",
         "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"a backslash", "C:\\dir", "C:\\\\dir", "C:\\dir"},
        {"letters stay", "Caf\u00e9 \u2554\u2550\u2557 \u00dc", "Caf\u00e9 \u2554\u2550\u2557 \u00dc",
         "Caf\u00e9 \u2554\u2550\u2557 \u00dc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(escaped_text(c.text), c.as_text);
        EXPECT_EQ(escape_controls(c.text, {}), c.as_name);
    }
    // Raw texts are escapes already, and not escaped again.
    const Byte cafe[] = {'C', 'a', 'f', 0x82, '\\'};
    EXPECT_EQ(escaped_text(decode_text(cafe, Encoding::raw), Encoding::raw), "Caf\\x82\\\\");
    // Whole lines (a report, an export on a terminal) keep their line ends
    // and TABs, nothing else.
    EXPECT_EQ(escape_controls("a\tb\x1b\r\nc\rd\n", {.line_ends = true}), "a\tb\\x1b\r\nc\\x0dd\n");
}

}  // namespace
}  // namespace vantel2lumaro::examine

namespace vantel2lumaro::examine {
namespace {

// What import reads back: every byte through each code page and back, and
// every escape of a text from a file undone.
TEST(CodePages, EveryByteReadsBackAsItself) {
    std::vector<Byte> every(256);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<Byte>(i);
    for (const Encoding encoding : {Encoding::cp437, Encoding::cp850, Encoding::raw}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        const std::string decoded = decode_text(every, encoding);
        const Result<std::string> back = encode_text(decoded, encoding);
        ASSERT_TRUE(back) << back.why();
        EXPECT_TRUE(*back == std::string(every.begin(), every.end()));
        const Result<std::string> unescaped = unescape_text(escaped_text(decoded, Encoding::cp437));
        ASSERT_TRUE(unescaped) << unescaped.why();
        EXPECT_EQ(*unescaped, decoded);
    }
    EXPECT_EQ(*unescape_text("\\u202e\\x1b\\\\"), "\xE2\x80\xAE\x1b\\");
    EXPECT_EQ(encode_text("\xE2\x82\xAC", Encoding::cp437).why(), "holds U+20AC, which no byte of cp437 stands for");
    EXPECT_EQ(encode_text("\xC3\xA9", Encoding::raw).why(),
              "holds a character that is no printable ASCII; raw bytes are written as \\xNN");
    EXPECT_EQ(unescape_text("a\\").why(), "a backslash at character 2 starts no escape (\\\\ is a backslash)");
    EXPECT_EQ(unescape_text("\\x4").why(), "a backslash at character 1 starts no escape (\\\\ is a backslash)");
}

}  // namespace
}  // namespace vantel2lumaro::examine
