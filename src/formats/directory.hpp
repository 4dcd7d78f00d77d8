// The Vantel dialing directory (a 250-byte header of ten text slots, then 200
// fixed-size entries of version 2.0 or 1.1b) and the prefix file written from
// its header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace vantel2lumaro {

enum class EntryVersion { v2_0, v1_1b };

inline constexpr std::size_t header_size = 250;
inline constexpr std::size_t header_slot_width = 25;
inline constexpr std::size_t header_slot_count = 10;
inline constexpr std::size_t directory_entry_count = 200;
static_assert(header_slot_width * header_slot_count == header_size);

// Byte offsets and widths of the directory entry. The 1.1b entry is the
// first 74 bytes of the 2.0 entry, field for field.
namespace directory_entry {
struct Slot {
    std::size_t offset;
    std::size_t width;
};
inline constexpr Slot name{0, 25};
inline constexpr Slot number{25, 21};
inline constexpr std::size_t baud = 46;  // 16-bit
inline constexpr std::size_t parity = 48;
inline constexpr std::size_t data_bits = 49;
inline constexpr std::size_t stop_bits = 50;
inline constexpr std::size_t duplex = 51;
inline constexpr Slot short_text_1{52, 9};
inline constexpr Slot date{61, 9};
inline constexpr std::size_t carried_word = 70;  // 16-bit
inline constexpr std::size_t protocol = 72;
inline constexpr std::size_t class_code = 73;
// 2.0 entries only. Byte 74 and bytes 105 to 113 carry nothing we read.
inline constexpr Slot long_text{75, 20};
inline constexpr Slot short_text_2{95, 9};
inline constexpr std::size_t selector = 104;

inline constexpr std::size_t size_1_1b = 74;
inline constexpr std::size_t size_2_0 = 114;
static_assert(number.offset == name.offset + name.width);
static_assert(baud == number.offset + number.width);
static_assert(date.offset == short_text_1.offset + short_text_1.width);
static_assert(carried_word == date.offset + date.width);
static_assert(size_1_1b == class_code + 1);
static_assert(short_text_2.offset == long_text.offset + long_text.width);
static_assert(selector == short_text_2.offset + short_text_2.width);
static_assert(size_2_0 == selector + 1 + 9);
}  // namespace directory_entry

inline constexpr std::size_t max_entry_size = directory_entry::size_2_0;

constexpr std::size_t entry_size(EntryVersion version) {
    return version == EntryVersion::v2_0 ? directory_entry::size_2_0 : directory_entry::size_1_1b;
}

// The size of a whole directory: 23,050 bytes for 2.0, 15,050 for 1.1b.
constexpr std::size_t directory_size(EntryVersion version) {
    return header_size + directory_entry_count * entry_size(version);
}
static_assert(directory_size(EntryVersion::v2_0) == 23050 && directory_size(EntryVersion::v1_1b) == 15050);

// The text of a slot: its bytes up to the first NUL, or the whole slot when it
// holds no NUL. The text is a view into the buffer it was decoded from.
using Text = std::span<const Byte>;

inline Text slot_text(Bytes bytes, std::size_t offset, std::size_t width) {
    // A slot without a NUL is read as its full width, never past its end.
    const Bytes slot = bytes.subspan(offset, width);
    return slot.first(find_zero_byte(slot.data(), slot.size()));
}

inline Text slot_text(Bytes entry, directory_entry::Slot slot) {
    return slot_text(entry, slot.offset, slot.width);
}

using HeaderStrings = std::array<Text, header_slot_count>;

HeaderStrings decode_header(std::span<const Byte, header_size> header);

struct SourceEntry {
    EntryVersion version = EntryVersion::v2_0;
    Text name;
    Text number;
    std::uint16_t baud = 0;
    std::uint8_t parity = 0;
    std::uint8_t data_bits = 0;
    std::uint8_t stop_bits = 0;
    std::uint8_t duplex = 0;
    Text short_text_1;
    Text date;
    std::uint16_t carried_word = 0;
    std::uint8_t protocol = 0;
    std::uint8_t class_code = 0;
    // Only 2.0 entries carry these; a 1.1b entry leaves them empty and zero.
    Text long_text;
    Text short_text_2;
    std::uint8_t selector = 0;
};

