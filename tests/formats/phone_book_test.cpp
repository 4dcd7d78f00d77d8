/*
 * Checks the path from a raw directory entry to a finished phone book entry, and back again, for
 * four programs that differ in source version, output layout and code tables. Both fill helpers
 * lead through decode_entry into fill_layout_a or fill_layout_b, so decoding and conversion are
 * exercised along with the offsets. Fixed examples pin single bytes, and random sources then check
 * the layout's general rules and that read_book_entry agrees with the fill. The expected values in
 * the read-back test come from the conversion functions themselves, so that test covers where
 * values are stored, not whether the conversions are right.
 */
#include "formats/phone_book.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/directory_builder.hpp"
#include "support/layout_invariants.hpp"

namespace vantel2lumaro {
namespace {

using test::ByteVector;
using test::EntryFields;

// The tables are held by reference and have to outlive the program list.
struct Program {
    const char* name;
    EntryVersion version;
    PhoneBookLayout layout;
    const ProtocolTable& protocols;
    const ClassTable& classes;
};

// The order matters, as tests pick programs by index: 0 and 1 write layout a, 2 and 3 layout b,
// and the even ones read 2.0 entries. The names are also the keys of the expected results in the
// first test.
const std::vector<Program> programs = {
    {"conv20a", EntryVersion::v2_0, PhoneBookLayout::a, wide_protocol_table, class_table_2_0},
    {"conv11a", EntryVersion::v1_1b, PhoneBookLayout::a, narrow_protocol_table, class_table_1_1b},
    {"conv20b", EntryVersion::v2_0, PhoneBookLayout::b, narrow_protocol_table, no_class_table},
    {"conv11b", EntryVersion::v1_1b, PhoneBookLayout::b, narrow_protocol_table, no_class_table},
};

// The entry starts out zeroed and has the exact size its layout's span demands, 119 or 118 bytes.
// Bytes that a fill leaves alone therefore read as zero, which the tests rely on. The class table
// is used for layout a only.
ByteVector fill(const Program& p, const ByteVector& source_bytes, std::size_t index, char default_letter) {
    ByteVector entry(p.layout == PhoneBookLayout::a ? 119 : 118, 0);
    const SourceEntry source = decode_entry(source_bytes, p.version);
    if (p.layout == PhoneBookLayout::a) {
        fill_layout_a(std::span<Byte, 119>(entry.data(), 119), source, index, default_letter, p.protocols, p.classes);
    } else {
        fill_layout_b(std::span<Byte, 118>(entry.data(), 118), source, index, default_letter, p.protocols);
    }
    return entry;
}

// Builds the raw entry in the program's own version first, so fields that version lacks are lost
// before the fill sees them.
ByteVector fill(const Program& p, const EntryFields& fields, std::size_t index = 0, char default_letter = 'X') {
    return fill(p, test::make_entry(p.version, fields), index, default_letter);
}

// Comparing this map with an expected one checks two things at once: the listed bytes have their
// values, and no other byte of the entry is set.
std::map<std::size_t, Byte> non_zero_bytes(const ByteVector& entry) {
    std::map<std::size_t, Byte> bytes;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != 0) {
            bytes[i] = entry[i];
        }
    }
    return bytes;
}

TEST(PhoneBookEntry, AllZeroButDateEntryOfEachProgram) {
    // This date is day number 0, so the day field stays out of the maps below.
    const EntryFields only_date{.date = "1/1/00"};
    const char d = 'R';
    // Speed 0 is an index in 2.0 and gives 300, stored as 0x2C 0x01, but is the speed itself in
    // 1.1b and leaves no byte. Class code 0 gives class 0 in 2.0 and class 2 in 1.1b, hence the
    // extra byte at 100. In layout b, byte 75 is the entry number, 1 for index 0.
    const std::map<std::string, std::map<std::size_t, Byte>> expected = {
        {"conv20a", {{63, 0x2C}, {64, 0x01}, {69, 'N'}, {70, 'C'}, {95, d}, {96, 'F'}}},
        {"conv11a", {{69, 'N'}, {70, 'C'}, {95, d}, {96, 'F'}, {100, 2}}},
        {"conv20b", {{56, 'N'}, {75, 1}, {85, d}, {86, 'F'}, {111, 0x2C}, {112, 0x01}}},
        {"conv11b", {{56, 'N'}, {75, 1}, {85, d}, {86, 'F'}}},
    };
    for (const Program& p : programs) {
        EXPECT_EQ(non_zero_bytes(fill(p, only_date, 0, d)), expected.at(p.name)) << p.name;
    }
}

