// What the settings that the companion's options and the page's controls
// share mean: a layout by its letter, a menu letter, the letters a
// converter offers as its default.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/phone_book.hpp"
#include "run/menu.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro::examine {

// "a" or "b".
std::optional<PhoneBookLayout> layout_named(std::string_view name);

// A directory version as the converters name it: "2.0" or "1.1b".
std::optional<EntryVersion> version_named(std::string_view name);

// The menu letter a one-letter text names, in either case, as the menu
// takes a typed letter; nothing for any other text.
std::optional<char> letter_named(std::string_view text);

// The letters that can be the default protocol of `variant`, in the menu's
// order: "AXCROKYGZ".
std::string offered_letters(const ConverterVariant& variant);
// The menu's lines whose letters every one of `converters` offers as the
// default protocol, in the menu's order: the one rule of what is offered,
// which the letters above, the page's choice and the completions follow.
std::vector<const MenuLine*> lines_offered_by_all(std::span<const ConverterVariant* const> converters);

// Every letter that a phone book may hold as a default protocol: those the
// full menu offers.
const std::string& every_default_letter();

}  // namespace vantel2lumaro::examine
