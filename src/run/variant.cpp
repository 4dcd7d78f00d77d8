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

// The fills are called here themselves, not through fill_entry, so that the
// decoding and the fill inline into one function.
void convert_entry(const ConverterVariant& variant, Bytes source, MutableBytes entry, std::size_t index,
                   char default_letter) {
    const SourceEntry decoded = decode_entry(source, variant.source_version);
    if (variant.phone_book_layout == PhoneBookLayout::a) {
        fill_layout_a(entry.first<layout_a::entry_size>(), decoded, index, default_letter, variant.protocol_table,
                      variant.class_table);
    } else {
        fill_layout_b(entry.first<layout_b::entry_size>(), decoded, index, default_letter, variant.protocol_table);
    }
}

}  // namespace vantel2lumaro
