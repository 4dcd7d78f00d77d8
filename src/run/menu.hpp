// The default-protocol menu: the letter that stands in for every protocol
// code a phone book cannot express, or Q to quit. The menu's lines are data
// (a letter, the protocol it names, the lists that offer it); how a line is
// shown is written once, in for_each_piece.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "run/platform.hpp"

namespace vantel2lumaro {

enum class MenuList { full, short_list };

struct MenuLine {
    char letter;  // the letter the line offers; 0 for a title line
    // A title line's text, the name of the protocol a letter stands for, or
    // what Quit does.
    std::string_view text;
    bool in_short_list;
};

inline constexpr char quit_letter = 'Q';

inline constexpr std::array<MenuLine, 12> menu_lines = {{
    {0, "Not all Vantel protocols are available in Lumaro!", true},
    {0, "Please choose a default protocol from the list below:", true},
    {'A', "ASCII", true},
    {'X', "XMODEM", true},
    {'C', "XMODEM/CRC", true},
    {'R', "XMODEM/RELAXED", true},
    {'O', "1K XMODEM", true},
    {'K', "1K XMODEM/G", false},
    {'Y', "YMODEM", true},
    {'G', "YMODEM/G", false},
    {'Z', "ZMODEM", true},
    {quit_letter, "Quit, I'm not sure!", true},
}};

// Every letter is offered by one line only, and both lists offer Quit.
constexpr bool menu_letters_are_distinct() {
    for (std::size_t i = 0; i < menu_lines.size(); ++i) {
        for (std::size_t j = i + 1; j < menu_lines.size(); ++j) {
            if (menu_lines[i].letter != 0 && menu_lines[i].letter == menu_lines[j].letter) return false;
        }
    }
    return menu_lines.back().letter == quit_letter && menu_lines.back().in_short_list;
}
static_assert(menu_letters_are_distinct());

inline constexpr std::string_view menu_prompt = "Your Choice -->";

// Hands `write` the pieces a line is shown as, in order, without its line
// end: a title as it is; a letter's line as a TAB, the letter, " - " and its
// text ("\tA - ASCII").
template <typename Write>
constexpr void for_each_piece(const MenuLine& line, Write write) {
    if (line.letter != 0) {
        write(std::string_view("\t"));
        write(std::string_view(&line.letter, 1));
        write(std::string_view(" - "));
    }
    write(line.text);
}

// Each line as the menu shows it, with its line end, put together at
// compile time so that showing the menu is one write a line.
struct ShownMenuLine {
    std::array<char, 64> text{};
    std::size_t size = 0;

    constexpr std::string_view view() const { return {text.data(), size}; }
};

inline constexpr std::array<ShownMenuLine, menu_lines.size()> shown_menu_lines = [] {
    std::array<ShownMenuLine, menu_lines.size()> shown{};
    for (std::size_t i = 0; i < menu_lines.size(); ++i) {
        ShownMenuLine& line = shown[i];
        for_each_piece(menu_lines[i], [&](std::string_view piece) {
            for (const char c : piece) line.text[line.size++] = c;
        });
        line.text[line.size++] = '\n';
    }
    return shown;
}();

// The letters typed at the menu that end it: those the list offers, Quit
// among them.
bool menu_accepts(MenuList list, char letter);

// The letters that can stand in for the protocols a phone book cannot hold:
// those the list offers, but not Quit.
bool can_be_default_protocol(MenuList list, char letter);

// The name of the protocol a menu letter stands for (any list), or nothing
// for Quit and for a letter the menu does not have.
std::optional<std::string_view> protocol_name(char letter);

// Shows the menu until an offered letter is typed and returns it in upper
// case. End of standard input returns Q.
char choose_default_protocol(MenuList list, Console& console);

}  // namespace vantel2lumaro
