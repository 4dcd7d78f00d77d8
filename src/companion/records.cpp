/*
 * Turns the bytes of a directory, a phone book or a prefix file into a Document of keyed records.
 * read_document picks a reader by kind; the reader cuts the file into entries or lines and appends
 * to entries, used and holds_data in step, so one index serves all three lists. Small helpers turn
 * stored codes into Values and give the empty Value for a code without a meaning, while the raw
 * code or letter stays beside it under its own key. Fields keep the order in which they are added.
 */
#include "companion/records.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "formats/conversions.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::companion {

// Scans in field order, so the first of two equal keys would win. The pointer leads into `fields`
// and is good only until that vector changes.
const Value* Record::find(std::string_view key) const {
    for (const Field& field : fields) {
        if (field.key == key) return &field.value;
    }
    return nullptr;
}

// A missing key and a field of none both come back as an empty string, just like a text that is
// empty; a caller who must tell them apart needs find.
std::string Record::text(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr) return {};
    if (const auto* number = std::get_if<long long>(value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    return {};
}

// Only a stored number counts: a text made of digits is not parsed and gives nothing.
std::optional<long long> Record::number(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* number = std::get_if<long long>(value)) return *number;
    return std::nullopt;
}

namespace {

// Day 0 of the count; both directions, day number to date and date to day number, measure from it.
constexpr std::chrono::sys_days first_day = std::chrono::sys_days{std::chrono::year{1900} / 1 / 1};

// The buffer has room for a sign and a five-digit year as well as the usual ten characters.
std::string iso(const std::chrono::year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace

// Day 0 is 1900-01-01 and day 365 is 1901-01-01, as 1900 was no leap year. The largest day number,
// 65535, gives 2079-06-06.
std::string calendar_date(std::uint16_t day_number) {
    return iso(std::chrono::year_month_day{first_day + std::chrono::days{day_number}});
}

// Month 6, day 15 and year 91 become 1991-06-15 with day number 33402. The count is signed and is
// not cut to 16 bits, so a date before 1900 still gives a result.
std::optional<SaidDate> date_the_text_says(Text text) {
    const DateNumbers numbers = read_date_numbers(text);
    // Month and day must be at least 1 before they are cast to unsigned below, where a negative
    // number would turn into a large one.
    if (numbers.count < 3 || numbers.year < 0 || numbers.month < 1 || numbers.day < 1) return std::nullopt;
    // 0 becomes 1900 and 99 becomes 1999, but 100 stays the year 100.
    const int year = numbers.year < 100 ? 1900 + numbers.year : numbers.year;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(numbers.month)},
                                           std::chrono::day{static_cast<unsigned>(numbers.day)}};
    // Turns down days that their month lacks, such as 30 February, or 29 February in 1900.
    if (!date.ok()) return std::nullopt;
    return SaidDate{iso(date), static_cast<long>((std::chrono::sys_days{date} - first_day).count())};
}

// A zero in the table marks a code that has no letter.
std::optional<char> known_protocol_letter(std::uint8_t code) {
    const char letter = wide_protocol_table.letter_of_code[code];
    return letter != 0 ? std::optional<char>(letter) : std::nullopt;
}

