// What every filled phone-book entry holds, whatever the source bytes were:
// the one statement of it, shared by the unit test over random sources and
// the entry fuzz target.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "formats/bytes.hpp"
#include "formats/phone_book.hpp"

namespace vantel2lumaro::test {

// The first rule that `entry` breaks, or nothing. `entry` may be longer than
// the layout's entry: the bytes past it must then be zero, which shows a fill
// that strays outside its entry.
std::optional<std::string> broken_layout_invariant(Bytes entry, PhoneBookLayout layout, std::size_t index,
                                                   char default_letter);

}  // namespace vantel2lumaro::test
