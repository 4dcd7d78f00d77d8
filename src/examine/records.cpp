/*
 * Turns the bytes of a file into a Document: a Record of named values for each entry, flags beside
 * it, and the list of keys. read_document picks the reader by the kind of file. The readers for
 * directories and phone books walk a fixed number of entries, with bytes past the end of the file
 * read as zero, while the one for prefix files adds a record for each line. `entries`, `used` and
 * `holds_data` grow together, so one index fits all three. Values that are derived, such as a
 * protocol's name, stand beside the stored codes or letters they come from.
 */
#include "examine/records.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "formats/conversions.hpp"
#include "examine/settings.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::examine {

// Searches in order, so the first of two fields with one key wins. The pointer leads into this
// record and does not outlast a change to its fields.
const Value* Record::find(std::string_view key) const {
    for (const Field& field : fields) {
        if (field.key == key) return &field.value;
    }
    return nullptr;
}

// A value that is neither a number nor a text is none, and gives an empty text.
std::string text_of(const Value& value) {
    if (const auto* number = std::get_if<long long>(&value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

// A missing key, a none and an empty text all look alike here; find tells them apart.
std::string Record::text(std::string_view key) const {
    const Value* value = find(key);
    return value == nullptr ? std::string() : text_of(*value);
}

// Does not parse: a field that holds the text "12" gives nothing, as a missing one does.
std::optional<long long> Record::number(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* number = std::get_if<long long>(value)) return *number;
    return std::nullopt;
}

// Leads from a stored field to the field that explains it, with the words for when that one is
// none: "day_number" gives "calendar_date" and "no date". A key outside the table gives an empty
// Meaning.
Meaning meaning_of(std::string_view stored_key) {
    static constexpr std::array<std::pair<std::string_view, Meaning>, 4> meanings = {{
        {"parity_letter", {"parity", "no parity"}},
        {"protocol_letter", {"protocol", "no protocol"}},
        {"duplex_letter", {"duplex", "no duplex"}},
        {"day_number", {"calendar_date", "no date"}},
    }};
    for (const auto& [key, meaning] : meanings) {
        if (key == stored_key) return meaning;
    }
    return {};
}

std::string iso_date(const CalendarDate& date) {
    // As "%04d-%02d-%02d" gives it, without the cost of a format string.
    std::string text;
    // The sign is written here, as `digits` writes only the magnitude.
    if (date.year < 0) text += '-';
    const auto digits = [&](long long n, int width) {
        char reversed[24];
        int count = 0;
        // Subtracting from an unsigned 0 gives the magnitude even of the lowest long long, whose
        // plain negation would overflow.
        unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        // Runs at least once, so that 0 gives a digit. The digits come out lowest first and are
        // added in reverse after the padding: 5 with width 2 becomes "05".
        do {
            reversed[count++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        for (int pad = count; pad < width; ++pad) text += '0';
        while (count > 0) text += reversed[--count];
    };
    // The width in "%04d" includes the sign, so the year -5 is "-005": the sign and three digits.
    digits(date.year, date.year < 0 ? 3 : 4);
    text += '-';
    digits(date.month, 2);
    text += '-';
    digits(date.day, 2);
    return text;
}

namespace {

// Brings the various integer types to long long, the type that Record::number looks for.
Value number(long long n) {
    return n;
}

Value text(Text bytes, Encoding encoding) {
    return decode_text(bytes, encoding);
}

Value byte_text(Byte b, Encoding encoding) {
    const Byte one[1] = {b};
    return decode_text(one, encoding);
}

// `value` is worked out before `known` is tested, so callers must pass an expression that is valid
// in both cases. That is why they use value_or or a conditional instead of reading an empty
// optional.
Value none_unless(bool known, Value value) {
    return known ? std::move(value) : Value{};
}

// The name a letter of a phone book stands for in a table of letters and
// names, or none for a letter the table lacks.
template <std::size_t N>
Value name_of_letter(Byte letter, const std::array<char, N>& letters, const std::array<std::string_view, N>& names) {
    // Letters and names are paired by index, and the shared N makes a table of unequal lengths
    // fail to compile.
    const auto at = std::find(letters.begin(), letters.end(), static_cast<char>(letter));
    if (at == letters.end()) return {};
    return std::string(names[static_cast<std::size_t>(at - letters.begin())]);
}

// The name of a directory's code, or none for a code that is no known one.
template <std::size_t N>
Value name_of_code(std::uint8_t code, const std::array<std::string_view, N>& names) {
    if (code >= N) return {};
    return std::string(names[code]);
}

Value protocol_of_letter(Byte letter) {
    // The letter 0 is a field left unset, so it gives none whatever protocol_name says of it.
    const std::optional<std::string_view> name = protocol_name(static_cast<char>(letter));
    return none_unless(name.has_value() && letter != 0, std::string(name.value_or("")));
}

// The fields in their order, each value moved in: an initializer list would
// copy every text.
template <typename... Fields>
void set_fields(Record& r, Fields&&... fields) {
    // The 16 spare places hold what is pushed later without moving the fields: 3 for a directory
    // entry, at most 12 for a phone book entry with its "unexpected".
    r.fields.reserve(sizeof...(fields) + 16);
    (r.fields.push_back(std::forward<Fields>(fields)), ...);
}

Value calendar_date_of_text(Text date) {
    const std::optional<CalendarDate> said = date_the_text_says(date);
    return none_unless(said.has_value(), said ? iso_date(*said) : std::string());
}

}  // namespace

// `index` counts from 0 and "position" from 1. The names for speed, parity, duplex and protocol
// are none for an unknown code, while the code itself stays in a field of its own.
Record record_of_directory_entry(std::size_t index, const SourceEntry& e, Encoding encoding) {
    const bool is_2_0 = e.version == EntryVersion::v2_0;
    // The 'X' given to value_or below never shows: it only makes a valid argument when there is no
    // letter, and none_unless then drops the result.
    const std::optional<char> protocol = known_protocol_letter(e.protocol);
    Record r;
    set_fields(r, Field{"position", number(static_cast<long long>(index + 1))}, Field{"name", text(e.name, encoding)},
               Field{"number", text(e.number, encoding)},
               Field{"speed", none_unless(speed_is_known(e.baud, e.version), number(baud_rate(e.baud, e.version)))},
               Field{"baud", number(e.baud)}, Field{"parity", name_of_code(e.parity, parity_names)},
               Field{"parity_code", number(e.parity)}, Field{"data_bits", number(e.data_bits)},
               Field{"stop_bits", number(e.stop_bits)}, Field{"duplex", name_of_code(e.duplex, duplex_names)},
               Field{"duplex_code", number(e.duplex)}, Field{"short_text_1", text(e.short_text_1, encoding)},
               Field{"date", text(e.date, encoding)}, Field{"calendar_date", calendar_date_of_text(e.date)},
               Field{"carried_word", number(e.carried_word)},
               Field{"protocol", none_unless(protocol.has_value(),
                                             std::string(protocol_name(protocol.value_or('X')).value_or("")))},
               Field{"protocol_code", number(e.protocol)}, Field{"class_code", number(e.class_code)});
    if (is_2_0) {
        r.fields.push_back({"long_text", text(e.long_text, encoding)});
        r.fields.push_back({"short_text_2", text(e.short_text_2, encoding)});
        r.fields.push_back({"selector", number(e.selector)});
    }
    return r;
}

// The keys depend on the layout: A has a second short text, a selector character and a class, B
// has an entry number in the last place. Code that reads a record must expect either set.
Record record_of_book_entry(std::size_t index, const BookEntry& e, Encoding encoding) {
    const auto stored = [&](const StoredText& t) { return text(t.characters, encoding); };
    Record r;
    set_fields(r, Field{"position", number(static_cast<long long>(index + 1))}, Field{"name", stored(e.name)},
               Field{"number", stored(e.number)}, Field{"speed", number(e.baud)},
               Field{"data_bits", number(e.data_bits)}, Field{"stop_bits", number(e.stop_bits)},
               Field{"parity", name_of_letter(e.parity, parity_letters, parity_names)},
               Field{"parity_letter", byte_text(e.parity, encoding)}, Field{"short_text_1", stored(e.short_text_1)});
    if (e.layout == PhoneBookLayout::a) {
        r.fields.push_back({"short_text_2", stored(e.short_text_2)});
        r.fields.push_back({"selector_character", byte_text(e.selector, encoding)});
    }
    r.fields.push_back({"long_text", stored(e.long_text)});
    r.fields.push_back({"day_number", number(e.day_number)});
    // Day 0 is what a conversion gives an entry without a date.
    r.fields.push_back({"calendar_date", none_unless(e.day_number != 0, iso_date(calendar_date_of_day(e.day_number)))});
    r.fields.push_back({"carried_word", number(e.carried_word)});
    r.fields.push_back({"protocol", protocol_of_letter(e.protocol)});
    r.fields.push_back({"protocol_letter", byte_text(e.protocol, encoding)});
    r.fields.push_back({"duplex", name_of_letter(e.duplex, duplex_letters, duplex_names)});
    r.fields.push_back({"duplex_letter", byte_text(e.duplex, encoding)});
    if (e.layout == PhoneBookLayout::a) {
        r.fields.push_back({"class", number(e.entry_class)});
    } else {
        r.fields.push_back({"entry_number", number(e.entry_number)});
    }
    return r;
}

namespace {

using EntryBytes = std::array<Byte, std::max(max_entry_size, max_phone_book_entry_size)>;

// The file's bytes from `offset`, `size` of them, zero past its end.
Bytes zero_padded(Bytes file, std::size_t offset, std::size_t size, EntryBytes& bytes) {
    // The view returned lies in the caller's buffer, so the next call with that buffer overwrites
    // it.
    const MutableBytes entry = MutableBytes(bytes).first(size);
    copy_zero_padded(file, offset, entry);
    return entry;
}

void read_directory(Document& document, Bytes file, Encoding encoding, bool all_entries) {
    const EntryVersion version = version_of(document.kind);
    // A file that ends within the header still gives all its strings, with zeros for the bytes it
    // lacks.
    std::array<Byte, header_size> header{};
    copy_zero_padded(file, 0, header);
    for (const Text string : decode_header(header)) document.header.push_back(decode_text(string, encoding));
    const std::size_t size = entry_size(version);
    // One buffer serves all entries, which works because each record takes its texts as strings of
    // its own before the next entry is read.
    EntryBytes storage{};
    for (std::size_t index = 0; index < directory_entry_count; ++index) {
        const Bytes bytes = zero_padded(file, header_size + index * size, size, storage);
        const SourceEntry entry = decode_entry(bytes, version);
        const bool used = !entry.name.empty() || !entry.number.empty();
        // An unused entry gets an empty record instead of being left out, so that an entry's index
        // stays its position minus 1.
        document.entries.push_back(used || all_entries ? record_of_directory_entry(index, entry, encoding) : Record{});
        document.used.push_back(used);
        // Tested on the raw bytes, apart from `used`: an entry without name and number can still
        // hold other data, such as a date.
        document.holds_data.push_back(!all_zero(bytes));
    }
    // The keys depend only on the version, so an entry of zeros gives them even when the directory
    // has no used entry.
    const EntryBytes zero{};
    for (const Field& field : record_of_directory_entry(0, decode_entry(zero, version), encoding).fields) {
        document.keys.push_back(field.key);
    }
}

// Adds the field "unexpected" at the end: the names of the fields whose bytes no conversion
// writes, joined by spaces, or an empty text when there are none.
Record record_of_book_entry_bytes(std::size_t index, Bytes bytes, PhoneBookLayout layout, Encoding encoding) {
    const std::string& letters = every_default_letter();
    Record record = record_of_book_entry(index, read_book_entry(bytes, layout), encoding);
    std::string unexpected;
    for (const std::string_view field : fields_no_conversion_writes(bytes, layout, index, letters)) {
        if (!unexpected.empty()) unexpected += ' ';
        unexpected += field;
    }
    record.fields.push_back({"unexpected", std::move(unexpected)});
    return record;
}

void read_phone_book(Document& document, Bytes file, Encoding encoding, bool all_entries) {
    const PhoneBookLayout layout = layout_of(document.kind);
    const std::size_t size = phone_book_entry_size(layout);
    EntryBytes storage{};
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        // Entries start at the first byte of the file: a phone book has no header to skip.
        const Bytes bytes = zero_padded(file, index * size, size, storage);
        // The length bytes alone tell whether the entry is used.
        const bool used = bytes[layout == PhoneBookLayout::a ? layout_a::name.offset : layout_b::name.offset] != 0 ||
                          bytes[layout == PhoneBookLayout::a ? layout_a::number.offset : layout_b::number.offset] != 0;
        document.entries.push_back(used || all_entries ? record_of_book_entry_bytes(index, bytes, layout, encoding)
                                                       : Record{});
        document.used.push_back(used);
        // A conversion fills every entry, an empty one too: what an unused
        // one holds is what the converter gave it.
        document.holds_data.push_back(used);
    }
    // The keys are taken from the same function as the entries, so "unexpected" is among them. The
    // bytes are cut to the layout's size because the buffer fits the largest entry of either
    // format.
    const EntryBytes zero{};
    for (const Field& field : record_of_book_entry_bytes(0, Bytes(zero).first(size), layout, encoding).fields) {
        document.keys.push_back(field.key);
    }
}

// The lines of a prefix file, as the formats read one back.
void read_prefix_lines(Document& document, Bytes file, Encoding encoding) {
    // The loop keeps the whole returned object alive through its member `lines`, so no separate
    // variable is needed. The number of lines is not fixed, and each line counts as used and as
    // holding data.
    for (const PrefixFileLine& read : read_prefix_file(file).lines) {
        Record line;
        line.fields.push_back({"position", number(static_cast<long long>(document.entries.size() + 1))});
        line.fields.push_back({"text", text(read.text, encoding)});
        document.entries.push_back(std::move(line));
        document.used.push_back(true);
        document.holds_data.push_back(true);
    }
    // Set outright, so that a file without lines has its keys too.
    document.keys = {"position", "text"};
}

}  // namespace

// A kind that is neither a directory nor a phone book is read as a prefix file. `file_size` is the
// true size, before missing bytes are filled with zeros, and `kind` must be set before the readers
// run, since they take the version or layout from it.
Document read_document(Bytes file, FileKind kind, Encoding encoding, bool all_entries) {
    Document document;
    document.kind = kind;
    document.file_size = file.size();
    document.encoding = encoding;
    if (is_directory(kind)) {
        read_directory(document, file, encoding, all_entries);
    } else if (is_phone_book(kind)) {
        read_phone_book(document, file, encoding, all_entries);
    } else {
        read_prefix_lines(document, file, encoding);
    }
    return document;
}

}  // namespace vantel2lumaro::examine