TEST(PhoneBookEntry, LayoutAFieldsAtTheirOffsets) {
    const EntryFields f{
        .name = std::string(24, 'n'),
        .number = "12345678901234567890",
        .baud = 8,
        .parity = 4,
        .data_bits = 7,
        .stop_bits = 2,
        .duplex = 1,
        .short_text_1 = "eightchr",
        .date = "6/15/91",
        .carried_word = 0x1234,
        .protocol = 17,
        .class_code = 15,
        .long_text = "nineteen-chars-long",
        .short_text_2 = "s2",
        .selector = 3,
    };
    const ByteVector e = fill(programs[0], f);
    EXPECT_EQ(e[0], 24);
    EXPECT_EQ(std::string(e.begin() + 1, e.begin() + 25), f.name);
    // The name has room for 27 characters after its length byte, so 24 of them leave three zeros
    // before the number's length at 28.
    EXPECT_EQ(e[25] | e[26] | e[27], 0);
    // The number has 20 characters and room for 19, so its last one is dropped and the length byte
    // gives the cut length.
    EXPECT_EQ(e[28], 19);
    EXPECT_EQ(std::string(e.begin() + 29, e.begin() + 48), f.number.substr(0, 19));
    EXPECT_EQ(e[48], 14);
    EXPECT_EQ(std::string(e.begin() + 49, e.begin() + 63), f.long_text.substr(0, 14));
    // Speed index 8 is 115200, or 0x0001C200, stored low byte first in four bytes.
    EXPECT_EQ(ByteVector(e.begin() + 63, e.begin() + 67), (ByteVector{0x00, 0xC2, 0x01, 0x00}));
    EXPECT_EQ(e[67], 7);
    EXPECT_EQ(e[68], 2);
    EXPECT_EQ(e[69], 'S');
    EXPECT_EQ(e[70], '3');
    EXPECT_EQ(e[71], 8);
    EXPECT_EQ(std::string(e.begin() + 72, e.begin() + 80), "eightchr");
    EXPECT_EQ(e[80], 2);
    EXPECT_EQ(std::string(e.begin() + 81, e.begin() + 83), "s2");
    // 6/15/91 is day 33402, or 0x827A, again low byte first.
    EXPECT_EQ(e[89], 0x7A);
    EXPECT_EQ(e[90], 0x82);
    EXPECT_EQ(e[91], 0x34);
    EXPECT_EQ(e[92], 0x12);
    EXPECT_EQ(e[95], 'Z');
    EXPECT_EQ(e[96], 'H');
    EXPECT_EQ(e[100], 1);

    // The same fields through conv11a: no long_text, short_text_2 or
    // selector, the speed itself, the narrow table and the 1.1b classes.
    EntryFields f11 = f;
    // Index 8 would be taken as a speed of 8 in 1.1b, so a real speed is used; 2400 is 0x0960.
    f11.baud = 2400;
    const ByteVector e11 = fill(programs[1], f11);
    EXPECT_EQ(e11[48], 0);
    EXPECT_EQ(ByteVector(e11.begin() + 63, e11.begin() + 67), (ByteVector{0x60, 0x09, 0x00, 0x00}));
    EXPECT_EQ(e11[70], 'C');
    EXPECT_EQ(e11[80], 0);
    // Code 17 is not in the narrow table, so the default letter of the fill helper appears. Below
    // it, class code 15 gives 0 by the 1.1b table, where the 2.0 table gave 1.
    EXPECT_EQ(e11[95], 'X');
    EXPECT_EQ(e11[100], 0);
}

