/*
 * Converts whole texts between UTF-16 and UTF-8 one character at a time, leaving the byte patterns
 * to the header's decoder and encoders; malformed input never stops either direction.
 */
#include "formats/characters.hpp"

namespace vantel2lumaro {

namespace {

constexpr bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf16(std::u16string& out, char32_t c) {
    char16_t units[2];
    out.append(units, encode_utf16(c, units));
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text, Surrogates surrogates) {
    std::string out;
    // A lower bound: each unit yields at least one byte, and text beyond ASCII grows past it.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if ((is_high_surrogate(c) || is_low_surrogate(c)) && surrogates == Surrogates::refused) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_wtf8(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Character c = decode_utf8(text, i, Surrogates::accepted);
        if (c.valid) {
            append_utf16(out, c.code_point);
        } else if (!c.cut_short) {
            out += u'\uFFFD';
        }
        // At least 1 even for invalid bytes, so the loop advances; a byte that broke a sequence is
        // decoded afresh: E2 41 gives U+FFFD, then 'A'.
        i += c.size;
    }
    return out;
}

}  // namespace vantel2lumaro
