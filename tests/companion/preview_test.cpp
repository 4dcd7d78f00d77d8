// The preview names every field that a conversion cannot carry over
// unchanged, with the right target, and counts them right.
#include "companion/preview.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/directory_builder.hpp"

namespace vantel2lumaro::companion {
namespace {

using test::ByteVector;
using test::EntryFields;

// The baseline that the other test entries are copied from. Its values must convert unchanged into
// layout A. If one stopped doing so, each copy that keeps that value would report an extra change
// and the expected maps below would no longer match.
const EntryFields plain{
    .name = "Plain", .number = "555-0100", .baud = 4, .date = "1/2/91", .protocol = 4, .class_code = 1};

// One entry for each kind of change, each changing one thing only (the
// plain entry first, which changes nothing).
std::vector<EntryFields> one_of_each_change(EntryVersion version) {
    // The version decides the length of the list: 9 entries for 1.1, 13 for 2.0.
    const bool is_2_0 = version == EntryVersion::v2_0;
    // Takes the entry by value, so each change is made to a copy and the shared baseline stays as
    // it is.
    const auto with = [](EntryFields f, auto change) {
        change(f);
        return f;
    };
    // Order matters: the entry at index i is reported as position i + 1, and the expected maps
    // spell those positions out. Protocol 3 at index 1 is position 2, and protocol 17 at index 8
    // is position 9. Inserting an entry in the middle shifts the later positions.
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
    // These take positions 10 to 13. They come last so that positions 1 to 9 mean the same for
    // both versions and can share one set of expectations.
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
    // Zero-fills the rest up to the full size for the version. The expected maps list nothing past
    // the last entry given, so the filler must not be reported as changes.
    directory.resize(directory_size(version), 0);
    return directory;
}

// (position, field) -> kind
std::map<std::pair<std::size_t, std::string>, ChangeKind> changes_by_place(const std::vector<Change>& changes) {
    std::map<std::pair<std::size_t, std::string>, ChangeKind> places;
    // Copies the field name into the key, so the map owns its strings. There is one kind per
    // place: a later change to the same position and field replaces an earlier one.
    for (const Change& c : changes) places[{c.position, std::string(c.field)}] = c.kind;
    return places;
}

TEST(Preview, EveryKindOfChangeForEachProgram) {
    using K = ChangeKind;
    struct Case {
        const ConverterVariant& variant;
        std::map<std::pair<std::size_t, std::string>, ChangeKind> expected;
    };
    // Positions count from 1: entry 1 is the plain one.
    const std::map<std::pair<std::size_t, std::string>, ChangeKind> common = {
        {{2, "protocol"}, K::default_protocol}, {{3, "number"}, K::text_cut},       {{4, "date"}, K::date_zero},
        {{5, "date"}, K::month_past_december},  {{7, "parity"}, K::parity_unknown}, {{8, "duplex"}, K::duplex_unknown},
    };
    const auto plus = [&](std::map<std::pair<std::size_t, std::string>, ChangeKind> more) {
        // insert keeps keys that are already present, so an expectation given for one variant wins
        // over the common one.
        more.insert(common.begin(), common.end());
        return more;
    };
    // Layout B has no class: every entry's class code is not carried.
    const auto plus_no_class = [&](std::size_t entries,
                                   std::map<std::pair<std::size_t, std::string>, ChangeKind> more) {
        // Position 6, with class code 200, is therefore expected as not_carried here, where layout
        // A expects class_fallback.
        for (std::size_t p = 1; p <= entries; ++p) more[{p, "class"}] = K::not_carried;
        return plus(more);
    };
    // Position 9 is missing from the first case because that conversion keeps protocol 17, while
    // the other three fall back to the default. Position 13 appears only for the 2.0 conversion to
    // B, the one that loses the selector.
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
        // All four variants share one assertion, so the trace tells which one failed.
        SCOPED_TRACE(std::string(c.variant.version_text) +
                     (c.variant.phone_book_layout == PhoneBookLayout::a ? " to A" : " to B"));
        const std::vector<Change> changes =
            changes_of_conversion(directory_of(version, one_of_each_change(version)), c.variant, Encoding::cp437);
        // Comparing whole maps catches an unexpected change as well as a missing one.
        EXPECT_EQ(changes_by_place(changes), c.expected);
    }
}

TEST(Preview, TheDetailSaysWhatIsLostAndTheSummaryCounts) {
    const std::vector<EntryFields> entries = one_of_each_change(EntryVersion::v2_0);
    const ByteVector directory = directory_of(EntryVersion::v2_0, entries);
    const std::vector<Change> changes = changes_of_conversion(directory, conv20a_variant, Encoding::cp437);
    for (const Change& c : changes) {
        if (c.position == 3) {
            // The number has 20 characters: the first 19 stay and the final 0 is lost.
            EXPECT_EQ(c.detail, "\"12345678901234567890\" is cut to 19 characters, losing \"0\"");
        }
        if (c.position == 4) {
            EXPECT_EQ(c.detail, "\"soon\" gives no month, day and year: day number 0");
        }
    }
    const std::string text = render_preview("in.dir", "conv20a", changes, entries.size(), false);
    // Positions 1, 9 and 13 convert unchanged for this variant, which leaves 10 of the 13.
    EXPECT_NE(text.find("Summary: 10 of 13 used entries change.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  1 entry with the default protocol\n"), std::string::npos) << text;
    // The number at position 3, long_text at 11 and short_text_2 at 12.
    EXPECT_NE(text.find("  3 entries with a text cut to its room\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The letter answered at the menu decides the protocol of 1 entry.\n"), std::string::npos);
}

}  // namespace
}  // namespace vantel2lumaro::companion
