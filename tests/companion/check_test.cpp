// A check tells a phone book that is exactly a conversion from one that is
// not, names each entry and field that differ, and infers the default letter.
#include "companion/check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "formats/phone_book.hpp"
#include "run/directory_conversion.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::companion {
namespace {

using test::ByteVector;

// Each test builds its own fixture, so a book or prefix file changed in one test cannot affect
// another.
struct Fixture {
    ByteVector directory = test::varied_directory(EntryVersion::v2_0, 5);
    // Built from directory, so it must stay declared after it: members are initialised in
    // declaration order. Its default letter is Y, which the tests below rely on when they pass or
    // expect Y.
    ConvertedDirectory converted = convert_directory(directory, conv20a_variant, 'Y');

    // Without a letter the check has to infer one from the book; with a letter it takes that one
    // as given. A null prefix means that no prefix file takes part.
    CheckResult check(const ByteVector& book, std::optional<char> letter = std::nullopt,
                      const ByteVector* prefix = nullptr) const {
        CheckInput input{"in.dir", directory, "out.fon",        book,   std::nullopt,
                         {},       "conv20a", &conv20a_variant, letter, Encoding::cp437};
        // Name and contents are set together, so the input never has one without the other.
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
    // The expected text stops before what the letter was inferred from, so the wording after it is
    // not pinned.
    EXPECT_NE(result.report.find("default protocol Y (inferred from the "), std::string::npos) << result.report;
    EXPECT_NE(result.report.find("exactly the conversion"), std::string::npos);
}

TEST(Check, OneChangedByteNamesItsEntryAndField) {
    const Fixture f;
    struct Case {
        std::string title;
        std::size_t offset;  // in the book
        // Holds the entry's heading and the start of the field's line together, so the field must
        // come directly under its entry.
        std::string expected_line;
    };
    // Reports count entries from 1, so entry 7 starts after six whole entries.
    const std::size_t entry_7 = 6 * layout_a::entry_size;
    const std::vector<Case> cases = {
        {"a text", entry_7 + layout_a::number.offset + 1, "entry 7:\n  number: expected \""},
        {"a letter", entry_7 + layout_a::parity, "entry 7:\n  parity: expected "},
        {"a number field", entry_7 + layout_a::carried_word, "entry 7:\n  carried_word: expected "},
        {"a byte no field holds", entry_7 + 94, "entry 7:\n  bytes that no field holds differ, at offsets 94\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ByteVector book = f.converted.phone_book;
        // Flipping the lowest bit changes any byte whatever its value, for example 0x59 to 0x58,
        // so each case has exactly one wrong byte.
        book[c.offset] = static_cast<Byte>(book[c.offset] ^ 0x01);
        // Y is given so that inference plays no part and only the changed byte can make a
        // difference.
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
    // The expected side comes from the given letter Y, the found side from the book made with Z.
    EXPECT_NE(given.report.find("protocol: expected \"YMODEM\", found \"ZMODEM\""), std::string::npos) << given.report;
}

TEST(Check, AShortBookAndAChangedPrefixLine) {
    const Fixture f;
    ByteVector book = f.converted.phone_book;
    // 23800 bytes less 50 leaves 23750, and the cut must show up both as a size difference and
    // under entry 200.
    book.resize(book.size() - 50);
    ByteVector prefix = f.converted.prefix_file;
    // Picks B where the byte is already A, so the line is certain to change.
    prefix[0] = static_cast<Byte>(prefix[0] == 'A' ? 'B' : 'A');
    const CheckResult result = f.check(book, 'Y', &prefix);
    EXPECT_EQ(result.outcome, CheckResult::Outcome::different);
    EXPECT_NE(result.report.find("out.fon has 23750 bytes; the conversion has 23800.\n"), std::string::npos);
    EXPECT_NE(result.report.find("entry 200:\n"), std::string::npos);
    EXPECT_NE(result.report.find("prefix line 1: expected "), std::string::npos) << result.report;
}

TEST(Check, ALetterNoMenuOffersCannotBeInferred) {
    const Fixture f;
    // Every entry that takes the default holds Q.
    const ConvertedDirectory with_q = convert_directory(f.directory, conv20a_variant, 'Q');
    // No letter is passed, so the check must infer one, and failing that is an outcome apart from
    // different.
    EXPECT_EQ(f.check(with_q.phone_book).outcome, CheckResult::Outcome::undecidable);
}

}  // namespace
}  // namespace vantel2lumaro::companion
