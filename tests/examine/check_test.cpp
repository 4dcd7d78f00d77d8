// A check tells a phone book that is exactly a conversion from one that is
// not, names each entry and field that differ, and infers the default letter.
#include "examine/check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/phone_book.hpp"
#include "run/directory_conversion.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;

struct Fixture {
    ByteVector directory = test::varied_directory(EntryVersion::v2_0, 5);
    ConvertedDirectory converted = convert_directory(directory, conv20a_variant, 'Y');

    CheckResult check(const ByteVector& book, std::optional<char> letter = std::nullopt,
                      const ByteVector* prefix = nullptr) const {
        CheckInput input{"in.dir", directory, "out.fon",        book,   std::nullopt,
                         {},       "conv20a", &conv20a_variant, letter, Encoding::cp437};
        if (prefix != nullptr) {
            input.prefix_name = "out.pre";
            input.prefix_file = *prefix;
        }
        return check_conversion(input);
    }
};

TEST(Check, TheConversionItselfIsTheSame) {
    const Fixture f;
    const CheckResult result = f.check(f.converted.phone_book, std::nullopt, &f.converted.prefix_file);
    EXPECT_EQ(result.outcome, CheckResult::Outcome::same);
    EXPECT_NE(result.report.find("default protocol Y (inferred from the "), std::string::npos) << result.report;
    EXPECT_NE(result.report.find("exactly the conversion"), std::string::npos);
}

TEST(Check, OneChangedByteNamesItsEntryAndField) {
    const Fixture f;
    struct Case {
        std::string title;
        std::size_t offset;  // in the book
        std::string expected_line;
    };
    const std::size_t entry_7 = 6 * layout_a::entry_size;
    const std::vector<Case> cases = {
        {"a text", entry_7 + layout_a::number.offset + 1, "entry 7:\n  number: expected \""},
        {"a letter", entry_7 + layout_a::parity,
         "entry 7:\n  parity_letter: expected \"N\" (none), found \"O\" (odd)\n"},
        {"a number field", entry_7 + layout_a::carried_word, "entry 7:\n  carried_word: expected "},
        {"a byte no field holds", entry_7 + 94,
         "entry 7:\n  bytes that no field holds differ, at entry offset 94 (file offset 808)\n"},
        {"a letter that names nothing", entry_7 + layout_a::duplex,
         "entry 7:\n  duplex_letter: expected \"F\" (full), found \"G\" (no duplex)\n"},
        {"a byte past a text", entry_7 + layout_a::name.offset + 26,
         "entry 7:\n  name: bytes past its text differ, at entry offset 26 (file offset 740)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ByteVector book = f.converted.phone_book;
        book[c.offset] = static_cast<Byte>(book[c.offset] ^ 0x01);
        const CheckResult result = f.check(book, 'Y');
        EXPECT_EQ(result.outcome, CheckResult::Outcome::different);
        EXPECT_NE(result.report.find(c.expected_line), std::string::npos) << result.report;
        EXPECT_NE(result.report.find("1 difference.\n"), std::string::npos) << result.report;
    }
}

// A book made with another default letter is told apart from a wrong one:
// inferred, it is exactly the conversion with that letter.
TEST(Check, AnotherDefaultLetterIsNoDifference) {
    const Fixture f;
    const ConvertedDirectory with_z = convert_directory(f.directory, conv20a_variant, 'Z');
    const CheckResult inferred = f.check(with_z.phone_book);
    EXPECT_EQ(inferred.outcome, CheckResult::Outcome::same);
    EXPECT_NE(inferred.report.find("default protocol Z"), std::string::npos);
    // Given the wrong letter, each entry that takes the default differs.
    const CheckResult given = f.check(with_z.phone_book, 'Y');
    EXPECT_EQ(given.outcome, CheckResult::Outcome::different);
    EXPECT_NE(given.report.find("protocol_letter: expected \"Y\" (YMODEM), found \"Z\" (ZMODEM)"), std::string::npos)
        << given.report;
}

// A book cut short (what a full disk leaves) or too long is a difference
// that says where it ends; the entries it holds are still compared.
TEST(Check, ABookOfTheWrongSizeSaysWhereItEnds) {
    const Fixture f;
    struct Case {
        std::size_t size;
        std::string line;
    };
    const std::vector<Case> cases = {
        {23750,
         "out.fon ends after 23750 of 23800 bytes: entry 200 is cut after 69 of its 119 bytes (at file "
         "offset 23681)\n"},
        {23700,
         "out.fon ends after 23700 of 23800 bytes: entry 200 is cut after 19 of its 119 bytes (at file "
         "offset 23681)\n"},
        {23681, "out.fon ends after 23681 of 23800 bytes: entry 200 is missing\n"},
        {20000,
         "out.fon ends after 20000 of 23800 bytes: entry 169 is cut after 8 of its 119 bytes (at file "
         "offset 19992), entries 170 to 200 are missing\n"},
        {0, "out.fon ends after 0 of 23800 bytes: entries 1 to 200 are missing\n"},
        {23801,
         "out.fon has 23801 bytes, 1 more than the conversion: the bytes from file offset 23800 on are no "
         "part of a phone book\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ByteVector book = f.converted.phone_book;
        book.resize(c.size, 0);
        const CheckResult result = f.check(book, 'Y');
        EXPECT_EQ(result.outcome, CheckResult::Outcome::different);
        EXPECT_NE(result.report.find(c.line), std::string::npos) << result.report;
        EXPECT_NE(result.report.find("\n1 difference.\n"), std::string::npos) << result.report;
    }
    // A cut book whose last entry differs where it has bytes.
    ByteVector book = f.converted.phone_book;
    book.resize(23750);
    book[199 * layout_a::entry_size + 1] ^= 0x01;
    const CheckResult result = f.check(book, 'Y');
    EXPECT_NE(result.report.find("entry 200:\n  name: expected "), std::string::npos) << result.report;
    EXPECT_NE(result.report.find("\n2 differences.\n"), std::string::npos) << result.report;
}

TEST(Check, AChangedPrefixLineAndQuotesInValues) {
    const Fixture f;
    ByteVector prefix = f.converted.prefix_file;
    prefix[0] = '"';
    const CheckResult result = f.check(f.converted.phone_book, 'Y', &prefix);
    EXPECT_EQ(result.outcome, CheckResult::Outcome::different);
    EXPECT_NE(result.report.find("prefix line 1: expected \""), std::string::npos) << result.report;
    EXPECT_NE(result.report.find(", found \"\\\""), std::string::npos) << result.report;
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].kind, Difference::Kind::prefix_line);
}

