// The preview names every field that a conversion cannot carry over
// unchanged, with the right target, and counts them right.
#include "examine/preview.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "examine/records.hpp"
#include "formats/phone_book.hpp"
#include "run/directory_conversion.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;
using test::EntryFields;

// Baseline for the tests below: its values convert without a listed change, so whatever is listed
// for a copy comes from the one field altered there. Under layout B its class code is still
// listed, since that layout has no class.
const EntryFields plain{
    .name = "Plain", .number = "555-0100", .baud = 4, .date = "1/2/91", .protocol = 4, .class_code = 1};

// One entry for each kind of change, each changing one thing only (the
// plain entry first, which changes nothing).
std::vector<EntryFields> one_of_each_change(EntryVersion version) {
    // The version decides the length of the list: 9 entries for 1.1 and 13 for 2.0. The expected
    // positions and the counts passed to plus_no_class rely on these two numbers.
    const bool is_2_0 = version == EntryVersion::v2_0;
    // Takes the entry by value, so the change is made to a copy and `plain` stays as it is for the
    // next call.
    const auto with = [](EntryFields f, auto change) {
        change(f);
        return f;
    };
    // The order is part of the contract: the element at index i becomes directory position i + 1,
    // and the tests name positions literally. The date "soon" is at index 3, hence {4, "date"}. An
    // entry inserted in the middle shifts the expected positions after it.
    std::vector<EntryFields> entries = {
        plain,
        with(plain, [](EntryFields& f) { f.protocol = 3; }),
        with(plain, [](EntryFields& f) { f.number = "12345678901234567890"; }),
        with(plain, [](EntryFields& f) { f.date = "soon"; }),
        with(plain, [](EntryFields& f) { f.date = "13/1/91"; }),
        with(plain, [](EntryFields& f) { f.class_code = 200; }),
        with(plain, [](EntryFields& f) { f.parity = 9; }),
        with(plain, [](EntryFields& f) { f.duplex = 2; }),
        with(plain, [](EntryFields& f) { f.protocol = 17; }),  // ZMODEM: only the wide table has it
    };
    // These take positions 10 to 13, after the shared nine, so the shared positions mean the same
    // for both versions. The long text has 19 characters and the short one 9, each too long for
    // its room in layout A. Selector 3 is carried by layout A and listed just for layout B.
    if (is_2_0) {
        entries.push_back(with(plain, [](EntryFields& f) { f.baud = 12; }));
        entries.push_back(with(plain, [](EntryFields& f) { f.long_text = "a long text of 19 c"; }));
        entries.push_back(with(plain, [](EntryFields& f) { f.short_text_2 = "ninechars"; }));
        entries.push_back(with(plain, [](EntryFields& f) { f.selector = 3; }));
    }
    return entries;
}

ByteVector directory_of(EntryVersion version, const std::vector<EntryFields>& entries) {
    std::vector<ByteVector> bytes;
    for (const EntryFields& e : entries) bytes.push_back(test::make_entry(version, e));
    ByteVector directory = test::make_directory(test::make_header({}), bytes);
    // Fills the rest of the directory with zero bytes up to its full size, so that the input does
    // not count as one that ends early and the slots after the given entries are empty.
    directory.resize(directory_size(version), 0);
    return directory;
}

// (position, field) -> kind
std::map<std::pair<std::size_t, std::string>, ChangeKind> changes_by_place(const std::vector<Change>& changes) {
    // A place holds one kind: a later change with the same position and field replaces the earlier
    // one. Using a map also makes the comparisons independent of the order in which changes are
    // listed.
    std::map<std::pair<std::size_t, std::string>, ChangeKind> places;
    for (const Change& c : changes) places[{c.position, std::string(c.field)}] = c.kind;
    return places;
}

