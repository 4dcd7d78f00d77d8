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

void convert_entry(const ConverterVariant& variant, Bytes source, MutableBytes entry, std::size_t index,
                   char default_letter) {
    fill_entry(variant, entry, decode_entry(source, variant.source_version), index, default_letter);
}

}  // namespace vantel2lumaro
