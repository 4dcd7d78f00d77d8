// Every file the companion reads, as records of named fields: the one view
// that the table, the exports, the preview and the check all share. The
// field names are the ones the formats code uses, and a name means one thing
// of one type in every kind of file: a code is a number (`protocol_code`), a
// letter or a character that a phone book stores has a key of its own
// (`protocol_letter`, `selector_character`), a directory's `date` is its
// text as stored, and `calendar_date` is the ISO date, where there is one,
// that the text names or the day number counts. docs/schema/ publishes the
// shape of each kind's export.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/conversions.hpp"
#include "examine/code_pages.hpp"
#include "examine/file_kinds.hpp"

namespace vantel2lumaro::examine {

// A field's value: a number, a text (UTF-8, as decode_text gives it), or
// none where the stored code has no meaning of its own.
using Value = std::variant<std::monostate, long long, std::string>;

struct Field {
    std::string_view key;
    Value value;
};

// A value as text: a number as decimal digits, none as empty.
std::string text_of(const Value& value);

struct Record {
    std::vector<Field> fields;

    const Value* find(std::string_view key) const;
    std::string text(std::string_view key) const;  // a number as decimal digits, none as empty
    std::optional<long long> number(std::string_view key) const;
};

struct Document {
    FileKind kind = FileKind::dir20;
    std::size_t file_size = 0;
    // The ten header strings of a directory; nothing for the other kinds.
    std::vector<std::string> header;
    // Directories and phone books: all 200 entries; a prefix file: its lines.
    // An unused entry's record is empty unless all entries were asked for.
    std::vector<Record> entries;
    // The keys of every record of the kind, in order.
    std::vector<std::string_view> keys;
    // Whether each entry is used: it has a name or a number.
    std::vector<bool> used;
    // Whether each entry of a directory holds any byte that is not zero,
    // used or not; a phone-book entry or a prefix line holds data where it
    // is used.
    std::vector<bool> holds_data;
    Encoding encoding = Encoding::cp437;
};

// A file shorter than its kind's full size reads as the converters read a
// short directory: the missing bytes are zero, so the entries it lacks are
// empty ones. The records of unused entries (no name, no number: most of a
// directory) are made only where `all_entries` asks for them.
Document read_document(Bytes file, FileKind kind, Encoding encoding, bool all_entries = true);

// One directory entry's fields, and one phone-book entry's; `index` counts
// from 0.
Record record_of_directory_entry(std::size_t index, const SourceEntry& entry, Encoding encoding);
Record record_of_book_entry(std::size_t index, const BookEntry& entry, Encoding encoding);

// The key of a phone book's record that tells what a stored letter or number
// means ("parity" for "parity_letter", "calendar_date" for "day_number"),
// with the words for a stored value that means nothing ("no parity"); an
// empty key for a field whose value says all.
struct Meaning {
    std::string_view key;
    std::string_view nothing;
};
Meaning meaning_of(std::string_view stored_key);

// A calendar date in ISO form: "1991-06-15".
std::string iso_date(const CalendarDate& date);

}  // namespace vantel2lumaro::examine