namespace {

// A parity by its directory code, as parity_letters lists the letters.
constexpr std::array<std::string_view, parity_letters.size()> parity_words = {"none", "odd", "even", "mark", "space"};

// Widens the entries' smaller integer types to long long, the one number type that Record::text
// and Record::number look for.
Value number(long long n) {
    return n;
}

Value text(Text bytes, Encoding encoding) {
    return decode_text(bytes, encoding);
}

// The decoder takes a run of bytes, so a single character is passed as an array of one and follows
// the same code page as the longer texts.
Value byte_text(Byte b, Encoding encoding) {
    const Byte one[1] = {b};
    return decode_text(one, encoding);
}

// `value` is an argument and so is built before `known` is looked at. Callers must therefore give
// an expression that is valid even for an unknown code, which is why they clamp indexes and use
// value_or.
Value none_unless(bool known, Value value) {
    return known ? std::move(value) : Value{};
}

// The letter's place in parity_letters is also the index of its word in parity_words, so the two
// lists must keep the same order.
Value parity_of_letter(Byte letter) {
    const auto at = std::find(parity_letters.begin(), parity_letters.end(), static_cast<char>(letter));
    if (at == parity_letters.end()) return {};
    return std::string(parity_words[static_cast<std::size_t>(at - parity_letters.begin())]);
}

// Only these two capitals have a meaning; for any other byte the record still shows the character
// under `duplex_letter`.
Value duplex_of_letter(Byte letter) {
    if (letter == 'F') return std::string("full");
    if (letter == 'H') return std::string("half");
    return {};
}

// A zero byte gives none, whatever protocol_name says of it.
Value protocol_of_letter(Byte letter) {
    const std::optional<std::string_view> name = protocol_name(static_cast<char>(letter));
    return none_unless(name.has_value() && letter != 0, std::string(name.value_or("")));
}

Value calendar_date_of_text(Text date) {
    const std::optional<SaidDate> said = date_the_text_says(date);
    return none_unless(said.has_value(), said ? said->iso : std::string());
}

// Stored codes stay under keys of their own (`baud`, `parity_code`, `duplex_code`,
// `protocol_code`), so an entry whose code has no meaning still shows what the file holds.
Record directory_record(std::size_t index, const SourceEntry& e, Encoding encoding) {
    const bool is_2_0 = e.version == EntryVersion::v2_0;
    // In a 2.0 entry `baud` is an index into rate_table and may lie past its end; in other
    // versions it is the speed itself and counts as known whatever it is.
    const bool speed_known = !is_2_0 || e.baud < rate_table.size();
    const std::optional<char> protocol = known_protocol_letter(e.protocol);
    Record r;
    r.fields = {
        {"position", number(static_cast<long long>(index + 1))},
        {"name", text(e.name, encoding)},
        {"number", text(e.number, encoding)},
        {"speed", none_unless(speed_known, number(is_2_0 ? (speed_known ? rate_table[e.baud] : 0) : e.baud))},
        {"baud", number(e.baud)},
        {"parity", none_unless(e.parity < parity_words.size(),
                               std::string(parity_words[std::min<std::size_t>(e.parity, parity_words.size() - 1)]))},
        {"parity_code", number(e.parity)},
        {"data_bits", number(e.data_bits)},
        {"stop_bits", number(e.stop_bits)},
        {"duplex", e.duplex == 0   ? Value(std::string("full"))
                   : e.duplex == 1 ? Value(std::string("half"))
                                   : Value{}},
        {"duplex_code", number(e.duplex)},
        {"short_text_1", text(e.short_text_1, encoding)},
        {"date", text(e.date, encoding)},
        {"calendar_date", calendar_date_of_text(e.date)},
        {"carried_word", number(e.carried_word)},
        {"protocol",
         none_unless(protocol.has_value(), std::string(protocol_name(protocol.value_or('X')).value_or("")))},
        {"protocol_code", number(e.protocol)},
        {"class_code", number(e.class_code)},
    };
    // Entries of other versions lack these three keys altogether, so find gives a null pointer for
    // them rather than a field of none.
    if (is_2_0) {
        r.fields.push_back({"long_text", text(e.long_text, encoding)});
        r.fields.push_back({"short_text_2", text(e.short_text_2, encoding)});
        r.fields.push_back({"selector", number(e.selector)});
    }
    return r;
}

}  // namespace

// Layout a adds `short_text_2`, `selector_character` and `class`; the other layout has
// `entry_number` instead. The fields are pushed one by one so that these land at their place in
// the order.
Record record_of_book_entry(std::size_t index, const BookEntry& e, Encoding encoding) {
    const auto stored = [&](const StoredText& t) { return text(t.characters, encoding); };
    Record r;
    r.fields = {
        {"position", number(static_cast<long long>(index + 1))},
        {"name", stored(e.name)},
        {"number", stored(e.number)},
        {"speed", number(e.baud)},
        {"data_bits", number(e.data_bits)},
        {"stop_bits", number(e.stop_bits)},
        {"parity", parity_of_letter(e.parity)},
        {"parity_letter", byte_text(e.parity, encoding)},
        {"short_text_1", stored(e.short_text_1)},
    };
    if (e.layout == PhoneBookLayout::a) {
        r.fields.push_back({"short_text_2", stored(e.short_text_2)});
        r.fields.push_back({"selector_character", byte_text(e.selector, encoding)});
    }
    r.fields.push_back({"long_text", stored(e.long_text)});
    r.fields.push_back({"day_number", number(e.day_number)});
    // Day 0 is what a conversion gives an entry without a date.
    r.fields.push_back({"calendar_date", none_unless(e.day_number != 0, calendar_date(e.day_number))});
    r.fields.push_back({"carried_word", number(e.carried_word)});
    r.fields.push_back({"protocol", protocol_of_letter(e.protocol)});
    r.fields.push_back({"protocol_letter", byte_text(e.protocol, encoding)});
    r.fields.push_back({"duplex", duplex_of_letter(e.duplex)});
    r.fields.push_back({"duplex_letter", byte_text(e.duplex, encoding)});
    if (e.layout == PhoneBookLayout::a) {
        r.fields.push_back({"class", number(e.entry_class)});
    } else {
        r.fields.push_back({"entry_number", number(e.entry_number)});
    }
    return r;
}

