#include "formats/phone_book.hpp"

#include <algorithm>

namespace vantel2lumaro {

void store_text(MutableBytes entry, TextField field, LengthPrefixedText text) {
    const std::size_t length = std::min<std::size_t>(text.length, field.room);
    entry[field.offset] = static_cast<Byte>(length);
    std::copy_n(text.characters.begin(), length, entry.begin() + static_cast<std::ptrdiff_t>(field.offset + 1));
}

void fill_layout_a(std::span<Byte, layout_a::entry_size> entry, const SourceEntry& source,
                   std::size_t /*index: layout A has no entry number*/, char default_letter,
                   const ProtocolTable& protocols, const ClassTable& class_table) {
    namespace at = layout_a;
    store_text(entry, at::name, text_transfer(source.name, no_cap));
    store_text(entry, at::number, text_transfer(source.number, 19));
    store_text(entry, at::long_text, text_transfer(source.long_text, 14));
    write_le32(entry, at::baud, baud_rate(source.baud, source.version));
    entry[at::data_bits] = source.data_bits;
    entry[at::stop_bits] = source.stop_bits;
    entry[at::parity] = static_cast<Byte>(parity_letter(source.parity));
    entry[at::selector] = character_of_selector(source.version, source.selector);
    store_text(entry, at::short_text_1, text_transfer(source.short_text_1, no_cap));
    store_text(entry, at::short_text_2, text_transfer(source.short_text_2, no_cap));
    write_le16(entry, at::day_number, day_number_of(source.date));
    write_le16(entry, at::carried_word, source.carried_word);
    entry[at::protocol] = static_cast<Byte>(protocol_letter(source.protocol, protocols, default_letter));
    entry[at::duplex] = static_cast<Byte>(duplex_letter(source.duplex));
    entry[at::entry_class] = class_of_code(source.class_code, class_table);
}

void fill_layout_b(std::span<Byte, layout_b::entry_size> entry, const SourceEntry& source, std::size_t index,
                   char default_letter, const ProtocolTable& protocols) {
    namespace at = layout_b;
    store_text(entry, at::name, text_transfer(source.name, 27));
    store_text(entry, at::number, text_transfer(source.number, 19));
    write_le16(entry, at::data_bits, source.data_bits);
    write_le16(entry, at::stop_bits, source.stop_bits);
    entry[at::parity] = static_cast<Byte>(parity_letter(source.parity));
    store_text(entry, at::short_text_1, text_transfer(source.short_text_1, no_cap));
    write_le16(entry, at::day_number, day_number_of(source.date));
    entry[at::entry_number] = static_cast<Byte>(index + 1);
    write_le16(entry, at::carried_word, source.carried_word);
    entry[at::protocol] = static_cast<Byte>(protocol_letter(source.protocol, protocols, default_letter));
    entry[at::duplex] = static_cast<Byte>(duplex_letter(source.duplex));
    store_text(entry, at::long_text, text_transfer(source.long_text, 14));
    write_le32(entry, at::baud, baud_rate(source.baud, source.version));
}

}  // namespace vantel2lumaro
