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
    set_entry_number(entry, index);
    write_le16(entry, at::carried_word, source.carried_word);
    entry[at::protocol] = static_cast<Byte>(protocol_letter(source.protocol, protocols, default_letter));
    entry[at::duplex] = static_cast<Byte>(duplex_letter(source.duplex));
    store_text(entry, at::long_text, text_transfer(source.long_text, 14));
    write_le32(entry, at::baud, baud_rate(source.baud, source.version));
}

namespace {

StoredText stored_text(Bytes entry, TextField field) {
    const std::uint8_t length = entry[field.offset];
    return {length, entry.subspan(field.offset + 1, std::min<std::size_t>(length, field.room))};
}

}  // namespace

BookEntry read_book_entry(Bytes entry, PhoneBookLayout layout) {
    BookEntry book;
    book.layout = layout;
    if (layout == PhoneBookLayout::a) {
        namespace at = layout_a;
        book.name = stored_text(entry, at::name);
        book.number = stored_text(entry, at::number);
        book.long_text = stored_text(entry, at::long_text);
        book.baud = read_le32(entry, at::baud);
        book.data_bits = entry[at::data_bits];
        book.stop_bits = entry[at::stop_bits];
        book.parity = entry[at::parity];
        book.selector = entry[at::selector];
        book.short_text_1 = stored_text(entry, at::short_text_1);
        book.short_text_2 = stored_text(entry, at::short_text_2);
        book.day_number = read_le16(entry, at::day_number);
        book.carried_word = read_le16(entry, at::carried_word);
        book.protocol = entry[at::protocol];
        book.duplex = entry[at::duplex];
        book.entry_class = entry[at::entry_class];
    } else {
        namespace at = layout_b;
        book.name = stored_text(entry, at::name);
        book.number = stored_text(entry, at::number);
        book.data_bits = read_le16(entry, at::data_bits);
        book.stop_bits = read_le16(entry, at::stop_bits);
        book.parity = entry[at::parity];
        book.short_text_1 = stored_text(entry, at::short_text_1);
        book.day_number = read_le16(entry, at::day_number);
        book.entry_number = entry[at::entry_number];
        book.carried_word = read_le16(entry, at::carried_word);
        book.protocol = entry[at::protocol];
        book.duplex = entry[at::duplex];
        book.long_text = stored_text(entry, at::long_text);
        book.baud = read_le32(entry, at::baud);
    }
    return book;
}

}  // namespace vantel2lumaro
