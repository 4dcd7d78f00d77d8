/*
 * Turns the bytes of DOS texts into UTF-8, and rewrites text for a terminal so that control
 * characters show as escapes or pictures instead of acting on it. decode_text does the first step
 * through the constant tables, and its result can go on to for_terminal with the same encoding, so
 * that raw text is not escaped twice. The terminal functions differ only in their settings and in
 * how they cut up the text: text_for_terminal does the work for them, one character at a time.
 * Nothing is kept between calls.
 */
#include "companion/code_pages.hpp"

#include <utility>

namespace vantel2lumaro::companion {

// Row by row as the code pages' charts show them: bytes 0x80 to 0xFF.
const UpperHalf cp437_upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 8_
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 9_
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A_
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B_
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C_
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D_
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E_
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F_
};

const UpperHalf cp850_upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 8_
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 9_
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A_
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B_
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C_
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D_
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E_
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F_
};

// Byte 0 has no picture of its own: it shows as a blank.
const std::array<char16_t, 32> dos_control_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0_
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 1_
};

// Names match exactly, in lower case: "CP437" gives nothing, and the caller decides what that
// means.
std::optional<Encoding> encoding_named(std::string_view name) {
    if (name == "cp437") return Encoding::cp437;
    if (name == "cp850") return Encoding::cp850;
    if (name == "raw") return Encoding::raw;
    return std::nullopt;
}

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Only the low eight bits are written, so callers must pass a value up to 0xFF: 0x1B gives the
// digits 1 and b, hence \x1b.
void append_escape(std::string& out, unsigned value) {
    out += "\\x";
    out += hex_digits[(value >> 4) & 0xF];
    out += hex_digits[value & 0xF];
}

}  // namespace

std::string decode_text(Bytes text, Encoding encoding) {
    std::string out;
    // This is only a starting size. A raw escape takes four characters for one byte, and the
    // string grows if need be.
    out.reserve(text.size() * 2);
    for (const Byte b : text) {
        if (encoding == Encoding::raw) {
            // Doubling the backslash keeps a text that really holds \x41 apart from the escape of
            // a byte.
            if (b == '\\') {
                out += "\\\\";
            } else if (b >= 0x20 && b < 0x7F) {
                out += static_cast<char>(b);
            } else {
                append_escape(out, b);
            }
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Whatever is neither raw nor cp437 takes the cp850 table, so a new Encoding needs its
            // own case here. The index is the byte less 0x80: byte 0x9B reads place 27, which is
            // U+00A2 in cp437 and U+00F8 in cp850.
            const UpperHalf& table = encoding == Encoding::cp437 ? cp437_upper_half : cp850_upper_half;
            append_utf8(out, table[b - 0x80]);
        }
    }
    return out;
}

namespace {

void append_unicode_escape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(c >> shift) & 0xF];
}

// These characters are invisible but change the direction in which the text around them is shown,
// so a name could look different from what it holds.
bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The character that starts at `at` and how many bytes it takes, or a length
// of 0 where the bytes there are no valid UTF-8 (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
std::pair<char32_t, std::size_t> utf8_character(std::string_view text, std::size_t at) {
    // A plain char may be signed, and a byte such as 0xE2 would then compare as negative. The read
    // of the first byte is not checked, so `at` must lie inside the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Checking the length here keeps the loop below inside the text. A first byte above 0xF4 could
    // only start a character past U+10FFFF.
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
    // The mask keeps the first byte's payload: five bits for length 2, four for 3, three for 4.
    // For E2 8C 82 it leaves 2, then the loop makes 0x8C and then 0x2302.
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length, the smallest character that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

}  // namespace

std::string text_for_terminal(std::string_view text, const TerminalText& how) {
    if (how.escaped_already) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = utf8_character(text, at);
        // Only one byte is passed over, so the next is tried as a start of its own: E2 followed by
        // 41 gives \xe2 and then A.
        if (length == 0) {
            append_escape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (c == '\\' && how.escape_backslash) {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            // Byte 0 is escaped even with the pictures on, because its picture is a blank and it
            // would pass for a space.
            if (how.dos_glyphs && c != 0) {
                append_utf8(out, c == 0x7F ? dos_glyph_127 : dos_control_glyphs[c]);
            } else {
                append_escape(out, static_cast<unsigned>(c));
            }
        } else if ((c >= 0x80 && c <= 0x9F) || is_bidi_control(c)) {
            append_unicode_escape(out, c);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

// The settings go by position: escape_backslash, dos_glyphs, escaped_already. For raw text the
// last one returns the text as it is, so dos_glyphs has no effect there.
std::string for_terminal(std::string_view decoded, bool dos_glyphs, Encoding encoding) {
    return text_for_terminal(decoded, {true, dos_glyphs, encoding == Encoding::raw});
}

std::string name_for_terminal(std::string_view name) {
    return text_for_terminal(name, {false, false, false});
}

std::string lines_for_terminal(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // TABs and line ends are cut out because text_for_terminal would escape them. They are
        // ASCII, so a cut never falls inside a valid UTF-8 character.
        std::size_t end = text.find_first_of("\t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out += text_for_terminal(text.substr(start, end - start), {false, false, false});
        if (end == text.size()) break;
        // A carriage return stays only as part of CR LF; alone it would send the cursor back to
        // overwrite the line. "a\rb\r\n" becomes a\x0db with its line end kept.
        const bool kept = text[end] != '\r' || (end + 1 < text.size() && text[end + 1] == '\n');
        if (kept) {
            out += text[end];
        } else {
            append_escape(out, '\r');
        }
        start = end + 1;
    }
    return out;
}

}  // namespace vantel2lumaro::companion
