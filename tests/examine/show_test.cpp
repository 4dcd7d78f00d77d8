// The table: aligned by display width, cut to a terminal's width with an
// ellipsis, never cut when piped, and never a control character in it.
#include "examine/show.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

TEST(Table, ColumnsLineUpByDisplayWidth) {
    const std::string table =
        render_table({"#", "name"}, {{"1", "Caf\u00e9 \u2554\u2550\u2557"}, {"22", "x"}}, std::nullopt);
    EXPECT_EQ(table, "#   name\n1   Caf\u00e9 \u2554\u2550\u2557\n22  x\n");
}

TEST(Table, CutToATerminalPipedNever) {
    const std::vector<std::vector<std::string>> rows = {{"1", std::string(40, 'n'), "555-0100"}};
    const std::string piped = render_table({"#", "name", "number"}, rows, std::nullopt);
    EXPECT_NE(piped.find(std::string(40, 'n')), std::string::npos);
    const std::string cut = render_table({"#", "name", "number"}, rows, 30);
    std::istringstream lines(cut);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(display_width(line), 30u) << line;
    EXPECT_NE(cut.find("\u2026"), std::string::npos);
}

TEST(Show, ANameWithAnEscapeSequenceIsShownEscaped) {
    const test::ByteVector directory =
        test::make_directory(test::make_header({"\x1b]0;title\x07"}),
                             {test::make_entry(EntryVersion::v2_0, {.name = "\x1b[2J\x1b[31mEvil", .number = "1"})});
    const Document document = read_document(directory, FileKind::dir20, Encoding::cp437);
    const std::string shown = show_document("in.dir", document, {});
    EXPECT_NE(shown.find("\\x1b[2J\\x1b[31mEvil"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x1b]0;title\\x07"), std::string::npos) << shown;
    for (const char c : shown) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
    EXPECT_NE(shown.find("in.dir ends after "), std::string::npos);
}

// On a terminal of any usual width no line is wider than the terminal and
// no number is cut: a table too wide becomes one record per block. Piped,
// it is the whole table.
TEST(Show, FitsTheTerminalAndCutsNoNumber) {
    const test::ByteVector directory = test::varied_directory(EntryVersion::v2_0, 11);
    const Document document = read_document(directory, FileKind::dir20, Encoding::cp437);
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (!document.used[i]) continue;
        for (const auto key : {"number", "speed", "carried_word", "class_code"}) {
            numbers.push_back(escaped_text(document.entries[i].text(key)));
        }
    }
    for (const std::size_t width : {60u, 80u, 120u, 400u}) {
        SCOPED_TRACE(width);
        const std::string shown = show_document("in.dir", document, {false, false, width, ShowView::automatic});
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(display_width(line), width) << line;
        for (const std::string& number : numbers) EXPECT_NE(shown.find(number), std::string::npos) << number;
        EXPECT_EQ(shown.find("\u2026"), std::string::npos);
        EXPECT_EQ(shown.find("-[ entry ") != std::string::npos, width < 400);
    }
    const std::string piped = show_document("in.dir", document, {});
    EXPECT_EQ(piped.find("-[ entry "), std::string::npos);
    EXPECT_NE(show_document("in.dir", document, {false, false, std::nullopt, ShowView::records}).find("-[ entry 1 ]\n"),
              std::string::npos);
}

// A table asked for on a narrow terminal cuts its texts, never its numbers.
TEST(Table, ANarrowTableCutsOnlyTexts) {
    const std::vector<std::vector<std::string>> rows = {{"1", std::string(40, 'n'), "555-0100-2000"}};
    const std::string cut = render_table({"#", "name", "number"}, rows, 24, {false, true, false});
    EXPECT_NE(cut.find("555-0100-2000"), std::string::npos) << cut;
    EXPECT_NE(cut.find("\u2026"), std::string::npos) << cut;
}

}  // namespace
}  // namespace vantel2lumaro::examine
