// Splitting and rebuilding DOS-style file names: drive, directory, base name
// and extension. Both the slash and the backslash separate components.
#pragma once

#include <string>
#include <string_view>

namespace vantel2lumaro {

inline constexpr std::size_t max_base_name = 8;
inline constexpr std::size_t max_extension = 4;  // the dot included

struct FileNameParts {
    std::string drive;      // "c:" or empty
    std::string directory;  // ends in a separator, or in "." or ".."
    std::string base_name;  // at most 8 characters
    std::string extension;  // at most 4 characters, dot included

    bool operator==(const FileNameParts&) const = default;
};

FileNameParts split_file_name(std::string_view name);

// `separator` is added after a directory that does not end in one; it is the
// platform's own ('/' on POSIX systems, '\\' on Windows).
std::string merge_file_name(std::string_view drive, std::string_view directory, std::string_view base_name,
                            std::string_view extension, char separator);

}  // namespace vantel2lumaro
