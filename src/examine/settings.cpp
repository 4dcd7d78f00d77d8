/*
 * Looks up setting texts by exact match, except that a menu letter is upper-cased first, and
 * filters the shared menu table for the default letters a converter offers.
 */
#include "examine/settings.hpp"

#include "formats/characters.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::examine {

std::optional<PhoneBookLayout> layout_named(std::string_view name) {
    if (name == "a") return PhoneBookLayout::a;
    if (name == "b") return PhoneBookLayout::b;
    return std::nullopt;
}

std::optional<EntryVersion> version_named(std::string_view name) {
    for (const NamedVariant& named : converter_variants) {
        if (named.variant.version_text == name) return named.variant.source_version;
    }
    return std::nullopt;
}

std::optional<char> letter_named(std::string_view text) {
    if (text.size() != 1) return std::nullopt;
    // Upper-casing first lets one range test do: "z" passes as 'Z', "1" fails. Whether the menu
    // has the letter is not checked here.
    const char letter = ascii_upper(text[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return letter;
}

std::string offered_letters(const ConverterVariant& variant) {
    std::string letters;
    for (const MenuLine& line : menu_lines) {
        if (can_be_default_protocol(variant.menu_list, line.letter)) letters += line.letter;
    }
    return letters;
}

const std::string& every_default_letter() {
    static const std::string letters = offered_letters(conv20a_variant);
    // Stops the build if this variant's menu is no longer the full one, since the list kept from
    // the first call could then lack letters.
    static_assert(conv20a_variant.menu_list == MenuList::full);
    return letters;
}

}  // namespace vantel2lumaro::examine
