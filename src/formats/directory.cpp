#include "formats/directory.hpp"

#include <algorithm>

namespace vantel2lumaro {

HeaderStrings decode_header(std::span<const Byte, header_size> header) {
    HeaderStrings strings;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        strings[slot] = slot_text(header, slot * header_slot_width, header_slot_width);
    }
    return strings;
}

namespace {
Text text_of(Bytes entry, directory_entry::Slot slot) {
    return slot_text(entry, slot.offset, slot.width);
}
}  // namespace

SourceEntry decode_entry(Bytes entry, EntryVersion version) {
    namespace at = directory_entry;
    const bool is_2_0 = version == EntryVersion::v2_0;
    // Built in one go, so no field is first cleared and then set.
    return SourceEntry{
        .version = version,
        .name = text_of(entry, at::name),
        .number = text_of(entry, at::number),
        .baud = read_le16(entry, at::baud),
        .parity = entry[at::parity],
        .data_bits = entry[at::data_bits],
        .stop_bits = entry[at::stop_bits],
        .duplex = entry[at::duplex],
        .short_text_1 = text_of(entry, at::short_text_1),
        .date = text_of(entry, at::date),
        .carried_word = read_le16(entry, at::carried_word),
        .protocol = entry[at::protocol],
        .class_code = entry[at::class_code],
        .long_text = is_2_0 ? text_of(entry, at::long_text) : Text{},
        .short_text_2 = is_2_0 ? text_of(entry, at::short_text_2) : Text{},
        .selector = is_2_0 ? entry[at::selector] : std::uint8_t{0},
    };
}

PrefixLines prefix_lines(const HeaderStrings& strings) {
    PrefixLines lines;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        PrefixLine& line = lines[slot];
        const Text text = strings[slot].first(std::min(strings[slot].size(), header_slot_width));
        std::copy(text.begin(), text.end(), line.storage.begin());
        line.storage[text.size()] = '\r';
        line.storage[text.size() + 1] = '\n';
        line.size = text.size() + 2;
    }
    return lines;
}

}  // namespace vantel2lumaro