TEST(Preview, EveryKindOfChangeForEachProgram) {
    using K = ChangeKind;
    // The variant is held by reference, so it has to outlive the table of cases.
    struct Case {
        const ConverterVariant& variant;
        std::map<std::pair<std::size_t, std::string>, ChangeKind> expected;
    };
    // Positions count from 1: entry 1 is the plain one.
    const std::map<std::pair<std::size_t, std::string>, ChangeKind> common = {
        {{2, "protocol"}, K::default_protocol}, {{3, "number"}, K::text_cut},       {{4, "date"}, K::date_zero},
        {{5, "date"}, K::month_past_december},  {{7, "parity"}, K::parity_unknown}, {{8, "duplex"}, K::duplex_unknown},
    };
    // `more` comes by value and is extended with the common changes. Insert leaves a key that is
    // already there alone, so a case's own kind would win over the common one.
    const auto plus = [&](std::map<std::pair<std::size_t, std::string>, ChangeKind> more) {
        more.insert(common.begin(), common.end());
        return more;
    };
    // Layout B has no class: every entry's class code is not carried.
    const auto plus_no_class = [&](std::size_t entries,
                                   std::map<std::pair<std::size_t, std::string>, ChangeKind> more) {
        // Runs from entry 1, the plain one, to the last entry of the version, so `entries` must
        // equal the length of one_of_each_change: 13 or 9. Entry 6, whose class code 200 is a
        // fallback in layout A, is therefore plain not_carried here.
        for (std::size_t p = 1; p <= entries; ++p) more[{p, "class"}] = K::not_carried;
        return plus(more);
    };
    // Protocol 17 at entry 9 is missing from the first case because conv20a carries it; the other
    // three fall back to the default. Entry 12 shows the layouts apart: its text is cut in A and
    // dropped in B.
    const std::vector<Case> cases = {
        {conv20a_variant, plus({{{6, "class"}, K::class_fallback},
                                {{10, "speed"}, K::speed_zero},
                                {{11, "long_text"}, K::text_cut},
                                {{12, "short_text_2"}, K::text_cut}})},
        {conv11a_variant, plus({{{6, "class"}, K::class_fallback}, {{9, "protocol"}, K::default_protocol}})},
        {conv20b_variant, plus_no_class(13, {{{9, "protocol"}, K::default_protocol},
                                             {{10, "speed"}, K::speed_zero},
                                             {{11, "long_text"}, K::text_cut},
                                             {{12, "short_text_2"}, K::not_carried},
                                             {{13, "selector"}, K::not_carried}})},
        {conv11b_variant, plus_no_class(9, {{{9, "protocol"}, K::default_protocol}})},
    };
    for (const Case& c : cases) {
        const EntryVersion version = c.variant.source_version;
        SCOPED_TRACE(std::string(c.variant.version_text) +
                     (c.variant.phone_book_layout == PhoneBookLayout::a ? " to A" : " to B"));
        const std::vector<Change> changes =
            changes_of_conversion(directory_of(version, one_of_each_change(version)), c.variant, Encoding::cp437);
        // Whole maps are compared, so a field listed without need fails the test just as a missing
        // one does.
        EXPECT_EQ(changes_by_place(changes), c.expected);
    }
}

TEST(Preview, TheDetailSaysWhatIsLostAndTheSummaryCounts) {
    const std::vector<EntryFields> entries = one_of_each_change(EntryVersion::v2_0);
    const ByteVector directory = directory_of(EntryVersion::v2_0, entries);
    const std::vector<Change> changes = changes_of_conversion(directory, conv20a_variant, Encoding::cp437);
    // Entries 3 and 4 have a single change each under conv20a, so the position is enough to pick
    // the message. The number has 20 digits and 19 are kept, which loses the final "0".
    for (const Change& c : changes) {
        if (c.position == 3) {
            EXPECT_EQ(c.detail, "\"12345678901234567890\" is cut to 19 characters, losing \"0\"");
        }
        if (c.position == 4) {
            EXPECT_EQ(c.detail, "\"soon\" gives no month, day and year: day number 0");
        }
    }
    const std::string text = render_preview("in.dir", "conv20a", changes, entries.size(), false);
    // Entries 1, 9 and 13 convert unchanged under conv20a, which leaves 10 of 13. The three cut
    // texts are the number of entry 3, the long text of entry 11 and the short text of entry 12;
    // the one default protocol is entry 2.
    EXPECT_NE(text.find("Summary: 10 of 13 used entries change.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  1 entry with the default protocol\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  3 entries with a text cut to its room\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The letter answered at the menu decides the protocol of 1 entry.\n"), std::string::npos);
}