// A prefix file whose lines all read the same but whose bytes are not the
// conversion's (its last line end cut, or a byte after it) is no match.
TEST(Check, APrefixFileOfOtherBytesWithTheSameLines) {
    const Fixture f;
    const ByteVector& whole = f.converted.prefix_file;
    const std::vector<std::pair<std::string, ByteVector>> cases = {
        {"the last CR LF cut", ByteVector(whole.begin(), whole.end() - 2)},
        {"the last LF cut", ByteVector(whole.begin(), whole.end() - 1)},
        {"a byte after the last line",
         [&] {
             ByteVector longer = whole;
             longer.push_back('x');
             return longer;
         }()},
    };
    for (const auto& [title, prefix] : cases) {
        SCOPED_TRACE(title);
        const CheckResult result = f.check(f.converted.phone_book, 'Y', &prefix);
        EXPECT_EQ(result.outcome, CheckResult::Outcome::different) << result.report;
        EXPECT_EQ(result.report.find("exactly the conversion"), std::string::npos) << result.report;
    }
}

// A length byte larger than its field's room is named as such.
TEST(Check, ALengthByteBeyondItsRoom) {
    const Fixture f;
    ByteVector book = f.converted.phone_book;
    book[2 * layout_a::entry_size + layout_a::name.offset] = 40;
    const CheckResult result = f.check(book, 'Y');
    EXPECT_NE(result.report.find("entry 3:\n  name: the length byte says 40, beyond the field's room of 27\n"),
              std::string::npos)
        << result.report;
}

