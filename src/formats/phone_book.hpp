// The Lumaro phone book: 200 entries back to back, of layout A (119 bytes) or
// layout B (118 bytes). Every byte a layout does not fill stays zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/conversions.hpp"
#include "formats/directory.hpp"

namespace vantel2lumaro {

enum class PhoneBookLayout { a, b };

inline constexpr std::size_t phone_book_entry_count = 200;

// A length-prefixed text field: the length byte at `offset`, then `room`
// bytes for the characters.
struct TextField {
    std::size_t offset;
    std::size_t room;

    constexpr std::size_t end() const { return offset + 1 + room; }
};

namespace layout_a {
inline constexpr std::size_t entry_size = 119;
inline constexpr TextField name{0, 27};
inline constexpr TextField number{28, 19};
inline constexpr TextField long_text{48, 14};
inline constexpr std::size_t baud = 63;  // 32-bit
inline constexpr std::size_t data_bits = 67;
inline constexpr std::size_t stop_bits = 68;
inline constexpr std::size_t parity = 69;
inline constexpr std::size_t selector = 70;
inline constexpr TextField short_text_1{71, 8};
inline constexpr TextField short_text_2{80, 8};
inline constexpr std::size_t day_number = 89;    // 16-bit
inline constexpr std::size_t carried_word = 91;  // 16-bit
// 93 to 94 stay zero
inline constexpr std::size_t protocol = 95;
inline constexpr std::size_t duplex = 96;
// 97 to 99 stay zero
inline constexpr std::size_t entry_class = 100;
// 101 to 118 stay zero

static_assert(name.end() == number.offset && number.end() == long_text.offset);
static_assert(long_text.end() == baud && baud + 4 == data_bits);
static_assert(selector + 1 == short_text_1.offset && short_text_1.end() == short_text_2.offset);
static_assert(short_text_2.end() == day_number && day_number + 2 == carried_word);
static_assert(entry_class < entry_size);
}  // namespace layout_a

namespace layout_b {
inline constexpr std::size_t entry_size = 118;
inline constexpr TextField name{0, 27};
// 28 to 29 stay zero
inline constexpr TextField number{30, 19};
// 50 to 51 stay zero
inline constexpr std::size_t data_bits = 52;  // 16-bit
inline constexpr std::size_t stop_bits = 54;  // 16-bit
inline constexpr std::size_t parity = 56;
inline constexpr TextField short_text_1{57, 12};
inline constexpr std::size_t day_number = 70;  // 16-bit
// 72 to 74 stay zero
inline constexpr std::size_t entry_number = 75;
// 76 to 78 stay zero
inline constexpr std::size_t carried_word = 79;  // 16-bit
// 81 to 84 stay zero
inline constexpr std::size_t protocol = 85;
inline constexpr std::size_t duplex = 86;
inline constexpr TextField long_text{87, 14};
// 102 to 110 stay zero
inline constexpr std::size_t baud = 111;  // 32-bit
// 115 to 117 stay zero

static_assert(name.end() + 2 == number.offset && number.end() + 2 == data_bits);
static_assert(parity + 1 == short_text_1.offset && short_text_1.end() == day_number);
static_assert(duplex + 1 == long_text.offset && long_text.end() + 9 == baud);
static_assert(baud + 4 + 3 == entry_size);
}  // namespace layout_b

constexpr std::size_t phone_book_entry_size(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a ? layout_a::entry_size : layout_b::entry_size;
}

inline constexpr std::size_t max_phone_book_entry_size = layout_a::entry_size;

// The size of a whole phone book: 23,800 bytes for layout A, 23,600 for B.
constexpr std::size_t phone_book_size(PhoneBookLayout layout) {
    return phone_book_entry_count * phone_book_entry_size(layout);
}
static_assert(phone_book_size(PhoneBookLayout::a) == 23800 && phone_book_size(PhoneBookLayout::b) == 23600);

// ---- Where each field is ----------------------------------------------------

// What a field holds: a length-prefixed text, a little-endian number, or a
// character byte (a letter, the selector's character).
enum class BookValue { text, number, character };

// Every field of a layout's entry, by the name its records give it, with the
// bytes it takes (a text its length byte and its room); the bytes of no field
// stay zero.
struct BookField {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
    BookValue value = BookValue::number;

