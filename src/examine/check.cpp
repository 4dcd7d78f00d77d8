#include "examine/check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "formats/directory.hpp"
#include "formats/phone_book.hpp"
#include "examine/wording.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::examine {

namespace {

// Past the end a byte reads as 0, so a directory cut short is looked at as if zeros filled it up.
Byte byte_at(Bytes bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : Byte{0};
}

std::size_t protocol_offset(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a ? layout_a::protocol : layout_b::protocol;
}

// ---- Step 1: the default letter --------------------------------------------

// The letters the book holds at the entries that take the default, counted
// over the entries the book holds: a book cut short is no witness for the
// entries it lacks.
struct Witnesses {
    // Being a map, this is walked in the order of the characters, which fixes the order in which
    // tied letters are named.
    std::map<char, std::size_t> letters;
    // The sum of the counts in letters.
    std::size_t entries = 0;
};

// Pairs each directory entry with the book entry of the same index: the directory's protocol code
// tells whether the default applies there, and the book's byte tells which letter was written.
Witnesses witnesses_of(const CheckInput& input) {
    const ConverterVariant& variant = *input.variant;
    const std::size_t source_size = entry_size(variant.source_version);
    const std::size_t book_size = phone_book_entry_size(variant.phone_book_layout);
    Witnesses witnesses;
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const Byte code = byte_at(input.directory, header_size + index * source_size + directory_entry::protocol);
        const std::size_t at = index * book_size + protocol_offset(variant.phone_book_layout);
        // What counts is whether the book reaches the protocol byte, not whether it holds the
        // whole entry: an entry cut after that byte is still a witness.
        if (!takes_default_protocol(code, variant.protocol_table) || at >= input.book.size()) continue;
        ++witnesses.letters[static_cast<char>(input.book[at])];
        ++witnesses.entries;
    }
    return witnesses;
}

// Goes through the encoding so that a damaged byte can be shown too: 0x80 gives "Ç" under cp437
// and "\x80" under raw.
std::string letter_text(char letter, Encoding encoding) {
    const Byte byte = static_cast<Byte>(letter);
    return '"' + escaped_text(decode_text(Bytes(&byte, 1), encoding), encoding) + '"';
}

// A text between quotes, its quotes escaped so that it reads back whole (a
// backslash is escaped already, as \\).
std::string quoted_value(const std::string& decoded, Encoding encoding) {
    std::string q(1, '"');
    for (const char c : escaped_text(decoded, encoding)) {
        if (c == '"') q += '\\';
        q += c;
    }
    q += '"';
    return q;
}

}  // namespace

// A given letter is returned at once, without a look at the book. Otherwise the most frequent
// letter wins: if 42 entries take the default and 40 hold A and 2 hold B, the answer is A, and the
// two B entries turn up later as differences. A tie, or a winner the menu lacks, is a failure.
Result<DefaultLetter> default_letter_of(const CheckInput& input) {
    if (input.default_letter) return DefaultLetter{*input.default_letter, "as given", std::nullopt};
    const Witnesses witnesses = witnesses_of(input);
    if (witnesses.entries == 0) {
        // The letter is arbitrary. It could still affect entries that the book lacks, but those
        // are not compared.
        return DefaultLetter{'X',
                             "no entry the book holds takes the default protocol, so every letter gives the same book",
                             std::nullopt};
    }
    std::size_t most = 0;
    for (const auto& [letter, count] : witnesses.letters) most = std::max(most, count);
    std::vector<char> leaders;
    for (const auto& [letter, count] : witnesses.letters) {
        if (count == most) leaders.push_back(letter);
    }
    // A tie names each leader with the shared count: three entries each for A and B read as 3 show
    // "A" and 3 show "B". Comparing with leaders.back() finds the last one reliably because map
    // keys are distinct.
    if (leaders.size() > 1) {
        std::string shown;
        for (const char letter : leaders) {
            shown += (shown.empty()              ? ""
                      : leaders.back() == letter ? " and "
                                                 : ", ") +
                     fmt::format("{} show {}", most, letter_text(letter, input.encoding));
        }
        return Failure{fmt::format(
            "the default protocol cannot be told from {}: of the {} that take it, {}; give it with --protocol",
            input.book_name, count_of(witnesses.entries, "entry", "entries"), shown)};
    }
    const char letter = leaders.front();
    // Only an inferred letter is tested against the menu; a given one has already been returned
    // above.
    if (!can_be_default_protocol(input.variant->menu_list, letter)) {
        return Failure{
            fmt::format("the default protocol cannot be told from {}: where it applies, the book holds {}, which {}'s "
                        "menu does not offer; give it with --protocol",
                        input.book_name, letter_text(letter, input.encoding), input.program)};
    }
    // With a single witness the letter is read from the very byte it is later compared with, so
    // that comparison cannot fail. The note passes this on.
    if (witnesses.entries == 1) {
        return DefaultLetter{letter, "inferred from the one entry that takes it",
                             fmt::format("only one entry of {} takes the default protocol, so a damaged letter there "
                                         "would pass unseen; give the letter with --protocol to check it too",
                                         input.book_name)};
    }
    return DefaultLetter{
        letter, fmt::format("inferred from the {} of {} entries that take it", most, witnesses.entries), std::nullopt};
}

