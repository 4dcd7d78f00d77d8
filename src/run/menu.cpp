#include "run/menu.hpp"

#include "formats/characters.hpp"

namespace vantel2lumaro {

namespace {

bool shown_in(MenuList list, const MenuLine& line) {
    return list == MenuList::full || line.in_short_list;
}

void show_menu(MenuList list, Console& console) {
    for (std::size_t i = 0; i < menu_lines.size(); ++i) {
        if (shown_in(list, menu_lines[i])) console.write(shown_menu_lines[i].view());
    }
    console.write(menu_prompt);
    console.flush();
}

const MenuLine* line_of_letter(char letter) {
    for (const MenuLine& line : menu_lines) {
        if (line.letter != 0 && line.letter == letter) return &line;
    }
    return nullptr;
}

}  // namespace

bool menu_accepts(MenuList list, char letter) {
    const MenuLine* const line = line_of_letter(letter);
    return line != nullptr && shown_in(list, *line);
}

bool can_be_default_protocol(MenuList list, char letter) {
    return letter != quit_letter && menu_accepts(list, letter);
}

std::optional<std::string_view> protocol_name(char letter) {
    const MenuLine* const line = line_of_letter(letter);
    if (line == nullptr || letter == quit_letter) return std::nullopt;
    return line->text;
}

char choose_default_protocol(MenuList list, Console& console) {
    for (;;) {
        show_menu(list, console);
        const std::optional<Byte> answer = console.read_char();
        if (!answer) {
            console.write("\n");
            return quit_letter;
        }
        // The second character is normally the line end of the typed answer.
        (void)console.read_char();
        console.write("\n");
        // Only letters are offered, so folding ASCII's letters is all the
        // case that counts: a code from 128 up is never accepted.
        const char letter = ascii_upper(static_cast<char>(*answer));
        if (menu_accepts(list, letter)) {
            return letter;
        }
    }
}

}  // namespace vantel2lumaro
