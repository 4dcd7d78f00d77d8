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

// Decoded text (as decode_text gives it) made safe for a terminal: control
// characters (0 to 31 and 127) as \xNN and a backslash as \\, so that an
// escape always reads back as one; with `dos_glyphs`, bytes 1 to 31 and 127
// as the pictures DOS shows for them instead. The code pages' bytes 128 to
// 255 are all printable characters.
std::string for_terminal(std::string_view decoded, bool dos_glyphs = false);

// A file name from the command line for a terminal: control characters as
// \xNN, everything else (a Windows path's backslashes too) as it is.
std::string name_for_terminal(std::string_view name);

}  // namespace vantel2lumaro::companion
