// What the preview promises and what the check finds, held against the
// conversion itself over generated directories of both versions (seeded;
// every field over its whole byte range; cut files too), converted for both
// layouts and read back:
//  - the preview lists exactly the fields whose values the phone book does
//    not carry over, by a model of this test's own of what each field means;
//  - the check of the conversion finds nothing, and after any one byte of
//    the book or the prefix file is changed it finds a difference that names
//    that entry or line and that field;
//  - the count the check prints is the number of differences it lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/conversions.hpp"
#include "formats/phone_book.hpp"
#include "examine/check.hpp"
#include "examine/preview.hpp"
#include "examine/settings.hpp"
#include "run/directory_conversion.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;
using test::EntryFields;

// ---- Generated directories ---------------------------------------------------

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    Byte any_byte() { return static_cast<Byte>(below(256)); }
    // Mostly small, as real fields are, but any byte at all now and then.
    Byte code() { return one_in(3) ? any_byte() : static_cast<Byte>(below(20)); }

    // A text of any bytes but NUL (a slot's text ends at its first NUL), up
    // to `most` of them, and at times exactly the slot's width, with no NUL.
    std::string text(std::size_t most) {
        std::string t(one_in(4) ? most : below(most + 1), ' ');
        for (char& c : t) c = static_cast<char>(1 + below(255));
        return t;
    }

    // A header string with no CR LF inside, so that the prefix file has one
    // way to be read (header strings that do hold CR LF are tested apart).
    std::string header_string() {
        std::string t = text(header_slot_width);
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i] == '\r' && t[i + 1] == '\n') t[i + 1] = 'n';
        }
        return t;
    }

    std::string date() {
        char text[48];
        const auto number = [&](int low, int high) {
            return low + static_cast<int>(below(static_cast<std::size_t>(high - low + 1)));
        };
        switch (below(4)) {
            case 0:
                std::snprintf(text, sizeof text, "%02d/%02d/%02d", number(0, 13), number(0, 32), number(0, 99));
                return text;
            case 1:
                std::snprintf(text, sizeof text, "%d/%d/%d", number(-3, 15), number(-3, 35), number(-5, 2100));
                return std::string(text).substr(0, 9);
            case 2:
                return std::string();
            default:
                return this->text(9);
        }
    }

    EntryFields entry(EntryVersion version) {
        EntryFields f;
        if (!one_in(5)) {
            f.name = text(25);
            f.number = text(21);
        }
        f.baud = one_in(2) ? static_cast<std::uint16_t>(below(12)) : static_cast<std::uint16_t>(below(65536));
        f.parity = code();
        f.data_bits = any_byte();
        f.stop_bits = any_byte();
        f.duplex = code();
        f.short_text_1 = text(9);
        f.date = date();
        f.carried_word = static_cast<std::uint16_t>(below(65536));
        f.protocol = code();
        f.class_code = any_byte();
        if (version == EntryVersion::v2_0) {
            f.long_text = text(20);
            f.short_text_2 = text(9);
            f.selector = code();
        }
        return f;
    }

    ByteVector directory(EntryVersion version) {
        std::array<std::string, 10> header;
        for (std::string& s : header) s = header_string();
        std::vector<ByteVector> entries;
        for (std::size_t i = 0; i < directory_entry_count; ++i)
            entries.push_back(test::make_entry(version, entry(version)));
        ByteVector bytes = test::make_directory(test::make_header(header), entries);
        if (one_in(4)) bytes.resize(below(bytes.size()));
        return bytes;
    }

private:
    std::mt19937 random_;
};

struct Conversion {
    EntryVersion version;
    PhoneBookLayout layout;
    const NamedVariant* converter;
    char letter;        // the menu's answer
    char other_letter;  // another the menu offers, for the entries that take the default
    ConvertedDirectory converted;
};

// Every pair of version and layout, with letters the converter offers.
template <typename Each>
void for_each_conversion(std::uint32_t seed, std::size_t directories, Each each) {
    Generator generate(seed);
    for (std::size_t d = 0; d < directories; ++d) {
        const EntryVersion version = generate.one_in(2) ? EntryVersion::v2_0 : EntryVersion::v1_1b;
        const ByteVector directory = generate.directory(version);
        for (const PhoneBookLayout layout : {PhoneBookLayout::a, PhoneBookLayout::b}) {
            const NamedVariant& converter = variant_for(version, layout);
            const std::string letters = offered_letters(converter.variant);
            const char letter = letters[generate.below(letters.size())];
            const char other = letters[(letters.find(letter) + 1) % letters.size()];
            SCOPED_TRACE(std::string(converter.program) + ", directory " + std::to_string(d) + " of " +
                         std::to_string(directory.size()) + " bytes, letter " + letter);
            each(directory,
                 Conversion{version, layout, &converter, letter, other,
                            convert_directory(directory, converter.variant, letter)},
                 generate);
        }
    }
}

