/*
 * Tells whether a phone book, and a prefix file when one is named, is what a converter would have
 * written from a given directory. The default protocol letter is settled first, as given or
 * inferred from the book itself, because the conversion then made in memory depends on it. Entries
 * are compared as bytes, and those that differ are decoded into records so that the report can
 * name the fields. Findings gather in one list, in the order size, entries, prefix lines, and the
 * report and the outcome are made from that list at the end.
 */
#include "companion/check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "companion/records.hpp"
#include "formats/directory.hpp"
#include "formats/phone_book.hpp"
#include "run/directory_conversion.hpp"

namespace vantel2lumaro::companion {

namespace {

// Past the end reads as zero, so a scan over every entry number needs no check of its own when a
// file is short.
Byte byte_at(Bytes bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : Byte{0};
}

// The result has the full size whatever the file still holds, so a cut entry can be decoded like a
// whole one.
std::vector<Byte> entry_at(Bytes file, std::size_t index, std::size_t size) {
    std::vector<Byte> entry(size);
    copy_zero_padded(file, index * size, entry);
    return entry;
}

// A text between quotes, its quotes escaped so that it reads back whole
// (a backslash is escaped already, as \\).
std::string quoted(const std::string& text, Encoding encoding) {
    std::string q(1, '"');
    // Quotes are escaped after for_terminal has run; the other way round, the backslashes added
    // here would be escaped again. The text a"b comes out as "a\"b".
    for (const char c : for_terminal(text, false, encoding)) {
        if (c == '"') q += '\\';
        q += c;
    }
    q += '"';
    return q;
}

// A value as the report shows it: a text quoted, a number as it is, and a
// value that has no name of its own by what the file stores for it.
std::string shown(const Record& record, std::string_view key, Encoding encoding) {
    const Value* value = record.find(key);
    if (value != nullptr && std::holds_alternative<std::string>(*value)) return quoted(record.text(key), encoding);
    // A key the record lacks and a plain value both end here. What goes on is a field that is
    // present but empty, for which a sibling key is looked up: the key with _letter added, then
    // with _code.
    if (value == nullptr || !std::holds_alternative<std::monostate>(*value)) return record.text(key);
    for (const std::string_view suffix : {"_letter", "_code"}) {
        const std::string stored_key = std::string(key) + std::string(suffix);
        if (const Value* stored = record.find(stored_key)) {
            const bool is_text = std::holds_alternative<std::string>(*stored);
            return fmt::format("no {} ({} {})", key, stored_key,
                               is_text ? quoted(record.text(stored_key), encoding) : record.text(stored_key));
        }
    }
    if (key == "calendar_date") return "no date (day_number 0)";
    return "none";
}

// A directory has a header before its entries. A phone book has none, so its offsets are a plain
// index times size.
std::size_t entry_offset(std::size_t index, const ConverterVariant& variant) {
    return header_size + index * entry_size(variant.source_version);
}

// Only the pair CR LF ends a line; a lone CR or LF stays in the text as a character. An empty file
// gives no lines.
std::vector<std::string> lines_of(Bytes file) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += static_cast<char>(file[i]);
        }
    }
    // The note becomes part of the string, so an unended last line differs from the same line
    // properly ended. The bytes of "ab", CR LF, "cd" give "ab" and "cd (no CR LF at the end)".
    if (!line.empty()) lines.push_back(line + " (no CR LF at the end)");
    return lines;
}

// Where a book of the wrong size ends, or how far past its entries it goes.
std::optional<Difference> size_difference(const std::string& book_name, std::size_t book_size, std::size_t entry_size) {
    const std::size_t full = phone_book_entry_count * entry_size;
    if (book_size == full) return std::nullopt;
    // Entry 0 marks a finding that belongs to no entry, since entries are numbered from 1. The
    // last member, the text, is filled in below.
    Difference d{Difference::Kind::size, 0, "", std::to_string(full), std::to_string(book_size), ""};
    if (book_size > full) {
        d.text = fmt::format(
            "{} has {} bytes, {} more than the conversion: the bytes from file offset {} on are no "
            "part of a phone book",
            book_name, book_size, book_size - full, full);
        return d;
    }
    d.text = fmt::format("{} ends after {} of {} bytes:", book_name, book_size, full);
    // With 200 entries of 119 bytes, a book of 250 bytes has 2 whole entries and 12 bytes over:
    // entry 3 is cut after 12 bytes at file offset 238, and entries 4 to 200 are missing.
    const std::size_t whole = book_size / entry_size;
    if (const std::size_t part = book_size % entry_size; part != 0) {
        d.text += fmt::format(" entry {} is cut after {} of its {} bytes (at file offset {}),", whole + 1, part,
                              entry_size, whole * entry_size);
    }
    // A cut entry has been told already, so the missing ones start one further on. A book cut
    // within its last entry gives a number past the count, and nothing is called missing.
    const std::size_t first_missing = whole + (book_size % entry_size != 0 ? 2 : 1);
    if (first_missing <= phone_book_entry_count) {
        d.text += first_missing == phone_book_entry_count
                      ? fmt::format(" entry {} is missing", first_missing)
                      : fmt::format(" entries {} to {} are missing", first_missing, phone_book_entry_count);
    }
    // The clause about a cut entry ends in a comma, which is left hanging when no missing entries
    // follow it.
    if (d.text.back() == ',') d.text.pop_back();
    return d;
}

