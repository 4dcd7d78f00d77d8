/*
 * Checks how the raw bytes of a directory are split into fields: the header into ten fixed-width
 * strings, and each entry into texts and numbers. Header strings are followed on into the lines
 * made from them and back into their slots. Entries are built from named fields by the test
 * support code and then decoded, so a value that comes back changed points to a wrong offset or
 * width. The rule under test throughout is that a text ends at its first NUL or at the end of its
 * slot, whichever comes first.
 */
#include "formats/directory.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/directory_builder.hpp"

namespace vantel2lumaro {
namespace {

using test::ByteVector;

// Copies by length, so line ends and high bytes in a text are compared as they are.
std::string str(Text text) {
    return std::string(text.begin(), text.end());
}

// The fixed-size span does not check the vector, which must hold at least header_size bytes and
// outlive the result.
std::span<const Byte, header_size> as_header(const ByteVector& bytes) {
    return std::span<const Byte, header_size>(bytes.data(), header_size);
}

// Runs the whole path from raw header to output: decode the slots, make a line of each, and join
// the lines in slot order. Nothing is added between them, as each line brings its own line end.
std::string prefix_file_of(const ByteVector& header) {
    std::string file;
    for (const PrefixLine& line : prefix_lines(decode_header(as_header(header)))) {
        file += std::string(line.bytes().begin(), line.bytes().end());
    }
    return file;
}

// An empty slot still gives a line, so the line's place in the output keeps telling which slot it
// came from.
TEST(Header, AllZeroHeaderGivesTenEmptyLines) {
    EXPECT_EQ(prefix_file_of(ByteVector(250, 0)), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(Header, EachSlotGivesItsLineInOrder) {
    ByteVector header(250, 0);
    const std::string twenty_four(24, 'w');
    std::copy(twenty_four.begin(), twenty_four.end(), header.begin());  // slot 1, NUL at byte 24
    header[25] = 'A';                                                   // slot 2: ABC, NUL, then bytes nobody reads
    header[26] = 'B';
    header[27] = 'C';
    header[29] = 'x';
    header[49] = 'y';
    header[50] = ' ';  // slot 3 keeps its blanks and high bytes
    header[51] = 0xE9;
    header[52] = ' ';
    header[230] = 'Z';  // slot 10 starts at 225: its first byte is NUL
    // After the third line come seven bare line ends, one each for slots 4 to 10.
    EXPECT_EQ(prefix_file_of(header), twenty_four + "\r\nABC\r\n \xE9 \r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

// With no zero in all 250 bytes, only the slot width can end a string. The longest line is
// therefore 25 characters and two for the line end, 27 in all, with CR at index 25 and LF at 26.
TEST(Header, SlotWithoutNulIsItsFullWidth) {
    ByteVector header(250, 'h');
    const HeaderStrings strings = decode_header(as_header(header));
    for (const Text& text : strings) {
        EXPECT_EQ(str(text), std::string(25, 'h'));
    }
    const PrefixLines lines = prefix_lines(strings);
    EXPECT_EQ(lines[9].size, 27u);
    EXPECT_EQ(lines[9].bytes()[25], '\r');
    EXPECT_EQ(lines[9].bytes()[26], '\n');
}

// The header's strings written back into their slots read as themselves,
// a string as wide as its slot without the NUL it has no room for.
TEST(Header, StringsWrittenBackReadAsThemselves) {
    // The 25-character string leaves no room for a NUL, and the CR and LF inside the next one are
    // plain data that must survive.
    const std::array<std::string, header_slot_count> strings = {
        "ATDT", "", std::string(25, 'w'), "a\r\nb", "x", "", "", "", "", "last"};
    std::array<Text, header_slot_count> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = Text(reinterpret_cast<const Byte*>(strings[i].data()), strings[i].size());
    }
    std::array<Byte, header_size> header{};
    encode_header(header, texts);
    // Byte 2 * 25 + 24 = 74 is the last of the full slot and byte 75 the first of the next, so
    // these two lines show that neither string spills into its neighbour.
    EXPECT_EQ(header[2 * header_slot_width + 24], 'w');
    EXPECT_EQ(header[3 * header_slot_width], 'a');
    const HeaderStrings back = decode_header(header);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(std::string(back[i].begin(), back[i].end()), strings[i]) << "slot " << i;
    }
}

// Parity 200 and protocol 255 lie outside the letter tables on purpose: decoding hands codes on as
// they are, and the fallbacks belong to the later conversion. The two bytes of 0x0102 and of
// 0x1234 differ, so a swapped byte order would show.
TEST(Entry, TwoPointZeroFieldsComeFromTheirOffsets) {
    test::EntryFields f;
    f.name = "Harbour Lights";
    f.number = "555-0142";
    f.baud = 0x0102;
    f.parity = 200;
    f.data_bits = 8;
    f.stop_bits = 1;
    f.duplex = 1;
    f.short_text_1 = "short";
    f.date = "6/15/91";
    f.carried_word = 0x1234;
    f.protocol = 255;
    f.class_code = 31;
    f.long_text = "long text";
    f.short_text_2 = "second";
    f.selector = 9;
    const ByteVector bytes = test::make_entry(EntryVersion::v2_0, f);
    const SourceEntry e = decode_entry(bytes, EntryVersion::v2_0);
    EXPECT_EQ(e.version, EntryVersion::v2_0);
    EXPECT_EQ(str(e.name), f.name);
    EXPECT_EQ(str(e.number), f.number);
    EXPECT_EQ(e.baud, 0x0102);
    EXPECT_EQ(e.parity, 200);
    EXPECT_EQ(e.data_bits, 8);
    EXPECT_EQ(e.stop_bits, 1);
    EXPECT_EQ(e.duplex, 1);
    EXPECT_EQ(str(e.short_text_1), "short");
    EXPECT_EQ(str(e.date), "6/15/91");
    EXPECT_EQ(e.carried_word, 0x1234);
    EXPECT_EQ(e.protocol, 255);
    EXPECT_EQ(e.class_code, 31);
    EXPECT_EQ(str(e.long_text), "long text");
    EXPECT_EQ(str(e.short_text_2), "second");
    EXPECT_EQ(e.selector, 9);
}

TEST(Entry, OnePointOneHasNoTwoPointZeroFields) {
    // The same bytes read as a 1.1b entry: the 2.0-only fields are absent.
    test::EntryFields f;
    f.name = "n";
    f.baud = 2400;
    f.long_text = "not read";
    f.short_text_2 = "not read";
    f.selector = 5;
    const ByteVector bytes = test::make_entry(EntryVersion::v2_0, f);
    // A 1.1b entry is 74 bytes long, so the decoder is given just these and has to take name and
    // speed from the same places as in a 2.0 entry.
    const SourceEntry e = decode_entry(Bytes(bytes).first(74), EntryVersion::v1_1b);
    EXPECT_EQ(e.version, EntryVersion::v1_1b);
    EXPECT_EQ(str(e.name), "n");
    EXPECT_EQ(e.baud, 2400);
    // Absent fields come back empty or zero, so code that fills an entry can use them without
    // asking for the version.
    EXPECT_TRUE(e.long_text.empty());
    EXPECT_TRUE(e.short_text_2.empty());
    EXPECT_EQ(e.selector, 0);
}

// Each text fills its slot to the last byte, so a reader that went on looking for a NUL would pick
// up the start of the following field.
TEST(Entry, TextSlotsWithoutNulAreTheirFullWidthAndNoMore) {
    test::EntryFields f;
    f.name = std::string(25, 'n');
    f.number = std::string(21, '1');
    f.short_text_1 = std::string(9, 's');
    f.date = "123456789";
    f.long_text = std::string(20, 'l');
    f.short_text_2 = std::string(9, 't');
    f.selector = 'X';  // the byte right after short_text_2
    const ByteVector bytes = test::make_entry(EntryVersion::v2_0, f);
    const SourceEntry e = decode_entry(bytes, EntryVersion::v2_0);
    EXPECT_EQ(str(e.name), f.name);
    EXPECT_EQ(str(e.number), f.number);
    EXPECT_EQ(str(e.short_text_1), f.short_text_1);
    EXPECT_EQ(str(e.date), f.date);
    EXPECT_EQ(str(e.long_text), f.long_text);
    EXPECT_EQ(str(e.short_text_2), f.short_text_2);
}

TEST(Entry, BytesAfterANulChangeNothing) {
    ByteVector bytes = test::make_entry(EntryVersion::v2_0, {.name = "ABC"});
    // The NUL is at byte 3, so byte 4 lies just behind it and byte 24 is the last of the name's
    // slot.
    bytes[4] = 'Q';
    bytes[24] = 'R';
    EXPECT_EQ(str(decode_entry(bytes, EntryVersion::v2_0).name), "ABC");
}

}  // namespace
}  // namespace vantel2lumaro