// ---- This test's model of what each field means --------------------------

// The speed a directory's baud field names: a 1.1b entry holds it, a 2.0
// entry an index into the nine speeds.
std::optional<long> speed_named(std::uint16_t baud, EntryVersion version) {
    static constexpr long speeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (version == EntryVersion::v1_1b) return baud;
    if (baud < 9) return speeds[baud];
    return std::nullopt;
}

// The days since 1 January 1900 of the calendar day a date text names,
// read as month/day/year with a year of 0 to 99 in the 1900s.
std::optional<long> days_named(Text date) {
    const DateNumbers numbers = read_date_numbers(date);
    if (numbers.count < 3 || numbers.year < 0 || numbers.month < 1 || numbers.day < 1) return std::nullopt;
    const int year = numbers.year < 100 ? 1900 + numbers.year : numbers.year;
    const std::chrono::year_month_day day{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(numbers.month)},
                                          std::chrono::day{static_cast<unsigned>(numbers.day)}};
    if (!day.ok()) return std::nullopt;
    const std::chrono::sys_days first{std::chrono::year{1900} / 1 / 1};
    return static_cast<long>((std::chrono::sys_days{day} - first).count());
}

bool same_text(Text directory, const StoredText& book) {
    return std::equal(directory.begin(), directory.end(), book.characters.begin(), book.characters.end());
}

// The fields of a used entry that the phone book does not carry over as the
// directory has them, by preview's names.
std::set<std::string> fields_not_carried(const SourceEntry& source, const BookEntry& book,
                                         const BookEntry& other_letter, PhoneBookLayout layout) {
    std::set<std::string> fields;
    const bool a = layout == PhoneBookLayout::a;
    const auto text = [&](std::string_view field, Text from, const StoredText* to) {
        if (to == nullptr ? !from.empty() : !same_text(from, *to)) fields.emplace(field);
    };
    text("name", source.name, &book.name);
    text("number", source.number, &book.number);
    text("long_text", source.long_text, &book.long_text);
    text("short_text_1", source.short_text_1, &book.short_text_1);
    text("short_text_2", source.short_text_2, a ? &book.short_text_2 : nullptr);
    const std::optional<long> speed = speed_named(source.baud, source.version);
    if (!speed || *speed != static_cast<long>(book.baud)) fields.emplace("speed");
    if (source.parity > 4) fields.emplace("parity");  // no parity of its own: the book says N
    if (source.duplex > 1) fields.emplace("duplex");  // no duplex of its own: the book says F
    // An entry takes the default protocol where the letter answered at the
    // menu decides what the book holds.
    if (book.protocol != other_letter.protocol) fields.emplace("protocol");
    if (!source.date.empty()) {
        const std::optional<long> days = days_named(source.date);
        if (!days || book.day_number == 0 || *days != book.day_number) fields.emplace("date");
    }
    if (a) {
        // Codes from 31 up (2.0) and from 16 up (1.1b) have no class of
        // their own.
        if (source.class_code >= (source.version == EntryVersion::v2_0 ? 31 : 16)) fields.emplace("class");
        const bool digit = book.selector >= '1' && book.selector <= '9' && book.selector - '0' == source.selector;
        if (source.selector != 0 && !digit) fields.emplace("selector");
    } else {
        if (source.class_code != 0) fields.emplace("class");
        if (source.selector != 0) fields.emplace("selector");
    }
    return fields;
}

