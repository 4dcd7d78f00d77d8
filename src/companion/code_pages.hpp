// Texts of the old DOS files as UTF-8: each byte through a code page table
// of our own, so that every system and the web build give the same text.
// What reaches a terminal is made safe: control characters and undecodable
// bytes are written as escapes, so a crafted file cannot move the cursor,
// retitle the window or send commands to the terminal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/bytes.hpp"
#include "formats/utf8.hpp"

namespace vantel2lumaro::companion {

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

// How text_for_terminal treats a text.
struct TerminalText {
    // A text from a file: a backslash as \\, so that an escape always reads
    // back as one. A name from the command line keeps its backslashes (a
    // Windows path's separators).
    bool escape_backslash = true;
    // Bytes 1 to 31 and 127 as the pictures DOS shows for them.
    bool dos_glyphs = false;
    // A text that decode_text gave with Encoding::raw: printable ASCII and
    // escapes already, shown as it is so that nothing is escaped twice.
    bool escaped_already = false;
};

// The one way any text reaches a terminal, on standard output and standard
// error alike, so that no byte of it acts on the terminal: C0 controls and
// DEL as \xNN (or DOS's pictures), C1 controls (U+0080 to U+009F, U+009B
// being a CSI) and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) as \uNNNN, and each byte that is not
// part of valid UTF-8 as \xNN. Everything is escaped once.
std::string text_for_terminal(std::string_view text, const TerminalText& how);

// A decoded text (as decode_text gives it) for a terminal.
std::string for_terminal(std::string_view decoded, bool dos_glyphs = false, Encoding encoding = Encoding::cp437);

// A file name from the command line for a terminal.
std::string name_for_terminal(std::string_view name);

// Output meant for a file (an export) shown on a terminal instead: every
// line through text_for_terminal, its line ends and TABs kept.
std::string lines_for_terminal(std::string_view text);

}  // namespace vantel2lumaro::companion
