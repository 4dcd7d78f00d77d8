// Characters: one UTF-8 decoder and one encoder for every place that turns
// bytes into characters or back (the cuts of a file name, Windows' wide
// names, the page's texts, the code pages' texts, what reaches a terminal),
// UTF-16 to and from them, and the one ASCII case fold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantel2lumaro {

// One character read from UTF-8. Where the bytes are a character, `valid`
// is set and `size` is its length. Where they are none (a stray
// continuation byte, an overlong form, a code point past U+10FFFF, a
// surrogate unless asked for, a sequence cut short), `size` is the length of
// the longest start of a sequence there (at least 1: the bytes that one
// replacement character stands for), and `cut_short` tells whether it was
// the end of the text that cut it.
struct Utf8Character {
    char32_t code_point = 0;
    std::size_t size = 1;
    bool valid = false;
    bool cut_short = false;
};

// Whether a lone surrogate (U+D800 to U+DFFF, as ED A0 80 to ED BF BF) counts
// as a character: never in UTF-8; in WTF-8, which carries a UTF-16 name that
// holds one (Windows), it does.
enum class Surrogates { refused, accepted };

// The character that starts at `at`, which lies within the text.
constexpr Utf8Character decode_utf8(std::string_view text, std::size_t at,
                                    Surrogates surrogates = Surrogates::refused) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true, false};
    // The length each lead starts, and the range the second byte must lie in
    // after it: this is what excludes overlong forms, surrogates and code
    // points past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED && surrogates == Surrogates::refused) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    char32_t c = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return {0, i, false, true};
        const unsigned char next = byte(at + i);
        const bool in_range = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!in_range) return {0, i, false, false};
        c = (c << 6) | (next & 0x3Fu);
    }
    return {c, length, true, false};
}

// Appends the UTF-8 form of `c` (WTF-8 for a lone surrogate).
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-16 form of `c` in `out`, which has room for two units; how many
// units it takes.
constexpr std::size_t encode_utf16(char32_t c, char16_t* out) {
    if (c < 0x10000) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 | (c >> 10));
    out[1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    return 2;
}

// The length of the longest start of `text` that ends where a character
// ends: a sequence that the end of the text cuts short is left out, so that
// text handed on in pieces never splits a character between two of them.
constexpr std::size_t whole_characters_length(std::string_view text) {
    // A character takes at most four bytes: its lead is among the last four.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const std::size_t at = text.size() - back;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            return decode_utf8(text, at, Surrogates::accepted).cut_short ? at : text.size();
        }
    }
    return text.size();
}

// UTF-16 (Windows' names, the page's texts) as UTF-8. A lone surrogate keeps
// its own three bytes where surrogates are accepted (WTF-8, which takes a
// Windows name there and back unchanged) and becomes U+FFFD where they are
// refused.
std::string utf8_from_utf16(std::u16string_view text, Surrogates surrogates);

// WTF-8 (or UTF-8) as UTF-16. A sequence cut short at the very end of the
// text (a base name cut inside a character) is dropped; anything else that
// is no character stands as one U+FFFD.
std::u16string utf16_from_wtf8(std::string_view text);

// 'a' to 'z' as upper case; every other byte as it is.
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two texts are equal but for the case of ASCII letters.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

}  // namespace vantel2lumaro