namespace {

// ---- Step 2: the differences -----------------------------------------------

std::string shown_value(const Value& value, Encoding encoding) {
    if (const auto* text = std::get_if<std::string>(&value)) return quoted_value(*text, encoding);
    if (const auto* number = std::get_if<long long>(&value)) return std::to_string(*number);
    return "none";
}

// A stored value with what it means, where the record says: "\"N\" (none)",
// "33402 (1991-06-15)", "\"Q\" (no parity)".
std::string shown_with_meaning(const Value& value, const Record& record, std::string_view key, Encoding encoding) {
    const std::string shown = shown_value(value, encoding);
    const Meaning meaning = meaning_of(key);
    // An empty key means that the field has no companion value in the record to explain it, so the
    // stored value stands alone.
    if (meaning.key.empty()) return shown;
    const Value* said = record.find(meaning.key);
    // A companion that is absent or holds no value is put into words by the phrase that comes with
    // the meaning.
    if (said == nullptr || std::holds_alternative<std::monostate>(*said)) {
        return fmt::format("{} ({})", shown, meaning.nothing);
    }
    return fmt::format("{} ({})", shown, escaped_text(record.text(meaning.key), encoding));
}

// Reads one field as the type the records use for it. The entry must be a full one, since the
// field's offset is not checked against its size.
Value stored_value(const BookField& field, Bytes entry, Encoding encoding) {
    switch (field.value) {
        case BookValue::text: {
            // The first byte of a text field is its length and the text follows. Capping it at the
            // room keeps a damaged length from reading into the next field: a length byte of 200
            // with room for 25 reads 25 bytes.
            const std::size_t length = std::min<std::size_t>(entry[field.offset], field.room());
            return decode_text(entry.subspan(field.offset + 1, length), encoding);
        }
        case BookValue::character:
            return decode_text(entry.subspan(field.offset, 1), encoding);
        case BookValue::number:
            break;
    }
    return static_cast<long long>(number_in(field, entry));
}

std::string offsets_text(const std::vector<std::size_t>& offsets) {
    std::string text;
    for (const std::size_t offset : offsets) text += (text.empty() ? "" : ", ") + std::to_string(offset);
    return text;
}

// "at entry offset 94 (file offset 808)", "at entry offsets 94, 95 (file offsets 808, 809)".
std::string where(const Difference& d) {
    const bool one = d.entry_offsets.size() == 1;
    return fmt::format("at entry {} {} (file {} {})", one ? "offset" : "offsets", offsets_text(d.entry_offsets),
                       one ? "offset" : "offsets", offsets_text(d.file_offsets));
}

// Where a book of the wrong size ends, or how far past its entries it goes.
std::optional<Difference> size_difference(const std::string& book_name, std::size_t book_size, std::size_t entry_size) {
    // Suppose there were 200 entries of 100 bytes, so that full is 20000. A book of 250 bytes then
    // has 2 whole entries and a part of 50: entry 3 is cut after 50 of its 100 bytes, at file
    // offset 200, and entries 4 to 200 are missing.
    const std::size_t full = phone_book_entry_count * entry_size;
    if (book_size == full) return std::nullopt;
    Difference d{
        Difference::Kind::size, 0, "", static_cast<long long>(full), static_cast<long long>(book_size), {}, {}, ""};
    if (book_size > full) {
        d.text = fmt::format(
            "{} has {} bytes, {} more than the conversion: the bytes from file offset {} on are no part of a phone "
            "book",
            book_name, book_size, book_size - full, full);
        return d;
    }
    d.text = fmt::format("{} ends after {} of {} bytes:", book_name, book_size, full);
    const std::size_t whole = book_size / entry_size;
    if (const std::size_t part = book_size % entry_size; part != 0) {
        d.text += fmt::format(" entry {} is cut after {} of its {} bytes (at file offset {}),", whole + 1, part,
                              entry_size, whole * entry_size);
    }
    // A cut entry has the number whole + 1 and is reported as cut, so the missing ones start one
    // later. Without a cut they start at whole + 1.
    const std::size_t first_missing = whole + (book_size % entry_size != 0 ? 2 : 1);
    if (first_missing <= phone_book_entry_count) {
        d.text += first_missing == phone_book_entry_count
                      ? fmt::format(" entry {} is missing", first_missing)
                      : fmt::format(" entries {} to {} are missing", first_missing, phone_book_entry_count);
    }
    // The comma after the cut entry is left hanging when that entry is the last one and nothing is
    // missing after it.
    if (d.text.back() == ',') d.text.pop_back();
    return d;
}

// The differences of one entry, field by field as the layout lays them out,
// over the first `present` bytes (all of them unless the book cuts the
// entry).
void entry_differences(std::size_t index, Bytes want, Bytes found, std::size_t present, PhoneBookLayout layout,
                       Encoding encoding, std::vector<Difference>& differences) {
    const std::size_t entry_start = index * phone_book_entry_size(layout);
    // Both records are built from full entries, so that a field's meaning can be looked up on the
    // side its value came from.
    const Record want_record = record_of_book_entry(index, read_book_entry(want, layout), encoding);
    const Record found_record = record_of_book_entry(index, read_book_entry(found, layout), encoding);
    // Collects the differing bytes from `from` up to, but not including, `to`. Stopping at
    // `present` keeps the zeros that fill up a cut entry from being reported as differences.
    const auto differing = [&](std::size_t from, std::size_t to) {
        Difference d;
        d.entry = index + 1;
        for (std::size_t at = from; at < std::min(to, present); ++at) {
            if (want[at] == found[at]) continue;
            d.entry_offsets.push_back(at);
            d.file_offsets.push_back(entry_start + at);
        }
        return d;
    };
    // An empty range yields a difference with only its entry number set. The gaps between fields
    // are added to it below.
    Difference unnamed = differing(0, 0);
    unnamed.kind = Difference::Kind::unnamed;
    std::size_t next = 0;  // the first byte not yet looked at
    // Walks the entry from front to back and relies on the fields coming in ascending order of
    // offset. With fields at 0 to 9 and 12 to 19, bytes 10 and 11 fall between and go to
    // `unnamed`.
    for (const BookField& field : book_fields(layout)) {
        Difference between = differing(next, field.offset);
        unnamed.entry_offsets.insert(unnamed.entry_offsets.end(), between.entry_offsets.begin(),
                                     between.entry_offsets.end());
        unnamed.file_offsets.insert(unnamed.file_offsets.end(), between.file_offsets.begin(),
                                    between.file_offsets.end());
        next = field.offset + field.size;
        Difference d = differing(field.offset, next);
        if (d.entry_offsets.empty()) continue;
        d.field = std::string(field.name);
        d.expected = stored_value(field, want, encoding);
        d.found = stored_value(field, found, encoding);
        // This has to be asked before the values are compared. stored_value caps the length, so a
        // found length of 200 could yield the same text as an expected full field, and the bad
        // length byte would pass for a difference past the text. Both values become numbers here,
        // as it is the lengths that are compared.
        if (field.value == BookValue::text && found[field.offset] > field.room()) {
            d.kind = Difference::Kind::length_byte;
            d.found = static_cast<long long>(found[field.offset]);
            d.expected = static_cast<long long>(want[field.offset]);
            d.text = fmt::format("{}: the length byte says {}, beyond the field's room of {}", d.field,
                                 found[field.offset], field.room());
        } else if (d.expected == d.found) {
            // The bytes differ but the values read the same, so the difference lies after the
            // text: both may hold a 5-character text and differ in the eighth byte. The values are
            // cleared because showing two equal ones would say nothing.
            d.kind = Difference::Kind::past_text;
            d.expected = Value{};
            d.found = Value{};
            d.text = fmt::format("{}: bytes past its text differ, {}", d.field, where(d));
        } else {
            d.kind = Difference::Kind::field;
            d.text = fmt::format("{}: expected {}, found {}", d.field,
                                 shown_with_meaning(d.expected, want_record, field.name, encoding),
                                 shown_with_meaning(d.found, found_record, field.name, encoding));
        }
        differences.push_back(std::move(d));
    }
    // The bytes after the last field complete the gaps. An entry gets at most one such difference,
    // and it comes after those of its fields.
    Difference rest = differing(next, want.size());
    unnamed.entry_offsets.insert(unnamed.entry_offsets.end(), rest.entry_offsets.begin(), rest.entry_offsets.end());
    unnamed.file_offsets.insert(unnamed.file_offsets.end(), rest.file_offsets.begin(), rest.file_offsets.end());
    if (!unnamed.entry_offsets.empty()) {
        unnamed.text = "bytes that no field holds differ, " + where(unnamed);
        differences.push_back(std::move(unnamed));
    }
}

void prefix_differences(Bytes want_file, Bytes found_file, Encoding encoding, std::vector<Difference>& differences) {
    const PrefixFileReading want = read_prefix_file(want_file);
    const PrefixFileReading found = read_prefix_file(found_file);
    const auto shown = [&](const PrefixFileReading& reading, std::size_t i) -> std::string {
        if (i >= reading.lines.size()) return "no line";
        const PrefixFileLine& line = reading.lines[i];
        return quoted_value(decode_text(line.text, encoding), encoding) +
               (line.ends_in_cr_lf ? "" : " (no CR LF at the end)");
    };
    const auto value = [&](const PrefixFileReading& reading, std::size_t i) -> Value {
        if (i >= reading.lines.size()) return Value{};
        return decode_text(reading.lines[i].text, encoding);
    };
    for (std::size_t i = 0; i < std::max(want.lines.size(), found.lines.size()); ++i) {
        // The line ending counts as well as the text. When only the ending differs, the two stored
        // values are equal and the difference shows only in the text, through the remark about CR
        // LF.
        if (i < want.lines.size() && i < found.lines.size() &&
            std::equal(want.lines[i].text.begin(), want.lines[i].text.end(), found.lines[i].text.begin(),
                       found.lines[i].text.end()) &&
            want.lines[i].ends_in_cr_lf == found.lines[i].ends_in_cr_lf) {
            continue;
        }
        Difference d{Difference::Kind::prefix_line, i + 1, "", value(want, i), value(found, i), {}, {}, ""};
        d.text = fmt::format("prefix line {}: expected {}, found {}", i + 1, shown(want, i), shown(found, i));
        differences.push_back(std::move(d));
    }
}

}  // namespace

