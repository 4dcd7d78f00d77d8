// The fixed settings that tell the four converters apart. Each program is
// built with exactly one of these; nothing at run time changes it.
#pragma once

#include <array>
#include <string_view>

#include "formats/conversions.hpp"
#include "formats/directory.hpp"
#include "formats/phone_book.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro {

struct ConverterVariant {
    std::string_view version_text;
    EntryVersion source_version;
    PhoneBookLayout phone_book_layout;
    MenuList menu_list;
    const ProtocolTable& protocol_table;
    const ClassTable& class_table;  // no_class_table with layout B, which has no class
};

inline constexpr ConverterVariant conv20a_variant{
    "2.0", EntryVersion::v2_0, PhoneBookLayout::a, MenuList::full, wide_protocol_table, class_table_2_0,
};
inline constexpr ConverterVariant conv11a_variant{
    "1.1b", EntryVersion::v1_1b, PhoneBookLayout::a, MenuList::full, narrow_protocol_table, class_table_1_1b,
};
inline constexpr ConverterVariant conv20b_variant{
    "2.0", EntryVersion::v2_0, PhoneBookLayout::b, MenuList::short_list, narrow_protocol_table, no_class_table,
};
inline constexpr ConverterVariant conv11b_variant{
    "1.1b", EntryVersion::v1_1b, PhoneBookLayout::b, MenuList::full, narrow_protocol_table, no_class_table,
};

// The four converters by program name.
struct NamedVariant {
    std::string_view program;
    const ConverterVariant& variant;
};
inline constexpr std::array<NamedVariant, 4> converter_variants = {{
    {"conv20a", conv20a_variant},
    {"conv11a", conv11a_variant},
    {"conv20b", conv20b_variant},
    {"conv11b", conv11b_variant},
}};

// The converter that reads `version` and writes `layout`.
constexpr const NamedVariant& variant_for(EntryVersion version, PhoneBookLayout layout) {
    for (const NamedVariant& named : converter_variants) {
        if (named.variant.source_version == version && named.variant.phone_book_layout == layout) return named;
    }
    return converter_variants.front();  // not reached: the four cover every pair
}

// Fills a cleared phone-book entry of the variant's layout from one source
// entry.
void fill_entry(const ConverterVariant& variant, MutableBytes entry, const SourceEntry& source, std::size_t index,
                char default_letter);

// Decodes one source entry of the variant's version and fills the cleared
// phone-book entry from it: the same as fill_entry over decode_entry, in one
// step in which the decoded fields are never stored. Made for one version and
// layout, which it does not ask again: a loop over many entries takes it once
// and calls it for each.
using EntryConverter = void (*)(const ConverterVariant& variant, Bytes source, MutableBytes entry, std::size_t index,
                                char default_letter);
EntryConverter entry_converter(const ConverterVariant& variant);

}  // namespace vantel2lumaro
