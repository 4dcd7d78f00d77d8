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

Byte byte_at(Bytes bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : Byte{0};
}

std::vector<Byte> entry_at(Bytes file, std::size_t index, std::size_t size) {
    std::vector<Byte> entry(size);
    copy_zero_padded(file, index * size, entry);
    return entry;
}

std::string quoted(const std::string& text) {
    std::string q(1, '"');
    q += for_terminal(text);
    q += '"';
    return q;
}

std::string shown(const Record& record, std::string_view key) {
    const Value* value = record.find(key);
    if (value != nullptr && std::holds_alternative<std::string>(*value)) return quoted(record.text(key));
    return record.text(key);
}

std::size_t entry_offset(std::size_t index, const ConverterVariant& variant) {
    return header_size + index * entry_size(variant.source_version);
}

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
    if (!line.empty()) lines.push_back(line + " (no CR LF at the end)");
    return lines;
}

}  // namespace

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
        letter = *input.default_letter;
        letter_note = "as given";
    } else if (const auto inferred = infer_default_letter(input.directory, input.book, variant)) {
        letter = inferred->letter;
        if (!can_be_default_protocol(variant.menu_list, letter)) {
            result.outcome = CheckResult::Outcome::undecidable;
            result.error = fmt::format(
                "the default protocol cannot be told from {}: where it applies, the book holds {}, which {}'s menu "
                "does not offer; give it with --protocol",
                input.book_name, quoted(std::string(1, letter)), input.program);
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

    const ConvertedDirectory expected = convert_directory(input.directory, variant, letter);
    std::size_t differences = 0;
    if (input.book.size() != expected.phone_book.size()) {
        out += fmt::format("{} has {} bytes; the conversion has {}.\n", name_for_terminal(input.book_name),
                           input.book.size(), expected.phone_book.size());
        ++differences;
    }
    const std::size_t size = phone_book_entry_size(variant.phone_book_layout);
    for (std::size_t index = 0; index < phone_book_entry_count; ++index) {
        const std::vector<Byte> want = entry_at(expected.phone_book, index, size);
        const std::vector<Byte> found = entry_at(input.book, index, size);
        if (want == found) continue;
        ++differences;
        const Record want_record =
            record_of_book_entry(index, read_book_entry(want, variant.phone_book_layout), input.encoding);
        const Record found_record =
            record_of_book_entry(index, read_book_entry(found, variant.phone_book_layout), input.encoding);
        out += fmt::format("entry {}:\n", index + 1);
        bool named = false;
        for (const Field& field : want_record.fields) {
            if (field.value == *found_record.find(field.key)) continue;
            out += fmt::format("  {}: expected {}, found {}\n", field.key, shown(want_record, field.key),
                               shown(found_record, field.key));
            named = true;
        }
        if (!named) {
            std::string offsets;
            for (std::size_t i = 0; i < size; ++i) {
                if (want[i] != found[i]) offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
            }
            out += fmt::format("  bytes that no field holds differ, at offsets {}\n", offsets);
        }
    }

    if (input.prefix_name) {
        const std::vector<std::string> want = lines_of(expected.prefix_file);
        const std::vector<std::string> found = lines_of(input.prefix_file);
        for (std::size_t i = 0; i < std::max(want.size(), found.size()); ++i) {
            const auto decoded = [&](const std::vector<std::string>& lines) -> std::string {
                if (i >= lines.size()) return "no line";
                const std::string& line = lines[i];
                return quoted(
                    decode_text(Bytes(reinterpret_cast<const Byte*>(line.data()), line.size()), input.encoding));
            };
            if (i < want.size() && i < found.size() && want[i] == found[i]) continue;
            ++differences;
            out += fmt::format("prefix line {}: expected {}, found {}\n", i + 1, decoded(want), decoded(found));
        }
    }

    if (differences == 0) {
        out += input.prefix_name ? "The phone book and the prefix file are exactly the conversion.\n"
                                 : "The phone book is exactly the conversion.\n";
    } else {
        result.outcome = CheckResult::Outcome::different;
        out += fmt::format("{} {}.\n", differences, differences == 1 ? "difference" : "differences");
    }
    return result;
}

}  // namespace vantel2lumaro::companion
