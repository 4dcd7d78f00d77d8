// The five kinds of file the companion reads, and how it tells them apart:
// the directories and the phone books by their exact size, the prefix file
// by its form (ten CR LF lines of header strings). Every size the companion
// and the page name comes from here, and through here from the formats.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/bytes.hpp"
#include "formats/directory.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro::examine {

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
    {FileKind::book_a, "book-a", "Lumaro phone book, layout A", phone_book_size(PhoneBookLayout::a)},
    {FileKind::book_b, "book-b", "Lumaro phone book, layout B", phone_book_size(PhoneBookLayout::b)},
    {FileKind::prefix, "prefix", "prefix file", 0},
}};

// The largest size of any kind: a reader that has this many bytes and one
// more holds no file of a known kind.
inline constexpr std::size_t largest_kind_size =
    std::max_element(file_kinds.begin(), file_kinds.end(), [](const KindInfo& a, const KindInfo& b) {
        return a.full_size < b.full_size;
    })->full_size;

const KindInfo& info_of(FileKind kind);
std::optional<FileKind> kind_named(std::string_view name);

// The kind of a file from its size and content, or nothing.
std::optional<FileKind> recognise(Bytes file);
// The kind that a file of `size` bytes is by its size alone (a directory,
// a phone book), or nothing: a prefix file is told by its content.
std::optional<FileKind> kind_of_size(std::size_t size);

constexpr bool is_directory(FileKind kind) {
    return kind == FileKind::dir20 || kind == FileKind::dir11;
}
constexpr bool is_phone_book(FileKind kind) {
    return kind == FileKind::book_a || kind == FileKind::book_b;
}
constexpr EntryVersion version_of(FileKind directory) {
    return directory == FileKind::dir20 ? EntryVersion::v2_0 : EntryVersion::v1_1b;
}
constexpr FileKind directory_kind(EntryVersion version) {
    return version == EntryVersion::v2_0 ? FileKind::dir20 : FileKind::dir11;
}
constexpr PhoneBookLayout layout_of(FileKind book) {
    return book == FileKind::book_a ? PhoneBookLayout::a : PhoneBookLayout::b;
}

// A file that is not of a known size but may be a dialing directory cut
// short, which the converters convert as far as it goes: it is not empty and
// smaller than the larger directory.
bool may_be_short_directory(std::size_t size);

// The kinds' names, as --as lists them: "dir20|dir11|book-a|book-b|prefix".
std::string kind_names(std::string_view separator);

// The sizes, for messages: "23050 bytes for 2.0, 15050 for 1.1b" and
// "23800 bytes for layout A, 23600 for B".
std::string directory_sizes();
std::string phone_book_sizes();

// What a command can read a file of no known kind as: nothing (what), any
// kind (--as with every kind), or a directory (--as dir20|dir11).
enum class ReadAs { nothing, any_kind, directory };

// "N bytes is no file of a known kind (...)", with every size, and how the
// command, or where it can read none, the commands that can, read such a
// file all the same.
std::string unknown_kind_reason(std::size_t size, ReadAs read_as);

}  // namespace vantel2lumaro::examine
