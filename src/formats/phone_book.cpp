#include "formats/phone_book.hpp"

#include <algorithm>

namespace vantel2lumaro {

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