std::vector<Difference> differences_between(const BookPair& want, const BookPair& found, PhoneBookLayout layout,
                                            Encoding encoding) {
    std::vector<Difference> differences;
    const std::size_t size = phone_book_entry_size(layout);
    if (std::optional<Difference> ends = size_difference(found.book_name, found.book.size(), size)) {
        differences.push_back(std::move(*ends));
    }
    std::vector<Byte> found_entry(size);
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const std::size_t offset = index * size;
        // An entry the book does not reach is told by its size; one it cuts
        // is compared as far as it goes.
        if (offset >= found.book.size()) break;
        const std::size_t present = std::min(size, found.book.size() - offset);
        const Bytes want_entry = want.book.subspan(offset, size);
        copy_zero_padded(found.book, offset, found_entry);
        if (std::equal(want_entry.begin(), want_entry.begin() + static_cast<std::ptrdiff_t>(present),
                       found_entry.begin())) {
            continue;
        }
        entry_differences(index, want_entry, found_entry, present, layout, encoding, differences);
    }
    if (want.prefix_file && found.prefix_file) {
        prefix_differences(*want.prefix_file, *found.prefix_file, encoding, differences);
    }
    return differences;
}

std::vector<Difference> differences_of(const CheckInput& input, char letter) {
    const ConverterVariant& variant = *input.variant;
    const ConvertedDirectory expected = convert_directory(input.directory, variant, letter);
    BookPair want{input.directory_name, expected.phone_book, Bytes(expected.prefix_file)};
    BookPair found{input.book_name, input.book, std::nullopt};
    if (input.prefix_name) found.prefix_file = input.prefix_file;
    return differences_between(want, found, variant.phone_book_layout, input.encoding);
}