// Every date that the conversion does not store as the calendar date its
// text names is listed, and no other: checked against the phone book the
// conversion writes, read back. The texts run through every step of the
// day-number rule: the two-digit form and the general reading, months 0 and
// past 12, negative numbers, leap days, years 0, 99 and of four digits, the
// wrap past day 65535, a result of day 0, and texts that give no date.
TEST(Preview, ListsExactlyTheDatesTheConversionChanges) {
    struct DateCase {
        std::string text;
        std::string meant;  // the calendar date the text names, "" for none
    };
    const std::vector<DateCase> dates = {
        {"06/15/91", "1991-06-15"},
        {"1/1/1", "1901-01-01"},
        {"12/31/99", "1999-12-31"},
        {"2/29/92", "1992-02-29"},
        {"2/28/93", "1993-02-28"},
        {"3/1/96", "1996-03-01"},
        {" 6/ 5/91", "1991-06-05"},
        {"+6/5/91", "1991-06-05"},
        {"6/5/91 x", "1991-06-05"},
        {"08/09/91", "1991-08-09"},
        {"1/1/1991", "1991-01-01"},
        {"6/15/1991", "1991-06-15"},
        {"1/1/100", ""},
        {"1/1/0", "1900-01-01"},
        {"12/31/00", "1900-12-31"},
        {"02/29/00", ""},  // 1900 is no leap year
        {"3/1/00", "1900-03-01"},
        {"2/29/2000", "2000-02-29"},  // 2000 is one
        {"0/0/0", ""},
        {"2/30/93", ""},
        {"2/29/91", ""},
        {"4/31/91", ""},
        {"1/32/91", ""},
        {"0/5/91", ""},
        {"-1/5/90", ""},
        {"1/-5/90", ""},
        {"1/5/-90", ""},
        {"13/1/91", ""},
        {"99/99/99", ""},
        {"6/15", ""},
        {"soon", ""},
        {"6-15-91", ""},
        {"12/31/79", "1979-12-31"},
        {"6/6/179", ""},
        {"65535/1/1", ""},
    };
    std::vector<EntryFields> entries;
    for (const DateCase& d : dates) entries.push_back({.name = "E", .number = "1", .date = d.text, .protocol = 4});
    const ByteVector directory = directory_of(EntryVersion::v2_0, entries);
    const std::map<std::pair<std::size_t, std::string>, ChangeKind> listed =
        changes_by_place(changes_of_conversion(directory, conv20a_variant, Encoding::cp437));
    const std::vector<Byte> book = convert_directory(directory, conv20a_variant, 'X').phone_book;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        SCOPED_TRACE(dates[i].text);
        const std::uint16_t day =
            read_book_entry(Bytes(book).subspan(i * layout_a::entry_size, layout_a::entry_size), PhoneBookLayout::a)
                .day_number;
        const bool changed =
            day == 0 || dates[i].meant.empty() || iso_date(calendar_date_of_day(day)) != dates[i].meant;
        EXPECT_EQ(listed.count({i + 1, "date"}), changed ? 1u : 0u) << "stored as day " << day;
        if (changed) {
            const ChangeKind kind = listed.at({i + 1, "date"});
            EXPECT_TRUE(day == 0 ? kind == ChangeKind::date_zero : kind != ChangeKind::date_zero);
        }
    }
}

TEST(Preview, ASelectorPastNineIsNoDigitInLayoutA) {
    std::vector<EntryFields> entries;
    // The digit is the character code 48 plus the selector, kept in one byte. 9 gives 57, "9"; 10
    // gives 58, ":"; 255 gives 303, which wraps to 47, "/". The last two stand at positions 4 and
    // 5.
    for (const int selector : {0, 1, 9, 10, 255}) {
        entries.push_back({.name = "E", .number = "1", .protocol = 4, .selector = static_cast<std::uint8_t>(selector)});
    }
    const ByteVector directory = directory_of(EntryVersion::v2_0, entries);
    const std::vector<Change> changes = changes_of_conversion(directory, conv20a_variant, Encoding::cp437);
    EXPECT_EQ(changes_by_place(changes),
              (std::map<std::pair<std::size_t, std::string>, ChangeKind>{
                  {{4, "selector"}, ChangeKind::selector_changed}, {{5, "selector"}, ChangeKind::selector_changed}}));
    EXPECT_EQ(changes[0].detail, "10 becomes \":\", which is no digit");
    EXPECT_EQ(changes[1].detail, "255 becomes \"/\", which is no digit");
}