// A book cut short anywhere (what a full disk leaves) is checked without
// --protocol: the letter is told by the entries the book holds, and the
// entries it lacks are the one difference of its size.
TEST(Check, ACutBookIsCheckedWithoutTheLetter) {
    const Fixture f;
    std::vector<std::size_t> sizes;
    for (std::size_t entries = 0; entries <= 200; ++entries) {
        sizes.push_back(entries * layout_a::entry_size);                          // at an entry's end
        if (entries < 200) sizes.push_back(entries * layout_a::entry_size + 60);  // inside an entry
    }
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        ByteVector book = f.converted.phone_book;
        book.resize(size);
        const CheckResult result = f.check(book);
        ASSERT_NE(result.outcome, CheckResult::Outcome::undecidable) << result.error;
        EXPECT_EQ(result.outcome, size == 23800 ? CheckResult::Outcome::same : CheckResult::Outcome::different);
        // Every entry the directory has takes the default or names a letter of
        // its own; a book of no entry at all shows no letter, and any letter
        // gives it.
        EXPECT_TRUE(result.default_letter.letter == 'Y' || size < 119) << result.report;
        EXPECT_EQ(result.differences.size(), size == 23800 ? 0u : 1u) << result.report;
    }
}

// Where the book shows two letters as often, or only one entry shows the
// letter, the check says so instead of trusting what may be the damage.
TEST(Check, TiesAndSingleWitnesses) {
    const auto directory_with = [](std::vector<test::EntryFields> entries) {
        std::vector<ByteVector> bytes;
        // The unused entries take the default too: give them a protocol of
        // their own.
        while (entries.size() < 200) entries.push_back({.protocol = 4});
        for (const test::EntryFields& e : entries) bytes.push_back(test::make_entry(EntryVersion::v2_0, e));
        return test::make_directory(test::make_header({}), bytes);
    };
    const auto check = [](const ByteVector& directory, const ByteVector& book) {
        return check_conversion(CheckInput{"in.dir",
                                           directory,
                                           "out.fon",
                                           book,
                                           std::nullopt,
                                           {},
                                           "conv20a",
                                           &conv20a_variant,
                                           std::nullopt,
                                           Encoding::cp437});
    };
    const ByteVector two = directory_with({{.name = "a", .protocol = 3}, {.name = "b", .protocol = 3}});
    ByteVector book = convert_directory(two, conv20a_variant, 'X').phone_book;
    EXPECT_EQ(check(two, book).outcome, CheckResult::Outcome::same);
    book[layout_a::entry_size + layout_a::protocol] = 'A';  // entry 2 damaged
    const CheckResult tie = check(two, book);
    EXPECT_EQ(tie.outcome, CheckResult::Outcome::undecidable);
    EXPECT_EQ(tie.error,
              "the default protocol cannot be told from out.fon: of the 2 entries that take it, 1 show \"A\" and 1 "
              "show \"X\"; give it with --protocol");

    const ByteVector one = directory_with({{.name = "a", .protocol = 3}});
    ByteVector single = convert_directory(one, conv20a_variant, 'X').phone_book;
    single[layout_a::protocol] = 'A';  // damaged into another letter the menu offers
    const CheckResult witness = check(one, single);
    EXPECT_EQ(witness.outcome, CheckResult::Outcome::same);
    EXPECT_EQ(witness.default_letter.source, "inferred from the one entry that takes it");
    ASSERT_TRUE(witness.default_letter.note);
    EXPECT_NE(witness.default_letter.note->find("give the letter with --protocol"), std::string::npos);
}

TEST(Check, ALetterNoMenuOffersCannotBeInferred) {
    const Fixture f;
    // Every entry that takes the default holds Q.
    const ConvertedDirectory with_q = convert_directory(f.directory, conv20a_variant, 'Q');
    EXPECT_EQ(f.check(with_q.phone_book).outcome, CheckResult::Outcome::undecidable);
}

}  // namespace
}  // namespace vantel2lumaro::examine
