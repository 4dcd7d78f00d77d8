// What the tests of "nothing raw on a terminal" share: the commands to run
// on a crafted file, the usage errors to make with crafted option values,
// and the check of what reached the terminal.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vantel2lumaro::test {

// A text with a character of every class that can act on a terminal: C0
// (an OSC that retitles the window, a CSI that clears it), DEL, a C1 CSI, a
// bidi override, and bytes that are no UTF-8.
inline const std::string every_control_class =
    "\x1b]0;pwn\x07\x1b[2J\x7f\xc2\x9b"
    "31m\xe2\x80\xae\xff";

// Every command of the companion with `file` (a crafted name of a crafted
// directory) where a name or a text of the file is shown or told, as text
// and as JSON; and every kind of usage error, with the crafted text in the
// option's value or in an argument that looks like an option.
inline std::vector<std::vector<std::string>> commands_showing(const std::string& file) {
    const std::string& crafted = every_control_class;
    return {
        {"what", file, "missing" + file},
        {"what", "--json", file, "missing" + file},
        {"show", file},
        {"show", "--encoding", "raw", file},
        {"export", file},
        {"export", "--raw", file},
        {"export", "--format", "json", file},
        {"preview", file},
        {"preview", "--json", file},
        {"check", file, "book.fon"},
        {"check", file, file},
        {"check", "--json", file, file},
        {"convert", "--layout", "a", "--protocol", "x", "-o", "books", file, "missing" + file},
        {"convert", "--layout", "a", "--protocol", "x", "--json", "-o", "books", file},
        {"convert", "--layout", "a", "--protocol", file, file},
        // Usage errors.
        {"what", "--" + crafted + ".dir", file},
        {"export", "--format", crafted, file},
        {"export", "--delimiter", crafted, file},
        {"show", "--as", crafted, file},
        {"check", "--protocol", crafted, file, "book.fon"},
        {"--" + crafted},
        {crafted},
        {"export", "--help"},
        {"--help"},
    };
}

// Whether the command writes data (an export, JSON) to standard output,
// which goes into a file or a pipe as it is.
inline bool writes_data(const std::vector<std::string>& arguments) {
    return (!arguments.empty() && arguments[0] == "export") ||
           std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// "" when nothing in `text` can act on a terminal; else what and where: a
// C0 control but the line ends (LF, CR before a line end, a terminal's CR CR
// LF) and TAB, DEL, a C1 control, a bidirectional control, or bytes that are
// no UTF-8 (a stray or missing continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF). Decoded here on its own, apart
// from the program's decoder.
inline std::string raw_for_a_terminal(std::string_view text) {
    const auto at = [](std::string what, std::size_t i) { return what + " at " + std::to_string(i); };
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            const bool line_end = c == '\n' || c == '\t' ||
                                  (c == '\r' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r'));
            if (c < 0x20 && !line_end) return at("byte " + std::to_string(c), i);
            if (c == 0x7F) return at("DEL", i);
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return at("no UTF-8", i);
        char32_t point = c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return at("no UTF-8", i);
            point = (point << 6) | (byte(i + k) & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return at("no UTF-8", i);
        }
        if (point <= 0x9F) return at("a C1 control", i);
        const bool bidi = point == 0x061C || point == 0x200E || point == 0x200F ||
                          (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
        if (bidi) return at("a bidirectional control", i);
        i += length;
    }
    return "";
}

}  // namespace vantel2lumaro::test