namespace {

// The file's bytes from `offset`, `size` of them, zero past its end.
std::vector<Byte> zero_padded(Bytes file, std::size_t offset, std::size_t size) {
    std::vector<Byte> bytes(size);
    copy_zero_padded(file, offset, bytes);
    return bytes;
}

void read_directory(Document& document, Bytes file, Encoding encoding) {
    const EntryVersion version = version_of(document.kind);
    // The fixed-size span below needs exactly header_size bytes behind it, which the padding
    // provides even for a file cut off within its header.
    const std::vector<Byte> header = zero_padded(file, 0, header_size);
    for (const Text string : decode_header(std::span<const Byte, header_size>(header.data(), header_size))) {
        document.header.push_back(decode_text(string, encoding));
    }
    const std::size_t size = entry_size(version);
    for (std::size_t index = 0; index < directory_entry_count; ++index) {
        // Entries follow the header without gaps: index 0 starts at header_size, index 3 three
        // entry sizes later.
        const std::vector<Byte> bytes = zero_padded(file, header_size + index * size, size);
        const SourceEntry entry = decode_entry(bytes, version);
        document.entries.push_back(directory_record(index, entry, encoding));
        // `used` looks at the decoded name and number, `holds_data` at the raw bytes. An entry
        // with just a class code is therefore unused yet holds data, while one wholly past the end
        // of the file is all zero and holds none.
        document.used.push_back(!entry.name.empty() || !entry.number.empty());
        document.holds_data.push_back(!all_zero(bytes));
    }
}

// A phone book has no header, so entry 0 starts at byte 0. The loop runs to the fixed entry count
// whatever the file's size.
void read_phone_book(Document& document, Bytes file, Encoding encoding) {
    const PhoneBookLayout layout = layout_of(document.kind);
    const std::size_t size = phone_book_entry_size(layout);
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const std::vector<Byte> bytes = zero_padded(file, index * size, size);
        const BookEntry entry = read_book_entry(bytes, layout);
        document.entries.push_back(record_of_book_entry(index, entry, encoding));
        document.used.push_back(entry.name.length != 0 || entry.number.length != 0);
        // A conversion fills every entry, an empty one too: what an unused
        // one holds is what the converter gave it.
        document.holds_data.push_back(document.used.back());
    }
}

// The lines of a prefix file: each ends in CR LF; a last line without one is
// shown as it is.
void read_prefix_file(Document& document, Bytes file, Encoding encoding) {
    std::size_t start = 0;
    // With "AB\r\nC" the first pass takes bytes 0 to 2 and moves to 4, the second takes "C". A CR
    // LF at the very end starts no further line, but two in a row give an empty one, and an empty
    // file gives no entries.
    while (start < file.size()) {
        // Stops at a CR only when an LF follows, so a lone CR or LF stays part of the line's text.
        std::size_t end = start;
        while (end < file.size() && !(file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n')) ++end;
        Record line;
        line.fields = {{"position", number(static_cast<long long>(document.entries.size() + 1))},
                       {"text", text(file.subspan(start, end - start), encoding)}};
        document.entries.push_back(std::move(line));
        document.used.push_back(true);
        document.holds_data.push_back(true);
        // Steps over the CR LF. After a last line without one this lands beyond the file's size,
        // which simply ends the loop.
        start = end + 2;
    }
}

}  // namespace

// The kind must be set before a reader is called, since read_directory and read_phone_book take
// the version or layout from the document. Whatever is neither a directory nor a phone book is
// read as lines.
Document read_document(Bytes file, FileKind kind, Encoding encoding) {
    Document document;
    document.kind = kind;
    document.file_size = file.size();
    document.encoding = encoding;
    if (is_directory(kind)) {
        read_directory(document, file, encoding);
    } else if (is_phone_book(kind)) {
        read_phone_book(document, file, encoding);
    } else {
        read_prefix_file(document, file, encoding);
    }
    return document;
}

}  // namespace vantel2lumaro::companion
