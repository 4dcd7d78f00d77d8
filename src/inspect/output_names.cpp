#include "inspect/output_names.hpp"

#include <array>
#include <string_view>

#include "run/run.hpp"

namespace vantel2lumaro::inspect {

namespace {

// The folder as the start of a name inside it: the system's separator
// added unless the folder ends in it already, and on Windows a bare drive
// ("Z:", that drive's current folder) kept as it is.
std::string inside(const std::string& folder, char separator) {
    const bool bare_drive = separator == '\\' && folder.size() == 2 && folder[1] == ':';
    if (folder.empty() || folder.back() == separator || bare_drive) return folder;
    return folder + separator;
}

}  // namespace

std::optional<OutputNames> output_names(const std::string& input, const std::string& folder, char separator,
                                        NameEncoding encoding) {
    const FileNameParts parts = split_file_name(input, encoding);
    if (parts.base_name.empty()) return std::nullopt;
    const std::string book =
        (folder.empty() ? std::string(parts.drive) + std::string(parts.directory) : inside(folder, separator)) +
        std::string(parts.base_name) + ".fon";
    const std::array<std::string_view, 2> arguments = {input, book};
    const RunNames names = derive_names({"vantel2lumaro", arguments}, separator, encoding);
    OutputNames result{names.phone_book.str(), names.prefix_file.str(), "", "", ""};
    const std::size_t stem = result.phone_book.size() - 4;  // without ".fon"
    if (result.prefix_file.size() != result.phone_book.size() ||
        result.prefix_file.compare(0, stem, book, 0, stem) != 0) {
        return std::nullopt;
    }
    const std::size_t leaf = parts.base_name.size() + 4;
    const std::string folder_part = result.phone_book.substr(0, result.phone_book.size() - leaf);
    result.phone_book_leaf = result.phone_book.substr(folder_part.size());
    result.prefix_file_leaf = result.prefix_file.substr(folder_part.size());
    // A bare drive ("Z:") names that drive's current folder, which "Z:."
    // opens.
    result.folder = folder_part.empty()         ? std::string(".")
                    : folder_part.back() == ':' ? folder_part + "."
                                                : folder_part;
    return result;
}

}  // namespace vantel2lumaro::inspect
