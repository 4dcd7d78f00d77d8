#include "run/file_names.hpp"

namespace vantel2lumaro {

namespace {
bool is_separator(char c) {
    return c == '/' || c == '\\';
}
}  // namespace

FileNameParts split_file_name(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string_view::npos ? std::string_view{} : name.substr(first);

    FileNameParts parts;
    std::size_t start = 0;
    if (name.size() >= 2 && name[1] == ':') {
        parts.drive = std::string(name.substr(0, 2));
        start = 2;
    }

    std::size_t final_start = start;
    for (std::size_t i = start; i < name.size(); ++i) {
        if (is_separator(name[i])) {
            final_start = i + 1;
        }
    }
    const std::string_view final_component = name.substr(final_start);

    // "." and ".." name directories; they belong to the directory part. The
    // directory is kept whole: cutting it would send an output elsewhere.
    if (final_component == "." || final_component == "..") {
        parts.directory = std::string(name.substr(start));
        return parts;
    }
    parts.directory = std::string(name.substr(start, final_start - start));

    const std::size_t dot = final_component.rfind('.');
    const std::string_view stem = final_component.substr(0, dot);
    if (dot != std::string_view::npos) {
        parts.extension = std::string(final_component.substr(dot, max_extension));
    }
    parts.base_name = std::string(stem.substr(0, max_base_name));
    return parts;
}

std::string merge_file_name(std::string_view drive, std::string_view directory, std::string_view base_name,
                            std::string_view extension, char separator) {
    std::string name;
    if (!drive.empty()) {
        name += drive.front();
        name += ':';
    }
    if (!directory.empty()) {
        name += directory;
        if (!is_separator(directory.back())) {
            name += separator;
        }
    }
    name += base_name;
    name += extension;
    return name;
}

}  // namespace vantel2lumaro
