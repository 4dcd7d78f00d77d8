#include "examine/code_pages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "formats/characters.hpp"

namespace vantel2lumaro::examine {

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

// The index is the byte less 0x80, and the two tables part in places: byte 0x9B, index 27, is ¢ in
// cp437 and ø here. A code point must not appear twice in a table, since encode_text takes the
// first match and the second byte would not survive a round trip.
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

// The match is exact and in lower case: "CP437" gives nothing.
std::optional<Encoding> encoding_named(std::string_view name) {
    if (name == "cp437") return Encoding::cp437;
    if (name == "cp850") return Encoding::cp850;
    if (name == "raw") return Encoding::raw;
    return std::nullopt;
}

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Writes two digits, so only the low eight bits count: 0x1B becomes \x1b. The callers pass single
// bytes or ASCII control characters.
void append_escape(std::string& out, unsigned value) {
    out += "\\x";
    out += hex_digits[(value >> 4) & 0xF];
    out += hex_digits[value & 0xF];
}

}  // namespace

std::string decode_text(Bytes text, Encoding encoding) {
    std::string out;
    // Only a starting size: characters from the upper half take two or three bytes in UTF-8.
    out.reserve(text.size() * 2);
    for (const Byte b : text) {
        if (encoding == Encoding::raw) {
            // Doubled so that a backslash stored in the file cannot be taken for the start of an
            // escape when the text is read back.
            if (b == '\\') {
                out += "\\\\";
            } else if (b >= 0x20 && b < 0x7F) {
                out += static_cast<char>(b);
            } else {
                append_escape(out, b);
            }
        } else if (b < 0x80) {
            // Control bytes pass through as they are at this stage.
            out += static_cast<char>(b);
        } else {
            const UpperHalf& table = encoding == Encoding::cp437 ? cp437_upper_half : cp850_upper_half;
            // Byte 0x80 under cp437 takes index 0, U+00C7, and is written as the two bytes C3 87.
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

// These characters show nothing themselves but change the order in which the text around them is
// displayed. Escaped, they leave the text in its stored order and can be seen.
bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Printable ASCII other than the backslash, which some rules escape.
constexpr bool is_plain_ascii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

// A carriage return is kept only in front of a line feed. Alone it would send a terminal back to
// the start of the line, where later text would overwrite what was shown.
bool kept_as_line_end(std::string_view text, std::size_t at) {
    const char c = text[at];
    return c == '\n' || c == '\t' || (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

}  // namespace

std::string escape_controls(std::string_view text, const EscapeRules& rules) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, rules);
    return out;
}

void append_escaped(std::string& out, std::string_view text, const EscapeRules& rules) {
    for (std::size_t at = 0; at < text.size();) {
        // Most of any text is printable ASCII, which stands for itself
        // whatever the rules: it is copied a run at a time.
        std::size_t run = at;
        while (run < text.size() && is_plain_ascii(static_cast<unsigned char>(text[run]))) ++run;
        out.append(text.data() + at, run - at);
        at = run;
        if (at == text.size()) break;
        const Utf8Character character = decode_utf8(text, at);
        // A byte that starts no valid character is shown by its own value, and only that byte is
        // skipped, so decoding resumes at the next one: FF followed by A gives \xffA.
        if (!character.valid) {
            append_escape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = character.code_point;
        if (c == '\\' && rules.backslash) {
            out += "\\\\";
        } else if (rules.line_ends && kept_as_line_end(text, at)) {
            out += text[at];
        } else if (c < 0x20 || c == 0x7F) {
            // Byte 0 stays an escape even with glyphs on, because its picture is a blank and would
            // look like a space. 0x7F lies outside the table of 32 and so has a glyph of its own.
            if (rules.dos_glyphs && c != 0) {
                append_utf8(out, c == 0x7F ? dos_glyph_127 : dos_control_glyphs[c]);
            } else {
                append_escape(out, static_cast<unsigned>(c));
            }
        } else if ((c >= 0x80 && c <= 0x9F) || is_bidi_control(c)) {
            append_unicode_escape(out, c);
        } else {
            out.append(text.substr(at, character.size));
        }
        at += character.size;
    }
}

namespace {

// The value of the `digits` hex digits at `at`, or nothing.
std::optional<unsigned> hex_value(std::string_view text, std::size_t at, std::size_t digits) {
    // Too few characters left counts as no value, so a truncated escape is refused by the caller.
    // Digits are accepted in either case, though the escapes written here use lower case.
    if (at + digits > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

std::string code_point_name(char32_t c) {
    return fmt::format("U+{:04X}", static_cast<unsigned>(c));
}

// A text read back as far as it goes, and why it stops, where it does.
struct ReadBack {
    std::string bytes;
    std::string why;
};

// Reads the escapes of `text` into `out`: each \\ as a backslash, each
// \xNN as `append_byte(NN)`, and with `unicode` each \uNNNN as its character
// in UTF-8; false, with why, at a backslash that starts none.
template <typename AppendByte>
bool read_escapes(std::string_view text, bool unicode, ReadBack& out, AppendByte append_byte) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out.bytes += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '\\') {
            out.bytes += '\\';
            ++at;
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == 'x') {
            if (const std::optional<unsigned> value = hex_value(text, at + 2, 2)) {
                append_byte(out.bytes, *value);
                at += 3;
                continue;
            }
        }
        if (unicode && at + 1 < text.size() && text[at + 1] == 'u') {
            if (const std::optional<unsigned> value = hex_value(text, at + 2, 4)) {
                append_utf8(out.bytes, static_cast<char32_t>(*value));
                at += 5;
                continue;
            }
        }
        out.why = fmt::format("a backslash at character {} starts no escape (\\\\ is a backslash)", at + 1);
        return false;
    }
    return true;
}

Result<std::string> as_result(ReadBack&& read) {
    if (!read.why.empty()) return Failure{std::move(read.why)};
    return std::move(read.bytes);
}

ReadBack encoded(std::string_view text, Encoding encoding) {
    ReadBack out;
    if (encoding == Encoding::raw) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c != '\\' && (byte < 0x20 || byte >= 0x7F)) {
                out.why = "holds a character that is no printable ASCII; raw bytes are written as \\xNN";
                return out;
            }
        }
        read_escapes(text, false, out, [](std::string& bytes, unsigned value) { bytes += static_cast<char>(value); });
        return out;
    }
    const UpperHalf& table = encoding == Encoding::cp437 ? cp437_upper_half : cp850_upper_half;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decode_utf8(text, at);
        if (!character.valid) {
            out.why = "is no valid UTF-8";
            return out;
        }
        const char32_t c = character.code_point;
        at += character.size;
        if (c < 0x80) {
            out.bytes += static_cast<char>(c);
            continue;
        }
        const auto in_table = std::find(table.begin(), table.end(), c);
        if (in_table == table.end()) {
            out.why = fmt::format("holds {}, which no byte of {} stands for", code_point_name(c),
                                  encoding == Encoding::cp437 ? "cp437" : "cp850");
            return out;
        }
        out.bytes += static_cast<char>(0x80 + (in_table - table.begin()));
    }
    return out;
}

}  // namespace

Result<std::string> unescape_text(std::string_view escaped) {
    ReadBack out;
    read_escapes(escaped, true, out, [](std::string& bytes, unsigned value) { append_utf8(bytes, value); });
    return as_result(std::move(out));
}

Result<std::string> encode_text(std::string_view text, Encoding encoding) {
    return as_result(encoded(text, encoding));
}

std::string escaped_text(std::string_view decoded, Encoding encoding, bool dos_glyphs) {
    // The glyph setting has no effect under raw.
    if (encoding == Encoding::raw) return std::string(decoded);
    return escape_controls(decoded, {.backslash = true, .dos_glyphs = dos_glyphs});
}

}  // namespace vantel2lumaro::examine
