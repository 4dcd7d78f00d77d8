// The default-protocol menu: the letter that stands in for every protocol
// code a phone book cannot express, or Q to quit.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "run/platform.hpp"

namespace vantel2lumaro {

enum class MenuList { full, short_list };

struct MenuLine {
    std::string_view text;
    char letter;  // the letter the line offers; 0 for a title line
    bool in_short_list;
};

inline constexpr std::array<MenuLine, 12> menu_lines = {{
    {"Not all Vantel protocols are available in Lumaro!", 0, true},
    {"Please choose a default protocol from the list below:", 0, true},
    {"\tA - ASCII", 'A', true},
    {"\tX - XMODEM", 'X', true},
    {"\tC - XMODEM/CRC", 'C', true},
    {"\tR - XMODEM/RELAXED", 'R', true},
    {"\tO - 1K XMODEM", 'O', true},
    {"\tK - 1K XMODEM/G", 'K', false},
    {"\tY - YMODEM", 'Y', true},
    {"\tG - YMODEM/G", 'G', false},
    {"\tZ - ZMODEM", 'Z', true},
    {"\tQ - Quit, I'm not sure!", 'Q', true},
}};

// Every letter is offered by one line only, and both lists offer Quit.
constexpr bool menu_letters_are_distinct() {
    for (std::size_t i = 0; i < menu_lines.size(); ++i) {
        for (std::size_t j = i + 1; j < menu_lines.size(); ++j) {
            if (menu_lines[i].letter != 0 && menu_lines[i].letter == menu_lines[j].letter) return false;
        }
    }
    return menu_lines.back().letter == 'Q' && menu_lines.back().in_short_list;
}
static_assert(menu_letters_are_distinct());

inline constexpr std::string_view menu_prompt = "Your Choice -->";

bool menu_accepts(MenuList list, char letter);

// Shows the menu until an offered letter is typed and returns it in upper
// case. End of standard input returns Q.
char choose_default_protocol(MenuList list, Console& console);

}  // namespace vantel2lumaro