TEST(PhoneBookEntry, LayoutBFieldsAtTheirOffsets) {
    const EntryFields f{
        .name = std::string(24, 'n'),
        .number = "12345678901234567890",
        .baud = 0,
        .parity = 2,
        .data_bits = 255,
        .stop_bits = 1,
        .duplex = 1,
        .short_text_1 = "eightchr",
        .date = "6/15/91",
        .carried_word = 0x1234,
        .protocol = 10,
        .class_code = 11,
        .long_text = "nineteen-chars-long",
        .short_text_2 = "ignored",
        .selector = 7,
    };
    // Index 199 gives entry number 200, which checks that the byte at 75 is read as unsigned.
    const ByteVector e = fill(programs[2], f, 199);
    EXPECT_EQ(e[0], 24);
    EXPECT_EQ(std::string(e.begin() + 1, e.begin() + 25), f.name);
    EXPECT_EQ(e[30], 19);
    EXPECT_EQ(std::string(e.begin() + 31, e.begin() + 50), f.number.substr(0, 19));
    // Data bits and stop bits take two bytes each in layout b, against one each in layout a. The
    // value 255 must be widened with a zero byte, not with a sign.
    EXPECT_EQ(ByteVector(e.begin() + 52, e.begin() + 56), (ByteVector{0xFF, 0x00, 0x01, 0x00}));
    EXPECT_EQ(e[56], 'E');
    EXPECT_EQ(e[57], 8);
    EXPECT_EQ(std::string(e.begin() + 58, e.begin() + 66), "eightchr");
    EXPECT_EQ(e[70], 0x7A);
    EXPECT_EQ(e[71], 0x82);
    EXPECT_EQ(e[75], 200);
    EXPECT_EQ(e[79], 0x34);
    EXPECT_EQ(e[80], 0x12);
    EXPECT_EQ(e[85], 'K');
    EXPECT_EQ(e[86], 'H');
    EXPECT_EQ(e[87], 14);
    EXPECT_EQ(std::string(e.begin() + 88, e.begin() + 102), f.long_text.substr(0, 14));
    // Speed index 0 is 300, or 0x012C, so even a zero source field gives bytes that are not zero.
    EXPECT_EQ(ByteVector(e.begin() + 111, e.begin() + 115), (ByteVector{0x2C, 0x01, 0x00, 0x00}));

    // short_text_2, selector and class_code feed nothing in layout B.
    EntryFields other = f;
    other.short_text_2 = "";
    other.selector = 0;
    other.class_code = 0;
    // The index must be the same 199 on both sides, or the entry numbers would differ.
    EXPECT_EQ(fill(programs[2], other, 199), e);
    EXPECT_EQ(fill(programs[3], f), fill(programs[3], other));
}

// The default 'Y' differs from 'Z', so the result tells whether the table or the fallback supplied
// the letter. Layout a keeps it at byte 95, layout b at 85.
TEST(PhoneBookEntry, ProtocolSeventeenIsZOnlyInConv20a) {
    const EntryFields f{.protocol = 17};
    EXPECT_EQ(fill(programs[0], f, 0, 'Y')[95], 'Z');
    EXPECT_EQ(fill(programs[1], f, 0, 'Y')[95], 'Y');
    EXPECT_EQ(fill(programs[2], f, 0, 'Y')[85], 'Y');
    EXPECT_EQ(fill(programs[3], f, 0, 'Y')[85], 'Y');
}

// Numbers run from 1 to 200 and so fit the single byte at 75.
TEST(PhoneBookEntry, EntryNumberIsTheIndexPlusOne) {
    for (std::size_t index = 0; index < 200; ++index) {
        EXPECT_EQ(fill(programs[2], EntryFields{}, index)[75], index + 1);
        EXPECT_EQ(fill(programs[3], EntryFields{}, index)[75], index + 1);
    }
}

TEST(PhoneBookEntry, SlotsWithoutNulStayInsideTheirRoom) {
    // Full-width texts: a 9-byte short text is cut to layout A's room of 8.
    const EntryFields f{
        .name = std::string(25, 'n'),
        .number = std::string(21, 'u'),
        .short_text_1 = std::string(9, 's'),
        .date = std::string(9, '9'),
        .long_text = std::string(20, 'l'),
        .short_text_2 = std::string(9, 't'),
    };
    const ByteVector a = fill(programs[0], f);
    // A name slot holds at most 25 characters and the room is 27, so a name is never cut, even
    // with no NUL in its slot.
    EXPECT_EQ(a[0], 25);
    EXPECT_EQ(a[28], 19);
    EXPECT_EQ(a[48], 14);
    EXPECT_EQ(a[71], 8);
    EXPECT_EQ(std::string(a.begin() + 72, a.begin() + 80), std::string(8, 's'));
    EXPECT_EQ(a[80], 8);
    EXPECT_EQ(std::string(a.begin() + 81, a.begin() + 89), std::string(8, 't'));
    const ByteVector b = fill(programs[2], f);
    EXPECT_EQ(b[0], 25);
    // Layout b has room for 12 characters here, so the same nine that layout a cuts to eight are
    // kept whole.
    EXPECT_EQ(b[57], 9);
    EXPECT_EQ(b[87], 14);
}

