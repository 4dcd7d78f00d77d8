/*
 * Reads a stored entry into a BookEntry and, separately, checks an entry against what a conversion
 * can write. The check works on the raw bytes, not on a BookEntry: it walks the layout's field
 * table in offset order, tests field values by name, and tests the gaps between fields for zero.
 * Neither path changes the entry.
 */
#include "formats/phone_book.hpp"

#include <algorithm>

namespace vantel2lumaro {

namespace {

// The length byte is kept as stored while the characters stop at the room, so a length of 30 in a
// room of 27 gives 27 characters and overlong() is true.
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
        // Layout B stores data and stop bits in 16 bits, layout A in one byte, so only here can
        // they exceed 255.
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

namespace {

bool is_among(Byte byte, std::string_view letters) {
    // Zero is refused first, so it does not match even if the letters contain a NUL.
    return byte != 0 && letters.find(static_cast<char>(byte)) != std::string_view::npos;
}

template <std::size_t N>
bool is_among(Byte byte, const std::array<char, N>& letters) {
    return std::find(letters.begin(), letters.end(), static_cast<char>(byte)) != letters.end();
}

// Whether a conversion can write `value` into `field`: what the rules give
// and the layout stores, and nothing past a text.
bool conversion_writes(const BookField& field, Bytes entry, std::size_t index, std::string_view default_letters) {
    const Bytes bytes = entry.subspan(field.offset, field.size);
    if (field.value == BookValue::text) {
        const std::size_t length = bytes[0];
        // The length test must come first: in the 28-byte name field a length of 27 leaves nothing
        // to check, but 28 would start the subspan past the field's end.
        return length <= field.room() && all_zero(bytes.subspan(1 + length));
    }
    const std::uint32_t number = field.value == BookValue::number ? number_in(field, entry) : bytes[0];
    if (field.name == "class") return number <= 3;
    if (field.name == "parity_letter") return is_among(bytes[0], parity_letters);
    if (field.name == "duplex_letter") return is_among(bytes[0], duplex_letters);
    if (field.name == "protocol_letter") {
        return is_table_letter(static_cast<char>(bytes[0])) || is_among(bytes[0], default_letters);
    }
    if (field.name == "speed") {
        return number <= 0xFFFFu || std::find(rate_table.begin(), rate_table.end(), number) != rate_table.end();
    }
    if (field.name == "data_bits" || field.name == "stop_bits") return number <= 0xFFu;
    // Index 0 must hold 1 and index 199 must hold 200, which still fits the byte.
    if (field.name == "entry_number") return number == index + 1;
    return true;  // a selector character, a day number, the carried word: any value
}

}  // namespace

std::vector<std::string_view> fields_no_conversion_writes(Bytes entry, PhoneBookLayout layout, std::size_t index,
                                                          std::string_view default_letters) {
    std::vector<std::string_view> fields;
    std::size_t next = 0;
    bool other_bytes = false;
    for (const BookField& field : book_fields(layout)) {
        // Tests the bytes between the previous field's end and this field's start: in layout B
        // name ends at 28 and number starts at 30, so bytes 28 and 29. Fields out of offset order
        // would make the subtraction wrap.
        other_bytes = other_bytes || !all_zero(entry.subspan(next, field.offset - next));
        next = field.offset + field.size;
        if (!conversion_writes(field, entry, index, default_letters)) fields.push_back(field.name);
    }
    // The tail after the last field, such as bytes 101 to 118 in layout A.
    other_bytes = other_bytes || !all_zero(entry.subspan(next, phone_book_entry_size(layout) - next));
    if (other_bytes) fields.push_back("other_bytes");
    return fields;
}

}  // namespace vantel2lumaro
