#include "formats/phone_book.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace vantel2lumaro {

namespace {

// Where a field's value goes in a BookEntry. The layouts' one table of their
// fields (book_fields) drives the reading: each field's slot is found by its
// name once, when the program is built.
enum class Slot {
    name,
    number,
    long_text,
    short_text_1,
    short_text_2,
    baud,
    data_bits,
    stop_bits,
    parity,
    selector,
    day_number,
    carried_word,
    protocol,
    duplex,
    entry_class,
    entry_number,
    none,
};

constexpr Slot slot_named(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, Slot>, 16> slots = {{
        {"name", Slot::name},
        {"number", Slot::number},
        {"long_text", Slot::long_text},
        {"short_text_1", Slot::short_text_1},
        {"short_text_2", Slot::short_text_2},
        {"speed", Slot::baud},
        {"data_bits", Slot::data_bits},
        {"stop_bits", Slot::stop_bits},
        {"parity_letter", Slot::parity},
        {"selector_character", Slot::selector},
        {"day_number", Slot::day_number},
        {"carried_word", Slot::carried_word},
        {"protocol_letter", Slot::protocol},
        {"duplex_letter", Slot::duplex},
        {"class", Slot::entry_class},
        {"entry_number", Slot::entry_number},
    }};
    for (const auto& [slot_name, slot] : slots) {
        if (slot_name == name) return slot;
    }
    return Slot::none;
}

template <std::size_t N>
constexpr std::array<Slot, N> slots_of(const std::array<BookField, N>& fields) {
    std::array<Slot, N> slots{};
    for (std::size_t i = 0; i < N; ++i) slots[i] = slot_named(fields[i].name);
    return slots;
}

constexpr auto layout_a_slots = slots_of(layout_a_fields);
constexpr auto layout_b_slots = slots_of(layout_b_fields);
static_assert(std::find(layout_a_slots.begin(), layout_a_slots.end(), Slot::none) == layout_a_slots.end());
static_assert(std::find(layout_b_slots.begin(), layout_b_slots.end(), Slot::none) == layout_b_slots.end());

StoredText stored_text(Bytes entry, const BookField& field) {
    const std::uint8_t length = entry[field.offset];
    return {length, entry.subspan(field.offset + 1, std::min<std::size_t>(length, field.room()))};
}

void store(BookEntry& book, Slot slot, const BookField& field, Bytes entry) {
    const auto number = [&] { return number_in(field, entry); };
    const auto narrow16 = [&] { return static_cast<std::uint16_t>(number()); };
    const auto byte = [&] { return entry[field.offset]; };
    switch (slot) {
        case Slot::name:
            book.name = stored_text(entry, field);
            break;
        case Slot::number:
            book.number = stored_text(entry, field);
            break;
        case Slot::long_text:
            book.long_text = stored_text(entry, field);
            break;
        case Slot::short_text_1:
            book.short_text_1 = stored_text(entry, field);
            break;
        case Slot::short_text_2:
            book.short_text_2 = stored_text(entry, field);
            break;
        case Slot::baud:
            book.baud = number();
            break;
        case Slot::data_bits:
            book.data_bits = narrow16();
            break;
        case Slot::stop_bits:
            book.stop_bits = narrow16();
            break;
        case Slot::parity:
            book.parity = byte();
            break;
        case Slot::selector:
            book.selector = byte();
            break;
        case Slot::day_number:
            book.day_number = narrow16();
            break;
        case Slot::carried_word:
            book.carried_word = narrow16();
            break;
        case Slot::protocol:
            book.protocol = byte();
            break;
        case Slot::duplex:
            book.duplex = byte();
            break;
        case Slot::entry_class:
            book.entry_class = byte();
            break;
        case Slot::entry_number:
            book.entry_number = byte();
            break;
        case Slot::none:
            break;
    }
}

}  // namespace

BookEntry read_book_entry(Bytes entry, PhoneBookLayout layout) {
    BookEntry book;
    book.layout = layout;
    const std::span<const BookField> fields = book_fields(layout);
    const std::span<const Slot> slots =
        layout == PhoneBookLayout::a ? std::span<const Slot>(layout_a_slots) : std::span<const Slot>(layout_b_slots);
    for (std::size_t i = 0; i < fields.size(); ++i) store(book, slots[i], fields[i], entry);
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