std::string differences_listed(const std::vector<Difference>& differences) {
    std::string out;
    // The differences of each entry under its number.
    std::size_t last_entry = 0;
    for (const Difference& d : differences) {
        const bool in_entry = d.kind != Difference::Kind::size && d.kind != Difference::Kind::prefix_line;
        if (!in_entry) {
            out += d.text + "\n";
            continue;
        }
        if (d.entry != last_entry) {
            out += fmt::format("entry {}:\n", d.entry);
            last_entry = d.entry;
        }
        out += "  " + d.text + "\n";
    }
    return out;
}

std::string check_report(const CheckInput& input, const DefaultLetter& letter,
                         const std::vector<Difference>& differences) {
    std::string out = fmt::format("Checking {} against {} converted by {}, default protocol {} ({}).\n",
                                  input.book_name, input.directory_name, input.program, letter.letter, letter.source);
    out += differences_listed(differences);
    if (differences.empty()) {
        out += input.prefix_name ? "The phone book and the prefix file are exactly the conversion.\n"
                                 : "The phone book is exactly the conversion.\n";
    } else {
        out += count_of(differences.size(), "difference", "differences") + ".\n";
    }
    return out;
}

nlohmann::ordered_json json_of_differences(const std::vector<Difference>& differences) {
    using Json = nlohmann::ordered_json;
    const auto json_of = [](const Value& value) -> Json {
        if (const auto* number = std::get_if<long long>(&value)) return *number;
        if (const auto* text = std::get_if<std::string>(&value)) return *text;
        return nullptr;
    };
    Json list = Json::array();
    for (const Difference& d : differences) {
        static constexpr std::array<std::string_view, 6> kinds = {"size",      "field",   "length_byte",
                                                                  "past_text", "unnamed", "prefix_line"};
        const bool is_line = d.kind == Difference::Kind::prefix_line;
        Json item = {{"kind", std::string(kinds[static_cast<std::size_t>(d.kind)])}};
        item["entry"] = d.entry == 0 || is_line ? Json(nullptr) : Json(d.entry);
        item["line"] = is_line ? Json(d.entry) : Json(nullptr);
        item["field"] = d.field.empty() ? Json(nullptr) : Json(d.field);
        item["expected"] = json_of(d.expected);
        item["found"] = json_of(d.found);
        item["entry_offsets"] = d.entry_offsets;
        item["file_offsets"] = d.file_offsets;
        item["text"] = d.text;
        list.push_back(std::move(item));
    }
    return list;
}

// When the letter cannot be told, only the outcome and the error are set; the report and the
// differences stay empty.
CheckResult check_conversion(const CheckInput& input) {
    CheckResult result;
    Result<DefaultLetter> letter = default_letter_of(input);
    if (!letter) {
        result.outcome = CheckResult::Outcome::undecidable;
        result.error = letter.why();
        return result;
    }
    result.default_letter = *letter;
    result.differences = differences_of(input, letter->letter);
    result.report = check_report(input, *letter, result.differences);
    result.outcome = result.differences.empty() ? CheckResult::Outcome::same : CheckResult::Outcome::different;
    return result;
}

}  // namespace vantel2lumaro::examine
