// The five kinds of file the companion reads, and how it tells them apart:
// the directories and the phone books by their exact size, the prefix file
// by its form (ten CR LF lines of header strings).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "formats/bytes.hpp"
#include "formats/directory.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro::companion {

enum class FileKind { dir20, dir11, book_a, book_b, prefix };

struct KindInfo {
    FileKind kind;
    std::string_view name;  // as --as takes it
    std::string_view description;
    std::size_t full_size;  // 0 for the prefix file, which has none
};

inline constexpr std::array<KindInfo, 5> file_kinds = {{
    {FileKind::dir20, "dir20", "Vantel 2.0 dialing directory", directory_size(EntryVersion::v2_0)},
    {FileKind::dir11, "dir11", "Vantel 1.1b dialing directory", directory_size(EntryVersion::v1_1b)},
    {FileKind::book_a, "book-a", "Lumaro phone book, layout A", phone_book_entry_count* layout_a::entry_size},
    {FileKind::book_b, "book-b", "Lumaro phone book, layout B", phone_book_entry_count* layout_b::entry_size},
    {FileKind::prefix, "prefix", "prefix file", 0},
}};
static_assert(file_kinds[0].full_size == 23050 && file_kinds[1].full_size == 15050);
static_assert(file_kinds[2].full_size == 23800 && file_kinds[3].full_size == 23600);

const KindInfo& info_of(FileKind kind);
std::optional<FileKind> kind_named(std::string_view name);

// The kind of a file from its size and content, or nothing.
std::optional<FileKind> recognise(Bytes file);

constexpr bool is_directory(FileKind kind) {
    return kind == FileKind::dir20 || kind == FileKind::dir11;
}
constexpr bool is_phone_book(FileKind kind) {
    return kind == FileKind::book_a || kind == FileKind::book_b;
}
constexpr EntryVersion version_of(FileKind directory) {
    return directory == FileKind::dir20 ? EntryVersion::v2_0 : EntryVersion::v1_1b;
}
constexpr PhoneBookLayout layout_of(FileKind book) {
    return book == FileKind::book_a ? PhoneBookLayout::a : PhoneBookLayout::b;
}

}  // namespace vantel2lumaro::companion