// The text fields of an entry, with their stored length bytes.
std::vector<std::pair<std::string_view, const StoredText*>> stored_texts(const BookEntry& entry) {
    // The pointers lead into the entry passed in, which must outlive the list.
    std::vector<std::pair<std::string_view, const StoredText*>> texts = {
        {"name", &entry.name}, {"number", &entry.number}, {"short_text_1", &entry.short_text_1}};
    if (entry.layout == PhoneBookLayout::a) texts.emplace_back("short_text_2", &entry.short_text_2);
    texts.emplace_back("long_text", &entry.long_text);
    return texts;
}

// Expects two entries of equal size that are known to differ. Overlong length bytes come first,
// then fields whose decoded values differ, and if neither yields anything, the offsets of the
// differing bytes, so that a difference is reported in each case.
void entry_differences(std::size_t index, const std::vector<Byte>& want, const std::vector<Byte>& found,
                       std::size_t file_offset, PhoneBookLayout layout, Encoding encoding,
                       std::vector<Difference>& differences) {
    const BookEntry want_entry = read_book_entry(want, layout);
    const BookEntry found_entry = read_book_entry(found, layout);
    const Record want_record = record_of_book_entry(index, want_entry, encoding);
    const Record found_record = record_of_book_entry(index, found_entry, encoding);
    const std::size_t before = differences.size();
    for (const auto& [field, text] : stored_texts(found_entry)) {
        if (!text->overlong()) continue;
        Difference d{Difference::Kind::length_byte, index + 1, std::string(field), "",
                     std::to_string(text->length),  ""};
        d.text = fmt::format("{}: the length byte says {}, beyond the field's room of {}", field, text->length,
                             text->characters.size());
        differences.push_back(std::move(d));
    }
    for (const Field& field : want_record.fields) {
        // The pointer is used unchecked: the found record must hold every key of the wanted one.
        // Both come from the same function and the same layout.
        if (field.value == *found_record.find(field.key)) continue;
        Difference d{Difference::Kind::field,
                     index + 1,
                     std::string(field.key),
                     shown(want_record, field.key, encoding),
                     shown(found_record, field.key, encoding),
                     ""};
        d.text = fmt::format("{}: expected {}, found {}", d.field, d.expected, d.found);
        differences.push_back(std::move(d));
    }
    if (differences.size() == before) {
        std::string offsets;
        std::string file_offsets;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] == found[i]) continue;
            offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
            // The same byte is given within the entry and within the book: byte 5 of an entry at
            // file offset 238 is listed as 5 and as 243.
            file_offsets += (file_offsets.empty() ? "" : ", ") + std::to_string(file_offset + i);
        }
        Difference d{Difference::Kind::unnamed_bytes, index + 1, "", "", "", ""};
        d.text =
            fmt::format("bytes that no field holds differ, at offsets {} (file offsets {})", offsets, file_offsets);
        differences.push_back(std::move(d));
    }
}

}  // namespace

// Where the variant's table has no letter for an entry's protocol code, the book holds the default
// letter, so those places vote on it. If three hold X and one holds Z, the result is X with 3
// agreeing of 4. Without such an entry there is nothing to infer.
std::optional<InferredLetter> infer_default_letter(Bytes directory, Bytes book, const ConverterVariant& variant) {
    const std::size_t book_size = phone_book_entry_size(variant.phone_book_layout);
    const std::size_t protocol_offset =
        variant.phone_book_layout == PhoneBookLayout::a ? layout_a::protocol : layout_b::protocol;
    std::map<char, std::size_t> letters;
    std::size_t entries = 0;
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const Byte code = byte_at(directory, entry_offset(index, variant) + directory_entry::protocol);
        if (variant.protocol_table.letter_of_code[code] != 0) continue;
        ++letters[static_cast<char>(byte_at(book, index * book_size + protocol_offset))];
        ++entries;
    }
    if (entries == 0) return std::nullopt;
    // On a tie the lowest character wins, because the map is in character order and max_element
    // keeps the first of equals.
    const auto most = std::max_element(letters.begin(), letters.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return InferredLetter{most->first, most->second, entries};
}

