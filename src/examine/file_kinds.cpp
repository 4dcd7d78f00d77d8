#include "examine/file_kinds.hpp"

#include <fmt/format.h>

#include "examine/wording.hpp"

namespace vantel2lumaro::examine {

const KindInfo& info_of(FileKind kind) {
    // The result is dereferenced without a test for end, so every FileKind needs its row in
    // file_kinds.
    return *std::find_if(file_kinds.begin(), file_kinds.end(), [&](const KindInfo& i) { return i.kind == kind; });
}

std::optional<FileKind> kind_named(std::string_view name) {
    for (const KindInfo& info : file_kinds) {
        if (info.name == name) return info.kind;
    }
    return std::nullopt;
}

namespace {

std::size_t size_of(FileKind kind) {
    return info_of(kind).full_size;
}

}  // namespace

std::optional<FileKind> kind_of_size(std::size_t size) {
    for (const KindInfo& info : file_kinds) {
        if (info.full_size != 0 && info.full_size == size) return info.kind;
    }
    return std::nullopt;
}

std::optional<FileKind> recognise(Bytes file) {
    if (const std::optional<FileKind> kind = kind_of_size(file.size())) return kind;
    if (read_prefix_file(file).is_prefix_file) return FileKind::prefix;
    return std::nullopt;
}

bool may_be_short_directory(std::size_t size) {
    // By the larger size alone, 20000 bytes pass, and so do the 15050 of a whole 1.1b directory:
    // the answer counts only for a size that recognise does not know.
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

std::string unknown_kind_reason(std::size_t size, ReadAs read_as) {
    std::string advice;
    switch (read_as) {
        case ReadAs::nothing:
            advice = "show and export read it as one with --as " + kind_names("|");
            break;
        case ReadAs::any_kind:
            advice = "read it as one with --as " + kind_names("|");
            break;
        case ReadAs::directory:
            advice = "a directory cut short is read with --as dir20|dir11";
            break;
    }
    return fmt::format(
        "{} is no file of a known kind (a dialing directory has {} or {} bytes, a phone book {} or {}, a prefix file "
        "ten lines of header strings, each ended by CR LF); {}",
        count_of(size, "byte", "bytes"), size_of(FileKind::dir20), size_of(FileKind::dir11), size_of(FileKind::book_a),
        size_of(FileKind::book_b), advice);
}

}  // namespace vantel2lumaro::examine