// A short directory at every entry boundary and one byte past it: the
// entries the preview says come out empty are exactly those the file holds
// no byte of, and the conversion gives them as it gives an empty entry.
TEST(Preview, AShortInputSaysWhichEntriesComeOutEmpty) {
    // These two variants cover both source versions and both phone book layouts in two runs.
    for (const ConverterVariant* variant : {&conv20a_variant, &conv11b_variant}) {
        const EntryVersion version = variant->source_version;
        const std::size_t size = entry_size(version);
        const ByteVector full = test::varied_directory(version, 8);
        const std::size_t book_entry = phone_book_entry_size(variant->phone_book_layout);
        // Converting no input at all gives a book of empty entries, the model for the comparison
        // below.
        const std::vector<Byte> empty_book = convert_directory({}, *variant, 'X').phone_book;
        for (std::size_t boundary = 0; boundary <= directory_entry_count; ++boundary) {
            for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
                const std::size_t length = header_size + boundary * size + extra;
                // At the last boundary the directory is complete, so there is no short input to
                // examine.
                if (length >= full.size()) continue;
                SCOPED_TRACE(length);
                const Bytes cut = Bytes(full).first(length);
                const std::optional<ShortInput> input = short_input_of(cut, version);
                ASSERT_TRUE(input.has_value());
                const std::size_t first_empty = input->first_empty_entry();
                // This check and the next pin the value from both sides: the first empty entry
                // starts at or after the end of the input, and the one before it starts inside.
                // For entry 1 there is no entry before, and the unsigned subtraction of 2 would
                // wrap.
                EXPECT_GE(header_size + (first_empty - 1) * size, length);
                if (first_empty > 1) {
                    EXPECT_LT(header_size + (first_empty - 2) * size, length);
                }
                // A cut exactly on a boundary splits no entry, which is reported as 0; one byte
                // more belongs to the next entry.
                EXPECT_EQ(input->cut_entry(), extra == 0 ? 0 : boundary + 1);
                const std::vector<Byte> book = convert_directory(cut, *variant, 'X').phone_book;
                // When the cut falls inside the last entry, first_empty is one past the entry
                // count and the loop does not run.
                for (std::size_t entry = first_empty; entry <= directory_entry_count; ++entry) {
                    const std::size_t at = (entry - 1) * book_entry;
                    // Layout B numbers its entries; every other byte is as an empty entry's.
                    ASSERT_TRUE(std::equal(book.begin() + static_cast<std::ptrdiff_t>(at),
                                           book.begin() + static_cast<std::ptrdiff_t>(at + book_entry),
                                           empty_book.begin() + static_cast<std::ptrdiff_t>(at)))
                        << "entry " << entry;
                }
            }
        }
        EXPECT_FALSE(short_input_of(full, version).has_value());
    }
    const ByteVector directory = directory_of(EntryVersion::v2_0, {plain});
    // A 2.0 entry takes 114 bytes after a 250-byte header. Entry 42 starts at 250 + 41 * 114 =
    // 4924 and so keeps 76 of its bytes; entry 43 would start at 5038, past the end, which leaves
    // entries 43 to 200, or 158, empty.
    const std::string text = preview_conversion("cut.dir", Bytes(directory).first(5000), EntryVersion::v2_0,
                                                PhoneBookLayout::a, Encoding::cp437, false);
    EXPECT_NE(text.find("cut.dir ends after 5000 of 23050 bytes: the 18050 bytes missing are converted as zero, so "
                        "158 entries from entry 43 on come out empty; entry 42 keeps only its first 76 bytes, as "
                        "conv20a warns.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  158 entries come out empty: the file ends early\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantel2lumaro::examine