// `entry` must hold at least entry_size(version) bytes; the texts of the
// result point into it.
// Defined here so that it inlines into the conversion of each entry, where
// the decoded fields go straight into the fills.
inline SourceEntry decode_entry(Bytes entry, EntryVersion version) {
    namespace at = directory_entry;
    const bool is_2_0 = version == EntryVersion::v2_0;
    // Built in one go, so no field is first cleared and then set.
    return SourceEntry{
        .version = version,
        .name = slot_text(entry, at::name),
        .number = slot_text(entry, at::number),
        .baud = read_le16(entry, at::baud),
        .parity = entry[at::parity],
        .data_bits = entry[at::data_bits],
        .stop_bits = entry[at::stop_bits],
        .duplex = entry[at::duplex],
        .short_text_1 = slot_text(entry, at::short_text_1),
        .date = slot_text(entry, at::date),
        .carried_word = read_le16(entry, at::carried_word),
        .protocol = entry[at::protocol],
        .class_code = entry[at::class_code],
        .long_text = is_2_0 ? slot_text(entry, at::long_text) : Text{},
        .short_text_2 = is_2_0 ? slot_text(entry, at::short_text_2) : Text{},
        .selector = is_2_0 ? entry[at::selector] : std::uint8_t{0},
    };
}

// Every field of a directory entry, by the name its records give it, with
// the bytes it takes (a text its whole slot); the 2.0 entry's own fields
// last. What an import writes back into an entry.
enum class SourceValue { text, number };
struct SourceField {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
    SourceValue value = SourceValue::number;
    bool only_2_0 = false;
};
inline constexpr std::array<SourceField, 15> source_fields = {{
    {"name", directory_entry::name.offset, directory_entry::name.width, SourceValue::text},
    {"number", directory_entry::number.offset, directory_entry::number.width, SourceValue::text},
    {"baud", directory_entry::baud, 2},
    {"parity_code", directory_entry::parity, 1},
    {"data_bits", directory_entry::data_bits, 1},
    {"stop_bits", directory_entry::stop_bits, 1},
    {"duplex_code", directory_entry::duplex, 1},
    {"short_text_1", directory_entry::short_text_1.offset, directory_entry::short_text_1.width, SourceValue::text},
    {"date", directory_entry::date.offset, directory_entry::date.width, SourceValue::text},
    {"carried_word", directory_entry::carried_word, 2},
    {"protocol_code", directory_entry::protocol, 1},
    {"class_code", directory_entry::class_code, 1},
    {"long_text", directory_entry::long_text.offset, directory_entry::long_text.width, SourceValue::text, true},
    {"short_text_2", directory_entry::short_text_2.offset, directory_entry::short_text_2.width, SourceValue::text,
     true},
    {"selector", directory_entry::selector, 1, SourceValue::number, true},
}};

// Each field within its version's entry.
constexpr bool source_fields_fit() {
    for (const SourceField& field : source_fields) {
        const std::size_t end = field.offset + field.size;
        if (end > (field.only_2_0 ? directory_entry::size_2_0 : directory_entry::size_1_1b)) return false;
    }
    return true;
}
static_assert(source_fields_fit());

// The reverse of decode_header: ten header strings in their slots, each
// cut to the slot's width.
void encode_header(std::span<Byte, header_size> header, const std::array<Text, header_slot_count>& strings);

// One line of the prefix file: a header string followed by CR LF.
struct PrefixLine {
    std::array<Byte, header_slot_width + 2> storage{};
    std::size_t size = 0;

    Bytes bytes() const { return Bytes(storage.data(), size); }
};

using PrefixLines = std::array<PrefixLine, header_slot_count>;

PrefixLines prefix_lines(const HeaderStrings& strings);

// A prefix file read back: the reverse of prefix_lines. A file that is
// exactly ten header strings (each at most 25 bytes and free of NUL, each
// followed by CR LF) reads as those ten; as a header string may itself hold
// CR LF, a file that splits into ten such lines more than one way reads as
// the split whose earlier lines are the shortest. Any other file (shown or
// checked as a prefix file all the same) reads as its lines up to each CR
// LF, a last line without one as far as the file goes.
struct PrefixFileLine {
    Text text;
    bool ends_in_cr_lf = true;
};
struct PrefixFileReading {
    std::vector<PrefixFileLine> lines;
    // Whether the file is exactly ten header strings, as a converter writes.
    bool is_prefix_file = false;
};
PrefixFileReading read_prefix_file(Bytes file);

}  // namespace vantel2lumaro
