#include "run/file_names.hpp"

#include <algorithm>

#include "formats/characters.hpp"

namespace vantel2lumaro {

namespace {

// The text from `at` on, or `count` bytes of it, for an `at` known to lie
// within the text. Taken apart by hand: the library's substr would also
// check `at` and report it by an exception, which the converters have no
// room for.
std::string_view from(std::string_view text, std::size_t at) {
    return {text.data() + at, text.size() - at};
}

std::string_view part(std::string_view text, std::size_t at, std::size_t count) {
    return {text.data() + at, std::min(count, text.size() - at)};
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Every character as a text of its own, for a piece of a name that is one
// character which no other text holds.
constexpr std::array<char, 256> every_character = [] {
    std::array<char, 256> characters{};
    for (std::size_t c = 0; c < characters.size(); ++c) characters[c] = static_cast<char>(c);
    return characters;
}();

std::string_view character_text(char c) {
    return {&every_character[static_cast<unsigned char>(c)], 1};
}

// The bytes of the character that starts `text`: one valid sequence, or a
// byte that starts none.
std::size_t sequence_length(std::string_view text, NameEncoding encoding) {
    const Utf8Character c =
        decode_utf8(text, 0, encoding == NameEncoding::wtf8 ? Surrogates::accepted : Surrogates::refused);
    return c.valid ? c.size : 1;
}

}  // namespace

std::size_t bytes_of_characters(std::string_view text, std::size_t count, NameEncoding encoding) {
    std::size_t bytes = 0;
    for (; count > 0 && bytes < text.size(); --count) {
        bytes += static_cast<unsigned char>(text[bytes]) < 0x80 ? 1 : sequence_length(from(text, bytes), encoding);
    }
    return bytes;
}

FileNameParts split_file_name(std::string_view name, NameEncoding encoding) {
    FileNameParts parts;
    std::size_t start = 0;
    if (name.size() >= 2 && name[1] == ':') {
        parts.drive = part(name, 0, 2);
        start = 2;
    }

    std::size_t final_start = start;
    for (std::size_t i = start; i < name.size(); ++i) {
        if (is_separator(name[i])) {
            final_start = i + 1;
        }
    }
    const std::string_view final_component = from(name, final_start);

    // "." and ".." name directories; they belong to the directory part. The
    // directory is kept whole: cutting it would send an output elsewhere.
    if (final_component == "." || final_component == "..") {
        parts.directory = from(name, start);
        return parts;
    }
    parts.directory = part(name, start, final_start - start);

    const std::size_t dot = final_component.rfind('.');
    const std::string_view stem = part(final_component, 0, dot);
    if (dot != std::string_view::npos) {
        const std::string_view extension = from(final_component, dot);
        parts.extension = part(extension, 0, bytes_of_characters(extension, max_extension, encoding));
    }
    parts.base_name = part(stem, 0, bytes_of_characters(stem, max_base_name, encoding));
    return parts;
}

FileName merge_file_name(std::string_view drive, std::string_view directory, std::string_view base_name,
                         std::string_view extension, char separator) {
    FileName name;
    if (!drive.empty()) {
        name.append(part(drive, 0, 1));
        name.append(":");
    }
    if (!directory.empty()) {
        name.append(directory);
        if (!is_separator(directory.back())) {
            name.append(character_text(separator));
        }
    }
    name.append(base_name);
    name.append(extension);
    return name;
}

bool is_windows_device_name(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && !is_separator(name[start - 1])) --start;
    // A drive before the name ("x:con") is no part of it.
    if (start == 0 && name.size() >= 2 && name[1] == ':') start = 2;
    const std::string_view last = from(name, start);
    std::size_t stem = 0;
    while (stem < last.size() && last[stem] != '.' && last[stem] != ' ' && last[stem] != ':') ++stem;
    const std::string_view device = part(last, 0, stem);
    for (const std::string_view reserved : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"}) {
        if (equal_ignoring_ascii_case(device, reserved)) return true;
    }
    if (device.size() < 4) return false;
    const std::string_view port = part(device, 0, 3);
    if (!equal_ignoring_ascii_case(port, "COM") && !equal_ignoring_ascii_case(port, "LPT")) return false;
    const std::string_view number = from(device, 3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00B9" || number == "\u00B2" ||
           number == "\u00B3";
}

bool has_stream_colon(std::string_view name) {
    std::size_t drive_at = 0;
    // "\\?\C:\..." and "\\.\C:": the drive comes after the prefix; a share
    // ("\\?\UNC\...") has none.
    if (name.size() >= 4 && is_separator(name[0]) && is_separator(name[1]) && (name[2] == '?' || name[2] == '.') &&
        is_separator(name[3])) {
        drive_at = 4;
    }
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] != ':') continue;
        if (at == drive_at + 1 && is_letter(name[drive_at])) continue;
        return true;
    }
    return false;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool wildcard_matches(std::string_view pattern, std::string_view name, bool (*same)(char32_t, char32_t)) {
    // Greedy, going back only to the last star: each star is tried against
    // one more character of the name at a time.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_match = 0;
    const auto at = [](std::string_view text, std::size_t i) { return decode_utf8(text, i, Surrogates::accepted); };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_match = n;
            continue;
        }
        const Utf8Character c = at(name, n);
        if (p < pattern.size()) {
            const Utf8Character wanted = at(pattern, p);
            if (pattern[p] == '?' ||
                (wanted.valid && c.valid ? same(wanted.code_point, c.code_point)
                                         : part(pattern, p, wanted.size) == part(name, n, c.size))) {
                p += wanted.size;
                n += c.size;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        p = star;
        star_match += at(name, star_match).size;
        n = star_match;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace vantel2lumaro