    constexpr bool holds(std::size_t at) const { return at >= offset && at < offset + size; }
    // A text field's room for characters.
    constexpr std::size_t room() const { return size - 1; }
};

inline constexpr std::array<BookField, 15> layout_a_fields = {{
    {"name", layout_a::name.offset, 1 + layout_a::name.room, BookValue::text},
    {"number", layout_a::number.offset, 1 + layout_a::number.room, BookValue::text},
    {"long_text", layout_a::long_text.offset, 1 + layout_a::long_text.room, BookValue::text},
    {"speed", layout_a::baud, 4, BookValue::number},
    {"data_bits", layout_a::data_bits, 1, BookValue::number},
    {"stop_bits", layout_a::stop_bits, 1, BookValue::number},
    {"parity_letter", layout_a::parity, 1, BookValue::character},
    {"selector_character", layout_a::selector, 1, BookValue::character},
    {"short_text_1", layout_a::short_text_1.offset, 1 + layout_a::short_text_1.room, BookValue::text},
    {"short_text_2", layout_a::short_text_2.offset, 1 + layout_a::short_text_2.room, BookValue::text},
    {"day_number", layout_a::day_number, 2, BookValue::number},
    {"carried_word", layout_a::carried_word, 2, BookValue::number},
    {"protocol_letter", layout_a::protocol, 1, BookValue::character},
    {"duplex_letter", layout_a::duplex, 1, BookValue::character},
    {"class", layout_a::entry_class, 1, BookValue::number},
}};

inline constexpr std::array<BookField, 13> layout_b_fields = {{
    {"name", layout_b::name.offset, 1 + layout_b::name.room, BookValue::text},
    {"number", layout_b::number.offset, 1 + layout_b::number.room, BookValue::text},
    {"data_bits", layout_b::data_bits, 2, BookValue::number},
    {"stop_bits", layout_b::stop_bits, 2, BookValue::number},
    {"parity_letter", layout_b::parity, 1, BookValue::character},
    {"short_text_1", layout_b::short_text_1.offset, 1 + layout_b::short_text_1.room, BookValue::text},
    {"day_number", layout_b::day_number, 2, BookValue::number},
    {"entry_number", layout_b::entry_number, 1, BookValue::number},
    {"carried_word", layout_b::carried_word, 2, BookValue::number},
    {"protocol_letter", layout_b::protocol, 1, BookValue::character},
    {"duplex_letter", layout_b::duplex, 1, BookValue::character},
    {"long_text", layout_b::long_text.offset, 1 + layout_b::long_text.room, BookValue::text},
    {"speed", layout_b::baud, 4, BookValue::number},
}};

// The fields follow each other and none passes the end of its entry.
template <std::size_t N>
constexpr bool fields_are_apart(const std::array<BookField, N>& fields, std::size_t entry_size) {
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].offset + fields[i].size > entry_size) return false;
        if (i > 0 && fields[i - 1].offset + fields[i - 1].size > fields[i].offset) return false;
    }
    return true;
}
static_assert(fields_are_apart(layout_a_fields, layout_a::entry_size));
static_assert(fields_are_apart(layout_b_fields, layout_b::entry_size));

constexpr std::span<const BookField> book_fields(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a ? std::span<const BookField>(layout_a_fields)
                                        : std::span<const BookField>(layout_b_fields);
}

// The field that holds byte `at` of an entry, or nothing for a byte that no
// field holds.
constexpr std::optional<BookField> field_at(PhoneBookLayout layout, std::size_t at) {
    for (const BookField& field : book_fields(layout)) {
        if (field.holds(at)) return field;
    }
    return std::nullopt;
}

// The number a number field of `entry` holds.
constexpr std::uint32_t number_in(const BookField& field, Bytes entry) {
    if (field.size == 4) return read_le32(entry, field.offset);
    if (field.size == 2) return read_le16(entry, field.offset);
    return entry[field.offset];
}

// Each text of a directory entry and the field that keeps it in each layout;
// layout B has no place for short_text_2.
struct CarriedText {
    std::string_view field;
    Text SourceEntry::*text;
    std::optional<TextField> in_layout_a;
    std::optional<TextField> in_layout_b;

