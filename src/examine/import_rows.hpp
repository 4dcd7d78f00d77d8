// import's rules for one row of an export: which fields each kind's rows
// hold, a row's fields read into the bytes of an entry, and every check of
// a value against the layout, each fault told with its row, field and rule.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examine/export_reading.hpp"
#include "examine/file_kinds.hpp"
#include "examine/import.hpp"
#include "examine/records.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro::examine {

// Where each row goes and what it becomes.
struct Entry {
    FileKind kind;
    std::size_t input;  // index of its source
    const Row* row;
    std::array<Byte, max_entry_size> source{};  // a directory's entry, in its version
    std::array<Byte, max_phone_book_entry_size> book{};
};

struct RowReader {
    const ImportSource& source;
    const ImportSettings& settings;
    const Row& row;
    Errors& errors;
    bool ok = true;

    void fail(std::string_view field, std::string rule) {
        errors.add(source.name, row.place, field, std::move(rule));
        ok = false;
    }

    const Cell* cell(std::string_view key) const {
        for (const auto& [name, value] : row.fields) {
            if (name == key) return &value;
        }
        return nullptr;
    }

    // A text's bytes in the code page, at most `room` of them.
    std::optional<std::string> text(std::string_view key, std::size_t room, bool nul_ends_it) {
        const Cell* value = cell(key);
        if (value == nullptr) return std::string();  // told as missing already
        if (value->type != Cell::Type::text) {
            if (!value->sheet_cell.empty()) {
                fail(key, fmt::format("cell {} holds {}, not a text: format the column as Text and type it again",
                                      value->sheet_cell,
                                      value->type == Cell::Type::integer ? "the number " + value->text : value->text));
            } else {
                fail(key, "is no text");
            }
            return std::nullopt;
        }
        std::string decoded = value->text;
        if (value->from_csv && !source.csv.raw && settings.encoding != Encoding::raw) {
            Result<std::string> unescaped = unescape_text(decoded);
            if (!unescaped) {
                fail(key, unescaped.why());
                return std::nullopt;
            }
            decoded = std::move(*unescaped);
        }
        const Result<std::string> bytes = encode_text(decoded, settings.encoding);
        if (!bytes) {
            fail(key, bytes.why());
            return std::nullopt;
        }
        if (nul_ends_it && bytes->find('\0') != std::string::npos) {
            fail(key, "holds a NUL character, which would end the text there");
            return std::nullopt;
        }
        if ((*bytes).size() > room) {
            fail(key, fmt::format("{} characters, more than the {} its field holds", (*bytes).size(), room));
            return std::nullopt;
        }
        return std::move((*bytes));
    }

    // A whole number from 0 to the most `size` bytes hold.
    std::optional<std::uint32_t> number(std::string_view key, std::size_t size) {
        const Cell* value = cell(key);
        if (value == nullptr) return 0;
        long long n = 0;
        if (value->type == Cell::Type::integer) {
            n = value->integer;
        } else if (const std::optional<long long> written = value->type == Cell::Type::text && value->from_csv
                                                                ? whole_number_in(value->text)
                                                                : std::nullopt) {
            n = *written;
        } else if (value->type == Cell::Type::other && !value->sheet_cell.empty()) {
            fail(key, fmt::format("cell {} holds {}, not a whole number", value->sheet_cell, value->text));
            return std::nullopt;
        } else {
            fail(key, "is no whole number");
            return std::nullopt;
        }
        const long long most = size >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * size)) - 1;
        if (n < 0 || n > most) {
            fail(key, fmt::format("{} does not fit its field (0 to {})", n, most));
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(n);
    }
};

// The keys of the row against its kind's: each stored field there once, no
// field of another kind.
bool is_unread(std::string_view key);
std::optional<std::string_view> described_field(FileKind kind, std::string_view key);
FileKind nearest_kind(const std::vector<std::string>& keys);
std::string kind_name(FileKind kind);
void check_keys(RowReader& reader, FileKind kind);
// Whether every row of `kind` must hold `key`.
bool is_required(FileKind kind, std::string_view key);

// The stored value whose meaning `key` gives as `meaning` (the speed 2400,
// the protocol "ZMODEM", the parity "even"), as the records tell meanings:
// for an editor that lets a value be typed as what it means. Nothing where
// `key` describes no stored number or letter, or no stored value means it.
struct StoredMeaning {
    std::string_view stored_key;
    long long value = 0;
};
std::optional<StoredMeaning> stored_value_meaning(FileKind kind, std::string_view key, std::string_view meaning);
// A CSV's header row checked once, at row 1: each column that names no
// field (an empty one by its number) and each field it lacks. False where
// it has a fault: its rows are then not read, since each would repeat it.
bool check_header_row(const ImportSource& source, FileKind kind, const ReadExport& input, Errors& errors);
void read_directory_row(RowReader& reader, Entry& entry);
void read_book_row(RowReader& reader, Entry& entry, PhoneBookLayout layout, std::size_t place);
std::size_t zero_tail_of(const ImportSource& source, const ImportSettings& settings, FileKind kind,
                         const ReadExport& input);
void check_derived(RowReader& reader, FileKind kind, const Record& made);
void check_book_values(RowReader& reader, Bytes book, PhoneBookLayout layout, std::size_t place);

}  // namespace vantel2lumaro::examine
