#include "run/variant.hpp"

namespace vantel2lumaro {

void fill_entry(const ConverterVariant& variant, MutableBytes entry, const SourceEntry& source, std::size_t index,
                char default_letter) {
    if (variant.phone_book_layout == PhoneBookLayout::a) {
        fill_layout_a(entry.first<layout_a::entry_size>(), source, index, default_letter, variant.protocol_table,
                      variant.class_table);
    } else {
        fill_layout_b(entry.first<layout_b::entry_size>(), source, index, default_letter, variant.protocol_table);
    }
}

namespace {

// One conversion for each pair of version and layout, the pair fixed at
// compile time so that no rule asks for it again entry by entry. The fills
// are called here themselves, not through fill_entry, so that the decoding
// and the fill inline into one function.
template <EntryVersion version, PhoneBookLayout layout>
void convert_entry_of(const ConverterVariant& variant, Bytes source, MutableBytes entry, std::size_t index,
                      char default_letter) {
    const SourceEntry decoded = decode_entry(source, version);
    if constexpr (layout == PhoneBookLayout::a) {
        fill_layout_a(entry.first<layout_a::entry_size>(), decoded, index, default_letter, variant.protocol_table,
                      variant.class_table);
    } else {
        fill_layout_b(entry.first<layout_b::entry_size>(), decoded, index, default_letter, variant.protocol_table);
    }
}

}  // namespace

EntryConverter entry_converter(const ConverterVariant& variant) {
    const bool is_2_0 = variant.source_version == EntryVersion::v2_0;
    if (variant.phone_book_layout == PhoneBookLayout::a) {
        return is_2_0 ? convert_entry_of<EntryVersion::v2_0, PhoneBookLayout::a>
                      : convert_entry_of<EntryVersion::v1_1b, PhoneBookLayout::a>;
    }
    return is_2_0 ? convert_entry_of<EntryVersion::v2_0, PhoneBookLayout::b>
                  : convert_entry_of<EntryVersion::v1_1b, PhoneBookLayout::b>;
}

}  // namespace vantel2lumaro
