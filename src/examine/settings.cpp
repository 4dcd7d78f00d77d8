#include "examine/settings.hpp"

#include <algorithm>
#include <array>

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

std::vector<const MenuLine*> lines_offered_by_all(std::span<const ConverterVariant* const> converters) {
    std::vector<const MenuLine*> lines;
    for (const MenuLine& line : menu_lines) {
        if (line.letter == 0 || line.letter == quit_letter) continue;
        const bool offered = std::all_of(converters.begin(), converters.end(), [&](const ConverterVariant* variant) {
            return can_be_default_protocol(variant->menu_list, line.letter);
        });
        if (offered) lines.push_back(&line);
    }
    return lines;
}

std::string offered_letters(const ConverterVariant& variant) {
    const std::array<const ConverterVariant*, 1> one = {&variant};
    std::string letters;
    for (const MenuLine* line : lines_offered_by_all(one)) letters += line->letter;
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
