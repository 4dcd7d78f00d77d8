#include "run/menu.hpp"

namespace vantel2lumaro {

namespace {

bool shown_in(MenuList list, const MenuLine& line) {
    return list == MenuList::full || line.in_short_list;
}

void show_menu(MenuList list, Console& console) {
    for (const MenuLine& line : menu_lines) {
        if (shown_in(list, line)) {
            console.write(line.text);
            console.write("\n");
        }
    }
    console.write(menu_prompt);
    console.flush();
}

// Codes 97 to 127 fold down by 32 (so 'a' to 'z' become upper case, and
// '{' to DEL become codes no line offers); codes from 128 up stay as they are.
char fold_to_upper(Byte answer) {
    return static_cast<char>(answer >= 'a' && answer <= 127 ? answer - 32 : answer);
}

}  // namespace

bool menu_accepts(MenuList list, char letter) {
    for (const MenuLine& line : menu_lines) {
        if (line.letter != 0 && line.letter == letter && shown_in(list, line)) {
            return true;
        }
    }
    return false;
}

char choose_default_protocol(MenuList list, Console& console) {
    for (;;) {
        show_menu(list, console);
        const std::optional<Byte> answer = console.read_char();
        if (!answer) {
            console.write("\n");
            return 'Q';
        }
        // The second character is normally the line end of the typed answer.
        (void)console.read_char();
        console.write("\n");
        const char letter = fold_to_upper(*answer);
        if (menu_accepts(list, letter)) {
            return letter;
        }
    }
}

}  // namespace vantel2lumaro
