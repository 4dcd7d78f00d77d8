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

#include "companion/code_pages.hpp"
#include "companion/file_kinds.hpp"

namespace vantel2lumaro::companion {

// A field's value: a number, a text (UTF-8, as decode_text gives it), or
// none where the stored code has no meaning of its own.
using Value = std::variant<std::monostate, long long, std::string>;

struct Field {
    std::string_view key;
    Value value;
};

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
    std::vector<Record> entries;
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
// empty ones.
Document read_document(Bytes file, FileKind kind, Encoding encoding);

// One phone-book entry's fields; `index` counts from 0.
Record record_of_book_entry(std::size_t index, const BookEntry& entry, Encoding encoding);

// The calendar date of a phone book's day number: days since 1 January 1900.
std::string calendar_date(std::uint16_t day_number);

// The calendar date that a date text of a directory names, as a person
// reads it: month/day/year, a year of 0 to 99 in the 1900s and a larger one
// as it is written; in ISO form ("1991-06-15"), with its day number, or
// nothing when the text names no day of the calendar.
struct SaidDate {
    std::string iso;
    long days_since_1900;  // below 0 or above 65535 where no day number can hold it
};
std::optional<SaidDate> date_the_text_says(Text date);

// The letter of a directory's protocol code, from the wide table: the codes
// that either table knows.
std::optional<char> known_protocol_letter(std::uint8_t code);

}  // namespace vantel2lumaro::companion