CheckResult check_conversion(const CheckInput& input) {
    const ConverterVariant& variant = *input.variant;
    CheckResult result;
    std::string& out = result.report;

    char letter = 0;
    std::string letter_note;
    if (input.default_letter) {
        // A given letter is used as it stands; only an inferred one is held against the program's
        // menu.
        letter = *input.default_letter;
        letter_note = "as given";
    } else if (const auto inferred = infer_default_letter(input.directory, input.book, variant)) {
        letter = inferred->letter;
        // The inferred letter is a byte from the book and may be anything, such as zero where the
        // book is too short. The return comes before any conversion, with an error but an empty
        // report and no default letter set.
        if (!can_be_default_protocol(variant.menu_list, letter)) {
            result.outcome = CheckResult::Outcome::undecidable;
            result.error = fmt::format(
                "the default protocol cannot be told from {}: where it applies, the book holds {}, which {}'s menu "
                "does not offer; give it with --protocol",
                name_for_terminal(input.book_name),
                quoted(decode_text(Bytes(reinterpret_cast<const Byte*>(&letter), 1), input.encoding), input.encoding),
                input.program);
            return result;
        }
        letter_note =
            fmt::format("inferred from the {} of {} entries that take it", inferred->agreeing, inferred->entries);
    } else {
        letter = 'X';
        letter_note = "no entry takes the default protocol, so every letter gives the same book";
    }
    out += fmt::format("Checking {} against {} converted by {}, default protocol {} ({}).\n",
                       name_for_terminal(input.book_name), name_for_terminal(input.directory_name), input.program,
                       letter, letter_note);

    result.default_letter = letter;
    result.default_letter_source = letter_note;
    const ConvertedDirectory expected = convert_directory(input.directory, variant, letter);
    std::vector<Difference>& differences = result.differences;
    const std::size_t size = phone_book_entry_size(variant.phone_book_layout);
    const std::string book_name = name_for_terminal(input.book_name);
    if (const std::optional<Difference> ends = size_difference(book_name, input.book.size(), size)) {
        differences.push_back(*ends);
    }
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const std::size_t offset = index * size;
        // An entry the book does not reach is told by its size; one it cuts
        // is compared as far as it goes.
        if (offset >= input.book.size()) break;
        // For 119-byte entries, a book of 250 bytes has 12 bytes present of the entry at offset
        // 238. Just those decide whether the entry differs, so the missing rest is not reported a
        // second time.
        const std::size_t present = std::min(size, input.book.size() - offset);
        const std::vector<Byte> want = entry_at(expected.phone_book, index, size);
        const std::vector<Byte> found = entry_at(input.book, index, size);
        if (std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(present), found.begin())) continue;
        entry_differences(index, want, found, offset, variant.phone_book_layout, input.encoding, differences);
    }

    if (input.prefix_name) {
        const std::vector<std::string> want = lines_of(expected.prefix_file);
        const std::vector<std::string> found = lines_of(input.prefix_file);
        // Runs to the longer of the two, so that missing lines and surplus ones are both reported.
        for (std::size_t i = 0; i < std::max(want.size(), found.size()); ++i) {
            const auto decoded = [&](const std::vector<std::string>& lines) -> std::string {
                // Without quotes, so it cannot be taken for a line that holds these words.
                if (i >= lines.size()) return "no line";
                const std::string& line = lines[i];
                return quoted(
                    decode_text(Bytes(reinterpret_cast<const Byte*>(line.data()), line.size()), input.encoding),
                    input.encoding);
            };
            // The raw lines are compared, not their decoded forms, and both bounds are checked
            // before either is indexed.
            if (i < want.size() && i < found.size() && want[i] == found[i]) continue;
            Difference d{Difference::Kind::prefix_line, i + 1, "", decoded(want), decoded(found), ""};
            d.text = fmt::format("prefix line {}: expected {}, found {}", i + 1, d.expected, d.found);
            differences.push_back(std::move(d));
        }
    }

    // The report: the differences of each entry under its number.
    std::size_t last_entry = 0;
    // Counts an entry once however many of its fields differ, and each size or prefix line finding
    // by itself. Three fields of entry 5 and one prefix line make four differences in the list but
    // a count of 2. This relies on the findings of an entry standing together in the list.
    std::size_t count = 0;
    for (const Difference& d : differences) {
        // The kind has to be asked, because a prefix line keeps its line number in the same member
        // as an entry number.
        const bool in_entry = d.kind == Difference::Kind::field || d.kind == Difference::Kind::length_byte ||
                              d.kind == Difference::Kind::unnamed_bytes;
        if (!in_entry) {
            out += d.text + "\n";
            ++count;
            continue;
        }
        if (d.entry != last_entry) {
            out += fmt::format("entry {}:\n", d.entry);
            last_entry = d.entry;
            ++count;
        }
        out += "  " + d.text + "\n";
    }
    if (count == 0) {
        out += input.prefix_name ? "The phone book and the prefix file are exactly the conversion.\n"
                                 : "The phone book is exactly the conversion.\n";
    } else {
        // A match leaves the outcome at the value a new CheckResult starts with.
        result.outcome = CheckResult::Outcome::different;
        out += fmt::format("{} {}.\n", count, count == 1 ? "difference" : "differences");
    }
    return result;
}

}  // namespace vantel2lumaro::companion
