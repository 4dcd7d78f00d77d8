// Splitting and rebuilding DOS-style file names: drive, directory, base name
// and extension. Both the slash and the backslash separate components. The
// cuts of the base name and the extension count characters, not bytes, so a
// cut never ends inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantel2lumaro {

inline constexpr std::size_t max_base_name = 8;  // characters
inline constexpr std::size_t max_extension = 4;  // characters, the dot included

// How the bytes of a name make characters. In UTF-8, a character is one valid
// UTF-8 sequence and any other byte counts as a character of its own. WTF-8
// (a UTF-16 name carried as bytes, as on Windows) also takes a lone surrogate
// as one character, as UTF-16 holds it.
enum class NameEncoding { utf8, wtf8 };

// The number of bytes that the first `count` characters of `text` take.
std::size_t bytes_of_characters(std::string_view text, std::size_t count, NameEncoding encoding);

struct FileNameParts {
    std::string drive;      // "c:" or empty
    std::string directory;  // ends in a separator, or in "." or ".."
    std::string base_name;  // at most 8 characters
    std::string extension;  // at most 4 characters, dot included

    bool operator==(const FileNameParts&) const = default;
};

// Every byte of the name counts, leading spaces included.
FileNameParts split_file_name(std::string_view name, NameEncoding encoding = NameEncoding::utf8);

// `separator` is added after a directory that does not end in one; it is the
// platform's own ('/' on POSIX systems, '\\' on Windows).
std::string merge_file_name(std::string_view drive, std::string_view directory, std::string_view base_name,
                            std::string_view extension, char separator);

}  // namespace vantel2lumaro
