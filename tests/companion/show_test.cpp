// The table: aligned by display width, cut to a terminal's width with an
// ellipsis, never cut when piped, and never a control character in it.
#include "companion/show.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/directory_builder.hpp"

namespace vantel2lumaro::companion {
namespace {

TEST(Table, ColumnsLineUpByDisplayWidth) {
    // The accented and box-drawing characters take more bytes than columns in UTF-8, so padding by
    // byte count would misalign the table. No width limit is given.
    const std::string table =
        render_table({"#", "name"}, {{"1", "Caf\u00e9 \u2554\u2550\u2557"}, {"22", "x"}}, std::nullopt);
    // The first column is as wide as "22", followed by two spaces. The last column gets no
    // trailing padding.
    EXPECT_EQ(table, "#   name\n1   Caf\u00e9 \u2554\u2550\u2557\n22  x\n");
}

TEST(Table, CutToATerminalPipedNever) {
    // The 40-character name alone is wider than the limit of 30 used below, so something has to be
    // cut.
    const std::vector<std::vector<std::string>> rows = {{"1", std::string(40, 'n'), "555-0100"}};
    const std::string piped = render_table({"#", "name", "number"}, rows, std::nullopt);
    EXPECT_NE(piped.find(std::string(40, 'n')), std::string::npos);
    const std::string cut = render_table({"#", "name", "number"}, rows, 30);
    std::istringstream lines(cut);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(display_width(line), 30u) << line;
    EXPECT_NE(cut.find("\u2026"), std::string::npos);
}

TEST(Show, ANameWithAnEscapeSequenceIsShownEscaped) {
    // One sequence sits in the header and another in an entry name, so both routes to the output
    // are checked.
    const test::ByteVector directory =
        test::make_directory(test::make_header({"\x1b]0;title\x07"}),
                             {test::make_entry(EntryVersion::v2_0, {.name = "\x1b[2J\x1b[31mEvil", .number = "1"})});
    const Document document = read_document(directory, FileKind::dir20, Encoding::cp437);
    const std::string shown = show_document("in.dir", document, {});
    EXPECT_NE(shown.find("\\x1b[2J\\x1b[31mEvil"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x1b]0;title\\x07"), std::string::npos) << shown;
    for (const char c : shown) {
        // The cast matters where char is signed: bytes of UTF-8 characters from 0x80 up would
        // compare as negative and fail.
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
    // The directory was built with a single entry and not filled up to full size, and the output
    // has to mention where it ends.
    EXPECT_NE(shown.find("in.dir ends after "), std::string::npos);
}

}  // namespace
}  // namespace vantel2lumaro::companion
