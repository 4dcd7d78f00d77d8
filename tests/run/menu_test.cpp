#include "run/menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_texts.hpp"
#include "support/fake_platform.hpp"

namespace vantel2lumaro {
namespace {

struct Case {
    std::string input;
    char letter;
    int passes;  // how often the menu is shown
};

void expect_menu(MenuList list, const std::vector<Case>& cases) {
    const std::string& menu = list == MenuList::full ? test::full_menu : test::short_menu;
    for (const Case& c : cases) {
        test::FakePlatform console;
        console.console_input = c.input;
        EXPECT_EQ(choose_default_protocol(list, console), c.letter) << '"' << c.input << '"';
        std::string expected;
        for (int i = 0; i < c.passes; ++i) {
            expected += menu;
        }
        EXPECT_EQ(console.console_output, expected) << '"' << c.input << '"';
    }
}

TEST(Menu, FullListAnswers) {
    expect_menu(MenuList::full, {
                                    {"x\n", 'X', 1},
                                    {"X\n", 'X', 1},
                                    {"q\n", 'Q', 1},
                                    {"k\n", 'K', 1},
                                    {"g\n", 'G', 1},
                                    {"a\nc\n", 'A', 1},
                                    {"xyz\n", 'X', 1},  // the rest of the line is never read
                                    {"bxz\n", 'Z', 2},  // b rejected, x thrown away, z taken
                                    {"\nx\n", 'Q', 3},  // x thrown away, its line end rejected, then end
                                    {"\nx\nyy\n", 'Y', 3},
                                    {"\nxx\n", 'X', 2},     // after an empty line, the letter typed twice
                                    {"\xF8\nx\n", 'X', 2},  // codes above 127 are never letters
                                    {"\xE1\n", 'Q', 2},
                                    {"\x7F\n", 'Q', 2},  // 127 folds to 95, no letter
                                    {"1\n", 'Q', 2},     // end of input after a rejected answer
                                    {"", 'Q', 1},        // end of input right away
                                    {"z", 'Z', 1},       // no line end: the second read finds nothing
                                    {"b", 'Q', 2},
                                });
}

TEST(Menu, ShortListRefusesKAndG) {
    expect_menu(MenuList::short_list, {
                                          {"k\n", 'Q', 2},
                                          {"g\nK\nG\nz\n", 'Z', 4},
                                          {"o\n", 'O', 1},
                                          {"q\n", 'Q', 1},
                                      });
}

TEST(Menu, AcceptedLettersOfEachList) {
    std::string full;
    std::string short_list;
    for (int c = 0; c < 256; ++c) {
        if (menu_accepts(MenuList::full, static_cast<char>(c))) full += static_cast<char>(c);
        if (menu_accepts(MenuList::short_list, static_cast<char>(c))) short_list += static_cast<char>(c);
    }
    EXPECT_EQ(full, "ACGKOQRXYZ");
    EXPECT_EQ(short_list, "ACOQRXYZ");
}

}  // namespace
}  // namespace vantel2lumaro
