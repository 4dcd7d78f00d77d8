// Texts of the old DOS files as UTF-8: each byte through a code page table
// of our own, so that every system and the web build give the same text;
// and the escapes that keep a crafted text from moving the cursor,
// retitling the window or sending commands to a terminal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "examine/result.hpp"
#include "formats/bytes.hpp"

namespace vantel2lumaro::examine {

enum class Encoding { cp437, cp850, raw };

std::optional<Encoding> encoding_named(std::string_view name);

// The Unicode characters of bytes 128 to 255, as the DOS code pages hold them
// (bytes 0 to 127 are ASCII in both).
using UpperHalf = std::array<char16_t, 128>;
extern const UpperHalf cp437_upper_half;
extern const UpperHalf cp850_upper_half;
// The pictures DOS shows for bytes 0 to 31, and for 127.
extern const std::array<char16_t, 32> dos_control_glyphs;
inline constexpr char16_t dos_glyph_127 = 0x2302;  // ⌂

// The text as data, for CSV and JSON: every byte decoded, control characters
// kept as the characters they are. With `raw`, the bytes themselves: printable
// ASCII as it is, a backslash as \\, every other byte as \xNN.
std::string decode_text(Bytes text, Encoding encoding);

// The reverse of decode_text: a text (UTF-8) as the bytes of the code page,
// or why not ("U+20AC is in no byte of cp437"). With `raw`, the form that
// decode_text gives raw bytes in (printable ASCII, \\ and \xNN) read back.
Result<std::string> encode_text(std::string_view text, Encoding encoding);

// The reverse of the escapes of a text from a file (escaped_text): \\ as a
// backslash, \xNN and \uNNNN as their characters; or why not, where a
// backslash starts no escape.
Result<std::string> unescape_text(std::string_view escaped);

// The one way a text is made safe to show: every character that could act
// on a terminal becomes an escape. C0 controls and DEL as \xNN (or, asked
// for, the pictures DOS shows for bytes 1 to 31 and 127), C1 controls
// (U+0080 to U+009F, U+009B being a CSI) and the bidirectional controls
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \uNNNN,
// and each byte that is not part of valid UTF-8 as \xNN.
struct EscapeRules {
    // A backslash as \, so that an escape in the result always reads back
    // as one: for a text from a file. The program's own words and a name
    // from the command line keep theirs (a Windows path's separators).
    bool backslash = false;
    // Bytes 1 to 31 and 127 as DOS's pictures instead of \xNN.
    bool dos_glyphs = false;
    // LF, TAB and a CR right before an LF kept as they are: for whole lines
    // of text (a report, an export shown on a terminal).
    bool line_ends = false;
};
std::string escape_controls(std::string_view text, const EscapeRules& rules);
// The same, appended to `out`.
void append_escaped(std::string& out, std::string_view text, const EscapeRules& rules);

// A text from a file (as decode_text gives it) with its control characters
// as escapes and its backslashes doubled: the form that every report, the
// CSV and the page show it in. A text decoded as raw bytes is in that form
// already and stays as it is, so nothing is escaped twice.
std::string escaped_text(std::string_view decoded, Encoding encoding = Encoding::cp437, bool dos_glyphs = false);

}  // namespace vantel2lumaro::examine
