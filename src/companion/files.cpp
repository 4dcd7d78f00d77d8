/*
 * Maps a kind's name to its FileKind and judges a file's bytes. recognise compares the size with
 * each row's full_size and, where none fits, scans the bytes for the form of a prefix file. The
 * four sizes differ, so the order of the rows decides nothing.
 */
#include "companion/files.hpp"

#include <algorithm>

namespace vantel2lumaro::companion {

const KindInfo& info_of(FileKind kind) {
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
            // A CR LF with nothing before it counts as a line as well, so an empty header string
            // is accepted.
            ++lines;
            line_length = 0;
            ++i;
        } else if (b == '\n' || b == 0 || ++line_length > header_slot_width) {
            return false;
        }
    }
    return lines == header_slot_count && line_length == 0;
}

}  // namespace

std::optional<FileKind> recognise(Bytes file) {
    for (const KindInfo& info : file_kinds) {
        if (info.full_size != 0 && info.full_size == file.size()) return info.kind;
    }
    if (is_prefix_file(file)) return FileKind::prefix;
    return std::nullopt;
}

}  // namespace vantel2lumaro::companion