// Any source bytes at all: the fixed stretches stay zero, every text keeps to
// its room with zeros after its last character, every code is a known letter.
TEST(PhoneBookEntry, RandomSourcesKeepTheLayoutInvariants) {
    // The seed is fixed, so a failing round comes up again on the next run.
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        for (const Program& p : programs) {
            // Source entries are 114 bytes in 2.0 and 74 in 1.1b.
            const ByteVector source = test::random_bytes(random, p.version == EntryVersion::v2_0 ? 114 : 74);
            // The string has nine letters; a larger divisor than 9 would reach its closing NUL.
            const char default_letter = "ACGKORXYZ"[round % 9];
            const std::size_t index = static_cast<std::size_t>(round % 200);
            const ByteVector e = fill(p, source, index, default_letter);
            ASSERT_EQ(test::broken_layout_invariant(e, p.layout, index, default_letter), std::nullopt) << p.name;
        }
    }
}

// Reading an entry back gives every value its fill stored, field by field.
TEST(PhoneBookEntry, ReadingBackGivesWhatTheFillStored) {
    std::mt19937 random(77);
    for (int round = 0; round < 2000; ++round) {
        for (const Program& p : programs) {
            const ByteVector source_bytes = test::random_bytes(random, p.version == EntryVersion::v2_0 ? 114 : 74);
            // Decoded here as well as inside fill, to have the source values at hand for
            // comparison; both readings start from the same bytes.
            const SourceEntry source = decode_entry(source_bytes, p.version);
            const char letter = "ACGKORXYZ"[round % 9];
            const std::size_t index = static_cast<std::size_t>(round % 200);
            const ByteVector e = fill(p, source_bytes, index, letter);
            const BookEntry back = read_book_entry(e, p.layout);
            const bool is_a = p.layout == PhoneBookLayout::a;
            // The form of std::equal with four iterators also compares the lengths of the ranges,
            // so the characters read back must be exactly as many as the length byte says. The cap
            // repeats the field's room: a number of 21 characters with cap 19 must come back as
            // its first 19.
            const auto same_text = [](const StoredText& stored, Text given, std::size_t cap) {
                const std::size_t length = std::min(given.size(), cap);
                return stored.length == length && !stored.overlong() &&
                       std::equal(stored.characters.begin(), stored.characters.end(), given.begin(),
                                  given.begin() + static_cast<std::ptrdiff_t>(length));
            };
            ASSERT_TRUE(same_text(back.name, source.name, 27)) << p.name;
            ASSERT_TRUE(same_text(back.number, source.number, 19)) << p.name;
            ASSERT_TRUE(same_text(back.long_text, source.long_text, 14)) << p.name;
            // The source slot holds nine characters, so layout a can cut this text by one and
            // layout b never does.
            ASSERT_TRUE(same_text(back.short_text_1, source.short_text_1, is_a ? 8 : 12)) << p.name;
            ASSERT_TRUE(same_text(back.short_text_2, is_a ? source.short_text_2 : Text{}, 8)) << p.name;
            ASSERT_EQ(back.baud, baud_rate(source.baud, source.version));
            ASSERT_EQ(back.data_bits, source.data_bits);
            ASSERT_EQ(back.stop_bits, source.stop_bits);
            ASSERT_EQ(back.parity, parity_letter(source.parity));
            ASSERT_EQ(back.duplex, duplex_letter(source.duplex));
            ASSERT_EQ(back.protocol, protocol_letter(source.protocol, p.protocols, letter));
            ASSERT_EQ(back.day_number, day_number_of(source.date));
            ASSERT_EQ(back.carried_word, source.carried_word);
            // A field that the layout does not store reads back as zero, or as an empty text like
            // short_text_2 above. The entry number is the reverse case, kept by layout b only.
            ASSERT_EQ(back.selector, is_a ? character_of_selector(source.version, source.selector) : 0);
            ASSERT_EQ(back.entry_class, is_a ? class_of_code(source.class_code, p.classes) : 0);
            ASSERT_EQ(back.entry_number, is_a ? 0 : index + 1);
        }
    }
}

// A length byte past its field's room (which no fill writes) never makes
// the reading run past the field.
TEST(PhoneBookEntry, AnOverlongLengthByteStaysInsideItsField) {
    ByteVector e(119, 'x');
    // Two hundred characters from byte 1 would run past the end of the whole 119-byte entry, not
    // just past the name. The reader has to report the length as overlong and still hand out no
    // more than the 27 characters of room.
    e[0] = 200;
    const BookEntry back = read_book_entry(e, PhoneBookLayout::a);
    EXPECT_TRUE(back.name.overlong());
    EXPECT_EQ(back.name.characters.size(), 27u);
}

}  // namespace
}  // namespace vantel2lumaro