TEST(ConversionProperties, ThePreviewListsExactlyTheFieldsNotCarriedOver) {
    std::size_t entries = 0;
    std::size_t changes = 0;
    for_each_conversion(25, 40, [&](const ByteVector& directory, const Conversion& c, Generator&) {
        const std::vector<Byte> other = convert_directory(directory, c.converter->variant, c.other_letter).phone_book;
        std::set<std::pair<std::size_t, std::string>> listed;
        for (const Change& change : changes_of_conversion(directory, c.converter->variant, Encoding::cp437)) {
            listed.emplace(change.position, std::string(change.field));
        }
        std::set<std::pair<std::size_t, std::string>> expected;
        const std::size_t source_size = entry_size(c.version);
        const std::size_t book_size = phone_book_entry_size(c.layout);
        for (std::size_t i = 0; i < directory_entry_count; ++i) {
            std::vector<Byte> bytes(source_size);
            copy_zero_padded(directory, header_size + i * source_size, bytes);
            const SourceEntry source = decode_entry(bytes, c.version);
            if (source.name.empty() && source.number.empty()) continue;
            ++entries;
            const BookEntry book = read_book_entry(Bytes(c.converted.phone_book).subspan(i * book_size), c.layout);
            const BookEntry with_other = read_book_entry(Bytes(other).subspan(i * book_size), c.layout);
            for (const std::string& field : fields_not_carried(source, book, with_other, c.layout)) {
                expected.emplace(i + 1, field);
            }
        }
        changes += listed.size();
        EXPECT_EQ(listed, expected);
    });
    EXPECT_GT(entries, 5000u);
    EXPECT_GT(changes, 10000u);
}

CheckInput check_input(const ByteVector& directory, const Conversion& c, Bytes book, Bytes prefix,
                       std::optional<char> letter) {
    return CheckInput{"in.dir",
                      directory,
                      "out.fon",
                      book,
                      std::string("out.pre"),
                      prefix,
                      c.converter->program,
                      &c.converter->variant,
                      letter,
                      Encoding::cp437};
}

// The count on the report's last line: "3 differences." or "1 difference.".
std::size_t printed_count(const std::string& report) {
    const std::size_t end = report.rfind(" difference");
    const std::size_t start = report.rfind('\n', end);
    return std::stoul(report.substr(start + 1, end - start - 1));
}

TEST(ConversionProperties, TheCheckFindsNothingInTheConversionAndEveryChangedByte) {
    std::size_t changed_bytes = 0;
    for_each_conversion(26, 24, [&](const ByteVector& directory, const Conversion& c, Generator& generate) {
        const CheckResult same =
            check_conversion(check_input(directory, c, c.converted.phone_book, c.converted.prefix_file, c.letter));
        ASSERT_EQ(same.outcome, CheckResult::Outcome::same) << same.report;
        const std::size_t book_size = phone_book_entry_size(c.layout);
        for (int trial = 0; trial < 40; ++trial) {
            const bool in_book = !generate.one_in(4);
            std::vector<Byte> book = c.converted.phone_book;
            std::vector<Byte> prefix = c.converted.prefix_file;
            std::vector<Byte>& file = in_book ? book : prefix;
            const std::size_t at = generate.below(file.size());
            file[at] = static_cast<Byte>(file[at] ^ (1 + generate.below(255)));
            ++changed_bytes;
            SCOPED_TRACE(std::string(in_book ? "book" : "prefix file") + " byte " + std::to_string(at));
            const CheckResult result = check_conversion(check_input(directory, c, book, prefix, c.letter));
            ASSERT_EQ(result.outcome, CheckResult::Outcome::different);
            ASSERT_FALSE(result.differences.empty());
            EXPECT_EQ(printed_count(result.report), result.differences.size()) << result.report;
            const Difference& first = result.differences.front();
            if (in_book) {
                ASSERT_EQ(result.differences.size(), 1u) << result.report;
                EXPECT_EQ(first.entry, at / book_size + 1);
                const std::optional<BookField> field = field_at(c.layout, at % book_size);
                EXPECT_EQ(first.field, field ? std::string(field->name) : std::string()) << first.text;
                EXPECT_EQ(first.file_offsets, std::vector<std::size_t>{at});
            } else {
                // The line that holds the byte: one more than the line ends
                // before it.
                std::size_t line = 1;
                for (std::size_t i = 0; i + 1 < at; ++i) {
                    if (c.converted.prefix_file[i] == '\r' && c.converted.prefix_file[i + 1] == '\n') ++line;
                }
                EXPECT_EQ(first.kind, Difference::Kind::prefix_line);
                EXPECT_EQ(first.entry, line) << first.text;
            }
        }
    });
    EXPECT_GT(changed_bytes, 1500u);
}

}  // namespace
}  // namespace vantel2lumaro::examine
