/*
 * Looks kinds up in the file_kinds table and builds from it the texts that tell a user which names
 * and sizes are known. recognise tries the exact sizes first and the line form of a prefix file
 * last. The messages take their sizes from the table through size_of, so a size changed there
 * changes them too.
 */
#include "companion/file_kinds.hpp"

#include <fmt/format.h>

namespace vantel2lumaro::companion {

const KindInfo& info_of(FileKind kind) {
    // The search result is dereferenced unchecked, so each FileKind needs its row in file_kinds.
    return *std::find_if(file_kinds.begin(), file_kinds.end(), [&](const KindInfo& i) { return i.kind == kind; });
}

std::optional<FileKind> kind_named(std::string_view name) {
    for (const KindInfo& info : file_kinds) {
        if (info.name == name) return info.kind;
    }
    return std::nullopt;
}

namespace {

// Ten lines, each a header string (at most 25 bytes, no NUL, CR or LF)
// followed by CR LF, and nothing else.
bool is_prefix_file(Bytes file) {
    std::size_t lines = 0;
    std::size_t line_length = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const Byte b = file[i];
        if (b == '\r') {
            if (i + 1 >= file.size() || file[i + 1] != '\n') return false;
            ++lines;
            line_length = 0;
            ++i;
        } else if (b == '\n' || b == 0 || ++line_length > header_slot_width) {
            return false;
        }
    }
    return lines == header_slot_count && line_length == 0;
}

std::size_t size_of(FileKind kind) {
    return info_of(kind).full_size;
}

}  // namespace

std::optional<FileKind> recognise(Bytes file) {
    for (const KindInfo& info : file_kinds) {
        // A full_size of 0 marks a kind with no fixed size; without the first test an empty file
        // would match it.
        if (info.full_size != 0 && info.full_size == file.size()) return info.kind;
    }
    if (is_prefix_file(file)) return FileKind::prefix;
    return std::nullopt;
}

bool may_be_short_directory(std::size_t size) {
    // Compares with the larger directory, so the full size of the smaller one passes too;
    // recognise is what tells a complete file.
    return size > 0 && size < std::max(size_of(FileKind::dir20), size_of(FileKind::dir11));
}

std::string kind_names(std::string_view separator) {
    std::string names;
    for (const KindInfo& info : file_kinds) {
        if (!names.empty()) names += separator;
        names += info.name;
    }
    return names;
}

std::string directory_sizes() {
    return fmt::format("{} bytes for 2.0, {} for 1.1b", size_of(FileKind::dir20), size_of(FileKind::dir11));
}

std::string phone_book_sizes() {
    return fmt::format("{} bytes for layout A, {} for B", size_of(FileKind::book_a), size_of(FileKind::book_b));
}

std::string unknown_kind_message(std::string_view shown_name, std::size_t size) {
    return fmt::format(
        "{}: {} bytes is no file of a known kind (a dialing directory has {} or {} bytes, a phone book {} or {}, a "
        "prefix file ten CR LF lines); read it as one with --as {}",
        shown_name, size, size_of(FileKind::dir20), size_of(FileKind::dir11), size_of(FileKind::book_a),
        size_of(FileKind::book_b), kind_names("|"));
}

}  // namespace vantel2lumaro::companion
