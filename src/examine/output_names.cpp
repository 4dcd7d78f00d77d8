#include "examine/output_names.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "formats/characters.hpp"
#include "run/run.hpp"

namespace vantel2lumaro::examine {

namespace {

// The folder as the start of a name inside it: the system's separator
// added unless the folder ends in it already, and on Windows a bare drive
// ("Z:", that drive's current folder) kept as it is.
std::string inside(const std::string& folder, char separator) {
    // A backslash after "Z:" would turn the drive's current folder into its root.
    const bool bare_drive = separator == '\\' && folder.size() == 2 && folder[1] == ':';
    // The test for empty comes first because back() needs at least one character, and an added
    // separator would turn an empty folder into the root.
    if (folder.empty() || folder.back() == separator || bare_drive) return folder;
    return folder + separator;
}

}  // namespace

// The names a converter's run gives its outputs for the phone-book name
// `book`, with the folder they share (`folder_part`, as the names begin).
OutputNames converters_names(const std::string& book, std::size_t folder_part_size, char separator,
                             NameEncoding encoding) {
    const std::array<std::string_view, 2> arguments = {default_input_name, book};
    const RunNames names = derive_names({"vantel2lumaro", arguments}, separator, encoding);
    OutputNames result{names.phone_book.str(), names.prefix_file.str(), "", "", ""};
    const std::string folder_part = book.substr(0, folder_part_size);
    result.phone_book_leaf = result.phone_book.substr(folder_part.size());
    result.prefix_file_leaf = result.prefix_file.substr(folder_part.size());
    // A bare drive ("Z:") names that drive's current folder, which "Z:."
    // opens.
    result.folder = folder_part.empty()         ? std::string(".")
                    : folder_part.back() == ':' ? folder_part + "."
                                                : folder_part;
    return result;
}

std::optional<OutputNames> output_names(const std::string& input, const std::string& folder, char separator,
                                        NameEncoding encoding) {
    const FileNameParts parts = split_file_name(input, encoding);
    if (parts.base_name.empty()) return std::nullopt;
    const std::string folder_part =
        folder.empty() ? std::string(parts.drive) + std::string(parts.directory) : inside(folder, separator);
    const std::string book = folder_part + std::string(parts.base_name) + ".fon";
    OutputNames result = converters_names(book, folder_part.size(), separator, encoding);
    const std::size_t stem = result.phone_book.size() - 4;  // without ".fon"
    if (result.prefix_file.size() != result.phone_book.size() ||
        result.prefix_file.compare(0, stem, book, 0, stem) != 0) {
        return std::nullopt;
    }
    return result;
}

std::optional<OutputNames> names_of_phone_book(const std::string& phone_book, char separator, NameEncoding encoding) {
    const FileNameParts parts = split_file_name(phone_book, encoding);
    if (parts.base_name.empty()) return std::nullopt;
    return converters_names(phone_book, parts.drive.size() + parts.directory.size(), separator, encoding);
}

namespace {

// Unicode's format characters (category Cf), which show as nothing: the
// bidirectional controls, the zero-width marks and the rest.
constexpr std::array<std::pair<char32_t, char32_t>, 14> format_characters = {{
    {0x00AD, 0x00AD},
    {0x0600, 0x0605},
    {0x061C, 0x061C},
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x180E, 0x180E},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0x1D173, 0x1D17A},
    {0xE0001, 0xE007F},
}};

// Both ends of a range belong to it, so a single character is listed as a range that starts and
// ends with it.
bool is_format_character(char32_t c) {
    return std::any_of(format_characters.begin(), format_characters.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Pads to at least four hexadecimal digits: 0x7F gives "U+007F". Even eight digits need only 11
// bytes with the prefix and the final zero, so 16 are enough.
std::string code_point_name(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The lower-case letter of an upper-case one, for the scripts whose letters
// a name is likely to hold; any other character as it is.
char32_t folded(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
    if (c == 0x178) return 0xFF;                               // Ÿ
    // Capital and small letter are neighbours here, but the capital is the even code in some runs
    // and the odd one in others: 0x100 becomes 0x101, while 0x139 becomes 0x13A.
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;  // Latin Extended-A, in pairs
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    // 0x3A2 is a gap in the Greek capitals, with no letter to fold.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

// The checks run in order and the first that applies gives the answer, so front() and back() are
// reached only with a name that is not empty. The limit of 255 counts bytes, not characters.
std::optional<std::string> why_a_download_changes(std::string_view name) {
    if (name.empty()) return std::string("a download needs a name");
    if (name.size() > 255) return std::string("a download's name has at most 255 bytes");
    if (name.front() == ' ' || name.back() == ' ') {
        return std::string(name.front() == ' ' ? "a download's name cannot begin with a space"
                                               : "a download's name cannot end with a space");
    }
    if (name.front() == '.' || name.back() == '.') {
        return std::string(name.front() == '.' ? "a download's name cannot begin with a dot"
                                               : "a download's name cannot end with a dot");
    }
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character c = decode_utf8(name, at);
        if (!c.valid) return std::string("a download's name is text: it holds a byte that is no character");
        const char32_t point = c.code_point;
        if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F)) {
            return "a download's name cannot hold a control character (" + code_point_name(point) + ")";
        }
        // The range test must come before the cast: U+013A cut down to one byte is 0x3A, a colon,
        // and a harmless letter would be refused.
        if (point < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(point)) != std::string_view::npos) {
            return fmt::format("a download's name cannot hold {}", static_cast<char>(point));
        }
        if (is_format_character(point)) {
            return "a download's name cannot hold an invisible format character (" + code_point_name(point) + ")";
        }
        at += c.size;
    }
    if (is_windows_device_name(name)) return std::string("Windows keeps that name for a device");
    return std::nullopt;
}

// Bytes that are no valid UTF-8 are copied as they are, so names that differ only in such bytes
// still differ once folded.
std::string folded_name(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character c = decode_utf8(name, at);
        if (c.valid) {
            append_utf8(out, folded(c.code_point));
        } else {
            out += name.substr(at, c.size);
        }
        at += c.size;
    }
    return out;
}

}  // namespace vantel2lumaro::examine