    constexpr std::optional<TextField> in(PhoneBookLayout layout) const {
        return layout == PhoneBookLayout::a ? in_layout_a : in_layout_b;
    }
};

inline constexpr std::array<CarriedText, 5> carried_texts = {{
    {"name", &SourceEntry::name, layout_a::name, layout_b::name},
    {"number", &SourceEntry::number, layout_a::number, layout_b::number},
    {"long_text", &SourceEntry::long_text, layout_a::long_text, layout_b::long_text},
    {"short_text_1", &SourceEntry::short_text_1, layout_a::short_text_1, layout_b::short_text_1},
    {"short_text_2", &SourceEntry::short_text_2, layout_a::short_text_2, std::nullopt},
}};

// Layout B has no class and no selector.
constexpr bool layout_has_class(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a;
}
constexpr bool layout_has_selector(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a;
}

// Layout B's entry number: the entry's place in the book, counted from 1.
inline void set_entry_number(std::span<Byte, layout_b::entry_size> entry, std::size_t index) {
    entry[layout_b::entry_number] = static_cast<Byte>(index + 1);
}

// The fills run for every entry and are defined here, always inlined, so
// that they join the decoding of the entry and no decoded entry is ever
// stored and read back (the compiler would otherwise keep them apart for
// their size).

// Stores `text` cut to the field's room, so a text never spills into the next
// field.
inline void store_text(MutableBytes entry, TextField field, LengthPrefixedText text) {
    const std::size_t length = std::min<std::size_t>(text.length, field.room);
    entry[field.offset] = static_cast<Byte>(length);
    copy_short(entry.subspan(field.offset + 1, length).data(), text.characters.data(), length);
}

// Both fill an entry that the caller has cleared to zero. `index` is the
// entry's place in the book, 0 to 199; it reaches nothing but layout B's entry
// number (set_entry_number), so one filled entry serves every place once its
// number is set.
[[gnu::always_inline]] inline void fill_layout_a(std::span<Byte, layout_a::entry_size> entry, const SourceEntry& source,
                                                 std::size_t /*index: layout A has no entry number*/,
                                                 char default_letter, const ProtocolTable& protocols,
                                                 const ClassTable& class_table) {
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

[[gnu::always_inline]] inline void fill_layout_b(std::span<Byte, layout_b::entry_size> entry, const SourceEntry& source,
                                                 std::size_t index, char default_letter,
                                                 const ProtocolTable& protocols) {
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

// ---- Reading back -----------------------------------------------------------

// A text as a phone-book field holds it: its length byte, and the characters
// that byte counts, never past the field's room.
struct StoredText {
    std::uint8_t length = 0;
    Text characters;

    // A length byte larger than the room: no fill writes one.
    bool overlong() const { return length > characters.size(); }
};

// One phone-book entry read back field by field: the reverse of the fills.
// The fields a layout lacks stay zero and empty.
struct BookEntry {
    PhoneBookLayout layout = PhoneBookLayout::a;
    StoredText name;
    StoredText number;
    StoredText long_text;
    StoredText short_text_1;
    StoredText short_text_2;  // layout A only
    std::uint32_t baud = 0;
    std::uint16_t data_bits = 0;
    std::uint16_t stop_bits = 0;
    Byte parity = 0;
    Byte selector = 0;  // layout A only
    std::uint16_t day_number = 0;
    std::uint16_t carried_word = 0;
    Byte protocol = 0;
    Byte duplex = 0;
    Byte entry_class = 0;   // layout A only
    Byte entry_number = 0;  // layout B only
};

// `entry` must hold at least the layout's entry size.
BookEntry read_book_entry(Bytes entry, PhoneBookLayout layout);

// The fields of entry `index` (from 0) that hold what no conversion writes
// there, by the names of book_fields, in their order, and "other_bytes" for
// bytes that no field holds: a length byte past its room, bytes past a text
// that are not zero, a class above 3, a parity or duplex letter that is no
// known one, a protocol letter that neither a table nor the menu gives (the
// menu's letters are `default_letters`), a speed that no rate or 16-bit
// speed gives, data or stop bits past a byte, an entry number other than the
// entry's place.
std::vector<std::string_view> fields_no_conversion_writes(Bytes entry, PhoneBookLayout layout, std::size_t index,
                                                          std::string_view default_letters);

}  // namespace vantel2lumaro
